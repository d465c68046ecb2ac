// The control functions that tests and the demo use to set up and inspect
// the model.
#pragma GCC visibility push(default)
#include "sim/sim_control.h"
#pragma GCC visibility pop

#include <algorithm>
#include <cstring>

#include "sim/instance.h"

using sim::Bridge;
using sim::ModelAccess;

namespace {

// Maps every value other than SIM_MODE_APP to SIM_MODE_BOOT, so a mode of 7 or -1 selects the boot
// loader and the controller is handed only these two values.
int ClampMode(int mode) {
    return mode == SIM_MODE_APP ? SIM_MODE_APP : SIM_MODE_BOOT;
}

}  // namespace

extern "C" {

// Ends the demo before the model goes back to its start state. Both steps go through one
// ModelAccess, which lives until the function returns; the other functions here reach the model
// the same way.
void sim_reset(void) {
    ModelAccess model;
    model.StopDemo();
    model->Reset();
}

void sim_skip_time(unsigned int ms) {
    ModelAccess model;
    model->SkipAhead(std::chrono::milliseconds(ms));
}

void sim_set_bridge_count(int count) {
    ModelAccess model;
    model->SetBridgeCount(count);
}

// Replaces all seven fields at once, so a caller that wants to change one must fill in the others
// too. An unknown bridge or a null identity changes nothing. The serial number isn't part of the
// struct and keeps its value.
void sim_set_bridge_identity(int bridge, const struct sim_bridge_identity* identity) {
    ModelAccess model;
    Bridge* target = model->FindBridge(bridge);
    if (target == nullptr || identity == nullptr) {
        return;
    }
    sim::BridgeIdentity& to = target->identity;
    to.vendorId = identity->vendor_id;
    to.productId = identity->product_id;
    // A null string is stored as an empty one, because assigning a null pointer to a string is
    // undefined.
    to.manufacturer = identity->manufacturer != nullptr ? identity->manufacturer : L"";
    to.product = identity->product != nullptr ? identity->product : L"";
    to.manufacturerReadable = identity->manufacturer_readable != 0;
    to.productReadable = identity->product_readable != 0;
    to.openable = identity->openable != 0;
}

void sim_set_bridge_serial(int bridge, const wchar_t* serial) {
    ModelAccess model;
    if (Bridge* target = model->FindBridge(bridge)) {
        target->identity.serialNumber = serial != nullptr ? serial : L"";
    }
}

void sim_set_plugged(int bridge, int plugged) {
    ModelAccess model;
    if (Bridge* target = model->FindBridge(bridge)) {
        target->SetPlugged(plugged != 0);
    }
}

void sim_set_bridge_path(int bridge, const char* path) {
    ModelAccess model;
    if (Bridge* target = model->FindBridge(bridge)) {
        target->path = path != nullptr ? path : "";
    }
}

// A bridge that doesn't exist counts as unplugged.
int sim_is_plugged(int bridge) {
    ModelAccess model;
    const Bridge* target = model->FindBridge(bridge);
    return target != nullptr && target->Plugged() ? 1 : 0;
}

void sim_set_device_info(int bridge, int mode, const struct sim_device_info* info) {
    ModelAccess model;
    if (Bridge* target = model->FindBridge(bridge); target != nullptr && info != nullptr) {
        target->controller.SetDeviceInfo(ClampMode(mode), *info);
    }
}

// With a non-null info the struct is always written: for a bridge that doesn't exist it is zeroed,
// so the caller never reads leftovers of an earlier call.
void sim_get_device_info(int bridge, int mode, struct sim_device_info* info) {
    ModelAccess model;
    if (info == nullptr) {
        return;
    }
    const Bridge* target = model->FindBridge(bridge);
    *info = target != nullptr ? target->controller.DeviceInfo(ClampMode(mode)) : sim_device_info{};
}

void sim_set_mode(int bridge, int mode) {
    ModelAccess model;
    if (Bridge* target = model->FindBridge(bridge)) {
        target->controller.SetMode(ClampMode(mode));
    }
}

// A bridge that doesn't exist gives SIM_MODE_BOOT, the same value as a controller in its boot
// loader.
int sim_get_mode(int bridge) {
    ModelAccess model;
    const Bridge* target = model->FindBridge(bridge);
    return target != nullptr ? target->controller.Mode() : SIM_MODE_BOOT;
}

void sim_set_restart_ms(int bridge, unsigned int ms) {
    ModelAccess model;
    if (Bridge* target = model->FindBridge(bridge)) {
        target->controller.SetRestartMs(ms);
    }
}

void sim_set_idle_start_ms(int bridge, unsigned int ms) {
    ModelAccess model;
    if (Bridge* target = model->FindBridge(bridge)) {
        target->controller.SetIdleStartMs(ms);
    }
}

void sim_set_answer_delay(int bridge, unsigned int empty_polls, unsigned int ms) {
    ModelAccess model;
    if (Bridge* target = model->FindBridge(bridge)) {
        target->SetAnswerDelay(empty_polls, ms);
    }
}

void sim_inject_fault(int bridge, unsigned char command_byte, int fault, int skip, int count) {
    ModelAccess model;
    if (Bridge* target = model->FindBridge(bridge)) {
        target->faults.Add(command_byte, fault, skip, count);
    }
}

void sim_unplug_after_chunks(int bridge, int n) {
    ModelAccess model;
    if (Bridge* target = model->FindBridge(bridge)) {
        target->UnplugAfterChunks(n);
    }
}

void sim_start_other_version(int bridge, unsigned short version) {
    ModelAccess model;
    if (Bridge* target = model->FindBridge(bridge)) {
        target->controller.SetStartVersionFault(version);
    }
}

void sim_clear_faults(void) {
    ModelAccess model;
    for (int i = 0; i < model->BridgeCount(); ++i) {
        // The result is used without a null check, so FindBridge must give a bridge for each index
        // below BridgeCount().
        model->FindBridge(i)->ClearFaults();
    }
}

void sim_queue_raw_answer(int bridge, unsigned char command_byte, const unsigned char* report) {
    ModelAccess model;
    Bridge* target = model->FindBridge(bridge);
    if (target == nullptr || report == nullptr) {
        return;
    }
    sim::Report answer{};
    // Reads answer.size() bytes, 38, whatever the caller's buffer holds, so a shorter buffer would
    // be overrun. The report isn't sealed here: a wrong checksum or report ID is queued as given.
    std::copy_n(report, answer.size(), answer.begin());
    target->QueueRawAnswer(command_byte, answer);
}

// Returns the end of the written flash, not the number of bytes copied. With an end of 100 and a
// capacity of 64 it copies 64 bytes and returns 100, so a larger result than the capacity tells
// the caller that bytes were left out. A null buffer just asks for the size.
unsigned int sim_get_flash(int bridge, unsigned char* buffer, unsigned int capacity) {
    ModelAccess model;
    const Bridge* target = model->FindBridge(bridge);
    if (target == nullptr) {
        return 0;
    }
    const unsigned end = target->controller.FlashEnd();
    if (buffer != nullptr) {
        // The smaller of the two limits keeps the copy inside both the caller's buffer and the
        // written part of the flash.
        std::copy_n(target->controller.Flash().begin(), std::min(capacity, end), buffer);
    }
    return end;
}

void sim_clear_flash(int bridge) {
    ModelAccess model;
    if (Bridge* target = model->FindBridge(bridge)) {
        target->controller.ClearFlash();
    }
}

void sim_set_unmarked_app_version(int bridge, unsigned short fallback_version) {
    ModelAccess model;
    if (Bridge* target = model->FindBridge(bridge)) {
        target->controller.SetUnmarkedAppVersion(fallback_version);
    }
}

void sim_set_boot_checks_image(int bridge, int checks) {
    ModelAccess model;
    if (Bridge* target = model->FindBridge(bridge)) {
        target->controller.SetChecksImage(checks != 0);
    }
}

// Gives 0 for a bridge that doesn't exist.
unsigned short sim_flash_app_version(int bridge) {
    ModelAccess model;
    const Bridge* target = model->FindBridge(bridge);
    return target != nullptr ? target->controller.FlashAppVersion() : 0;
}

int sim_trace_count(void) {
    ModelAccess model;
    return model->TraceLog().Count();
}

// The null test comes first, so entry is dereferenced only when it points somewhere. Valid indexes
// run from 0 to sim_trace_count() - 1; any other returns 0 and leaves the entry as it was.
int sim_trace_get(int index, struct sim_trace_entry* entry) {
    ModelAccess model;
    return entry != nullptr && model->TraceLog().Get(index, *entry) ? 1 : 0;
}

// Also sets the count behind sim_empty_poll_count back to 0.
void sim_trace_clear(void) {
    ModelAccess model;
    model->TraceLog().Clear();
}

unsigned long sim_empty_poll_count(void) {
    ModelAccess model;
    return model->TraceLog().EmptyPolls();
}

}  // extern "C"
