/*
 * Gives records of older schemas an exit code and packs forgiven writes into one text column and
 * back. The code depends first on the record's kind; only a controller that was not updated has
 * its stored text compared with a table of English texts. The two column functions share one
 * "offset:code" form, so a change to either needs the other.
 */
#include "history/record_conversion.h"

#include <algorithm>
#include <charconv>

#include "texts/language.h"

namespace {

// A station's reasons, as it wrote them in English, and the codes its units
// ended with for them.
struct Reason {
    LocalizedText text;
    int32_t code;
    bool prefix;  // the text goes on with its arguments
};

// Matching uses the present English wording: reword one of these texts and old records holding it
// fall through to code 1. The first match wins.
constexpr Reason kReasons[] = {
    {kTextStationStoppedBefore, 130, false},
    {kTextStationOlderFile, 5, true},
    {kTextStationCannotStart, 1, false},
    {kTextFileSerialError, 4, false},
    {kTextWrongType, 4, false},
    {kTextWrongProduct, 4, false},
    {kTextExitNoAccess, 6, false},
    {kTextExitInUse, 7, false},
    {kTextExitNoController, 8, false},
};

// The text up to its first argument.
std::string Lead(const std::string& text) {
    return text.substr(0, text.find('%'));
}

// The station wrote a text of several lines on one ("first: second" or "first second").
bool SameText(const std::string& stored, const std::string& text) {
    if (stored == text) {
        return true;
    }
    const std::string firstLine = text.substr(0, text.find('\n'));
    // For a text of several lines only the first must match, as the joint after it varies.
    return text.find('\n') != std::string::npos && stored.starts_with(firstLine);
}

}  // namespace

int32_t CodeOfOlderRecord(RecordKind kind, LinkResult result, const std::string& resultText) {
    switch (kind) {
        case RecordKind::kUpdate:
            return CodeOfUpdateResult(result);
        case RecordKind::kSkipped:
            return 0;
        case RecordKind::kNotUpdated:
            break;
    }
    for (const Reason& reason : kReasons) {
        const std::string text = SelectTextFor(reason.text, kLanguageEnglish);
        if (reason.prefix ? resultText.starts_with(Lead(text)) : SameText(resultText, text)) {
            return reason.code;
        }
    }
    return 1;
}

std::string ForgivenWritesColumn(const std::vector<ForgivenWrite>& writes) {
    std::string text;
    for (const ForgivenWrite& write : writes) {
        if (!text.empty()) {
            text += ',';
        }
        text += std::to_string(write.offset) + ':' +
                std::to_string(static_cast<int32_t>(write.failure));
    }
    return text;
}

std::vector<ForgivenWrite> ParseForgivenWritesColumn(std::string_view text) {
    std::vector<ForgivenWrite> writes;
    while (!text.empty()) {
        const std::string_view item = text.substr(0, text.find(','));
        // "16:5,48:7" first gives "16:5" and drops five characters, comma included. The last item
        // has no comma, so min keeps the removal within the text.
        text.remove_prefix(std::min(text.size(), item.size() + 1));
        const std::size_t colon = item.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        unsigned offset = 0;
        int32_t code = 0;
        // A number that cannot be parsed stays 0 and its pair is still kept; only an item without
        // a colon is dropped.
        std::from_chars(item.data(), item.data() + colon, offset);
        std::from_chars(item.data() + colon + 1, item.data() + item.size(), code);
        writes.push_back({static_cast<uint16_t>(offset), static_cast<LinkResult>(code)});
    }
    return writes;
}
