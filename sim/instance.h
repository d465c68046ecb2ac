// The one model that the library's entry points share. Every entry point
// takes it through ModelAccess, which serialises the calls, configures the
// model from the demo configuration at first use, and saves the demo state
// after a call that changed it.
#pragma once

#include <mutex>

#include "sim/model.h"

namespace sim {

class ModelAccess {
  public:
    ModelAccess();
    ~ModelAccess();
    ModelAccess(const ModelAccess&) = delete;
    ModelAccess& operator=(const ModelAccess&) = delete;

    Model* operator->() { return &model_; }
    Model& operator*() { return model_; }

    // Leaves demo mode: the state file is no longer written.
    void StopDemo();
    // Note an enumeration's list and an open by path in the look file,
    // where demo mode has one.
    void NoteFound(const hid_device_info* found);
    void NoteOpen(const char* path, bool opened);

  private:
    std::unique_lock<std::mutex> lock_;
    Model& model_;
};

}  // namespace sim
