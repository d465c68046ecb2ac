#include "link/hid_windows.h"

// windows.h first: the HID and SetupAPI headers need its types.
// clang-format off
#include <windows.h>
#include <setupapi.h>
#include <hidsdi.h>
// clang-format on

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "base/wide_text.h"

// The handle hidapi's interface names: the open interface and what was read
// of it when it was opened.
struct hid_device_ {
    HANDLE handle = INVALID_HANDLE_VALUE;
    hid_device_info* info = nullptr;
    std::wstring lastError;
};

namespace {

// HID.DLL's and SetupAPI's functions the link uses.
struct WindowsHid {
    decltype(&HidD_GetHidGuid) getHidGuid = nullptr;
    decltype(&HidD_GetAttributes) getAttributes = nullptr;
    decltype(&HidD_GetManufacturerString) getManufacturerString = nullptr;
    decltype(&HidD_GetProductString) getProductString = nullptr;
    decltype(&HidD_GetSerialNumberString) getSerialNumberString = nullptr;
    decltype(&HidD_GetFeature) getFeature = nullptr;
    decltype(&HidD_SetFeature) setFeature = nullptr;
    decltype(&HidD_GetNumInputBuffers) getNumInputBuffers = nullptr;
    decltype(&HidD_SetNumInputBuffers) setNumInputBuffers = nullptr;
    decltype(&SetupDiGetClassDevsW) getClassDevs = nullptr;
    decltype(&SetupDiEnumDeviceInterfaces) enumDeviceInterfaces = nullptr;
    decltype(&SetupDiGetDeviceInterfaceDetailW) getDeviceInterfaceDetail = nullptr;
    decltype(&SetupDiDestroyDeviceInfoList) destroyDeviceInfoList = nullptr;
};

// The bound functions, set once by BindWindowsHid: hidapi's entry points,
// whose shape the link's table has, take no context of their own.
WindowsHid bound;
// The text of the last failure that no open device owns (a failed open).
std::wstring lastOpenError;

// As many wide units as a HID string query is given (the system's limit is
// 126 units plus the end).
constexpr std::size_t kStringUnits = 128;
// Input reports the system keeps for the interface: the link reads feature
// reports alone, so the smallest the system allows.
constexpr ULONG kInputBuffers = 2;

template <typename F>
bool Resolve(HMODULE library, const char* name, F& entry) {
    entry = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(library, name)));
    return entry != nullptr;
}

std::wstring SystemErrorText(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = length > 0 && text != nullptr ? std::wstring(text, length) : L"";
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r')) {
        message.pop_back();
    }
    return message;
}

// The system's reason for a failed open, as the link reads it from errno.
int ErrnoOf(DWORD error) {
    switch (error) {
        case ERROR_SHARING_VIOLATION:
        case ERROR_BUSY:
            return EBUSY;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_DEVICE_NOT_CONNECTED:
        case ERROR_DEV_NOT_EXIST:
            return ENOENT;
        default:
            return EACCES;
    }
}

wchar_t* CopyOfWide(const wchar_t* text) {
    const std::size_t units = std::wcslen(text) + 1;
    auto* copy = static_cast<wchar_t*>(std::calloc(units, sizeof(wchar_t)));
    if (copy != nullptr) {
        std::wmemcpy(copy, text, units);
    }
    return copy;
}

// A string query of `handle`; empty when the device has no such string.
wchar_t* QueryString(BOOLEAN(__stdcall* query)(HANDLE, PVOID, ULONG), HANDLE handle) {
    wchar_t text[kStringUnits] = {};
    if (query == nullptr || !query(handle, text, sizeof(text) - sizeof(wchar_t))) {
        text[0] = 0;
    }
    return CopyOfWide(text);
}

void FreeInfo(hid_device_info* info) {
    while (info != nullptr) {
        hid_device_info* next = info->next;
        std::free(info->path);
        std::free(info->serial_number);
        std::free(info->manufacturer_string);
        std::free(info->product_string);
        std::free(info);
        info = next;
    }
}

