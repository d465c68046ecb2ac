// The current language and the selector that picks a text's piece for it.
#pragma once

#include <cstdint>

#include "settings/texts.h"

inline constexpr int32_t kLanguageRussian = 0;
inline constexpr int32_t kLanguageEnglish = 1;

// 0 Russian, 1 English. Changed only by the language switch of the window.
int32_t LanguageIndex();
void SetLanguageIndex(int32_t index);

// The piece of `text` for the current language; "(null)" when that piece is
// missing. Points into the constant text, never a copy.
const char* SelectText(LocalizedText text);
// The same for the language `index`, whatever the current one is.
const char* SelectTextFor(LocalizedText text, int32_t index);
