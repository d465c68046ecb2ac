// What both systems' bindings share: the bound table, the library's name.
#include "link/hid_binding.h"

#include "link/link_state.h"

const HidApi& BoundHid() {
    return LinkRunState().hid;
}

const char* HidLibraryName() {
    return LinkRunState().libraryName.c_str();
}

void SetHidLibraryName(const char* nameOrPath) {
    LinkState& link = LinkRunState();
    link.libraryName = nameOrPath != nullptr ? nameOrPath : kHidLibrarySoname;
    link.bound = false;
    link.hid = HidApi{};
}
