// The window with the real link and the virtual controller: start-up and
// shut-down, and the decisions about clicks, closes and language switches
// that arrive while a poll or a button's operation is under way.
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPalette>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <csignal>
#include <functional>
#include <vector>

#include "app/pump_wait.h"
#include "app/signal_close.h"
#include "device/connection.h"
#include "link/bridge.h"
#include "link/commands.h"
#include "link/hid_device.h"
#include "link/link_state.h"
#include "sim/ldr_file.h"
#include "sim/sim_control.h"
#include "tests/app/form_fixture.h"
#include "tests/app/paint_counter.h"
#include "tests/app/sim_form_fixture.h"
#include "texts/language.h"
#include "texts/texts.h"
#include "widgets/file_chooser.h"

namespace {

// The window's shell with the test's hooks around a few of its routines.
class HookedShell : public Shell {
  public:
    void Hook(Shell& window) { window_ = &window; }

    std::function<void()> beforePumpOnce;
    std::function<void(int32_t step)> afterProgressStep;
    std::function<void(uint32_t ms)> beforeWait;
    std::function<void(uint32_t ms)> afterWait;

    void AppendLogLine(const std::string& line) override { window_->AppendLogLine(line); }
    void ClearLogLines() override { window_->ClearLogLines(); }
    void SetStatusLine(const std::string& text) override { window_->SetStatusLine(text); }
    BoxAnswer ShowBox(BoxKind kind, const std::string& text) override {
        return window_->ShowBox(kind, text);
    }
    void StartProgress(int32_t maximum, const std::string& caption) override {
        window_->StartProgress(maximum, caption);
    }
    void StepProgress(int32_t step) override {
        window_->StepProgress(step);
        if (afterProgressStep) {
            afterProgressStep(step);
        }
    }
    void HideProgress() override { window_->HideProgress(); }
    void ShowNoticeText(int32_t hideAfterMs, int32_t flashPeriodMs,
                        const std::string& text) override {
        window_->ShowNoticeText(hideAfterMs, flashPeriodMs, text);
    }
    void SetButtonsEnabled(bool enabled) override { window_->SetButtonsEnabled(enabled); }
    void Wait(uint32_t ms) override {
        if (beforeWait) {
            beforeWait(ms);
        }
        window_->Wait(ms);
        if (afterWait) {
            afterWait(ms);
        }
    }
    void ProcessPendingEvents() override {
        if (beforePumpOnce) {
            beforePumpOnce();
        }
        window_->ProcessPendingEvents();
    }
    bool ExchangeLogOn() const override { return window_->ExchangeLogOn(); }
    bool MonitorTimerOn() const override { return window_->MonitorTimerOn(); }
    void SetMonitorTimer(bool on) override { window_->SetMonitorTimer(on); }

  private:
    Shell* window_ = nullptr;
};

}  // namespace

class OperationsTest : public SimFormTest {
  protected:
    // A window whose monitor has announced the controller.
    TMainForm& MakeConnectedForm() {
        TMainForm& form = MakeForm();
        EXPECT_TRUE(WaitFor([&] { return form.SpeedButtonReset->isEnabled(); }, 5000));
        return form;
    }

    // Puts the test's hooks around the window's shell (once the window exists).
    HookedShell& Hooks() {
        if (&CurrentShell() != &hooks_) {
            hooks_.Hook(CurrentShell());
            InstallShell(&hooks_);
        }
        return hooks_;
    }

    // A sample firmware file of `dataSize` bytes for the default controller.
    std::string WriteFirmwareFile(uint16_t version, std::size_t dataSize) {
        sim::LdrContents contents;
        contents.appVersion = version;
        contents.data = sim::MarkedFirmwareData(version, dataSize);
        const std::string path = folder_.filePath("board.LDR").toStdString();
        EXPECT_TRUE(sim::WriteBytesToFile(path, sim::BuildLdrFile(contents)));
        return path;
    }

    // The file chooser picks `path` without a person.
    void ChooseFile(const std::string& path) {
        SetFileDialogRunner([path](QFileDialog& dialog) {
            dialog.selectFile(QString::fromStdString(path));
            return true;
        });
    }

    void TearDown() override {
        SetFileDialogRunner(nullptr);
        SimFormTest::TearDown();
    }

    std::vector<uint8_t> Flash(std::size_t size) {
        std::vector<uint8_t> flash(size);
        sim_get_flash(0, flash.data(), static_cast<unsigned int>(flash.size()));
        return flash;
    }

    HookedShell hooks_;
};

TEST_F(OperationsTest, StartUpPollsOnlyOnceTheLoopRunsAndAnnouncesTheController) {
    TMainForm& form = MakeForm();
    // Start-up itself sends nothing and leaves both buttons disabled.
    EXPECT_EQ(sim_trace_count(), 0);
    EXPECT_FALSE(form.SpeedButtonUpdateDevice->isEnabled());
    EXPECT_FALSE(form.SpeedButtonReset->isEnabled());
    EXPECT_TRUE(form.MonitorTimerOn());

    EXPECT_TRUE(WaitFor([&] { return form.SpeedButtonUpdateDevice->isEnabled(); }, 5000));
    EXPECT_TRUE(form.SpeedButtonReset->isEnabled());
    EXPECT_TRUE(WaitFor(
        [&] {
            return form.Memo->toPlainText().startsWith(
                QString::fromUtf8("********** Контроллер подключен *********"));
        },
        1000));
    EXPECT_TRUE(form.StatusLine().startsWith(QString::fromUtf8("Контроллер \"")));
}

