#include "settings/language.h"

#include <cstring>

namespace {
int32_t languageIndex = kLanguageRussian;
}

int32_t LanguageIndex() {
    return languageIndex;
}

void SetLanguageIndex(int32_t index) {
    languageIndex = index;
}

const char* SelectText(LocalizedText text) {
    const char* piece = text.pieces;
    for (int32_t n = 0; n < languageIndex; ++n) {
        piece += std::strlen(piece) + 1;
        if (*piece == '\0') {
            return "(null)";
        }
    }
    return piece;
}
