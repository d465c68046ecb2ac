/*
 * Reads JSON text into a tree of JsonValue and writes such a tree back as text. ParseJson makes a
 * Parser for one call; its methods call each other recursively and share one cursor, at_, which
 * each moves past what it has taken. A method that meets something unexpected returns false, each
 * caller passes that up, and ParseAll turns it into an empty result, so a half-filled tree never
 * gets out. JsonTextOf walks the tree the other way, and the lookup methods read single members
 * with a fallback.
 */
#include "base/json_reader.h"

#include <charconv>
#include <cmath>

#include "base/json.h"
#include "base/text_format.h"
#include "base/utf8.h"

namespace {

// Deeper nesting than the program ever writes is refused, not recursed into.
constexpr int kMaxDepth = 32;

// Serves one parse: the cursor is not reset, so a second text needs a new Parser. After a false
// result the cursor and the value being filled are left as they were at the failure.
class Parser {
  public:
    explicit Parser(std::string_view text) : text_(text) {}

    std::optional<JsonValue> ParseAll() {
        JsonValue value;
        if (!ParseValue(value, 0)) {
            return std::nullopt;
        }
        // Blanks may follow the value, but nothing else may: "1 2" parses its first number and is
        // then refused here.
        SkipBlanks();
        if (at_ != text_.size()) {
            return std::nullopt;
        }
        return value;
    }

  private:
    void SkipBlanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                      text_[at_] == '\n' || text_[at_] == '\r')) {
            ++at_;
        }
    }

    // Skips blanks first, even when `c` is not there. The other character stays untaken, so a
    // caller can try ',' and then '}' at the same place.
    bool Take(char c) {
        SkipBlanks();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }

    // Looks at the word's letters and not at what follows: "truex" passes here and fails later,
    // where a comma, a closing bracket or the end is expected.
    bool TakeWord(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) {
            return false;
        }
        at_ += word.size();
        return true;
    }

    bool ParseValue(JsonValue& value, int depth) {
        // The outermost value has depth 0, so 33 nested brackets pass and a value inside the 33rd,
        // at depth 33, is refused.
        if (depth > kMaxDepth) {
            return false;
        }
        SkipBlanks();
        if (at_ >= text_.size()) {
            return false;
        }
        switch (text_[at_]) {
            case '{':
                return ParseObject(value, depth);
            case '[':
                return ParseArray(value, depth);
            case '"':
                value.kind = JsonValue::Kind::kString;
                return ParseString(value.text);
            case 't':
            case 'f':
                value.kind = JsonValue::Kind::kBool;
                // The first letter only picks the word to expect; TakeWord checks the rest, so
                // "tru" fails.
                value.boolean = text_[at_] == 't';
                return TakeWord(value.boolean ? "true" : "false");
            case 'n':
                value.kind = JsonValue::Kind::kNull;
                return TakeWord("null");
            // Whatever is left must be a number; ParseNumber refuses a start that is neither a
            // minus sign nor a digit.
            default:
                value.kind = JsonValue::Kind::kNumber;
                return ParseNumber(value.number);
        }
    }

    bool ParseObject(JsonValue& value, int depth) {
        value.kind = JsonValue::Kind::kObject;
        ++at_;
        // The empty object is taken here because the loop below demands a member each time round.
        // That also makes it refuse a comma before the closing brace.
        if (Take('}')) {
            return true;
        }
        do {
            SkipBlanks();
            std::string key;
            // The quote is tested first because ParseString steps over it without looking.
            if (at_ >= text_.size() || text_[at_] != '"' || !ParseString(key) || !Take(':')) {
                return false;
            }
            JsonValue member;
            if (!ParseValue(member, depth + 1)) {
                return false;
            }
            // Key and value go in together, after both were read, so keys and values keep the same
            // length. A repeated key is kept twice, and Find returns the first.
            value.keys.push_back(std::move(key));
            value.values.push_back(std::move(member));
        } while (Take(','));
        return Take('}');
    }

    bool ParseArray(JsonValue& value, int depth) {
        value.kind = JsonValue::Kind::kArray;
        ++at_;
        if (Take(']')) {
            return true;
        }
        // After a comma another item must come: in "[1,]" ParseValue meets the bracket and fails.
        do {
            JsonValue item;
            if (!ParseValue(item, depth + 1)) {
                return false;
            }
            value.values.push_back(std::move(item));
        } while (Take(','));
        return Take(']');
    }

    // Reads four hexadecimal digits in either case, each shifting the earlier ones up by four
    // bits: "00e9" goes through 0, 0, 0xE to 0xE9.
    bool ParseHex4(char32_t& code) {
        // Checked once for all four digits, so the loop can read without testing the end.
        if (at_ + 4 > text_.size()) {
            return false;
        }
        code = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[at_++];
            code <<= 4;
            if (c >= '0' && c <= '9') {
                code |= static_cast<char32_t>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                code |= static_cast<char32_t>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                code |= static_cast<char32_t>(c - 'A' + 10);
            } else {
                return false;
            }
        }
        return true;
    }

    // "\uD83D\uDE00": a pair of surrogates is one code point; a lone one
    // stands as U+FFFD.
    bool ParseEscapedCodePoint(std::string& out) {
        char32_t code = 0;
        if (!ParseHex4(code)) {
            return false;
        }
        if (code >= 0xD800 && code <= 0xDBFF && text_.substr(at_, 2) == "\\u") {
            const std::size_t before = at_;
            at_ += 2;
            char32_t low = 0;
            if (!ParseHex4(low)) {
                return false;
            }
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Each half gives ten bits: for D83D and DE00 this is 0x10000 + 0xF400 + 0x200 =
                // 0x1F600.
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            } else {
                at_ = before;  // the second escape stands on its own
            }
        }
        AppendUtf8(out, code);
        return true;
    }

    // The cursor must stand on the opening quote. Appends the unescaped bytes to `out` and fails
    // when the text ends before the closing quote.
    bool ParseString(std::string& out) {
        ++at_;  // the opening quote
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') {
                return true;
            }
            // Where char is signed, bytes of UTF-8 characters are negative; without the cast they
            // would count as control characters and be refused.
            if (static_cast<unsigned char>(c) < 0x20) {
                return false;
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size()) {
                return false;
            }
            const char escaped = text_[at_++];
            switch (escaped) {
                case '"':
                case '\\':
                case '/':
                    out += escaped;
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u':
                    if (!ParseEscapedCodePoint(out)) {
                        return false;
                    }
                    break;
                default:
                    return false;
            }
        }
        return false;
    }

    // Walks over the number by hand to find its end and check its form, then lets from_chars
    // convert exactly that stretch. On its own from_chars would also take words such as "inf" and
    // "nan".
    bool ParseNumber(double& number) {
        const std::size_t start = at_;
        if (at_ < text_.size() && text_[at_] == '-') {
            ++at_;
        }
        const auto digits = [this] {
            const std::size_t from = at_;
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
                ++at_;
            }
            // At least one digit is needed in each place, so "-", "1." and "1e" are refused.
            return at_ > from;
        };
        if (!digits()) {
            return false;
        }
        if (at_ < text_.size() && text_[at_] == '.') {
            ++at_;
            if (!digits()) {
                return false;
            }
        }
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            ++at_;
            if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) {
                ++at_;
            }
            if (!digits()) {
                return false;
            }
        }
        // Whatever the locale's decimal sign is.
        const std::from_chars_result read =
            std::from_chars(text_.data() + start, text_.data() + at_, number);
        // A number outside the range of a double, such as 1e999, is still well-formed JSON and
        // does not fail the whole text.
        return read.ec == std::errc() || read.ec == std::errc::result_out_of_range;
    }

    // Only a view: the caller's text must outlive the parser. The resulting JsonValue holds its
    // own copies.
    std::string_view text_;
    // The next byte to read, never past text_.size(); the substr calls rely on that, as they throw
    // beyond the end.
    std::size_t at_ = 0;
};

}  // namespace