TEST_F(OperationsTest, CloseStopsPollingReleasesTheBridgeAndSaves) {
    TMainForm& form = MakeConnectedForm();
    ASSERT_NE(LinkHandle(), nullptr);
    EXPECT_TRUE(form.close());
    EXPECT_EQ(LinkHandle(), nullptr);
    EXPECT_FALSE(form.MonitorTimerOn());
    EXPECT_NE(ReadSettings().find("Debug=0"), std::string::npos);

    // Nothing switches the monitor on again once shut-down has begun.
    sim_trace_clear();
    form.SetMonitorTimer(true);
    ShowError("after the close");
    WaitProcessingEvents(600);
    EXPECT_FALSE(form.MonitorTimerOn());
    EXPECT_EQ(sim_trace_count(), 0);
}

TEST_F(OperationsTest, ClicksInsideAPollRunOnceAfterThePollHasEnded) {
    TMainForm& form = MakeConnectedForm();
    // The next poll's first read fails at the bridge; the exchange then
    // processes the window's events once, with the link still held.
    sim_inject_fault(0, kReadRequest, SIM_FAULT_POLL_FAILS, 0, 1);
    int clicks = 0;
    int resetsSentDuringPoll = -1;
    Hooks().beforePumpOnce = [&] {
        if (PollInProgress() && clicks == 0) {
            form.SpeedButtonReset->click();
            form.SpeedButtonReset->click();
            clicks = 2;
            resetsSentDuringPoll = CountSent(kResetRequest);
        }
    };

    ASSERT_TRUE(WaitFor([&] { return CountSent(kResetRequest) > 0; }, 5000));
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(resetsSentDuringPoll, 0);
    // Run once, after the poll, and without a spurious failure box.
    WaitProcessingEvents(300);
    EXPECT_EQ(CountSent(kResetRequest), 1);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(OperationsTest, ClickKeptInAPollThatLosesTheControllerIsDropped) {
    TMainForm& form = MakeConnectedForm();
    // Every read of the next polls fails: the poll ends the connection.
    sim_inject_fault(0, kReadRequest, SIM_FAULT_POLL_FAILS, 0, -1);
    bool clicked = false;
    Hooks().beforePumpOnce = [&] {
        if (PollInProgress() && !clicked) {
            clicked = true;
            form.SpeedButtonReset->click();
        }
    };
    ASSERT_TRUE(WaitFor([&] { return clicked && !IsConnected(); }, 5000));
    EXPECT_FALSE(form.SpeedButtonReset->isEnabled());
    WaitProcessingEvents(400);
    // No reset of a controller that is gone, and no box about it.
    EXPECT_EQ(CountSent(kResetRequest), 0);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(OperationsTest, CloseInsideAPollWaitsForThePollToEnd) {
    TMainForm& form = MakeConnectedForm();
    sim_inject_fault(0, kReadRequest, SIM_FAULT_POLL_FAILS, 0, 1);
    bool closedInsidePoll = true;
    bool asked = false;
    Hooks().beforePumpOnce = [&] {
        if (PollInProgress() && !asked) {
            asked = true;
            closedInsidePoll = form.close();
        }
    };
    form.show();
    ASSERT_TRUE(WaitFor([&] { return asked; }, 5000));
    EXPECT_FALSE(closedInsidePoll);
    // Carried out once the poll has let go of the link.
    EXPECT_TRUE(WaitFor([&] { return !form.isVisible(); }, 5000));
    EXPECT_TRUE(form.ShutDownBegun());
    EXPECT_EQ(LinkHandle(), nullptr);
    EXPECT_NE(ReadSettings().find("[MainSettings]"), std::string::npos);
}

// Closing during an update asks whether to stop it; the update goes on
// writing while the question is up.
class CloseDuringUpdateTest : public OperationsTest {
  protected:
    static constexpr std::size_t kDataSize = 32 * 12;
    static constexpr int kChunks = 13;
    // Chunks that go out between the question and its answer.
    static constexpr int kChunksWhileAsked = 3;

    // Clicks "Firmware update", asks to close after the third chunk, notes
    // the question the window opened and, three chunks later, has `answer_`
    // answer it (empty: nobody answers).
    void UpdateAndCloseAtTheThirdChunk(TMainForm& form) {
        form.show();
        ChooseFile(WriteFirmwareFile(123, kDataSize));
        int steps = 0;
        Hooks().afterProgressStep = [&](int32_t) {
            ++steps;
            if (steps == 3) {
                closedAtOnce_ = form.close();
                question_ = form.StopQuestion();
                if (question_ != nullptr) {
                    questionText_ = question_->text().toStdString();
                    questionIcon_ = question_->icon();
                    questionButtons_ = question_->standardButtons();
                    questionModality_ = question_->windowModality();
                }
                operationAtQuestion_ = OperationRunning();
                sentBeforeQuestion_ = CountSent(kFirmwareRequest);
            } else if (steps == 3 + kChunksWhileAsked && form.StopQuestion() != nullptr) {
                sentWhileAsked_ = CountSent(kFirmwareRequest) - sentBeforeQuestion_;
                sentAtAnswer_ = CountSent(kFirmwareRequest);
                if (answer_) {
                    answer_(*form.StopQuestion());
                }
            }
        };
        form.SpeedButtonUpdateDevice->click();
    }

    // The question has left the screen (it deletes itself once its loop allows).
    bool QuestionGone() const { return question_.isNull() || question_->isHidden(); }

    // Answers the question with its button.
    static std::function<void(QMessageBox&)> Press(QMessageBox::StandardButton button) {
        return [button](QMessageBox& box) { box.button(button)->click(); };
    }

    // The whole image written, the outcome on standard error (where
    // `said` was caught), the window closed and its settings saved.
    void ExpectUpdatedThenClosed(const TMainForm& form, const std::string& said) {
        EXPECT_EQ(CountSent(kFirmwareRequest), kChunks);
        EXPECT_EQ(Flash(kDataSize), sim::MarkedFirmwareData(123, kDataSize));
        EXPECT_NE(said.find("touchflash: Устройство обновлено до версии 1.23"), std::string::npos)
            << said;
        EXPECT_FALSE(form.isVisible());
        EXPECT_TRUE(form.ShutDownBegun());
        EXPECT_NE(ReadSettings().find("[MainSettings]"), std::string::npos);
    }

    const std::string kQuestion =
        "Идёт обновление прошивки. Остановить его и закрыть программу? Контроллер останется без "
        "рабочей прошивки до следующего обновления.";
    std::function<void(QMessageBox&)> answer_;
    bool closedAtOnce_ = true;
    QPointer<QMessageBox> question_;
    std::string questionText_;
    QMessageBox::Icon questionIcon_ = QMessageBox::NoIcon;
    QMessageBox::StandardButtons questionButtons_;
    Qt::WindowModality questionModality_ = Qt::NonModal;
    bool operationAtQuestion_ = false;
    int sentWhileAsked_ = -1;
    int sentBeforeQuestion_ = -1;
    int sentAtAnswer_ = -1;
};

TEST_F(CloseDuringUpdateTest, YesStopsBeforeTheNextChunkShowsHowItEndedAndCloses) {
    TMainForm& form = MakeConnectedForm();
    answer_ = Press(QMessageBox::Yes);
    UpdateAndCloseAtTheThirdChunk(form);

    EXPECT_FALSE(closedAtOnce_);
    // The question: a warning with Yes and No over the window alone.
    EXPECT_EQ(questionText_, kQuestion);
    EXPECT_EQ(questionIcon_, QMessageBox::Warning);
    EXPECT_EQ(questionButtons_, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(questionModality_, Qt::WindowModal);
    EXPECT_TRUE(operationAtQuestion_);
    // The writes went on while it was up.
    EXPECT_EQ(sentWhileAsked_, kChunksWhileAsked);
    // Not one chunk more after the answer: the next one was held back whole.
    EXPECT_EQ(CountSent(kFirmwareRequest), sentAtAnswer_);
    EXPECT_LT(CountSent(kFirmwareRequest), kChunks);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].kind, BoxKind::kError);
    // Stopped in the middle of the image: the controller is left in its boot loader.
    EXPECT_EQ(boxes_[0].text,
              "Ошибка обновления прошивки\nЗапись прошивки остановлена: контроллер в загрузчике "
              "без рабочей прошивки; обновите его ещё раз");
    form.Log().Flush();
    EXPECT_TRUE(form.Memo->toPlainText().endsWith(QString::fromUtf8(
        "Причина: Запись прошивки остановлена по запросу. Контроллер остаётся в загрузчике: "
        "обновите его ещё раз")))
        << form.Memo->toPlainText().toStdString();
    EXPECT_TRUE(QuestionGone());
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.ShutDownBegun());
    EXPECT_NE(ReadSettings().find("Lang=0"), std::string::npos);
}

