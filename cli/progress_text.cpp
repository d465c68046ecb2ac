#include "cli/progress_text.h"

#include <algorithm>
#include <cstdio>

#include "base/progress_percent.h"
#include "base/text_format.h"
#include "texts/language.h"

std::string TimeLeftText(uint64_t elapsedMs, uint64_t done, uint64_t total) {
    if (done == 0) {
        return "-:--";
    }
    const uint64_t left = done >= total ? 0 : total - done;
    // Adding 999 rounds up to whole seconds. With 3456 of 8182 bytes done in 3000 ms, 4726 are
    // left, which makes 4102 ms and shows as 0:05.
    const uint64_t seconds = (elapsedMs * left / done + 999) / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                  static_cast<unsigned long long>(seconds % 60));
    return text;
}

std::string ProgressBarLine(const std::string& caption, uint64_t done, uint64_t total,
                            uint64_t elapsedMs) {
    const uint64_t shown = std::min(done, total);
    const int percent = ProgressPercent(shown, total);
    // 3456 of 8182 fills 12 of the 30 places. The cap above keeps this at 30 or less, so the count
    // of dashes below cannot go negative.
    const int filled =
        total == 0 ? kProgressBarWidth : static_cast<int>(shown * kProgressBarWidth / total);
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(kProgressBarWidth - filled), '-');
    return FormatText(SelectText(kTextCliProgressBar), caption.c_str(), bar.c_str(), percent,
                      static_cast<unsigned>(shown), static_cast<unsigned>(total),
                      TimeLeftText(elapsedMs, shown, total).c_str());
}

std::string ProgressPlainLine(const std::string& caption, uint64_t done, uint64_t total) {
    const uint64_t shown = std::min(done, total);
    return FormatText(SelectText(kTextCliProgressLine), caption.c_str(),
                      ProgressPercent(shown, total), static_cast<unsigned>(shown),
                      static_cast<unsigned>(total));
}
