#include "cli/arguments.h"

#include <array>
#include <string_view>
#include <utility>

#include "history/history_date.h"
#include "texts/language.h"

namespace {

struct CommandWord {
    std::string_view word;
    Command command;
};

constexpr std::array<CommandWord, 7> kCommands = {{
    {"list", Command::kList},
    {"info", Command::kInfo},
    {"update", Command::kUpdate},
    {"reset", Command::kReset},
    {"watch", Command::kWatch},
    {"history", Command::kHistory},
    {"station", Command::kStation},
}};

// "--name=value" or "--name" "value"; false when the value is missing.
bool TakeValue(const std::vector<std::string>& words, std::size_t& i, std::string_view name,
               std::string& value) {
    const std::string& word = words[i];
    if (word.size() > name.size() && word[name.size()] == '=') {
        value = word.substr(name.size() + 1);
        return true;
    }
    if (i + 1 >= words.size()) {
        return false;
    }
    value = words[++i];
    return true;
}

bool IsOption(const std::string& word, std::string_view name) {
    return word == name || (word.size() > name.size() && word.compare(0, name.size(), name) == 0 &&
                            word[name.size()] == '=');
}

// A decimal number of 32 bits; `lowest` or more.
std::optional<uint32_t> ParseNumber(const std::string& text, uint32_t lowest) {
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

bool ActsOnAController(Command command) {
    return command == Command::kInfo || command == Command::kUpdate || command == Command::kReset ||
           command == Command::kWatch;
}

// The history's own options, named for the usage error when given elsewhere.
const char* HistoryOptionGiven(const CliOptions& options) {
    if (options.csv) {
        return "--csv";
    }
    if (!options.since.empty()) {
        return "--since";
    }
    if (options.limit) {
        return "--limit";
    }
    return nullptr;
}

// The update's own options, named for the usage error when given elsewhere.
const char* UpdateOptionGiven(const CliOptions& options) {
    if (options.yes) {
        return "--yes";
    }
    if (options.check) {
        return "--check";
    }
    return nullptr;
}

// The consents of an update and a station.
const char* ConsentOptionGiven(const CliOptions& options) {
    if (options.allowReinstall) {
        return "--allow-reinstall";
    }
    if (options.allowOlder) {
        return "--allow-older";
    }
    return nullptr;
}

// The station's own option.
const char* StationOptionGiven(const CliOptions& options) {
    return options.count ? "--count" : nullptr;
}

bool TakesFile(Command command) {
    return command == Command::kUpdate || command == Command::kStation;
}

std::optional<UsageError> CheckFits(const CliOptions& options, bool deviceGiven) {
    if (options.command == Command::kNone) {
        return UsageError{kTextCliNoCommand, {}, {}};
    }
    if (options.command == Command::kUpdate && options.file.empty()) {
        return UsageError{kTextCliNeedsFile, {}, {}};
    }
    if (options.command == Command::kStation && options.file.empty()) {
        return UsageError{kTextCliStationNeedsFile, {}, {}};
    }
    const char* updateOption = UpdateOptionGiven(options);
    if (updateOption != nullptr && options.command != Command::kUpdate) {
        return UsageError{kTextCliOptionNotFor, updateOption, options.commandWord};
    }
    const char* consentOption = ConsentOptionGiven(options);
    if (consentOption != nullptr && !TakesFile(options.command)) {
        return UsageError{kTextCliOptionNotFor, consentOption, options.commandWord};
    }
    // A station watches every bridge, as list does.
    if (deviceGiven && !ActsOnAController(options.command)) {
        return UsageError{kTextCliOptionNotFor, "--device", options.commandWord};
    }
    if (options.serialNumber &&
        (options.command == Command::kList || options.command == Command::kStation)) {
        return UsageError{kTextCliOptionNotFor, "--serial", options.commandWord};
    }
    // One name for the bridge: were the two to disagree, which was meant is
    // no guess to make before writing.
    if (deviceGiven && options.serialNumber) {
        return UsageError{kTextCliOptionsExclusive, "--device", "--serial"};
    }
    // A watch waits for controllers by itself.
    if (options.wait &&
        (!ActsOnAController(options.command) || options.command == Command::kWatch)) {
        return UsageError{kTextCliOptionNotFor, "--wait", options.commandWord};
    }
    const char* historyOption = HistoryOptionGiven(options);
    if (historyOption != nullptr && options.command != Command::kHistory) {
        return UsageError{kTextCliOptionNotFor, historyOption, options.commandWord};
    }
    const char* stationOption = StationOptionGiven(options);
    if (stationOption != nullptr && options.command != Command::kStation) {
        return UsageError{kTextCliOptionNotFor, stationOption, options.commandWord};
    }
    if (!options.historyFile.empty() && options.command != Command::kHistory &&
        !TakesFile(options.command)) {
        return UsageError{kTextCliOptionNotFor, "--history", options.commandWord};
    }
    if (options.csv && options.json) {
        return UsageError{kTextCliOptionsExclusive, "--csv", "--json"};
    }
    return std::nullopt;
}

}  // namespace

ParsedArguments ParseArguments(const std::vector<std::string>& words) {
    ParsedArguments parsed;
    CliOptions& options = parsed.options;
    bool deviceGiven = false;
    bool optionsEnded = false;
    // The first fault is kept; --help and --version are honoured whatever else is wrong.
    auto fail = [&parsed](LocalizedText text, std::string first = {}, std::string second = {}) {
        if (!parsed.error) {
            parsed.error = UsageError{text, std::move(first), std::move(second)};
        }
    };

    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (!optionsEnded && word == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && word.size() > 1 && word[0] == '-') {
            std::string value;
            if (word == "--help" || word == "-h") {
                options.help = true;
            } else if (word == "--version") {
                options.version = true;
            } else if (word == "--yes" || word == "-y") {
                options.yes = true;
            } else if (word == "--allow-reinstall") {
                options.allowReinstall = true;
            } else if (word == "--allow-older") {
                options.allowOlder = true;
            } else if (word == "--check") {
                options.check = true;
            } else if (word == "--wait") {
                options.wait = true;
            } else if (word.starts_with("--wait=")) {
                // The seconds only after "=": a word after --wait may be the update's file.
                value = word.substr(7);
                if (const std::optional<uint32_t> seconds = ParseNumber(value, 0); !seconds) {
                    fail(kTextCliBadNumber, "--wait", value);
                } else {
                    options.wait = true;
                    options.waitSeconds = seconds;
                }
            } else if (word == "--json") {
                options.json = true;
            } else if (word == "--log") {
                options.log = true;
            } else if (IsOption(word, "--device")) {
                if (!TakeValue(words, i, "--device", value) || value.empty()) {
                    fail(kTextCliNeedsValue, "--device");
                } else {
                    options.device = value;
                    deviceGiven = true;
                }
            } else if (word == "--csv") {
                options.csv = true;
            } else if (IsOption(word, "--history")) {
                if (!TakeValue(words, i, "--history", value) || value.empty()) {
                    fail(kTextCliNeedsValue, "--history");
                } else {
                    options.historyFile = value;
                }
            } else if (IsOption(word, "--serial") || IsOption(word, "--limit") ||
                       IsOption(word, "--count")) {
                const bool serial = IsOption(word, "--serial");
                const char* name = serial                      ? "--serial"
                                   : IsOption(word, "--limit") ? "--limit"
                                                               : "--count";
                if (!TakeValue(words, i, name, value)) {
                    fail(kTextCliNeedsValue, name);
                } else if (const std::optional<uint32_t> number =
                               ParseNumber(value, serial ? 0 : 1);
                           !number) {
                    fail(kTextCliBadNumber, name, value);
                } else if (serial) {
                    options.serialNumber = number;
                } else if (IsOption(word, "--limit")) {
                    options.limit = number;
                } else {
                    options.count = number;
                }
            } else if (IsOption(word, "--since")) {
                if (!TakeValue(words, i, "--since", value)) {
                    fail(kTextCliNeedsValue, "--since");
                } else if (const std::optional<std::string> date = NormaliseHistoryDate(value);
                           !date) {
                    fail(kTextCliBadDate, value);
                } else {
                    options.since = *date;
                }
            } else if (IsOption(word, "--lang")) {
                if (!TakeValue(words, i, "--lang", value)) {
                    fail(kTextCliNeedsValue, "--lang");
                } else if (value == "ru") {
                    options.language = kLanguageRussian;
                } else if (value == "en") {
                    options.language = kLanguageEnglish;
                } else {
                    fail(kTextCliBadLanguage, value);
                }
            } else {
                fail(kTextCliUnknownOption, word);
            }
        } else if (options.command == Command::kNone) {
            options.commandWord = word;
            for (const CommandWord& known : kCommands) {
                if (word == known.word) {
                    options.command = known.command;
                }
            }
            if (options.command == Command::kNone) {
                fail(kTextCliUnknownCommand, word);
                options.commandWord.clear();
            }
        } else if (TakesFile(options.command) && options.file.empty() && !word.empty()) {
            options.file = word;
        } else {
            fail(kTextCliExtraArgument, word);
        }
    }
    if (!parsed.error && !options.help && !options.version) {
        parsed.error = CheckFits(options, deviceGiven);
    }
    return parsed;
}