// No is the question's default and its Escape: a hasty key keeps the update.
class CloseQuestionAnswerTest : public CloseDuringUpdateTest,
                                public testing::WithParamInterface<int> {};

TEST_P(CloseQuestionAnswerTest, NoLetsTheUpdateGoOnAndKeepsTheWindow) {
    TMainForm& form = MakeConnectedForm();
    const int key = GetParam();
    answer_ = key == 0 ? Press(QMessageBox::No) : [key](QMessageBox& box) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&box, &press);
    };
    UpdateAndCloseAtTheThirdChunk(form);

    EXPECT_EQ(questionText_, kQuestion);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(sentWhileAsked_, kChunksWhileAsked);
    EXPECT_EQ(CountSent(kFirmwareRequest), kChunks);
    EXPECT_EQ(Flash(kDataSize), sim::MarkedFirmwareData(123, kDataSize));
    EXPECT_EQ(form.PanelMenu->text(), QString::fromUtf8("Устройство обновлено до версии 1.23"));
    WaitProcessingEvents(200);
    EXPECT_TRUE(QuestionGone());
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.ShutDownBegun());
    EXPECT_FALSE(form.ClosePending());
}

INSTANTIATE_TEST_SUITE_P(ButtonEnterReturnEscape, CloseQuestionAnswerTest,
                         testing::Values(0, int(Qt::Key_Enter), int(Qt::Key_Return),
                                         int(Qt::Key_Escape)));

