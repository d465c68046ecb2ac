// The window title: the program's name and version in the current language.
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

void TMainForm::UpdateWindowTitle() {
    const std::string title =
        CutUtf8(FormatText(SelectText(kTextWindowTitle), ProgramVersion), kMaxTitleBytes);
    setWindowTitle(QString::fromUtf8(title));
}
