/*
 * Splits a version number by hundreds: 105 reads "1.05" and 130 reads "1.30".
 */
#include "device/version_text.h"

#include "base/text_format.h"

std::string VersionText(uint16_t version) {
    return FormatText("%u.%02u", version / 100u, version % 100u);
}

std::string VersionOrDash(uint16_t version) {
    return version != 0 ? VersionText(version) : "-";
}
