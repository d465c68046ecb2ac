#include "texts/texts.h"

namespace {

// A plain array: the deduction of a std::array's size from hundreds of
// elements goes past clang's limit on nested template expressions.
#define TOUCHFLASH_LIST_TEXT(name, russian, english) name,
constexpr LocalizedText kAllTexts[] = {TOUCHFLASH_TEXTS(TOUCHFLASH_LIST_TEXT) kTextCliHelpUsage};
#undef TOUCHFLASH_LIST_TEXT

}  // namespace

std::span<const LocalizedText> AllLocalizedTexts() {
    // The view refers to an array that exists for the whole run, so callers may keep it.
    return kAllTexts;
}
