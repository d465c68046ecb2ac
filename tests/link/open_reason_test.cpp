// Why a listed device could not be opened, and one entry per device node.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "link/bridge.h"
#include "link/hid_device.h"

namespace {

// What the stand-in library's failed open leaves behind.
int openErrno = 0;
std::wstring globalError;

hid_device* FailOpen(const char*) {
    errno = openErrno;
    return nullptr;
}

const wchar_t* GlobalError(hid_device*) {
    return globalError.c_str();
}

std::wstring Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

TEST(OpenHidPath, TheSystemsReasonDecides) {
    struct Case {
        int errnoValue;
        std::string errorText;  // the library's own text; empty: no hid_error
        LinkResult expected;
    };
    const std::string prefix = "Failed to open a device with path '/dev/hidraw0': ";
    const Case cases[] = {
        {EACCES, "", LinkResult::kAccessDenied},
        {EPERM, "", LinkResult::kAccessDenied},
        {ENOENT, "", LinkResult::kDisconnected},
        {ENODEV, "", LinkResult::kDisconnected},
        {ENXIO, "", LinkResult::kDisconnected},
        {EBUSY, "", LinkResult::kBridgeInUse},
        {EIO, "", LinkResult::kAccessDenied},
        // errno lost: the system's text at the end of the library's own.
        {0, prefix + std::strerror(ENOENT), LinkResult::kDisconnected},
        {0, prefix + std::strerror(EBUSY), LinkResult::kBridgeInUse},
        {0, prefix + std::strerror(EACCES), LinkResult::kAccessDenied},
        {0, "Success", LinkResult::kAccessDenied},
        // No reason anywhere: as a missing permission, the common case.
        {0, "", LinkResult::kAccessDenied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.errnoValue) + " " + c.errorText);
        HidApi hid;
        hid.openPath = FailOpen;
        if (!c.errorText.empty()) {
            hid.error = GlobalError;
        }
        openErrno = c.errnoValue;
        globalError = Wide(c.errorText);
        LinkResult why = LinkResult::kOk;
        EXPECT_EQ(OpenHidPath(hid, "/dev/hidraw0", why), nullptr);
        EXPECT_EQ(why, c.expected);
    }
}

TEST(FirstEntryOfPath, LaterEntriesOfTheSameNodeAreRepeats) {
    char first[] = "/dev/hidraw0";
    char second[] = "/dev/hidraw1";
    hid_device_info entries[4]{};
    entries[0].path = first;
    entries[1].path = first;  // the node's second top-level collection
    entries[2].path = second;
    entries[3].path = nullptr;
    for (int i = 0; i < 3; ++i) {
        entries[i].next = &entries[i + 1];
    }
    EXPECT_TRUE(FirstEntryOfPath(entries, entries[0]));
    EXPECT_FALSE(FirstEntryOfPath(entries, entries[1]));
    EXPECT_TRUE(FirstEntryOfPath(entries, entries[2]));
    EXPECT_TRUE(FirstEntryOfPath(entries, entries[3]));
}

}  // namespace
