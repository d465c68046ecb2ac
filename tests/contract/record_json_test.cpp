// The update's record as JSON: where on the line it ran and which attempt it was.
#include "contract/record_json.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/json_reader.h"

namespace {

TEST(RecordJson, CarriesStationBayAndAttempt) {
    UpdateRecord record;
    record.uuid = "8e1f0c52-4f7a-4d1e-9b1a-0c3d5e7f9a2b";
    record.station = "line-2";
    record.bayLabel = "bay 3";
    record.bayPort = "1-2.3";
    record.attempt = 2;
    const std::optional<JsonValue> json = ParseJson(RecordJson(record).Text());
    ASSERT_TRUE(json.has_value());
    EXPECT_EQ(json->TextOf("station"), "line-2");
    EXPECT_EQ(json->IntegerOf("attempt"), 2);
    const JsonValue* bay = json->Find("bay");
    ASSERT_NE(bay, nullptr);
    EXPECT_EQ(bay->TextOf("label"), "bay 3");
    EXPECT_EQ(bay->TextOf("port"), "1-2.3");
}

}  // namespace
