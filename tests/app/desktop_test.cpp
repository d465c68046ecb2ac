// The window at home on a Linux desktop: Qt's own texts in the program's
// language, the keyboard, and what screen readers hear.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>
#include <algorithm>
#include <functional>
#include <vector>

#include "app/qt_translation.h"
#include "app/user_guide.h"
#include "link/link_state.h"
#include "sim/sim_control.h"
#include "tests/app/form_fixture.h"
#include "tests/app/sim_form_fixture.h"
#include "widgets/file_chooser.h"

namespace {

// The Yes button of a real question box asked now, without its mnemonic.
QString YesButtonOfABox(TMainForm& form) {
    QString seen;
    QTimer::singleShot(0, &form, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        seen = box->button(QMessageBox::Yes)->text().remove('&');
        box->button(QMessageBox::No)->click();
    });
    CurrentShell().ShowBox(BoxKind::kQuestion, "?");
    return seen;
}

// The Yes button of a box made now, outside the window.
QString YesButtonText() {
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    return box.button(QMessageBox::Yes)->text().remove('&');
}

bool QtRussianInstalled() {
    return QFile::exists(QtTranslationsFolder() + "/qtbase_ru.qm");
}

QString AccessibleText(QWidget* widget, QAccessible::Text which) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face != nullptr ? face->text(which) : QString();
}

}  // namespace

class DesktopTest : public SimFormTest {
  protected:
    // A shown, active window: shortcuts only reach the active one.
    TMainForm& MakeActiveForm() {
        TMainForm& form = MakeForm();
        form.show();
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        return form;
    }
};

TEST_F(DesktopTest, BoxButtonsFollowTheLanguageBothWays) {
    TMainForm& form = MakeForm();
    form.show();
    SetBoxResponder(nullptr);
    const QString russianYes = QtRussianInstalled() ? QString::fromUtf8("Да") : "Yes";

    form.SetLanguage(kLanguageEnglish);
    EXPECT_EQ(YesButtonOfABox(form), "Yes");
    form.SetLanguage(kLanguageRussian);
    EXPECT_EQ(YesButtonOfABox(form), russianYes);
    form.MenuItemLanguageEnglishx->trigger();
    EXPECT_EQ(YesButtonOfABox(form), "Yes");
    form.MenuItemLanguageRussianx->trigger();
    EXPECT_EQ(YesButtonOfABox(form), russianYes);

    // The window's own translator goes with the window.
    form_.reset();
    EXPECT_EQ(YesButtonText(), "Yes");
}

TEST_F(DesktopTest, StartUpInRussianLoadsQtsRussianTexts) {
    if (!QtRussianInstalled()) {
        GTEST_SKIP() << "Qt's Russian translation is not installed";
    }
    WriteSettings("[MainSettings]\nLang=0\n");
    MakeForm();
    EXPECT_EQ(YesButtonText(), QString::fromUtf8("Да"));
}

TEST_F(DesktopTest, MissingQtCatalogueLeavesQtsTextsInEnglish) {
    QTemporaryDir empty;
    QTranslator translator;
    EXPECT_FALSE(FollowLanguageInQt(translator, kLanguageRussian, empty.path()));
    EXPECT_EQ(YesButtonText(), "Yes");
    EXPECT_FALSE(FollowLanguageInQt(translator, kLanguageEnglish, empty.path()));
    EXPECT_EQ(YesButtonText(), "Yes");

    if (QtRussianInstalled()) {
        EXPECT_TRUE(FollowLanguageInQt(translator, kLanguageRussian, QtTranslationsFolder()));
        EXPECT_EQ(YesButtonText(), QString::fromUtf8("Да"));
        EXPECT_FALSE(FollowLanguageInQt(translator, kLanguageEnglish, QtTranslationsFolder()));
        EXPECT_EQ(YesButtonText(), "Yes");
    }
}

