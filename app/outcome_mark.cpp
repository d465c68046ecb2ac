#include "app/outcome_mark.h"

#include <QIcon>
#include <QLabel>
#include <QPalette>
#include <QStyle>

namespace {
const char kIconName[] = "outcomeIcon";
constexpr int kIconGap = 4;
}  // namespace

void MarkOutcome(QLabel& label, OutcomeMark mark) {
    auto* icon = label.findChild<QLabel*>(kIconName, Qt::FindDirectChildrenOnly);
    if (mark == OutcomeMark::kNone) {
        if (icon != nullptr && !icon->isHidden()) {
            icon->hide();
            label.setIndent(-1);
            label.setAutoFillBackground(false);
            label.setBackgroundRole(QPalette::Window);
            label.setForegroundRole(QPalette::WindowText);
        }
        return;
    }
    if (icon == nullptr) {
        icon = new QLabel(&label);  // Qt-parented to the label
        icon->setObjectName(kIconName);
    }
    const int side = label.fontMetrics().height();
    const QStyle::StandardPixmap which = mark == OutcomeMark::kSucceeded
                                             ? QStyle::SP_DialogApplyButton
                                             : QStyle::SP_MessageBoxCritical;
    icon->setPixmap(label.style()->standardIcon(which, nullptr, &label).pixmap(side, side));
    icon->setGeometry(kIconGap / 2, (label.height() - side) / 2, side, side);
    icon->show();
    // The text starts after the icon.
    label.setIndent(side + kIconGap);
    label.setAutoFillBackground(true);
    label.setBackgroundRole(QPalette::Highlight);
    label.setForegroundRole(QPalette::HighlightedText);
}