// Searches from the front. The pointer leads into `values` and holds only while that vector is
// unchanged; an array has no keys and gives nullptr.
const JsonValue* JsonValue::Find(std::string_view key) const {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == key) {
            return &values[i];
        }
    }
    return nullptr;
}

std::string JsonValue::TextOf(std::string_view key, const std::string& fallback) const {
    const JsonValue* member = Find(key);
    return member != nullptr && member->kind == Kind::kString ? member->text : fallback;
}

int64_t JsonValue::IntegerOf(std::string_view key, int64_t fallback) const {
    const JsonValue* member = Find(key);
    // Up to 9.0e15, just below 2^53, a double holds each integer exactly and llround cannot
    // overflow. Halves round away from zero: 2.5 gives 3, -2.5 gives -3.
    if (member == nullptr || member->kind != Kind::kNumber || !std::isfinite(member->number) ||
        std::fabs(member->number) > 9.0e15) {
        return fallback;
    }
    return static_cast<int64_t>(std::llround(member->number));
}

std::optional<JsonValue> ParseJson(std::string_view text) {
    return Parser(text).ParseAll();
}

std::string JsonTextOf(const JsonValue& value) {
    switch (value.kind) {
        case JsonValue::Kind::kNull:
            return "null";
        case JsonValue::Kind::kBool:
            return value.boolean ? "true" : "false";
        case JsonValue::Kind::kNumber: {
            // Integers up to 2^53 are exact in a double: counts, codes, times.
            constexpr double kExact = 9007199254740992.0;
            if (std::trunc(value.number) == value.number && std::fabs(value.number) <= kExact) {
                return std::to_string(static_cast<int64_t>(value.number));
            }
            // A fraction is written with six digits, so 0.5 becomes "0.500000" and finer digits
            // are rounded off.
            return FormatDecimal(value.number, 6);
        }
        case JsonValue::Kind::kString:
            return JsonString(value.text);
        case JsonValue::Kind::kArray:
        case JsonValue::Kind::kObject:
            break;
    }
    // Arrays and objects share the loop below; they differ in the brackets and in the key before
    // each value, where keys must be as long as values.
    const bool object = value.kind == JsonValue::Kind::kObject;
    std::string text(1, object ? '{' : '[');
    for (std::size_t i = 0; i < value.values.size(); ++i) {
        text += i == 0 ? "" : ",";
        if (object) {
            text += JsonString(value.keys[i]) + ":";
        }
        text += JsonTextOf(value.values[i]);
    }
    return text + (object ? '}' : ']');
}
