// The current language and the selector that picks a text's piece for it.
#pragma once

#include <cstdint>

#include "texts/texts.h"

inline constexpr int32_t kLanguageRussian = 0;
inline constexpr int32_t kLanguageEnglish = 1;

// 0 Russian, 1 English. Set by the window's language switch and its settings,
// and by the command line's --lang.
int32_t LanguageIndex();
void SetLanguageIndex(int32_t index);

// The piece of `text` for the current language; "(null)" when that piece is
// missing. Points into the constant text, never a copy.
const char* SelectText(LocalizedText text);
// The same for the language `index`, whatever the current one is.
const char* SelectTextFor(LocalizedText text, int32_t index);

// The language of the messages when none is chosen: Russian when the locale
// of the environment is Russian (LC_ALL, else LC_MESSAGES, else LANG).
int32_t LanguageOfLocale(const char* lcAll, const char* lcMessages, const char* lang);