// The update ends while nobody has answered: the user asked to close, so the
// question goes away, the outcome is shown, and the window closes.
TEST_F(CloseDuringUpdateTest, AnUpdateThatEndsUnderTheQuestionShowsItsOutcomeAndCloses) {
    TMainForm& form = MakeConnectedForm();
    UpdateAndCloseAtTheThirdChunk(form);

    EXPECT_EQ(questionText_, kQuestion);
    EXPECT_EQ(sentWhileAsked_, kChunksWhileAsked);
    EXPECT_EQ(CountSent(kFirmwareRequest), kChunks);
    EXPECT_EQ(Flash(kDataSize), sim::MarkedFirmwareData(123, kDataSize));
    EXPECT_TRUE(QuestionGone());
    EXPECT_EQ(form.StopQuestion(), nullptr);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].kind, BoxKind::kInformation);
    EXPECT_EQ(boxes_[0].text, "Устройство обновлено до версии 1.23");
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.ShutDownBegun());
}

TEST_F(CloseDuringUpdateTest, ASignalAsksNothingFinishesTheUpdateAndSaysHowOnStandardError) {
    TMainForm& form = MakeConnectedForm();
    form.show();
    ChooseFile(WriteFirmwareFile(123, kDataSize));
    int steps = 0;
    Hooks().afterProgressStep = [&](int32_t) {
        if (++steps == 3) {
            form.CloseOnSignal();
        }
    };
    testing::internal::CaptureStderr();
    form.SpeedButtonUpdateDevice->click();
    const std::string said = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(boxes_.empty());
    ExpectUpdatedThenClosed(form, said);
}

// The signal itself, raised mid-update: SIGHUP (the terminal the window was
// started from has closed) takes the same path as SIGTERM.
class SignalDuringUpdateTest : public CloseDuringUpdateTest,
                               public testing::WithParamInterface<int> {};

TEST_P(SignalDuringUpdateTest, TheUpdateFinishesItsOutcomeGoesToStandardErrorAndTheWindowCloses) {
    TMainForm& form = MakeConnectedForm();
    form.show();
    CloseOnTerminationSignal(&form);
    ChooseFile(WriteFirmwareFile(123, kDataSize));
    int steps = 0;
    Hooks().afterProgressStep = [&](int32_t) {
        if (++steps == 3) {
            ::raise(GetParam());
        }
    };
    testing::internal::CaptureStderr();
    form.SpeedButtonUpdateDevice->click();
    WaitFor([&] { return !form.isVisible(); }, 10000);
    const std::string said = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(boxes_.empty());
    EXPECT_TRUE(form.ClosingOnSignal());
    ExpectUpdatedThenClosed(form, said);
}

INSTANTIATE_TEST_SUITE_P(TerminationAndHangUp, SignalDuringUpdateTest,
                         testing::Values(SIGTERM, SIGHUP));

// A signal that comes while the question is up dismisses it: that is no one's
// No, so the close still stands, and the update goes on to its end.
TEST_F(CloseDuringUpdateTest, ASignalWhileTheQuestionIsUpFinishesTheUpdateAndCloses) {
    TMainForm& form = MakeConnectedForm();
    form.show();
    CloseOnTerminationSignal(&form);
    SetBoxResponder(nullptr);
    ChooseFile(WriteFirmwareFile(123, kDataSize));
    // Raises SIGTERM once the question's own box is up.
    bool raisedOverTheQuestion = false;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box != nullptr && box->text() == QString::fromStdString(kQuestion)) {
            watch.stop();
            raisedOverTheQuestion = true;
            ::raise(SIGTERM);
        }
    });
    int steps = 0;
    Hooks().afterProgressStep = [&](int32_t) {
        if (++steps == 3) {
            // The question comes up inside the close.
            watch.start();
            form.close();
        }
    };
    testing::internal::CaptureStderr();
    form.SpeedButtonUpdateDevice->click();
    WaitFor([&] { return !form.isVisible(); }, 5000);
    const std::string said = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(raisedOverTheQuestion);
    EXPECT_TRUE(form.ClosingOnSignal());
    ExpectUpdatedThenClosed(form, said);
}

