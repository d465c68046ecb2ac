#include <dlfcn.h>

#include "link/hid_binding.h"
#include "link/link_state.h"

namespace {

// Looks `name` up in `library` and stores it in `entry`; false when missing.
template <typename F>
bool Resolve(void* library, const char* name, F& entry) {
    entry = reinterpret_cast<F>(dlsym(library, name));
    return entry != nullptr;
}

}  // namespace

LinkResult BindHidLibrary() {
    LinkState& link = LinkRunState();
    if (link.bound) {
        return LinkResult::kOk;
    }
    // By soname, through the loader's normal search, so that LD_LIBRARY_PATH
    // can put the virtual controller in its place. A library that is already
    // loaded is found again; the handle is never closed, so the library stays
    // loaded to the end.
    void* library = dlopen(link.libraryName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return LinkResult::kNoLibrary;
    }
    HidApi found;
    // Only entry points that hidapi 0.10 has are required, so that the older
    // hidapi of long-term-support systems works too. Resolve every required
    // one, then judge.
    bool complete = true;
    complete &= Resolve(library, "hid_init", found.init);
    complete &= Resolve(library, "hid_enumerate", found.enumerate);
    complete &= Resolve(library, "hid_free_enumeration", found.freeEnumeration);
    complete &= Resolve(library, "hid_open_path", found.openPath);
    complete &= Resolve(library, "hid_get_manufacturer_string", found.getManufacturerString);
    complete &= Resolve(library, "hid_get_product_string", found.getProductString);
    complete &= Resolve(library, "hid_send_feature_report", found.sendFeatureReport);
    complete &= Resolve(library, "hid_get_feature_report", found.getFeatureReport);
    complete &= Resolve(library, "hid_close", found.close);
    if (!complete) {
        return LinkResult::kNoFunction;
    }
    // Since hidapi 0.13; without it the enumeration's own IDs are used.
    Resolve(library, "hid_get_device_info", found.getDeviceInfo);
    Resolve(library, "hid_error", found.error);
    link.hid = found;
    link.bound = true;
    // hidapi initialises itself on first use as well; this makes it explicit
    // and happens once per binding.
    link.hid.init();
    return LinkResult::kOk;
}

HidLibraryFacts DescribeHidLibrary() {
    HidLibraryFacts facts;
    if (BindHidLibrary() != LinkResult::kOk) {
        return facts;
    }
    facts.found = true;
    Dl_info where{};
    if (dladdr(reinterpret_cast<void*>(BoundHid().init), &where) != 0 &&
        where.dli_fname != nullptr) {
        facts.file = where.dli_fname;
    }
    // Since hidapi 0.10.1; looked up by the loaded library's own handle.
    void* library = dlopen(LinkRunState().libraryName.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (library != nullptr) {
        const char* (*versionText)() = nullptr;
        if (Resolve(library, "hid_version_str", versionText)) {
            const char* text = versionText();
            facts.version = text != nullptr ? text : "";
        }
        dlclose(library);
    }
    return facts;
}
