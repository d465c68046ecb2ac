// The notice panel's menu items of the window's own (their captions follow
// the language) and the About box.
#include <QAction>
#include <QMenu>
#include <QtGlobal>

#include "app/main_form.h"
#include "base/program_version.h"
#include "base/text_format.h"
#include "device/connection.h"
#include "link/hid_library_facts.h"
#include "settings/settings_file.h"
#include "texts/language.h"
#include "texts/texts.h"

// Builds the About text afresh at each click, so it follows the language in force, while the menu
// caption is stored text that SetLanguage has to renew through UpdateMenuTexts.
std::string AboutText() {
    const HidLibraryFacts hid = DescribeHidLibrary();
    std::string library = SelectText(kTextHidLibraryMissing);
    if (hid.found) {
        // An empty file name falls back to HidLibraryName(); file "a.so" with version "1.2" gives
        // "a.so 1.2".
        library = hid.file.empty() ? HidLibraryName() : hid.file;
        if (!hid.version.empty()) {
            library += " " + hid.version;
        }
    }
    // qVersion() is the Qt loaded at run time, which may differ from the one built against.
    return FormatText(SelectText(kTextAboutBody), ProgramVersion, qVersion(), library.c_str(),
                      CurrentSettingsPath().c_str());
}

void TMainForm::UpdateMenuTexts() {
    MenuItemAbout->setText(QString::fromUtf8(SelectText(kTextMenuAbout)));
}

void TMainForm::GateAboutItem() {
    // Its box waits for the reader, and the operation's next exchange with
    // it: a firmware write held back that long may outlast the controller's
    // patience.
    MenuItemAbout->setEnabled(!OperationRunning());
}

void TMainForm::MenuItemAboutClick() {
    // A menu filled before an operation began offers a stale item.
    if (OperationRunning()) {
        return;
    }
    ShowBox(BoxKind::kInformation, AboutText());
}
