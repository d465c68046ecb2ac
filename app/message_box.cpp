// Every error box and yes/no question of the program: caption by icon,
// Yes/No for questions and warnings, always on top, the connection monitor
// paused while the box is up, placed once over the main window when first
// shown.
#include "app/message_box.h"

#include <QMessageBox>
#include <QShowEvent>
#include <cstdio>

#include "app/main_form.h"
#include "link/exchange.h"
#include "settings/language.h"
#include "settings/shell.h"
#include "settings/texts.h"

namespace {

std::function<int32_t(const BoxRequest&)>& Responder() {
    static std::function<int32_t(const BoxRequest&)> responder;
    return responder;
}

// A message box that moves itself over the main window the first time it is
// shown, once its size is known and before it appears on the screen.
class PlacedMessageBox : public QMessageBox {
  public:
    using QMessageBox::QMessageBox;

  protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        if (!placed_ && parentWidget() != nullptr) {
            placed_ = true;
            move(BoxPosition(parentWidget()->window()->frameGeometry(), frameGeometry().size()));
        }
    }

  private:
    bool placed_ = false;
};

QMessageBox::Icon IconOf(int32_t flags) {
    switch (flags & 0xF0) {
        case kBoxError:
            return QMessageBox::Critical;
        case kBoxQuestion:
            return QMessageBox::Question;
        case kBoxWarning:
            return QMessageBox::Warning;
        case kBoxInformation:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

int32_t RunBox(QWidget* owner, const BoxRequest& request) {
    PlacedMessageBox box(owner);
    box.setWindowTitle(QString::fromUtf8(request.caption));
    // The message may carry outside text (paths, names): never rich text.
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromUtf8(request.text));
    box.setIcon(IconOf(request.flags));
    box.setStandardButtons(request.yesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    const int button = box.exec();
    if (request.yesNo) {
        return button == QMessageBox::Yes ? kBoxResultYes : kBoxResultNo;
    }
    return kBoxResultOk;
}

}  // namespace

void SetBoxResponder(std::function<int32_t(const BoxRequest&)> responder) {
    Responder() = std::move(responder);
}

std::string BoxCaption(int32_t flags) {
    switch (flags & 0xFF) {
        case kBoxError:
            return SelectText(kTextCaptionError);
        case kBoxQuestion:
            return SelectText(kTextCaptionQuestion);
        case kBoxWarning:
            return SelectText(kTextCaptionWarning);
        case kBoxInformation:
            return SelectText(kTextCaptionInformation);
        default:
            return std::string();
    }
}

QPoint BoxPosition(const QRect& mainFrame, const QSize& boxSize) {
    const QSize size = boxSize.isEmpty() ? QSize(400, 400) : boxSize;
    // int division truncates toward zero, as the placement asks.
    const int x = mainFrame.left() + mainFrame.width() / 2 - size.width() / 2;
    const int y = mainFrame.top() + mainFrame.height() / 2 - size.height() / 2;
    return QPoint(x, y + 50);
}

int32_t TMainForm::ShowBox(int32_t flags, const std::string& text) {
    BoxRequest request;
    request.caption = BoxCaption(flags);
    const int32_t icon = flags & 0xFF;
    if (icon == kBoxQuestion || icon == kBoxWarning) {
        flags += kBoxButtonsYesNo;
    }
    request.flags = flags | kBoxTopmost;
    request.text = text;
    request.yesNo = (flags & 0x0F) == kBoxButtonsYesNo;

    // No poll while the box waits for the user; the timer goes back to the
    // state it had, so a box during shut-down does not restart polling.
    const bool monitorWasOn = MonitorTimerOn();
    SetMonitorTimer(false);
    // Nested inside a running exchange this returns at once (that exchange
    // can only end after the box); otherwise the link is already free.
    WaitLinkFree();

    int32_t result = request.yesNo ? kBoxResultNo : kBoxResultOk;
    if (!closingOnSignal_) {
        result = Responder() ? Responder()(request) : RunBox(this, request);
    }
    if (closingOnSignal_) {
        // Closing on a signal nobody is asked any more (a box up when it came
        // has been dismissed): the message goes where a terminal or a service
        // manager keeps it.
        std::fprintf(stderr, "touchflash: %s\n", text.c_str());
    }
    SetMonitorTimer(monitorWasOn);
    return result;
}
