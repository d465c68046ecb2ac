// Every error box and yes/no question of the program: caption by kind,
// Yes/No for questions and warnings, always on top, the connection monitor
// paused while the box is up, placed once over the main window when first
// shown.
#include "app/message_box.h"

#include <QMessageBox>
#include <QShowEvent>
#include <cstdio>

#include "app/main_form.h"
#include "texts/language.h"
#include "texts/texts.h"

namespace {

std::function<BoxAnswer(const BoxRequest&)>& Responder() {
    static std::function<BoxAnswer(const BoxRequest&)> responder;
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

struct KindLook {
    QMessageBox::Icon icon;
    LocalizedText caption;
    bool yesNo;
};

KindLook LookOf(BoxKind kind) {
    switch (kind) {
        case BoxKind::kError:
            return {QMessageBox::Critical, kTextCaptionError, false};
        case BoxKind::kQuestion:
            return {QMessageBox::Question, kTextCaptionQuestion, true};
        case BoxKind::kWarning:
            return {QMessageBox::Warning, kTextCaptionWarning, true};
        case BoxKind::kInformation:
            break;
    }
    return {QMessageBox::Information, kTextCaptionInformation, false};
}

BoxAnswer RunBox(QWidget* owner, const BoxRequest& request) {
    PlacedMessageBox box(owner);
    box.setWindowTitle(QString::fromUtf8(request.caption));
    // The message may carry outside text (paths, names): never rich text.
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromUtf8(request.text));
    box.setIcon(LookOf(request.kind).icon);
    box.setStandardButtons(request.yesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    const int button = box.exec();
    if (request.yesNo) {
        return button == QMessageBox::Yes ? BoxAnswer::kYes : BoxAnswer::kNo;
    }
    return BoxAnswer::kOk;
}

}  // namespace

QMessageBox* OpenQuestionBox(QWidget* owner, BoxKind kind, const std::string& text,
                             std::function<void(BoxAnswer)> answered) {
    auto* box = new PlacedMessageBox(owner);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QString::fromUtf8(BoxCaption(kind)));
    box->setTextFormat(Qt::PlainText);
    box->setText(QString::fromUtf8(text));
    box->setIcon(LookOf(kind).icon);
    box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // Enter or Escape pressed in a hurry keeps what runs going.
    box->setDefaultButton(QMessageBox::No);
    box->setEscapeButton(QMessageBox::No);
    box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    QObject::connect(box, &QMessageBox::finished, box, [box, answered = std::move(answered)] {
        answered(box->clickedButton() == box->button(QMessageBox::Yes) ? BoxAnswer::kYes
                                                                       : BoxAnswer::kNo);
    });
    box->open();
    return box;
}

void SetBoxResponder(std::function<BoxAnswer(const BoxRequest&)> responder) {
    Responder() = std::move(responder);
}

std::string BoxCaption(BoxKind kind) {
    return SelectText(LookOf(kind).caption);
}

QPoint BoxPosition(const QRect& mainFrame, const QSize& boxSize) {
    const QSize size = boxSize.isEmpty() ? QSize(400, 400) : boxSize;
    // int division truncates toward zero, as the placement asks.
    const int x = mainFrame.left() + mainFrame.width() / 2 - size.width() / 2;
    const int y = mainFrame.top() + mainFrame.height() / 2 - size.height() / 2;
    return QPoint(x, y + 50);
}

BoxAnswer TMainForm::ShowBox(BoxKind kind, const std::string& text) {
    BoxRequest request;
    request.kind = kind;
    request.caption = BoxCaption(kind);
    request.text = text;
    request.yesNo = LookOf(kind).yesNo;

    // No poll while the box waits for the user; the timer goes back to the
    // state it had, so a box during shut-down does not restart polling.
    const bool monitorWasOn = MonitorTimerOn();
    SetMonitorTimer(false);
    BoxAnswer answer = request.yesNo ? BoxAnswer::kNo : BoxAnswer::kOk;
    if (!closingOnSignal_) {
        answer = Responder() ? Responder()(request) : RunBox(this, request);
    }
    if (closingOnSignal_) {
        // Closing on a signal nobody is asked any more (a box up when it came
        // has been dismissed): the message goes where a terminal or a service
        // manager keeps it.
        std::fprintf(stderr, "touchflash: %s\n", text.c_str());
    }
    SetMonitorTimer(monitorWasOn);
    return answer;
}
