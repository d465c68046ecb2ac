// Paths and the program's UTF-8 text: std::filesystem takes a narrow string in
// the system's code page on Windows, so every path the program makes from its
// own text, or shows, goes through these (the same as the narrow string on
// Linux).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

inline std::filesystem::path PathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string Utf8OfPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}
