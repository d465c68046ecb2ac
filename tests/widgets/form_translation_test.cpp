/*
 * Tests how a form's captions and hints are replaced from a table of Russian and English rows.
 * TranslateForm works from object names: a row's key is the form's name, the component's name and
 * Caption or Hint, joined by underscores. The small functions it rests on, IsExcludedKey,
 * FindTranslation and HasClassName, are tested first, then a form built for the purpose, then the
 * main window's own table. The language is process-wide state that must be set before a form is
 * translated, so the tests that set it put Russian back through a LanguageGuard. Many checks are
 * about what must not change: excluded names, unknown classes, selections and check states.
 */
#include "widgets/form_translation.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <memory>
#include <string>
#include <vector>

#include "tests/texts/language_guard.h"
#include "texts/language.h"

namespace {

// The deciding character is the one right before the last underscore. In
// "MainForm_MenuItemLanguagex_Caption" that is the x of Languagex, so the key is excluded. In
// "Form_x" it is the m of Form, and the x after the underscore doesn't count. Keys with no
// underscore, or with nothing in front of it, are not excluded and must not lead to a read before
// the string.
TEST(IsExcludedKey, OnlyALowerCaseXBeforeTheLastUnderscoreExcludes) {
    const struct {
        const char* key;
        bool excluded;
    } cases[] = {
        {"MainForm_MenuItemLanguagex_Caption", true},
        {"MainForm_SpeedButtonLanguageMakerx_Hint", true},
        {"MainFormx_Caption", true},
        {"x_", true},
        {"MainForm_ButtonX_Caption", false},
        {"MainForm_MenuItemDebug_Caption", false},
        {"Form_x", false},
        {"_x", false},
        {"x", false},
        {"", false},
    };
    // The key is printed on failure, because the cases share one expectation.
    for (const auto& c : cases) {
        EXPECT_EQ(IsExcludedKey(c.key), c.excluded) << c.key;
    }
}

TEST(FindTranslation, FirstRowWinsAndTheEmptyKeyEndsTheTable) {
    // The table carries no length; the row with the empty key ends it. One row stands behind that
    // end to prove the search stops there, and one has an excluded key to prove that a matching
    // row alone is not enough.
    const TranslationEntry table[] = {
        {"F_A_Caption", "первый", "first"},
        {"F_A_Caption", "второй", "second"},
        {"F_Memox_Caption", "исключён", "excluded"},
        {"", "", ""},
        {"F_B_Caption", "после конца", "after the end"},
    };
    // Asserted, because the next line goes through the pointer.
    ASSERT_NE(FindTranslation("F_A_Caption", table), nullptr);
    EXPECT_STREQ(FindTranslation("F_A_Caption", table)->english, "first");
    // The row is there, but the x before the last underscore excludes its key.
    EXPECT_EQ(FindTranslation("F_Memox_Caption", table), nullptr);
    EXPECT_EQ(FindTranslation("F_B_Caption", table), nullptr);
    EXPECT_EQ(FindTranslation("f_a_caption", table), nullptr);  // keys keep their case
    // A key must match in full; the beginning of one finds nothing.
    EXPECT_EQ(FindTranslation("F_A_Captio", table), nullptr);
    // A missing table is treated like one without a match.
    EXPECT_EQ(FindTranslation("F_A_Caption", nullptr), nullptr);
}

// The name must match the object's own class in full, so a name one letter shorter or longer
// fails. Only the case of ASCII letters is ignored, and a null object matches no class.
TEST(HasClassName, ComparesTheOwnClassIgnoringAsciiCase) {
    QLabel label;
    EXPECT_TRUE(HasClassName(&label, "QLabel"));
    EXPECT_TRUE(HasClassName(&label, "qlabel"));
    EXPECT_FALSE(HasClassName(&label, "QLabe"));
    EXPECT_FALSE(HasClassName(&label, "QLabelX"));
    EXPECT_FALSE(HasClassName(&label, "QFrame"));  // a base class does not count
    EXPECT_TRUE(HasClassName(&label, "QLABEL"));
    EXPECT_FALSE(HasClassName(nullptr, "QLabel"));
}

// A form with one component of every kind the translation knows, plus some it
// must leave alone.
class TestForm : public testing::Test {
  protected:
    // Runs before each test, so each starts with the design texts and a fresh table. The object
    // names set here are the middle part of the keys in table_; renaming a component without its
    // rows would leave it untranslated.
    void SetUp() override {
        form_ = std::make_unique<QWidget>();
        // The first part of every key in table_.
        form_->setObjectName("TestForm");
        form_->setWindowTitle("design title");

        groupBox_ = Make<QGroupBox>("GroupBox1");
        panel_ = Make<QLabel>("Panel1");
        // The frame is what sets this label apart from the plain Label1: it stands for a panel,
        // although both have the same Qt class.
        panel_->setFrameShape(QFrame::Panel);
        speedButton_ = Make<QToolButton>("SpeedButton1");
        buttonX_ = Make<QToolButton>("ButtonX");
        // The small x at the end of the name makes its keys excluded, though table_ has rows for
        // them. ButtonX above differs only by the capital letter, and is translated.
        languagex_ = Make<QToolButton>("ButtonLanguagex");
        languagex_->setText("L");

        pages_ = Make<QTabWidget>("PageControl1");
        // Created without a parent; addTab below hands it to the tab widget, which then owns it.
        page1_ = new QWidget;
        page1_->setObjectName("TabSheet1");
        pages_->addTab(page1_, "design page");
        // This page has no object name, so no key leads to it and its title must survive.
        pages_->addTab(new QWidget, "other page");

        tabBar_ = Make<QTabBar>("TabControl1");
        tabBar_->addTab("t0");
        tabBar_->addTab("t1");
        tabBar_->addTab("t2");
        // Not the first tab, so that a selection lost while the tabs are replaced would be
        // noticed.
        tabBar_->setCurrentIndex(1);

        menu_ = Make<QMenu>("PopupMenu1");
        action_ = menu_->addAction("design item");
        // The action is found by this name. The menu's own name has no row in the table.
        action_->setObjectName("MenuItem1");

        checkBox_ = Make<QCheckBox>("CheckBox1");
        // Without the third state allowed, the half-checked state set next would not be a regular
        // one for this box.
        checkBox_->setTristate(true);
        checkBox_->setCheckState(Qt::PartiallyChecked);

        toolBar_ = Make<QToolBar>("ToolBar1");
        label_ = Make<QLabel>("Label1");
        spin_ = Make<QSpinBox>("UpDown1");
        paintBox_ = Make<QFrame>("PaintBox1");
        scrollBar_ = Make<QScrollBar>("ScrollBar1");
        // Has caption and hint rows but is of a class the translation does not handle, so both
        // must be ignored.
        memo_ = Make<QPlainTextEdit>("Memo1");
        memo_->setPlainText("memo text");

        panelMenu_ = Make<QLabel>("PanelMenu");
        // The hint is held in a property only, which Qt does not show. The tool tip is still empty
        // until the form is translated.
        panelMenu_->setProperty("hint", "design hint");

        // Besides ordinary rows it holds the awkward ones: a key that occurs twice, a caption for
        // a tool bar, rows for an excluded name and for an unknown class, and tab captions with
        // three kinds of line break. The last row, with the empty key, must stay last, since
        // TranslateForm gets no row count.
        table_ = {
            {"TestForm_Caption", "Форма", "Form"},
            {"TestForm_GroupBox1_Caption", "Группа", "Group"},
            {"TestForm_GroupBox1_Hint", "подсказка группы", "group hint"},
            {"TestForm_Panel1_Caption", "Панель", "Panel"},
            {"TestForm_SpeedButton1_Caption", "Кнопка", "Button"},
            {"TestForm_SpeedButton1_Hint", "подсказка кнопки", "button hint"},
            {"TestForm_ButtonX_Caption", "Икс", "Ex"},
            {"TestForm_ButtonLanguagex_Caption", "Язык", "Language"},
            {"TestForm_ButtonLanguagex_Hint", "Язык", "Language"},
            {"TestForm_TabSheet1_Caption", "Страница", "Page"},
            {"TestForm_TabSheet1_Hint", "подсказка страницы", "page hint"},
            {"TestForm_TabControl1_Caption", "Один\r\nДва\rТри\n", "One\nTwo\nThree"},
            {"TestForm_MenuItem1_Caption", "Пункт", "Item"},
            {"TestForm_MenuItem1_Hint", "подсказка пункта", "item hint"},
            {"TestForm_CheckBox1_Caption", "Флажок", "Check"},
            {"TestForm_ToolBar1_Hint", "подсказка панели", "toolbar hint"},
            {"TestForm_ToolBar1_Caption", "не используется", "not used"},
            {"TestForm_Label1_Caption", "Метка", "Label"},
            {"TestForm_Label1_Caption", "Вторая метка", "Second label"},
            {"TestForm_UpDown1_Hint", "подсказка счётчика", "spin hint"},
            {"TestForm_PaintBox1_Hint", "подсказка рисунка", "paint hint"},
            {"TestForm_ScrollBar1_Hint", "подсказка полосы", "scroll hint"},
            {"TestForm_Memo1_Caption", "Заметки", "Memo"},
            {"TestForm_Memo1_Hint", "подсказка заметок", "memo hint"},
            {"TestForm_PanelMenu_Hint", "подсказка меню", "menu hint"},
            {"", "", ""},
        };
    }