// After the last chunk the update waits for the controller to run the new
// firmware: the window says so, keeps the gauge full and the buttons disabled,
// and a close that comes meanwhile asks, then waits for the end.
TEST_F(OperationsTest, CloseDuringTheCheckOfTheNewFirmwareShowsItsOutcomeThenCloses) {
    TMainForm& form = MakeConnectedForm();
    form.show();
    ChooseFile(WriteFirmwareFile(123, 32 * 3));
    const QString checking = QString::fromUtf8("Проверка новой прошивки…");
    bool asked = false;
    bool gaugeFull = false;
    bool buttonsEnabled = true;
    bool closedDuringCheck = true;
    bool questionYesNo = false;
    bool answered = false;
    Hooks().beforeWait = [&](uint32_t) {
        if (asked && !answered && form.StopQuestion() != nullptr) {
            // Answered Yes on the check's next wait.
            answered = true;
            form.StopQuestion()->button(QMessageBox::Yes)->click();
        }
        if (!asked && form.StatusLine() == checking) {
            asked = true;
            gaugeFull =
                form.CGaugeProgressProcent->isVisible() &&
                form.CGaugeProgressProcent->value() == form.CGaugeProgressProcent->maximum();
            buttonsEnabled =
                form.SpeedButtonUpdateDevice->isEnabled() || form.SpeedButtonReset->isEnabled();
            closedDuringCheck = form.close();
            questionYesNo =
                form.StopQuestion() != nullptr &&
                form.StopQuestion()->standardButtons() == (QMessageBox::Yes | QMessageBox::No);
        }
    };

    form.SpeedButtonUpdateDevice->click();

    ASSERT_TRUE(asked);
    EXPECT_TRUE(gaugeFull);
    EXPECT_FALSE(buttonsEnabled);
    EXPECT_FALSE(closedDuringCheck);
    // The check went on to the end: the monitor saw the new application...
    EXPECT_TRUE(form.Memo->toPlainText().contains(QString::fromUtf8("Версия приложения 1.23")));
    EXPECT_TRUE(form.Memo->toPlainText().endsWith(
        QString::fromUtf8("Контроллер запустил прошивку версии 1.23")));
    EXPECT_EQ(form.PanelMenu->text(), QString::fromUtf8("Устройство обновлено до версии 1.23"));
    // Asked (and answered Yes), with no chunk left to hold back; the outcome
    // in a box, since the notice leaves with the window...
    EXPECT_TRUE(questionYesNo);
    EXPECT_TRUE(answered);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].kind, BoxKind::kInformation);
    EXPECT_EQ(boxes_[0].text, "Устройство обновлено до версии 1.23");
    // ...and then the window closed and saved its settings.
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.ShutDownBegun());
}

// A bridge lost half-way: by the time its box is up the window no longer
// looks as if it were updating, and after it no button offers what can only
// fail.
TEST_F(OperationsTest, AFailedUpdateEndsVisiblyAndGatesTheButtonsByTheMonitor) {
    TMainForm& form = MakeConnectedForm();
    form.show();
    ChooseFile(WriteFirmwareFile(123, 32 * 12));
    int steps = 0;
    Hooks().afterProgressStep = [&](int32_t) {
        if (++steps == 3) {
            sim_set_plugged(0, 0);
        }
    };
    bool gaugeShownAtBox = true;
    QString statusAtBox;
    QString lastLineAtBox;
    SetBoxResponder([&](const BoxRequest& request) {
        boxes_.push_back(request);
        gaugeShownAtBox = form.CGaugeProgressProcent->isVisible();
        statusAtBox = form.StatusLine();
        form.Log().Flush();
        lastLineAtBox = form.Memo->toPlainText().split('\n').last();
        return BoxAnswer::kOk;
    });
    form.SpeedButtonUpdateDevice->click();

    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].kind, BoxKind::kError);
    EXPECT_FALSE(gaugeShownAtBox);
    EXPECT_EQ(statusAtBox, QString::fromUtf8("Обновление прошивки не удалось"));
    // How far it got (three chunks of the data and its closing block), why,
    // and what to do.
    EXPECT_TRUE(lastLineAtBox.startsWith(
        QString::fromUtf8("Обновление не удалось: записано 96 из 416 байт. Причина: ")))
        << lastLineAtBox.toStdString();
    EXPECT_TRUE(lastLineAtBox.endsWith(
        QString::fromUtf8(". Контроллер остаётся в загрузчике: обновите его ещё раз")))
        << lastLineAtBox.toStdString();
    EXPECT_FALSE(form.SpeedButtonUpdateDevice->isEnabled());
    EXPECT_FALSE(form.SpeedButtonReset->isEnabled());
    // The monitor finds the bridge gone; the buttons stay as they are.
    EXPECT_TRUE(WaitFor([&] { return !IsConnected(); }, 5000));
    EXPECT_FALSE(form.CGaugeProgressProcent->isVisible());
    EXPECT_FALSE(form.SpeedButtonUpdateDevice->isEnabled());
    EXPECT_FALSE(form.SpeedButtonReset->isEnabled());
}

