#include "widgets/form_translation.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVariant>
#include <string>
#include <vector>

#include "texts/language.h"
#include "texts/texts.h"

const TranslationEntry MainWindowTranslations[] = {
    {"MainForm_SpeedButtonUpdateDevice_Hint", "Обновление ПО устройства", "Firmware update"},
    {"MainForm_SpeedButtonReset_Hint", "Сброс устройства", "Reset device"},
    {"MainForm_PanelMenu_Hint", "Выберите параметры в меню, после нажатия правой кнопки мыши",
     "Select Options from the menu after clicking the right mouse button"},
    {"MainForm_TabSheetMonitoring_Caption", "Мониторинг", "Monitoring"},
    {"MainForm_MenuItemDebug_Caption", "Отладка", "Debug"},
    {"MainForm_MenuItemLog_Caption", "Лог обмена", "Communication log"},
    {"MainForm_MenuItemHistory_Caption", "История", "History"},
    // The submenu of the bridges (app/bridge_menu.cpp), named by its menu action.
    {"MainForm_MenuItemController_Caption", RussianPiece(kTextMenuController),
     EnglishPiece(kTextMenuController)},
    {"", "", ""},
};

namespace {

// The rows that name one component.
struct ComponentRows {
    const TranslationEntry* caption;
    const TranslationEntry* hint;
};

QString TextOf(const TranslationEntry* row) {
    return QString::fromUtf8(LanguageIndex() == kLanguageEnglish ? row->english : row->russian);
}

// One item per line; CR LF, CR and LF all end a line, a break at the very end
// adds no empty item, and an empty text gives no items. Used for a tab bar's
// tabs.
QStringList LinesOf(const TranslationEntry* row) {
    const QString text = TextOf(row);
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n') {
            continue;
        }
        lines.append(text.mid(start, i - start));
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
    return (tabs != nullptr && tabs->indexOf(widget) >= 0) ? tabs : nullptr;
}

template <typename T>
bool Is(QObject* component) {
    return qobject_cast<T*>(component) != nullptr;
}

bool IsTabPage(QObject* component) {
    auto* page = qobject_cast<QWidget*>(component);
    return page != nullptr && TabWidgetOfPage(page) != nullptr;
}

void SetTabPageCaption(QObject* component, const TranslationEntry* row) {
    auto* page = static_cast<QWidget*>(component);
    QTabWidget* tabs = TabWidgetOfPage(page);
    tabs->setTabText(tabs->indexOf(page), TextOf(row));
}

// One tab per line; the selected tab stays selected.
void SetTabBarCaption(QObject* component, const TranslationEntry* row) {
    auto* bar = static_cast<QTabBar*>(component);
    const int selected = bar->currentIndex();
    while (bar->count() > 0) {
        bar->removeTab(bar->count() - 1);
    }
    for (const QString& line : LinesOf(row)) {
        bar->addTab(line);
    }
    bar->setCurrentIndex(selected);
}

using Setter = void (*)(QObject*, const TranslationEntry*);

// What a kind of component does with its caption row (nullptr: nothing);
// every kind takes a hint.
struct Kind {
    const char* className;
    bool (*isKind)(QObject*);
    Setter setCaption;
};

// Tested in this order; the first class that matches decides.
const Kind kKinds[] = {
    {"QGroupBox", Is<QGroupBox>,
     [](QObject* c, const TranslationEntry* r) {
         static_cast<QGroupBox*>(c)->setTitle(TextOf(r));
     }},
    // The panel and the label kinds alike.
    {"QLabel", Is<QLabel>,
     [](QObject* c, const TranslationEntry* r) { static_cast<QLabel*>(c)->setText(TextOf(r)); }},
    {"QToolButton", Is<QToolButton>,
     [](QObject* c, const TranslationEntry* r) {
         static_cast<QToolButton*>(c)->setText(TextOf(r));
     }},
    {"QWidget", IsTabPage, SetTabPageCaption},
    {"QTabBar", Is<QTabBar>, SetTabBarCaption},
    {"QAction", Is<QAction>,
     [](QObject* c, const TranslationEntry* r) { static_cast<QAction*>(c)->setText(TextOf(r)); }},
    {"QCheckBox", Is<QCheckBox>,
     [](QObject* c, const TranslationEntry* r) { static_cast<QCheckBox*>(c)->setText(TextOf(r)); }},
    {"QToolBar", Is<QWidget>, nullptr},
    // Spin box, plain frame and scroll bar: a hint only.
    {"QSpinBox", Is<QWidget>, nullptr},
    {"QFrame", Is<QWidget>, nullptr},
    {"QScrollBar", Is<QWidget>, nullptr},
};

void TranslateComponent(const TranslationEntry* table, const std::string& formName,
                        QObject* component) {
    const std::string prefix = formName + "_" + component->objectName().toStdString();
    const ComponentRows rows{
        FindTranslation(prefix + "_Caption", table),
        FindTranslation(prefix + "_Hint", table),
    };
    if (rows.caption == nullptr && rows.hint == nullptr) {
        return;
    }
    for (const Kind& kind : kKinds) {
        if (!HasClassName(component, kind.className) || !kind.isKind(component)) {
            continue;
        }
        if (rows.caption != nullptr && kind.setCaption != nullptr) {
            kind.setCaption(component, rows.caption);
        }
        SetHint(component, rows.hint);
        return;
    }
}

}  // namespace

bool IsExcludedKey(std::string_view key) {
    const std::size_t underscore = key.rfind('_');
    if (underscore == std::string_view::npos || underscore == 0) {
        return false;
    }
    return key[underscore - 1] == 'x';
}

const TranslationEntry* FindTranslation(std::string_view key, const TranslationEntry* table) {
    if (table == nullptr || IsExcludedKey(key)) {
        return nullptr;
    }
    for (const TranslationEntry* row = table; row->key != nullptr && row->key[0] != '\0'; ++row) {
        if (key == row->key) {
            return row;
        }
    }
    return nullptr;
}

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
    // Taken before anything changes, and watched, so that a component a
    // translation deletes is skipped rather than touched.
    std::vector<QPointer<QObject>> components;
    for (QObject* component : form->findChildren<QObject*>()) {
        components.emplace_back(component);
    }
    for (const QPointer<QObject>& component : components) {
        if (!component.isNull()) {
            TranslateComponent(table, formName, component.data());
        }
    }
}
