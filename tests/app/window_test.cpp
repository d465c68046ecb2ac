// The main window as built: components, sizes, timers, popup menu, debug
// switch, title and language switch.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <cstdlib>

#include "tests/app/form_fixture.h"
#include "widgets/file_chooser.h"

namespace {

// What a component must be: its object name and the exact class name Qt reports for it, so an
// object of a derived class with its own meta-object does not match.
struct Component {
    const char* name;
    const char* className;
};

// Every component with the Qt kind that the form translation expects of it.
constexpr Component kComponents[] = {
    {"MainToolBar", "QToolBar"},
    {"SpeedButtonUpdateDevice", "QToolButton"},
    {"SpeedButtonReset", "QToolButton"},
    {"Bevel1", "QFrame"},
    {"SpeedButtonLanguageMakerx", "QToolButton"},
    {"PanelMenu", "QLabel"},
    {"CGaugeProgressProcent", "QProgressBar"},
    {"StatusBar", "QStatusBar"},
    {"StatusPanel0", "QLabel"},
    {"MainPanel", "QFrame"},
    {"PageControlMain", "QTabWidget"},
    {"TabSheetMonitoring", "QWidget"},
    {"Memo", "QPlainTextEdit"},
    {"TimerQORZUMEKTOUCHTest", "QTimer"},
    {"TimerOnShow", "QTimer"},
    {"UniversalTimer", "QTimer"},
    {"TimerFlash", "QTimer"},
    {"PopupMenu", "QMenu"},
    {"MenuItemDebug", "QAction"},
    {"MenuItemLog", "QAction"},
    {"MenuItemLanguagex", "QMenu"},
    {"MenuItemLanguageRussianx", "QAction"},
    {"MenuItemLanguageEnglishx", "QAction"},
    {"MenuItemController", "QMenu"},
};

// Asks the whole application, not one window, so a popup opened by a parent of the clicked widget
// counts as well.
bool AnyPopupShown() {
    return QApplication::activePopupWidget() != nullptr;
}

// Delivers a right click at (5, 5) of the widget, with the same point in screen coordinates.
// sendEvent handles it before returning, so the caller can look for a popup at once, and the event
// may live on the stack. A widget that ignores the event passes it to its parent.
void SendContextMenu(QWidget* widget) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                            widget->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(widget, &event);
}

}  // namespace

using WindowTest = FormTest;

// Looks up the table's components by name and class together. The name alone is not enough:
// MenuItemLanguagex is both a menu and that menu's action, and the search returns the two.
TEST_F(WindowTest, EveryComponentHasItsNameAndKind) {
    TMainForm& form = MakeForm();
    EXPECT_EQ(form.objectName(), "MainForm");
    for (const Component& component : kComponents) {
        SCOPED_TRACE(component.name);
        QObject* found = nullptr;
        for (QObject* child : form.findChildren<QObject*>(component.name)) {
            if (qstrcmp(child->metaObject()->className(), component.className) == 0) {
                found = child;
            }
        }
        // A missing component ends the test here, with its name in the trace.
        ASSERT_NE(found, nullptr);
    }
    // The language sub-menu's own item carries the name too.
    ASSERT_NE(form.MenuItemLanguagex->menuAction(), nullptr);
    // A QMenu and the action that shows it in its parent menu are two objects, so the name must be
    // set on both.
    EXPECT_EQ(form.MenuItemLanguagex->menuAction()->objectName(), "MenuItemLanguagex");
    // So does the bridges' one: the form translation renames it.
    EXPECT_EQ(form.MenuItemController->menuAction()->objectName(), "MenuItemController");
    EXPECT_EQ(form.PageControlMain->count(), 1);
    EXPECT_EQ(form.PageControlMain->widget(0), form.TabSheetMonitoring);
    EXPECT_EQ(form.PageControlMain->tabText(0), QString::fromUtf8("Мониторинг"));
    // The gauge lies inside the label, so its place is counted from the label's corner.
    EXPECT_EQ(form.CGaugeProgressProcent->parentWidget(), form.PanelMenu);
}

