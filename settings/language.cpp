/*
 * Keeps the current language index and walks a text's packed, NUL-terminated pieces to the one it
 * selects.
 */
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
    return SelectTextFor(text, LanguageIndex());
}

const char* SelectTextFor(LocalizedText text, int32_t index) {
    const char* piece = text.pieces;
    for (int32_t n = 0; n < index; ++n) {
        piece += std::strlen(piece) + 1;
        // An empty piece ends the list, so the walk stops before stepping past it.
        if (*piece == '\0') {
            return "(null)";
        }
    }
    return piece;
}
