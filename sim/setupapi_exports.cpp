// The virtual controller's stand-in SETUPAPI.DLL: the four functions of the
// device-interface enumeration the program binds, listing the stand-in
// HID.DLL's interface files (sim/hid_dll_exports.cpp) for the class GUID
// HidD_GetHidGuid gives.
//
// A window's program under wine shares the DLL with the system: wine's own
// display code and Qt's windows plugin ask SetupAPI for their devices too.
// Where the system's SetupAPI stands beside it as wsetupapi.dll (copied from
// wine by the window's check), every other class and every other function
// goes there (the other functions as forwarders, sim/CMakeLists.txt); without
// it, as for the command line's tests, every class gets the interface files.
#include <windows.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

struct InterfaceList {
    std::vector<std::wstring> paths;
};

using InterfacePaths = DWORD (*)(wchar_t*, DWORD);

// The list from the stand-in HID.DLL, loaded by its name as the program does.
std::vector<std::wstring> ListInterfaces() {
    std::vector<std::wstring> paths;
    HMODULE hid = LoadLibraryW(L"HID.DLL");
    const auto list = hid != nullptr ? reinterpret_cast<InterfacePaths>(reinterpret_cast<void*>(
                                           GetProcAddress(hid, "sim_interface_paths")))
                                     : nullptr;
    if (list == nullptr) {
        return paths;
    }
    std::vector<wchar_t> buffer(list(nullptr, 0));
    if (buffer.empty() || list(buffer.data(), static_cast<DWORD>(buffer.size())) > buffer.size()) {
        return paths;
    }
    for (const wchar_t* at = buffer.data(); *at != 0; at += std::wcslen(at) + 1) {
        paths.emplace_back(at);
    }
    return paths;
}

// The lists this DLL made, told from the system's sets by their address: a
// DLL's calls come with nothing else to keep them in.
struct OwnLists {
    std::mutex guard;
    std::set<const void*> made;
};

OwnLists& Lists() {
    static OwnLists lists;
    return lists;
}

bool IsOwnList(const void* set) {
    OwnLists& lists = Lists();
    const std::lock_guard<std::mutex> lock(lists.guard);
    return lists.made.count(set) != 0;
}

// The system's SetupAPI beside this one, or null.
HMODULE SystemSetupApi() {
    static const HMODULE system = LoadLibraryW(L"wsetupapi.dll");
    return system;
}

template <typename Function>
Function SystemFunction(const char* name) {
    const HMODULE system = SystemSetupApi();
    return system != nullptr
               ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(system, name)))
               : nullptr;
}

bool IsInterfaceClass(const GUID* guid) {
    using HidGuid = void(__stdcall*)(GUID*);
    const HMODULE hid = LoadLibraryW(L"HID.DLL");
    const auto get = hid != nullptr ? reinterpret_cast<HidGuid>(reinterpret_cast<void*>(
                                          GetProcAddress(hid, "HidD_GetHidGuid")))
                                    : nullptr;
    GUID interfaces{};
    if (get != nullptr) {
        get(&interfaces);
    }
    return guid != nullptr && std::memcmp(guid, &interfaces, sizeof(GUID)) == 0;
}

}  // namespace

extern "C" {

__declspec(dllexport) HANDLE
    __stdcall SetupDiGetClassDevsW(const GUID* guid, PCWSTR enumerator, HWND parent, DWORD flags) {
    using GetClassDevs = HANDLE(__stdcall*)(const GUID*, PCWSTR, HWND, DWORD);
    const auto system = SystemFunction<GetClassDevs>("SetupDiGetClassDevsW");
    if (system != nullptr && !IsInterfaceClass(guid)) {
        return system(guid, enumerator, parent, flags);
    }
    auto list = std::make_unique<InterfaceList>();
    list->paths = ListInterfaces();
    OwnLists& lists = Lists();
    const std::lock_guard<std::mutex> lock(lists.guard);
    lists.made.insert(list.get());
    return list.release();
}

struct SimInterfaceData {
    DWORD cbSize;
    GUID InterfaceClassGuid;
    DWORD Flags;
    ULONG_PTR Reserved;
};

__declspec(dllexport) BOOL
    __stdcall SetupDiEnumDeviceInterfaces(HANDLE set, void* device, const GUID* guid, DWORD index,
                                          SimInterfaceData* data) {
    using EnumInterfaces = BOOL(__stdcall*)(HANDLE, void*, const GUID*, DWORD, SimInterfaceData*);
    if (!IsOwnList(set)) {
        const auto system = SystemFunction<EnumInterfaces>("SetupDiEnumDeviceInterfaces");
        return system != nullptr ? system(set, device, guid, index, data) : FALSE;
    }
    const auto* list = static_cast<const InterfaceList*>(set);
    if (list == nullptr || data == nullptr || data->cbSize != sizeof(SimInterfaceData)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (index >= list->paths.size()) {
        SetLastError(ERROR_NO_MORE_ITEMS);
        return FALSE;
    }
    data->InterfaceClassGuid = guid != nullptr ? *guid : GUID{};
    data->Flags = 1;  // SPINT_ACTIVE
    data->Reserved = index;
    return TRUE;
}

struct SimInterfaceDetail {
    DWORD cbSize;
    WCHAR DevicePath[1];
};

__declspec(dllexport) BOOL
    __stdcall SetupDiGetDeviceInterfaceDetailW(HANDLE set, SimInterfaceData* data,
                                               SimInterfaceDetail* detail, DWORD size,
                                               DWORD* required, void* device) {
    using InterfaceDetail =
        BOOL(__stdcall*)(HANDLE, SimInterfaceData*, SimInterfaceDetail*, DWORD, DWORD*, void*);
    if (!IsOwnList(set)) {
        const auto system = SystemFunction<InterfaceDetail>("SetupDiGetDeviceInterfaceDetailW");
        return system != nullptr ? system(set, data, detail, size, required, device) : FALSE;
    }
    const auto* list = static_cast<const InterfaceList*>(set);
    if (list == nullptr || data == nullptr || data->Reserved >= list->paths.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::wstring& path = list->paths[data->Reserved];
    const auto needed = static_cast<DWORD>(offsetof(SimInterfaceDetail, DevicePath) +
                                           (path.size() + 1) * sizeof(WCHAR));
    if (required != nullptr) {
        *required = needed;
    }
    if (detail == nullptr || size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(detail->DevicePath, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
    return TRUE;
}

__declspec(dllexport) BOOL __stdcall SetupDiDestroyDeviceInfoList(HANDLE set) {
    if (!IsOwnList(set)) {
        using DestroyList = BOOL(__stdcall*)(HANDLE);
        const auto system = SystemFunction<DestroyList>("SetupDiDestroyDeviceInfoList");
        return system != nullptr ? system(set) : FALSE;
    }
    {
        OwnLists& lists = Lists();
        const std::lock_guard<std::mutex> lock(lists.guard);
        lists.made.erase(set);
    }
    // Made by SetupDiGetClassDevsW's make_unique.
    std::unique_ptr<InterfaceList> owned(static_cast<InterfaceList*>(set));
    return TRUE;
}

}  // extern "C"
