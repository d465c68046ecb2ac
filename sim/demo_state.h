// Demo mode: the model configured from a file of "key = value" lines, and the
// controller of bridge 0 kept in a state file between runs (see README.md).
#pragma once

#include <string>

#include "sim/model.h"

namespace sim {

// Configures the model from the configuration file and then from the state
// file it names, if that exists. Returns the state file's path, or an empty
// text when the configuration cannot be read (the model keeps its start
// state; a warning goes to standard error).
std::string ConfigureDemo(const std::string& configPath, Model& model);

// Writes bridge 0's controller to the state file; false when it cannot.
bool SaveDemoState(const std::string& statePath, Model& model);

}  // namespace sim
