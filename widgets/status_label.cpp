#include "widgets/status_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMargins>
#include <QPainter>
#include <QPalette>
#include <QRect>

namespace {
// The dots run from none to ten, so eleven lines and a few more.
constexpr std::size_t kLinesKept = 16;
}  // namespace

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

const QStaticText& StatusLabel::LaidOut(const QString& line) {
    for (auto kept = laidOut_.begin(); kept != laidOut_.end(); ++kept) {
        if (kept->text() == line) {
            laidOut_.splice(laidOut_.begin(), laidOut_, kept);
            return laidOut_.front();
        }
    }
    QStaticText text(line);
    text.setTextFormat(Qt::PlainText);
    text.prepare(QTransform(), font());
    laidOut_.push_front(std::move(text));
    if (laidOut_.size() > kLinesKept) {
        laidOut_.pop_back();
    }
    return laidOut_.front();
}

void StatusLabel::paintEvent(QPaintEvent* event) {
    // A frame, rich text or another alignment: as any label.
    if (frameShape() != QFrame::NoFrame || textFormat() != Qt::PlainText ||
        alignment() != (Qt::AlignLeft | Qt::AlignVCenter) || text().contains('\n')) {
        QLabel::paintEvent(event);
        return;
    }
    QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    if (indent() > 0) {
        area.setLeft(area.left() + indent());
    }
    QPainter painter(this);
    painter.setClipRect(area);
    painter.setFont(font());
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled, foregroundRole()));
    // Centred as a label centres its line: the font's height within the area.
    const int top = area.top() + (area.height() - fontMetrics().height()) / 2;
    painter.drawStaticText(area.left(), top, LaidOut(text()));
}

void StatusLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        laidOut_.clear();
    }
    QLabel::changeEvent(event);
}
