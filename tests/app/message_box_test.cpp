// Message boxes: captions, buttons and results, the monitor paused while a
// box is up, and where the box goes over the main window.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "tests/app/form_fixture.h"

// Checks message boxes from the arithmetic of their place to a real box on the screen. The first
// test calls BoxPosition alone, the next two let a responder answer in place of a person and look
// at the request and the monitor timer, and the last removes the responder and clicks the buttons
// of a real QMessageBox. All but the first need a form, because the boxes go through its shell.
TEST(BoxPositionTest, CentredOverTheMainWindowAndFiftyPixelsLower) {
    struct Case {
        QRect mainFrame;
        QSize box;
        QPoint expected;
    };
    // Each coordinate is the frame's start plus half its size minus half the box's size, and y
    // gets 50 more. The first row gives x = 100 + 310 - 150 = 260 and y = 100 + 240 - 60 + 50 =
    // 330. In the fourth, -3 / 2 is -1, so x = -1 - 1 - 0 = -2, where rounding down would give -3.
    const Case cases[] = {
        {QRect(100, 100, 620, 480), QSize(300, 120), QPoint(260, 330)},
        // Odd widths: each half truncated on its own.
        {QRect(0, 0, 621, 480), QSize(301, 120), QPoint(160, 230)},
        // Main window partly off the left edge: the box may go there too.
        {QRect(-500, 10, 620, 480), QSize(300, 120), QPoint(-340, 240)},
        // Negative halves truncate toward zero.
        {QRect(-1, -1, -3, -3), QSize(1, 1), QPoint(-2, 48)},
        // Unknown box size: taken as 400 x 400.
        {QRect(100, 100, 620, 480), QSize(), QPoint(210, 190)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BoxPosition(c.mainFrame, c.box), c.expected)
            << c.mainFrame.x() << "," << c.mainFrame.width();
    }
}

using MessageBoxTest = FormTest;

TEST_F(MessageBoxTest, CaptionButtonsAndAnswersByKind) {
    MakeForm();
    struct Case {
        int32_t language;
        BoxKind kind;
        const char* caption;
        bool yesNo;
        // What the fixture's responder gives for a yes/no box. One-button boxes get kOk from it
        // whatever stands here, so their rows hold another value on purpose.
        BoxAnswer pressed;
        BoxAnswer answer;
    };
    const Case cases[] = {
        {kLanguageEnglish, BoxKind::kError, "Error", false, BoxAnswer::kYes, BoxAnswer::kOk},
        {kLanguageRussian, BoxKind::kError, "Ошибка", false, BoxAnswer::kYes, BoxAnswer::kOk},
        {kLanguageRussian, BoxKind::kWarning, "Предупреждение", true, BoxAnswer::kYes,
         BoxAnswer::kYes},
        {kLanguageRussian, BoxKind::kWarning, "Предупреждение", true, BoxAnswer::kNo,
         BoxAnswer::kNo},
        {kLanguageEnglish, BoxKind::kWarning, "Warning", true, BoxAnswer::kNo, BoxAnswer::kNo},
        {kLanguageEnglish, BoxKind::kQuestion, "Question", true, BoxAnswer::kYes, BoxAnswer::kYes},
        {kLanguageRussian, BoxKind::kQuestion, "Вопрос", true, BoxAnswer::kNo, BoxAnswer::kNo},
        {kLanguageEnglish, BoxKind::kInformation, "Information", false, BoxAnswer::kNo,
         BoxAnswer::kOk},
        {kLanguageRussian, BoxKind::kInformation, "Информация", false, BoxAnswer::kNo,
         BoxAnswer::kOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        form_->SetLanguage(c.language);
        // Emptied for each case, so that the size check below counts the boxes of this case only.
        boxes_.clear();
        boxAnswer_ = c.pressed;
        EXPECT_EQ(CurrentShell().ShowBox(c.kind, "Failed to reset the device\nOut of time"),
                  c.answer);
        // Stops the test when no box was requested, before boxes_[0] is read from an empty vector.
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].kind, c.kind);
        EXPECT_EQ(boxes_[0].caption, c.caption);
        EXPECT_EQ(boxes_[0].text, "Failed to reset the device\nOut of time");
        EXPECT_EQ(boxes_[0].yesNo, c.yesNo);
    }
}

