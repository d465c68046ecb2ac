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
#include <vector>

#include "app/main_form.h"
#include "link/bridges/preferred_bridge.h"
#include "settings/settings_file.h"
#include "texts/language.h"
#include "texts/texts.h"
#include "ui/shell.h"

namespace {

const std::string kMainSettings = "MainSettings";
const std::string kBridgeSerialKey = "BridgeSerial";

}  // namespace

QPoint CentredWindowPosition(const QRect& area, const QSize& window) {
    return QPoint(area.x() + area.width() / 2 - window.width() / 2,
                  area.y() + area.height() / 2 - window.height() / 2);
}

QRect RestoredWindowFrame(const QRect& stored, const QSize& minimum,
                          const std::vector<QRect>& areas, const QRect& primaryArea) {
    const QRect wanted(stored.topLeft(), stored.size().expandedTo(minimum));
    for (const QRect& area : areas) {
        if (area.contains(wanted)) {
            return wanted;
        }
    }
    const QSize size = wanted.size().boundedTo(primaryArea.size()).expandedTo(minimum);
    return QRect(CentredWindowPosition(primaryArea, size), size);
}

QRect PrimaryScreenGeometry() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry() : QRect(0, 0, 1024, 768);
}

namespace {

QRect PrimaryScreenArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

std::vector<QRect> ScreenAreas() {
    std::vector<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) {
        areas.push_back(screen->availableGeometry());
    }
    return areas;
}

}  // namespace

void TMainForm::LoadSettings() {
    const QRect area = PrimaryScreenArea();
    // The frame's decorations come on top of the window's own size.
    const QSize decorations = frameGeometry().size() - size();
    const QPoint centred = CentredWindowPosition(area, frameGeometry().size());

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

    // Files written before the size was kept have the default size.
    const QSize stored(settings->ReadInteger(kMainSettings, "MainWidth", width()),
                       settings->ReadInteger(kMainSettings, "MainHeight", height()));
    const QPoint storedAt(settings->ReadInteger(kMainSettings, "MainLeft", centred.x()),
                          settings->ReadInteger(kMainSettings, "MainTop", centred.y()));
    const QRect frame = RestoredWindowFrame(QRect(storedAt, stored + decorations),
                                            minimumSize() + decorations, ScreenAreas(), area);
    resize(frame.size() - decorations);
    move(frame.topLeft());

    int page = settings->ReadInteger(kMainSettings, "ActivePage", 0);
    if (page < 0 || page >= PageControlMain->count()) {
        page = 0;
    }
    PageControlMain->setCurrentIndex(page);

    // The bridge chosen last, by its USB serial number: preferred while it is
    // plugged. Files without the key have none.
    storedBridgeSerial_ = settings->ReadString(kMainSettings, kBridgeSerialKey, "");
    PreferBridge({std::string(), storedBridgeSerial_});

    MenuItemLog->setChecked(settings->ReadBool(kMainSettings, "Log", false));
    MenuItemDebug->setChecked(settings->ReadBool(kMainSettings, "Debug", false));

    // -1 would leave the window untitled and untranslated: always set one.
    const int32_t language = settings->ReadInteger(kMainSettings, "Lang", kLanguageRussian);
    SetLanguage(language == -1 ? kLanguageRussian : language);
}

void TMainForm::SaveSettings() {
    const auto flag = [](bool on) { return std::string(on ? "1" : "0"); };
    std::vector<IniValue> values{
        {"MainTop", std::to_string(y())},
        {"MainLeft", std::to_string(x())},
        {"ActivePage", std::to_string(PageControlMain->currentIndex())},
        {"Lang", std::to_string(SetLanguage(-1))},
        {"Log", flag(MenuItemLog->isChecked())},
        {"Debug", flag(MenuItemDebug->isChecked())},
        {"MainWidth", std::to_string(width())},
        {"MainHeight", std::to_string(height())},
    };
    // Written only where there is a choice to keep, or a kept one to clear
    // (the choice went to a bridge chosen by its path).
    const std::string& chosenSerial = PreferredBridge().serialNumber;
    if (!chosenSerial.empty() || !storedBridgeSerial_.empty()) {
        values.push_back({kBridgeSerialKey, chosenSerial});
    }
    SaveSettingsValues(kMainSettings, values);
}
