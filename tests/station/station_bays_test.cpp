// A station's bays: --bay words and a file of lines "PORT LABEL", each
// fault told with where it stands; the ports it takes, and each port's label.
#include "station/station_bays.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/settings/temp_folder.h"

namespace {

// Each row is read into its own empty BayNames, so the check that a refused word adds no label
// can't be upset by an earlier row.
TEST(StationBays, EachBayWordNamesAPortOrIsRefused) {
    struct Case {
        std::string word;
        BayFault fault;
        std::string port;
        std::string label;
    };
    // The first equals sign parts port from label, so "sim:0=a=b" gives port "sim:0" and label
    // "a=b". A label of spaces alone is refused like an empty one, and so is a port with a space
    // in it.
    const Case cases[] = {
        {"1-2.3=3", BayFault::kNone, "1-2.3", "3"},
        {"1-4=left bay", BayFault::kNone, "1-4", "left bay"},
        {"sim:0=a=b", BayFault::kNone, "sim:0", "a=b"},
        {"1-2.3", BayFault::kBadWord, "", ""},
        {"=3", BayFault::kBadWord, "", ""},
        {"1-2.3=", BayFault::kBadWord, "", ""},
        {"1-2.3=  ", BayFault::kBadWord, "", ""},
        {"1 2=3", BayFault::kBadWord, "", ""},
    };
    for (const Case& c : cases) {
        BayNames bays;
        const BayReading read = AddBayWord(c.word, bays);
        EXPECT_EQ(read.fault, c.fault) << c.word;
        if (c.fault == BayFault::kNone) {
            EXPECT_EQ(BayLabelOf(bays, c.port), c.label) << c.word;
        } else {
            EXPECT_EQ(read.where, c.word);
            EXPECT_TRUE(bays.labels.empty()) << c.word;
        }
    }
}

// A port is named once and a label given once: the same pair again is no fault.
TEST(StationBays, APortOrALabelNamedTwiceIsRefused) {
    BayNames bays;
    ASSERT_TRUE(AddBayWord("1-1=1", bays).Ok());
    EXPECT_TRUE(AddBayWord("1-1=1", bays).Ok());
    const BayReading port = AddBayWord("1-1=2", bays);
    EXPECT_EQ(port.fault, BayFault::kPortTwice);
    EXPECT_EQ(port.detail, "1-1");
    const BayReading label = AddBayWord("1-2=1", bays);
    EXPECT_EQ(label.fault, BayFault::kLabelTwice);
    EXPECT_EQ(label.detail, "1");
    // Four calls leave one entry: the repeated pair adds nothing, and neither refused word
    // replaces or adds a label.
    EXPECT_EQ(bays.labels.size(), 1u);
}

TEST(StationBays, AFileHasLinesCommentsAndBlankLinesAndAFaultSaysItsLine) {
    BayNames bays;
    // The port ends at the first space or tab. The label keeps its inner space but loses the
    // blanks before the comment, giving "bay 2", and the carriage return of a CRLF line is not
    // part of label "3".
    const BayReading read = AddBaysText(
        "# the left rack\n"
        "1-2.1 1\n"
        "\n"
        "  1-2.2\tbay 2   # by the window\n"
        "1-2.3 3\r\n",
        "line.bays", bays);
    ASSERT_TRUE(read.Ok()) << read.where;
    EXPECT_EQ(bays.labels.size(), 3u);
    EXPECT_EQ(BayLabelOf(bays, "1-2.1"), "1");
    EXPECT_EQ(BayLabelOf(bays, "1-2.2"), "bay 2");
    EXPECT_EQ(BayLabelOf(bays, "1-2.3"), "3");

    struct Case {
        std::string text;
        BayFault fault;
        std::string where;
    };
    // Lines count from 1 and include blank and comment lines, so "1-2" after a blank line is at
    // f.bays:3. A comment is no label: "1-2 # no label" is a bad line.
    const Case faults[] = {
        {"1-1 1\n\n1-2\n", BayFault::kBadLine, "f.bays:3"},
        {"1-1 1 # fine\n1-2 # no label\n", BayFault::kBadLine, "f.bays:2"},
        {"1-1 1\n1-1 2\n", BayFault::kPortTwice, "f.bays:2"},
        {"# one\n1-1 1\n1-2 1\n", BayFault::kLabelTwice, "f.bays:3"},
    };
    for (const Case& c : faults) {
        // Starting from no bays, a port or label named twice must come from two lines of the same
        // text.
        BayNames other;
        const BayReading fault = AddBaysText(c.text, "f.bays", other);
        EXPECT_EQ(fault.fault, c.fault) << c.text;
        EXPECT_EQ(fault.where, c.where) << c.text;
    }
}

TEST(StationBays, AFileThatCannotBeReadSaysWhy) {
    const TempFolder folder;
    BayNames bays;
    const BayReading missing = AddBaysFile(folder.File("none.bays"), bays);
    EXPECT_EQ(missing.fault, BayFault::kUnreadable);
    // A file that can't be read has no line to point to, so the place is the bare path.
    EXPECT_EQ(missing.where, folder.File("none.bays"));
    EXPECT_FALSE(missing.detail.empty());
    WriteBytes(folder.File("line.bays"), "1-3 C\n");
    EXPECT_TRUE(AddBaysFile(folder.File("line.bays"), bays).Ok());
    EXPECT_EQ(BayLabelOf(bays, "1-3"), "C");
}

// Without --only-bays every port is taken, an unnamed one labelled by
// itself; with it, the named ports alone.
TEST(StationBays, OnlyTheNamedPortsAreTakenWhenTheStationIsLimitedToThem) {
    BayNames bays;
    ASSERT_TRUE(AddBayWord("1-2.3=3", bays).Ok());
    EXPECT_TRUE(TakesPort(bays, "1-2.3"));
    EXPECT_TRUE(TakesPort(bays, "1-4"));
    EXPECT_EQ(BayLabelOf(bays, "1-4"), "1-4");
    // The limit is looked up at each TakesPort call, so setting it after the bays were added still
    // counts.
    bays.onlyNamed = true;
    EXPECT_TRUE(TakesPort(bays, "1-2.3"));
    EXPECT_FALSE(TakesPort(bays, "1-4"));
    // "1-2" only begins the named "1-2.3"; ports must match whole.
    EXPECT_FALSE(TakesPort(bays, "1-2"));
}

}  // namespace
