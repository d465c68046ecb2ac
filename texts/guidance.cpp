/*
 * Picks each udev hint's piece for the current language, then puts kUdevRulePath in its one %s.
 */
#include "texts/guidance.h"

#include "base/text_format.h"
#include "texts/language.h"
#include "texts/texts.h"

std::string AccessDeniedGuidance() {
    return FormatText(SelectText(kTextHintAccessDenied), kUdevRulePath);
}

std::string NoControllerGuidance() {
    return FormatText(SelectText(kTextHintNoController), kUdevRulePath);
}
