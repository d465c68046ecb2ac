// Where a dialog stands: over the middle of the main window, and within the
// available area of the screen.
#include "widgets/dialog_placement.h"

#include <gtest/gtest.h>

namespace {

TEST(CenteredOver, HalvesRoundTowardZero) {
    EXPECT_EQ(CenteredOver(QRect(100, 50, 604, 401), QSize(501, 303)),
              QPoint(100 + 302 - 250, 50 + 200 - 151));
    EXPECT_EQ(CenteredOver(QRect(-300, -20, 7, 5), QSize(3, 9)), QPoint(-300 + 3 - 1, -20 + 2 - 4));
}

TEST(FittedInto, NoLargerThanTheAreaAndMovedTheLeastIntoIt) {
    // An area that does not start at (0, 0), as on a second screen or below a panel.
    const QRect area(100, 50, 683, 384);
    struct Case {
        const char* what;
        QRect frame;
        QRect expected;
    };
    const Case cases[] = {
        {"inside stays", {200, 100, 300, 200}, {200, 100, 300, 200}},
        {"the whole area", area, area},
        {"above the top", {200, 10, 300, 200}, {200, 50, 300, 200}},
        {"left of the left edge", {-400, 100, 300, 200}, {100, 100, 300, 200}},
        {"past the bottom right", {700, 300, 300, 200}, {483, 234, 300, 200}},
        {"too tall, top off the screen", {125, -20, 636, 412}, {125, 50, 636, 384}},
        {"too large both ways", {0, 0, 1272, 824}, area},
        {"too wide, past the right", {500, 60, 700, 100}, {100, 60, 683, 100}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FittedInto(c.frame, area), c.expected) << c.what;
    }
}

}  // namespace
