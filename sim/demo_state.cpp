/*
 * Sets up the model from a key-value configuration and carries each controller's state from one
 * run of a program to the next. ConfigureDemo applies a bridge's configured keys first and then
 * lays its state file over them, so a saved mode, device info or flash wins. It returns the
 * resolved paths of the state, plug and look files to its caller. SaveDemoState writes the same
 * keys that LoadState reads, so the two must change together. Problems with the input are reported
 * on stderr and a fallback is used.
 */
#include "sim/demo_state.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "sim/key_value_file.h"

namespace sim {

namespace {

// Decimal, or hexadecimal after "0x".
std::optional<unsigned long> ParseNumber(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    // A bare "0x" is too short to count as hexadecimal; it is then read as decimal, stops at the
    // "x" and is refused below. The base is given outright, so "010" means ten, not eight.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* digits = text.c_str() + (hex ? 2 : 0);
    char* end = nullptr;
    const unsigned long value = std::strtoul(digits, &end, hex ? 16 : 10);
    // The whole text must be a number, so "12ab" is refused. The minus sign needs its own test,
    // because strtoul accepts it and would turn -1 into the largest unsigned value.
    if (end == digits || *end != '\0' || digits[0] == '-') {
        return std::nullopt;
    }
    return value;
}

void Warn(const std::string& path, const std::string& what) {
    std::fprintf(stderr, "touchflash virtual controller: %s: %s\n", path.c_str(), what.c_str());
}

// Looks up keys and leaves the target as it was when a key is absent or its value cannot be read.
// Callers therefore load the target with the current or default value first. An absent key is
// silent; a malformed number or mode is reported with the file's path. The settings are held by
// reference and must outlive the reader.
class SettingsReader {
  public:
    SettingsReader(const KeyValues& settings, std::string path)
        : settings_(settings), path_(std::move(path)) {}

    const std::string& Path() const { return path_; }

    template <typename T>
    void Number(const std::string& key, T& to) {
        const auto found = settings_.find(key);
        if (found == settings_.end()) {
            return;
        }
        const std::optional<unsigned long> value = ParseNumber(found->second);
        if (!value) {
            Warn(path_, "not a number: " + key);
            return;
        }
        to = static_cast<T>(*value);
    }

    bool Text(const std::string& key, std::string& to) {
        const auto found = settings_.find(key);
        if (found == settings_.end()) {
            return false;
        }
        to = found->second;
        return true;
    }

    void DeviceInfo(const std::string& prefix, sim_device_info& info) {
        Number(prefix + "app_version", info.app_version);
        Number(prefix + "serial_number", info.serial_number);
        Number(prefix + "boot_version", info.boot_version);
        Number(prefix + "product_code", info.product_code);
        Number(prefix + "type_code", info.type_code);
        std::string name;
        if (Text(prefix + "name", name)) {
            // Cleared first so that nothing of a longer old name remains, and so that the last
            // byte stays zero when the new name is cut to fit.
            std::memset(info.name, 0, sizeof info.name);
            std::strncpy(info.name, name.c_str(), sizeof info.name - 1);
        }
    }

    // Returns true only when `mode` was set. Callers rely on that to leave SetMode alone
    // otherwise, since it cancels a restart and forgets the session's writes.
    bool Mode(const std::string& key, int& mode) {
        std::string text;
        if (!Text(key, text)) {
            return false;
        }
        if (text == "app") {
            mode = SIM_MODE_APP;
        } else if (text == "boot") {
            mode = SIM_MODE_BOOT;
        } else {
            Warn(path_, key + " must be app or boot");
            return false;
        }
        return true;
    }

