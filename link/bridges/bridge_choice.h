// Which bridge the program opens when several are present: the first one
// found, unless a front end names one by its exact path. The link never
// takes another bridge in place of a named one.
#pragma once

#include <string>

struct hid_device_info;

// Empty: the first bridge found (the window's way); else only the bridge
// found under this path.
void ChooseBridge(const std::string& path);
const std::string& ChosenBridge();
// True when `entry` is the chosen bridge; always true when none is chosen.
bool IsChosenBridge(const hid_device_info& entry);

// For its lifetime only the bridge at `path` is opened (ChooseBridge); then
// the choice made before comes back, whatever was chosen meanwhile.
class ScopedBridgeChoice {
  public:
    explicit ScopedBridgeChoice(const std::string& path) : before_(ChosenBridge()) {
        ChooseBridge(path);
    }
    ~ScopedBridgeChoice() { ChooseBridge(before_); }
    ScopedBridgeChoice(const ScopedBridgeChoice&) = delete;
    ScopedBridgeChoice& operator=(const ScopedBridgeChoice&) = delete;

  private:
    std::string before_;
};
