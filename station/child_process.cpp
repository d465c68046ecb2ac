// What a child's output becomes, whatever the system: lines of its standard
// output, the tail of its standard error; and a child left behind stopped.
#include "station/child_process.h"

namespace {

// What is kept of a child's standard error: enough for the last few lines.
constexpr std::size_t kErrorTailBytes = 2048;
// How long one wait for a stopping child's output may last.
constexpr int kDrainWaitMs = 100;

}  // namespace

void ChildProcess::TakeOutput(std::string_view bytes, std::vector<std::string>& lines) {
    pendingOut_.append(bytes);
    for (std::size_t end = pendingOut_.find('\n'); end != std::string::npos;
         end = pendingOut_.find('\n')) {
        lines.push_back(pendingOut_.substr(0, end));
        pendingOut_.erase(0, end + 1);
    }
}

void ChildProcess::TakeError(std::string_view bytes) {
    errorTail_.append(bytes);
    if (errorTail_.size() > kErrorTailBytes) {
        errorTail_.erase(0, errorTail_.size() - kErrorTailBytes);
    }
}

void ChildProcess::TakeLastLine(std::vector<std::string>& lines) {
    if (!pendingOut_.empty()) {
        lines.push_back(pendingOut_);
        pendingOut_.clear();
    }
}

void ChildProcess::StopAndDrain() {
    if (!Running()) {
        return;
    }
    // The parent is leaving early: the child stops as at Ctrl+C, before its
    // next chunk, and is not left behind. Its output is read to the end
    // meanwhile: a closed pipe would end it at its next line, mid-update.
    AskToStop();
    std::vector<std::string> ignored;
    while (!OutputEnded()) {
        WaitForOutput(OutputFds(), kDrainWaitMs);
        ReadOutput(ignored);
        ignored.clear();
    }
    Wait();
}
