// The two toolbar buttons, through the click gate (app/click_gate.h).
#include <QToolButton>
#include <utility>

#include "app/main_form.h"
#include "app/outcome_mark.h"
#include "app/update_history.h"
#include "device/connection.h"
#include "device/reset.h"
#include "device/update.h"
#include "widgets/file_chooser.h"

void TMainForm::SpeedButtonUpdateDeviceClick() {
    clickGate_->Offer(ToolbarClick::kUpdate);
}

void TMainForm::SpeedButtonResetClick() {
    clickGate_->Offer(ToolbarClick::kReset);
}

void TMainForm::BuildClickGate() {
    ClickGate::Hooks hooks;
    hooks.refused = [this] { return shutDownBegun_ || closePending_; };
    hooks.run = [this](ToolbarClick click) {
        if (click == ToolbarClick::kUpdate) {
            RunUpdateClick({});
        } else {
            RunDeviceReset();
        }
        CarryOutPendingClose();
    };
    hooks.stands = [this](ToolbarClick click) {
        const QToolButton* button =
            click == ToolbarClick::kUpdate ? SpeedButtonUpdateDevice : SpeedButtonReset;
        return button->isEnabled();
    };
    clickGate_ = new ClickGate(std::move(hooks), this);
}

void TMainForm::RunUpdateClick(const std::string& givenFile, const std::string& expectSha256) {
    updateRunning_ = true;
    UpdateRequest request;
    request.file = givenFile;
    request.trust.expectSha256 = expectSha256;
    request.chooseFile = [this] { return ChooseFirmwareFile(this); };
    // Kept before the update's box, which may wait long for the user.
    request.keep = KeepUpdateRecord();
    // The update has ended while the close question is up: the question goes
    // before the end is shown, and the close stands.
    request.keep.end = [this, end = std::move(request.keep.end)](const UpdateRecord& record) {
        if (end) {
            end(record);
        }
        WithdrawStopQuestion();
    };
    request.ended = [this](const UpdateResult& ended) { TellDesktopUpdateEnd(ended.message); };
    const UpdateResult result = RunFirmwareUpdate(request);
    WithdrawStopQuestion();
    updateRunning_ = false;
    stopQuestionDue_ = false;
    // The success notice, or the status line that says the update failed,
    // stands out from the window's other lines.
    if (result.end == UpdateEnd::kUpdated) {
        MarkOutcome(*PanelMenu, OutcomeMark::kSucceeded);
    } else if (!result.message.empty()) {
        MarkOutcome(*StatusPanel0, OutcomeMark::kFailed);
    }
    // A gauge left standing after a failure no longer counts in the title.
    ShowProgressInTitle(-1);
    // A close waits for the update's end; the update's outcome is shown
    // before the window goes. A failure has had its box; a success only its
    // notice, which the closing window would take away unseen (on a signal
    // the box goes to standard error).
    if (closePending_ && result.end == UpdateEnd::kUpdated) {
        ShowBox(BoxKind::kInformation, result.message);
    }
}

void TMainForm::SetDesktopNotifier(DesktopNotifier notifier) {
    desktopNotifier_ = std::move(notifier);
}

void TMainForm::TellDesktopUpdateEnd(const std::string& message) {
    // A technician at the window sees the notice or the box; an end that
    // says nothing (a declined version, a cancelled choice) was answered here.
    if (isActiveWindow() || message.empty() || !desktopNotifier_) {
        return;
    }
    desktopNotifier_(ProgramTitle(), message);
}