TEST_F(MessageBoxTest, MonitorIsPausedWhileTheBoxIsUpAndRestoredAfter) {
    TMainForm& form = MakeForm();
    std::vector<bool> monitorDuringBox;
    // Takes the place of the fixture's responder and runs while the box counts as open, which is
    // the moment when the timer has to be stopped.
    SetBoxResponder([&](const BoxRequest&) {
        monitorDuringBox.push_back(form.TimerQORZUMEKTOUCHTest->isActive());
        return BoxAnswer::kOk;
    });
    ASSERT_TRUE(form.TimerQORZUMEKTOUCHTest->isActive());
    ShowError("one");
    EXPECT_TRUE(form.TimerQORZUMEKTOUCHTest->isActive());

    // Off before: off after, it is not switched on by the box.
    form.TimerQORZUMEKTOUCHTest->stop();
    // The answer is of no interest here, only the state of the timer around the box.
    AskYesNo("two");
    EXPECT_FALSE(form.TimerQORZUMEKTOUCHTest->isActive());
    // One entry for each box, so this also shows that both of them reached the responder.
    EXPECT_EQ(monitorDuringBox, std::vector<bool>({false, false}));
}

TEST_F(MessageBoxTest, RealBoxIsPlacedOnTopOverTheMainWindowAndAnswered) {
    TMainForm& form = MakeForm();
    form.move(150, 120);
    form.show();
    QApplication::processEvents();
    // Without a responder the program opens a real box, which waits for a click.
    SetBoxResponder(nullptr);
    form.SetLanguage(kLanguageEnglish);

    // The defaults of format, onTop, monitorOn and buttons differ from what is expected below, so
    // the checks fail if the callback never fills them in.
    struct Seen {
        QString title;
        QString text;
        Qt::TextFormat format = Qt::AutoText;
        QPoint position;
        QPoint expected;
        bool onTop = false;
        bool monitorOn = true;
        int buttons = 0;
    };
    for (const bool yes : {true, false}) {
        Seen seen;
        // Scheduled beforehand because AskYesNo does not return until the box is answered. The
        // timer fires from the box's own event loop, when the box is already the active modal
        // widget.
        QTimer::singleShot(0, &form, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            seen.title = box->windowTitle();
            seen.text = box->text();
            seen.format = box->textFormat();
            seen.position = box->frameGeometry().topLeft();
            // Computed from the frames as they are on the screen, so the check holds for any size
            // that the fonts and the window manager give the box.
            seen.expected = BoxPosition(form.frameGeometry(), box->frameGeometry().size());
            seen.onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            seen.monitorOn = form.TimerQORZUMEKTOUCHTest->isActive();
            seen.buttons = static_cast<int>(box->buttons().size());
            // Comes last, since the click ends the box and everything about it has to be read
            // before.
            box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        // The text goes in as an argument, so its own %s is not taken as a conversion, and as
        // plain text its tags are shown literally.
        EXPECT_EQ(AskYesNo("%s", "<b>folder 100%s</b>"), yes);
        EXPECT_EQ(seen.title, "Warning");
        EXPECT_EQ(seen.text, "<b>folder 100%s</b>");
        EXPECT_EQ(seen.format, Qt::PlainText);
        EXPECT_EQ(seen.position, seen.expected);
        EXPECT_TRUE(seen.onTop);
        EXPECT_FALSE(seen.monitorOn);
        EXPECT_EQ(seen.buttons, 2);
        EXPECT_TRUE(form.TimerQORZUMEKTOUCHTest->isActive());
    }

    // A one-button box has neither Yes nor No, so it needs a callback of its own that presses Ok.
    QTimer::singleShot(0, &form, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->buttons().size(), 1);
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(CurrentShell().ShowBox(BoxKind::kError, "plain"), BoxAnswer::kOk);
}
