// The settings' save on Windows: the file replaced whole, also while another
// handle has it open (which a rename over it cannot do), a read-only file
// left alone, and nothing but the file left behind.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/utf8_path.h"
#include "settings/file_save.h"

namespace {

namespace fs = std::filesystem;

class FileSaveWindows : public testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("touchflash-save-" + std::to_string(GetCurrentProcessId()) + "-" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(file(), fs::perms::owner_write, fs::perm_options::add, ignored);
        fs::remove_all(folder_, ignored);
    }
    fs::path file() const { return folder_ / "touchflash.ini"; }
    std::string Read() const {
        std::ifstream in(file(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::size_t Entries() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder_), {}));
    }

    fs::path folder_;
};

TEST_F(FileSaveWindows, MakesTheFileAndReplacesItWhole) {
    ASSERT_TRUE(SaveFileContent(Utf8OfPath(file()), "[Settings]\nA=1\n"));
    EXPECT_EQ(Read(), "[Settings]\nA=1\n");
    ASSERT_TRUE(SaveFileContent(Utf8OfPath(file()), "[Settings]\n"));
    EXPECT_EQ(Read(), "[Settings]\n");
    EXPECT_EQ(Entries(), 1u);  // no temporary file left
}

TEST_F(FileSaveWindows, ReplacesAFileAnotherHandleHasOpen) {
    ASSERT_TRUE(SaveFileContent(Utf8OfPath(file()), "old\n"));
    // The way a reader (an editor, another instance) holds it: sharing
    // reading, writing and deleting, as the C runtime's fopen does not.
    HANDLE open = CreateFileW(file().c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(open, INVALID_HANDLE_VALUE);
    const bool saved = SaveFileContent(Utf8OfPath(file()), "new\n");
    CloseHandle(open);
    EXPECT_TRUE(saved);
    EXPECT_EQ(Read(), "new\n");
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(FileSaveWindows, LeavesAReadOnlyFileAsItIs) {
    ASSERT_TRUE(SaveFileContent(Utf8OfPath(file()), "kept\n"));
    fs::permissions(file(), fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_FALSE(SaveFileContent(Utf8OfPath(file()), "lost\n"));
    EXPECT_EQ(Read(), "kept\n");
    EXPECT_FALSE(IsWritableFile(Utf8OfPath(file())));
}

TEST_F(FileSaveWindows, TakesANameOutsideTheCodePage) {
    const fs::path named = folder_ / PathFromUtf8("настройки.ini");
    ASSERT_TRUE(SaveFileContent(Utf8OfPath(named), "x\n"));
    EXPECT_TRUE(fs::exists(named));
    EXPECT_TRUE(IsWritableFile(Utf8OfPath(named)));
}

}  // namespace
