// TEMPORARY stand-ins until the device, link and settings libraries land.
#include <QAction>
#include <QWidget>
#include <fstream>
#include <map>
#include <sstream>

#include "device/connection.h"
#include "device/reset.h"
#include "device/update.h"
#include "link/bridge.h"
#include "link/exchange.h"
#include "settings/file_chooser.h"
#include "settings/form_translation.h"
#include "settings/settings_file.h"
#include "settings/language.h"

const TranslationEntry MainWindowTranslations[] = {{"", "", ""}};
void TranslateForm(const TranslationEntry*, QWidget*) {}
std::string ChooseFirmwareFile(QWidget*) { return {}; }
namespace { bool connected = false; bool busy = false; std::string settingsPath; }
bool LinkBusy() { return busy; }
bool WaitLinkFree() { return !busy; }
void CloseBridge() {}
bool IsConnected() { return connected; }
void SetConnected(bool c) { connected = c; }
void ClearMonitorInfo() {}
void GateButtons(bool) {}
bool OperationRunning() { return false; }
bool PollInProgress() { return false; }
void MonitorTick() {}
void ResetDeviceState() { connected = false; }
void RunDeviceReset() {}
void RunFirmwareUpdate() {}

// Minimal INI: one section map, no byte-for-byte keeping.
IniFile::IniFile(std::string path) : path_(std::move(path)) {}
static std::map<std::string, std::string> Load(const std::string& p) {
    std::map<std::string, std::string> m; std::ifstream in(p); std::string line, sec;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') { sec = line.substr(1, line.find(']') - 1); continue; }
        auto eq = line.find('='); if (eq != std::string::npos) m.emplace(sec + "/" + line.substr(0, eq), line.substr(eq + 1));
    }
    return m;
}
std::string IniFile::ReadString(const std::string& s, const std::string& k, const std::string& d) const {
    auto m = Load(path_); auto it = m.find(s + "/" + k); return it == m.end() ? d : it->second;
}
int32_t IniFile::ReadInteger(const std::string& s, const std::string& k, int32_t d) const {
    std::string v = ReadString(s, k, ""); if (v.empty()) return d;
    try { size_t n; long x; if (v[0] == '$') { x = std::stol(v.substr(1), &n, 16); n++; } else if (v.rfind("0x", 0) == 0) { x = std::stol(v.substr(2), &n, 16); n += 2; } else x = std::stol(v, &n, 10);
          return n == v.size() ? int32_t(x) : d; } catch (...) { return d; }
}
bool IniFile::ReadBool(const std::string& s, const std::string& k, bool d) const { return ReadInteger(s, k, d) != 0; }
bool IniFile::WriteString(const std::string& s, const std::string& k, const std::string& v) {
    auto m = Load(path_); m[s + "/" + k] = v; std::ofstream out(path_); if (!out) return false;
    std::string cur; for (auto& [key, val] : m) { auto sl = key.find('/'); auto sec = key.substr(0, sl); if (sec != cur) { out << "[" << sec << "]\n"; cur = sec; } out << key.substr(sl + 1) << "=" << val << "\n"; }
    return bool(out);
}
bool IniFile::WriteInteger(const std::string& s, const std::string& k, int32_t v) { return WriteString(s, k, std::to_string(v)); }
bool IniFile::WriteBool(const std::string& s, const std::string& k, bool v) { return WriteString(s, k, v ? "1" : "0"); }
std::string SettingsFilePath() { return settingsPath.empty() ? "/tmp/touchflash-standin.ini" : settingsPath; }
void SetSettingsFilePath(const std::string& p) { settingsPath = p; }
std::unique_ptr<IniFile> OpenSettings() { return std::make_unique<IniFile>(SettingsFilePath()); }
std::string ReadStoredFirmwarePath() { return {}; }
bool StoreFirmwarePath(const std::string&) { return true; }
void ResetSettingsState() {}
