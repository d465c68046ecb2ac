// What an update would do with a firmware image on a controller, decided
// before anything is written: whether the image is the controller's, how its
// version stands to the controller's, and whether that change needs a Yes.
#pragma once

#include <cstdint>

#include "device/device_info.h"
#include "device/firmware_file.h"
#include "texts/texts.h"

// The file's application version against the one the controller runs (a
// controller without an application runs version 0).
enum class VersionChange {
    kNewer,
    kSame,   // a reinstall
    kOlder,  // a downgrade
};

VersionChange CompareVersions(uint16_t controllerVersion, uint16_t fileVersion);

// The changes a front end allows beforehand, so that the update does not ask
// (the command line's --allow-reinstall, --allow-older, --yes for both; the
// window allows none and asks every time). A newer version is never asked.
struct VersionConsent {
    bool same = false;
    bool older = false;
};

bool Consents(VersionConsent consent, VersionChange change);

// The question the update asks before a change that is not newer.
LocalizedText VersionQuestion(VersionChange change);

struct UpdatePlan {
    ImageFit fit = ImageFit::kFits;
    VersionChange change = VersionChange::kNewer;
    // The change needs no question: newer, or allowed beforehand.
    bool consented = true;
};

// The plan for `header`'s image on the controller described by `info`; the
// version counts only once the image fits.
UpdatePlan PlanUpdate(const DeviceInfo& info, const FirmwareHeader& header, VersionConsent consent);
