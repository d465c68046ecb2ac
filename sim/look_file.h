// Demo mode's look file: a line for every enumeration, every open by path
// and every read of the plug file a process makes, so that a test knows what
// a running program has seen of the bridges and tried on them, rather than
// guessing how often it looks.
#pragma once

#include <hidapi/hidapi.h>

#include <string>

#include "sim/model.h"

namespace sim {

// Appends "<process id> found" and the index of each bridge in `found` (the
// list one enumeration handed out).
void NoteFound(const std::string& file, const Model& model, const hid_device_info* found);
// Appends "<process id> open <index> opened" or "... refused" for the bridge
// at `path` (nothing for a path that names no bridge).
void NoteOpen(const std::string& file, const Model& model, const char* path, bool opened);
// Appends "<process id> plugs read": the process applied the plug file anew.
void NotePlugsRead(const std::string& file);

}  // namespace sim