// Shows the window and lets the pending events run first, because sizes set by a layout are final
// only after that. The heights add up: toolbar 29, main panel 393 and status bar 19 make the
// window's 441.
TEST_F(WindowTest, SizesPlacesAndFixedFrame) {
    TMainForm& form = MakeForm();
    form.show();
    QApplication::processEvents();

    EXPECT_EQ(form.size(), QSize(604, 441));
    // Resizable, never below the toolbar's width.
    EXPECT_EQ(form.minimumWidth(), 604);
    // The height may go both below and above 441, which shows that it is not fixed.
    EXPECT_LT(form.minimumHeight(), 441);
    EXPECT_GT(form.maximumHeight(), 441);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(form.StatusBar->isSizeGripEnabled());

    EXPECT_EQ(form.MainToolBar->size(), QSize(604, 29));
    EXPECT_FALSE(form.MainToolBar->isMovable());
    EXPECT_FALSE(form.MainToolBar->isFloatable());
    // The places are in toolbar coordinates and follow on without a gap: the first button covers 0
    // to 22, the second 23 to 45, and the bevel starts at 46.
    EXPECT_EQ(form.SpeedButtonUpdateDevice->geometry(), QRect(0, 2, 23, 22));
    EXPECT_EQ(form.SpeedButtonReset->geometry(), QRect(23, 2, 23, 22));
    EXPECT_EQ(form.Bevel1->geometry(), QRect(46, 2, 5, 22));
    EXPECT_EQ(form.PanelMenu->geometry(), QRect(74, 2, 412, 22));
    // Counted from PanelMenu, its parent. At 413 it is one pixel wider than the label's 412, and
    // Qt clips a child to its parent.
    EXPECT_EQ(form.CGaugeProgressProcent->geometry(), QRect(0, 0, 413, 22));
    EXPECT_EQ(form.StatusBar->height(), 19);
    EXPECT_EQ(form.MainPanel->size(), QSize(604, 393));

    // isHidden asks whether the widget itself was hidden, whatever the state of its parents.
    EXPECT_TRUE(form.SpeedButtonLanguageMakerx->isHidden());
    EXPECT_EQ(form.SpeedButtonLanguageMakerx->text(), "L");
    EXPECT_TRUE(form.CGaugeProgressProcent->isHidden());
    // Qt replaces %p with the percentage done; the last % is a plain sign.
    EXPECT_EQ(form.CGaugeProgressProcent->format(), "%p%");
    EXPECT_EQ(form.PanelMenu->cursor().shape(), Qt::WhatsThisCursor);
    // With plain text, characters such as < in a message are shown as they are and not read as
    // markup. The status panel below needs the same.
    EXPECT_EQ(form.PanelMenu->textFormat(), Qt::PlainText);
    EXPECT_EQ(form.StatusPanel0->textFormat(), Qt::PlainText);

    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    EXPECT_EQ(form.Memo->font(), fixed);
    EXPECT_EQ(form.MainToolBar->font(), fixed);
    EXPECT_EQ(form.PanelMenu->font(), fixed);
    EXPECT_FALSE(form.Memo->isReadOnly());
    EXPECT_EQ(form.Memo->lineWrapMode(), QPlainTextEdit::NoWrap);
}

// The toolbar's pictures are drawn at the size asked for (sharp at 200 %),
// and a good part of each stands out from a light and from a dark theme's
// background alike.
TEST_F(WindowTest, ToolbarPicturesAreSharpAtAnySizeAndShowOnLightAndDarkThemes) {
    // Draws each toolbar icon at five sizes on a light and a dark background and counts the pixels
    // whose grey differs enough from the background.
    TMainForm& form = MakeForm();
    const QColor backgrounds[] = {QColor(0xf5, 0xf5, 0xf5), QColor(0x1e, 0x1e, 0x1e)};
    for (QToolButton* button :
         {form.SpeedButtonUpdateDevice, form.SpeedButtonReset, form.SpeedButtonMenu}) {
        for (const int size : {16, 24, 32, 48, 64}) {
            SCOPED_TRACE(button->objectName().toStdString() + " " + std::to_string(size));
            const QPixmap picture = button->icon().pixmap(QSize(size, size));
            // The pixmap is measured in device pixels: at a ratio of 2, a picture asked for at 24
            // must be 48 wide. An icon that has only a smaller bitmap would return that and fail.
            EXPECT_EQ(picture.size(), QSize(size, size) * picture.devicePixelRatio());
            for (const QColor& background : backgrounds) {
                QImage canvas(size, size, QImage::Format_ARGB32);
                canvas.fill(background);
                {
                    // The inner block ends the painter before the pixels are read, so the drawing
                    // is finished and the image is free again.
                    QPainter painter(&canvas);
                    button->icon().paint(&painter, QRect(0, 0, size, size));
                }
                int standingOut = 0;
                for (int y = 0; y < size; ++y) {
                    for (int x = 0; x < size; ++x) {
                        // The light background has grey 245, so a pixel counts from 185 down; the
                        // dark one has grey 30, so it counts from 90 up. Pixels left transparent
                        // keep the background and differ by 0.
                        const int difference =
                            std::abs(qGray(canvas.pixel(x, y)) - qGray(background.rgb()));
                        standingOut += difference >= 60 ? 1 : 0;
                    }
                }
                // An eighth of the area must stand out: 32 pixels of 256 at size 16, and 512 of
                // 4096 at size 64.
                EXPECT_GE(standingOut, size * size / 8) << background.name().toStdString();
            }
        }
    }
}

