// The virtual controller as a stand-in HID.DLL: the nine HidD_ functions the
// program binds, over the model. The program opens a bridge with CreateFileW
// on the path SetupAPI lists, which no DLL can intercept: each bridge is a
// real, empty file in a folder of the stand-in's own (its interface file),
// so that the system itself refuses a second program's open while one has
// it (the exclusive open), and a handle is told by the file it names. The
// stand-in SETUPAPI.DLL (sim/setupapi_exports.cpp) lists those files through
// sim_interface_paths.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "sim/instance.h"

using sim::BridgeString;
using sim::ModelAccess;

namespace {

// The GUID of the stand-in's interfaces: its own, so that nothing of the
// system's device classes is listed with it.
constexpr GUID kSimInterfaceGuid = {
    0x7f1c2a10, 0x5d3e, 0x4b6a, {0x9c, 0x21, 0x2e, 0x15, 0x70, 0x20, 0x15, 0xff}};

// The interface files' folder: beside the configuration (so that every
// process of one test sees the same files), else one of this process's own
// in the temporary folder.
std::filesystem::path InterfaceFolder() {
    static const std::filesystem::path folder = [] {
        const wchar_t* config = _wgetenv(L"TOUCHFLASH_SIM_CONFIG");
        std::filesystem::path chosen;
        if (config != nullptr && config[0] != 0) {
            chosen = std::filesystem::path(config);
            chosen += L".interfaces";
        } else {
            chosen = std::filesystem::temp_directory_path() /
                     (L"touchflash-sim-" + std::to_wstring(GetCurrentProcessId()));
        }
        std::error_code error;
        std::filesystem::create_directories(chosen, error);
        return chosen;
    }();
    return folder;
}

std::filesystem::path InterfaceFile(int bridge) {
    return InterfaceFolder() / (L"bridge" + std::to_wstring(bridge));
}

// The bridge whose interface file `handle` names, or -1.
int BridgeOfHandle(HANDLE handle) {
    wchar_t name[MAX_PATH * 2] = {};
    const DWORD length =
        GetFinalPathNameByHandleW(handle, name, MAX_PATH * 2, FILE_NAME_NORMALIZED);
    if (length == 0 || length >= MAX_PATH * 2) {
        return -1;
    }
    const std::wstring file = std::filesystem::path(name).filename().wstring();
    if (file.rfind(L"bridge", 0) != 0 || file.size() != 7 || file[6] < L'0' || file[6] > L'9') {
        return -1;
    }
    return file[6] - L'0';
}

// The model's device behind each handle the program asked through; a handle
// is told again by its file at every call, as the system reuses the numbers.
struct OpenInterface {
    int bridge = -1;
    hid_device* device = nullptr;
};
std::map<HANDLE, OpenInterface> openInterfaces;

// The model's device for `handle`, opened on first use; nullptr (with the
// system's last error set) when the handle names no bridge that can be opened.
hid_device* DeviceOf(ModelAccess& model, HANDLE handle) {
    const int bridge = BridgeOfHandle(handle);
    if (bridge < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    OpenInterface& open = openInterfaces[handle];
    if (open.device != nullptr && open.bridge == bridge &&
        model->DeviceInfo(open.device) != nullptr) {
        return open.device;
    }
    if (open.device != nullptr) {
        model->Close(open.device);
    }
    const std::string path = model->BridgePath(bridge);
    open.bridge = bridge;
    open.device = model->OpenPath(path.c_str());
    model.NoteOpen(path.c_str(), open.device != nullptr);
    if (open.device == nullptr) {
        SetLastError(ERROR_DEVICE_NOT_CONNECTED);
    }
    return open.device;
}

// A failed exchange forgets the handle's device: after an unplug the same
// handle number may come back for a bridge plugged in again.
void Forget(ModelAccess& model, HANDLE handle) {
    const auto found = openInterfaces.find(handle);
    if (found != openInterfaces.end()) {
        if (found->second.device != nullptr) {
            model->Close(found->second.device);
        }
        openInterfaces.erase(found);
    }
    SetLastError(ERROR_GEN_FAILURE);
}

BOOLEAN ReadString(HANDLE handle, BridgeString which, PVOID buffer, ULONG bytes) {
    ModelAccess model;
    if (bytes < sizeof(wchar_t)) {
        return FALSE;
    }
    const sim::Bridge* bridge = model->FindBridge(BridgeOfHandle(handle));
    if (bridge != nullptr && bridge->Plugged() && !bridge->identity.openable) {
        // The system reads a device's strings from its description: also
        // those of a device the user may not open.
        const sim::BridgeIdentity& identity = bridge->identity;
        const std::wstring& text = which == BridgeString::Manufacturer ? identity.manufacturer
                                   : which == BridgeString::Product    ? identity.product
                                                                       : identity.serialNumber;
        const std::size_t units = std::min<std::size_t>(text.size(), bytes / sizeof(wchar_t) - 1);
        std::memcpy(buffer, text.data(), units * sizeof(wchar_t));
        static_cast<wchar_t*>(buffer)[units] = 0;
        return TRUE;
    }
    hid_device* device = DeviceOf(model, handle);
    if (device == nullptr || bytes < sizeof(wchar_t)) {
        return FALSE;
    }
    if (model->ReadString(device, which, static_cast<wchar_t*>(buffer), bytes / sizeof(wchar_t)) !=
        0) {
        Forget(model, handle);
        return FALSE;
    }
    return TRUE;
}

}  // namespace

extern "C" {

// The interface files of the plugged bridges, each ended by a zero and the
// list by another, in `buffer` of `units` wide units; the units the whole
// list needs. Files of bridges no longer plugged are taken away; a bridge
// the model does not let open is a read-only file (access denied).
__declspec(dllexport) DWORD sim_interface_paths(wchar_t* buffer, DWORD units) {
    ModelAccess model;
    hid_device_info* found = model->Enumerate(0, 0);
    model.NoteFound(found);
    std::wstring list;
    bool plugged[10] = {};
    for (hid_device_info* entry = found; entry != nullptr; entry = entry->next) {
        for (int bridge = 0; bridge < model->BridgeCount() && bridge < 10; ++bridge) {
            if (model->BridgePath(bridge) != entry->path) {
                continue;
            }
            plugged[bridge] = true;
            const std::wstring file = InterfaceFile(bridge).wstring();
            const sim::Bridge* state = model->FindBridge(bridge);
            HANDLE made = CreateFileW(file.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (made != INVALID_HANDLE_VALUE) {
                CloseHandle(made);
            }
            SetFileAttributesW(file.c_str(), state->identity.openable ? FILE_ATTRIBUTE_NORMAL
                                                                      : FILE_ATTRIBUTE_READONLY);
            list += file;
            list += L'\0';
        }
    }
    if (found != nullptr) {
        model->FreeEnumeration(found);
    }
    for (int bridge = 0; bridge < 10; ++bridge) {
        if (!plugged[bridge]) {
            const std::wstring file = InterfaceFile(bridge).wstring();
            SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(file.c_str());
        }
    }
    list += L'\0';
    const auto needed = static_cast<DWORD>(list.size());
    if (buffer != nullptr && units >= needed) {
        std::memcpy(buffer, list.data(), needed * sizeof(wchar_t));
    }
    return needed;
}

__declspec(dllexport) void __stdcall HidD_GetHidGuid(LPGUID guid) {
    *guid = kSimInterfaceGuid;
}

struct SimHiddAttributes {
    ULONG Size;
    USHORT VendorID;
    USHORT ProductID;
    USHORT VersionNumber;
};

__declspec(dllexport) BOOLEAN
    __stdcall HidD_GetAttributes(HANDLE handle, SimHiddAttributes* attributes) {
    // As the system answers it: from the device's description, also on a
    // handle opened without access to a device the user may not open.
    ModelAccess model;
    const sim::Bridge* bridge = model->FindBridge(BridgeOfHandle(handle));
    if (bridge == nullptr || !bridge->Plugged()) {
        SetLastError(ERROR_DEVICE_NOT_CONNECTED);
        return FALSE;
    }
    attributes->VendorID = bridge->identity.vendorId;
    attributes->ProductID = bridge->identity.productId;
    attributes->VersionNumber = 0x0100;
    return TRUE;
}

__declspec(dllexport) BOOLEAN
    __stdcall HidD_GetManufacturerString(HANDLE handle, PVOID buffer, ULONG bytes) {
    return ReadString(handle, BridgeString::Manufacturer, buffer, bytes);
}

__declspec(dllexport) BOOLEAN
    __stdcall HidD_GetProductString(HANDLE handle, PVOID buffer, ULONG bytes) {
    return ReadString(handle, BridgeString::Product, buffer, bytes);
}

__declspec(dllexport) BOOLEAN
    __stdcall HidD_GetSerialNumberString(HANDLE handle, PVOID buffer, ULONG bytes) {
    return ReadString(handle, BridgeString::SerialNumber, buffer, bytes);
}

__declspec(dllexport) BOOLEAN __stdcall HidD_SetFeature(HANDLE handle, PVOID buffer, ULONG bytes) {
    ModelAccess model;
    hid_device* device = DeviceOf(model, handle);
    if (device == nullptr) {
        return FALSE;
    }
    if (model->SendFeature(device, static_cast<const unsigned char*>(buffer), bytes) < 0) {
        Forget(model, handle);
        return FALSE;
    }
    return TRUE;
}

__declspec(dllexport) BOOLEAN __stdcall HidD_GetFeature(HANDLE handle, PVOID buffer, ULONG bytes) {
    ModelAccess model;
    hid_device* device = DeviceOf(model, handle);
    if (device == nullptr) {
        return FALSE;
    }
    if (model->GetFeature(device, static_cast<unsigned char*>(buffer), bytes) < 0) {
        Forget(model, handle);
        return FALSE;
    }
    return TRUE;
}

__declspec(dllexport) BOOLEAN __stdcall HidD_GetNumInputBuffers(HANDLE handle, PULONG buffers) {
    ModelAccess model;
    if (DeviceOf(model, handle) == nullptr) {
        return FALSE;
    }
    *buffers = 32;
    return TRUE;
}

__declspec(dllexport) BOOLEAN __stdcall HidD_SetNumInputBuffers(HANDLE handle, ULONG buffers) {
    ModelAccess model;
    return DeviceOf(model, handle) != nullptr && buffers >= 2 && buffers <= 512;
}

}  // extern "C"
