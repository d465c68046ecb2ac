/*
 * Puts the title, captions, item lists and hints of a form into Russian or English, from a table
 * keyed by form name, object name and part. TranslateForm sets the window title and then passes
 * the form's descendants to TranslateComponent, which looks up three rows per object and tries the
 * handlers in kKinds until one accepts it. Handlers that rebuild an item list read the selection
 * or check states first and put them back by position. The language is asked for again with every
 * text, so a second call after a language change translates the form in place. Object names must
 * be set before the call, as they are the only link to the table.
 */
#include "form_translation.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVariant>
#include <string>
#include <vector>

#include "language.h"
#include "radio_group.h"

// Columns are key, Russian text, English text. A key is the form's object name, the component's
// object name and the part, joined by underscores, so renaming an object in the form silently cuts
// it off from its row.
const TranslationEntry MainWindowTranslations[] = {
    {"MainForm_SpeedButtonUpdateDevice_Hint", "Обновление ПО устройства", "Firmware update"},
    {"MainForm_SpeedButtonReset_Hint", "Сброс устройства", "Reset device"},
    {"MainForm_PanelMenu_Hint", "Выберите параметры в меню, после нажатия правой кнопки мыши",
     "Select Options from the menu after clicking the right mouse button"},
    {"MainForm_TabSheetMonitoring_Caption", "Мониторинг", "Monitoring"},
    {"MainForm_MenuItemDebug_Caption", "Отладка", "Debug"},
    {"MainForm_MenuItemLog_Caption", "Лог обмена", "Communication log"},
    {"", "", ""},
};

namespace {

// The rows that name one component.
struct ComponentRows {
    // Null in any of these three means the table has no such row, and the handler leaves that part
    // of the component alone. The pointers lead into the table itself, which must outlive the
    // call. For a tab bar, combo box or check list this row holds the items, one per line.
    const TranslationEntry* caption;
    // Used by the radio group alone, whose caption row is already taken by its title.
    const TranslationEntry* items;
    const TranslationEntry* hint;
};

// The row must not be null. Any language index other than English gives the Russian text.
QString TextOf(const TranslationEntry* row) {
    return QString::fromUtf8(LanguageIndex() == kLanguageEnglish ? row->english : row->russian);
}

// One item per line; CR LF, CR and LF all end a line, a break at the very end
// adds no empty item, and an empty text gives no items.
QStringList LinesOf(const TranslationEntry* row) {
    const QString text = TextOf(row);
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n') {
            continue;
        }
        // The text before the break, which may be empty: "A\n\nB" gives "A", "" and "B", so a
        // blank line in the middle keeps its position in the list.
        lines.append(text.mid(start, i - start));
        // Steps over the LF of a CR LF pair, which would otherwise add an empty item. For
        // "A\r\nB\n" the CR at 1 ends "A" and start becomes 3; the LF at 4 ends "B" and start
        // becomes 5, the text's size, so nothing is left to append below.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            ++i;
        }
        start = i + 1;
    }
    if (start < text.size()) {
        lines.append(text.mid(start));
    }
    return lines;
}

// The hint is kept in the "hint" property; on a widget it is also shown as
// its tool tip. An action has no hint display of its own: the status tip only.
void SetHint(QObject* component, const TranslationEntry* row) {
    // Without a hint row the property and tips set earlier stay as they are.
    if (row == nullptr) {
        return;
    }
    const QString hint = TextOf(row);
    component->setProperty("hint", hint);
    if (auto* widget = qobject_cast<QWidget*>(component)) {
        widget->setToolTip(hint);
    } else if (auto* action = qobject_cast<QAction*>(component)) {
        action->setStatusTip(hint);
    }
}

// The tab widget whose page `widget` is, or nullptr. Pages live in the tab
// widget's internal stack.
QTabWidget* TabWidgetOfPage(QWidget* widget) {
    QWidget* stack = widget->parentWidget();
    if (qobject_cast<QStackedWidget*>(stack) == nullptr) {
        return nullptr;
    }
    auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget());
    // The parent types alone do not prove that the widget is a page, so the tab widget is asked as
    // well; indexOf gives -1 for a stranger.
    return (tabs != nullptr && tabs->indexOf(widget) >= 0) ? tabs : nullptr;
}

// Each returns false when the component is not of its kind after all.
using KindHandler = bool (*)(QObject*, const ComponentRows&);

// The handlers share this pattern: cast first and return false before touching anything, so that a
// later row of kKinds meets the component unchanged, then set only the parts that have a row.
bool TranslateGroupBox(QObject* component, const ComponentRows& rows) {
    auto* box = qobject_cast<QGroupBox*>(component);
    if (box == nullptr) {
        return false;
    }
    if (rows.caption != nullptr) {
        box->setTitle(TextOf(rows.caption));
    }
    SetHint(box, rows.hint);
    return true;
}

