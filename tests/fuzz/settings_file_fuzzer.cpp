// The settings file's reader and writer on arbitrary text.
//
// Input: byte 0 section length, byte 1 key length, byte 2 value length (each
// taken modulo 64), then the section, key and value names, and the rest is
// the settings file as it stands on disk.
// Checks: every read of any file works; the program's own keys (the window's
// in [MainSettings], the firmware folder's in [DirectoryProg]) read as an
// independent reading of the file and of the integer rules gives them, before
// and after the write, and so does the fuzzer's key; a write that is refused
// leaves the file byte for byte; a write of usable names and value is not refused (unless the file
// itself is unreadable), reads back as the value written, and changes no line
// of the file but the key's own, or adds the key's line, or adds the section
// with the key at the end.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/ini_file.h"
#include "settings/settings_file.h"
#include "tests/fuzz/fuzz_shell.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
               };
               return lower(x) == lower(y);
           });
}

bool HasLineBreakOrNul(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Names the writer must take: not empty, no blank at either end, no line
// break or NUL; a key also holds no "=" and does not start as a section or a
// comment would.
bool UsableSection(std::string_view name) {
    return !name.empty() && Trimmed(name).size() == name.size() && !HasLineBreakOrNul(name);
}

bool UsableKey(std::string_view key) {
    return UsableSection(key) && key.find('=') == std::string_view::npos && key.front() != '[' &&
           key.front() != ';' && key.front() != '#';
}

// The integer rules, read independently: an optional sign and decimal digits
// within 32 bits, or "$", "0x", "0X" and 1 to 8 hex digits.
std::optional<int32_t> ReferenceInteger(std::string_view text) {
    uint32_t hex = 0;
    std::string_view digits;
    if (!text.empty() && text.front() == '$') {
        digits = text.substr(1);
    } else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        digits = text.substr(2);
    } else {
        std::string_view decimal = text;
        if (!decimal.empty() && decimal.front() == '+') {
            decimal.remove_prefix(1);
            if (!decimal.empty() && decimal.front() == '-') {
                return std::nullopt;
            }
        }
        int32_t value = 0;
        const char* last = decimal.data() + decimal.size();
        const auto [end, error] = std::from_chars(decimal.data(), last, value);
        if (error != std::errc() || end != last) {
            return std::nullopt;
        }
        return value;
    }
    if (digits.empty() || digits.size() > 8 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        })) {
        return std::nullopt;
    }
    std::from_chars(digits.data(), digits.data() + digits.size(), hex, 16);
    return static_cast<int32_t>(hex);
}

struct FileLine {
    std::string text;
    std::string lineBreak;
};

std::vector<FileLine> SplitFileLines(const std::string& content) {
    std::vector<FileLine> lines;
    std::size_t pos = 0;
    while (pos < content.size()) {
        const std::size_t end = content.find_first_of("\r\n", pos);
        if (end == std::string::npos) {
            lines.push_back({content.substr(pos), ""});
            break;
        }
        std::size_t next = end + 1;
        if (content[end] == '\r' && next < content.size() && content[next] == '\n') {
            ++next;
        }
        lines.push_back({content.substr(pos, end - pos), content.substr(end, next - end)});
        pos = next;
    }
    return lines;
}

bool IsLineOfKey(const std::string& line, std::string_view key) {
    const std::size_t equals = line.find('=');
    return equals != std::string::npos &&
           SameIgnoringAsciiCase(Trimmed(std::string_view(line).substr(0, equals)), key);
}

std::string Describe(const std::string& before, const std::string& after,
                     const std::string& section, const std::string& key, const std::string& value) {
    const auto bytes = [](const std::string& s) {
        return HexBytes(std::vector<uint8_t>(s.begin(), s.end()), 256);
    };
    return "section [" + bytes(section) + "] key [" + bytes(key) + "] value [" + bytes(value) +
           "]\nbefore: " + bytes(before) + "\nafter:  " + bytes(after);
}

