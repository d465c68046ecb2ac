// The guidance on Linux: the udev rule.
#include "base/text_format.h"
#include "texts/guidance.h"
#include "texts/language.h"
#include "texts/texts.h"

// Returns both languages unpicked, so the caller still selects one; the text names the README and
// has no placeholder to fill.
LocalizedText AccessDeniedResultText() {
    return kTextResultAccessDenied;
}

std::string AccessDeniedGuidance() {
    // The path fills the single %s that both language pieces hold.
    return FormatText(SelectText(kTextHintAccessDenied), kUdevRulePath);
}

std::string NoControllerGuidance() {
    return FormatText(SelectText(kTextHintNoController), kUdevRulePath);
}
