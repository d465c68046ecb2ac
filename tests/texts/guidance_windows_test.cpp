// Windows' texts for a user the link cannot help: no udev rule there, and
// the HID library named as the system's.
#include <gtest/gtest.h>

#include <string>

#include "link/result.h"
#include "texts/guidance.h"
#include "texts/language.h"

namespace {

TEST(GuidanceWindows, SaysNothingOfUdevInEitherLanguage) {
    for (const int32_t language : {kLanguageRussian, kLanguageEnglish}) {
        SetLanguageIndex(language);
        for (const std::string& text : {AccessDeniedGuidance(), NoControllerGuidance(),
                                        LinkResultText(LinkResult::kAccessDenied)}) {
            EXPECT_FALSE(text.empty());
            EXPECT_EQ(text.find("udev"), std::string::npos) << text;
            EXPECT_EQ(text.find("/usr/"), std::string::npos) << text;
        }
    }
    SetLanguageIndex(kLanguageEnglish);
    EXPECT_EQ(LinkResultText(LinkResult::kNoLibrary), "Error loading driver HID.DLL");
    EXPECT_EQ(NoControllerGuidance(),
              "No controller found. Plug it in to USB: no driver is needed. If it is plugged in, "
              "plug it in again.");
    SetLanguageIndex(kLanguageRussian);
}

}  // namespace
