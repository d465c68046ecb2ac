// The log, the status line, notices and the progress gauge, driven through
// the program's routines as the link and the device services call them.
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>
#include <functional>

#include "app/pump_wait.h"
#include "tests/app/form_fixture.h"
#include "tests/app/paint_counter.h"
#include "widgets/file_chooser.h"

namespace {

// The pane's whole text is split at line breaks, so an empty pane gives one empty string, not an
// empty list; emptiness has to be checked on the text itself.
QStringList LogLines(const TMainForm& form) {
    return form.Memo->toPlainText().split('\n');
}

}  // namespace

using FeedbackTest = FormTest;

TEST_F(FeedbackTest, LogLinesAppendAndDoubleClickClears) {
    TMainForm& form = MakeForm();
    // The first argument is a printf-style format, here once without arguments and once with two,
    // giving "value 7".
    LogLine("fixed text, no conversions");
    LogLine("%s %u", "value", 7u);
    // The lines reach the pane from the event loop, together and in order.
    const QStringList expected = {"fixed text, no conversions", "value 7"};
    EXPECT_TRUE(WaitFor([&] { return LogLines(form) == expected; }, 1000));
    // The cursor follows the text to its end: 26 characters, a line break and 7 more put it at 34.
    EXPECT_EQ(form.Memo->textCursor().position(), form.Memo->toPlainText().size());

    // The event goes to the viewport, because a scroll area gets its mouse events there. sendEvent
    // delivers it before returning, so the next check needs no wait.
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.Memo->viewport(), &doubleClick);
    EXPECT_TRUE(form.Memo->toPlainText().isEmpty());

    LogLine("again");
    // Flush moves the waiting lines into the pane at once, without the event loop.
    form.Log().Flush();
    EXPECT_EQ(LogLines(form), QStringList({"again"}));
    // Lines still on their way when the log is cleared go with it.
    LogLine("before the clear");
    CurrentShell().ClearLogLines();
    LogLine("after the clear");
    // A fixed wait, not WaitFor, gives a line that wrongly survived the clear time to turn up.
    WaitProcessingEvents(100);
    EXPECT_EQ(LogLines(form), QStringList({"after the clear"}));
}

TEST_F(FeedbackTest, TheLogsMenuHasCopySelectAllAndSaveLogInEitherLanguage) {
    TMainForm& form = MakeForm();
    struct Case {
        int32_t language;
        const char* saveLog;
    };
    for (const Case& c :
         {Case{kLanguageRussian, "Сохранить журнал…"}, Case{kLanguageEnglish, "Save log…"}}) {
        SCOPED_TRACE(c.saveLog);
        form.SetLanguage(c.language);
        // The caller owns the menu that MakeLogMenu returns, so each round deletes its own.
        const std::unique_ptr<QMenu> menu(form.MakeLogMenu(QPoint(5, 5)));
        QStringList items;
        for (const QAction* action : menu->actions()) {
            if (!action->isSeparator()) {
                // Object names do not change with the language. Qt's two items are compared by
                // name only, as their words depend on whether Qt's translation is installed.
                items.append(action->objectName() + '=' + action->text());
            }
        }
        ASSERT_EQ(items.size(), 3) << items.join(", ").toStdString();
        // Qt's own items, in Qt's words; nothing that would change the log.
        EXPECT_TRUE(items[0].startsWith("edit-copy=")) << items[0].toStdString();
        EXPECT_TRUE(items[1].startsWith("select-all=")) << items[1].toStdString();
        EXPECT_EQ(items[2], "MenuItemSaveLog=" + QString::fromUtf8(c.saveLog));
    }
}

