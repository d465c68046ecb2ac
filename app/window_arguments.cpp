#include "app/window_arguments.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "base/program_version.h"
#include "base/sha256.h"
#include "texts/language.h"
#include "texts/texts.h"

namespace {

// The options QApplication takes itself, with their value when they have one.
struct QtOption {
    std::string_view name;
    bool takesValue;
};
constexpr QtOption kQtOptions[] = {
    {"-platform", true},        {"-platformpluginpath", true},
    {"-platformtheme", true},   {"-plugin", true},
    {"-qwindowgeometry", true}, {"-qwindowtitle", true},
    {"-qwindowicon", true},     {"-display", true},
    {"-style", true},           {"-stylesheet", true},
    {"-widgetcount", false},    {"-reverse", false},
    {"-session", true},         {"-nograb", false},
    {"-dograb", false},         {"-sync", false},
};

const QtOption* FindQtOption(std::string_view word) {
    // Qt takes its options also with two dashes.
    if (word.substr(0, 2) == "--") {
        // "--style" becomes "-style" and matches the table. Only the view is shortened; the
        // caller's word stays unchanged.
        word.remove_prefix(1);
    }
    for (const QtOption& option : kQtOptions) {
        if (word == option.name) {
            return &option;
        }
    }
    return nullptr;
}

}  // namespace

WindowArguments ParseWindowArguments(const std::vector<std::string>& words) {
    WindowArguments arguments;
    bool onlyFiles = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (!onlyFiles && word == "--") {
            onlyFiles = true;
        } else if (!onlyFiles && (word == "--help" || word == "-h")) {
            arguments.help = true;
        } else if (!onlyFiles && word == "--version") {
            arguments.version = true;
        } else if (!onlyFiles &&
                   (word == "--expect-sha256" || word.starts_with("--expect-sha256="))) {
            const bool joined = word.size() > std::string_view("--expect-sha256").size();
            const std::string value = joined                 ? word.substr(word.find('=') + 1)
                                      : i + 1 < words.size() ? words[++i]
                                                             : std::string();
            const std::optional<std::string> hex = NormaliseSha256(value);
            arguments.unknown = arguments.unknown || !hex;
            arguments.expectSha256 = hex.value_or(std::string());
        } else if (!onlyFiles && word.size() > 1 && word[0] == '-') {
            const QtOption* qt = FindQtOption(word);
            if (qt == nullptr) {
                arguments.unknown = true;
            } else if (qt->takesValue) {
                ++i;
            }
        } else if (arguments.file.empty() && !word.empty()) {
            arguments.file = word;
        } else {
            arguments.unknown = true;
        }
    }
    return arguments;
}

int AnswerWithoutWindow(const WindowArguments& arguments) {
    if (!arguments.help && !arguments.version && !arguments.unknown) {
        return -1;
    }
    // No settings are read for this: the language follows the locale.
    SetLanguageIndex(
        LanguageOfLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG")));
    // Help wins over version, and both win over a usage error: "--help --bogus" prints the usage
    // on stdout and returns 0.
    if (arguments.help) {
        std::fputs(SelectText(kTextWindowUsage), stdout);
        return 0;
    }
    if (arguments.version) {
        std::printf("touchflash %s\n", ProgramVersion);
        return 0;
    }
    // The same usage text as for help, but on stderr and with exit code 2, so scripts can tell the
    // two apart.
    std::fputs(SelectText(kTextWindowUsage), stderr);
    return 2;
}
