#include "cli/arguments.h"

#include <gtest/gtest.h>

#include "tests/texts/language_guard.h"
#include "texts/language.h"

namespace {

TEST(CliArguments, CommandsAndOptions) {
    const ParsedArguments update =
        ParseArguments({"update", "fw.LDR", "--device", "TF-1", "--yes", "--json", "--log"});
    ASSERT_FALSE(update.error);
    EXPECT_EQ(update.options.command, Command::kUpdate);
    EXPECT_EQ(update.options.file, "fw.LDR");
    EXPECT_EQ(update.options.device, "TF-1");
    EXPECT_TRUE(update.options.yes && update.options.json && update.options.log);
    EXPECT_FALSE(update.options.language);

    const ParsedArguments info = ParseArguments({"--lang=ru", "--device=/dev/hidraw3", "info"});
    ASSERT_FALSE(info.error);
    EXPECT_EQ(info.options.command, Command::kInfo);
    EXPECT_EQ(info.options.device, "/dev/hidraw3");
    EXPECT_EQ(info.options.language, kLanguageRussian);

    const ParsedArguments check =
        ParseArguments({"update", "--check", "fw.LDR", "--allow-reinstall", "--allow-older",
                        "--wait=30", "--serial", "4711"});
    ASSERT_FALSE(check.error);
    EXPECT_TRUE(check.options.check && check.options.allowReinstall && check.options.allowOlder);
    EXPECT_FALSE(check.options.yes);
    EXPECT_TRUE(check.options.wait);
    EXPECT_EQ(check.options.waitSeconds, 30u);
    EXPECT_EQ(check.options.serialNumber, 4711u);
    EXPECT_EQ(check.options.file, "fw.LDR");

    // Seconds only after "=": the word after a bare --wait is the update's file.
    const ParsedArguments wait = ParseArguments({"update", "--wait", "fw.LDR"});
    ASSERT_FALSE(wait.error);
    EXPECT_TRUE(wait.options.wait);
    EXPECT_FALSE(wait.options.waitSeconds);
    EXPECT_EQ(wait.options.file, "fw.LDR");

    const ParsedArguments station =
        ParseArguments({"station", "fw.LDR", "--count=4", "--allow-older", "--history", "h.db"});
    ASSERT_FALSE(station.error);
    EXPECT_EQ(station.options.command, Command::kStation);
    EXPECT_EQ(station.options.file, "fw.LDR");
    EXPECT_EQ(station.options.count, 4u);
    EXPECT_TRUE(station.options.allowOlder);
    EXPECT_FALSE(station.options.allowReinstall);
    EXPECT_EQ(station.options.historyFile, "h.db");

    // After "--" a file name may start with a dash.
    const ParsedArguments dashed = ParseArguments({"update", "--", "-fw.LDR"});
    ASSERT_FALSE(dashed.error);
    EXPECT_EQ(dashed.options.file, "-fw.LDR");
}

TEST(CliArguments, UsageErrors) {
    struct Case {
        std::vector<std::string> words;
        const char* text;  // the English format of the error
        std::string first;
    };
    const Case cases[] = {
        {{}, "No command given", ""},
        {{"flash"}, "Unknown command \"%s\"", "flash"},
        {{"info", "--fast"}, "Unknown option \"%s\"", "--fast"},
        {{"info", "--device"}, "The option %s needs a value", "--device"},
        {{"info", "--device="}, "The option %s needs a value", "--device"},
        {{"info", "--lang", "de"}, "The language must be ru or en, not \"%s\"", "de"},
        {{"update"}, "The update command needs a firmware file", ""},
        {{"update", "a.LDR", "b.LDR"}, "Unexpected argument \"%s\"", "b.LDR"},
        {{"info", "extra"}, "Unexpected argument \"%s\"", "extra"},
        {{"info", "--yes"}, "The option %s does not apply to the command %s", "--yes"},
        {{"list", "--device", "x"}, "The option %s does not apply to the command %s", "--device"},
        {{"history", "--device", "x"},
         "The option %s does not apply to the command %s",
         "--device"},
        {{"list", "--serial", "5"}, "The option %s does not apply to the command %s", "--serial"},
        {{"info", "--allow-older"},
         "The option %s does not apply to the command %s",
         "--allow-older"},
        {{"reset", "--check"}, "The option %s does not apply to the command %s", "--check"},
        {{"watch", "--wait"}, "The option %s does not apply to the command %s", "--wait"},
        {{"info", "--device", "x", "--serial", "5"},
         "The options %s and %s exclude each other",
         "--device"},
        {{"info", "--wait=soon"}, "The option %s needs a number, not \"%s\"", "--wait"},
        {{"station"}, "The station command needs a firmware file", ""},
        // A station watches every bridge, and answers no question for the update.
        {{"station", "a.LDR", "--device", "x"},
         "The option %s does not apply to the command %s",
         "--device"},
        {{"station", "a.LDR", "--yes"}, "The option %s does not apply to the command %s", "--yes"},
        {{"station", "a.LDR", "--count", "0"},
         "The option %s needs a number, not \"%s\"",
         "--count"},
        {{"info", "--count", "2"}, "The option %s does not apply to the command %s", "--count"},
    };
    const LanguageGuard guard;
    SetLanguageIndex(kLanguageEnglish);
    for (const Case& c : cases) {
        const ParsedArguments parsed = ParseArguments(c.words);
        ASSERT_TRUE(parsed.error) << c.text;
        EXPECT_STREQ(SelectText(parsed.error->text), c.text);
        EXPECT_EQ(parsed.error->first, c.first) << c.text;
    }
}

TEST(CliArguments, HelpAndVersionWinOverOtherFaults) {
    EXPECT_FALSE(ParseArguments({"--help"}).error);
    EXPECT_TRUE(ParseArguments({"bogus", "--help"}).options.help);
    EXPECT_FALSE(ParseArguments({"--version"}).error);
}

TEST(CliArguments, LanguageOfTheLocale) {
    EXPECT_EQ(LanguageOfLocale(nullptr, nullptr, "ru_RU.UTF-8"), kLanguageRussian);
    EXPECT_EQ(LanguageOfLocale(nullptr, nullptr, "en_US.UTF-8"), kLanguageEnglish);
    EXPECT_EQ(LanguageOfLocale(nullptr, nullptr, nullptr), kLanguageEnglish);
    EXPECT_EQ(LanguageOfLocale("C", nullptr, "ru_RU.UTF-8"), kLanguageEnglish);
    EXPECT_EQ(LanguageOfLocale("", "ru_UA.UTF-8", "en_US.UTF-8"), kLanguageRussian);
}

}  // namespace
