#include "cli/arguments.h"

#include <array>
#include <string_view>
#include <utility>

#include "texts/language.h"

namespace {

struct CommandWord {
    std::string_view word;
    Command command;
};

constexpr std::array<CommandWord, 5> kCommands = {{
    {"list", Command::kList},
    {"info", Command::kInfo},
    {"update", Command::kUpdate},
    {"reset", Command::kReset},
    {"watch", Command::kWatch},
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

std::optional<UsageError> CheckFits(const CliOptions& options, bool deviceGiven) {
    if (options.command == Command::kNone) {
        return UsageError{kTextCliNoCommand, {}, {}};
    }
    if (options.command == Command::kUpdate && options.file.empty()) {
        return UsageError{kTextCliNeedsFile, {}, {}};
    }
    if (options.yes && options.command != Command::kUpdate) {
        return UsageError{kTextCliOptionNotFor, "--yes", options.commandWord};
    }
    if (deviceGiven && options.command == Command::kList) {
        return UsageError{kTextCliOptionNotFor, "--device", options.commandWord};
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
        } else if (options.command == Command::kUpdate && options.file.empty() && !word.empty()) {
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
