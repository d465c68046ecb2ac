#include "link/link_state.h"

#include "link/bridge.h"
#include "link/clock.h"
#include "link/commands.h"
#include "link/hid_binding.h"
#include "link/link_internal.h"

void ResetLinkState() {
    CloseBridge();
    ResetExchangeState();
    SetLinkHoldOff(0);
    ResetExchangeLogEpoch();
    SetTickSource(nullptr);
    // The binding is kept (a bound library is never unloaded); only a test's
    // other library name is undone.
    if (!HidLibraryNameIsDefault()) {
        SetHidLibraryName(nullptr);
    }
}
