#include "widgets/dialog_placement.h"

#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {

class PlaceOnShow : public QObject {
  public:
    PlaceOnShow(QWidget* dialog, QWidget* mainWindow) : QObject(dialog), mainWindow_(mainWindow) {
        dialog->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show && dialog != nullptr) {
            dialog->removeEventFilter(this);
            Place(*dialog);
        }
        return false;
    }

  private:
    void Place(QWidget& dialog) const {
        QWidget* const main = mainWindow_.data();
        QScreen* const screen = main != nullptr ? main->screen() : dialog.screen();
        if (screen == nullptr) {
            return;
        }
        const QRect area = screen->availableGeometry();
        // Sizes and places of a top-level window are of its outer frame.
        QRect frame = dialog.frameGeometry();
        frame.moveTopLeft(
            CenteredOver(main != nullptr ? main->frameGeometry() : area, frame.size()));
        frame = FittedInto(frame, area);
        const QSize inner = frame.size() - (dialog.frameSize() - dialog.size());
        if (inner != dialog.size()) {
            // A layout's minimum larger than the screen would keep it too big.
            dialog.setMinimumSize(dialog.minimumSize().boundedTo(inner));
            dialog.resize(inner);
        }
        // move() places the outer frame of a top-level window.
        dialog.move(frame.topLeft());
    }

    QPointer<QWidget> mainWindow_;
};

}  // namespace

QPoint CenteredOver(const QRect& mainFrame, const QSize& dialogSize) {
    const int top = mainFrame.top() + mainFrame.height() / 2 - dialogSize.height() / 2;
    const int left = mainFrame.left() + mainFrame.width() / 2 - dialogSize.width() / 2;
    return QPoint(left, top);
}

QRect FittedInto(const QRect& frame, const QRect& area) {
    const QSize size = frame.size().boundedTo(area.size());
    const int left =
        std::clamp(frame.left(), area.left(), area.left() + area.width() - size.width());
    const int top = std::clamp(frame.top(), area.top(), area.top() + area.height() - size.height());
    return QRect(QPoint(left, top), size);
}

void PlaceOnFirstShow(QWidget* dialog, QWidget* mainWindow) {
    new PlaceOnShow(dialog, mainWindow);  // owned by the dialog
}
