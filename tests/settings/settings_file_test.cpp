/*
 * Checks how the settings file is located, opened, read and written, working on real files and
 * comparing their exact bytes. The tests built on the fixture start with the settings path
 * overridden to a file in a fresh temporary folder and with message boxes recorded in boxes_. The
 * override, the language and the memory of an error already shown are process-wide state, so
 * ResetSettingsState clears them before and after each of those tests. A test that resets in the
 * middle has to set the override again before it touches the file.
 */
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "settings/settings_state.h"
#include "tests/settings/settings_fixture.h"
#include "texts/language.h"
#include "ui/shell.h"

namespace fs = std::filesystem;

namespace {

using SettingsFileTest = SettingsFileFixture;

TEST(SettingsFilePath, IsTheProgramsPathWithIni) {
    const fs::path program = fs::read_symlink("/proc/self/exe");
    ASSERT_EQ(program.extension(), "");  // the test program has no extension: ".ini" is appended
    EXPECT_EQ(SettingsFilePath(), program.string() + ".ini");
}

TEST_F(SettingsFileTest, OverridePathCanBeUndone) {
    EXPECT_EQ(OpenSettings()->Path(), SettingsPath());
    SetSettingsFilePath("");
    EXPECT_EQ(OpenSettings()->Path(), SettingsFilePath());
}

// After the reset the override is gone too, so OpenSettings points at the program's real settings
// file. The test asks just for its path and writes nothing there.
TEST_F(SettingsFileTest, ResetPutsRussianAndTheProgramsFileBack) {
    SetLanguageIndex(kLanguageEnglish);
    ResetSettingsState();
    EXPECT_EQ(LanguageIndex(), kLanguageRussian);
    EXPECT_EQ(OpenSettings()->Path(), SettingsFilePath());
}

TEST_F(SettingsFileTest, MissingFileIsNotAnError) {
    const std::unique_ptr<IniFile> settings = OpenSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->ReadInteger("MainSettings", "Lang", 0), 0);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_FALSE(fs::exists(SettingsPath()));
}

TEST_F(SettingsFileTest, UnreadableFileShowsTheErrorBoxOncePerRun) {
    // The explicit length 24 keeps the two NUL bytes: 22 characters of valid text plus 2. Without
    // it the string would end at the first NUL and the file would be readable.
    WriteBytes(SettingsPath(), std::string("[MainSettings]\nLang=1\n\0\0", 24));
    EXPECT_EQ(OpenSettings(), nullptr);
    EXPECT_EQ(OpenSettings(), nullptr);
    EXPECT_EQ(ReadStoredFirmwarePath(), "");
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].kind, BoxKind::kError);
    EXPECT_EQ(boxes_[0].text, "Ошибка чтения файла конфигурации программы");

    // The reset stands for a new run, so the box may come up once more. It also drops the override
    // and the language, which is why both are set again before opening.
    ResetSettingsState();
    SetSettingsFilePath(SettingsPath());
    SetLanguageIndex(kLanguageEnglish);
    EXPECT_EQ(OpenSettings(), nullptr);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].text, "Error reading the configuration file of the program");
}

TEST_F(SettingsFileTest, FirmwarePathIsStoredAndReadBack) {
    EXPECT_EQ(ReadStoredFirmwarePath(), "");
    ASSERT_TRUE(StoreFirmwarePath("/fw/board.LDR"));
    EXPECT_EQ(ReadStoredFirmwarePath(), "/fw/board.LDR");
    EXPECT_EQ(ReadBytes(SettingsPath()), "[DirectoryProg]\nPROG=/fw/board.LDR\n");

    // An empty path is never stored over the one there.
    EXPECT_FALSE(StoreFirmwarePath(""));
    EXPECT_EQ(ReadStoredFirmwarePath(), "/fw/board.LDR");

    // Names with printf conversions in them go in and come out as they are.
    const std::string odd = (folder_.Path() / "100%s" / "fw %d%n.LDR").string();
    // The folder "100%s" is not created here: the firmware path is stored as plain text and need
    // not exist.
    ASSERT_TRUE(StoreFirmwarePath(odd));
    EXPECT_EQ(ReadStoredFirmwarePath(), odd);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(SettingsFileTest, StoringTheFirmwarePathIsSilentBestEffort) {
    // A file that cannot be read whole is not rewritten, and no box comes up.
    const std::string binary("[DirectoryProg]\nPROG=/old.LDR\n\0", 31);
    WriteBytes(SettingsPath(), binary);
    EXPECT_FALSE(StoreFirmwarePath("/fw/new.LDR"));
    EXPECT_EQ(ReadBytes(SettingsPath()), binary);

    // A name that would break the file.
    fs::remove(SettingsPath());
    // The file with the NUL was removed first, so this refusal comes from the line break in the
    // name, which would split the value over two lines of the file.
    EXPECT_FALSE(StoreFirmwarePath("/fw/two\nlines.LDR"));
    EXPECT_FALSE(fs::exists(SettingsPath()));

    // A folder that cannot be made: a file stands in its place.
    WriteBytes(folder_.File("plain"), "");
    SetSettingsFilePath(folder_.File("plain/gone/touchflash.ini"));
    EXPECT_FALSE(CreateSettingsFolder());
    EXPECT_FALSE(StoreFirmwarePath("/fw/new.LDR"));
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(SettingsFileTest, SettingsInAFolderWithPercentSignsWork) {
    const fs::path odd = folder_.Path() / "100%s";
    fs::create_directory(odd);
    SetSettingsFilePath((odd / "touchflash.ini").string());
    ASSERT_TRUE(OpenSettings()->WriteInteger("MainSettings", "Lang", 1));
    // The object that wrote is already destroyed here, and a second OpenSettings does the reading.
    EXPECT_EQ(OpenSettings()->ReadInteger("MainSettings", "Lang", 0), 1);
    EXPECT_TRUE(fs::exists(odd / "touchflash.ini"));
}

}  // namespace