// The hint is kept as a property of the button apart from the tool tip, which is put together from
// the hint and the shortcut, as in "Firmware update (Ctrl+U)".
TEST_F(WindowTest, ButtonsCarryPicturesAndHints) {
    TMainForm& form = MakeForm();
    for (QToolButton* button : {form.SpeedButtonUpdateDevice, form.SpeedButtonReset}) {
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_EQ(button->iconSize(), QSize(16, 16));
        const QPixmap picture = button->icon().pixmap(16, 16);
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size(), QSize(16, 16));
        EXPECT_FALSE(button->property("hint").toString().isEmpty());
        // The hint, then the button's shortcut.
        EXPECT_EQ(button->toolTip(), button->property("hint").toString() + " (" +
                                         button->shortcut().toString(QKeySequence::NativeText) +
                                         ")");
    }
    // Both start disabled: no controller is connected yet.
    EXPECT_FALSE(form.SpeedButtonUpdateDevice->isEnabled());
    // The signature tests rely on this: they wait for this button to come on as the sign of a
    // connection.
    EXPECT_FALSE(form.SpeedButtonReset->isEnabled());
    EXPECT_TRUE(form.MainToolBar->toolTip().isEmpty());
}

// Reads the timers just after the window is made. An interval of 0 in the table means that the
// interval is not compared, while the state and type still are.
TEST_F(WindowTest, TimersHaveTheirIntervalsAndStates) {
    TMainForm& form = MakeForm();
    struct TimerCase {
        QTimer* timer;
        int interval;  // 0: set at every use
        bool active;
        Qt::TimerType type;
    };
    // The monitor runs from the end of start-up, on a precise timer so that
    // its next poll comes 200 ms after the end of the last one; the others
    // wait for a use.
    const TimerCase cases[] = {
        {form.TimerQORZUMEKTOUCHTest, 200, true, Qt::PreciseTimer},
        {form.TimerOnShow, 1, false, Qt::CoarseTimer},
        {form.UniversalTimer, 0, false, Qt::CoarseTimer},
        {form.TimerFlash, 0, false, Qt::CoarseTimer},
    };
    for (const TimerCase& c : cases) {
        SCOPED_TRACE(c.timer->objectName().toStdString());
        if (c.interval != 0) {
            EXPECT_EQ(c.timer->interval(), c.interval);
        }
        EXPECT_EQ(c.timer->isActive(), c.active);
        // Qt lets a coarse timer be off by about 5 %, which would be 10 ms on the monitor's 200
        // ms.
        EXPECT_EQ(c.timer->timerType(), c.type);
    }
}

// Sends a right click to several widgets in turn and looks at which popup opens, if one does. The
// popup of one step must be closed before the next, or it would be taken for the answer to the
// next click.
TEST_F(WindowTest, PopupMenuOnlyOnPanelMenuAndTheLogsOwnOnTheLog) {
    TMainForm& form = MakeForm();
    form.show();
    QApplication::processEvents();

    // The casts give the list one element type; without them the differing widget classes would
    // not form an initializer list.
    for (QWidget* elsewhere :
         {static_cast<QWidget*>(form.MainToolBar), static_cast<QWidget*>(form.StatusBar),
          static_cast<QWidget*>(form.PageControlMain), static_cast<QWidget*>(&form)}) {
        SCOPED_TRACE(elsewhere->objectName().toStdString());
        SendContextMenu(elsewhere);
        EXPECT_FALSE(AnyPopupShown());
    }

    // On the log, the log's own menu (feedback_test.cpp has its items).
    SendContextMenu(form.Memo->viewport());
    // The click went to the viewport, the child widget of a text edit that receives mouse input
    // over the text.
    QWidget* logMenu = QApplication::activePopupWidget();
    // A null pointer would be used in the lines below, so the test stops here.
    ASSERT_NE(logMenu, nullptr);
    EXPECT_NE(logMenu, form.PopupMenu);
    EXPECT_NE(logMenu->findChild<QAction*>("MenuItemSaveLog"), nullptr);
    logMenu->close();  // and it goes with its closing
    // A widget given to deleteLater goes when its DeferredDelete event is handled. Sending those
    // events by hand makes this happen now, and the next line can check that the log has no menu
    // left.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.Memo->findChildren<QMenu*>().isEmpty());

    SendContextMenu(form.PanelMenu);
    EXPECT_TRUE(form.PopupMenu->isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), form.PopupMenu);
    // Closes the popup so that it does not stay open past the test.
    form.PopupMenu->hide();
}

