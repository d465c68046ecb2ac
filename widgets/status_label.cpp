#include "widgets/status_label.h"

#include <QFontMetrics>
#include <QMargins>

StatusLabel::StatusLabel(QWidget* parent) : QLabel(parent) {}

QSize StatusLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    const int side = 2 * margin();
    return {margins.left() + margins.right() + side,
            fontMetrics().height() + margins.top() + margins.bottom() + side};
}

QSize StatusLabel::minimumSizeHint() const {
    return sizeHint();
}
