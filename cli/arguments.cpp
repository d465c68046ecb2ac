#include "cli/arguments.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>

#include "base/sha256.h"
#include "history/history_date.h"
#include "texts/language.h"

namespace {

struct CommandWord {
    std::string_view word;
    Command command;
};

constexpr std::array<CommandWord, 8> kCommands = {{
    {"list", Command::kList},
    {"info", Command::kInfo},
    {"update", Command::kUpdate},
    {"reset", Command::kReset},
    {"watch", Command::kWatch},
    {"history", Command::kHistory},
    {"station", Command::kStation},
    {"verify", Command::kVerify},
}};

constexpr uint32_t CommandsOf(std::initializer_list<Command> commands) {
    uint32_t bits = 0;
    for (const Command command : commands) {
        bits |= CommandBit(command);
    }
    return bits;
}

constexpr uint32_t kEveryCommand = ~0u;
constexpr uint32_t kOnAController =
    CommandsOf({Command::kInfo, Command::kUpdate, Command::kReset, Command::kWatch});
constexpr uint32_t kUpdate = CommandBit(Command::kUpdate);
constexpr uint32_t kHistory = CommandBit(Command::kHistory);
constexpr uint32_t kStation = CommandBit(Command::kStation);
constexpr uint32_t kWaiting = CommandsOf({Command::kInfo, Command::kUpdate, Command::kReset});
// What a file must be: the commands that take one.
constexpr uint32_t kTakingFile =
    CommandsOf({Command::kUpdate, Command::kStation, Command::kVerify});

using enum OptionValue;

// One row per option and meaning, in the help's order: name, short form,
// value, the commands it belongs to, its lines in the help, its field, its
// turn, the option it excludes. The turns keep the order in which options out
// of place have always been told: the update's, the consents, the bridge, the
// wait, the history's, the station's, the history's file, --csv with --json,
// then the file's trust.
constexpr auto kOptions = std::to_array<OptionRow>({
    // A station watches every bridge, as list does.
    {"--device", "", kText, kOnAController, kTextCliHelpDevice, &CliOptions::device, 5, ""},
    // One name for the bridge: were the two to disagree, which was meant is no
    // guess to make before writing.
    {"--serial", "", kNumber, kOnAController | kHistory, kTextCliHelpSerial,
     &CliOptions::serialNumber, 6, "--device"},
    // A watch waits for controllers by itself.
    {"--wait", "", kSeconds, kWaiting, kTextCliHelpWait, &CliOptions::wait, 7, ""},
    {"--check", "", kNone, kUpdate, kTextCliHelpCheck, &CliOptions::check, 2, ""},
    {"--allow-reinstall", "", kNone, kUpdate, kTextCliHelpUpdateReinstall,
     &CliOptions::allowReinstall, 3, ""},
    {"--allow-older", "", kNone, kUpdate, kTextCliHelpUpdateOlder, &CliOptions::allowOlder, 4, ""},
    {"--yes", "-y", kNone, kUpdate, kTextCliHelpYes, &CliOptions::yes, 1, ""},
    {"--json", "", kNone, kEveryCommand, kTextCliHelpJson, &CliOptions::json, 13, "--csv"},
    {"--lang", "", kLanguage, kEveryCommand, kTextCliHelpLang, &CliOptions::language, 0, ""},
    {"--log", "", kSwitchOrFolder, kEveryCommand, kTextCliHelpLog, &CliOptions::log, 0, ""},
    {"--history", "", kText, kHistory | kUpdate | kStation, kTextCliHelpHistory,
     &CliOptions::historyFile, 12, ""},
    {"--server", "", kText, kHistory | kUpdate | kStation, kTextCliHelpServer, &CliOptions::server,
     12, ""},
    {"--csv", "", kNone, kHistory, kTextCliHelpCsv, &CliOptions::csv, 8, ""},
    {"--since", "", kDate, kHistory, kTextCliHelpSince, &CliOptions::since, 9, ""},
    {"--limit", "", kCount, kHistory, kTextCliHelpLimit, &CliOptions::limit, 10, ""},
    {"--outcome", "", kText, kHistory, kTextCliHelpOutcome, &CliOptions::outcome, 10, ""},
    {"--host", "", kText, kHistory, kTextCliHelpHost, &CliOptions::host, 10, ""},
    {"--sha256", "", kText, kHistory, kTextCliHelpSha256, &CliOptions::sha256, 10, ""},
    {"--station", "", kText, kHistory, kTextCliHelpStationFilter, &CliOptions::station, 10, ""},
    {"--stats", "", kNone, kHistory, kTextCliHelpStats, &CliOptions::stats, 10, "--csv"},
    {"--export", "", kText, kHistory, kTextCliHelpExport, &CliOptions::exportFile, 10, "--csv"},
    {"--pending", "", kNone, kHistory, kTextCliHelpPending, &CliOptions::pending, 10, "--stats"},
    {"--sync", "", kNone, kHistory, kTextCliHelpSync, &CliOptions::sync, 10, "--export"},
    {"--require-record", "", kNone, kUpdate, kTextCliHelpRequireRecord, &CliOptions::requireRecord,
     2, ""},
    {"--count", "", kCount, kStation, kTextCliHelpCount, &CliOptions::count, 11, ""},
    // A station answers no question: its consents say what it writes.
    {"--allow-reinstall", "", kNone, kStation, kTextCliHelpStationReinstall,
     &CliOptions::allowReinstall, 3, ""},
    {"--allow-older", "", kNone, kStation, kTextCliHelpStationOlder, &CliOptions::allowOlder, 4,
     ""},
    {"--expect-sha256", "", kSha256, kTakingFile, kTextCliHelpExpectSha256,
     &CliOptions::expectSha256, 14, ""},
    {"--key", "", kTexts, kTakingFile, kTextCliHelpKey, &CliOptions::keyFiles, 15, ""},
    {"--require-signature", "", kNone, kTakingFile, kTextCliHelpRequireSignature,
     &CliOptions::requireSignature, 16, ""},
    {"--station", "", kText, kUpdate | kStation, kTextCliHelpStation, &CliOptions::station, 10, ""},
    {"--bay", "", kTexts, kStation, kTextCliHelpBay, &CliOptions::bays, 11, ""},
    {"--bays", "", kText, kStation, kTextCliHelpBays, &CliOptions::baysFile, 11, ""},
    {"--only-bays", "", kNone, kStation, kTextCliHelpOnlyBays, &CliOptions::onlyBays, 11, ""},
    {"--retries", "", kNumber, kStation, kTextCliHelpRetries, &CliOptions::retries, 11, ""},
    {"--help", "-h", kNone, kEveryCommand, kTextCliHelpHelp, &CliOptions::help, 0, ""},
    {"--version", "", kNone, kEveryCommand, kTextCliHelpVersion, &CliOptions::version, 0, ""},
    {"--held-file", "", kText, kUpdate, kTextCliHelpHeldFile, &CliOptions::heldFile, 0, "", true},
    {"--bay-label", "", kText, kUpdate, kTextCliHelpBayLabel, &CliOptions::bayLabel, 0, "", true},
    {"--bay-port", "", kText, kUpdate, kTextCliHelpBayPort, &CliOptions::bayPort, 0, "", true},
    {"--attempt", "", kCount, kUpdate, kTextCliHelpAttempt, &CliOptions::attempt, 0, "", true},
});

// The field of each row holds what its value reads as.
constexpr bool FieldFitsValue(const OptionRow& row) {
    switch (row.value) {
        case OptionValue::kNone:
        case OptionValue::kSeconds:
        case OptionValue::kSwitchOrFolder:
            return std::holds_alternative<bool CliOptions::*>(row.field);
        case OptionValue::kText:
        case OptionValue::kDate:
        case OptionValue::kSha256:
            return std::holds_alternative<std::string CliOptions::*>(row.field);
        case OptionValue::kTexts:
            return std::holds_alternative<std::vector<std::string> CliOptions::*>(row.field);
        case OptionValue::kNumber:
        case OptionValue::kCount:
            return std::holds_alternative<std::optional<uint32_t> CliOptions::*>(row.field);
        case OptionValue::kLanguage:
            return std::holds_alternative<std::optional<int32_t> CliOptions::*>(row.field);
    }
    return false;
}
static_assert(std::ranges::all_of(kOptions, FieldFitsValue));

// A decimal number of 32 bits; `lowest` or more.
std::optional<uint32_t> ParseNumber(const std::string& text, uint32_t lowest) {
    // 4294967295, the largest value allowed, has ten digits. Ten digits cannot overflow the 64-bit
    // sum, so the range is tested once at the end; 4294967296 fails there. Signs and spaces fail
    // in the loop.
    if (text.empty() || text.size() > 10) {
        return std::nullopt;
    }
    uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > UINT32_MAX || value < lowest) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

// The first row of `name`: the rows of one name read it alike.
const OptionRow* FindRow(std::string_view name) {
    const auto row = std::ranges::find(kOptions, name, &OptionRow::name);
    return row == kOptions.end() ? nullptr : &*row;
}

// The row `word` names ("--name", "-n" or "--name=value"), and the value after "=".
struct NamedOption {
    const OptionRow* row = nullptr;
    std::optional<std::string> attached;
};

NamedOption FindOption(const std::string& word) {
    for (const OptionRow& row : kOptions) {
        if (word == row.name || (!row.alias.empty() && word == row.alias)) {
            return {&row, std::nullopt};
        }
        if (row.value != OptionValue::kNone && word.size() > row.name.size() &&
            word.starts_with(row.name) && word[row.name.size()] == '=') {
            return {&row, word.substr(row.name.size() + 1)};
        }
    }
    return {};
}

template <typename Value>
Value& FieldOf(CliOptions& options, const OptionRow& row) {
    return options.*std::get<Value CliOptions::*>(row.field);
}

// Puts `value`, read as the row says, into its field.
std::optional<UsageError> StoreValue(const OptionRow& row, const std::string& value,
                                     CliOptions& options) {
    const std::string name(row.name);
    switch (row.value) {
        case OptionValue::kText:
            if (value.empty()) {
                return UsageError{kTextCliNeedsValue, name, {}};
            }
            FieldOf<std::string>(options, row) = value;
            break;
        case OptionValue::kTexts:
            if (value.empty()) {
                return UsageError{kTextCliNeedsValue, name, {}};
            }
            FieldOf<std::vector<std::string>>(options, row).push_back(value);
            break;
        case OptionValue::kSha256: {
            const std::optional<std::string> hex = NormaliseSha256(value);
            if (!hex) {
                return UsageError{kTextCliBadSha256, name, value};
            }
            FieldOf<std::string>(options, row) = *hex;
            break;
        }
        case OptionValue::kNumber:
        case OptionValue::kCount:
        case OptionValue::kSeconds: {
            const std::optional<uint32_t> number =
                ParseNumber(value, row.value == OptionValue::kCount ? 1 : 0);
            if (!number) {
                return UsageError{kTextCliBadNumber, name, value};
            }
            if (row.value == OptionValue::kSeconds) {
                // --wait, the one option whose value may be left out: the
                // switch in its field, the seconds beside it.
                FieldOf<bool>(options, row) = true;
                options.waitSeconds = number;
            } else {
                FieldOf<std::optional<uint32_t>>(options, row) = number;
            }
            break;
        }
        case OptionValue::kDate: {
            const std::optional<std::string> date = NormaliseHistoryDate(value);
            if (!date) {
                return UsageError{kTextCliBadDate, value, {}};
            }
            FieldOf<std::string>(options, row) = *date;
            break;
        }
        case OptionValue::kLanguage:
            if (value != "ru" && value != "en") {
                return UsageError{kTextCliBadLanguage, value, {}};
            }
            FieldOf<std::optional<int32_t>>(options, row) =
                value == "ru" ? kLanguageRussian : kLanguageEnglish;
            break;
        case OptionValue::kSwitchOrFolder:
            if (value.empty()) {
                return UsageError{kTextCliNeedsValue, name, {}};
            }
            FieldOf<bool>(options, row) = true;
            options.logFolder = value;
            break;
        case OptionValue::kNone:
            FieldOf<bool>(options, row) = true;
            break;
    }
    return std::nullopt;
}

// Reads the option words[i] and its value, which may be the next word.
std::optional<UsageError> ReadOption(const std::vector<std::string>& words, std::size_t& i,
                                     CliOptions& options) {
    const std::string& word = words[i];
    const NamedOption named = FindOption(word);
    if (named.row == nullptr) {
        return UsageError{kTextCliUnknownOption, word, {}};
    }
    const OptionRow& row = *named.row;
    if (named.attached) {
        return StoreValue(row, *named.attached, options);
    }
    // The station's folder for its logs: the next word, unless another option.
    if (row.value == OptionValue::kSwitchOrFolder && options.command == Command::kStation &&
        i + 1 < words.size() && !words[i + 1].starts_with("-")) {
        return StoreValue(row, words[++i], options);
    }
    // A switch, or --wait without seconds: a word after it may be the update's file.
    if (row.value == OptionValue::kNone || row.value == OptionValue::kSeconds ||
        row.value == OptionValue::kSwitchOrFolder) {
        FieldOf<bool>(options, row) = true;
        return std::nullopt;
    }
    if (i + 1 >= words.size()) {
        return UsageError{kTextCliNeedsValue, std::string(row.name), {}};
    }
    return StoreValue(row, words[++i], options);
}

bool IsSet(bool value) {
    return value;
}
bool IsSet(const std::string& value) {
    return !value.empty();
}
bool IsSet(const std::vector<std::string>& values) {
    return !values.empty();
}
template <typename Number>
bool IsSet(const std::optional<Number>& value) {
    return value.has_value();
}

// Only a value that was read is set: a text or a date is never empty.
bool IsGiven(const CliOptions& options, const OptionRow& row) {
    return std::visit([&options](auto field) { return IsSet(options.*field); }, row.field);
}

// The option out of place for the command, or given with the one it excludes.
std::optional<UsageError> JudgeOption(const CliOptions& options, const OptionRow& row) {
    if (!IsGiven(options, row)) {
        return std::nullopt;
    }
    if (!OptionBelongsTo(row.name, options.command)) {
        return UsageError{kTextCliOptionNotFor, std::string(row.name), options.commandWord};
    }
    if (!row.excludes.empty() && IsGiven(options, *FindRow(row.excludes))) {
        return UsageError{kTextCliOptionsExclusive, std::string(row.excludes),
                          std::string(row.name)};
    }
    return std::nullopt;
}

bool TakesFile(Command command) {
    return (CommandBit(command) & kTakingFile) != 0;
}

std::optional<UsageError> CheckFits(const CliOptions& options) {
    if (options.command == Command::kNone) {
        return UsageError{kTextCliNoCommand, {}, {}};
    }
    if (options.command == Command::kUpdate && options.file.empty()) {
        return UsageError{kTextCliNeedsFile, {}, {}};
    }
    if (options.command == Command::kStation && options.file.empty()) {
        return UsageError{kTextCliStationNeedsFile, {}, {}};
    }
    if (options.command == Command::kVerify && options.file.empty()) {
        return UsageError{kTextCliVerifyNeedsFile, {}, {}};
    }
    // Only a station writes its logs into a folder: to any other command the
    // value after "=" is as unknown as it always was.
    if (options.command != Command::kStation && !options.logFolder.empty()) {
        return UsageError{kTextCliUnknownOption, "--log=" + options.logFolder, {}};
    }
    std::optional<UsageError> first;
    int firstTurn = 0;
    for (const OptionRow& row : kOptions) {
        if (std::optional<UsageError> fault = JudgeOption(options, row);
            fault && (!first || row.turn < firstTurn)) {
            first = std::move(fault);
            firstTurn = row.turn;
        }
    }
    return first;
}

// The command, then the file of a command that takes one.
std::optional<UsageError> ReadArgument(const std::string& word, CliOptions& options) {
    if (options.command == Command::kNone) {
        const auto known = std::ranges::find(kCommands, word, &CommandWord::word);
        if (known == kCommands.end()) {
            return UsageError{kTextCliUnknownCommand, word, {}};
        }
        options.command = known->command;
        options.commandWord = word;
    } else if (TakesFile(options.command) && options.file.empty() && !word.empty()) {
        options.file = word;
    } else {
        return UsageError{kTextCliExtraArgument, word, {}};
    }
    return std::nullopt;
}

}  // namespace

std::span<const OptionRow> OptionTable() {
    return kOptions;
}

bool OptionBelongsTo(std::string_view name, Command command) {
    return std::ranges::any_of(kOptions, [name, command](const OptionRow& row) {
        return row.name == name && (row.commands & CommandBit(command)) != 0;
    });
}

ParsedArguments ParseArguments(const std::vector<std::string>& words) {
    ParsedArguments parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        std::optional<UsageError> fault;
        if (!optionsEnded && word == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && word.size() > 1 && word[0] == '-') {
            fault = ReadOption(words, i, parsed.options);
        } else {
            fault = ReadArgument(word, parsed.options);
        }
        // The first fault is kept; --help and --version are honoured whatever else is wrong.
        if (fault && !parsed.error) {
            parsed.error = std::move(fault);
        }
    }
    if (!parsed.error && !parsed.options.help && !parsed.options.version) {
        parsed.error = CheckFits(parsed.options);
    }
    return parsed;
}
std::string HelpText() {
    std::string text = SelectText(kTextCliHelpUsage);
    for (const OptionRow& row : kOptions) {
        if (!row.hidden) {
            text += SelectText(row.help);
        }
    }
    return text + SelectText(kTextCliHelpExitCodes);
}
