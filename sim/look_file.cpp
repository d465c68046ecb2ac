#include "sim/look_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace sim {

namespace {

// The bridge whose path is `path`, or -1.
int BridgeAt(const Model& model, const char* path) {
    for (int i = 0; i < model.BridgeCount(); ++i) {
        if (path != nullptr && model.BridgePath(i) == path) {
            return i;
        }
    }
    return -1;
}

// One write to a file opened for appending: the lines of several processes
// never mix.
void AppendLine(const std::string& file, const std::string& words) {
    const std::string line = std::to_string(::getpid()) + " " + words + "\n";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;  // a test waiting on the file sees nothing and says so
    }
    [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
    ::close(fd);
}

}  // namespace

void NoteFound(const std::string& file, const Model& model, const hid_device_info* found) {
    std::string words = "found";
    for (const hid_device_info* entry = found; entry != nullptr; entry = entry->next) {
        const int bridge = BridgeAt(model, entry->path);
        if (bridge >= 0) {
            words += ' ';
            words += std::to_string(bridge);
        }
    }
    AppendLine(file, words);
}

void NoteOpen(const std::string& file, const Model& model, const char* path, bool opened) {
    const int bridge = BridgeAt(model, path);
    if (bridge >= 0) {
        AppendLine(file, "open " + std::to_string(bridge) + (opened ? " opened" : " refused"));
    }
}

void NotePlugsRead(const std::string& file) {
    AppendLine(file, "plugs read");
}

}  // namespace sim
