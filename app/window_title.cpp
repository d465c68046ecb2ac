// The window title: the program's name and version in the current language,
// after the update's percent while an update shows its gauge.
#include "app/main_form.h"
#include "base/program_version.h"
#include "base/text_format.h"
#include "base/utf8.h"
#include "texts/language.h"
#include "texts/texts.h"

namespace {
// The title has always been built in a 200-byte buffer.
constexpr std::size_t kMaxTitleBytes = 199;
}  // namespace

std::string TMainForm::ProgramTitle() const {
    return CutUtf8(FormatText(SelectText(kTextWindowTitle), ProgramVersion), kMaxTitleBytes);
}

void TMainForm::UpdateWindowTitle() {
    std::string title = ProgramTitle();
    if (titlePercent_ >= 0) {
        // A technician in another window sees from the task bar how far it got.
        title = FormatText(SelectText(kTextTitleProgress), titlePercent_, title.c_str());
    }
    setWindowTitle(QString::fromUtf8(title));
}

void TMainForm::ShowProgressInTitle(int32_t percent) {
    // The monitor hides the gauge five times a second: nothing to do then.
    if (percent == titlePercent_) {
        return;
    }
    titlePercent_ = percent;
    UpdateWindowTitle();
}
