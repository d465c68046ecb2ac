#include "link/hid_binding.h"
#include "link/hid_windows.h"
#include "link/link_state.h"

LinkResult BindHidLibrary() {
    LinkState& link = LinkRunState();
    if (link.bound) {
        return LinkResult::kOk;
    }
    HidApi found;
    std::string file;
    const LinkResult bound = BindWindowsHid(link.libraryName, found, file);
    if (bound != LinkResult::kOk) {
        return bound;
    }
    link.hid = found;
    link.bound = true;
    return LinkResult::kOk;
}

HidLibraryFacts DescribeHidLibrary() {
    HidLibraryFacts facts;
    if (BindHidLibrary() != LinkResult::kOk) {
        return facts;
    }
    facts.found = true;
    // The system's HID library keeps no version of its own.
    HidApi unused;
    [[maybe_unused]] const LinkResult again =
        BindWindowsHid(LinkRunState().libraryName, unused, facts.file);
    return facts;
}
