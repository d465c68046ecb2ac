// Start-up and shut-down of the main window, and the monitor timer.
#include <QAction>
#include <QCloseEvent>
#include <QTimer>

#include "app/main_form.h"
#include "device/connection.h"
#include "link/bridge.h"
#include "link/exchange.h"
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
        // the close is carried out as soon as they have ended.
        closePending_ = true;
        pendingCloseTimer_->start();
        event->ignore();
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
    if (OperationRunning() || LinkOrPollRunning()) {
        pendingCloseTimer_->start();
        return;
    }
    close();
}

bool TMainForm::LinkOrPollRunning() const {
    return PollInProgress() || LinkBusy();
}

void TMainForm::SetMonitorTimer(bool on) {
    if (on && !shutDownBegun_) {
        if (!TimerQORZUMEKTOUCHTest->isActive()) {
            TimerQORZUMEKTOUCHTest->start();
        }
    } else {
        TimerQORZUMEKTOUCHTest->stop();
    }
}

bool TMainForm::MonitorTimerOn() const {
    return TimerQORZUMEKTOUCHTest->isActive();
}

void TMainForm::TimerQORZUMEKTOUCHTestTimer() {
    MonitorTick();
}
