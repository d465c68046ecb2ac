// The notice panel's submenu of the bridges: shown only with more than one
// bridge plugged, each bridge by its serial number and path (and the
// controller the monitor last read behind it), one held by
// another program greyed; a choice moves the window to that bridge and is
// kept by serial number in the settings file.
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>
#include <string>

#include "device/connection.h"
#include "link/bridge_lock.h"
#include "link/bridges/preferred_bridge.h"
#include "tests/app/sim_form_fixture.h"

namespace {

const char* const kSecondSerialLine = "Серийный номер    77";
const char* const kFirstSerialLine = "Серийный номер    1";

class BridgeMenuTest : public SimFormTest {
  protected:
    // Bridge 0 (TF-0001) with the controller of serial number 1, bridge 1
    // (TF-0002) with the one of serial number 77.
    void PlugTwoBridges() {
        sim_set_bridge_count(2);
        sim_set_bridge_serial(0, L"TF-0001");
        sim_set_bridge_serial(1, L"TF-0002");
        sim_device_info info{};
        sim_get_device_info(1, SIM_MODE_BOOT, &info);
        info.serial_number = 77;
        sim_set_device_info(1, SIM_MODE_BOOT, &info);
    }

    // The bridge items as the menu shows them, opened as a right click opens it.
    static QList<QAction*> ShowMenu(TMainForm& form) {
        form.PopupMenu->popup(form.PanelMenu->mapToGlobal(QPoint(5, 5)));
        const QList<QAction*> items = form.MenuItemController->actions();
        form.PopupMenu->hide();
        return items;
    }

    static bool LogShows(const TMainForm& form, const char* line) {
        return form.Memo->toPlainText().split('\n').contains(QString::fromUtf8(line));
    }

    // The first request the virtual controller saw went to `bridge`, and no
    // request went to another.
    static bool OnlyBridgeRead(int bridge) {
        int sent = 0;
        for (int i = 0; i < sim_trace_count(); ++i) {
            sim_trace_entry entry{};
            if (sim_trace_get(i, &entry) && entry.direction == SIM_TRACE_SENT) {
                if (entry.bridge != bridge) {
                    return false;
                }
                ++sent;
            }
        }
        return sent > 0;
    }

    // A fresh start of the program on the same settings file.
    TMainForm& Restart() {
        if (form_) {
            EXPECT_TRUE(form_->close());
            form_.reset();
        }
        ResetLinkState();
        ResetDeviceState();
        sim_trace_clear();
        return MakeForm();
    }
};

TEST_F(BridgeMenuTest, WithOneBridgeOrNoneThereIsNoSubmenu) {
    TMainForm& form = MakeForm();
    ASSERT_TRUE(WaitFor([&] { return IsConnected(); }, 5000));
    EXPECT_TRUE(ShowMenu(form).isEmpty());
    EXPECT_FALSE(form.MenuItemController->menuAction()->isVisible());
    // With one bridge the log does not name it.
    EXPECT_FALSE(form.Memo->toPlainText().contains(QString::fromUtf8("Мост:")));

    PlugTwoBridges();
    EXPECT_EQ(ShowMenu(form).size(), 2);
    EXPECT_TRUE(form.MenuItemController->menuAction()->isVisible());

    // Bridges come and go: the menu follows at its next showing.
    sim_set_bridge_count(0);
    EXPECT_TRUE(ShowMenu(form).isEmpty());
    EXPECT_FALSE(form.MenuItemController->menuAction()->isVisible());
}

TEST_F(BridgeMenuTest, TheBridgesAreListedAndTheOneInUseElsewhereIsGreyed) {
    PlugTwoBridges();
    sim_set_bridge_count(3);  // bridge 2 has no serial number
    const std::string node = folder_.filePath("hidraw1").toStdString();
    QFile(QString::fromStdString(node)).open(QIODevice::WriteOnly);
    sim_set_bridge_path(1, node.c_str());
    BridgeLock other;
    ASSERT_EQ(other.Acquire(node.c_str()), BridgeLockResult::kLocked);
    TMainForm& form = MakeForm();
    ASSERT_TRUE(WaitFor([&] { return IsConnected(); }, 5000));

    QList<QAction*> items = ShowMenu(form);
    ASSERT_EQ(items.size(), 3);
    // The window's own bridge names the controller the monitor read there.
    EXPECT_EQ(items[0]->text().toStdString(), "TF-0001 — sim:0: контроллер 1, версия -");
    EXPECT_EQ(items[1]->text(), QString::fromStdString("TF-0002 — " + node) +
                                    QString::fromUtf8(" (занят другой программой)"));
    EXPECT_EQ(items[2]->text(), QString::fromUtf8("без серийного номера — sim:2"));
    // The window's own bridge is ticked, the one held elsewhere cannot be chosen.
    EXPECT_TRUE(items[0]->isChecked());
    EXPECT_FALSE(items[1]->isChecked());
    EXPECT_FALSE(items[2]->isChecked());
    EXPECT_TRUE(items[0]->isEnabled());
    EXPECT_FALSE(items[1]->isEnabled());
    EXPECT_TRUE(items[2]->isEnabled());

    form.SetLanguage(kLanguageEnglish);
    items = ShowMenu(form);
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[1]->text(),
              QString::fromStdString("TF-0002 — " + node + " (in use by another program)"));
    EXPECT_EQ(items[2]->text(), QString::fromUtf8("no serial number — sim:2"));

