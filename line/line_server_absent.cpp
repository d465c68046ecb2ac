// A build without libpq (TOUCHFLASH_SERVER off): every step says so.
#include "line/line_server.h"

namespace {

// Sets only `unsupported`, so a caller can tell this from a server that is away.
LineResult Unsupported() {
    return {"this build of touchflash has no server support", false, true};
}

}  // namespace

// Empty but needed: the unique_ptr member can be destroyed only with a complete type.
struct LineServer::Connection {};

bool ServerSupported() {
    return false;
}

LineServer::LineServer() = default;
LineServer::~LineServer() = default;

std::string ShownServer(const std::string&) {
    return "-";
}

LineResult LineServer::Connect(const std::string&) {
    return Unsupported();
}

LineResult LineServer::Send(std::span<const UpdateRecord>) {
    return Unsupported();
}

// The callback is never called.
LineResult LineServer::ForEach(const HistoryQuery&,
                               const std::function<bool(const UpdateRecord&)>&) {
    return Unsupported();
}

// Leaves the caller's stats untouched.
LineResult LineServer::ComputeStats(const HistoryQuery&, HistoryStats&) {
    return Unsupported();
}
