#include "tests/cli/virtual_controller.h"

#include <filesystem>
#include <fstream>

#include "sim/ldr_file.h"

namespace {

const char* const kDefaults[] = {
    "state_file = state.txt",
    "start_mode = boot",
    "restart_ms = 50",
    "idle_start_ms = 300",
};

}  // namespace

VirtualController::VirtualController(const std::vector<std::string>& lines) {
    std::ofstream config(folder_.Path() / "controller.conf");
    for (const char* line : kDefaults) {
        config << line << '\n';
    }
    // Later lines win over the defaults above.
    for (const std::string& line : lines) {
        config << line << '\n';
    }
}

std::string VirtualController::Environment() const {
    return "TOUCHFLASH_SIM_CONFIG=" + (folder_.Path() / "controller.conf").string();
}

std::string VirtualController::WriteFile(const std::string& name,
                                         const std::vector<uint8_t>& bytes) const {
    return folder_.Write(name, bytes);
}

std::string VirtualController::FolderFile(const std::string& name) const {
    return (folder_.Path() / name).string();
}

void VirtualController::AddLines(const std::vector<std::string>& lines) const {
    std::ofstream config(folder_.Path() / "controller.conf", std::ios::app);
    for (const std::string& line : lines) {
        config << line << '\n';
    }
}

void VirtualController::WritePlugs(const std::string& lines) const {
    // Written beside and renamed over: a program never reads half of it.
    const std::filesystem::path plugs = folder_.Path() / "plugs.txt";
    std::ofstream(plugs.string() + ".new") << lines;
    std::filesystem::rename(plugs.string() + ".new", plugs);
}

std::map<std::string, std::string> VirtualController::State(int bridge) const {
    std::map<std::string, std::string> state;
    std::ifstream file(folder_.Path() /
                       (bridge == 0 ? "state.txt" : "state" + std::to_string(bridge) + ".txt"));
    std::string line;
    while (std::getline(file, line)) {
        const std::size_t equals = line.find(" = ");
        if (!line.empty() && line[0] != '#' && equals != std::string::npos) {
            state[line.substr(0, equals)] = line.substr(equals + 3);
        }
    }
    return state;
}

std::vector<uint8_t> VirtualController::Flash(int bridge) const {
    const std::string hex = State(bridge)["flash"];
    std::vector<uint8_t> flash;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        flash.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return flash;
}

std::vector<uint8_t> FirmwareData(uint16_t version, std::size_t dataSize) {
    return sim::MarkedFirmwareData(version, dataSize);
}

std::vector<uint8_t> FirmwareFile(uint16_t version, std::size_t dataSize, uint32_t serialNumber,
                                  uint8_t productCode) {
    sim::LdrContents contents;
    contents.serialNumber = serialNumber;
    contents.appVersion = version;
    contents.productCode = productCode;
    contents.data = FirmwareData(version, dataSize);
    return sim::BuildLdrFile(contents);
}
