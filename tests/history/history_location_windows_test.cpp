// Where the history lives on Windows: --history, then TOUCHFLASH_HISTORY,
// then the user's local application data.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "history/history_location.h"

namespace {

TEST(HistoryLocationWindows, NamedThenEnvironmentThenLocalAppData) {
    EXPECT_EQ(HistoryPathFromEnvironment("D:\\line\\h.sqlite"), "D:\\line\\h.sqlite");
    // CTest's environment names the build's own history.
    const wchar_t* saved = _wgetenv(L"TOUCHFLASH_HISTORY");
    const std::wstring kept = saved != nullptr ? saved : L"";
    ASSERT_EQ(_wputenv_s(L"TOUCHFLASH_HISTORY", L"C:\\h\\история.sqlite"), 0);
    EXPECT_EQ(HistoryPathFromEnvironment(""), "C:\\h\\история.sqlite");
    ASSERT_EQ(_wputenv_s(L"TOUCHFLASH_HISTORY", L""), 0);
    const std::string local = HistoryPathFromEnvironment("");
    _wputenv_s(L"TOUCHFLASH_HISTORY", kept.c_str());
    EXPECT_NE(local.find("AppData\\Local\\touchflash\\history.sqlite"), std::string::npos) << local;
}

}  // namespace
