#include "settings/ini_file.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/utf8_path.h"
#include "settings/file_save.h"

namespace fs = std::filesystem;

namespace {

// A settings file is a few hundred bytes. Anything far bigger is not ours, and
// a reader that pulled it in whole would only waste memory and time.
constexpr std::uintmax_t kMaxFileBytes = 1024 * 1024;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

bool HoldsLineBreakOrNul(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// --- Reading the file ---------------------------------------------------------

// Loads the whole file. Missing: content empty. Unreadable covers everything
// that is not a settings file we may rewrite: no permission, not a regular
// file, too big, or binary (NUL bytes).
IniFileState LoadFile(const std::string& path, std::string& content) {
    content.clear();
    std::error_code ec;
    const fs::path file = PathFromUtf8(path);
    const fs::file_status status = fs::status(file, ec);
    if (status.type() == fs::file_type::not_found) {
        return IniFileState::kMissing;
    }
    // Only regular files: a folder cannot be read, and a pipe or device could
    // block the window forever.
    if (ec || !fs::is_regular_file(status)) {
        return IniFileState::kUnreadable;
    }
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec || size > kMaxFileBytes) {
        return IniFileState::kUnreadable;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return IniFileState::kUnreadable;
    }
    // One byte more than the size, so a file that grew meanwhile is noticed and
    // read on, up to one byte past the limit.
    content.resize(static_cast<std::size_t>(size) + 1);
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    std::size_t got = static_cast<std::size_t>(in.gcount());
    if (got == content.size()) {
        content.resize(static_cast<std::size_t>(kMaxFileBytes) + 1);
        in.read(content.data() + got, static_cast<std::streamsize>(content.size() - got));
        got += static_cast<std::size_t>(in.gcount());
    }
    if (in.bad()) {
        content.clear();
        return IniFileState::kUnreadable;
    }
    content.resize(got);
    if (content.size() > kMaxFileBytes || content.find('\0') != std::string::npos) {
        content.clear();
        return IniFileState::kUnreadable;
    }
    return IniFileState::kReadable;
}

// One line of the file as offsets into its content, the line break apart.
struct Line {
    std::size_t begin;  // first byte
    std::size_t end;    // just past the text, before the line break
    std::size_t next;   // just past the line break
};

// Some editors start a UTF-8 file with a byte-order mark: it belongs to no
// line, so the first section is found behind it, and it stays in the file.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Lines end at CR LF, LF or a lone CR; the last line may have no break.
std::vector<Line> SplitLines(const std::string& content) {
    std::vector<Line> lines;
    std::size_t pos = content.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    while (pos < content.size()) {
        const std::size_t end = content.find_first_of("\r\n", pos);
        if (end == std::string::npos) {
            lines.push_back({pos, content.size(), content.size()});
            break;
        }
        std::size_t next = end + 1;
        if (content[end] == '\r' && next < content.size() && content[next] == '\n') {
            ++next;
        }
        lines.push_back({pos, end, next});
        pos = next;
    }
    return lines;
}

enum class LineKind { kOther, kSection, kKey };

struct ParsedLine {
    LineKind kind = LineKind::kOther;
    std::string_view name;
    std::string_view value;       // blanks trimmed, quotes still on
    std::size_t valueOffset = 0;  // where the value starts within the line
};

ParsedLine ParseLine(std::string_view text) {
    ParsedLine parsed;
    const std::string_view trimmed = Trim(text);
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#') {
        return parsed;
    }
    if (trimmed.front() == '[') {
        // The header ends at the last "]" of the line, as Windows reads it.
        const std::size_t close = trimmed.rfind(']');
        if (close != std::string_view::npos) {
            parsed.kind = LineKind::kSection;
            parsed.name = Trim(trimmed.substr(1, close - 1));
        }
        return parsed;
    }
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        return parsed;
    }
    parsed.name = Trim(text.substr(0, equals));
    if (parsed.name.empty()) {
        return parsed;
    }
    std::size_t valueStart = equals + 1;
    while (valueStart < text.size() && IsBlank(text[valueStart])) {
        ++valueStart;
    }
    parsed.kind = LineKind::kKey;
    parsed.valueOffset = valueStart;
    parsed.value = Trim(text.substr(valueStart));
    return parsed;
}

