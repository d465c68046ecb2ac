#include "station/station_bays.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

bool Blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string Trimmed(const std::string& text) {
    std::size_t from = 0;
    std::size_t to = text.size();
    while (from < to && Blank(text[from])) {
        ++from;
    }
    while (to > from && Blank(text[to - 1])) {
        --to;
    }
    return text.substr(from, to - from);
}

bool HasBlank(const std::string& text) {
    return std::any_of(text.begin(), text.end(), Blank);
}

// Names `port` `label`, unless either is named otherwise already; the same
// pair twice is no fault.
BayReading NameBay(const std::string& port, const std::string& label, const std::string& where,
                   BayNames& bays) {
    if (const auto known = bays.labels.find(port); known != bays.labels.end()) {
        if (known->second == label) {
            return {};
        }
        return {BayFault::kPortTwice, where, port};
    }
    for (const auto& [otherPort, otherLabel] : bays.labels) {
        if (otherLabel == label) {
            return {BayFault::kLabelTwice, where, label};
        }
    }
    bays.labels.emplace(port, label);
    return {};
}

}  // namespace

std::string BayLabelOf(const BayNames& bays, const std::string& port) {
    const auto named = bays.labels.find(port);
    return named != bays.labels.end() ? named->second : port;
}

bool TakesPort(const BayNames& bays, const std::string& port) {
    return !bays.onlyNamed || bays.labels.count(port) != 0;
}

BayReading AddBayWord(const std::string& word, BayNames& bays) {
    const std::size_t equals = word.find('=');
    if (equals == std::string::npos) {
        return {BayFault::kBadWord, word, {}};
    }
    const std::string port = word.substr(0, equals);
    const std::string label = Trimmed(word.substr(equals + 1));
    if (port.empty() || HasBlank(port) || label.empty()) {
        return {BayFault::kBadWord, word, {}};
    }
    return NameBay(port, label, word, bays);
}

BayReading AddBaysText(const std::string& text, const std::string& name, BayNames& bays) {
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        const std::string where = name + ":" + std::to_string(number);
        if (const std::size_t comment = line.find('#'); comment != std::string::npos) {
            line.erase(comment);
        }
        line = Trimmed(line);
        if (line.empty()) {
            continue;
        }
        const auto blank = std::find_if(line.begin(), line.end(), Blank);
        if (blank == line.end()) {
            return {BayFault::kBadLine, where, {}};
        }
        const std::string port(line.begin(), blank);
        const std::string label = Trimmed(std::string(blank, line.end()));
        if (BayReading named = NameBay(port, label, where, bays); !named.Ok()) {
            return named;
        }
    }
    return {};
}

BayReading AddBaysFile(const std::string& path, BayNames& bays) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {BayFault::kUnreadable, path, std::strerror(errno)};
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        return {BayFault::kUnreadable, path, std::strerror(errno)};
    }
    return AddBaysText(text.str(), path, bays);
}
