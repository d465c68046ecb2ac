// The operator's board: its rows and tally as text, and the board drawn
// through a model of the terminal's screen.
#include <gtest/gtest.h>

#include <sstream>

#include "station/station_board.h"
#include "station/station_unit.h"
#include "tests/support/terminal_screen.h"
#include "texts/language.h"

namespace {

using std::chrono::milliseconds;

// The expected strings are literal English texts, so the language, which is shared by the whole
// program, is set before each test. TearDown sets Russian again, which lets a test switch
// languages halfway without restoring anything itself.
class BoardText : public testing::Test {
  protected:
    void SetUp() override { SetLanguageIndex(kLanguageEnglish); }
    void TearDown() override { SetLanguageIndex(kLanguageRussian); }
};

// The yield is first-attempt passes over passed plus failed, cut to a whole percent: 2 of 3 gives
// 66. Skipped units stay out of the divisor. With nothing passed or failed there is no figure at
// all (nullopt), which is different from the 0 of a station where every update failed.
TEST_F(BoardText, FirstPassYieldCountsUpdatesOnlyAndRoundsDown) {
    struct Case {
        const char* what;
        std::vector<std::pair<UnitOutcome, int>> ends;  // outcome, attempt
        std::optional<int> yield;
        // Filled by position: passed, failed, skipped, passed at the first attempt. A
        // first-attempt pass is counted in both the first and the last field.
        StationTally counts;
    };
    using enum UnitOutcome;
    const std::vector<Case> cases = {
        {"nothing ended yet", {}, std::nullopt, {}},
        {"skipped units only: nothing was updated",
         {{kSkipped, 1}, {kSkipped, 1}},
         std::nullopt,
         {0, 0, 2, 0}},
        {"all passed at once", {{kPassed, 1}, {kPassed, 1}}, 100, {2, 0, 0, 2}},
        {"two of three, rounded down",
         {{kPassed, 1}, {kPassed, 1}, {kFailed, 1}},
         66,
         {2, 1, 0, 2}},
        {"a skipped unit neither helps nor hurts",
         {{kPassed, 1}, {kFailed, 1}, {kSkipped, 1}},
         50,
         {1, 1, 1, 1}},
        {"passed on a second attempt: passed, not first pass",
         {{kPassed, 2}, {kPassed, 1}},
         50,
         {2, 0, 0, 1}},
        {"all failed", {{kFailed, 1}}, 0, {0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StationTally tally;
        for (const auto& [outcome, attempt] : c.ends) {
            // The tally is built up one end at a time instead of being filled in, so each case
            // checks the counting as well as the percentage made from it.
            CountUnitEnd(tally, outcome, attempt);
        }
        EXPECT_EQ(FirstPassYield(tally), c.yield);
        EXPECT_EQ(tally.passed, c.counts.passed);
        EXPECT_EQ(tally.failed, c.counts.failed);
        EXPECT_EQ(tally.skipped, c.counts.skipped);
        EXPECT_EQ(tally.passedFirstAttempt, c.counts.passedFirstAttempt);
    }
}

// The rate is ended units times 3,600,000 over the elapsed milliseconds, rounded to the nearest
// whole number with halves going up: 2 units in 7,000 ms give 1028.57, so 1029. Zero elapsed time
// gives 0 instead of a division by zero.
TEST_F(BoardText, UnitsPerHourOverTheStationsTime) {
    struct Case {
        int ended;
        milliseconds elapsed;
        // 64 bits wide because the last case, 100,000 units in 1 ms, gives 360,000,000,000, which
        // does not fit in 32 bits.
        int64_t perHour;
    };
    const std::vector<Case> cases = {
        {0, milliseconds(60'000), 0},                 // nothing ended
        {5, milliseconds(0), 0},                      // no time yet: no figure to divide by
        {1, milliseconds(3'600'000), 1},              // one an hour
        {3, milliseconds(60'000), 180},               // three a minute
        {2, milliseconds(7'000), 1029},               // 1028.57 rounded
        {1, milliseconds(7'200'001), 0},              // 0.4999 rounded
        {1, milliseconds(2'400'000), 2},              // 1.5 rounded up
        {100'000, milliseconds(1), 360'000'000'000},  // no overflow
    };
    for (const Case& c : cases) {
        // Both inputs are traced, because several cases share the same number of ended units.
        SCOPED_TRACE(c.ended);
        SCOPED_TRACE(c.elapsed.count());
        EXPECT_EQ(UnitsPerHour(c.ended, c.elapsed), c.perHour);
    }
}

TEST_F(BoardText, TallySaysOfTheServerOnlyWhenThereIsOne) {
    // The two figures use different bases. The yield leaves skipped units out: 2 of 3 + 1 is 50 %.
    // The rate counts them: 3 + 1 + 2 = 6 ended units in one minute make 360 an hour.
    const StationTally tally{3, 1, 2, 2};
    EXPECT_EQ(TallyText(tally, milliseconds(60'000), std::nullopt),
              "Passed 3  failed 1  skipped 2  first pass 50 %  360 units/h");
    EXPECT_EQ(TallyText(tally, milliseconds(60'000), ServerCounts{5, 1}),
              "Passed 3  failed 1  skipped 2  first pass 50 %  360 units/h"
              "  server: sent 5 / pending 1");
    EXPECT_EQ(TallyText(tally, milliseconds(60'000), ServerCounts{5, 1, true}),
              "Passed 3  failed 1  skipped 2  first pass 50 %  360 units/h"
              "  server: sent 5 / pending 1 (not reached)");
    // With nothing updated a dash stands in place of the percentage, so an idle station does not
    // look like one with a yield of 0 %.
    EXPECT_EQ(TallyText({}, milliseconds(1'000), std::nullopt),
              "Passed 0  failed 0  skipped 0  first pass -  0 units/h");
    // The same tally gives the Russian text at once: the language is looked up at the call, not
    // stored with the counts.
    SetLanguageIndex(kLanguageRussian);
    EXPECT_EQ(TallyText(tally, milliseconds(60'000), ServerCounts{5, 1}),
              "Обновлено 3  не обновлено 1  пропущено 2  с первой попытки 50 %  360 шт./ч"
              "  сервер: отправлено 5 / в очереди 1");
}

TEST_F(BoardText, ColourOnlyOnATerminalWithoutNoColorOrADumbTerm) {
    struct Case {
        bool terminal;
        // A null pointer stands for an unset variable, here and in the next field. An unset
        // terminal type does not forbid colour; only "dumb" does.
        const char* noColor;
        const char* term;
        bool colour;
    };
    const std::vector<Case> cases = {
        {true, nullptr, "xterm-256color", true},
        {true, nullptr, nullptr, true},
        {true, "", "xterm", true},  // set but empty: as if unset
        {true, "1", "xterm", false},
        {true, "0", "xterm", false},  // any value, even "0"
        {true, nullptr, "dumb", false},
        {false, nullptr, "xterm", false},
    };
    for (const Case& c : cases) {
        // A std::string must not be built from a null pointer, so unset values get a readable
        // substitute.
        SCOPED_TRACE(std::string(c.noColor ? c.noColor : "(unset)") + " " +
                     (c.term ? c.term : "(unset)"));
        EXPECT_EQ(ColourAllowed(c.terminal, c.noColor, c.term), c.colour);
    }
}

// Labels compare character by character, not by number: "bay 10" comes before "bay 2", "b5" before
// every "bay", and "bäy 3" last. The two rows labelled "bay 1" are ordered by port, so 1-0
// (waiting) precedes 1-1 (PASS).
TEST_F(BoardText, RowsLineTheirStatesUpAndSortByLabelThenPort) {
    std::vector<BayRow> rows = {
        {{"1-2.3", "bay 2"}, BayState::kWriting, 40, ""},
        {{"1-2.1", "bay 10"}, BayState::kFailed, 0, "The link failed"},
        {{"1-1", "bay 1"}, BayState::kPassed, 0, ""},
        {{"1-0", "bay 1"}, BayState::kWaiting, 0, ""},
        {{"1-4", "bäy 3"}, BayState::kSkipped, 0, "the controller already runs this version"},
        {{"1-5", "b5"}, BayState::kReading, 0, ""},
        {{"1-6", "b6"}, BayState::kChecking, 0, ""},
    };
    std::sort(rows.begin(), rows.end(), BayRowBefore);
    std::vector<std::string> texts;
    for (const BoardLine& line : BayRowLines(rows)) {
        // 200 columns is wider than any of these rows, so nothing is cut and only the alignment is
        // tested.
        texts.push_back(RenderBoardLine(line, 200, false));
    }
    // The state column after the widest label ("bay 10"), counted in
    // characters: "bäy 3" is as wide as "bay 3".
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "b5      reading",
                         "b6      checking",
                         "bay 1   waiting",
                         "bay 1   PASS",
                         "bay 10  FAIL: The link failed",
                         "bay 2   writing 40 %",
                         "bäy 3   skipped: the controller already runs this version",
                     }));
    SetLanguageIndex(kLanguageRussian);
    // Index 4 after the sort is "bay 10", the failed row. Only the state word is translated; the
    // reason is shown as it was handed in.
    const BoardLine failed = BayRowLines({rows[4]})[0];
    EXPECT_EQ(RenderBoardLine(failed, 200, false), "bay 10  БРАК: The link failed");
}

// The width counts visible characters only, not the bytes of the colour codes. At 11 columns the 7
// of "bay 2  " leave 4 for "FAIL". At 7 nothing of the coloured part is left, so neither code is
// written.
TEST_F(BoardText, ColourWrapsThePassOrFailAndSurvivesTheCut) {
    const BoardLine pass("bay 1  ", "PASS", LineColour::kGreen);
    const BoardLine fail("bay 2  ", "FAIL: lost", LineColour::kRed);
    struct Case {
        const BoardLine* line;
        std::size_t columns;
        bool colour;
        std::string rendered;
    };
    const std::vector<Case> cases = {
        {&pass, 80, true, "bay 1  \x1b[32mPASS\x1b[0m"},
        {&fail, 80, true, "bay 2  \x1b[31mFAIL: lost\x1b[0m"},
        {&pass, 80, false, "bay 1  PASS"},
        // Cut inside the coloured part: the colour still ends.
        {&fail, 11, true, "bay 2  \x1b[31mFAIL\x1b[0m"},
        // Cut before it: no colour left to show, no code.
        {&fail, 5, true, "bay 2"},
        {&fail, 7, true, "bay 2  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rendered);
        EXPECT_EQ(RenderBoardLine(*c.line, c.columns, c.colour), c.rendered);
    }
    // A label's own control characters are never obeyed by the terminal.
    EXPECT_EQ(RenderBoardLine(BoardLine("bay\x1b[2J  ", "PASS", LineColour::kGreen), 80, true),
              "bay?[2J  \x1b[32mPASS\x1b[0m");
}

// The board driven as the station drives it, read through the screen a
// terminal would show.
class BoardOnScreen : public BoardText {
  protected:
    // The board writes to the fixture's stream and asks for the width through the lambda, so a
    // test can change `columns` while the board lives. The board must not outlive the fixture.
    StationBoard MakeBoard(bool colour) {
        return StationBoard(err, BoardTerminal{true, colour, [this] { return columns; }},
                            std::chrono::steady_clock::now());
    }
    // Replays everything written so far on a new screen, so the result is what remains after all
    // redraws. The whole output is replayed at the present width; a test that narrows the terminal
    // midway has to keep a screen of its own.
    std::vector<std::string> Screen() {
        TerminalScreen screen(static_cast<std::size_t>(columns));
        screen.Feed(err.str());
        EXPECT_FALSE(screen.Wrapped());
        return screen.Lines();
    }
    std::ostringstream err;
    int columns = 60;
    const BayName one{"1-1", "bay 1"};
    const BayName two{"1-2", "bay 2"};
    const BayName three{"1-3", "bay 3"};
};

TEST_F(BoardOnScreen, AFailStaysOnItsRowUntilItsBridgeIsUnplugged) {
    StationBoard board = MakeBoard(false);
    board.SetHeading("Waiting");
    // Given in reverse on purpose: the rows still come out as bay 1, then bay 2.
    board.SeeBays({two, one});
    board.ShowWork(one, BayState::kWriting, 10, 1);
    board.ShowWork(two, BayState::kReading, 0, 1);
    board.ShowBays(true);
    EXPECT_EQ(Screen(), (std::vector<std::string>{
                            "Waiting", "bay 1  writing 10 %", "bay 2  reading",
                            "Passed 0  failed 0  skipped 0  first pass -  0 units/h", ""}));

    StationTally tally;
    CountUnitEnd(tally, UnitOutcome::kFailed, 1);
    board.ShowEnd(two, BayState::kFailed, "The link failed");
    // ShowEnd changes only the bay's row. The counts are kept by the caller and reach the bottom
    // line through SetTally.
    board.SetTally(tally);
    // A third bay appears: the rows of the first two stay where they are.
    board.SeeBays({one, two, three});
    board.ShowWork(one, BayState::kWriting, 80, 1);
    board.ShowBays(true);
    std::vector<std::string> screen = Screen();
    // Heading, three bays, tally and the empty line under it. This is an ASSERT because the lines
    // after it index into the list.
    ASSERT_EQ(screen.size(), 6u);
    EXPECT_EQ(screen[1], "bay 1  writing 80 %");
    EXPECT_EQ(screen[2], "bay 2  FAIL: The link failed");
    EXPECT_EQ(screen[3], "bay 3  waiting");

    // Bay 1 passes; bay 2's FAIL stays beside it.
    CountUnitEnd(tally, UnitOutcome::kPassed, 1);
    board.ShowEnd(one, BayState::kPassed, "");
    board.SetTally(tally);
    board.SeeBays({one, two, three});
    board.ShowBays(true);
    screen = Screen();
    EXPECT_EQ(screen[1], "bay 1  PASS");
    EXPECT_EQ(screen[2], "bay 2  FAIL: The link failed");
    // Only the start is compared: once a unit has ended, the units per hour depend on the real
    // time since the board was made.
    EXPECT_TRUE(screen[4].starts_with("Passed 1  failed 1  skipped 0  first pass 50 %"))
        << screen[4];

    // Bay 2's bridge unplugged: its row waits for the next controller.
    board.SeeBays({one, three});
    board.ShowBays(true);
    screen = Screen();
    EXPECT_EQ(screen[1], "bay 1  PASS");
    EXPECT_EQ(screen[2], "bay 2  waiting");
}

// Named bays have their rows before any bridge is plugged in; a unit's
// later attempt says which it is, and its end is the unit's.
TEST_F(BoardOnScreen, NamedBaysFromTheStartAndAnAttemptOnItsRow) {
    StationBoard board = MakeBoard(false);
    board.NameBays({three, one});
    board.ShowBays(true);
    EXPECT_EQ(Screen(), (std::vector<std::string>{
                            "bay 1  waiting", "bay 3  waiting",
                            "Passed 0  failed 0  skipped 0  first pass -  0 units/h", ""}));
    // Bay 3 is not among the bays seen, yet it keeps its waiting row to the end because it was
    // named.
    board.SeeBays({one});
    board.ShowEnd(one, BayState::kFailed, "The link failed");
    board.ShowBays(true);
    EXPECT_EQ(Screen()[0], "bay 1  FAIL: The link failed");
    // New work replaces the FAIL of the first attempt. The attempt number is shown from the second
    // on and goes away with the unit's end.
    board.ShowWork(one, BayState::kWriting, 30, 2);
    board.ShowBays(true);
    EXPECT_EQ(Screen()[0], "bay 1  writing 30 %  (attempt 2)");
    board.ShowEnd(one, BayState::kPassed, "");
    board.ShowBays(true);
    EXPECT_EQ(Screen()[0], "bay 1  PASS");
    EXPECT_EQ(Screen()[1], "bay 3  waiting");
}

TEST_F(BoardOnScreen, OutputAboveTheBoardAndANarrowedTerminal) {
    StationBoard board = MakeBoard(true);
    board.SeeBays({one});
    board.ShowEnd(one, BayState::kPassed, "");
    board.ShowBays(true);
    // A unit's line goes above the board, which is drawn again under it.
    board.Clear();
    err << "unit line\r\n";
    board.ShowBays(true);
    TerminalScreen screen(60);
    screen.Feed(err.str());
    EXPECT_EQ(screen.Lines(), (std::vector<std::string>{
                                  "unit line", "bay 1  PASS",
                                  "Passed 0  failed 0  skipped 0  first pass -  0 units/h", ""}));
    EXPECT_EQ(screen.ColourOf("bay 1", "PASS"), 32);
    EXPECT_EQ(screen.ColourOf("Passed", "failed"), 0);

    // Narrowed, the next draw cuts every line to the new width, less one
    // column; nothing wraps. The same board is drawn again for the width alone.
    columns = 20;
    screen.Resize(20);
    // The screen has already taken in the earlier output, so only the bytes of the new draw are
    // fed to it.
    const std::size_t before = err.str().size();
    board.ShowBays(true);
    screen.Feed(err.str().substr(before));
    EXPECT_FALSE(screen.Wrapped());
    EXPECT_EQ(screen.Lines(),
              (std::vector<std::string>{"unit line", "bay 1  PASS", "Passed 0  failed 0", ""}));
    // The comparison can hold because no unit was counted: the rate stays at 0 units/h however
    // much time passes between the two draws.
    const std::string drawn = err.str();
    board.ShowBays(true);
    EXPECT_EQ(err.str(), drawn);  // unchanged: not drawn again
}

TEST_F(BoardOnScreen, NothingOffATerminal) {
    // No width function is given here, so the board has to hold back its output without asking for
    // the width. Clear must stay silent too.
    StationBoard board(err, BoardTerminal{false, false, nullptr}, std::chrono::steady_clock::now());
    board.SeeBays({one});
    board.ShowEnd(one, BayState::kFailed, "lost");
    board.ShowBays(true);
    board.Clear();
    EXPECT_EQ(err.str(), "");
}

}  // namespace
