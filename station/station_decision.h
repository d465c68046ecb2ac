// Whether a station writes the file into a controller it has read: the one
// place that weighs the file's version against the controller's. The update
// it starts then gets only the consent this decision needed, so that its own
// check refuses a controller that changed in between.
#pragma once

#include "device/device_info.h"
#include "device/firmware_file.h"

// What a station's options allow beyond a newer version.
struct StationConsents {
    bool reinstall = false;  // --allow-reinstall: also the version the controller runs
    bool older = false;      // --allow-older: also an older one
};

enum class UnitPlan {
    kWrite,
    kSkip,          // the controller runs the file's version already
    kRefuseMisfit,  // the file is another controller's: `fit` says why
    kRefuseOlder,   // the controller runs a newer version
};

struct UnitDecision {
    UnitPlan plan = UnitPlan::kWrite;
    ImageFit fit = ImageFit::kFits;
    // The update's option that allows the same or an older version (the
    // station's consent for this controller); nullptr: a newer version,
    // which needs none.
    const char* consentOption = nullptr;
};

// The file's header against the controller described by `info`: its fit
// first (serial number, product, type), then the versions, as the update
// itself checks them.
UnitDecision DecideUnit(const FirmwareHeader& header, const DeviceInfo& info,
                        StationConsents consents);
