/*
 * Turns an update plan into the verdict on one controller: misfit first, then missing consent; a
 * newer version keeps the defaults, kWrite without an option.
 */
#include "station/station_decision.h"

#include "contract/consent_option.h"
#include "device/update_plan.h"

UnitDecision DecideUnit(const FirmwareHeader& header, const DeviceInfo& info,
                        StationConsents consents) {
    const UpdatePlan plan = PlanUpdate(info, header, {consents.reinstall, consents.older});
    UnitDecision decision;
    decision.fit = plan.fit;
    if (plan.fit != ImageFit::kFits) {
        decision.plan = UnitPlan::kRefuseMisfit;
    } else if (!plan.consented) {
        decision.plan =
            plan.change == VersionChange::kSame ? UnitPlan::kSkip : UnitPlan::kRefuseOlder;
    } else if (plan.change != VersionChange::kNewer) {
        // The plan stays kWrite; only a consented version that is not newer gets here.
        decision.consentOption = ConsentOption(plan.change);
    }
    return decision;
}
