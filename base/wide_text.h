// UTF-8 and the system's UTF-16 (Windows' wide strings), for the files that
// talk to the Windows API.
#pragma once

#include <string>
#include <string_view>

// Invalid UTF-8 becomes U+FFFD.
std::wstring Utf8ToWide(std::string_view text);
// A lone surrogate becomes U+FFFD.
std::string WideToUtf8Text(std::wstring_view text);
