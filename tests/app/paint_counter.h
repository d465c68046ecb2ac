// Counts the paint events that one widget receives while it exists.
#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

// Installs itself as an event filter and counts paint events, returning false so that the widget
// still handles them. The widget must outlive the counter, because the destructor uses it to
// remove the filter.
class PaintCounter : public QObject {
  public:
    explicit PaintCounter(QWidget* widget) : widget_(widget) { widget_->installEventFilter(this); }
    ~PaintCounter() override { widget_->removeEventFilter(this); }
    PaintCounter(const PaintCounter&) = delete;
    PaintCounter& operator=(const PaintCounter&) = delete;

    int paints = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ && event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }

  private:
    QWidget* widget_;
};
