// The notice panel's submenu of the bridges, shown while more than one is
// plugged: the technician picks the one the window works with. The choice
// goes to the link as its preferred bridge and is kept by USB serial number
// in the settings (settings_io.cpp); a bridge whose serial number does not
// tell it apart is chosen by its path for this run only.
#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <cstddef>
#include <vector>

#include "app/main_form.h"
#include "base/text_format.h"
#include "device/connection.h"
#include "device/device_info.h"
#include "device/version_text.h"
#include "link/bridges/plugged_bridges.h"
#include "link/bridges/preferred_bridge.h"
#include "texts/language.h"
#include "texts/texts.h"

namespace {

QString BridgeItemText(const PluggedBridge& bridge) {
    const std::string serial =
        bridge.serialNumber.empty() ? SelectText(kTextBridgeNoSerial) : bridge.serialNumber;
    const LocalizedText form =
        bridge.use == BridgeUse::kElsewhere ? kTextBridgeItemInUse : kTextBridgeItem;
    std::string text = FormatText(SelectText(form), serial.c_str(), bridge.path.c_str());
    // The controller behind it, as the monitor last read it there: the
    // technician tells the bridges apart by what they drive.
    if (const DeviceInfo* read = LastReadBehind(bridge.path)) {
        text = FormatText(SelectText(kTextBridgeItemController), text.c_str(),
                          static_cast<unsigned long>(InfoSerialNumber(*read)),
                          VersionOrDash(InfoAppVersion(*read)).c_str());
    }
    return QString::fromStdString(text);
}

// A serial number that the settings file can hold and that no other listed
// bridge shares names the bridge across runs; else its path does, for this run.
BridgeIdentity IdentityToChoose(const std::vector<PluggedBridge>& bridges, std::size_t index) {
    const PluggedBridge& bridge = bridges[index];
    bool keepable = !bridge.serialNumber.empty() &&
                    bridge.serialNumber.find_first_of("\r\n") == std::string::npos;
    for (std::size_t i = 0; i < bridges.size() && keepable; ++i) {
        keepable = i == index || bridges[i].serialNumber != bridge.serialNumber;
    }
    return keepable ? BridgeIdentity{bridge.path, bridge.serialNumber}
                    : BridgeIdentity{bridge.path, std::string()};
}

// The bridge the window works with: the one it has open, else the preferred
// one it waits for; bridges.size() when neither is listed.
std::size_t BridgeInUseHere(const std::vector<PluggedBridge>& bridges) {
    for (std::size_t i = 0; i < bridges.size(); ++i) {
        if (bridges[i].use == BridgeUse::kOpenHere) {
            return i;
        }
    }
    for (std::size_t i = 0; i < bridges.size(); ++i) {
        if (bridges[i].preferred) {
            return i;
        }
    }
    return bridges.size();
}

}  // namespace

void TMainForm::FillBridgeMenu() {
    // Rebuilt at every showing: bridges come and go.
    MenuItemController->clear();
    std::vector<PluggedBridge> bridges = ListPluggedBridges();
    MenuItemController->menuAction()->setVisible(bridges.size() > 1);
    if (bridges.size() < 2) {
        return;
    }
    // Only now, as the menu shows, never at the monitor's rhythm: the probe
    // takes each free bridge's lock for a moment.
    ProbeBridgesInUse(bridges);
    const std::size_t current = BridgeInUseHere(bridges);
    // No bridge changes under a running operation.
    const bool idle = !OperationRunning();
    for (std::size_t i = 0; i < bridges.size(); ++i) {
        auto* item = new QAction(BridgeItemText(bridges[i]), MenuItemController);
        item->setCheckable(true);
        item->setChecked(i == current);
        item->setEnabled(idle && bridges[i].use != BridgeUse::kElsewhere);
        bridgeItems_->addAction(item);
        MenuItemController->addAction(item);
        const BridgeIdentity identity = IdentityToChoose(bridges, i);
        connect(item, &QAction::triggered, this,
                [this, identity] { MenuItemBridgeClick(identity); });
    }
}

void TMainForm::MenuItemBridgeClick(const BridgeIdentity& bridge) {
    // A menu filled before an operation began (one started by a timer while
    // the menu was open) offers a stale item: an update that opens the
    // bridge again must find the same one.
    if (OperationRunning()) {
        return;
    }
    PreferBridge(bridge);
    SwitchToPreferredBridge();
}
