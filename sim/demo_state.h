// Demo mode: the model configured from a file of "key = value" lines, and the
// controllers kept in state files between runs (see README.md).
#pragma once

#include <array>
#include <string>

#include "sim/model.h"

namespace sim {

// Where demo mode keeps each bridge's controller (empty: not kept), the
// plug file it follows and the look file it notes enumerations in (empty:
// none).
struct DemoFiles {
    std::array<std::string, SIM_MAX_BRIDGES> stateFiles;
    std::string plugFile;
    std::string lookFile;
};

// Configures the model from the configuration file and then from the state
// files it names, where they exist. Returns the files to keep and follow,
// all empty when the configuration cannot be read (the model keeps its start
// state; a warning goes to standard error).
DemoFiles ConfigureDemo(const std::string& configPath, Model& model);

// Writes bridge `index`'s controller to `statePath`; false when it cannot.
bool SaveDemoState(const std::string& statePath, Model& model, int index);

}  // namespace sim
