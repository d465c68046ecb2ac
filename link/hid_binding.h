// The HID library (hidapi), bound at run time by its soname through the
// loader's normal search, so that LD_LIBRARY_PATH can put another library
// with the same soname in its place. Never unloaded once bound.
#pragma once

#include <hidapi/hidapi.h>

#include <string>

#include "result.h"

struct HidApi {
    decltype(&hid_init) init = nullptr;
    decltype(&hid_enumerate) enumerate = nullptr;
    decltype(&hid_free_enumeration) freeEnumeration = nullptr;
    decltype(&hid_open_path) openPath = nullptr;
    // Optional (hidapi 0.13 and later): nullptr when the library lacks it.
    decltype(&hid_get_device_info) getDeviceInfo = nullptr;
    decltype(&hid_get_manufacturer_string) getManufacturerString = nullptr;
    decltype(&hid_get_product_string) getProductString = nullptr;
    decltype(&hid_send_feature_report) sendFeatureReport = nullptr;
    decltype(&hid_get_feature_report) getFeatureReport = nullptr;
    decltype(&hid_close) close = nullptr;
};

// 0 bound; 1 the library cannot be loaded; 2 an entry point is missing (the
// next call tries again).
LinkResult BindHidLibrary();
// The entry points; valid after BindHidLibrary() returned 0.
const HidApi& BoundHid();
// The file name of the HID library on this platform, as texts show it.
const char* HidLibraryName();

// Used by tests: bind the library `nameOrPath` from now on (nullptr: the
// platform's own name). Forgets the binding; nothing is unloaded.
void SetHidLibraryName(const char* nameOrPath);
bool HidLibraryNameIsDefault();
