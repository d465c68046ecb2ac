// The whole virtual setup: the bridges in enumeration order, the handles and
// enumeration lists the host holds, and the trace. The hidapi functions and
// the sim_* control functions are thin shells over this class.
#pragma once

#include <hidapi/hidapi.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "sim/bridge.h"
#include "sim/trace.h"

// hidapi's opaque device handle.
struct hid_device_ {
    int bridge = -1;
    unsigned generation = 0;
    std::string path;
    std::wstring manufacturer;
    std::wstring product;
    std::wstring serial;
    hid_device_info info{};
    std::wstring lastError;
};

namespace sim {

enum class BridgeString { Manufacturer, Product, SerialNumber };

class Model {
  public:
    Model();
    ~Model();
    // The start state: one bridge with a default controller in its boot
    // loader. Open handles to a bridge that stays plugged keep working.
    void Reset();

    // The steady clock, moved ahead by what tests skipped (never set back,
    // not even by Reset).
    TimePoint Now() const { return Clock::now() + ahead_; }
    void SkipAhead(std::chrono::microseconds time) { ahead_ += time; }
    unsigned MsSinceReset(TimePoint at) const;
    unsigned long long UsSinceReset(TimePoint at) const;

    int BridgeCount() const { return bridgeCount_; }
    void SetBridgeCount(int count);
    // The bridge with this index, or nullptr when it does not exist.
    Bridge* FindBridge(int index);
    // The path the host finds bridge `index` under, and the bridge of a path
    // (-1 when no bridge has it).
    std::string BridgePath(int index) const;
    int BridgeIndexOfPath(const char* path) const;
    // Runs the timed events of every controller.
    void Advance();

    hid_device_info* Enumerate(unsigned short vendorId, unsigned short productId);
    void FreeEnumeration(hid_device_info* list);
    hid_device* OpenPath(const char* path);
    hid_device* Open(unsigned short vendorId, unsigned short productId, const wchar_t* serial);
    void Close(hid_device* device);
    hid_device_info* DeviceInfo(hid_device* device);
    int ReadString(hid_device* device, BridgeString which, wchar_t* text, std::size_t maxLength);
    int SendFeature(hid_device* device, const unsigned char* data, std::size_t length);
    int GetFeature(hid_device* device, unsigned char* data, std::size_t length);
    // Calls this model does not support (input and output reports).
    int Unsupported(hid_device* device);
    const wchar_t* Error(hid_device* device);

    Trace& TraceLog() { return trace_; }
    // True once after the state of any controller changed.
    bool TakeChanged();

  private:
    struct Enumeration;

    // The bridge behind a handle, or nullptr when the handle is closed, or
    // its bridge is gone or was unplugged since it was opened.
    Bridge* LiveBridge(hid_device* device);
    bool KnownHandle(hid_device* device) const;
    void SetError(hid_device* device, const wchar_t* text);

    std::array<Bridge, SIM_MAX_BRIDGES> bridges_;
    int bridgeCount_ = 1;
    TimePoint epoch_;
    std::chrono::microseconds ahead_{0};
    Trace trace_;
    std::vector<std::unique_ptr<hid_device>> handles_;
    std::vector<std::unique_ptr<Enumeration>> enumerations_;
    std::wstring lastError_ = L"Success";
};

}  // namespace sim
