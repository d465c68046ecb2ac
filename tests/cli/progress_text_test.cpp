/*
 * Checks the percentage, the time left and both forms of the progress line as exact text. The
 * lines follow the language last given to SetLanguageIndex, so each group of expectations sets its
 * own first.
 */
#include "cli/progress_text.h"

#include <gtest/gtest.h>

#include "base/progress_percent.h"
#include "texts/language.h"

namespace {

TEST(CliProgress, PercentAndTimeLeft) {
    EXPECT_EQ(ProgressPercent(0, 8182), 0);
    EXPECT_EQ(ProgressPercent(4091, 8182), 50);
    EXPECT_EQ(ProgressPercent(8214, 8182), 100);  // the last block goes past the gauge
    EXPECT_EQ(ProgressPercent(0, 0), 100);
    EXPECT_EQ(TimeLeftText(1000, 0, 100), "-:--");
    // The rate so far is carried forward: 25 of 100 in 1000 ms leaves 75, so 3000 ms or 0:03.
    EXPECT_EQ(TimeLeftText(1000, 25, 100), "0:03");
    EXPECT_EQ(TimeLeftText(30000, 10, 100), "4:30");
    EXPECT_EQ(TimeLeftText(5000, 100, 100), "0:00");
}

TEST(CliProgress, LinesInBothLanguages) {
    SetLanguageIndex(kLanguageEnglish);
    EXPECT_EQ(ProgressPlainLine("Firmware update", 3296, 8182),
              "Firmware update: 40 % (3296 of 8182 bytes)");
    EXPECT_EQ(ProgressBarLine("Firmware update", 4091, 8182, 2000),
              "Firmware update [###############---------------]  50 %  4091/8182 bytes  0:02 left");
    SetLanguageIndex(kLanguageRussian);
    // Bytes past the total are shown as the total: 8214 becomes 8182.
    EXPECT_EQ(ProgressPlainLine("Обновление", 8214, 8182), "Обновление: 100 % (8182 из 8182 байт)");
    EXPECT_EQ(ProgressBarLine("Обновление", 0, 8182, 0),
              "Обновление [------------------------------]   0 %  0/8182 байт  осталось -:--");
}

}  // namespace
