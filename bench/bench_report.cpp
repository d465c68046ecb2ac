/*
 * Collects benchmark figures in the order they arrive and renders that one list twice, as an
 * aligned text table and as JSON. Add and AddPending append to figures_; the const methods just
 * read it, so they can run in any order once the figures are in. The verdict stored with a figure
 * picks its status word, hides the value of a pending one and decides AllTargetsMet.
 */
#include "bench/bench_report.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace {

// Capitals make a miss stand out in the table; the JSON uses its own lower-case words, so the two
// can change separately.
const char* VerdictText(Verdict verdict) {
    switch (verdict) {
        case Verdict::kMet:
            return "met";
        case Verdict::kMissed:
            return "MISSED";
        case Verdict::kInfo:
            return "-";
        case Verdict::kPending:
            return "pending";
    }
    return "-";
}

const char* VerdictJson(Verdict verdict) {
    switch (verdict) {
        case Verdict::kMet:
            return "met";
        case Verdict::kMissed:
            return "missed";
        case Verdict::kInfo:
            return "info";
        case Verdict::kPending:
            return "pending";
    }
    return "info";
}

// Bytes from 0x80 up pass through unchanged, so UTF-8 text stays UTF-8.
std::string JsonString(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        switch (c) {
            case '"':
                quoted += "\\\"";
                break;
            case '\\':
                quoted += "\\\\";
                break;
            case '\n':
                quoted += "\\n";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    quoted += escaped;
                } else {
                    quoted += c;
                }
        }
    }
    return quoted + "\"";
}

std::string ValueText(const Figure& figure) {
    // A pending figure still holds the default value 0, which would otherwise read as a
    // measurement.
    if (figure.verdict == Verdict::kPending) {
        return "pending";
    }
    std::string text = FormatNumber(figure.value, figure.decimals);
    if (!figure.unit.empty()) {
        text += " " + figure.unit;
    }
    return text;
}

// Width in characters of UTF-8 text (the table has no wide characters).
std::size_t TextWidth(const std::string& text) {
    // Counts the bytes that start a character: continuation bytes look like 10xxxxxx and are
    // skipped, so a two-byte character counts as one.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

void PrintCell(std::FILE* out, const std::string& text, std::size_t width) {
    std::fputs(text.c_str(), out);
    // Pads by hand because a printf field width counts bytes. Text wider than the cell is printed
    // in full.
    for (std::size_t i = TextWidth(text); i < width; ++i) {
        std::fputc(' ', out);
    }
}

}  // namespace

std::string FormatNumber(double value, int decimals) {
    char text[64];
    // Rounds to the given decimals, so 5.1914 with 3 gives "5.191"; the buffer holds at most 63
    // characters.
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

Verdict AtMost(double value, double limit) {
    // The limit itself still meets the target. A NaN compares false and so counts as missed.
    return value <= limit ? Verdict::kMet : Verdict::kMissed;
}

void BenchReport::Add(Figure figure) {
    figures_.push_back(std::move(figure));
}

void BenchReport::AddPending(const std::string& key, const std::string& label,
                             const std::string& target, const std::string& why) {
    Figure figure;
    figure.key = key;
    figure.label = label;
    figure.target = target;
    figure.verdict = Verdict::kPending;
    figure.note = why;
    figures_.push_back(std::move(figure));
}

void BenchReport::PrintTable(std::FILE* out) const {
    // The starting widths are the lengths of the headings Figure, Value and Target, so the
    // headings fit even when the list is empty.
    std::size_t labelWidth = 6;
    std::size_t valueWidth = 5;
    std::size_t targetWidth = 6;
    for (const Figure& figure : figures_) {
        labelWidth = std::max(labelWidth, TextWidth(figure.label));
        valueWidth = std::max(valueWidth, TextWidth(ValueText(figure)));
        targetWidth = std::max(targetWidth, TextWidth(figure.target));
    }
    const auto rule = [&] {
        // The 6 covers the two-space gap after each of three columns; the 9 carries the rule on
        // under the status column.
        std::fputs(std::string(labelWidth + valueWidth + targetWidth + 6 + 9, '-').c_str(), out);
        std::fputc('\n', out);
    };
    PrintCell(out, "Figure", labelWidth + 2);
    PrintCell(out, "Value", valueWidth + 2);
    PrintCell(out, "Target", targetWidth + 2);
    std::fputs("Status\n", out);
    rule();
    for (const Figure& figure : figures_) {
        PrintCell(out, figure.label, labelWidth + 2);
        PrintCell(out, ValueText(figure), valueWidth + 2);
        PrintCell(out, figure.target, targetWidth + 2);
        std::fputs(VerdictText(figure.verdict), out);
        std::fputc('\n', out);
    }
    rule();
    bool anyNote = false;
    for (const Figure& figure : figures_) {
        if (figure.note.empty()) {
            continue;
        }
        // The heading waits for the first note, so a table without notes ends at the rule.
        if (!anyNote) {
            std::fputs("Notes:\n", out);
            anyNote = true;
        }
        std::fprintf(out, "  %s: %s\n", figure.label.c_str(), figure.note.c_str());
    }
}

bool BenchReport::WriteJson(const std::string& path, const std::string& date,
                            const std::string& machine) const {
    std::ofstream out(path, std::ios::trunc);
    if (!out) {
        return false;
    }
    out << "{\n  \"date\": " << JsonString(date) << ",\n  \"machine\": " << JsonString(machine)
        << ",\n  \"figures\": [\n";
    for (std::size_t i = 0; i < figures_.size(); ++i) {
        const Figure& figure = figures_[i];
        out << "    {\"key\": " << JsonString(figure.key)
            << ", \"label\": " << JsonString(figure.label) << ", \"value\": ";
        // JSON has no way to write NaN or infinity, so these become null, as does a value not yet
        // measured.
        if (figure.verdict == Verdict::kPending || !std::isfinite(figure.value)) {
            out << "null";
        } else {
            // Keeps at least three decimals whatever the table shows: 12.3456 with one decimal is
            // 12.3 there and 12.346 here.
            out << FormatNumber(figure.value, std::max(figure.decimals, 3));
        }
        out << ", \"unit\": " << JsonString(figure.unit)
            << ", \"target\": " << JsonString(figure.target)
            << ", \"status\": " << JsonString(VerdictJson(figure.verdict))
            << ", \"note\": " << JsonString(figure.note) << "}"
            << (i + 1 < figures_.size() ? "," : "") << "\n";
    }
    out << "  ]\n}\n";
    // Flushing first pushes the buffered text out, so a failed write shows in the stream state
    // before it is returned.
    return static_cast<bool>(out.flush());
}

bool BenchReport::AllTargetsMet() const {
    // Pending and info figures do not count against the result, and an empty report passes.
    return std::none_of(figures_.begin(), figures_.end(),
                        [](const Figure& figure) { return figure.verdict == Verdict::kMissed; });
}