// Follows the visibility of the two items and their check marks separately: showing them must not
// tick them, and hiding them must not untick the log item.
TEST_F(WindowTest, DebugModeShowsAndHidesBothItemsKeepingCheckMarks) {
    TMainForm& form = MakeForm();
    // No settings: debug off, only the language sub-menu is shown.
    EXPECT_FALSE(form.MenuItemDebug->isVisible());
    EXPECT_FALSE(form.MenuItemLog->isVisible());
    EXPECT_TRUE(form.MenuItemLanguagex->menuAction()->isVisible());

    form.ApplyDebugMode(true);
    EXPECT_TRUE(form.MenuItemDebug->isVisible());
    EXPECT_TRUE(form.MenuItemLog->isVisible());
    // Debug mode makes the item visible without ticking it, so the test sets the tick itself
    // before the click below.
    EXPECT_FALSE(form.MenuItemDebug->isChecked());

    // Clicking "Debug" while it is ticked unticks it and hides both items;
    // the communication log stays switched on.
    form.MenuItemDebug->setChecked(true);
    form.MenuItemLog->setChecked(true);
    // trigger flips the tick of a checkable item before its handler runs, so the handler sees it
    // unticked. Started from an unticked item, this would test the opposite way.
    form.MenuItemDebug->trigger();
    EXPECT_FALSE(form.MenuItemDebug->isChecked());
    EXPECT_FALSE(form.MenuItemDebug->isVisible());
    EXPECT_FALSE(form.MenuItemLog->isVisible());
    EXPECT_TRUE(form.MenuItemLog->isChecked());
    // Asks the shell as well as the menu, so that a tick left on over a log switched off would be
    // noticed.
    EXPECT_TRUE(CurrentShell().ExchangeLogOn());
}

// Compares the title up to the opening bracket and its last character. What stands between the
// brackets is left open.
TEST_F(WindowTest, TitleFollowsTheLanguage) {
    TMainForm& form = MakeForm();
    const QString russian = form.windowTitle();
    EXPECT_TRUE(russian.startsWith(
        QString::fromUtf8("Программа обновления QOR ZAVUV-I2C-VOSKET. Версия 1.02 (")))
        << russian.toStdString();
    EXPECT_TRUE(russian.endsWith(')'));

    form.MenuItemLanguageEnglishx->trigger();
    const QString english = form.windowTitle();
    EXPECT_TRUE(english.startsWith("Update program QOR ZAVUV-I2C-VOSKET. Version 1.02 ("))
        << english.toStdString();
    EXPECT_TRUE(english.endsWith(')'));

    form.MenuItemLanguageRussianx->trigger();
    // Here the whole title is compared, so the part in brackets must also come back unchanged
    // after a switch to English and back.
    EXPECT_EQ(form.windowTitle(), russian);
}

// Runs a chain of switches on one window, where each step starts from the language the last one
// left.
TEST_F(WindowTest, LanguageSwitchSetsCheckMarksAndClearsConnected) {
    TMainForm& form = MakeForm();
    struct Case {
        int32_t code;
        int32_t language;
    };
    // Code 1 gives English, and 0, 2 and -5 give Russian. English stands before each Russian case,
    // so that the language really has to change. The last two steps both ask for English, which
    // shows that choosing the current language again clears the connected state too.
    const Case cases[] = {{1, kLanguageEnglish}, {0, kLanguageRussian}, {1, kLanguageEnglish},
                          {2, kLanguageRussian}, {1, kLanguageEnglish}, {-5, kLanguageRussian},
                          {1, kLanguageEnglish}, {1, kLanguageEnglish}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Set anew at every step, because the switch before has cleared it; otherwise the check at
        // the end of the loop would pass without the switch doing a thing.
        SetConnected(true);
        EXPECT_EQ(form.SetLanguage(c.code), c.language);
        EXPECT_EQ(LanguageIndex(), c.language);
        EXPECT_EQ(form.MenuItemLanguageEnglishx->isChecked(), c.language == kLanguageEnglish);
        EXPECT_EQ(form.MenuItemLanguageRussianx->isChecked(), c.language == kLanguageRussian);
        EXPECT_FALSE(IsConnected());
    }

    // -1 only asks.
    SetConnected(true);
    const QString title = form.windowTitle();
    // The loop ended in English, so this is the answer expected. The connected state, title and
    // tick must stay as they were.
    EXPECT_EQ(form.SetLanguage(-1), kLanguageEnglish);
    EXPECT_TRUE(IsConnected());
    EXPECT_EQ(form.windowTitle(), title);
    EXPECT_TRUE(form.MenuItemLanguageEnglishx->isChecked());

    // Clicking the item already ticked keeps exactly one tick.
    form.MenuItemLanguageEnglishx->trigger();
    // A plain checkable item would lose its tick when clicked a second time; here it must keep it.
    EXPECT_TRUE(form.MenuItemLanguageEnglishx->isChecked());
    EXPECT_FALSE(form.MenuItemLanguageRussianx->isChecked());
    // The button is hidden, yet click works on it, since it needs the button enabled and not
    // shown. From English it goes to Russian.
    form.SpeedButtonLanguageMakerx->click();
    EXPECT_EQ(LanguageIndex(), kLanguageRussian);
    EXPECT_TRUE(form.MenuItemLanguageRussianx->isChecked());
    EXPECT_FALSE(form.MenuItemLanguageEnglishx->isChecked());
}

