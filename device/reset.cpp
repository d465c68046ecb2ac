#include "device/reset.h"

#include "device/connection.h"
#include "device/controller_commands.h"
#include "texts/language.h"
#include "ui/shell.h"

namespace {
constexpr uint8_t kResetCommand = 3;
}

LinkResult ResetDevice() {
    return WriteControllerCommand(kResetCommand, 0, {});
}

void RunDeviceReset() {
    BeginOperation();
    const LinkResult r = ResetDevice();
    if (r != LinkResult::kOk) {
        ShowError(SelectText(kTextResetFailed), LinkResultText(r).c_str());
    } else {
        // Until the monitor finds the controller again or reports it lost:
        // the status line says so, and a click meanwhile could only fail.
        LogLine("%s", SelectText(kTextResetRestarting));
        CurrentShell().SetStatusLine(SelectText(kTextResetRestarting));
        AwaitNextRead();
    }
    EndOperation();
}
