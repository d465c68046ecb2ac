#include "texts/texts.h"

#include <array>

namespace {

#define TOUCHFLASH_LIST_TEXT(name, russian, english) name,
constexpr std::array kAllTexts{TOUCHFLASH_TEXTS(TOUCHFLASH_LIST_TEXT) kTextCliHelpUsage};
#undef TOUCHFLASH_LIST_TEXT

}  // namespace

std::span<const LocalizedText> AllLocalizedTexts() {
    return kAllTexts;
}