// Only the key's line changed, or the key's line was added, or the section
// with the key was added at the end; every other line kept its text and its
// line break (the file's last line may gain a break).
void CheckOnlyTheKeyChanged(const std::string& before, const std::string& after,
                            const std::string& section, const std::string& key,
                            const std::string& value) {
    const std::string what = Describe(before, after, section, key, value);
    // A byte-order mark at the start is no part of the first line; it stays
    // where it was, and none is added.
    static const std::string kByteOrderMark = "\xEF\xBB\xBF";
    const bool markBefore = before.starts_with(kByteOrderMark);
    FUZZ_CHECK(markBefore == after.starts_with(kByteOrderMark),
               "the byte-order mark was not kept as it was:\n" + what);
    const std::size_t markSize = markBefore ? kByteOrderMark.size() : 0;
    const std::vector<FileLine> old = SplitFileLines(before.substr(markSize));
    const std::vector<FileLine> now = SplitFileLines(after.substr(markSize));

    std::size_t prefix = 0;
    while (prefix < old.size() && prefix < now.size() && old[prefix].text == now[prefix].text) {
        ++prefix;
    }
    std::size_t suffix = 0;
    while (suffix < old.size() - prefix && suffix < now.size() - prefix &&
           old[old.size() - 1 - suffix].text == now[now.size() - 1 - suffix].text) {
        ++suffix;
    }
    const std::vector<FileLine> removed(old.begin() + prefix, old.end() - suffix);
    const std::vector<FileLine> added(now.begin() + prefix, now.end() - suffix);

    bool fits = false;
    if (removed.empty() && added.empty()) {
        fits = true;  // the same value again
    } else if (added.size() == 1 && removed.size() <= 1) {
        // The key's line replaced by its new value, or added.
        fits = IsLineOfKey(added[0].text, key) &&
               (removed.empty() || IsLineOfKey(removed[0].text, key));
    } else if (removed.empty() && suffix == 0 && (added.size() == 2 || added.size() == 3)) {
        const std::size_t header = added.size() - 2;
        fits = (header == 0 || Trimmed(added[0].text).empty()) &&
               Trimmed(added[header].text) == "[" + section + "]" &&
               IsLineOfKey(added[header + 1].text, key);
    }
    FUZZ_CHECK(fits, "lines other than the key's changed:\n" + what);

    // Lines kept: the same line breaks, but the old last line may gain one.
    for (std::size_t i = 0; i < prefix; ++i) {
        const bool lastOld = i + 1 == old.size();
        FUZZ_CHECK(old[i].lineBreak == now[i].lineBreak || (lastOld && old[i].lineBreak.empty()),
                   "the line break of line " + std::to_string(i) + " changed:\n" + what);
    }
    for (std::size_t i = 1; i <= suffix; ++i) {
        FUZZ_CHECK(old[old.size() - i].lineBreak == now[now.size() - i].lineBreak ||
                       (i == 1 && old.back().lineBreak.empty()),
                   "the line break of a line near the end changed:\n" + what);
    }
}

// A line's section name when it is a section header: "[" after blanks, up to
// the line's last "]", blanks trimmed.
std::optional<std::string_view> SectionOfLine(std::string_view line) {
    const std::string_view text = Trimmed(line);
    const std::size_t close = text.rfind(']');
    if (text.empty() || text.front() != '[' || close == std::string_view::npos) {
        return std::nullopt;
    }
    return Trimmed(text.substr(1, close - 1));
}