TEST_F(DesktopTest, FileDialogSpeaksTheProgramsLanguage) {
    TMainForm& form = MakeForm();
    QString cancel;
    SetFileDialogRunner([&](QFileDialog& dialog) {
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        cancel = buttons != nullptr ? buttons->button(QDialogButtonBox::Cancel)->text() : "";
        return false;
    });
    form.SetLanguage(kLanguageEnglish);
    ChooseFirmwareFile(&form);
    EXPECT_EQ(cancel.remove('&'), "Cancel");
    form.SetLanguage(kLanguageRussian);
    ChooseFirmwareFile(&form);
    EXPECT_EQ(cancel.remove('&'), QtRussianInstalled() ? QString::fromUtf8("Отмена") : "Cancel");
    SetFileDialogRunner(nullptr);
}

TEST_F(DesktopTest, ScreenReadersHearNamesAndDescriptionsInTheLanguage) {
    TMainForm& form = MakeForm();
    struct Part {
        QWidget* widget;
        const char* russian;
        const char* english;
    };
    const Part parts[] = {
        {form.SpeedButtonUpdateDevice, "Обновление ПО устройства", "Firmware update"},
        {form.SpeedButtonReset, "Сброс устройства", "Reset device"},
        {form.Memo, "Журнал", "Activity log"},
        {form.CGaugeProgressProcent, "Ход обновления", "Update progress"},
    };
    for (const int32_t language : {kLanguageEnglish, kLanguageRussian, kLanguageEnglish}) {
        form.SetLanguage(language);
        for (const Part& part : parts) {
            SCOPED_TRACE(part.widget->objectName().toStdString());
            const char* name = language == kLanguageRussian ? part.russian : part.english;
            EXPECT_EQ(AccessibleText(part.widget, QAccessible::Name), QString::fromUtf8(name));
        }
        for (QWidget* widget :
             {static_cast<QWidget*>(form.SpeedButtonUpdateDevice),
              static_cast<QWidget*>(form.SpeedButtonReset), static_cast<QWidget*>(form.Memo),
              static_cast<QWidget*>(form.PanelMenu), static_cast<QWidget*>(form.StatusPanel0)}) {
            EXPECT_FALSE(AccessibleText(widget, QAccessible::Description).isEmpty())
                << widget->objectName().toStdString();
        }
    }
    EXPECT_EQ(AccessibleText(form.Memo, QAccessible::Description),
              "The controller's details and the course of each operation; a double click "
              "clears it");

    // The two labels are named by their role and what they say now.
    CurrentShell().SetStatusLine("Controller is disconnected");
    EXPECT_EQ(AccessibleText(form.StatusPanel0, QAccessible::Name),
              "Status: Controller is disconnected");
    ShowNotice(0, 0, "%s", "The device is updated to version 1.30");
    EXPECT_EQ(AccessibleText(form.PanelMenu, QAccessible::Name),
              "Notices: The device is updated to version 1.30");
    form.SetLanguage(kLanguageRussian);
    EXPECT_EQ(AccessibleText(form.StatusPanel0, QAccessible::Name),
              QString::fromUtf8("Состояние: Controller is disconnected"));
    form.Notices().Hide();
    EXPECT_EQ(AccessibleText(form.PanelMenu, QAccessible::Name), QString::fromUtf8("Сообщения"));
}