TEST_F(OperationsTest, LanguageSwitchDuringAnUpdateLetsItGoOnInTheNewLanguage) {
    TMainForm& form = MakeConnectedForm();
    ChooseFile(WriteFirmwareFile(123, 32 * 4));
    int steps = 0;
    Hooks().afterProgressStep = [&](int32_t) {
        if (++steps == 1) {
            form.MenuItemLanguageEnglishx->trigger();
        }
    };
    form.SpeedButtonUpdateDevice->click();
    EXPECT_EQ(LanguageIndex(), kLanguageEnglish);
    EXPECT_EQ(CountSent(kFirmwareRequest), 5);
    EXPECT_EQ(form.PanelMenu->text(), "The device is updated to version 1.23");
    EXPECT_TRUE(form.windowTitle().startsWith("Update program"));
    // The switch cleared the connection: the monitor announces it again.
    EXPECT_TRUE(WaitFor([&] { return IsConnected(); }, 5000));
}

// A technician in another window sees from the title how far the update
// got, the gauge's own figure before the usual title, until it ends, also
// when it fails with the gauge left standing. The parameter: the chunk
// whose sending fails, 0 for none.
class TitleDuringUpdateTest : public OperationsTest, public testing::WithParamInterface<int> {};

TEST_P(TitleDuringUpdateTest, ShowsTheUpdatesPercentUntilItEnds) {
    TMainForm& form = MakeConnectedForm();
    const QString usual = form.windowTitle();
    ChooseFile(WriteFirmwareFile(123, 32 * 6));
    if (GetParam() != 0) {
        sim_inject_fault(0, kFirmwareRequest, SIM_FAULT_SEND_FAILS, GetParam() - 1, -1);
    }
    std::vector<QString> titles;
    std::vector<QString> expected;
    Hooks().afterProgressStep = [&](int32_t) {
        titles.push_back(form.windowTitle());
        QString percent = form.CGaugeProgressProcent->text();
        percent.chop(1);  // its "%"
        expected.push_back(percent + QString::fromUtf8(" % — ") + usual);
    };
    form.SpeedButtonUpdateDevice->click();
    ASSERT_GE(titles.size(), 2u);
    EXPECT_EQ(titles, expected);
    EXPECT_NE(titles.front(), titles.back());
    EXPECT_EQ(form.windowTitle(), usual);
    // The failing case failed: its error box came.
    const bool failed = std::any_of(boxes_.begin(), boxes_.end(), [](const BoxRequest& box) {
        return box.kind == BoxKind::kError;
    });
    EXPECT_EQ(failed, GetParam() != 0);
}

INSTANTIATE_TEST_SUITE_P(UpdatedAndFailed, TitleDuringUpdateTest, testing::Values(0, 4));

// A technician in another window hears from the desktop how the update
// ended, in the words the window shows; one at the window is not disturbed.
struct DesktopNoticeCase {
    bool windowActive;
    int failingChunk;  // 0: none
};

class DesktopNoticeTest : public OperationsTest,
                          public testing::WithParamInterface<DesktopNoticeCase> {};

TEST_P(DesktopNoticeTest, TellsTheUpdatesEndOnlyWhenTheWindowIsNotActive) {
    TMainForm& form = MakeConnectedForm();
    const QString usual = form.windowTitle();
    if (GetParam().windowActive) {
        form.show();
        form.activateWindow();
        ASSERT_TRUE(WaitFor([&] { return form.isActiveWindow(); }, 5000));
    }
    ChooseFile(WriteFirmwareFile(123, 32 * 6));
    if (GetParam().failingChunk != 0) {
        sim_inject_fault(0, kFirmwareRequest, SIM_FAULT_SEND_FAILS, GetParam().failingChunk - 1,
                         -1);
    }
    form.SpeedButtonUpdateDevice->click();
    ASSERT_EQ(form.isActiveWindow(), GetParam().windowActive);
    if (GetParam().windowActive) {
        EXPECT_TRUE(desktopNotices_.empty());
        return;
    }
    ASSERT_EQ(desktopNotices_.size(), 1u);
    EXPECT_EQ(QString::fromStdString(desktopNotices_[0].summary), usual);
    std::string shown = form.PanelMenu->text().toStdString();
    if (GetParam().failingChunk != 0) {
        ASSERT_FALSE(boxes_.empty());
        EXPECT_EQ(boxes_.back().kind, BoxKind::kError);
        shown = boxes_.back().text;
    }
    EXPECT_FALSE(shown.empty());
    EXPECT_EQ(desktopNotices_[0].body, shown);
}

INSTANTIATE_TEST_SUITE_P(ActiveOrNotUpdatedOrFailed, DesktopNoticeTest,
                         testing::Values(DesktopNoticeCase{false, 0}, DesktopNoticeCase{false, 4},
                                         DesktopNoticeCase{true, 0}, DesktopNoticeCase{true, 4}));

// Whether `label` carries an outcome's mark: an icon at its left and the
// palette's highlight colours.
bool CarriesOutcomeMark(const QLabel& label) {
    const auto* icon = label.findChild<QLabel*>("outcomeIcon", Qt::FindDirectChildrenOnly);
    const bool iconShown = icon != nullptr && !icon->isHidden() && !icon->pixmap().isNull();
    const bool highlighted = label.autoFillBackground() &&
                             label.backgroundRole() == QPalette::Highlight &&
                             label.foregroundRole() == QPalette::HighlightedText;
    EXPECT_EQ(iconShown, highlighted) << label.objectName().toStdString();
    return iconShown && highlighted;
}

