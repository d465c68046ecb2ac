// A front end's request to stop writing firmware between two reports (the
// command line's Ctrl+C). The window never makes one. Kept apart from the
// link's other state because a signal handler sets it.
#pragma once

// Safe to call from a signal handler.
void RequestFirmwareStop();
bool FirmwareStopRequested();
void ClearFirmwareStop();
