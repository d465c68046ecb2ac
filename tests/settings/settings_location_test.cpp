// Where the settings file goes: beside a program that runs from a folder its
// user may write to, per user for an installed one.
#include "settings/settings_location.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "settings/settings_file.h"
#include "tests/settings/temp_folder.h"
#include "texts/language.h"
#include "ui/shell.h"

namespace fs = std::filesystem;

TEST(SettingsLocation, BesideTheProgramOnlyInAWritableFolderOutsideUsr) {
    struct Case {
        const char* what;
        SettingsPlaceFacts facts;
        const char* expected;
    };
    const Case cases[] = {
        {"build folder",
         {"/work/tf/build/bin/touchflash", true, "/home/ann/.config"},
         "/work/tf/build/bin/touchflash.ini"},
        {"extension replaced",
         {"/opt/tools/touchflash.bin", true, "/home/ann/.config"},
         "/opt/tools/touchflash.ini"},
        {"read-only folder",
         {"/opt/tools/touchflash", false, "/home/ann/.config"},
         "/home/ann/.config/touchflash/touchflash.ini"},
        // Root may write into /usr/bin, and still never does.
        {"installed, root",
         {"/usr/bin/touchflash", true, "/root/.config"},
         "/root/.config/touchflash/touchflash.ini"},
        {"installed, user",
         {"/usr/bin/touchflash", false, "/home/ann/.config"},
         "/home/ann/.config/touchflash/touchflash.ini"},
        {"under /usr/local",
         {"/usr/local/bin/touchflash", true, "/home/ann/.config"},
         "/home/ann/.config/touchflash/touchflash.ini"},
        // Only /usr itself is a system folder, not a name that starts alike.
        {"/usrdata", {"/usrdata/touchflash", true, "/home/ann/.config"}, "/usrdata/touchflash.ini"},
        {"another name", {"/usr/bin/tflash", false, "/x/cfg"}, "/x/cfg/touchflash/touchflash.ini"},
        // Nowhere better: beside the program, and a failed write says so.
        {"no configuration folder", {"/usr/bin/touchflash", false, ""}, "/usr/bin/touchflash.ini"},
        {"program unknown",
         {"", false, "/home/ann/.config"},
         "/home/ann/.config/touchflash/touchflash.ini"},
        {"nothing known", {"", false, ""}, "touchflash.ini"},
        // Another user's link beside a program in /tmp: root's own folder.
        {"a link refused beside it",
         {"/tmp/touchflash", true, "/root/.config", true},
         "/root/.config/touchflash/touchflash.ini"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseSettingsFilePath(c.facts), c.expected) << c.what;
    }
}

TEST(SettingsLocation, ConfigurationFolderFromTheEnvironmentWhenItCanBeTrusted) {
    struct Case {
        const char* what;
        const char* xdg;
        const char* home;
        const char* account;
        bool trusted;
        const char* expected;
    };
    const Case cases[] = {
        {"XDG set", "/cfg", "/home/ann", "/home/ann", true, "/cfg"},
        {"XDG unset", "", "/home/ann", "/home/ann", true, "/home/ann/.config"},
        {"relative XDG is ignored", "cfg", "/home/ann", "/home/ann", true, "/home/ann/.config"},
        {"HOME unset", "", "", "/home/ann", true, "/home/ann/.config"},
        {"relative HOME", "", "ann", "/srv/ann", true, "/srv/ann/.config"},
        // Root with a user's environment keeps to its own home.
        {"not trusted", "/home/ann/.config", "/home/ann", "/root", false, "/root/.config"},
        {"nothing known", "", "", "", true, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseConfigHome(c.xdg, c.home, c.account, c.trusted), c.expected) << c.what;
    }
}

TEST(SettingsLocation, ThisProcessIsPlacedFromItsOwnFolderAndEnvironment) {
    TempFolder config;
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // The value is copied because the pointer from getenv may no longer hold the old text once
    // setenv has changed the variable.
    const std::string savedValue = saved != nullptr ? saved : "";
    setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    const SettingsPlaceFacts facts = ReadSettingsPlaceFacts();
    // The environment is put back before the checks, so later tests in this process see what they
    // would have seen. An unset variable is unset again, since set to an empty text is a different
    // state from absent.
    if (saved != nullptr) {
        setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }

    EXPECT_EQ(facts.programPath, fs::read_symlink("/proc/self/exe").string());
    const std::string folder = fs::path(facts.programPath).parent_path().string();
    // The expected value is measured with the same kind of question put to the system, so the test
    // holds in a writable and in a read-only build folder.
    EXPECT_EQ(facts.programFolderWritable, access(folder.c_str(), W_OK) == 0);
    // The folder belongs to whoever runs the test, so it is trusted.
    EXPECT_EQ(facts.configHome, config.Path().string());
}

TEST(SettingsLocation, TheFirstWriteCreatesThePerUserFolder) {
    // This test runs without the settings fixture, so it sets the shell itself and does not depend
    // on what an earlier test installed.
    InstallShell(nullptr);
    TempFolder config;
    const fs::path file = config.Path() / "touchflash" / "touchflash.ini";
    SetSettingsFilePath(file.string());

    // Reading creates nothing.
    EXPECT_EQ(ReadStoredFirmwarePath(), "");
    // This must be checked before the store below, which makes the folder. Only the parent of
    // touchflash/ exists at this point.
    EXPECT_FALSE(fs::exists(file.parent_path()));

    EXPECT_TRUE(StoreFirmwarePath("/fw/board.LDR"));
    EXPECT_EQ(ReadBytes(file.string()), "[DirectoryProg]\nPROG=/fw/board.LDR\n");
    // The override outlives the test, while the folder it points into is removed when config goes
    // out of scope, so it is undone here.
    SetSettingsFilePath("");
}
