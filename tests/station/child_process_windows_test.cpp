// The station's Windows parts under wine: each word of a child's command
// line comes back as it was, and the held file gives its bytes from the
// start to every reader of its one handle and takes no write.
#include <windows.h>
// After windows.h, which it needs.
#include <gtest/gtest.h>
#include <io.h>
#include <shellapi.h>

#include <cstdint>
#include <string>
#include <vector>

#include "device/file_access.h"
#include "station/command_word_windows.h"
#include "station/held_file.h"

namespace {

// The words as CommandLineToArgvW reads back the line made of them.
std::vector<std::wstring> ReadBack(const std::vector<std::wstring>& words) {
    std::wstring line = L"touchflash-cli.exe";
    for (const std::wstring& word : words) {
        line += L' ' + QuoteCommandWord(word);
    }
    int count = 0;
    LPWSTR* parsed = CommandLineToArgvW(line.c_str(), &count);
    std::vector<std::wstring> back;
    for (int i = 1; i < count; ++i) {
        back.emplace_back(parsed[i]);
    }
    LocalFree(parsed);
    return back;
}

TEST(CommandWord, EveryWordComesBackAsItWas) {
    const std::vector<std::wstring> words = {
        L"update",
        L"",
        L"C:\\Program Files\\touchflash\\fw 1.LDR",
        L"say \"hello\"",
        L"ends with a backslash\\",
        L"two\\\\ backslashes then a quote\\\\\"",
        L"\\\\server\\share\\fw.LDR",
        L"tab\there",
        L"пр\u043eшивка.LDR",
        L"3:0123456789abcdef",
    };
    EXPECT_EQ(ReadBack(words), words);
}

TEST(CommandWord, APlainWordStaysUnquoted) {
    EXPECT_EQ(QuoteCommandWord(L"--json"), L"--json");
    EXPECT_EQ(QuoteCommandWord(L"C:\\a\\b"), L"C:\\a\\b");
    EXPECT_EQ(QuoteCommandWord(L""), L"\"\"");
}

TEST(HeldFile, EveryReaderGetsTheBytesFromTheStartAndNoneMayWrite) {
    std::vector<uint8_t> bytes(70000);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    }
    const FileDescriptor held = HoldFileBytes(bytes);
    ASSERT_TRUE(held.IsOpen());
    EXPECT_EQ(FileLength(held.Get()), static_cast<long long>(bytes.size()));
    // The shared position is anywhere (at the end once the copy is written,
    // wherever one update's read left it); every reader reads from the start.
    ASSERT_EQ(_lseeki64(held.Get(), 100, SEEK_SET), 100);
    for (int reader = 0; reader < 2; ++reader) {
        std::vector<uint8_t> read(bytes.size());
        EXPECT_EQ(ReadUpTo(held.Get(), read.data(), read.size()), bytes.size());
        EXPECT_EQ(read, bytes);
    }
    const uint8_t other = 0;
    EXPECT_EQ(_write(held.Get(), &other, 1), -1);
    // The number a child is told is the handle itself.
    EXPECT_EQ(HeldFileChildNumber(held.Get()), static_cast<int>(_get_osfhandle(held.Get())));
}

}  // namespace
