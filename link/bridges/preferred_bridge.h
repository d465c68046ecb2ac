// The bridge a front end prefers (the window's choice): taken whenever it is
// listed, and only then; while it is not, the first bridge found is taken as
// without a preference. Apart from ChooseBridge
// (link/bridges/bridge_choice.h), which names the one bridge a command may
// use at all.
#pragma once

#include "link/bridge_identity.h"

struct hid_device_info;

// Prefers the bridge of `bridge`'s serial number, or of its path when it has
// none; both empty: no preference.
void PreferBridge(const BridgeIdentity& bridge);
// The preference as given (a path alongside a serial number is ignored).
const BridgeIdentity& PreferredBridge();
// True when a bridge is preferred.
bool HasPreferredBridge();
// True when a preference is set and `bridge` is the preferred bridge.
bool IsPreferred(const BridgeIdentity& bridge);
// True when `entry` may be taken: the preferred bridge is not listed
// (`preferredListed`, from ListHoldsPreferredBridge, once per list) or
// `entry` is it.
bool IsPreferredBridge(const hid_device_info& entry, bool preferredListed);
// True when a preference is set and `list` holds the preferred bridge.
bool ListHoldsPreferredBridge(const hid_device_info* list);