TEST_F(DesktopTest, ShortcutsAreShownInTheHintsAndRunTheButtonsHandlers) {
    TMainForm& form = MakeActiveForm();
    form.SetLanguage(kLanguageEnglish);
    EXPECT_EQ(form.SpeedButtonUpdateDevice->toolTip(), "Firmware update (Ctrl+U)");
    EXPECT_EQ(form.SpeedButtonReset->toolTip(), "Reset device (Ctrl+R)");
    // The hint itself stays the translated text.
    EXPECT_EQ(form.SpeedButtonReset->property("hint").toString(), "Reset device");
    form.SetLanguage(kLanguageRussian);
    EXPECT_TRUE(form.SpeedButtonUpdateDevice->toolTip().startsWith(
        QString::fromUtf8("Обновление ПО устройства (")));

    // Before the controller is announced the buttons are disabled, and so
    // are their keys.
    int dialogs = 0;
    SetFileDialogRunner([&](QFileDialog&) {
        ++dialogs;
        return false;
    });
    QTest::keyClick(&form, Qt::Key_R, Qt::ControlModifier);
    QTest::keyClick(&form, Qt::Key_U, Qt::ControlModifier);
    QTest::qWait(300);
    EXPECT_EQ(CountSent(kResetRequest), 0);
    EXPECT_EQ(dialogs, 0);

    // Enabled, a key does what a click does: the reset is sent, the update
    // asks for its file.
    CurrentShell().SetButtonsEnabled(true);
    form.SpeedButtonReset->click();
    EXPECT_EQ(CountSent(kResetRequest), 1);
    CurrentShell().SetButtonsEnabled(true);
    // The key presses the button and lets it go a moment later, as a click.
    QTest::keyClick(&form, Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(WaitFor([] { return CountSent(kResetRequest) == 2; }, 2000));

    CurrentShell().SetButtonsEnabled(true);
    form.SpeedButtonUpdateDevice->click();
    EXPECT_EQ(dialogs, 1);
    CurrentShell().SetButtonsEnabled(true);
    QTest::keyClick(&form, Qt::Key_U, Qt::ControlModifier);
    EXPECT_TRUE(WaitFor([&] { return dialogs == 2; }, 2000));
    SetFileDialogRunner(nullptr);
}

TEST_F(DesktopTest, MenuKeyAndShiftF10OpenTheNoticePanelsMenu) {
    TMainForm& form = MakeActiveForm();
    form.Memo->setFocus();
    std::size_t aboutBoxes = 0;
    for (const QKeyCombination key :
         {QKeyCombination(Qt::Key_Menu), QKeyCombination(Qt::ShiftModifier, Qt::Key_F10)}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        QTest::keyClick(&form, key.key(), key.keyboardModifiers());
        ASSERT_TRUE(form.PopupMenu->isVisible());
        // The debug items are hidden: the language menu is the first one
        // shown, selected with its submenu closed, so the keys move in the
        // menu itself.
        EXPECT_EQ(form.PopupMenu->activeAction(), form.MenuItemLanguagex->menuAction());
        EXPECT_FALSE(form.MenuItemLanguagex->isVisible());
        EXPECT_EQ(QApplication::activePopupWidget(), form.PopupMenu);
        // Up wraps round to the last item, About; Enter opens its box.
        QTest::keyClick(form.PopupMenu, Qt::Key_Up);
        EXPECT_EQ(form.PopupMenu->activeAction(), form.MenuItemAbout);
        QTest::keyClick(form.PopupMenu, Qt::Key_Return);
        EXPECT_TRUE(WaitFor([&] { return boxes_.size() > aboutBoxes; }, 2000));
        ASSERT_EQ(boxes_.size(), ++aboutBoxes);
        EXPECT_EQ(boxes_.back().text, AboutText());
        EXPECT_FALSE(form.PopupMenu->isVisible());
        EXPECT_EQ(LanguageIndex(), kLanguageRussian);
    }
    // The log's own menu is the mouse's: the keys open the options menu even
    // from the log, as the checks above show.
    EXPECT_EQ(form.Memo->contextMenuPolicy(), Qt::CustomContextMenu);
}

// The menu button at the toolbar's end, at any width of the window, opens
// the same menu under itself; its name and hint follow the language.
TEST_F(DesktopTest, MenuButtonOpensTheMenuAndSpeaksTheLanguage) {
    TMainForm& form = MakeActiveForm();
    form.resize(form.width() + 100, form.height());
    QApplication::processEvents();
    QToolButton* button = form.SpeedButtonMenu;
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->geometry().right(), form.MainToolBar->width() - 1);
    EXPECT_EQ(button->focusPolicy(), Qt::TabFocus);

    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(form.PopupMenu->isVisible());
    EXPECT_EQ(form.PopupMenu->activeAction(), form.MenuItemLanguagex->menuAction());
    EXPECT_FALSE(form.MenuItemLanguagex->isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), form.PopupMenu);
    EXPECT_EQ(form.PopupMenu->y(), button->mapToGlobal(QPoint(0, button->height())).y());
    form.PopupMenu->hide();

    struct Case {
        int32_t language;
        const char* name;
        const char* hint;
    };
    for (const Case& each :
         {Case{kLanguageEnglish, "Options menu", "Options menu (Shift+F10)"},
          Case{kLanguageRussian, "Меню параметров", "Меню параметров (Shift+F10)"}}) {
        form.SetLanguage(each.language);
        EXPECT_EQ(AccessibleText(button, QAccessible::Name), QString::fromUtf8(each.name));
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(each.hint));
    }
}

