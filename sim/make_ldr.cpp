// make_ldr: writes a sample firmware file (".LDR").
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "sim/ldr_file.h"

namespace {

const char kUsage[] =
    "usage: make_ldr [options] OUTPUT.LDR\n"
    "  --serial N      serial number the file is for (default 0: any controller)\n"
    "  --version V     application version, as 130 or 1.30 (default 1.30)\n"
    "  --product N     product code (default 1)\n"
    "  --type N        type code (default 2)\n"
    "  --size N        bytes of firmware data (default 1024, at most 8182); the data\n"
    "                  starts with \"TFAP\", the version and the size, then a counting\n"
    "                  pattern\n"
    "  --data HEX      the firmware data itself, as hexadecimal digits (no mark added)\n"
    "  --corrupt       store a wrong CRC\n"
    "Numbers are decimal, or hexadecimal after 0x.\n";

// Accepts the text only if all of it is a number no greater than maximum. The base is chosen here
// rather than by strtoul, so a leading zero does not mean octal: "08" is 8. strtoul would accept a
// minus sign and wrap the value, hence the check of the first digit.
std::optional<unsigned long> ParseNumber(const char* text, unsigned long maximum) {
    const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* digits = text + (hex ? 2 : 0);
    char* end = nullptr;
    const unsigned long value = std::strtoul(digits, &end, hex ? 16 : 10);
    // end equals digits when nothing was converted, as for an empty text or a bare "0x".
    if (end == digits || *end != '\0' || digits[0] == '-' || value > maximum) {
        return std::nullopt;
    }
    return value;
}

// "1.30" or "130".
std::optional<unsigned long> ParseVersion(const char* text) {
    const char* dot = std::strchr(text, '.');
    if (dot == nullptr) {
        return ParseNumber(text, 0xFFFF);
    }
    const std::string whole(text, dot);
    const std::string fraction(dot + 1);
    // Exactly two digits are required, because "1.3" could be read as 1.03 or 1.30.
    if (fraction.size() != 2) {
        return std::nullopt;
    }
    const auto high = ParseNumber(whole.c_str(), 655);
    const auto low = ParseNumber(fraction.c_str(), 99);
    // The limits on the parts still allow 655.99, so the sum is checked too: 655.35 gives 65535
    // and passes, 655.36 does not.
    if (!high || !low || *high * 100 + *low > 0xFFFF) {
        return std::nullopt;
    }
    return *high * 100 + *low;
}

// Two digits make one byte, so "0A1b" gives 0x0A and 0x1B. An empty text is valid and gives no
// bytes, which differs from nullopt for an odd length or a foreign character.
std::optional<std::vector<uint8_t>> ParseHex(const char* text) {
    const std::string digits(text);
    if (digits.size() % 2 != 0 ||
        digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        // stoul cannot throw here, since the check above leaves only pairs of hexadecimal digits.
        bytes.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// Leaves the target untouched when parsing failed. The cast does not check the range: the maximum
// given to the parser must fit T.
template <typename T>
bool Assign(const std::optional<unsigned long>& parsed, T& to) {
    if (!parsed) {
        return false;
    }
    to = static_cast<T>(*parsed);
    return true;
}

// Returns the exit status for main to pass on, so that each error path is a single return.
int Fail(const char* what, const char* value) {
    std::fprintf(stderr, "make_ldr: %s: %s\n%s", what, value, kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    sim::LdrContents contents;
    contents.appVersion = 130;
    unsigned long size = 1024;
    std::optional<std::vector<uint8_t>> explicitData;
    const char* output = nullptr;

    // Arguments are handled from left to right, and the first error ends the run before any file
    // is written.
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (option == "--corrupt") {
            contents.corruptCrc = true;
            continue;
        }
        // Anything without a leading "--" is the output file, even a name that starts with a
        // single dash.
        if (option.rfind("--", 0) != 0) {
            if (output != nullptr) {
                return Fail("more than one output file", argv[i]);
            }
            output = argv[i];
            continue;
        }
        // From here on each option takes a value. An unknown option in last place is therefore
        // reported as missing its value, elsewhere as a bad option.
        if (i + 1 >= argc) {
            return Fail("missing value for", argv[i]);
        }
        // Moves i past the value, so a value that begins with "--" is not taken for an option.
        const char* value = argv[++i];
        bool valid = false;
        if (option == "--serial") {
            valid = Assign(ParseNumber(value, 0xFFFFFFFFul), contents.serialNumber);
        } else if (option == "--version") {
            valid = Assign(ParseVersion(value), contents.appVersion);
        } else if (option == "--product") {
            valid = Assign(ParseNumber(value, 0xFF), contents.productCode);
        } else if (option == "--type") {
            valid = Assign(ParseNumber(value, 0xFF), contents.typeCode);
        } else if (option == "--size") {
            valid = Assign(ParseNumber(value, sim::kLdrMaxDataSize), size);
        } else if (option == "--data") {
            explicitData = ParseHex(value);
            valid = explicitData.has_value();
        }
        if (!valid) {
            return Fail("bad option or value", (option + " " + value).c_str());
        }
    }
    if (output == nullptr) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Built after the loop so that --version and --size work in either order. Data given with
    // --data wins over --size, even when it is empty.
    contents.data =
        explicitData ? *explicitData : sim::MarkedFirmwareData(contents.appVersion, size);
    const std::vector<uint8_t> file = sim::BuildLdrFile(contents);
    // Only --data can lead here, as --size is already limited to the largest size that fits.
    if (file.empty()) {
        return Fail("firmware data too long for an 8192-byte file", output);
    }
    if (!sim::WriteBytesToFile(output, file)) {
        return Fail("cannot write", output);
    }
    return 0;
}
