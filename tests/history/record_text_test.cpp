// A record as a CSV row and as a line, and the summary as lines and JSON: a
// row has a field for every column whatever its texts hold, and the summary
// says "-" and null where there is nothing to weigh.
#include "history/record_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "history/stats_text.h"
#include "texts/language.h"

namespace {

// The fields of a CSV line, quotes undone.
std::vector<std::string> CsvFields(const std::string& line) {
    // Starting with one empty field keeps back() valid from the first character and gives one
    // field more than there are unquoted commas, so an empty line yields one empty field.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // A doubled quote inside quotes stands for one quote, so "fw, ""new"".LDR" gives back fw,
        // "new".LDR. This must be tried before the single quote below, which would toggle twice
        // and lose the character.
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else {
            // A line break gets no special treatment, so a quoted text of two lines stays one
            // field.
            fields.back() += c;
        }
    }
    return fields;
}

// The name must be in the header: for an unknown one the result is the number of columns, one past
// the last valid index of a row.
std::size_t Column(const std::string& name) {
    const std::vector<std::string> columns = CsvFields(kRecordCsvHeader);
    return static_cast<std::size_t>(std::find(columns.begin(), columns.end(), name) -
                                    columns.begin());
}

// The finished flag, the result and the code keep their defaults, and the tests count on these
// reading as "updated" with code 0.
UpdateRecord Record() {
    UpdateRecord r;
    r.uuid = "8e1f0c52-4f7a-4d1e-9b1a-0c3d5e7f9a2b";
    r.started = "2026-12-16T10:00:00.000Z";
    r.ended = "2026-12-16T10:00:09.000Z";
    // Version 0 and the false flag are what the tests expect to see as "-" and "boot-loader".
    r.before = {"QOR-ZUMEK-BOOT", 4711, 0, 100, false};
    r.after = ControllerSnapshot{"QOR-ZUMEK-APPL", 4712, 124, 101, true};
    // The comma and the quotes would each split or garble the row if the field were written
    // unescaped.
    r.fileName = "fw, \"new\".LDR";
    r.filePath = "/srv/fw/fw, \"new\".LDR";
    r.fileVersion = 124;
    r.forgivenWrites = {{0, LinkResult::kTimeout}, {64, LinkResult::kCommError}};
    r.resultText = "No errors";
    r.shownText = "line one\nline two";
    r.station = "line-2";
    r.bayLabel = "bay, 3";
    r.bayPort = "1-2.3";
    r.attempt = 2;
    return r;
}

class RecordTextTest : public testing::Test {
  protected:
    // The expected texts are English, and the language outlives the fixture, so TearDown sets it
    // again for whatever test runs next.
    void SetUp() override { SetLanguageIndex(kLanguageEnglish); }
    void TearDown() override { SetLanguageIndex(kLanguageRussian); }
};

TEST_F(RecordTextTest, CsvRowHasEveryColumnAndItsTextsComeBackWhole) {
    const struct {
        const char* what;
        bool finished;
        bool seenAfter;
    } cases[] = {{"updated", true, true}, {"unseen after", true, false}, {"running", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateRecord r = Record();
        r.finished = c.finished;
        // Without a snapshot afterwards the version reads "-", while the serial number and the
        // mode are empty.
        if (!c.seenAfter) {
            r.after.reset();
        }
        const std::vector<std::string> row = CsvFields(RecordCsvLine(r));
        // Stops the case here on a mismatch, because the lookups below index the row by positions
        // taken from the header.
        ASSERT_EQ(row.size(), CsvFields(kRecordCsvHeader).size());
        EXPECT_EQ(row[Column("file_name")], r.fileName);
        EXPECT_EQ(row[Column("shown_text")], r.shownText);
        EXPECT_EQ(row[Column("mode_before")], "boot-loader");
        EXPECT_EQ(row[Column("app_version_before")], "-");
        EXPECT_EQ(row[Column("forgiven_offsets")], "0 64");
        EXPECT_EQ(row[Column("uuid")], r.uuid);
        EXPECT_EQ(row[Column("outcome")], OutcomeWord(r));
        EXPECT_EQ(row[Column("result_code")], c.finished ? "0" : "");
        EXPECT_EQ(row[Column("app_version_after")], c.seenAfter ? "1.24" : "-");
        EXPECT_EQ(row[Column("serial_number_after")], c.seenAfter ? "4712" : "");
        EXPECT_EQ(row[Column("mode_after")], c.seenAfter ? "application" : "");
        EXPECT_EQ(row[Column("station")], "line-2");
        EXPECT_EQ(row[Column("bay_label")], "bay, 3");
        EXPECT_EQ(row[Column("bay_port")], "1-2.3");
        EXPECT_EQ(row[Column("attempt")], "2");
    }
}

TEST_F(RecordTextTest, LineSaysDateSerialVersionsFileAndOutcome) {
    // The file name stands here with its bare quotes and comma, unlike in the CSV row.
    EXPECT_EQ(RecordLine(Record()),
              "2026-12-16T10:00:00.000Z        4711  - → 1.24  fw, \"new\".LDR  updated");
}

TEST_F(RecordTextTest, SummaryWithoutUnitsSaysDashAndNull) {
    // With no units a yield would divide by zero.
    const HistoryStats none;
    const std::vector<std::string> lines = StatsLines(none);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Units: 0 (records: 0)");
    EXPECT_EQ(lines[1], "First-pass yield: -; final yield: -");
    EXPECT_EQ(lines[2], "Cycle time: median - s, 95th percentile - s");
    const std::string json = StatsJson(none).Text();
    EXPECT_NE(json.find("\"first_pass_yield\":null"), std::string::npos) << json;
    EXPECT_NE(json.find("\"median_cycle_ms\":null"), std::string::npos) << json;
}

TEST_F(RecordTextTest, SummaryWeighsUnitsAndListsEachGroupUnderItsHeading) {
    // Yields are shares of units, not of records: 1 of 4 is 25.0 % and 3 of 4 is 75.0 %.
    HistoryStats stats;
    stats.records = 5;
    stats.units = 4;
    stats.passedFirst = 1;
    stats.passedFinal = 3;
    // 9250 ms is exactly halfway at one decimal, and the expected 9.3 s pins rounding upwards.
    stats.medianCycleMs = 9250;
    stats.p95CycleMs = 12000;
    // No failures by file version are set, so the lines must still show that heading and the JSON
    // an empty array.
    stats.byReason = {{"Timeout", 2}};
    stats.byHost = {{"station-1", 2}};
    const std::vector<std::string> expected = {
        "Units: 4 (records: 5)",
        "First-pass yield: 25.0 %; final yield: 75.0 %",
        "Cycle time: median 9.3 s, 95th percentile 12.0 s",
        "Failures by reason:",
        "       2  Timeout",
        "Failures by file version:",
        "Failures by host:",
        "       2  station-1",
    };
    EXPECT_EQ(StatsLines(stats), expected);
    const std::string json = StatsJson(stats).Text();
    // Each fragment is sought by itself, so the order of members is left open. Yields are
    // fractions with four decimals here, and times stay in whole milliseconds.
    for (const char* member : {"\"event\":\"stats\"", "\"units\":4", "\"first_pass_yield\":0.2500",
                               "\"final_yield\":0.7500", "\"median_cycle_ms\":9250",
                               "\"failures_by_reason\":[{\"reason\":\"Timeout\",\"count\":2}]",
                               "\"failures_by_file_version\":[]"}) {
        EXPECT_NE(json.find(member), std::string::npos) << member << " in " << json;
    }
}

}  // namespace
