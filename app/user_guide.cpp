// F1: the user's documentation, opened by the desktop.
#include "app/user_guide.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <utility>

#include "app/main_form.h"
#include "base/text_format.h"
#include "texts/language.h"
#include "texts/texts.h"
#include "ui/shell.h"

bool OpenWithDesktop(const QString& path) {
    return QFileInfo::exists(path) && QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void TMainForm::SetGuideOpener(GuideOpener opener) {
    guideOpener_ = std::move(opener);
}

void TMainForm::OpenUserGuide() {
    const QString path = UserGuidePath(QCoreApplication::applicationDirPath());
    const bool opened = guideOpener_ ? guideOpener_(path) : OpenWithDesktop(path);
    if (!opened) {
        // In the log, not a box: a box during an update would hold its next
        // chunk back until it is answered.
        LogLine(SelectText(kTextGuideNotOpened), path.toUtf8().constData());
    }
}
