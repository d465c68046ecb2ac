// What both systems' saves share.
#include "settings/file_save.h"

std::string PaddedToLength(const std::string& content, std::size_t length) {
    std::string padded = content;
    if (padded.size() < length) {
        padded.append(length - padded.size(), '\n');
    }
    return padded;
}