// The success notice stands out, and so does the status line of a failed
// update, each until its own text goes; the texts stay the notice's and the
// status line's own. The parameter: the chunk whose sending fails, 0 for none.
class OutcomeMarkTest : public OperationsTest, public testing::WithParamInterface<int> {};

TEST_P(OutcomeMarkTest, TheSuccessNoticeOrTheFailedStatusStandsOutUntilItsTextGoes) {
    TMainForm& form = MakeConnectedForm();
    ChooseFile(WriteFirmwareFile(123, 32 * 6));
    const bool fails = GetParam() != 0;
    if (fails) {
        sim_inject_fault(0, kFirmwareRequest, SIM_FAULT_SEND_FAILS, GetParam() - 1, -1);
    }
    form.SpeedButtonUpdateDevice->click();
    EXPECT_EQ(CarriesOutcomeMark(*form.PanelMenu), !fails);
    EXPECT_EQ(CarriesOutcomeMark(*form.StatusPanel0), fails);
    if (fails) {
        EXPECT_EQ(form.StatusLine().toStdString(), SelectText(kTextStatusUpdateFailed));
        form.SetStatusLine("next");
    } else {
        EXPECT_FALSE(form.PanelMenu->text().isEmpty());
        form.Notices().Hide();
    }
    EXPECT_FALSE(CarriesOutcomeMark(*form.PanelMenu));
    EXPECT_FALSE(CarriesOutcomeMark(*form.StatusPanel0));
}

INSTANTIATE_TEST_SUITE_P(UpdatedAndFailed, OutcomeMarkTest, testing::Values(0, 4));

// The About box waits for its reader; during an update it would hold the
// next chunk back as long: the item is greyed while an operation runs.
TEST_F(OperationsTest, AboutIsGreyedWhileAnUpdateRuns) {
    TMainForm& form = MakeConnectedForm();
    ChooseFile(WriteFirmwareFile(123, 32 * 4));
    bool greyedDuringUpdate = false;
    int steps = 0;
    Hooks().afterProgressStep = [&](int32_t) {
        if (++steps == 1) {
            emit form.PopupMenu->aboutToShow();
            greyedDuringUpdate = !form.MenuItemAbout->isEnabled();
            // As from a menu shown before the update began.
            form.MenuItemAbout->setEnabled(true);
            form.MenuItemAbout->trigger();
        }
    };
    form.SpeedButtonUpdateDevice->click();
    EXPECT_TRUE(greyedDuringUpdate);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(form.PanelMenu->text(), QString::fromUtf8("Устройство обновлено до версии 1.23"));

    emit form.PopupMenu->aboutToShow();
    EXPECT_TRUE(form.MenuItemAbout->isEnabled());
    form.MenuItemAbout->trigger();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].kind, BoxKind::kInformation);
}

TEST_F(OperationsTest, ButtonsStayDisabledWhileAnUpdateWaitsForTheRestartedController) {
    sim_device_info app{};
    sim_get_device_info(0, SIM_MODE_APP, &app);
    sim_set_mode(0, SIM_MODE_APP);
    TMainForm& form = MakeConnectedForm();
    ChooseFile(WriteFirmwareFile(app.app_version + 1, 32 * 3));

    int enabledDuringUpdate = 0;
    int pumps = 0;
    Hooks().afterWait = [&](uint32_t) {
        ++pumps;
        if (form.SpeedButtonUpdateDevice->isEnabled() || form.SpeedButtonReset->isEnabled()) {
            ++enabledDuringUpdate;
        }
    };
    form.SpeedButtonUpdateDevice->click();

    // The first block was refused, the monitor announced the controller
    // again during the wait, and the whole image followed.
    EXPECT_GT(pumps, 0);
    EXPECT_EQ(enabledDuringUpdate, 0);
    EXPECT_EQ(form.PanelMenu->text(), QString::fromUtf8("Устройство обновлено до версии %1.%2")
                                          .arg((app.app_version + 1) / 100)
                                          .arg((app.app_version + 1) % 100, 2, 10, QChar('0')));
    EXPECT_TRUE(boxes_.empty());
    // The operation over, the buttons follow the connection again.
    EXPECT_EQ(form.SpeedButtonUpdateDevice->isEnabled(), IsConnected());
}

TEST_F(OperationsTest, WindowKeepsPaintingWhileAnAnswerIsAwaited) {
    TMainForm& form = MakeConnectedForm();
    form.show();
    WaitProcessingEvents(100);
    PaintCounter counter(form.StatusPanel0);
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        form.StatusPanel0->setText(QString::number(ticks));
    });
    ticker.start(20);
    // The controller stays silent for the read's first attempt (1 s).
    sim_inject_fault(0, kReadRequest, SIM_FAULT_NO_ANSWER, 0, 1);
    sim_trace_clear();
    counter.paints = 0;

    uint8_t info[33];
    EXPECT_EQ(ReadCommand(1, 0, info), LinkResult::kOk);

    // Timer ticks and paints went on about every 50 ms meanwhile.
    EXPECT_GE(ticks, 5);
    EXPECT_GE(counter.paints, 5);
    // On the wire nothing changed: the silent attempt, then the second one.
    EXPECT_EQ(CountSent(kReadRequest), 2);
}

