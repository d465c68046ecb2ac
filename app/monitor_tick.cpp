// One tick of the connection monitor's timer: the poll, the bridge in use
// named after an announcement, then a given file offered once the
// controller is announced, then the log's hints, broken to the pane's width.

#include <string>
#include <utility>

#include "app/main_form.h"
#include "device/connection.h"
#include "link/bridge.h"
#include "link/bridges/plugged_bridges.h"
#include "texts/language.h"
#include "texts/texts.h"
#include "ui/shell.h"

void TMainForm::NameBridgeInUse() {
    const uint32_t announced = Connection().announceCount;
    if (std::exchange(bridgeNamedAt_, announced) == announced || OperationRunning()) {
        return;
    }
    // With several plugged, the log says which one the controller it shows
    // is behind; listed only at an announcement, never at the poll's rhythm.
    if (ListPluggedBridges().size() < 2) {
        return;
    }
    const BridgeIdentity& bridge = LastOpenedBridge();
    const std::string serial =
        bridge.serialNumber.empty() ? SelectText(kTextBridgeNoSerial) : bridge.serialNumber;
    LogLine(SelectText(kTextBridgeInUse), serial.c_str(), bridge.path.c_str());
}

void TMainForm::TimerQORZUMEKTOUCHTestTimer() {
    MonitorTick();
    NameBridgeInUse();
    OfferGivenFile();
    // An operation's own waits for the controller need no hint.
    if (!OperationRunning()) {
        if (const auto hint = hints_.AfterTick(IsConnected(), Connection().lastPoll)) {
            // In lines the pane shows whole, so that none of it is out of
            // sight to the right.
            for (const std::string& line : logPane_->FitToOpeningWidth(*hint)) {
                LogLine("%s", line.c_str());
            }
        }
    }
}
