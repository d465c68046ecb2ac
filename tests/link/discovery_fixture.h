// Fixture for the tests of finding the bridge: virtual bridges of each kind
// the search meets, and the bridge a request then reaches.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/commands.h"
#include "tests/link/sim_fixture.h"
#include "tests/settings/temp_folder.h"

enum Kind { kFull, kLowerCase, kUnreadableManufacturer, kUnreadableProduct, kNoAccess, kUnplugged };

inline sim_bridge_identity IdentityOf(Kind kind) {
    sim_bridge_identity identity = BridgeIdentity();
    switch (kind) {
        case kLowerCase:
            identity.manufacturer = L"qor";
            break;
        case kUnreadableManufacturer:
            identity.manufacturer_readable = 0;
            break;
        case kUnreadableProduct:
            identity.product_readable = 0;
            break;
        case kNoAccess:
            identity.openable = 0;
            break;
        default:
            break;
    }
    return identity;
}

class Discovery : public SimLinkTest {
  protected:
    void Configure(const std::vector<Kind>& bridges) {
        sim_set_bridge_count(static_cast<int>(bridges.size()));
        for (std::size_t i = 0; i < bridges.size(); ++i) {
            const sim_bridge_identity identity = IdentityOf(bridges[i]);
            sim_set_bridge_identity(static_cast<int>(i), &identity);
            sim_set_plugged(static_cast<int>(i), bridges[i] == kUnplugged ? 0 : 1);
        }
    }
    // The bridge that a reset reaches; -1 when none.
    int BridgeUsed() {
        sim_trace_clear();
        if (WriteCommand(3, 0, {}) != LinkResult::kOk) {
            return -1;
        }
        const auto sent = Traced(SIM_TRACE_SENT);
        return sent.size() == 1 ? sent[0].bridge : -1;
    }
};

// Lists the first virtual bridge under a lockable file in `folder`, as a
// real hidraw node is; returns the file's path.
inline std::string ListBridgeUnderAFile(const TempFolder& folder) {
    const std::string node = folder.File("hidraw0");
    WriteBytes(node, "");
    sim_set_bridge_path(0, node.c_str());
    return node;
}