// Switches to English and back and reads the texts after each switch. The items whose names end in
// x keep their texts in both languages.
TEST_F(WindowTest, TranslationFollowsTheLanguageAndLeavesTheXNamesAlone) {
    TMainForm& form = MakeForm();
    // Start-up set a language, so PanelMenu's hint is shown from the start.
    const QString panelHint =
        QString::fromUtf8("Выберите параметры в меню, после нажатия правой кнопки мыши");
    EXPECT_EQ(form.PanelMenu->toolTip(), panelHint);

    form.MenuItemLanguageEnglishx->trigger();
    EXPECT_EQ(form.PageControlMain->tabText(0), "Monitoring");
    EXPECT_EQ(form.MenuItemDebug->text(), "Debug");
    EXPECT_EQ(form.MenuItemLog->text(), "Communication log");
    // The shortcut is added to the translated hint, so a switch of language must build the tool
    // tip anew.
    EXPECT_EQ(form.SpeedButtonUpdateDevice->toolTip(), "Firmware update (Ctrl+U)");
    EXPECT_EQ(form.SpeedButtonReset->toolTip(), "Reset device (Ctrl+R)");
    EXPECT_EQ(form.PanelMenu->toolTip(),
              "Select Options from the menu after clicking the right mouse button");
    // The names of the languages stay in their own language, so that a user can find the way back
    // from a wrong choice.
    EXPECT_EQ(form.MenuItemLanguageRussianx->text(), QString::fromUtf8("Русский"));
    EXPECT_EQ(form.MenuItemLanguageEnglishx->text(), "English");
    EXPECT_EQ(form.MenuItemLanguagex->title(), "Язык/Language");
    EXPECT_EQ(form.SpeedButtonLanguageMakerx->text(), "L");

    form.MenuItemLanguageRussianx->trigger();
    EXPECT_EQ(form.PageControlMain->tabText(0), QString::fromUtf8("Мониторинг"));
    EXPECT_EQ(form.MenuItemDebug->text(), QString::fromUtf8("Отладка"));
    EXPECT_EQ(form.MenuItemLog->text(), QString::fromUtf8("Лог обмена"));
    // Reads the hint property, which holds the text without the shortcut that the tool tip adds.
    EXPECT_EQ(form.SpeedButtonUpdateDevice->property("hint").toString(),
              QString::fromUtf8("Обновление ПО устройства"));
    EXPECT_EQ(form.PanelMenu->toolTip(), panelHint);
}

// Stands in for the user with a runner that notes the dialog's parent and title and picks a path.
// The path must come back from ChooseFirmwareFile unchanged.
TEST_F(WindowTest, FirmwareFileIsChosenInADialogOverTheMainWindow) {
    TMainForm& form = MakeForm();
    // Set first, because the title checked at the end is the English one.
    form.SetLanguage(kLanguageEnglish);
    const QString chosen = folder_.filePath("board.LDR");
    QWidget* parent = nullptr;
    QString title;
    SetFileDialogRunner([&](QFileDialog& dialog) {
        parent = dialog.parentWidget();
        title = dialog.windowTitle();
        dialog.selectFile(chosen);
        return true;
    });
    EXPECT_EQ(ChooseFirmwareFile(&form), chosen.toStdString());
    // The runner holds references to local variables of this test, so it is taken away before they
    // go out of scope.
    SetFileDialogRunner(nullptr);
    EXPECT_EQ(parent, &form);
    EXPECT_EQ(title, "The choice of device firmware update file");
}