  private:
    const KeyValues& settings_;
    std::string path_;
};

void ApplyDeviceInfo(SettingsReader& reader, Controller& controller) {
    for (const int mode : {SIM_MODE_BOOT, SIM_MODE_APP}) {
        // Starts from the info already in place, so a field missing from the state file keeps its
        // configured value.
        sim_device_info info = controller.DeviceInfo(mode);
        reader.DeviceInfo(mode == SIM_MODE_APP ? "app." : "boot.", info);
        controller.SetDeviceInfo(mode, info);
    }
}

std::vector<uint8_t> ParseHex(const std::string& text) {
    std::vector<uint8_t> bytes;
    // The caller must have checked the digits, because stoul throws on text that is not a number.
    // Two digits make a byte: "0aff" gives 0x0A and 0xFF, and a single digit left at the end is
    // not used.
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        bytes.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

void LoadState(const std::string& statePath, Bridge& bridge, TimePoint now) {
    const std::optional<KeyValues> state = ReadKeyValueFile(statePath);
    if (!state) {
        return;  // the first run: the state file comes with the first change
    }
    SettingsReader reader(*state, statePath);
    Controller& controller = bridge.controller;
    ApplyDeviceInfo(reader, controller);
    int mode = controller.Mode();
    if (reader.Mode("mode", mode)) {
        controller.SetMode(mode);
    }
    unsigned flashEnd = 0;
    reader.Number("flash_end", flashEnd);
    std::string hex;
    reader.Text("flash", hex);
    // Rejected as a whole: the end is reset together with the text, so that no stretch of zeros
    // passes for a stored image.
    if (hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        Warn(statePath, "flash is not hexadecimal; ignored");
        hex.clear();
        flashEnd = 0;
    }
    controller.SetFlash(ParseHex(hex), flashEnd);
    unsigned pending = 0;
    reader.Number("start_pending", pending);
    // Comes last: SetMode would clear the pending start, and the blocks to mark depend on the
    // flash end set just above. Only a boot loader can have a start pending. Its idle time begins
    // anew at `now`, since times of an earlier run mean nothing here.
    controller.SetStartPending(pending != 0 && controller.Mode() == SIM_MODE_BOOT, now);
}

void WriteDeviceInfo(std::ostream& out, const char* prefix, const sim_device_info& info) {
    // The two codes are widened to unsigned because a stream prints an 8-bit integer as a
    // character, which ParseNumber could not read back.
    out << prefix << "name = " << info.name << '\n'
        << prefix << "app_version = " << info.app_version << '\n'
        << prefix << "serial_number = " << info.serial_number << '\n'
        << prefix << "boot_version = " << info.boot_version << '\n'
        << prefix << "product_code = " << unsigned{info.product_code} << '\n'
        << prefix << "type_code = " << unsigned{info.type_code} << '\n';
}

// The keys of one bridge and its controller, each after `prefix`.
void ConfigureBridge(SettingsReader& reader, const std::string& prefix, Bridge& bridge,
                     TimePoint now) {
    Controller& controller = bridge.controller;
    unsigned restartMs = controller.RestartMs();
    unsigned idleStartMs = controller.IdleStartMs();
    // The answer delays start from 0, not from the bridge's present values as the restart and idle
    // times do, so leaving the keys out means no delay.
    unsigned emptyPolls = 0;
    unsigned answerMs = 0;
    uint16_t unmarked = controller.UnmarkedAppVersion();
    reader.Number(prefix + "restart_ms", restartMs);
    reader.Number(prefix + "idle_start_ms", idleStartMs);
    reader.Number(prefix + "answer_empty_polls", emptyPolls);
    reader.Number(prefix + "answer_ms", answerMs);
    reader.Number(prefix + "unmarked_app_version", unmarked);
    controller.SetRestartMs(restartMs);
    controller.SetIdleStartMs(idleStartMs);
    controller.SetUnmarkedAppVersion(unmarked);
    // Goes through a number because the reader parses only numbers; whatever is not 0 counts as
    // true.
    unsigned checksImage = controller.ChecksImage() ? 1 : 0;
    reader.Number(prefix + "boot_checks_image", checksImage);
    controller.SetChecksImage(checksImage != 0);
    // Faults for a whole run of a program: "COMMAND_BYTE FAULT SKIP COUNT",
    // as sim_inject_fault takes them (up to four, in keys fault, fault2...).
    for (const std::string key : {"fault", "fault2", "fault3", "fault4"}) {
        std::string words;
        if (!reader.Text(prefix + key, words)) {
            continue;
        }
        std::istringstream in(words);
        std::string command;
        int fault = 0;
        int skip = 0;
        int count = 0;
        // The command is read as a word so that it may be hexadecimal, while the other three are
        // decimal. "0x82 5 0 1" gives command 0x82, fault 5, skip 0 and count 1. A malformed entry
        // is reported and skipped, and the remaining keys are still read.
        if (!(in >> command >> fault >> skip >> count) || !ParseNumber(command)) {
            Warn(reader.Path(), "not a fault: " + key);
            continue;
        }
        bridge.faults.Add(static_cast<uint8_t>(*ParseNumber(command)), fault, skip, count);
    }
    bridge.SetAnswerDelay(emptyPolls, answerMs);

    for (const int mode : {SIM_MODE_BOOT, SIM_MODE_APP}) {
        sim_device_info info = controller.DeviceInfo(mode);
        reader.DeviceInfo(prefix + (mode == SIM_MODE_APP ? "app." : "boot."), info);
        controller.SetDeviceInfo(mode, info);
    }
    int mode = controller.Mode();
    if (reader.Mode(prefix + "start_mode", mode)) {
        controller.SetMode(mode);
    }
    std::string serial;
    if (reader.Text(prefix + "bridge_serial", serial)) {
        // Each char is widened by itself, with no decoding of multibyte text.
        bridge.identity.serialNumber.assign(serial.begin(), serial.end());
    }
    reader.Text(prefix + "bridge_path", bridge.path);
    unsigned openable = bridge.identity.openable ? 1 : 0;
    reader.Number(prefix + "bridge_openable", openable);
    bridge.identity.openable = openable != 0;
    // A fault for a whole run of a program: the bridge goes away mid-update.
    unsigned unplugAfter = 0;
    reader.Number(prefix + "unplug_after_chunks", unplugAfter);
    if (unplugAfter != 0) {
        bridge.UnplugAfterChunks(static_cast<int>(unplugAfter));
    }
    // A bridge plugged in while a program runs, that long after its first call.
    unsigned plugInMs = 0;
    reader.Number(prefix + "plug_in_ms", plugInMs);
    // PlugInAt takes the bridge out at once. With 2000 it returns at the first PlugInWhenDue call
    // made 2 seconds or more after `now`; with 0 or no key it simply stays as it is.
    if (plugInMs != 0) {
        bridge.PlugInAt(now + std::chrono::milliseconds(plugInMs));
    }
}

// A path of the configuration, relative to the configuration's folder.
std::string InConfigFolder(const std::string& configPath, const std::string& path) {
    const std::filesystem::path given(path);
    // Relative paths do not depend on the folder the program is run from: "state.txt" named in
    // "demo/sim.conf" becomes "demo/state.txt". A configuration path without a folder leaves the
    // path unchanged.
    if (given.is_relative()) {
        return (std::filesystem::path(configPath).parent_path() / given).string();
    }
    return path;
}

}  // namespace

DemoFiles ConfigureDemo(const std::string& configPath, Model& model) {
    DemoFiles files;
    const std::optional<KeyValues> config = ReadKeyValueFile(configPath);
    if (!config) {
        Warn(configPath, "cannot read the configuration; running without it");
        return files;
    }
    SettingsReader reader(*config, configPath);
    int bridges = 1;
    reader.Number("bridges", bridges);
    // A count out of range falls back to one bridge, while 0 is valid and returns below before any
    // state, plug or look file is considered.
    if (bridges < 0 || bridges > SIM_MAX_BRIDGES) {
        Warn(configPath, "bridges must be 0 to " + std::to_string(SIM_MAX_BRIDGES));
        bridges = 1;
    }
    model.SetBridgeCount(bridges);
    if (bridges == 0) {
        return files;  // no bridge, nothing to keep
    }
    // Bridge 0 takes the keys as they are; the others theirs after "bridgeN.".
    for (int i = 0; i < bridges; ++i) {
        const std::string prefix = i == 0 ? "" : "bridge" + std::to_string(i) + ".";
        ConfigureBridge(reader, prefix, *model.FindBridge(i), model.Now());
        // Faults for the first runs alone, counted in a file all runs share.
        int faultRuns = 0;
        std::string runFile;
        reader.Number(prefix + "fault_runs", faultRuns);
        // Both a positive count and a file name are needed; otherwise no run limit is set. The
        // extra test for an empty name is there because Text also succeeds on a key with an empty
        // value.
        if (faultRuns > 0 && reader.Text(prefix + "fault_run_file", runFile) && !runFile.empty()) {
            model.FindBridge(i)->faults.LimitRuns(faultRuns, InConfigFolder(configPath, runFile));
        }
        std::string statePath;
        if (reader.Text(prefix + "state_file", statePath) && !statePath.empty()) {
            files.stateFiles[i] = InConfigFolder(configPath, statePath);
            // Must follow ConfigureBridge, whose settings would otherwise overwrite the state that
            // was kept.
            LoadState(files.stateFiles[i], *model.FindBridge(i), model.Now());
        }
    }
    // Only bridge 0 is checked; the others may go without a state file and cause no message.
    if (files.stateFiles[0].empty()) {
        Warn(configPath, "no state_file; the controller is not kept between runs");
    }
    std::string plugPath;
    if (reader.Text("plug_file", plugPath) && !plugPath.empty()) {
        files.plugFile = InConfigFolder(configPath, plugPath);
    }
    std::string lookPath;
    if (reader.Text("look_file", lookPath) && !lookPath.empty()) {
        files.lookFile = InConfigFolder(configPath, lookPath);
    }
    return files;
}

bool SaveDemoState(const std::string& statePath, Model& model, int index) {
    const Bridge* bridge = model.FindBridge(index);
    if (bridge == nullptr) {
        return false;
    }
    const Controller& controller = bridge->controller;
    std::ostringstream out;
    out << "# State of the virtual controller, rewritten whenever it changes.\n"
        << "mode = " << (controller.Mode() == SIM_MODE_APP ? "app" : "boot") << '\n'
        << "start_pending = " << (controller.StartPending() ? 1 : 0) << '\n';
    WriteDeviceInfo(out, "boot.", controller.DeviceInfo(SIM_MODE_BOOT));
    WriteDeviceInfo(out, "app.", controller.DeviceInfo(SIM_MODE_APP));
    out << "flash_end = " << controller.FlashEnd() << '\n' << "flash = ";
    static const char kDigits[] = "0123456789abcdef";
    // Only the bytes below the flash end are written, as SetFlash fills the rest with zeros on
    // loading. The high half of a byte comes first, so 0x3A becomes "3a", the order ParseHex
    // expects.
    for (unsigned i = 0; i < controller.FlashEnd(); ++i) {
        const uint8_t byte = controller.Flash()[i];
        out << kDigits[byte >> 4] << kDigits[byte & 0x0F];
    }
    out << '\n';

    // Written beside and renamed over, so that a killed run leaves the old state whole.
    const std::string temporary = statePath + ".tmp";
    {
        // The inner block closes the file before the rename, which some platforms refuse for an
        // open file. The explicit flush brings a late write error to light while the old state is
        // still in place.
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file || !(file << out.str()) || !file.flush()) {
            Warn(statePath, "cannot write the state file");
            return false;
        }
    }
    std::error_code error;
    // The error_code form reports failure without throwing, so the caller gets false and the
    // previous state file is still there to load.
    std::filesystem::rename(temporary, statePath, error);
    if (error) {
        Warn(statePath, "cannot replace the state file");
        return false;
    }
    return true;
}

}  // namespace sim