// F1 hands the installed user guide's path to the opener and launches nothing
// itself; what cannot be opened is said in the log, in the language in force.
TEST_F(DesktopTest, F1OpensTheUserGuide) {
    TMainForm& form = MakeActiveForm();
    form.SetLanguage(kLanguageEnglish);
    std::vector<QString> opened;
    bool opens = true;
    form.SetGuideOpener([&](const QString& path) {
        opened.push_back(path);
        return opens;
    });
    const QString guide = UserGuidePath(QCoreApplication::applicationDirPath());
    QTest::keyClick(&form, Qt::Key_F1);
    ASSERT_EQ(opened, std::vector<QString>{guide});
    form.Log().Flush();
    EXPECT_FALSE(form.Memo->toPlainText().contains(guide));

    opens = false;
    QTest::keyClick(&form, Qt::Key_F1);
    EXPECT_EQ(opened.size(), 2u);
    form.Log().Flush();
    EXPECT_TRUE(form.Memo->toPlainText().endsWith("Could not open the guide: " + guide));
}

TEST(UserGuidePathTest, IsTheUserGuideInstalledBesideTheProgram) {
    struct Case {
        const char* programFolder;
        const char* guide;
    };
    for (const Case& each :
         {Case{"/usr/bin", "/usr/share/doc/touchflash/docs/user-guide.md"},
          Case{"/opt/tf/bin/", "/opt/tf/share/doc/touchflash/docs/user-guide.md"}}) {
        EXPECT_EQ(UserGuidePath(each.programFolder), each.guide);
    }
}

TEST_F(DesktopTest, TabLeavesTheLogForTheButtons) {
    TMainForm& form = MakeActiveForm();
    CurrentShell().SetButtonsEnabled(true);
    form.Memo->setFocus();
    QTest::keyClick(form.Memo, Qt::Key_Tab);
    EXPECT_FALSE(form.Memo->toPlainText().contains('\t'));
    EXPECT_NE(QApplication::focusWidget(), form.Memo);
    // A mouse click does not take the focus away from where it is.
    form.Memo->setFocus();
    QTest::mouseClick(form.SpeedButtonReset, Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), form.Memo);
}

// The row of dots of a connected controller grows five times a second; a
// screen reader hears the status line's name change only when its words do.
TEST_F(DesktopTest, TheStatusLinesNameLeavesOutThePollingDots) {
    TMainForm& form = MakeForm();
    form.SetLanguage(kLanguageEnglish);
    for (const char* dots : {"", ".", "..", "..........", ""}) {
        SCOPED_TRACE(dots);
        CurrentShell().SetStatusLine(std::string("Controller \"QOR\" is connected") + dots);
        EXPECT_EQ(form.StatusPanel0->text().toStdString(),
                  std::string("Controller \"QOR\" is connected") + dots);
        EXPECT_EQ(AccessibleText(form.StatusPanel0, QAccessible::Name),
                  "Status: Controller \"QOR\" is connected");
    }
    // Other words are heard at once.
    CurrentShell().SetStatusLine("Controller is disconnected");
    EXPECT_EQ(AccessibleText(form.StatusPanel0, QAccessible::Name),
              "Status: Controller is disconnected");
}
