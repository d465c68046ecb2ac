// Debug mode: whether the popup menu shows its two debug items.
#include <QAction>

#include "app/main_form.h"

void TMainForm::ApplyDebugMode(bool show) {
    // Visibility only: a communication log switched on stays on while hidden.
    MenuItemDebug->setVisible(show);
    MenuItemLog->setVisible(show);
}

void TMainForm::MenuItemDebugClick() {
    // The check mark has already flipped.
    ApplyDebugMode(MenuItemDebug->isChecked());
}
