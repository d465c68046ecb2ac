#include "app/toolbar_icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <functional>

namespace {

// All shapes on a 16 x 16 grid.
constexpr double kGrid = 16.0;
const QColor kBlue(0x1e, 0x88, 0xe5);
const QColor kChip(0x37, 0x47, 0x4f);
// The chip's rim and pins: light, so the dark chip stands out on a dark theme.
const QColor kRim(0xcf, 0xd8, 0xdc);

using Drawing = std::function<void(QPainter&)>;

void DrawUpdate(QPainter& painter) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBlue);
    painter.drawPolygon(
        QPolygonF({{6, 0}, {10, 0}, {10, 4}, {13.5, 4}, {8, 9.5}, {2.5, 4}, {6, 4}}));
    painter.setBrush(kRim);
    // x takes 2.5, 5.5, 8.5 and 11.5, which gives four pins above and four below. The upper pins
    // end at 9.5 + 1.5 = 11, where the chip's body begins.
    for (double x = 2.5; x < 14; x += 3) {
        painter.drawRect(QRectF(x, 9.5, 1.2, 1.5));
        painter.drawRect(QRectF(x, 14.5, 1.2, 1.5));
    }
    // The body comes after the pins, so that its rim covers their inner ends.
    painter.setPen(QPen(kRim, 1.0));
    painter.setBrush(kChip);
    painter.drawRoundedRect(QRectF(1, 11, 14, 3.5), 1, 1);
}

void DrawReset(QPainter& painter) {
    // A circle's arrow, blue on a light rim.
    QPainterPath arc;
    // Angles run counter-clockwise from three o'clock. From 60 the sweep of 280 ends at 340,
    // leaving a gap of 80 degrees for the arrowhead. Without this move the path would start with a
    // line from the origin.
    arc.arcMoveTo(QRectF(2.5, 2.5, 11, 11), 60);
    arc.arcTo(QRectF(2.5, 2.5, 11, 11), 60, 280);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kRim, 4.0, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(arc);
    // The same arc again but narrower: (4.0 - 2.2) / 2 = 0.9 of the light rim stays visible on
    // either side.
    painter.setPen(QPen(kBlue, 2.2, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(arc);
    painter.setPen(QPen(kRim, 0.8));
    painter.setBrush(kBlue);
    painter.drawPolygon(QPolygonF({{8.2, 0.2}, {13.2, 2.2}, {9, 5.8}}));
}

void DrawMenu(QPainter& painter) {
    // Three bars, dark on a light rim.
    for (const double y : {3.5, 8.0, 12.5}) {
        painter.setPen(QPen(kRim, 4.2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(3, y), QPointF(13, y));
        painter.setPen(QPen(kChip, 2.4, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(3, y), QPointF(13, y));
    }
}

class ShapeIconEngine : public QIconEngine {
  public:
    explicit ShapeIconEngine(Drawing drawing) : drawing_(std::move(drawing)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.topLeft());
        // One grid unit becomes 1.5 pixels in a 24 x 24 rectangle. Width and height scale
        // separately, so a rectangle that is not square stretches the picture.
        painter->scale(rect.width() / kGrid, rect.height() / kGrid);
        if (mode == QIcon::Disabled) {
            painter->setOpacity(0.35);
        }
        drawing_(*painter);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap picture(size);
        // A new pixmap has undefined contents, so it must be cleared before shapes that leave
        // parts uncovered are drawn.
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return picture;
    }

    QIconEngine* clone() const override { return new ShapeIconEngine(drawing_); }

  private:
    Drawing drawing_;
};

}  // namespace

QIcon UpdateIcon() {
    // The QIcon takes ownership of the engine, so nothing here deletes it.
    return QIcon(new ShapeIconEngine(DrawUpdate));
}

QIcon ResetIcon() {
    return QIcon(new ShapeIconEngine(DrawReset));
}

QIcon MenuIcon() {
    return QIcon(new ShapeIconEngine(DrawMenu));
}
