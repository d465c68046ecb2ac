// Start-up and shut-down of the main window.
#include <QAction>
#include <QCloseEvent>
#include <QTimer>

#include "app/main_form.h"
#include "device/connection.h"
#include "link/bridge.h"
#include "link/exchange.h"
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
    if (stopQuestionDue_ && updateRunning_ && !closingOnSignal_) {
        // Never while an answer is awaited from the controller: it must not
        // outlast its deadline behind the box. Between two exchanges, or in
        // the pause before a firmware write, the update waits below the box.
        if (AnswerAwaited()) {
            pendingCloseTimer_->start();
            return;
        }
        stopQuestionDue_ = false;
        // The update waits here, below this box, until it is answered.
        const bool stop = AskYesNo("%s", SelectText(kTextStopUpdateQuestion));
        // A signal dismissed the box: its No is nobody's answer. The
        // signal's close stands, and the update runs to its end first.
        if (!stop && !closingOnSignal_) {
            closePending_ = false;
            return;
        }
        if (stop) {
            // As the command line's Ctrl+C: the next chunk is held back whole.
            RequestFirmwareStop();
        }
    }
    stopQuestionDue_ = false;
    if (OperationRunning() || LinkOrPollRunning()) {
        pendingCloseTimer_->start();
        return;
    }
    close();
}
