// A helper library that scripts/screenshots preloads into the real program
// (LD_PRELOAD) to picture its main window from inside, as it draws itself:
//   no-controller-ru.png  no bridge yet: the log's guidance, in Russian
//   window-ru.png      the controller announced, in Russian
//   update-en.png      an update under way, in English
//   updated-en.png     the update confirmed
// into the folder named by TOUCHFLASH_SHOT_DIR. The update is of the file
// named by TOUCHFLASH_SHOT_FILE, dropped on the window as a user would. Then
// it closes the window. Nothing of the program is linked: everything is found
// by object name.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMimeData>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

enum class Step { kNoController, kAnnounced, kEnglish, kUpdating, kUpdated, kDone };

// Drops the file to update on the window.
void DropFirmwareFile(QMainWindow* window) {
    const char* file = std::getenv("TOUCHFLASH_SHOT_FILE");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromLocal8Bit(file != nullptr ? file : ""))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
}

// The controller announced and the status line settled for half a second.
bool Announced(QMainWindow* window, int& settled) {
    const auto* update = window->findChild<QAbstractButton*>("SpeedButtonUpdateDevice");
    const auto* status = window->findChild<QLabel*>("StatusPanel0");
    if (update == nullptr || status == nullptr || !update->isEnabled() ||
        !status->text().contains('"')) {
        settled = 0;
        return false;
    }
    return ++settled > 10;
}

QString ShotPath(const char* name) {
    const char* folder = std::getenv("TOUCHFLASH_SHOT_DIR");
    return QString::fromLocal8Bit(folder != nullptr ? folder : ".") + "/" + name;
}

void Shoot(QWidget* window, const char* name) {
    if (!window->grab().save(ShotPath(name), "PNG")) {
        std::fprintf(stderr, "screenshot_agent: cannot write %s\n", name);
    }
}

QMainWindow* MainWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == "MainForm" && widget->isVisible()) {
            return qobject_cast<QMainWindow*>(widget);
        }
    }
    return nullptr;
}

void StartAgent() {
    auto* timer = new QTimer(QCoreApplication::instance());
    auto step = std::make_shared<Step>(Step::kNoController);
    auto settled = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, step, settled] {
        QMainWindow* window = MainWindow();
        if (window == nullptr) {
            return;
        }
        auto* update = window->findChild<QAbstractButton*>("SpeedButtonUpdateDevice");
        auto* gauge = window->findChild<QProgressBar*>("CGaugeProgressProcent");
        auto* notice = window->findChild<QLabel*>("PanelMenu");
        switch (*step) {
            case Step::kNoController: {
                // The virtual bridge is plugged in a few seconds after the
                // start, once the guidance has been logged.
                const auto* log = window->findChild<QPlainTextEdit*>("Memo");
                if (log != nullptr && log->toPlainText().contains("udev")) {
                    Shoot(window, "no-controller-ru.png");
                    *step = Step::kAnnounced;
                }
                break;
            }
            case Step::kAnnounced:
                if (Announced(window, *settled)) {
                    Shoot(window, "window-ru.png");
                    *step = Step::kEnglish;
                    *settled = 0;
                    // The switch announces the controller anew.
                    window->findChild<QAction*>("MenuItemLanguageEnglishx")->trigger();
                }
                break;
            case Step::kEnglish:
                if (Announced(window, *settled)) {
                    *step = Step::kUpdating;
                    DropFirmwareFile(window);
                }
                break;
            case Step::kUpdating:
                if (gauge != nullptr && gauge->isVisible() &&
                    gauge->value() * 2 >= gauge->maximum()) {
                    Shoot(window, "update-en.png");
                    *step = Step::kUpdated;
                }
                break;
            case Step::kUpdated:
                // The gauge gives way to the notice at the monitor's next poll.
                if (update->isEnabled() && gauge->isHidden() && !notice->text().isEmpty() &&
                    notice->isVisible()) {
                    Shoot(window, "updated-en.png");
                    *step = Step::kDone;
                    window->close();
                    timer->stop();
                }
                break;
            case Step::kDone:
                break;
        }
    });
    timer->start(50);
}

__attribute__((constructor)) void LoadAgent() {
    qAddPreRoutine(StartAgent);
}

}  // namespace
