// Bridges as hidapi shows them: enumeration, opening, strings, plugging.
#include <gtest/gtest.h>

#include <string>

#include "tests/sim/sim_host.h"

namespace {

using namespace simtest;

// Collects the paths in the order hidapi lists them. An ID of 0 matches any vendor or product.
// When nothing matches, the list is null, the loop does not run and the result is empty.
std::vector<std::string> EnumeratedPaths(unsigned short vendorId, unsigned short productId) {
    std::vector<std::string> paths;
    hid_device_info* list = hid_enumerate(vendorId, productId);
    for (const hid_device_info* node = list; node != nullptr; node = node->next) {
        paths.emplace_back(node->path);
    }
    // The paths were copied into strings above, because freeing the list also frees the text its
    // nodes point to.
    hid_free_enumeration(list);
    return paths;
}

// Builds the identity of a bridge that works normally, with the manufacturer and product ID left
// to the test. The values are given by position, so they must follow the order of the struct's
// fields. The trailing ones are flags switched on; tests clear product_readable or openable
// afterwards.
sim_bridge_identity Identity(const wchar_t* manufacturer, unsigned short productId = 0x2015) {
    return sim_bridge_identity{0xFFFF, productId, manufacturer, L"I2C-VOSKET", 1, 1, 1};
}

// The simulated bridges are shared by the whole process, so each test starts by resetting them and
// may leave them changed.
class SimBridge : public ::testing::Test {
  protected:
    void SetUp() override { sim_reset(); }
};

TEST_F(SimBridge, StartsWithOneBridgeOfTheExpectedIdentity) {
    hid_device_info* list = hid_enumerate(0xFFFF, 0x2015);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->path, "sim:0");
    EXPECT_EQ(list->vendor_id, 0xFFFF);
    EXPECT_EQ(list->product_id, 0x2015);
    EXPECT_STREQ(list->manufacturer_string, L"QOR");
    EXPECT_STREQ(list->product_string, L"I2C-VOSKET");
    EXPECT_EQ(list->next, nullptr);
    hid_free_enumeration(list);

    EXPECT_EQ(EnumeratedPaths(0, 0), std::vector<std::string>{"sim:0"});
    // A vendor ID that differs rules the bridge out even though the product ID is left open; the
    // next line does the same with the product ID.
    EXPECT_TRUE(EnumeratedPaths(0x1234, 0).empty());
    EXPECT_TRUE(EnumeratedPaths(0xFFFF, 0x2016).empty());

    hid_device* device = hid_open(0xFFFF, 0x2015, nullptr);
    ASSERT_NE(device, nullptr);
    const hid_device_info* info = hid_get_device_info(device);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->vendor_id, 0xFFFF);
    EXPECT_EQ(info->product_id, 0x2015);
    wchar_t text[256];
    // The length counts wide characters, not bytes, so it is 256 and not sizeof text.
    ASSERT_EQ(hid_get_manufacturer_string(device, text, 256), 0);
    EXPECT_STREQ(text, L"QOR");
    ASSERT_EQ(hid_get_product_string(device, text, 256), 0);
    EXPECT_STREQ(text, L"I2C-VOSKET");
    hid_close(device);
}

// Of bridges 0, 1 and 2, the middle one gets product ID 0x2016, so a search for 0x2015 finds 0 and
// 2. Unplugging bridge 0 then leaves "sim:2" under its old name: the index belongs to the bridge
// and does not shift with its place in the list.
TEST_F(SimBridge, ListsPluggedBridgesInIndexOrder) {
    sim_set_bridge_count(3);
    const sim_bridge_identity other = Identity(L"qor", 0x2016);
    sim_set_bridge_identity(1, &other);
    EXPECT_EQ(EnumeratedPaths(0, 0), (std::vector<std::string>{"sim:0", "sim:1", "sim:2"}));
    EXPECT_EQ(EnumeratedPaths(0xFFFF, 0x2015), (std::vector<std::string>{"sim:0", "sim:2"}));
    sim_set_plugged(0, 0);
    EXPECT_EQ(sim_is_plugged(0), 0);
    EXPECT_EQ(EnumeratedPaths(0xFFFF, 0x2015), std::vector<std::string>{"sim:2"});
    sim_set_bridge_count(0);
    EXPECT_EQ(hid_enumerate(0, 0), nullptr);
    EXPECT_EQ(hid_open_path("sim:0"), nullptr);
}

