#include "sim/instance.h"

#include <cstdlib>
#include <string>

#include "sim/demo_state.h"
#include "sim/look_file.h"
#include "sim/plug_file.h"

namespace sim {

namespace {

struct Instance {
    std::mutex mutex;
    Model model;
    bool configured = false;
    DemoFiles files;  // all empty: no demo, nothing saved
    PlugFile plugs;
};

Instance& TheInstance() {
    static Instance instance;
    return instance;
}

}  // namespace

ModelAccess::ModelAccess() : lock_(TheInstance().mutex), model_(TheInstance().model) {
    Instance& instance = TheInstance();
    if (!instance.configured) {
        instance.configured = true;
        const char* config = std::getenv("TOUCHFLASH_SIM_CONFIG");
        if (config != nullptr && config[0] != '\0') {
            instance.files = ConfigureDemo(config, model_);
            instance.plugs.Follow(instance.files.plugFile);
        }
        model_.TakeChanged();
    }
    if (instance.plugs.Apply(model_) && !instance.files.lookFile.empty()) {
        NotePlugsRead(instance.files.lookFile);
    }
    model_.Advance();
}

ModelAccess::~ModelAccess() {
    Instance& instance = TheInstance();
    // A controller is kept by the processes that opened its bridge: another
    // process's copy may be older than the file (several programs, each on
    // its own bridge, run side by side).
    for (int i = 0; i < model_.BridgeCount(); ++i) {
        Bridge& bridge = *model_.FindBridge(i);
        const std::string& stateFile = instance.files.stateFiles[static_cast<std::size_t>(i)];
        if (bridge.controller.TakeChanged() && !stateFile.empty() && bridge.openedHere) {
            SaveDemoState(stateFile, model_, i);
        }
    }
}

void ModelAccess::NoteFound(const hid_device_info* found) {
    const std::string& file = TheInstance().files.lookFile;
    if (!file.empty()) {
        sim::NoteFound(file, model_, found);
    }
}

void ModelAccess::NoteOpen(const char* path, bool opened) {
    const std::string& file = TheInstance().files.lookFile;
    if (!file.empty()) {
        sim::NoteOpen(file, model_, path, opened);
    }
}

void ModelAccess::StopDemo() {
    TheInstance().files = DemoFiles{};
    TheInstance().plugs.Follow({});
}

}  // namespace sim
