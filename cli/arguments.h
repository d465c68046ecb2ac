// The command line's words: a command, its file, and the options.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "texts/language.h"
#include "texts/texts.h"

enum class Command { kNone, kList, kInfo, kUpdate, kReset, kWatch, kHistory, kStation, kVerify };

struct CliOptions {
    Command command = Command::kNone;
    std::string commandWord;
    std::string file;  // update, station and verify
    // The bridge: by its path or USB serial number (`device`), or by its
    // controller's serial number (`serialNumber`); neither: the one plugged.
    std::string device;
    bool yes = false;
    // update, station: the same version, an older one, without a question
    // (--yes, update only: both).
    bool allowReinstall = false;
    bool allowOlder = false;
    // update: every check of the file against the controller, nothing written.
    bool check = false;
    // info, update, reset: wait for the controller first; no seconds: until Ctrl+C.
    bool wait = false;
    std::optional<uint32_t> waitSeconds;
    bool json = false;
    // The communication log; the station's goes into files in `logFolder`
    // (empty: the current folder).
    bool log = false;
    std::string logFolder;
    bool help = false;
    bool version = false;
    std::optional<int32_t> language;  // from --lang
    // The update history: its file (update, history; empty: the usual place)
    // and, for history, which records and how.
    std::string historyFile;
    bool csv = false;
    // history: the records of this controller; info, update, reset, watch:
    // the bridge whose controller reports it.
    std::optional<uint32_t> serialNumber;
    std::string since;  // normalised
    std::optional<uint32_t> limit;
    std::string outcome;  // an OutcomeWord
    std::string host;
    std::string sha256;
    bool stats = false;      // a summary in place of the records
    std::string exportFile;  // a copy of the history into this new file
    // The line's server (update, station, history; empty: TOUCHFLASH_SERVER,
    // else the system's file); history: the records of one station, those
    // pending for the server, or those sent to it now; update, station: the
    // station's name in the records (empty: the host's).
    std::string server;
    std::string station;
    bool pending = false;
    bool sync = false;
    // update: refuse when the history cannot be written.
    bool requireRecord = false;
    // The station: how many controllers it takes (none: until a stop).
    std::optional<uint32_t> count;
    // update, station, verify: what the file must be (64 lower-case hex
    // digits; empty: any), the trusted keys named, and whether an unsigned
    // file is refused.
    std::string expectSha256;
    std::vector<std::string> keyFiles;
    bool requireSignature = false;
    // update, started by a station: "FD:SHA256", the file's bytes the
    // station holds, open on descriptor FD, and their SHA-256.
    std::string heldFile;
    // The station: its bays (each "PORT=LABEL"), a file of them, whether it
    // takes only their ports, and how many times a unit that failed for
    // the link is updated again.
    std::vector<std::string> bays;
    std::string baysFile;
    bool onlyBays = false;
    std::optional<uint32_t> retries;
    // update, started by a station: the unit's bay and which attempt.
    std::string bayLabel;
    std::string bayPort;
    std::optional<uint32_t> attempt;
};

// What is wrong with the words, as a text with up to two arguments; shown in
// the language of the run once that is known.
struct UsageError {
    LocalizedText text;
    std::string first;
    std::string second;
};

struct ParsedArguments {
    CliOptions options;
    std::optional<UsageError> error;
};

// What follows an option's name.
enum class OptionValue {
    kNone,      // nothing: a switch
    kText,      // a word, not empty, after a blank or "="
    kNumber,    // a decimal number of 32 bits
    kCount,     // the same, 1 or more
    kDate,      // a date of the history
    kLanguage,  // ru or en
    kSeconds,   // a number, optional and only after "=": a word after the bare name is no value
    kSha256,    // 64 hexadecimal digits, kept in lower case
    kTexts,     // a word as kText, each one given kept
    // A switch; the station's takes a folder, the next word or after "=".
    kSwitchOrFolder,
};

// Where an option's value goes: a switch into its flag, a word into its text,
// a number or a language into its optional.
using OptionField =
    std::variant<bool CliOptions::*, std::string CliOptions::*,
                 std::optional<uint32_t> CliOptions::*, std::optional<int32_t> CliOptions::*,
                 std::vector<std::string> CliOptions::*>;

constexpr uint32_t CommandBit(Command command) {
    return 1u << static_cast<uint32_t>(command);
}

// A row of the command line's options. A name has a row of its own for a
// command it means another thing to, with its own lines in the help; it
// belongs to the commands of all its rows.
struct OptionRow {
    std::string_view name;
    std::string_view alias;  // a short form, or none
    OptionValue value = OptionValue::kNone;
    uint32_t commands = 0;  // the CommandBit of each command it belongs to
    LocalizedText help;     // its lines under "Options:"
    OptionField field;
    // Of several faults in the options, the one of the lowest turn is told.
    int turn = 0;
    std::string_view excludes;  // the option it may not be given with
    // Not in the help: an option between the command line and the programs
    // that run it (a station and its updates), no user's.
    bool hidden = false;
};

// The options in the order the help lists them.
std::span<const OptionRow> OptionTable();

bool OptionBelongsTo(std::string_view name, Command command);

// `words` without the program's name.
ParsedArguments ParseArguments(const std::vector<std::string>& words);
// The help up to its table of exit codes: the usage, then each option's lines.
std::string HelpText();
