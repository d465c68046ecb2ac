#include "link/link_state.h"

#include "link/bridge.h"
#include "link/bridge_choice.h"
#include "link/clock.h"
#include "link/commands.h"
#include "link/hid_binding.h"
#include "link/link_internal.h"
#include "link/stop_request.h"

void ResetLinkState() {
    CloseBridge();
    ResetExchangeState();
    SetLinkHoldOff(0);
    ResetExchangeLogEpoch();
    SetTickSource(nullptr);
    ChooseBridge("");
    ClearFirmwareStop();
    // The binding is kept (a bound library is never unloaded); only a test's
    // other library name is undone.
    if (!HidLibraryNameIsDefault()) {
        SetHidLibraryName(nullptr);
    }
}
