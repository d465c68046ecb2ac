/*
 * Keeps a scratch folder from which a touchflash-cli process takes its simulated controller, and
 * reads back what was left there. The constructor writes controller.conf, and the entry from
 * Environment() has to reach the launched process for it to use that file. AddLines and WritePlugs
 * change the set-up afterwards. LookLines parses the look file for the counting and listing
 * methods, while State parses a bridge's state file and Flash decodes one value of it. Nothing is
 * cached, so a result shows what the files held at that call.
 */
#include "tests/cli/virtual_controller.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "sim/ldr_file.h"

namespace {

// The names state.txt and looks.txt stand again in State and LookLines; a test that overrides
// state_file or look_file moves the file away from those readers.
const char* const kDefaults[] = {
    "state_file = state.txt", "start_mode = boot",     "restart_ms = 50",
    "idle_start_ms = 300",    "look_file = looks.txt",
};

}  // namespace

VirtualController::VirtualController(const std::vector<std::string>& lines) {
    // The stream closes when the constructor ends, so the configuration is complete before a
    // process can be started with it.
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
    // Append mode keeps the lines already there; without it the defaults would be lost.
    std::ofstream config(folder_.Path() / "controller.conf", std::ios::app);
    for (const std::string& line : lines) {
        config << line << '\n';
    }
}

void VirtualController::WritePlugs(const std::string& lines) const {
    // Written beside and renamed over: a program never reads half of it.
    const std::filesystem::path plugs = folder_.Path() / "plugs.txt";
    // The unnamed stream is destroyed at the end of this statement, so the text is flushed and
    // closed before the rename.
    std::ofstream(plugs.string() + ".new") << lines;
    std::filesystem::rename(plugs.string() + ".new", plugs);
}

std::vector<std::vector<std::string>> VirtualController::LookLines(pid_t pid) const {
    std::vector<std::vector<std::string>> lines;
    std::ifstream file(folder_.Path() / "looks.txt");
    const std::string own = std::to_string(pid);
    for (std::string line; std::getline(file, line);) {
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string word; in >> word;) {
            words.push_back(word);
        }
        // The first word is the process id and at least one more must follow, so callers may read
        // words[0] of a result unchecked. For pid 812, "812 found 0 2" becomes {"found", "0",
        // "2"}.
        if (words.size() >= 2 && (pid <= 0 || words[0] == own)) {
            lines.emplace_back(words.begin() + 1, words.end());
        }
    }
    return lines;
}

std::vector<std::set<int>> VirtualController::Looks(pid_t pid) const {
    std::vector<std::set<int>> looks;
    for (const std::vector<std::string>& words : LookLines(pid)) {
        if (words[0] != "found") {
            continue;
        }
        // Added before the indices are read, so a look that found no bridge still counts, as an
        // empty set.
        std::set<int>& found = looks.emplace_back();
        for (std::size_t i = 1; i < words.size(); ++i) {
            found.insert(std::stoi(words[i]));
        }
    }
    return looks;
}

int VirtualController::RefusedOpens(int bridge) const {
    const std::vector<std::string> refused = {"open", std::to_string(bridge), "refused"};
    int count = 0;
    for (const std::vector<std::string>& words : LookLines(0)) {
        // The whole line must be equal: a further word after "refused" would keep it from
        // counting.
        count += words == refused ? 1 : 0;
    }
    return count;
}

int VirtualController::Opens(int bridge) const {
    int count = 0;
    for (const std::vector<std::string>& words : LookLines(0)) {
        // Two matching words are enough, so {"open", "1"} and {"open", "1", "refused"} both count
        // for bridge 1.
        count += words.size() >= 2 && words[0] == "open" && words[1] == std::to_string(bridge);
    }
    return count;
}

int VirtualController::PlugReads(pid_t pid) const {
    const std::vector<std::string> read = {"plugs", "read"};
    int count = 0;
    for (const std::vector<std::string>& words : LookLines(pid)) {
        count += words == read ? 1 : 0;
    }
    return count;
}

std::map<std::string, std::string> VirtualController::State(int bridge) const {
    std::map<std::string, std::string> state;
    std::ifstream file(folder_.Path() /
                       (bridge == 0 ? "state.txt" : "state" + std::to_string(bridge) + ".txt"));
    std::string line;
    while (std::getline(file, line)) {
        const std::size_t equals = line.find(" = ");
        if (!line.empty() && line[0] != '#' && equals != std::string::npos) {
            // The 3 skips " = ". The split is at the first one, so "a = b = c" gives key "a" and
            // value "b = c"; a repeated key keeps its last value.
            state[line.substr(0, equals)] = line.substr(equals + 3);
        }
    }
    return state;
}

std::vector<uint8_t> VirtualController::Flash(int bridge) const {
    // A missing file or key gives an empty string here, and so an empty flash.
    const std::string hex = State(bridge)["flash"];
    std::vector<uint8_t> flash;
    // Two hex digits make one byte: "0aff" gives 10 and 255. An odd digit at the end is left out.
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
    // The same version goes into the header and into the data, so the file's claim and what the
    // controller runs afterwards agree.
    contents.data = FirmwareData(version, dataSize);
    return sim::BuildLdrFile(contents);
}