    // The new component is a child of the form: that is how TranslateForm can reach it, and also
    // who deletes it. T needs a constructor that takes the parent as its only argument.
    template <typename T>
    T* Make(const char* name) {
        auto* component = new T(form_.get());
        component->setObjectName(name);
        return component;
    }

    // Gives the tab titles in their order, so count, order and wording are compared at once.
    static QStringList TabsOf(const QTabBar* bar) {
        QStringList tabs;
        for (int i = 0; i < bar->count(); ++i) {
            tabs.append(bar->tabText(i));
        }
        return tabs;
    }

    void Translate(int32_t language) {
        // The language comes first, because TranslateForm is not given one and uses the current
        // one.
        SetLanguageIndex(language);
        TranslateForm(table_.data(), form_.get());
    }

    // A member, so Russian is put back when the fixture is destroyed after each test, also when
    // SetUp or an assertion ends the test early.
    LanguageGuard guard_;
    // Owns the components below, directly or through the tab widget and the menu. Their plain
    // pointers are valid only while it lives and must not be deleted.
    std::unique_ptr<QWidget> form_;
    QGroupBox* groupBox_;
    QLabel* panel_;
    QToolButton* speedButton_;
    QToolButton* buttonX_;
    QToolButton* languagex_;
    QTabWidget* pages_;
    QWidget* page1_;
    QTabBar* tabBar_;
    QMenu* menu_;
    QAction* action_;
    QCheckBox* checkBox_;
    QToolBar* toolBar_;
    QLabel* label_;
    QSpinBox* spin_;
    QFrame* paintBox_;
    QScrollBar* scrollBar_;
    QPlainTextEdit* memo_;
    QLabel* panelMenu_;
    // Kept as a member because the rows are handed over by address; it must exist, end row
    // included, whenever Translate is called.
    std::vector<TranslationEntry> table_;
};

// Translates to English and then to Russian on the same form. The second pass proves that texts
// are found by object name and not by what is shown at the moment, as the design texts are already
// gone by then.
TEST_F(TestForm, CaptionsAndHintsFollowTheLanguage) {
    Translate(kLanguageEnglish);
    EXPECT_EQ(form_->windowTitle(), "Form");
    EXPECT_EQ(groupBox_->title(), "Group");
    EXPECT_EQ(groupBox_->toolTip(), "group hint");
    EXPECT_EQ(panel_->text(), "Panel");
    EXPECT_EQ(speedButton_->text(), "Button");
    EXPECT_EQ(speedButton_->toolTip(), "button hint");
    // A hint is stored twice, as the visible tool tip and in the property.
    EXPECT_EQ(speedButton_->property("hint").toString(), "button hint");
    EXPECT_EQ(buttonX_->text(), "Ex");  // a capital X is translated
    EXPECT_EQ(pages_->tabText(0), "Page");
    // The unnamed second page keeps its title.
    EXPECT_EQ(pages_->tabText(1), "other page");
    EXPECT_EQ(page1_->toolTip(), "page hint");
    EXPECT_EQ(action_->text(), "Item");
    EXPECT_EQ(action_->property("hint").toString(), "item hint");
    // For a menu item the hint goes to the status tip and the property. Its tool tip is left to
    // Qt, which derives one from the item's text.
    EXPECT_EQ(action_->statusTip(), "item hint");
    EXPECT_NE(action_->toolTip(), "item hint");  // a menu item shows no hint itself
    EXPECT_EQ(checkBox_->text(), "Check");
    EXPECT_EQ(toolBar_->toolTip(), "toolbar hint");
    // The table does have a caption row for the tool bar; it must be passed over.
    EXPECT_EQ(toolBar_->windowTitle(), "");  // a tool bar has no caption row
    EXPECT_EQ(label_->text(), "Label");      // the first of two equal keys
    EXPECT_EQ(spin_->toolTip(), "spin hint");
    EXPECT_EQ(paintBox_->toolTip(), "paint hint");
    EXPECT_EQ(scrollBar_->toolTip(), "scroll hint");

    Translate(kLanguageRussian);
    EXPECT_EQ(form_->windowTitle(), "Форма");
    EXPECT_EQ(groupBox_->title(), "Группа");
    EXPECT_EQ(speedButton_->toolTip(), "подсказка кнопки");
    EXPECT_EQ(pages_->tabText(0), "Страница");
    EXPECT_EQ(action_->text(), "Пункт");
    EXPECT_EQ(action_->statusTip(), "подсказка пункта");
    EXPECT_EQ(label_->text(), "Метка");
}

// Two different reasons lead to the same result. The button is of a known class but its name ends
// in a small x; the memo has an ordinary name but a class that is not translated.
TEST_F(TestForm, ExcludedAndUnknownComponentsAreLeftAlone) {
    Translate(kLanguageEnglish);
    EXPECT_EQ(languagex_->text(), "L");
    EXPECT_EQ(languagex_->toolTip(), "");
    // An invalid value means the property was never set, which an empty hint would not show.
    EXPECT_FALSE(languagex_->property("hint").isValid());
    EXPECT_EQ(memo_->toPlainText(), "memo text");
    EXPECT_EQ(memo_->toolTip(), "");
    EXPECT_FALSE(memo_->property("hint").isValid());
}

// One caption row holds all the tabs, one title a line, so "One\nTwo\nThree" replaces t0, t1 and
// t2.
TEST_F(TestForm, TabsAreReplacedLineByLineKeepingTheSelection) {
    Translate(kLanguageEnglish);
    EXPECT_EQ(TabsOf(tabBar_), QStringList({"One", "Two", "Three"}));
    // SetUp chose tab 1. Replacing tabs can move the selection, so it must be put back or left
    // untouched on each translation.
    EXPECT_EQ(tabBar_->currentIndex(), 1);

    Translate(kLanguageRussian);
    // CR LF, CR and LF all end a line; the break at the end adds nothing.
    EXPECT_EQ(TabsOf(tabBar_), QStringList({"Один", "Два", "Три"}));
    EXPECT_EQ(tabBar_->currentIndex(), 1);
}

// Only the text of the box may change. The half-checked state is the most telling one, as a detour
// through a plain on or off value would lose it.
TEST_F(TestForm, CheckStateIsKept) {
    Translate(kLanguageEnglish);
    EXPECT_EQ(checkBox_->checkState(), Qt::PartiallyChecked);
}

TEST_F(TestForm, PanelHintIsShownOnceTranslated) {
    // Before the first translation the design hint is in the property alone.
    EXPECT_EQ(panelMenu_->toolTip(), "");
    Translate(kLanguageRussian);
    EXPECT_EQ(panelMenu_->toolTip(), "подсказка меню");
    EXPECT_EQ(panelMenu_->property("hint").toString(), "подсказка меню");
}

// The main window's own table on a window named as the program names it.
TEST(MainWindowTranslations, TranslateTheMainWindowAndBack) {
    // Here no fixture restores the language, so the test holds the guard itself.
    LanguageGuard guard;
    QMainWindow window;
    // The keys of the program's table begin with this name; under another one nothing would be
    // found.
    window.setObjectName("MainForm");
    window.setWindowTitle("title");
    auto* update = new QToolButton(&window);
    update->setObjectName("SpeedButtonUpdateDevice");
    auto* reset = new QToolButton(&window);
    reset->setObjectName("SpeedButtonReset");
    auto* maker = new QToolButton(&window);
    // Excluded by the small x, so its text "L" must stay in both languages.
    maker->setObjectName("SpeedButtonLanguageMakerx");
    maker->setText("L");
    auto* panel = new QLabel(&window);
    panel->setObjectName("PanelMenu");
    auto* pages = new QTabWidget(&window);
    pages->setObjectName("PageControlMain");
    // Has no parent until addTab takes it over.
    auto* monitoring = new QWidget;
    monitoring->setObjectName("TabSheetMonitoring");
    pages->addTab(monitoring, "Мониторинг");
    auto* memo = new QPlainTextEdit(&window);
    memo->setObjectName("Memo");
    auto* popup = new QMenu(&window);
    popup->setObjectName("PopupMenu");
    QAction* debug = popup->addAction("Отладка");
    debug->setObjectName("MenuItemDebug");
    QAction* log = popup->addAction("Лог обмена");
    log->setObjectName("MenuItemLog");
    QMenu* languages = popup->addMenu("Язык/Language");
    // A submenu appears in its parent menu through its action, so the menu and that action are two
    // objects. Both get the excluded name, and the entry stays as it is whichever of them a key is
    // built from.
    languages->setObjectName("MenuItemLanguagex");
    languages->menuAction()->setObjectName("MenuItemLanguagex");
    QAction* russian = languages->addAction("Русский");
    // The names of the languages stay in their own language, so a user can find them whatever is
    // current; the small x keeps them out of the translation.
    russian->setObjectName("MenuItemLanguageRussianx");
    QAction* english = languages->addAction("English");
    english->setObjectName("MenuItemLanguageEnglishx");

    SetLanguageIndex(kLanguageEnglish);
    TranslateForm(MainWindowTranslations, &window);
    EXPECT_EQ(pages->tabText(0), "Monitoring");
    EXPECT_EQ(debug->text(), "Debug");
    EXPECT_EQ(log->text(), "Communication log");
    EXPECT_EQ(update->toolTip(), "Firmware update");
    EXPECT_EQ(reset->toolTip(), "Reset device");
    EXPECT_EQ(panel->toolTip(),
              "Select Options from the menu after clicking the right mouse button");
    // The title is set elsewhere, with the version in it, so the table must leave it as it was.
    EXPECT_EQ(window.windowTitle(), "title");  // no row for the window's caption
    EXPECT_EQ(languages->menuAction()->text(), "Язык/Language");
    EXPECT_EQ(russian->text(), "Русский");
    EXPECT_EQ(english->text(), "English");
    EXPECT_EQ(maker->text(), "L");

    // The way back matters because the texts on the window are English now. Restoring the Russian
    // ones depends on the table alone, not on the texts the window was built with.
    SetLanguageIndex(kLanguageRussian);
    TranslateForm(MainWindowTranslations, &window);
    EXPECT_EQ(pages->tabText(0), "Мониторинг");
    EXPECT_EQ(debug->text(), "Отладка");
    EXPECT_EQ(log->text(), "Лог обмена");
    EXPECT_EQ(update->toolTip(), "Обновление ПО устройства");
    EXPECT_EQ(reset->toolTip(), "Сброс устройства");
    EXPECT_EQ(panel->toolTip(), "Выберите параметры в меню, после нажатия правой кнопки мыши");
}

}  // namespace