std::string_view LineText(const std::string& content, const Line& line) {
    return std::string_view(content).substr(line.begin, line.end - line.begin);
}

// Where a key stands. Only the first section of the name counts, and within
// it the first key of the name, as with the Windows profile functions.
struct Location {
    std::optional<std::size_t> sectionLine;
    std::optional<std::size_t> keyLine;
    std::size_t lastFilledLine = 0;  // last non-blank line of the section
};

Location Locate(const std::string& content, const std::vector<Line>& lines,
                std::string_view section, std::string_view key) {
    Location found;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view text = LineText(content, lines[i]);
        const ParsedLine parsed = ParseLine(text);
        if (parsed.kind == LineKind::kSection) {
            if (found.sectionLine) {
                break;  // the first section of that name has ended
            }
            if (EqualIgnoringCase(parsed.name, section)) {
                found.sectionLine = i;
                found.lastFilledLine = i;
            }
            continue;
        }
        if (!found.sectionLine) {
            continue;
        }
        if (!Trim(text).empty()) {
            found.lastFilledLine = i;
        }
        if (parsed.kind == LineKind::kKey && !found.keyLine &&
            EqualIgnoringCase(parsed.name, key)) {
            found.keyLine = i;
        }
    }
    return found;
}

std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

std::optional<std::string> ReadValue(const std::string& path, std::string_view section,
                                     std::string_view key) {
    std::string content;
    if (LoadFile(path, content) != IniFileState::kReadable) {
        return std::nullopt;
    }
    const std::vector<Line> lines = SplitLines(content);
    const Location found = Locate(content, lines, section, key);
    if (!found.keyLine) {
        return std::nullopt;
    }
    return std::string(Unquote(ParseLine(LineText(content, lines[*found.keyLine])).value));
}

std::optional<int32_t> ParseHex(std::string_view digits) {
    if (digits.empty() || digits.size() > 8) {
        return std::nullopt;
    }
    uint32_t value = 0;
    for (const char c : digits) {
        uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<uint32_t>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        value = value * 16 + digit;
    }
    // Eight hex digits wrap into the signed range: "$FFFFFFFF" is -1.
    return static_cast<int32_t>(value);
}

std::optional<int32_t> ParseInteger(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    if (text.front() == '$') {
        return ParseHex(text.substr(1));
    }
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        return ParseHex(text.substr(2));
    }
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    constexpr int64_t kLimit = int64_t{1} << 31;  // one past INT32_MAX
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
        if (value > kLimit) {
            return std::nullopt;
        }
    }
    if (negative) {
        value = -value;
    }
    if (value >= kLimit) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

// --- Writing the file ---------------------------------------------------------

// New lines follow the file's own line breaks, so a CRLF file stays CRLF.
std::string NewlineOf(const std::string& content) {
    const std::size_t at = content.find_first_of("\r\n");
    if (at == std::string::npos || content[at] == '\n') {
        return "\n";
    }
    return (at + 1 < content.size() && content[at + 1] == '\n') ? "\r\n" : "\r";
}

// Reading trims blanks and takes off one pair of quotes; a value that would
// lose something that way is written inside quotes, so it reads back as written.
std::string ValueAsWritten(const std::string& value) {
    if (value.empty()) {
        return value;
    }
    const bool blankAtEdge = IsBlank(value.front()) || IsBlank(value.back());
    if (blankAtEdge || Unquote(value).size() != value.size()) {
        return '"' + value + '"';
    }
    return value;
}

bool IsUsableName(std::string_view name) {
    return !name.empty() && Trim(name).size() == name.size() && !HoldsLineBreakOrNul(name);
}

bool IsUsableKey(std::string_view key) {
    return IsUsableName(key) && key.find('=') == std::string_view::npos && key.front() != '[' &&
           key.front() != ';' && key.front() != '#';
}