// The panel and the label kinds alike.
bool TranslateLabel(QObject* component, const ComponentRows& rows) {
    auto* label = qobject_cast<QLabel*>(component);
    if (label == nullptr) {
        return false;
    }
    if (rows.caption != nullptr) {
        label->setText(TextOf(rows.caption));
    }
    SetHint(label, rows.hint);
    return true;
}

bool TranslateToolButton(QObject* component, const ComponentRows& rows) {
    auto* button = qobject_cast<QToolButton*>(component);
    if (button == nullptr) {
        return false;
    }
    if (rows.caption != nullptr) {
        button->setText(TextOf(rows.caption));
    }
    SetHint(button, rows.hint);
    return true;
}

// A page does not hold its own tab's text, so the caption goes to the tab widget at the page's
// index, while the hint stays on the page. A plain QWidget elsewhere on the form is refused here.
bool TranslateTabPage(QObject* component, const ComponentRows& rows) {
    auto* page = qobject_cast<QWidget*>(component);
    QTabWidget* tabs = page != nullptr ? TabWidgetOfPage(page) : nullptr;
    if (tabs == nullptr) {
        return false;
    }
    if (rows.caption != nullptr) {
        tabs->setTabText(tabs->indexOf(page), TextOf(rows.caption));
    }
    SetHint(page, rows.hint);
    return true;
}

bool TranslateTabBar(QObject* component, const ComponentRows& rows) {
    auto* bar = qobject_cast<QTabBar*>(component);
    if (bar == nullptr) {
        return false;
    }
    // Read before the tabs go, since removing them loses the selection.
    const int selected = bar->currentIndex();
    if (rows.caption != nullptr) {
        while (bar->count() > 0) {
            bar->removeTab(bar->count() - 1);
        }
        for (const QString& line : LinesOf(rows.caption)) {
            bar->addTab(line);
        }
    }
    SetHint(bar, rows.hint);
    // QTabBar ignores an index it does not have: with tab 2 selected and only two new lines, the
    // first tab stays current.
    bar->setCurrentIndex(selected);
    return true;
}

// Actions are not widgets; they are reached because TranslateForm lists QObject children.
bool TranslateAction(QObject* component, const ComponentRows& rows) {
    auto* action = qobject_cast<QAction*>(component);
    if (action == nullptr) {
        return false;
    }
    if (rows.caption != nullptr) {
        action->setText(TextOf(rows.caption));
    }
    SetHint(action, rows.hint);
    return true;
}

bool TranslateComboBox(QObject* component, const ComponentRows& rows) {
    auto* combo = qobject_cast<QComboBox*>(component);
    if (combo == nullptr) {
        return false;
    }
    const int selected = combo->currentIndex();
    if (rows.caption != nullptr) {
        combo->clear();
        combo->addItems(LinesOf(rows.caption));
    }
    SetHint(combo, rows.hint);
    // Adding to an emptied box makes the first item current, so the old position is set again,
    // including -1 for no selection. A position past the end of a shorter list leaves nothing
    // selected.
    combo->setCurrentIndex(selected);
    return true;
}

bool TranslateCheckBox(QObject* component, const ComponentRows& rows) {
    auto* check = qobject_cast<QCheckBox*>(component);
    if (check == nullptr) {
        return false;
    }
    const Qt::CheckState state = check->checkState();
    if (rows.caption != nullptr) {
        check->setText(TextOf(rows.caption));
    }
    SetHint(check, rows.hint);
    check->setCheckState(state);
    return true;
}

// Check-list states are kept by position for every item there was, and put
// back on the items that exist after the change.
bool TranslateCheckList(QObject* component, const ComponentRows& rows) {
    auto* list = qobject_cast<QListWidget*>(component);
    if (list == nullptr) {
        return false;
    }
    std::vector<Qt::CheckState> states;
    states.reserve(static_cast<std::size_t>(list->count()));
    for (int i = 0; i < list->count(); ++i) {
        states.push_back(list->item(i)->checkState());
    }
    if (rows.caption != nullptr) {
        list->clear();
        list->addItems(LinesOf(rows.caption));
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem* item = list->item(i);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // An item with no check state set shows no box, so even an unchecked one needs this
            // call.
            item->setCheckState(Qt::Unchecked);
        }
    }
    SetHint(list, rows.hint);
    // With three old states and five new items, the first three get their states back and the last
    // two stay unchecked; with two new items the third state is dropped.
    const int kept = std::min(static_cast<int>(states.size()), list->count());
    for (int i = 0; i < kept; ++i) {
        list->item(i)->setCheckState(states[static_cast<std::size_t>(i)]);
    }
    return true;
}

bool TranslateRadioGroup(QObject* component, const ComponentRows& rows) {
    auto* group = qobject_cast<RadioGroup*>(component);
    if (group == nullptr) {
        return false;
    }
    // Taken before SetItems replaces the buttons that carry the selection.
    const int selected = group->ItemIndex();
    if (rows.caption != nullptr) {
        group->setTitle(TextOf(rows.caption));
    }
    if (rows.items != nullptr) {
        group->SetItems(LinesOf(rows.items));
    }
    SetHint(group, rows.hint);
    group->SetItemIndex(selected);  // limited to the buttons there are now
    return true;
}

