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
