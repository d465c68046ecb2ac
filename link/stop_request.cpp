/*
 * Keeps one flag, of a type signal handlers may write, set until cleared.
 */
#include "link/stop_request.h"

#include <csignal>

namespace {
volatile std::sig_atomic_t stopRequested = 0;
}

void RequestFirmwareStop() {
    stopRequested = 1;
}

bool FirmwareStopRequested() {
    return stopRequested != 0;
}

void ClearFirmwareStop() {
    stopRequested = 0;
}
