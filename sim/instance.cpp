/*
 * Holds the process-wide model with its mutex and wraps each access to it. Constructing a
 * ModelAccess locks, configures once and advances time; destroying it saves changed demo state and
 * then unlocks. The mutex is not recursive, so a thread must not create a second ModelAccess while
 * it holds one.
 */
#include "sim/instance.h"

#include <cstdlib>
#include <string>

#include "sim/demo_state.h"

namespace sim {

namespace {

struct Instance {
    std::mutex mutex;
    Model model;
    bool configured = false;
    std::string stateFile;  // empty: no demo, nothing saved
};

Instance& TheInstance() {
    static Instance instance;
    return instance;
}

}  // namespace

ModelAccess::ModelAccess() : lock_(TheInstance().mutex), model_(TheInstance().model) {
    Instance& instance = TheInstance();
    if (!instance.configured) {
        // Set before configuring, so configuration is tried once per process, whatever comes of
        // it.
        instance.configured = true;
        const char* config = std::getenv("TOUCHFLASH_SIM_CONFIG");
        if (config != nullptr && config[0] != '\0') {
            instance.stateFile = ConfigureDemo(config, model_);
        }
        // Drops the change marks left by configuring, so that loading alone does not cause a save.
        model_.TakeChanged();
    }
    model_.Advance();
}

ModelAccess::~ModelAccess() {
    Instance& instance = TheInstance();
    // TakeChanged comes first so the marks are cleared even without a state file. The lock is
    // still held here, as members are destroyed after this body.
    if (model_.TakeChanged() && !instance.stateFile.empty()) {
        SaveDemoState(instance.stateFile, model_);
    }
}

void ModelAccess::StopDemo() {
    TheInstance().stateFile.clear();
}

}  // namespace sim
