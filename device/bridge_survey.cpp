#include "device/bridge_survey.h"

#include <string>

#include "link/bridge.h"
#include "link/bridges/bridge_choice.h"
#include "link/bridges/bridge_patience.h"
#include "link/clock.h"

namespace {

// One bridge's controller: the bridge opened by its path (waiting up to
// `patienceMs` while another program holds it), read, closed.
void ReadBridge(SurveyedBridge& surveyed, uint32_t patienceMs) {
    ChooseBridge(surveyed.bridge.path);
    surveyed.bridge.access = OpenBridgePatiently(patienceMs);
    surveyed.info.reset();
    if (surveyed.bridge.access == LinkResult::kOk) {
        DeviceInfo info{};
        surveyed.read = ReadDeviceInfoRecord(info);
        if (surveyed.read == LinkResult::kOk) {
            surveyed.info = info;
        }
    }
    CloseBridge();
}

}  // namespace

std::vector<SurveyedBridge> SurveyBridges(const std::vector<BridgeListing>& bridges) {
    // Each read chooses its bridge; the caller's choice comes back at the end.
    const ScopedBridgeChoice keepChoice(ChosenBridge());
    CloseBridge();
    const uint64_t start = MonotonicMicroseconds();
    std::vector<SurveyedBridge> surveyed;
    for (const BridgeListing& bridge : bridges) {
        surveyed.emplace_back().bridge = bridge;
        if (bridge.isBridge) {
            ReadBridge(surveyed.back(), 0);
        }
    }
    // A bridge held now may be under another program's short look: each is
    // tried again, all of them within the one patience.
    for (SurveyedBridge& bridge : surveyed) {
        if (bridge.bridge.isBridge && bridge.bridge.access == LinkResult::kBridgeInUse) {
            const uint64_t elapsedMs = (MonotonicMicroseconds() - start) / 1000;
            const uint32_t left = elapsedMs < kHeldBridgePatienceMs
                                      ? kHeldBridgePatienceMs - static_cast<uint32_t>(elapsedMs)
                                      : 0;
            ReadBridge(bridge, left);
        }
    }
    return surveyed;
}