// The listing entry of the interface at `path`, opened for queries alone (no
// access asked, so an interface another program holds is listed too); nullptr
// when it cannot be asked or has other IDs (0: any).
hid_device_info* DescribeInterface(const std::wstring& path, unsigned short vendorId,
                                   unsigned short productId) {
    HANDLE query = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    if (query == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    HIDD_ATTRIBUTES attributes{};
    attributes.Size = sizeof(attributes);
    hid_device_info* info = nullptr;
    if (bound.getAttributes(query, &attributes) &&
        (vendorId == 0 || attributes.VendorID == vendorId) &&
        (productId == 0 || attributes.ProductID == productId)) {
        info = static_cast<hid_device_info*>(std::calloc(1, sizeof(hid_device_info)));
    }
    if (info != nullptr) {
        const std::string utf8 = WideToUtf8Text(path);
        info->path = static_cast<char*>(std::calloc(utf8.size() + 1, 1));
        if (info->path != nullptr) {
            std::memcpy(info->path, utf8.c_str(), utf8.size() + 1);
        }
        info->vendor_id = attributes.VendorID;
        info->product_id = attributes.ProductID;
        info->release_number = attributes.VersionNumber;
        info->serial_number = QueryString(bound.getSerialNumberString, query);
        info->manufacturer_string = QueryString(bound.getManufacturerString, query);
        info->product_string = QueryString(bound.getProductString, query);
        info->interface_number = -1;
        info->bus_type = HID_API_BUS_USB;
    }
    CloseHandle(query);
    return info;
}

int Init() {
    return 0;
}

hid_device_info* Enumerate(unsigned short vendorId, unsigned short productId) {
    GUID hidGuid{};
    bound.getHidGuid(&hidGuid);
    HDEVINFO set =
        bound.getClassDevs(&hidGuid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    hid_device_info* first = nullptr;
    hid_device_info** tail = &first;
    SP_DEVICE_INTERFACE_DATA entry{};
    entry.cbSize = sizeof(entry);
    for (DWORD index = 0; bound.enumDeviceInterfaces(set, nullptr, &hidGuid, index, &entry);
         ++index) {
        DWORD size = 0;
        bound.getDeviceInterfaceDetail(set, &entry, nullptr, 0, &size, nullptr);
        if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) {
            continue;
        }
        std::vector<unsigned char> buffer(size);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        if (!bound.getDeviceInterfaceDetail(set, &entry, detail, size, nullptr, nullptr)) {
            continue;
        }
        if (hid_device_info* info = DescribeInterface(detail->DevicePath, vendorId, productId)) {
            *tail = info;
            tail = &info->next;
        }
    }
    bound.destroyDeviceInfoList(set);
    return first;
}

void FreeEnumeration(hid_device_info* list) {
    FreeInfo(list);
}

// Opened without sharing: while this program has the bridge, another one's
// open fails with a sharing violation, which the link reports as in use.
hid_device* OpenPath(const char* path) {
    const std::wstring wide = Utf8ToWide(path != nullptr ? path : "");
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        lastOpenError = SystemErrorText(error);
        errno = ErrnoOf(error);
        return nullptr;
    }
    ULONG buffers = 0;
    if (bound.getNumInputBuffers(handle, &buffers) && buffers > kInputBuffers) {
        bound.setNumInputBuffers(handle, kInputBuffers);
    }
    auto device = std::make_unique<hid_device_>();
    device->handle = handle;
    device->info = DescribeInterface(wide, 0, 0);
    return device.release();
}

hid_device_info* GetDeviceInfo(hid_device* device) {
    return device->info;
}

int CopyString(BOOLEAN(__stdcall* query)(HANDLE, PVOID, ULONG), hid_device* device, wchar_t* text,
               size_t units) {
    if (units == 0) {
        return -1;
    }
    std::wmemset(text, 0, units);
    const auto bytes =
        static_cast<ULONG>(std::min<size_t>(units - 1, kStringUnits) * sizeof(wchar_t));
    if (!query(device->handle, text, bytes)) {
        device->lastError = SystemErrorText(GetLastError());
        return -1;
    }
    text[units - 1] = 0;
    return 0;
}