TEST_F(OperationsTest, ResetSaysTheControllerIsRestartingUntilTheMonitorFindsItAgain) {
    const QString restarting = QString::fromUtf8("Контроллер перезапускается…");
    TMainForm& form = MakeConnectedForm();
    form.SpeedButtonReset->click();
    EXPECT_EQ(CountSent(kResetRequest), 1);
    form.Log().Flush();
    EXPECT_TRUE(form.Memo->toPlainText().endsWith(restarting));
    EXPECT_EQ(form.StatusLine(), restarting);
    // A click meanwhile could only fail: both buttons wait for the monitor.
    bool enabledWhileRestarting = false;
    EXPECT_TRUE(WaitFor(
        [&] {
            enabledWhileRestarting =
                enabledWhileRestarting ||
                (form.StatusLine() == restarting &&
                 (form.SpeedButtonUpdateDevice->isEnabled() || form.SpeedButtonReset->isEnabled()));
            return form.StatusLine() != restarting;
        },
        5000));
    EXPECT_FALSE(enabledWhileRestarting);
    // The monitor's next poll finds the controller and says so instead.
    EXPECT_TRUE(form.StatusLine().startsWith(QString::fromUtf8("Контроллер \"")));
    EXPECT_TRUE(form.SpeedButtonUpdateDevice->isEnabled());
    EXPECT_TRUE(form.SpeedButtonReset->isEnabled());
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(OperationsTest, ResetOfAControllerThatDoesNotComeBackEndsInLost) {
    TMainForm& form = MakeConnectedForm();
    form.SetLanguage(kLanguageEnglish);
    ASSERT_TRUE(WaitFor([&] { return IsConnected(); }, 5000));
    form.SpeedButtonReset->click();
    EXPECT_EQ(form.StatusLine(), "The controller is restarting…");
    EXPECT_FALSE(form.SpeedButtonUpdateDevice->isEnabled());
    EXPECT_FALSE(form.SpeedButtonReset->isEnabled());
    sim_inject_fault(0, kReadRequest, SIM_FAULT_POLL_FAILS, 0, -1);
    EXPECT_TRUE(WaitFor([&] { return !IsConnected(); }, 6000));
    EXPECT_NE(form.StatusLine(), "The controller is restarting…");
    EXPECT_FALSE(form.SpeedButtonUpdateDevice->isEnabled());
    EXPECT_FALSE(form.SpeedButtonReset->isEnabled());
}

// The announcements of the controller during an update and right after it
// add their lines below the update's record, until the next operation.
class LogAfterUpdateTest : public OperationsTest, public testing::WithParamInterface<int> {};

TEST_P(LogAfterUpdateTest, TheUpdatesLinesStayUntilTheNextOperation) {
    sim_set_mode(0, GetParam());
    sim_device_info info{};
    sim_get_device_info(0, GetParam(), &info);
    const uint16_t version = static_cast<uint16_t>(info.app_version + 1);
    TMainForm& form = MakeConnectedForm();
    ChooseFile(WriteFirmwareFile(version, 32 * 3));
    form.SpeedButtonUpdateDevice->click();
    ASSERT_TRUE(boxes_.empty());
    form.Log().Flush();
    const QString log = form.Memo->toPlainText();
    const QString updateBanner = QString::fromUtf8("**************** Обновление ****************");
    const QString connected = QString::fromUtf8("********** Контроллер подключен *********");
    EXPECT_TRUE(log.startsWith(QString::fromUtf8("**************** Устройство ****************")))
        << log.toStdString();
    ASSERT_TRUE(log.contains(updateBanner)) << log.toStdString();
    // The controller running the new application was announced below.
    EXPECT_GT(log.lastIndexOf(connected), log.indexOf(updateBanner)) << log.toStdString();
    const QString running = QString::fromUtf8("Контроллер запустил прошивку версии %1.%2")
                                .arg(version / 100)
                                .arg(version % 100, 2, 10, QChar('0'));
    EXPECT_TRUE(log.endsWith(running)) << log.toStdString();

    // A language switch announces the controller anew: still below.
    form.SetLanguage(kLanguageEnglish);
    ASSERT_TRUE(WaitFor([&] { return IsConnected(); }, 5000));
    form.Log().Flush();
    EXPECT_TRUE(form.Memo->toPlainText().startsWith(log));

    // The user's next operation starts a fresh record.
    form.SpeedButtonReset->click();
    sim_set_mode(0, SIM_MODE_BOOT);  // comes back otherwise than the log shows it
    ASSERT_TRUE(WaitFor(
        [&] {
            form.Log().Flush();
            return !form.Memo->toPlainText().contains(updateBanner);
        },
        6000));
}

INSTANTIATE_TEST_SUITE_P(FromBootLoaderAndApplication, LogAfterUpdateTest,
                         testing::Values(SIM_MODE_BOOT, SIM_MODE_APP));
