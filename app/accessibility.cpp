// Reaching the window without a mouse and hearing it through a screen reader:
// shortcuts for both toolbar buttons (shown in their hints), the menu key,
// Shift+F10 and the menu button for the notice panel's menu, F1 for the
// documentation, Tab between the buttons and the log,
// and accessible names and descriptions in the language in force. What the
// mouse does is left as it was.
#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QShortcut>
#include <QToolButton>

#include "app/main_form.h"
#include "texts/language.h"
#include "texts/texts.h"

namespace {

QString Text(LocalizedText text) {
    return QString::fromUtf8(SelectText(text));
}

void Describe(QWidget* widget, LocalizedText name, LocalizedText description) {
    widget->setAccessibleName(Text(name));
    widget->setAccessibleDescription(Text(description));
}

// A label's name is its role and what it says now, so a screen reader
// reads both: "Status: Controller is disconnected". The row of dots that
// shows the polling going on is left out: the name changes only when what
// the label says does, so a screen reader does not chatter five times a
// second.
void NameLabel(QLabel* label, LocalizedText name) {
    QString text = label->text();
    while (text.endsWith(QLatin1Char('.'))) {
        text.chop(1);
    }
    const QString named = text.isEmpty() ? Text(name) : Text(name) + ": " + text;
    if (label->accessibleName() != named) {
        label->setAccessibleName(named);
    }
}

}  // namespace

void TMainForm::BuildKeyboardAccess() {
    // A button's own shortcut clicks it, so it runs the click's handler and
    // does nothing while the button is disabled.
    SpeedButtonUpdateDevice->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    SpeedButtonReset->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    // Tab reaches the buttons; a click still leaves the focus where it was.
    SpeedButtonUpdateDevice->setFocusPolicy(Qt::TabFocus);
    SpeedButtonReset->setFocusPolicy(Qt::TabFocus);
    SpeedButtonMenu->setFocusPolicy(Qt::TabFocus);
    // The log holds no tabs worth typing: Tab leaves it.
    Memo->setTabChangesFocus(true);

    MenuKeyShortcut = new QShortcut(QKeySequence(Qt::Key_Menu), this);
    MenuKeyShortcut->setObjectName("MenuKeyShortcut");
    ShiftF10Shortcut = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this);
    ShiftF10Shortcut->setObjectName("ShiftF10Shortcut");
    for (QShortcut* shortcut : {MenuKeyShortcut, ShiftF10Shortcut}) {
        connect(shortcut, &QShortcut::activated, this, [this] { OpenPopupMenuFromKeyboard(); });
    }
    HelpShortcut = new QShortcut(QKeySequence(Qt::Key_F1), this);
    HelpShortcut->setObjectName("HelpShortcut");
    connect(HelpShortcut, &QShortcut::activated, this, [this] { OpenUserGuide(); });
}

void TMainForm::OpenPopupMenuFromKeyboard() {
    // Under the panel's left edge, where the keyboard user's eye is.
    OpenPopupMenuAt(PanelMenu->mapToGlobal(QPoint(0, PanelMenu->height())));
}

void TMainForm::SpeedButtonMenuClick() {
    OpenPopupMenuAt(SpeedButtonMenu->mapToGlobal(QPoint(0, SpeedButtonMenu->height())));
}

void TMainForm::OpenPopupMenuAt(const QPoint& globalPos) {
    PopupMenu->setActiveAction(nullptr);
    PopupMenu->popup(globalPos);
    // The first item the user can see is selected, so the arrows and Enter
    // work at once and a screen reader names it. Selected as the Down key
    // selects it: chosen with setActiveAction, a submenu item would open its
    // submenu at once, and the keys would go to the submenu's items.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(PopupMenu, &down);
}

void TMainForm::ShowShortcutsInHints() {
    for (QToolButton* button : {SpeedButtonUpdateDevice, SpeedButtonReset}) {
        const QString hint = button->property("hint").toString();
        const QString keys = button->shortcut().toString(QKeySequence::NativeText);
        button->setToolTip(keys.isEmpty() ? hint : hint + " (" + keys + ")");
    }
}

void TMainForm::UpdateAccessibleTexts() {
    Describe(SpeedButtonUpdateDevice, kTextAccessUpdateName, kTextAccessUpdateDescription);
    Describe(SpeedButtonReset, kTextAccessResetName, kTextAccessResetDescription);
    Describe(Memo, kTextAccessLogName, kTextAccessLogDescription);
    PanelMenu->setAccessibleDescription(Text(kTextAccessNoticesDescription));
    StatusPanel0->setAccessibleDescription(Text(kTextAccessStatusDescription));
    CGaugeProgressProcent->setAccessibleName(Text(kTextAccessProgressName));
    SpeedButtonMenu->setAccessibleName(Text(kTextAccessMenuName));
    SpeedButtonMenu->setToolTip(Text(kTextMenuButtonHint));
    UpdateAccessibleLabelNames();
}

void TMainForm::UpdateAccessibleLabelNames() {
    NameLabel(PanelMenu, kTextAccessNoticesName);
    NameLabel(StatusPanel0, kTextAccessStatusName);
}
