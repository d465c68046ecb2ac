// A station's bays: the USB ports it names (a bay's label, "3" or "left",
// for the port "1-2.3"), given as --bay PORT=LABEL or in a file of lines
// "PORT LABEL"; and whether it takes only those ports.
#pragma once

#include <map>
#include <string>

struct BayNames {
    std::map<std::string, std::string> labels;  // by port
    // Only the named ports are the station's: a bridge on any other is left
    // alone, never read.
    bool onlyNamed = false;
};

// The label of the bay at `port`: its name, or the port itself.
std::string BayLabelOf(const BayNames& bays, const std::string& port);
// Whether the station takes a bridge on `port`.
bool TakesPort(const BayNames& bays, const std::string& port);

enum class BayFault {
    kNone,
    kBadWord,     // a --bay that is no PORT=LABEL
    kBadLine,     // a line of the file that is no "PORT LABEL"
    kUnreadable,  // the file cannot be read
    kPortTwice,   // a port named again, with another label
    kLabelTwice,  // a label given to two ports
};

// What is wrong, and where: the word, or "file:line"; `detail`: the port or
// label named twice, or why the file cannot be read.
struct BayReading {
    BayFault fault = BayFault::kNone;
    std::string where;
    std::string detail;
    bool Ok() const { return fault == BayFault::kNone; }
};

// Adds the bay of one --bay word, "PORT=LABEL".
BayReading AddBayWord(const std::string& word, BayNames& bays);
// Adds the bays of a file's text, `name` the file's name for a fault: lines
// "PORT LABEL" (the label the rest of the line), blank lines, and comments
// from '#' to the line's end.
BayReading AddBaysText(const std::string& text, const std::string& name, BayNames& bays);
// The same for the file at `path`.
BayReading AddBaysFile(const std::string& path, BayNames& bays);
