/*
 * Keeps the process's current language and picks the matching piece out of a text that holds its
 * languages one after another. SetLanguageIndex changes the index that SelectText passes on to
 * SelectTextFor, which does the actual stepping; a caller with an index of its own can use
 * SelectTextFor directly and leaves the shared state alone. LanguageOfLocale only computes a
 * language from environment values and does not set it, so its result has to be passed on by the
 * caller. The index is a plain variable without a lock.
 */
#include "texts/language.h"

#include <cstring>
#include <string_view>

namespace {

// The run's one language; Russian until a front end or a test sets another.
int32_t& CurrentLanguage() {
    // Created on first use, so it is ready even when another file asks for the language during its
    // own static initialisation.
    static int32_t index = kLanguageRussian;
    return index;
}

}  // namespace

int32_t LanguageIndex() {
    return CurrentLanguage();
}

// Affects later selections only: pieces already handed out or shown stay in their language, so a
// window must be translated again after a change. The value is stored as given.
void SetLanguageIndex(int32_t index) {
    CurrentLanguage() = index;
}

const char* SelectText(LocalizedText text) {
    return SelectTextFor(text, LanguageIndex());
}

// Steps over one piece for each index. For "Error" in English it skips the 12 bytes of "Ошибка"
// and their NUL and returns the address 13 bytes on. Index 0 returns the start unchanged, even
// when the first piece is empty.
const char* SelectTextFor(LocalizedText text, int32_t index) {
    const char* piece = text.pieces;
    for (int32_t n = 0; n < index; ++n) {
        piece += std::strlen(piece) + 1;
        // A NUL where a piece should begin is the closing one. The loop must end here, as further
        // steps would leave the text's memory; an index past the last piece thus gives "(null)"
        // too.
        if (*piece == '\0') {
            return "(null)";
        }
    }
    return piece;
}

// The first value that is set decides alone, as in the usual order of locale variables. With
// LC_ALL "C" and LANG "ru_RU.UTF-8" the answer is English, since LANG is never looked at.
int32_t LanguageOfLocale(const char* lcAll, const char* lcMessages, const char* lang) {
    for (const char* value : {lcAll, lcMessages, lang}) {
        // An empty variable counts as unset and passes the choice on to the next.
        if (value != nullptr && value[0] != '\0') {
            const std::string_view locale(value);
            // Only the first two letters are compared, so "ru" and "ru_RU.UTF-8" both mean
            // Russian. substr copes with shorter values such as "C".
            return locale.substr(0, 2) == "ru" ? kLanguageRussian : kLanguageEnglish;
        }
    }
    // Reached when none of the three is set.
    return kLanguageEnglish;
}
