// TEMPORARY stand-ins until the device and settings widget libraries land.
#include <QWidget>

#include "device/connection.h"
#include "device/reset.h"
#include "device/update.h"
#include "settings/file_chooser.h"
#include "settings/form_translation.h"
#include "settings/shell.h"

const TranslationEntry MainWindowTranslations[] = {{"", "", ""}};
void TranslateForm(const TranslationEntry*, QWidget*) {}
std::string ChooseFirmwareFile(QWidget*) { return {}; }
namespace { bool connected = false; }
bool IsConnected() { return connected; }
void SetConnected(bool c) { connected = c; }
void ClearMonitorInfo() {}
// Buttons are on only when connected and no operation runs: GateButtons(true) turns them off even
// when connected. SetConnected and ResetDeviceState change the flag alone, so the buttons keep
// their old state until GateButtons is called again.
void GateButtons(bool op) { EnableToolButtons(!op && connected); }
bool OperationRunning() { return false; }
bool PollInProgress() { return false; }
void MonitorTick() {}
void ResetDeviceState() { connected = false; }
void RunDeviceReset() {}
void RunFirmwareUpdate() {}