int GetManufacturerString(hid_device* device, wchar_t* text, size_t units) {
    return CopyString(bound.getManufacturerString, device, text, units);
}

int GetProductString(hid_device* device, wchar_t* text, size_t units) {
    return CopyString(bound.getProductString, device, text, units);
}

int SendFeatureReport(hid_device* device, const unsigned char* data, size_t length) {
    if (!bound.setFeature(device->handle, const_cast<unsigned char*>(data),
                          static_cast<ULONG>(length))) {
        device->lastError = SystemErrorText(GetLastError());
        return -1;
    }
    return static_cast<int>(length);
}

int GetFeatureReport(hid_device* device, unsigned char* data, size_t length) {
    if (!bound.getFeature(device->handle, data, static_cast<ULONG>(length))) {
        device->lastError = SystemErrorText(GetLastError());
        return -1;
    }
    return static_cast<int>(length);
}

void Close(hid_device* device) {
    if (device == nullptr) {
        return;
    }
    CloseHandle(device->handle);
    FreeInfo(device->info);
    // Made by OpenPath's make_unique, handed to the link as hidapi's handle.
    std::unique_ptr<hid_device_> owned(device);
}

const wchar_t* Error(hid_device* device) {
    return device != nullptr ? device->lastError.c_str() : lastOpenError.c_str();
}

}  // namespace

LinkResult BindWindowsHid(const std::string& libraryName, HidApi& table, std::string& file) {
    // By name, through the loader's normal search: the program's folder
    // comes first, so a HID.DLL and SETUPAPI.DLL beside the program (the
    // virtual controller) take the system's place. Never unloaded.
    HMODULE hid = LoadLibraryW(Utf8ToWide(libraryName).c_str());
    HMODULE setup = LoadLibraryW(L"SETUPAPI.DLL");
    if (hid == nullptr || setup == nullptr) {
        return LinkResult::kNoLibrary;
    }
    WindowsHid found;
    bool complete = true;
    complete &= Resolve(hid, "HidD_GetHidGuid", found.getHidGuid);
    complete &= Resolve(hid, "HidD_GetAttributes", found.getAttributes);
    complete &= Resolve(hid, "HidD_GetManufacturerString", found.getManufacturerString);
    complete &= Resolve(hid, "HidD_GetProductString", found.getProductString);
    complete &= Resolve(hid, "HidD_GetSerialNumberString", found.getSerialNumberString);
    complete &= Resolve(hid, "HidD_GetFeature", found.getFeature);
    complete &= Resolve(hid, "HidD_SetFeature", found.setFeature);
    complete &= Resolve(hid, "HidD_GetNumInputBuffers", found.getNumInputBuffers);
    complete &= Resolve(hid, "HidD_SetNumInputBuffers", found.setNumInputBuffers);
    complete &= Resolve(setup, "SetupDiGetClassDevsW", found.getClassDevs);
    complete &= Resolve(setup, "SetupDiEnumDeviceInterfaces", found.enumDeviceInterfaces);
    complete &= Resolve(setup, "SetupDiGetDeviceInterfaceDetailW", found.getDeviceInterfaceDetail);
    complete &= Resolve(setup, "SetupDiDestroyDeviceInfoList", found.destroyDeviceInfoList);
    if (!complete) {
        return LinkResult::kNoFunction;
    }
    bound = found;
    wchar_t where[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(hid, where, MAX_PATH);
    file = length > 0 && length < MAX_PATH ? WideToUtf8Text(where) : libraryName;

    table = HidApi{};
    table.init = Init;
    table.enumerate = Enumerate;
    table.freeEnumeration = FreeEnumeration;
    table.openPath = OpenPath;
    table.getDeviceInfo = GetDeviceInfo;
    table.getManufacturerString = GetManufacturerString;
    table.getProductString = GetProductString;
    table.sendFeatureReport = SendFeatureReport;
    table.getFeatureReport = GetFeatureReport;
    table.close = Close;
    table.error = Error;
    return LinkResult::kOk;
}