TEST_F(FeedbackTest, SaveLogWritesThePanesTextAsUtf8OrSaysWhyNot) {
    struct Case {
        const char* what;
        QString path;  // empty: the dialog is cancelled
        // Whether log.txt is expected in the test's folder after the case.
        bool written;
    };
    const Case cases[] = {
        {"saved", folder_.filePath("log.txt"), true},
        {"no such folder", folder_.filePath("missing/log.txt"), false},
        {"cancelled", QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh window gives each case an empty log, and clearing the boxes lets the count below
        // start from zero.
        form_.reset();
        boxes_.clear();
        TMainForm& form = MakeForm();
        form.SetMonitorTimer(false);  // only this test's lines in the log
        form.SetLanguage(kLanguageEnglish);
        int dialogs = 0;
        // The runner takes the place of showing the dialog; its result says whether the user
        // accepted, so an empty path returns false as Cancel would.
        SetFileDialogRunner([&](QFileDialog& dialog) {
            ++dialogs;
            EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
            EXPECT_EQ(dialog.windowTitle(), "Save log");
            dialog.selectFile(c.path);
            return !c.path.isEmpty();
        });
        LogLine("Контроллер \"%s\" подключен", "ZAVUV");
        // This line is in the pane before the save, while the next one is still queued. Finding
        // both in the file shows that saving brings the queue in first.
        form.Log().Flush();
        LogLine("still on its way to the pane");  // goes into the file too
        const std::unique_ptr<QMenu> menu(form.MakeLogMenu(QPoint(5, 5)));
        menu->findChild<QAction*>("MenuItemSaveLog")->trigger();
        // The runner holds references to this round's locals, so it must be taken away before they
        // go out of scope.
        SetFileDialogRunner(nullptr);

        EXPECT_EQ(dialogs, 1);
        const QString saved = folder_.filePath("log.txt");
        QFile file(saved);
        EXPECT_EQ(file.exists(), c.written);
        if (c.written) {
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // The file ends with a line break that the pane's text does not have.
            EXPECT_EQ(file.readAll(), form.Memo->toPlainText().toUtf8() + '\n');
            EXPECT_EQ(form.Memo->toPlainText(), QString::fromUtf8("Контроллер \"ZAVUV\" подключен\n"
                                                                  "still on its way to the pane"));
            // Without this the later cases would find the file left by the first one and take it
            // for their own.
            file.remove();
        }
        // Only "no such folder" counts as failed: a path was chosen but nothing was written.
        const bool failed = !c.written && !c.path.isEmpty();
        ASSERT_EQ(boxes_.size(), failed ? 1u : 0u);
        if (failed) {
            EXPECT_EQ(boxes_[0].kind, BoxKind::kError);
            EXPECT_EQ(boxes_[0].text, "Could not save the log to " + c.path.toStdString());
        }
    }
}

TEST_F(FeedbackTest, LogKeepsItsNewestLinesWithinItsBound) {
    TMainForm& form = MakeForm();
    for (int i = 0; i < kMaxLogLines + 100; ++i) {
        LogLine("line %d", i);
    }
    form.Log().Flush();
    const QStringList lines = LogLines(form);
    ASSERT_EQ(lines.size(), kMaxLogLines);
    EXPECT_EQ(lines.front(), QString("line 100"));
    EXPECT_EQ(lines.back(), QString("line %1").arg(kMaxLogLines + 99));
}

TEST_F(FeedbackTest, LogPaneRepaintsAtMostAboutThirtyTimesASecond) {
    TMainForm& form = MakeForm();
    form.SetMonitorTimer(false);  // only this test's lines in the log
    form.show();
    WaitProcessingEvents(100);
    // Counting starts after the wait above, so the paints of the window's first showing are left
    // out.
    PaintCounter counter(form.Memo->viewport());
    QStringList expected;
    QElapsedTimer clock;
    clock.start();
    // Lines as fast as an update with the exchange log writes them, and faster.
    while (clock.elapsed() < 600) {
        // The number of lines so far is also the next line's number. The total has to stay within
        // kMaxLogLines, or the oldest lines are dropped and the comparison below fails.
        const int n = static_cast<int>(expected.size());
        LogLine("line %d", n);
        expected.append(QString("line %1").arg(n));
        WaitProcessingEvents(1);
    }
    WaitProcessingEvents(100);  // the last batch
    const double seconds = clock.elapsed() / 1000.0;
    const QStringList lines = LogLines(form);
    EXPECT_EQ(lines.size(), expected.size());
    EXPECT_TRUE(lines == expected);  // nothing lost, order kept
    // At least two paints show that the pane is refreshed in batches, not by one paint for the
    // whole run.
    EXPECT_GE(counter.paints, 2);
    // The time includes the last wait: about 0.7 s allows 21 paints, plus 3 to spare.
    EXPECT_LE(counter.paints, static_cast<int>(seconds * 30) + 3)
        << expected.size() << " lines in " << seconds << " s";
}

TEST_F(FeedbackTest, StatusLineShowsOutsideTextAsItIs) {
    TMainForm& form = MakeForm();
    // Unlike LogLine and ShowNotice, SetStatusLine takes finished text, so the %s in a
    // controller's name must come through unread, and the tags with it.
    CurrentShell().SetStatusLine("Controller \"<b>100%s</b>\" is connected");
    EXPECT_EQ(form.StatusLine(), "Controller \"<b>100%s</b>\" is connected");
}

TEST_F(FeedbackTest, FlashingNoticeIsTakenAwayAfterItsTime) {
    TMainForm& form = MakeForm();
    // The first number is how long the notice lasts and the second its flashing interval, both in
    // milliseconds. %02u pads the minor version to two digits, so 5 would show as 1.05.
    ShowNotice(400, 40, "The device is updated to version %u.%02u", 1u, 23u);
    EXPECT_EQ(form.PanelMenu->text(), "The device is updated to version 1.23");
    EXPECT_TRUE(form.TimerFlash->isActive());
    EXPECT_EQ(form.TimerFlash->interval(), 40);
    EXPECT_TRUE(form.UniversalTimer->isActive());
    EXPECT_EQ(form.UniversalTimer->interval(), 400);

    // It flashes: PanelMenu goes away and comes back while the notice lasts.
    EXPECT_TRUE(WaitFor([&] { return form.PanelMenu->isHidden(); }, 1000));
    EXPECT_TRUE(WaitFor([&] { return !form.PanelMenu->isHidden(); }, 1000));

    // Then it is gone: panel shown, caption empty, both timers off.
    EXPECT_TRUE(WaitFor([&] { return form.PanelMenu->text().isEmpty(); }, 3000));
    // The time may run out while the flashing has the panel hidden, so ending the notice must also
    // show it again.
    EXPECT_FALSE(form.PanelMenu->isHidden());
    EXPECT_FALSE(form.TimerFlash->isActive());
    EXPECT_FALSE(form.UniversalTimer->isActive());
    // This spans more than two flash intervals of 40 ms, enough for a leftover tick to hide the
    // panel and be noticed.
    WaitProcessingEvents(100);
    EXPECT_FALSE(form.PanelMenu->isHidden());
}

TEST_F(FeedbackTest, SecondNoticeRestartsTheTime) {
    TMainForm& form = MakeForm();
    ShowNotice(600, 0, "first");
    WaitProcessingEvents(300);
    // Some 300 ms of the first countdown are left here. More than 450 left afterwards can only
    // come from a restart at 600, which moves the end to about 900 ms after the first notice.
    ShowNotice(600, 0, "second");
    // The countdown starts again from the second notice.
    EXPECT_GT(form.UniversalTimer->remainingTime(), 450);
    WaitProcessingEvents(400);  // 700 ms after the first: its time has passed
    EXPECT_EQ(form.PanelMenu->text(), "second");
    EXPECT_TRUE(WaitFor([&] { return form.PanelMenu->text().isEmpty(); }, 3000));
}

TEST_F(FeedbackTest, SteadyNoticeWithoutTimeStaysUntilTheNext) {
    TMainForm& form = MakeForm();
    ShowNotice(300, 30, "flashing");
    // Zero for both times means no end and no flashing, and it must also stop the timers the first
    // notice started.
    ShowNotice(0, 0, "steady");
    EXPECT_FALSE(form.TimerFlash->isActive());
    EXPECT_FALSE(form.UniversalTimer->isActive());
    // Longer than the first notice's 300 ms, so a countdown still running would have emptied the
    // caption by now.
    WaitProcessingEvents(400);
    EXPECT_EQ(form.PanelMenu->text(), "steady");
    EXPECT_FALSE(form.PanelMenu->isHidden());
}

// A new callback with the same interval takes over the countdown already running, where a second
// notice restarts it.
TEST_F(FeedbackTest, ScheduleCallbackKeepsTheCountdownOfTheSameInterval) {
    TMainForm& form = MakeForm();
    int runs = 0;
    form.Notices().ScheduleCallback([&] { ++runs; }, 500);
    WaitProcessingEvents(250);
    // About 250 ms remain here, while a restart would show nearly 500. Adding 10 tells the
    // callbacks apart: 20 within 3 seconds needs two runs of this one, as the first would need 20
    // runs of 500 ms.
    form.Notices().ScheduleCallback([&] { runs += 10; }, 500);
    EXPECT_LT(form.UniversalTimer->remainingTime(), 400);
    // The slot now holds the second callback, and it repeats until cancelled.
    EXPECT_TRUE(WaitFor([&] { return runs >= 20; }, 3000));
    // A null callback cancels the slot, and below an interval of 0 starts nothing even with a
    // callback.
    form.Notices().ScheduleCallback(nullptr, 500);
    EXPECT_FALSE(form.UniversalTimer->isActive());
    form.Notices().ScheduleCallback([&] { ++runs; }, 0);
    EXPECT_FALSE(form.UniversalTimer->isActive());
}

TEST_F(FeedbackTest, GaugeFillsInWholePercentsAndStopsAtFull) {
    TMainForm& form = MakeForm();
    form.show();
    ProgressStart(100, "Firmware %s", "update");
    QProgressBar* gauge = form.CGaugeProgressProcent;
    EXPECT_EQ(form.StatusLine(), "Firmware update");
    EXPECT_FALSE(gauge->isHidden());
    EXPECT_EQ(gauge->text(), "0%");
    // The gauge covers the whole panel, which keeps its new width, up to
    // the menu button at the toolbar's end.
    EXPECT_EQ(form.SpeedButtonMenu->x(), 604 - 23);
    // This comes to 502, the same width that is checked after the gauge is hidden.
    EXPECT_EQ(form.PanelMenu->width(), 604 - 23 - 74 - 5);
    EXPECT_EQ(gauge->width(), form.PanelMenu->width());

    // Steps add up: the fourth reaches 128 of 100 and is held at 100%, and the fifth changes
    // nothing.
    for (const char* expected : {"32%", "64%", "96%", "100%", "100%"}) {
        CurrentShell().StepProgress(32);
        EXPECT_EQ(gauge->text(), expected);
    }
    EXPECT_EQ(gauge->value(), 100);

    // Rounded down, never up.
    ProgressStart(3, "Firmware update");
    CurrentShell().StepProgress(2);
    // 2 of 3 is 66.67%, which shows as 66%.
    EXPECT_EQ(gauge->text(), "66%");
    CurrentShell().HideProgress();
    EXPECT_TRUE(gauge->isHidden());
    EXPECT_EQ(form.PanelMenu->width(), 502);
}

TEST_F(FeedbackTest, StepAfterHideShowsTheGaugeAndItsCaptionAgain) {
    TMainForm& form = MakeForm();
    ProgressStart(100, "Firmware update");
    CurrentShell().StepProgress(10);
    CurrentShell().HideProgress();
    CurrentShell().SetStatusLine("Controller \"X\" is connected");
    // Hiding keeps both the count and the caption, so this step goes on from 10 to 20 and puts
    // "Firmware update" back over the controller's line.
    CurrentShell().StepProgress(10);
    EXPECT_FALSE(form.CGaugeProgressProcent->isHidden());
    EXPECT_EQ(form.StatusLine(), "Firmware update");
    EXPECT_EQ(form.CGaugeProgressProcent->value(), 20);

    // Once full, steps change nothing, not even after a hide.
    CurrentShell().StepProgress(500);
    CurrentShell().HideProgress();
    CurrentShell().SetStatusLine("other");
    // The step of 500 filled the gauge, so this one must neither show it again nor replace the
    // caption "other".
    CurrentShell().StepProgress(1);
    EXPECT_TRUE(form.CGaugeProgressProcent->isHidden());
    EXPECT_EQ(form.StatusLine(), "other");
}

// A maximum of zero or less leaves nothing to divide by, so the gauge reads 100% from the start
// and steps leave it there.
TEST_F(FeedbackTest, GaugeWithoutUnitsShowsFullWithoutDividingByZero) {
    TMainForm& form = MakeForm();
    for (int32_t maximum : {0, -5}) {
        SCOPED_TRACE(maximum);
        ProgressStart(maximum, "Firmware update");
        EXPECT_EQ(form.CGaugeProgressProcent->text(), "100%");
        CurrentShell().StepProgress(32);
        EXPECT_EQ(form.CGaugeProgressProcent->text(), "100%");
    }
}
