#include "cli/station_decision.h"

UnitDecision DecideUnit(const FirmwareHeader& header, const DeviceInfo& info,
                        StationConsents consents) {
    UnitDecision decision;
    decision.fit = CheckImageFits(header, info);
    if (decision.fit != ImageFit::kFits) {
        decision.plan = UnitPlan::kRefuseMisfit;
        return decision;
    }
    const uint16_t running = InfoAppVersion(info);
    const uint16_t file = HeaderAppVersion(header);
    if (running < file) {
        return decision;  // a newer version: the update asks nothing
    }
    const bool allowed = running == file ? consents.reinstall : consents.older;
    if (!allowed) {
        decision.plan = running == file ? UnitPlan::kSkip : UnitPlan::kRefuseOlder;
        return decision;
    }
    decision.consentOption = running == file ? "--allow-reinstall" : "--allow-older";
    return decision;
}