TEST_F(SimBridge, IdentityControlsOpeningAndStrings) {
    sim_bridge_identity identity = Identity(L"QOR\x0416");
    // This makes just the product string fail. The bridge still opens and still gives its
    // manufacturer.
    identity.product_readable = 0;
    sim_set_bridge_identity(0, &identity);
    hid_device* device = hid_open_path("sim:0");
    ASSERT_NE(device, nullptr);
    wchar_t text[8];
    ASSERT_EQ(hid_get_manufacturer_string(device, text, 8), 0);
    EXPECT_STREQ(text, L"QOR\x0416");
    // Room for 3 wide characters means two letters and the terminator, so "QOR" and its non-ASCII
    // fourth character come back as "QO" with a result of 0, not an error.
    ASSERT_EQ(hid_get_manufacturer_string(device, text, 3), 0);  // cut to fit
    EXPECT_STREQ(text, L"QO");
    EXPECT_EQ(hid_get_product_string(device, text, 8), -1);
    hid_close(device);

    identity.openable = 0;
    sim_set_bridge_identity(0, &identity);
    EXPECT_EQ(hid_open_path("sim:0"), nullptr);
    EXPECT_NE(hid_error(nullptr), nullptr);
    // Neither an index beyond the plugged bridges nor a path of a real device opens, so the
    // simulator does not reach hardware through such a path.
    EXPECT_EQ(hid_open_path("sim:7"), nullptr);
    EXPECT_EQ(hid_open_path("/dev/hidraw0"), nullptr);
}

TEST_F(SimBridge, UnpluggingKillsOpenHandlesForGood) {
    hid_device* device = hid_open_path("sim:0");
    ASSERT_NE(device, nullptr);
    const Report request = Request(0x01, 0);
    // A working exchange comes first, so the failures below can be put down to the unplugging. The
    // answer carries the command 0x01 with its top bit set, 0x81.
    ASSERT_EQ(RunExchange(device, request).answer[1], 0x81);

    sim_set_plugged(0, 0);
    EXPECT_EQ(hid_send_feature_report(device, request.data(), request.size()), -1);
    Report poll{};
    // The first byte of a feature report buffer is the report ID, and it must be filled in before
    // the call.
    poll[0] = 1;
    EXPECT_EQ(hid_get_feature_report(device, poll.data(), poll.size()), -1);
    wchar_t text[16];
    EXPECT_EQ(hid_get_manufacturer_string(device, text, 16), -1);
    EXPECT_EQ(hid_open_path("sim:0"), nullptr);

    sim_set_plugged(0, 1);
    // Plugging the bridge back in does not revive the old handle. It still has to be closed, and a
    // new one opened, before exchanges work again.
    EXPECT_EQ(hid_send_feature_report(device, request.data(), request.size()), -1);
    hid_close(device);
    device = hid_open_path("sim:0");
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(RunExchange(device, request).answer[1], 0x81);
    hid_close(device);
}

// Unlike unplugging, a reset leaves the handle usable, so a test may reset the simulator without
// reopening the bridge.
TEST_F(SimBridge, HandleSurvivesAResetOfThePluggedBridge) {
    hid_device* device = hid_open_path("sim:0");
    ASSERT_NE(device, nullptr);
    sim_reset();
    EXPECT_EQ(RunExchange(device, Request(0x01, 0)).answer[1], 0x81);
    hid_close(device);
}

TEST_F(SimBridge, OnlyFeatureReportsAreSupported) {
    hid_device* device = hid_open_path("sim:0");
    ASSERT_NE(device, nullptr);
    // The initializer sets the report ID to 1 and the other 37 bytes to 0.
    unsigned char buffer[38] = {1};
    EXPECT_EQ(hid_write(device, buffer, sizeof buffer), -1);
    EXPECT_EQ(hid_read(device, buffer, sizeof buffer), -1);
    EXPECT_EQ(hid_read_timeout(device, buffer, sizeof buffer, 10), -1);
    EXPECT_EQ(hid_set_nonblocking(device, 1), -1);
    // A feature report of another size or ID is not one of this bridge's.
    EXPECT_EQ(hid_send_feature_report(device, buffer, 37), -1);
    // The size is right here, so it is the ID 2 alone that gets the call refused.
    buffer[0] = 2;
    EXPECT_EQ(hid_get_feature_report(device, buffer, sizeof buffer), -1);
    hid_close(device);
}

TEST(SimBridgeVersion, IsTheInstalledHidapisInNumbersAndText) {
    // The hidapi of the build: 0.13.1 on Debian 12, 0.14.0 on Debian 13.
    const hid_api_version* version = hid_version();
    ASSERT_NE(version, nullptr);
    // The macros come from the header at compile time, while hid_version answers at run time, so
    // these lines catch a header and a library that do not match.
    EXPECT_EQ(version->major, HID_API_VERSION_MAJOR);
    EXPECT_EQ(version->minor, HID_API_VERSION_MINOR);
    EXPECT_EQ(version->patch, HID_API_VERSION_PATCH);
    // 0.13.1 passes by its minor number and a 1.0 would pass by its major one, while 0.12 would
    // fail.
    EXPECT_TRUE(version->major > 0 || version->minor >= 13) << "the functions of 0.13 are exported";
    EXPECT_EQ(hid_version_str(), std::to_string(version->major) + "." +
                                     std::to_string(version->minor) + "." +
                                     std::to_string(version->patch));
}

}  // namespace
