// Start-up and shut-down of the main window.
#include <QAction>
#include <QCloseEvent>
#include <QMessageBox>
#include <QTimer>
#include <utility>

#include "app/main_form.h"
#include "app/message_box.h"
#include "device/connection.h"
#include "link/bridge.h"
#include "link/stop_request.h"
#include "texts/language.h"
#include "texts/texts.h"
#include "ui/shell.h"

void TMainForm::FormCreate() {
    LoadSettings();
    ApplyDebugMode(MenuItemDebug->isChecked());
    ClearMonitorInfo();
    // No controller yet: both buttons start disabled.
    GateButtons(false);
    SetMonitorTimer(true);
}

bool TMainForm::FormCloseQuery() {
    // From here on nothing switches the monitor on again.
    shutDownBegun_ = true;
    PumpWait(100);
    SetMonitorTimer(false);
    CloseBridge();
    PumpWait(100);
    // A failed save has shown its box; the window closes all the same.
    SaveSettings();
    return true;
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (closeAllowed_) {
        event->accept();
        return;
    }
    if (shutDownBegun_) {
        // A second request while the shut-down waits: that one closes.
        event->ignore();
        return;
    }
    if (OperationRunning() || LinkOrPollRunning()) {
        // Cutting an update off half-way, or closing the bridge under a
        // running exchange, would leave the controller or the link broken:
        // the close is carried out as soon as they have ended. A person is
        // asked first whether to stop a running update; a signal asks nobody.
        const bool askNow = updateRunning_ && !closingOnSignal_ && !closePending_;
        closePending_ = true;
        event->ignore();
        if (askNow) {
            stopQuestionDue_ = true;
            CarryOutPendingClose();
        } else {
            pendingCloseTimer_->start();
        }
        return;
    }
    closePending_ = false;
    closeAllowed_ = FormCloseQuery();
    event->setAccepted(closeAllowed_);
}

void TMainForm::CarryOutPendingClose() {
    if (!closePending_ || closeAllowed_ || shutDownBegun_) {
        return;
    }
    if (std::exchange(stopQuestionDue_, false) && updateRunning_ && !closingOnSignal_) {
        AskToStopUpdate();
        return;
    }
    // The question's answer decides.
    if (stopQuestion_ != nullptr) {
        return;
    }
    if (OperationRunning() || LinkOrPollRunning()) {
        pendingCloseTimer_->start();
        return;
    }
    close();
}

void TMainForm::AskToStopUpdate() {
    // Nothing waits for this box: the update's own waits go on processing
    // events and writing while the user reads it.
    stopQuestion_ = OpenQuestionBox(this, BoxKind::kWarning, SelectText(kTextStopUpdateQuestion),
                                    [this](BoxAnswer answer) { AnswerStopQuestion(answer); });
}

void TMainForm::AnswerStopQuestion(BoxAnswer answer) {
    if (stopQuestion_ == nullptr) {
        // Taken away by the update's end: the close stands.
        return;
    }
    stopQuestion_ = nullptr;
    // A signal dismissed the box: its No is nobody's answer. The signal's
    // close stands, and the update runs to its end first.
    if (answer != BoxAnswer::kYes && !closingOnSignal_) {
        closePending_ = false;
        return;
    }
    if (answer == BoxAnswer::kYes) {
        // As the command line's Ctrl+C: the next chunk is held back whole.
        RequestFirmwareStop();
    }
    pendingCloseTimer_->start();
}

void TMainForm::WithdrawStopQuestion() {
    if (QMessageBox* box = std::exchange(stopQuestion_, nullptr)) {
        box->reject();
    }
}
