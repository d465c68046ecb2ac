#include "link/hid_binding.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

#if defined(_WIN32)
constexpr const char* kDefaultHidLibrary = "hidapi.dll";
#elif defined(__APPLE__)
constexpr const char* kDefaultHidLibrary = "libhidapi.0.dylib";
#else
// By soname, through the loader's normal search, so that LD_LIBRARY_PATH can
// put the virtual controller in its place.
constexpr const char* kDefaultHidLibrary = "libhidapi-hidraw.so.0";
#endif

std::string libraryName = kDefaultHidLibrary;
bool bound = false;
HidApi api;

#if defined(_WIN32)
using LibraryHandle = HMODULE;
LibraryHandle LoadHidLibrary(const char* name) {
    return LoadLibraryA(name);
}
template <typename F>
bool Resolve(LibraryHandle library, const char* name, F& entry) {
    entry = reinterpret_cast<F>(GetProcAddress(library, name));
    return entry != nullptr;
}
#else
using LibraryHandle = void*;
LibraryHandle LoadHidLibrary(const char* name) {
    return dlopen(name, RTLD_NOW | RTLD_LOCAL);
}
// Looks `name` up in `library` and stores it in `entry`; false when missing.
template <typename F>
bool Resolve(LibraryHandle library, const char* name, F& entry) {
    entry = reinterpret_cast<F>(dlsym(library, name));
    return entry != nullptr;
}
#endif

}  // namespace

LinkResult BindHidLibrary() {
    if (bound) {
        return kLinkOk;
    }
    // A library that is already loaded is found again by the loader; the
    // handle is never closed, so the library stays loaded to the end.
    LibraryHandle library = LoadHidLibrary(libraryName.c_str());
    if (library == nullptr) {
        return kLinkNoLibrary;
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
        return kLinkNoFunction;
    }
    // Since hidapi 0.13; without it the enumeration's own IDs are used.
    Resolve(library, "hid_get_device_info", found.getDeviceInfo);
    api = found;
    bound = true;
    // hidapi initialises itself on first use as well; this makes it explicit
    // and happens once per binding.
    api.init();
    return kLinkOk;
}

const HidApi& BoundHid() {
    return api;
}

const char* HidLibraryName() {
    return libraryName.c_str();
}

void SetHidLibraryName(const char* nameOrPath) {
    libraryName = nameOrPath != nullptr ? nameOrPath : kDefaultHidLibrary;
    bound = false;
    api = HidApi{};
}

bool HidLibraryNameIsDefault() {
    return libraryName == kDefaultHidLibrary;
}
