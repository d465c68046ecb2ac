// The guidance on Windows: a HID device needs no driver there and no rule
// grants access, so the texts say nothing of udev.
#include "texts/guidance.h"
#include "texts/language.h"
#include "texts/texts.h"

LocalizedText AccessDeniedResultText() {
    return kTextResultAccessDeniedWindows;
}

std::string AccessDeniedGuidance() {
    return SelectText(kTextHintAccessDeniedWindows);
}

std::string NoControllerGuidance() {
    return SelectText(kTextHintNoControllerWindows);
}
