// Where the settings file lives on Windows: beside the program when its
// folder takes new files, else under the user's roaming application data.
#include <gtest/gtest.h>

#include <string>

#include "settings/settings_location.h"

namespace {

TEST(SettingsLocationWindows, BesideTheProgramOrUnderAppData) {
    struct Case {
        SettingsPlaceFacts facts;
        std::string expected;
    };
    const std::string appData = "C:\\Users\\анна\\AppData\\Roaming";
    const Case cases[] = {
        {{"C:\\Tools\\touchflash.exe", true, appData, false}, "C:\\Tools\\touchflash.ini"},
        {{"C:\\Program Files\\touchflash\\touchflash.exe", false, appData, false},
         appData + "\\touchflash\\touchflash.ini"},
        {{"D:\\Станция\\touchflash-cli.exe", true, appData, false},
         "D:\\Станция\\touchflash-cli.ini"},
        // No roaming folder known: beside the program all the same.
        {{"C:\\Program Files\\touchflash\\touchflash.exe", false, "", false},
         "C:\\Program Files\\touchflash\\touchflash.ini"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseSettingsFilePath(c.facts), c.expected) << c.facts.programPath;
    }
}

TEST(SettingsLocationWindows, TheProcessKnowsItsFileAndTheRoamingFolder) {
    const SettingsPlaceFacts facts = ReadSettingsPlaceFacts();
    ASSERT_GE(facts.programPath.size(), 4u);
    EXPECT_EQ(facts.programPath.substr(facts.programPath.size() - 4), ".exe");
    EXPECT_NE(facts.programPath.find(":\\"), std::string::npos) << facts.programPath;
    EXPECT_FALSE(facts.configHome.empty());
    EXPECT_NE(facts.configHome.find("AppData\\Roaming"), std::string::npos) << facts.configHome;
}

}  // namespace
