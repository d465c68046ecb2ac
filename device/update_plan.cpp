#include "device/update_plan.h"

VersionChange CompareVersions(uint16_t controllerVersion, uint16_t fileVersion) {
    if (controllerVersion < fileVersion) {
        return VersionChange::kNewer;
    }
    return controllerVersion == fileVersion ? VersionChange::kSame : VersionChange::kOlder;
}

bool Consents(VersionConsent consent, VersionChange change) {
    switch (change) {
        case VersionChange::kNewer:
            return true;
        case VersionChange::kSame:
            return consent.same;
        case VersionChange::kOlder:
            return consent.older;
    }
    return false;
}

LocalizedText VersionQuestion(VersionChange change) {
    return change == VersionChange::kSame ? kTextSameVersion : kTextOlderVersion;
}

UpdatePlan PlanUpdate(const DeviceInfo& info, const FirmwareHeader& header,
                      VersionConsent consent) {
    UpdatePlan plan;
    plan.fit = CheckImageFits(header, info);
    plan.change = CompareVersions(InfoAppVersion(info), HeaderAppVersion(header));
    plan.consented = Consents(consent, plan.change);
    return plan;
}