// `content` with `key` of `section` set to `value`, every other byte kept.
std::string WithValue(const std::string& content, const std::string& section,
                      const std::string& key, const std::string& value) {
    const std::string newline = NewlineOf(content);
    const std::vector<Line> lines = SplitLines(content);
    const Location found = Locate(content, lines, section, key);
    const std::string written = ValueAsWritten(value);

    std::string updated;
    if (found.keyLine) {
        // Only the value changes; the key as spelled in the file, the blanks
        // around "=" and the line break stay.
        const Line& line = lines[*found.keyLine];
        const ParsedLine parsed = ParseLine(LineText(content, line));
        if (Unquote(parsed.value) == value) {
            // The value is there already: its line stays byte for byte, blanks
            // and quotes included.
            return content;
        }
        const std::size_t valueStart = line.begin + parsed.valueOffset;
        updated = content.substr(0, valueStart) + written + content.substr(line.end);
    } else if (found.sectionLine) {
        // A new key goes after the section's last non-blank line, before the
        // blank lines that part it from the next section.
        const Line& line = lines[found.lastFilledLine];
        const std::string entry = key + "=" + written;
        if (line.next == line.end) {  // the file's last line, without a break
            updated = content + newline + entry + newline;
        } else {
            // The new line ends as the line before it does: in a file of mixed
            // breaks, a lone CR put before a following LF would join the two
            // into one CR LF and swallow a line.
            const std::string lineBreak = content.substr(line.end, line.next - line.end);
            updated = content.substr(0, line.next) + entry + lineBreak + content.substr(line.next);
        }
    } else {
        updated = content;
        if (!lines.empty()) {
            const Line& last = lines.back();
            // The blank line repeats the last line's own break, for the same reason.
            std::string lastBreak = content.substr(last.end, last.next - last.end);
            if (lastBreak.empty()) {
                updated += newline;
                lastBreak = newline;
            }
            if (!Trim(LineText(content, last)).empty()) {
                updated += lastBreak;  // a blank line before the new section
            }
        }
        updated += "[" + section + "]" + newline + key + "=" + written + newline;
    }
    return updated;
}

}  // namespace

IniFileState ProbeIniFile(const std::string& path) {
    std::string content;
    return LoadFile(path, content);
}

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const {
    return ReadValue(path_, section, key).value_or(defaultValue);
}

int32_t IniFile::ReadInteger(const std::string& section, const std::string& key,
                             int32_t defaultValue) const {
    const std::optional<std::string> text = ReadValue(path_, section, key);
    if (!text) {
        return defaultValue;
    }
    return ParseInteger(*text).value_or(defaultValue);
}

bool IniFile::ReadBool(const std::string& section, const std::string& key,
                       bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool IniFile::WriteString(const std::string& section, const std::string& key,
                          const std::string& value) {
    return WriteStrings(section, {{key, value}}) == IniWriteResult::kWritten;
}

IniWriteResult IniFile::WriteStrings(const std::string& section,
                                     const std::vector<IniValue>& values) {
    if (!IsUsableName(section)) {
        return IniWriteResult::kFailed;
    }
    for (const IniValue& entry : values) {
        if (!IsUsableKey(entry.key) || HoldsLineBreakOrNul(entry.value)) {
            return IniWriteResult::kFailed;
        }
    }
    std::string content;
    if (LoadFile(path_, content) == IniFileState::kUnreadable) {
        return IniWriteResult::kUnreadable;  // never replace a file we could not read whole
    }
    std::string updated = content;
    for (const IniValue& entry : values) {
        updated = WithValue(updated, section, entry.key, entry.value);
    }
    if (updated == content) {
        // Every value is there already: the file is not rewritten.
        return IsWritableFile(path_) ? IniWriteResult::kWritten : IniWriteResult::kFailed;
    }
    return SaveFileContent(path_, updated) ? IniWriteResult::kWritten : IniWriteResult::kFailed;
}

bool IniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value) {
    return WriteString(section, key, std::to_string(value));
}

bool IniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    return WriteString(section, key, value ? "1" : "0");
}
