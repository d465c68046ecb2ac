// The virtual controller's stand-in SETUPAPI.DLL: the four functions of the
// device-interface enumeration the program binds, listing the stand-in
// HID.DLL's interface files (sim/hid_dll_exports.cpp), whatever class GUID
// is asked for (the program asks for the one HidD_GetHidGuid gave).
#include <windows.h>

#include <cstddef>
#include <cstring>
#include <memory>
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

}  // namespace

extern "C" {

__declspec(dllexport) HANDLE __stdcall SetupDiGetClassDevsW(const GUID*, PCWSTR, HWND, DWORD) {
    auto list = std::make_unique<InterfaceList>();
    list->paths = ListInterfaces();
    return list.release();
}

struct SimInterfaceData {
    DWORD cbSize;
    GUID InterfaceClassGuid;
    DWORD Flags;
    ULONG_PTR Reserved;
};

__declspec(dllexport) BOOL
    __stdcall SetupDiEnumDeviceInterfaces(HANDLE set, void*, const GUID* guid, DWORD index,
                                          SimInterfaceData* data) {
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
                                               DWORD* required, void*) {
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
    // Made by SetupDiGetClassDevsW's make_unique.
    std::unique_ptr<InterfaceList> owned(static_cast<InterfaceList*>(set));
    return TRUE;
}

}  // extern "C"
