#include "settings/language.h"

#include <cstring>

#include "settings/settings_state.h"

int32_t LanguageIndex() {
    return SettingsRunState().languageIndex;
}

void SetLanguageIndex(int32_t index) {
    SettingsRunState().languageIndex = index;
}

const char* SelectText(LocalizedText text) {
    const char* piece = text.pieces;
    const int32_t languageIndex = LanguageIndex();
    for (int32_t n = 0; n < languageIndex; ++n) {
        piece += std::strlen(piece) + 1;
        if (*piece == '\0') {
            return "(null)";
        }
    }
    return piece;
}