// The value of the first `key` line within the first `section`, read apart
// from the program's reader: a line "name = value" that is no comment, blanks
// trimmed, one pair of like quotes taken off. Nothing for a file with a NUL.
std::optional<std::string> ReferenceValue(const std::string& content, std::string_view section,
                                          std::string_view key) {
    if (content.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    const std::string_view mark = "\xEF\xBB\xBF";
    const std::size_t start = content.starts_with(mark) ? mark.size() : 0;
    bool inSection = false;
    for (const FileLine& line : SplitFileLines(content.substr(start))) {
        if (const std::optional<std::string_view> name = SectionOfLine(line.text)) {
            if (inSection) {
                return std::nullopt;  // only the first section of the name counts
            }
            inSection = SameIgnoringAsciiCase(*name, section);
            continue;
        }
        const std::string_view text = Trimmed(line.text);
        const std::size_t equals = line.text.find('=');
        if (!inSection || text.empty() || text.front() == ';' || text.front() == '#' ||
            text.front() == '[' || equals == std::string::npos ||
            !SameIgnoringAsciiCase(Trimmed(std::string_view(line.text).substr(0, equals)), key) ||
            key.empty()) {
            continue;
        }
        std::string_view value = Trimmed(std::string_view(line.text).substr(equals + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        return std::string(value);
    }
    return std::nullopt;
}

// The program's reading of its own keys against the model's reading of
// `content`, the file as it stands: the text, the integer with its limits and
// the switches.
void CheckOwnKeys(const IniFile& ini, const std::string& content) {
    static const std::string kAbsent = "\x01 absent";
    const struct {
        const char* section;
        const char* key;
    } ownKeys[] = {
        {"MainSettings", "MainTop"}, {"MainSettings", "MainLeft"}, {"MainSettings", "ActivePage"},
        {"MainSettings", "Lang"},    {"MainSettings", "Log"},      {"MainSettings", "Debug"},
        {"DirectoryProg", "PROG"},
    };
    for (const auto& own : ownKeys) {
        const std::optional<std::string> expected = ReferenceValue(content, own.section, own.key);
        // Made only for a failure's message.
        const auto where = [&] {
            return std::string("[") + own.section + "] " + own.key + " in " +
                   HexBytes(std::vector<uint8_t>(content.begin(), content.end()));
        };
        const std::string text = ini.ReadString(own.section, own.key, kAbsent);
        FUZZ_CHECK(
            text == expected.value_or(kAbsent),
            "read \"" + text + "\", expected \"" + expected.value_or(kAbsent) + "\": " + where());
        // The defaults stand for a missing key or a value that is no integer.
        const std::optional<int32_t> integer =
            expected ? ReferenceInteger(*expected) : std::nullopt;
        const int32_t expectedNumber = integer ? *integer : -12345;
        const bool expectedSwitch = integer ? *integer != 0 : true;
        const int32_t number = ini.ReadInteger(own.section, own.key, -12345);
        FUZZ_CHECK(number == expectedNumber, "read the integer " + std::to_string(number) +
                                                 ", expected " + std::to_string(expectedNumber) +
                                                 ": " + where());
        FUZZ_CHECK(ini.ReadBool(own.section, own.key, true) == expectedSwitch,
                   "read the switch wrongly: " + where());
    }
}

// Every kind of read of (section, key), checked against each other.
void ReadEveryWay(const IniFile& ini, const std::string& section, const std::string& key) {
    static const std::string kAbsent = "\x01 absent";
    const std::string text = ini.ReadString(section, key, kAbsent);
    FUZZ_CHECK(!HasLineBreakOrNul(text), "a value read holds a line break");
    const int32_t number = ini.ReadInteger(section, key, -12345);
    const bool flag = ini.ReadBool(section, key, true);
    if (text == kAbsent) {
        FUZZ_CHECK(number == -12345 && flag, "a missing key did not give the defaults");
        return;
    }
    const std::optional<int32_t> expected = ReferenceInteger(text);
    FUZZ_CHECK(number == expected.value_or(-12345),
               "\"" + text + "\" read as the integer " + std::to_string(number));
    FUZZ_CHECK(flag == (expected.value_or(1) != 0),
               "\"" + text + "\" read as the boolean " + std::to_string(flag));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    InstalledFuzzShell();
    InputReader input(data, size);
    const std::size_t sectionLength = input.Byte() % 64;
    const std::size_t keyLength = input.Byte() % 64;
    const std::size_t valueLength = input.Byte() % 64;
    const auto text = [](const std::vector<uint8_t>& bytes) {
        return std::string(bytes.begin(), bytes.end());
    };
    const std::string section = text(input.Bytes(sectionLength));
    const std::string key = text(input.Bytes(keyLength));
    const std::string value = text(input.Bytes(valueLength));
    const std::string before = text(input.Rest());

    static const std::string path = ScratchFile("touchflash.ini");
    WriteScratchFile(path, std::vector<uint8_t>(before.begin(), before.end()));

    // Reads: the program's own keys, and the fuzzer's names.
    IniFile ini(path);
    ProbeIniFile(path);
    CheckOwnKeys(ini, before);
    ReadEveryWay(ini, section, key);
    const std::optional<std::string> valueBefore = ReferenceValue(before, section, key);
    FUZZ_CHECK(ini.ReadString(section, key, "\x01 absent") == valueBefore.value_or("\x01 absent"),
               "the fuzzer's key read otherwise than the model reads it:\n" +
                   Describe(before, before, section, key, ""));
    SetSettingsFilePath(path);
    ReadStoredFirmwarePath();
    SetSettingsFilePath("");

    const bool written = ini.WriteString(section, key, value);
    const std::vector<uint8_t> afterBytes = ReadScratchFile(path);
    const std::string after(afterBytes.begin(), afterBytes.end());
    const std::string what = Describe(before, after, section, key, value);
    const bool fileReadable = ProbeIniFile(path) == IniFileState::kReadable;
    if (!written) {
        FUZZ_CHECK(after == before, "a refused write changed the file:\n" + what);
        FUZZ_CHECK(
            !UsableSection(section) || !UsableKey(key) || HasLineBreakOrNul(value) || !fileReadable,
            "a usable write was refused:\n" + what);
        return 0;
    }
    FUZZ_CHECK(UsableSection(section) && UsableKey(key) && !HasLineBreakOrNul(value),
               "a write of unusable names or value was taken:\n" + what);
    FUZZ_CHECK(ini.ReadString(section, key, "\x01 absent") == value,
               "read back \"" + ini.ReadString(section, key, "\x01 absent") + "\":\n" + what);
    CheckOnlyTheKeyChanged(before, after, section, key, value);
    ReadEveryWay(ini, section, key);
    CheckOwnKeys(ini, after);
    return 0;
}