// Tool bar, spin box, plain frame and scroll bar: a hint only.
bool TranslateHintOnly(QObject* component, const ComponentRows& rows) {
    if (qobject_cast<QWidget*>(component) == nullptr) {
        return false;
    }
    SetHint(component, rows.hint);
    return true;
}

// Pairs a class name, compared by HasClassName, with its handler. Both have to agree before a
// component counts as done.
struct Kind {
    const char* className;
    KindHandler translate;
};

// Tested in this order; the first class that matches decides.
const Kind kKinds[] = {
    {"QGroupBox", TranslateGroupBox},     {"QLabel", TranslateLabel},
    {"QToolButton", TranslateToolButton}, {"QWidget", TranslateTabPage},
    {"QTabBar", TranslateTabBar},         {"QAction", TranslateAction},
    {"QComboBox", TranslateComboBox},     {"QCheckBox", TranslateCheckBox},
    {"QListWidget", TranslateCheckList},  {"QToolBar", TranslateHintOnly},
    {"RadioGroup", TranslateRadioGroup},  {"QLabel", TranslateLabel},
    {"QSpinBox", TranslateHintOnly},      {"QFrame", TranslateHintOnly},
    {"QScrollBar", TranslateHintOnly},
};

void TranslateComponent(const TranslationEntry* table, const std::string& formName,
                        QObject* component) {
    // For form "MainForm" and component "MenuItemLog" the caption key is
    // "MainForm_MenuItemLog_Caption". Parents in between play no part, so a component keeps its
    // key when it moves to another page or box.
    const std::string prefix = formName + "_" + component->objectName().toStdString();
    const ComponentRows rows{
        FindTranslation(prefix + "_Caption", table),
        FindTranslation(prefix + "_Items", table),
        FindTranslation(prefix + "_Hint", table),
    };
    // Handlers therefore get at least one row, and a component the table does not mention is not
    // touched at all.
    if (rows.caption == nullptr && rows.items == nullptr && rows.hint == nullptr) {
        return;
    }
    for (const Kind& kind : kKinds) {
        // The name is tested first, and a handler that returns false lets the search go on to
        // later rows.
        if (HasClassName(component, kind.className) && kind.translate(component, rows)) {
            return;
        }
    }
}

}  // namespace

// True when the character just before the last underscore is a lower-case "x":
// "MainForm_Labelx_Caption" is excluded, "MainForm_LabelX_Caption" is not. As that character ends
// the object name, all three parts of such a component are left untranslated.
bool IsExcludedKey(std::string_view key) {
    const std::size_t underscore = key.rfind('_');
    // Also keeps the index below from going under zero for a key that starts with its only
    // underscore.
    if (underscore == std::string_view::npos || underscore == 0) {
        return false;
    }
    return key[underscore - 1] == 'x';
}

// Compares keys exactly, case included, and the first of duplicate rows wins. Null means a null
// table, an excluded key or no match.
const TranslationEntry* FindTranslation(std::string_view key, const TranslationEntry* table) {
    if (table == nullptr || IsExcludedKey(key)) {
        return nullptr;
    }
    // The table carries no length: a row with a null or empty key ends it, and the search would
    // run past the array without one.
    for (const TranslationEntry* row = table; row->key != nullptr && row->key[0] != '\0'; ++row) {
        if (key == row->key) {
            return row;
        }
    }
    return nullptr;
}

// Compares the object's own class name, ignoring ASCII case, and does not look at base classes. A
// QLabel is thus not taken for a QFrame, though it derives from one, and a subclass that declares
// Q_OBJECT needs its own row in kKinds.
bool HasClassName(const QObject* object, const char* name) {
    if (object == nullptr || name == nullptr) {
        return false;
    }
    const std::string_view own = object->metaObject()->className();
    const std::string_view wanted = name;
    if (own.size() != wanted.size()) {
        return false;
    }
    for (std::size_t i = 0; i < own.size(); ++i) {
        const auto lower = [](char c) {
            return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (lower(own[i]) != lower(wanted[i])) {
            return false;
        }
    }
    return true;
}

void TranslateForm(const TranslationEntry* table, QWidget* form) {
    if (table == nullptr || form == nullptr) {
        return;
    }
    const std::string formName = form->objectName().toStdString();
    if (const TranslationEntry* row = FindTranslation(formName + "_Caption", table)) {
        form->setWindowTitle(TextOf(row));
    }
    // Taken before anything changes, and watched: replacing a radio group's
    // buttons deletes objects that are still in the list.
    std::vector<QPointer<QObject>> components;
    // The search is recursive, so components nested in pages and boxes are included.
    for (QObject* component : form->findChildren<QObject*>()) {
        components.emplace_back(component);
    }
    for (const QPointer<QObject>& component : components) {
        // A pointer is null here once its object has been deleted by an earlier step of this loop.
        if (!component.isNull()) {
            TranslateComponent(table, formName, component.data());
        }
    }
}
