// The two toolbar buttons. A click never starts an operation inside another
// one or inside a poll: a click that arrives while a poll or an exchange is
// under way (their waits process window events) is kept and run once the
// link is free.
#include <QTimer>
#include <QToolButton>

#include "app/main_form.h"
#include "app/update_history.h"
#include "device/connection.h"
#include "device/reset.h"
#include "device/update.h"

void TMainForm::SpeedButtonUpdateDeviceClick() {
    RunOrDeferClick(PendingClick::Update);
}

void TMainForm::SpeedButtonResetClick() {
    RunOrDeferClick(PendingClick::Reset);
}

void TMainForm::RunOrDeferClick(PendingClick click) {
    if (shutDownBegun_ || closePending_ || OperationRunning()) {
        return;
    }
    if (LinkOrPollRunning()) {
        // One kept click at most: more clicks in the same poll are one.
        if (pendingClick_ == PendingClick::None) {
            pendingClick_ = click;
            pendingClickTimer_->start();
        }
        return;
    }
    if (click == PendingClick::Update) {
        if (const std::optional<UpdateRecord> record = RunFirmwareUpdate()) {
            KeepUpdateRecord(*record);
        }
    } else {
        RunDeviceReset();
    }
    CarryOutPendingClose();
}

void TMainForm::RunPendingClick() {
    const PendingClick click = pendingClick_;
    if (click == PendingClick::None) {
        return;
    }
    if (LinkOrPollRunning()) {
        pendingClickTimer_->start();
        return;
    }
    pendingClick_ = PendingClick::None;
    // The poll that held the click may have found the controller gone and
    // disabled the buttons: then the click no longer stands.
    QToolButton* button =
        click == PendingClick::Update ? SpeedButtonUpdateDevice : SpeedButtonReset;
    if (button->isEnabled()) {
        RunOrDeferClick(click);
    }
}
