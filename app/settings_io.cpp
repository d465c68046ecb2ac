// Loading the window's settings at start-up and saving them at shut-down.
#include "app/settings_io.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QTabWidget>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "app/main_form.h"
#include "settings/settings_file.h"
#include "texts/language.h"
#include "texts/texts.h"
#include "ui/shell.h"

namespace {

const std::string kMainSettings = "MainSettings";

}  // namespace

QPoint CentredWindowPosition(const QRect& screen, const QSize& window) {
    return QPoint(screen.x() + screen.width() / 2 - window.width() / 2,
                  screen.y() + screen.height() / 2 - window.height() / 2);
}

int CheckedWindowTop(int storedTop, const QRect& screen, const QSize& window) {
    const int lowest = screen.y();
    const int highest = screen.y() + screen.height() - window.height() / 2;
    if (storedTop < lowest || storedTop > highest) {
        return CentredWindowPosition(screen, window).y();
    }
    return storedTop;
}

int CheckedWindowLeft(int storedLeft, const QRect& screen, const QSize& window) {
    const int lowest = screen.x() + (-window.width()) / 2;
    const int highest = screen.x() + screen.width() - window.width() / 2;
    if (storedLeft < lowest || storedLeft > highest) {
        return CentredWindowPosition(screen, window).x();
    }
    return storedLeft;
}

QRect PrimaryScreenGeometry() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry() : QRect(0, 0, 1024, 768);
}

void TMainForm::LoadSettings() {
    const QRect screen = PrimaryScreenGeometry();
    const QSize outer = frameGeometry().size();
    const QPoint centred = CentredWindowPosition(screen, outer);

    // Centred first: a box about the settings file is placed over the window,
    // which must stand where it will be seen, not at its design position.
    move(centred);
    const std::unique_ptr<IniFile> settings = OpenSettings();
    if (!settings) {
        // The settings cannot be read (the box has been shown): start in
        // Russian, centred, rather than untitled.
        SetLanguage(kLanguageRussian);
        return;
    }

    const int top = settings->ReadInteger(kMainSettings, "MainTop", centred.y());
    move(x(), CheckedWindowTop(top, screen, outer));
    const int left = settings->ReadInteger(kMainSettings, "MainLeft", centred.x());
    move(CheckedWindowLeft(left, screen, outer), y());

    int page = settings->ReadInteger(kMainSettings, "ActivePage", 0);
    if (page < 0 || page >= PageControlMain->count()) {
        page = 0;
    }
    PageControlMain->setCurrentIndex(page);

    MenuItemLog->setChecked(settings->ReadBool(kMainSettings, "Log", false));
    MenuItemDebug->setChecked(settings->ReadBool(kMainSettings, "Debug", false));

    // -1 would leave the window untitled and untranslated: always set one.
    const int32_t language = settings->ReadInteger(kMainSettings, "Lang", kLanguageRussian);
    SetLanguage(language == -1 ? kLanguageRussian : language);
}

void TMainForm::SaveSettings() {
    const auto flag = [](bool on) { return std::string(on ? "1" : "0"); };
    SaveSettingsValues(kMainSettings,
                       {
                           {"MainTop", std::to_string(y())},
                           {"MainLeft", std::to_string(x())},
                           {"ActivePage", std::to_string(PageControlMain->currentIndex())},
                           {"Lang", std::to_string(SetLanguage(-1))},
                           {"Log", flag(MenuItemLog->isChecked())},
                           {"Debug", flag(MenuItemDebug->isChecked())},
                       });
}
