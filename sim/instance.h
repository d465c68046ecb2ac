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

  private:
    std::unique_lock<std::mutex> lock_;
    Model& model_;
};

}  // namespace sim
