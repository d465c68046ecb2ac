// A firmware file's header as verify's JSON shows it, with and without an
// application's version.
#include <gtest/gtest.h>

#include <string>

#include "contract/record_json.h"

namespace {

TEST(FileJson, TheHeadersFieldsAndTheVersionOrNull) {
    FirmwareImage image;
    image.path = "/srv/fw/fw-1.24.LDR";
    image.size = 8192;
    image.header = {0x67, 0x12, 0x00, 0x00, 124, 0, 1, 2};
    const std::string sha256(64, 'a');
    EXPECT_EQ(FileJson(image, sha256).Text(),
              "{\"path\":\"/srv/fw/fw-1.24.LDR\",\"size\":8192,\"version\":\"1.24\","
              "\"product_code\":1,\"type_code\":2,\"serial_number\":4711,\"sha256\":\"" +
                  sha256 + "\"}");
    image.header[4] = 0;
    const std::string none = FileJson(image, sha256).Text();
    EXPECT_NE(none.find("\"version\":null"), std::string::npos) << none;
}

}  // namespace
