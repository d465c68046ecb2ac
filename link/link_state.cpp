#include "link/link_state.h"

#include <utility>

#include "link/stop_request.h"

LinkState& LinkRunState() {
    static LinkState state;
    return state;
}

void ResetLinkState() {
    LinkState& link = LinkRunState();
    if (link.handle != nullptr) {
        link.closeHandle(link.handle);
    }
    LinkState fresh;
    // A bound library is never unloaded: its binding is kept.
    if (link.libraryName == fresh.libraryName) {
        fresh.bound = link.bound;
        fresh.hid = link.hid;
    }
    // The bridge's lock is released with the state moved over it.
    link = std::move(fresh);
    ClearFirmwareStop();
}
