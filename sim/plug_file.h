// Demo mode's plug file: which bridges are plugged in, reread whenever it
// changes, so that a test can plug and unplug bridges while programs run.
// Lines as in the configuration: "plugged = 0|1" for bridge 0,
// "bridgeN.plugged = 0|1" for bridge N, and "openable" likewise (whether its
// node may be opened); a bridge not named keeps its state.
#pragma once

#include <chrono>
#include <string>

#include "sim/file_stamp.h"
#include "sim/model.h"

namespace sim {

class PlugFile {
  public:
    // Follows the file at `path` (empty: none).
    void Follow(std::string path);
    // Applies the file to `model` when it changed since it was last read;
    // looks at it at most every few milliseconds. True when it read it.
    bool Apply(Model& model);

  private:
    std::string path_;
    // What tells that the file changed: written anew or renamed over.
    FileStamp read_;
    std::chrono::steady_clock::time_point nextLook_{};
};

}  // namespace sim
