// A firmware file given from outside the window: on the command line
// (`touchflash FILE.LDR`) or dropped on the window. It is updated as a click
// on "Firmware update" that chose it would, once the controller is announced.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <utility>

#include "app/click_gate.h"
#include "app/main_form.h"
#include "device/connection.h"

namespace {

// The one local .LDR file (any case) that `mime` carries, else empty.
QString DroppedFirmwareFile(const QMimeData* mime) {
    if (mime == nullptr || !mime->hasUrls() || mime->urls().size() != 1) {
        return QString();
    }
    const QUrl url = mime->urls().front();
    if (!url.isLocalFile()) {
        return QString();
    }
    const QString path = url.toLocalFile();
    return QFileInfo(path).suffix().compare("ldr", Qt::CaseInsensitive) == 0 ? path : QString();
}

}  // namespace

void TMainForm::UpdateWithFile(const std::string& path, const std::string& expectSha256) {
    // Kept as the user would have chosen it: the folder is remembered whole.
    givenFile_ = QFileInfo(QString::fromStdString(path)).absoluteFilePath().toStdString();
    givenSha256_ = expectSha256;
    OfferGivenFile();
}

void TMainForm::OfferGivenFile() {
    // Without a controller nothing happens until one is announced. With the
    // link free the click runs at once: the gate keeps no click for later.
    if (givenFile_.empty() || !SpeedButtonUpdateDevice->isEnabled() || OperationRunning() ||
        LinkOrPollRunning()) {
        return;
    }
    // For this one update, whatever becomes of it: one that cannot read the
    // controller never takes the file, and must not start again on every
    // tick while the controller is not yet seen gone.
    const std::string file = std::exchange(givenFile_, std::string());
    const std::string sha256 = std::exchange(givenSha256_, std::string());
    // As the gate refuses a click.
    if (shutDownBegun_ || closePending_) {
        return;
    }
    RunUpdateClick(file, sha256);
    CarryOutPendingClose();
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedFirmwareFile(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void TMainForm::dropEvent(QDropEvent* event) {
    const QString path = DroppedFirmwareFile(event->mimeData());
    if (path.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    // Not inside the drop's own handling: the update runs its own waits.
    QTimer::singleShot(0, this, [this, file = path.toStdString()] { UpdateWithFile(file); });
}