    // While an operation runs no bridge can be chosen.
    BeginOperation();
    items = ShowMenu(form);
    EndOperation();
    for (const QAction* item : items) {
        EXPECT_FALSE(item->isEnabled()) << item->text().toStdString();
    }
    // An item of a menu filled before the operation began changes nothing.
    items = ShowMenu(form);
    BeginOperation();
    items[2]->trigger();
    EndOperation();
    EXPECT_FALSE(HasPreferredBridge());
}

TEST_F(BridgeMenuTest, ChoosingTheSecondBridgeAnnouncesItsController) {
    PlugTwoBridges();
    sim_device_info info{};
    sim_get_device_info(1, SIM_MODE_BOOT, &info);
    info.app_version = 123;
    sim_set_device_info(1, SIM_MODE_BOOT, &info);
    TMainForm& form = MakeForm();
    ASSERT_TRUE(WaitFor([&] { return LogShows(form, kFirstSerialLine); }, 5000));
    // With two plugged, the log names the bridge the controller it shows is behind.
    EXPECT_TRUE(WaitFor([&] { return LogShows(form, "Мост: TF-0001 — sim:0"); }, 5000));

    sim_trace_clear();
    ShowMenu(form)[1]->trigger();
    // Nothing acts on the controller the log still shows until the poll has
    // announced the chosen one.
    EXPECT_FALSE(form.SpeedButtonUpdateDevice->isEnabled());
    EXPECT_FALSE(form.SpeedButtonReset->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return LogShows(form, kSecondSerialLine); }, 5000));
    EXPECT_TRUE(WaitFor([&] { return LogShows(form, "Мост: TF-0002 — sim:1"); }, 5000));
    EXPECT_TRUE(form.Memo->toPlainText().startsWith(
        QString::fromUtf8("********** Контроллер подключен *********")));
    EXPECT_FALSE(LogShows(form, kFirstSerialLine));
    EXPECT_TRUE(WaitFor([&] { return form.SpeedButtonReset->isEnabled(); }, 5000));
    EXPECT_TRUE(OnlyBridgeRead(1));

    const QList<QAction*> items = ShowMenu(form);
    ASSERT_EQ(items.size(), 2);
    EXPECT_FALSE(items[0]->isChecked());
    EXPECT_TRUE(items[1]->isChecked());
    // Each bridge names the controller the monitor last read behind it.
    EXPECT_EQ(items[0]->text().toStdString(), "TF-0001 — sim:0: контроллер 1, версия -");
    EXPECT_EQ(items[1]->text().toStdString(), "TF-0002 — sim:1: контроллер 77, версия 1.23");
}

TEST_F(BridgeMenuTest, TheChoiceIsKeptAcrossARestartAndTheFirstIsTakenWhileItIsAway) {
    PlugTwoBridges();
    TMainForm& first = MakeForm();
    ASSERT_TRUE(WaitFor([&] { return IsConnected(); }, 5000));
    ShowMenu(first)[1]->trigger();
    ASSERT_TRUE(WaitFor([&] { return LogShows(first, kSecondSerialLine); }, 5000));

    TMainForm& second = Restart();
    EXPECT_NE(ReadSettings().find("\nBridgeSerial=TF-0002\n"), std::string::npos) << ReadSettings();
    ASSERT_TRUE(WaitFor([&] { return LogShows(second, kSecondSerialLine); }, 5000));
    EXPECT_TRUE(OnlyBridgeRead(1));

    // Away, the first bridge is taken, and the choice is kept.
    sim_set_plugged(1, 0);
    TMainForm& third = Restart();
    ASSERT_TRUE(WaitFor([&] { return LogShows(third, kFirstSerialLine); }, 5000));
    EXPECT_TRUE(OnlyBridgeRead(0));
    TMainForm& fourth = Restart();
    EXPECT_NE(ReadSettings().find("\nBridgeSerial=TF-0002\n"), std::string::npos) << ReadSettings();
    ASSERT_TRUE(WaitFor([&] { return LogShows(fourth, kFirstSerialLine); }, 5000));

    // Plugged in again, the chosen one is taken.
    sim_set_plugged(1, 1);
    EXPECT_TRUE(WaitFor([&] { return LogShows(fourth, kSecondSerialLine); }, 5000));
}

TEST_F(BridgeMenuTest, ABridgeWithoutASerialNumberIsChosenForTheRunOnly) {
    PlugTwoBridges();
    sim_set_bridge_serial(0, L"");
    WriteSettings("[MainSettings]\nBridgeSerial=TF-0002\n");
    TMainForm& form = MakeForm();
    ASSERT_TRUE(WaitFor([&] { return LogShows(form, kSecondSerialLine); }, 5000));

    ShowMenu(form)[0]->trigger();
    ASSERT_TRUE(WaitFor([&] { return LogShows(form, kFirstSerialLine); }, 5000));
    ASSERT_TRUE(form.close());
    // The kept choice is cleared: the next start takes the first bridge.
    EXPECT_NE(ReadSettings().find("\nBridgeSerial=\n"), std::string::npos) << ReadSettings();
}

TEST_F(BridgeMenuTest, TheSubmenusTitleFollowsTheLanguage) {
    TMainForm& form = MakeForm();
    EXPECT_EQ(form.MenuItemController->title(), QString::fromUtf8("Контроллер"));
    form.SetLanguage(kLanguageEnglish);
    EXPECT_EQ(form.MenuItemController->title(), "Controller");
    form.SetLanguage(kLanguageRussian);
    EXPECT_EQ(form.MenuItemController->title(), QString::fromUtf8("Контроллер"));
}

}  // namespace
