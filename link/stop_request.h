// A front end's request to stop writing firmware between two reports (the
// command line's Ctrl+C). The window never makes one.
#pragma once

// Safe to call from a signal handler.
void RequestFirmwareStop();
bool FirmwareStopRequested();
void ClearFirmwareStop();
