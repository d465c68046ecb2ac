// The window's release check on Windows (scripts/build-windows --window
// --check): a Qt generic plugin that the check's copy of the program loads
// through Qt's own QT_QPA_GENERIC_PLUGINS, since Windows has no LD_PRELOAD.
// From inside the real window, against the virtual controller, it waits for
// the controller's announcement, drops the firmware file named by
// TOUCHFLASH_CHECK_FILE on the window, waits for the update's end, clicks
// Reset, waits for the controller to be announced again, then closes the
// window. At each step it writes what the window showed as a line of
// TOUCHFLASH_CHECK_DIR/steps.txt and a picture of the window; at the close,
// the window's log as log.txt; two seconds after it, after-close.txt (what
// the close answered, the window's close, hide and show events since, the
// windows still shown). The script judges those; this only looks.
// Nothing of the program is linked: everything is found by object name.
#include <QAbstractButton>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGenericPlugin>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>
#include <QUrl>

namespace {

enum class Step { kAnnounced, kUpdating, kUpdated, kResetting, kAnnouncedAgain, kDone };

constexpr int kPollMs = 50;
constexpr int kSettledPolls = 10;      // half a second without change
constexpr int kStepLimitPolls = 1200;  // a minute for any one step

QString CheckPath(const QString& name) {
    return qEnvironmentVariable("TOUCHFLASH_CHECK_DIR", QStringLiteral(".")) + "/" + name;
}

void NoteStep(const QString& step, const QString& shown) {
    QFile steps(CheckPath(QStringLiteral("steps.txt")));
    if (steps.open(QIODevice::Append | QIODevice::Text)) {
        steps.write((step + ": " + QString(shown).replace('\n', " / ") + "\n").toUtf8());
    }
}

void Shoot(QWidget* window, const QString& name) {
    window->grab().save(CheckPath(name + ".png"), "PNG");
}

void DropFirmwareFile(QMainWindow* window) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(qEnvironmentVariable("TOUCHFLASH_CHECK_FILE"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
}

QMainWindow* MainWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == "MainForm" && widget->isVisible()) {
            return qobject_cast<QMainWindow*>(widget);
        }
    }
    return nullptr;
}

// Walks the window through its steps, one look every kPollMs.
class TWindowCheck : public QObject {
  public:
    explicit TWindowCheck(QObject* parent) : QObject(parent) {
        NoteStep(QStringLiteral("started"), QCoreApplication::applicationFilePath());
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, timer] {
            if (!Look()) {
                timer->stop();
            }
        });
        timer->start(kPollMs);
    }

  private:
    // The controller named in the status line and the Update button enabled,
    // for half a second.
    bool Announced(QMainWindow* window) {
        const auto* update = window->findChild<QAbstractButton*>("SpeedButtonUpdateDevice");
        const auto* status = window->findChild<QLabel*>("StatusPanel0");
        // The status line's dots move while the controller stands connected.
        const QString shown = status != nullptr ? status->text() : QString();
        if (update == nullptr || !update->isEnabled() || !shown.contains('"')) {
            settled_ = 0;
            return false;
        }
        return ++settled_ > kSettledPolls;
    }

    // A box the close brought up (the settings not saved, ...) is noted,
    // pictured and answered, so that the program still ends.
    static bool AnswerBox() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box != nullptr && box->isVisible()) {
                NoteStep(QStringLiteral("box"), box->text());
                Shoot(box, QStringLiteral("box"));
                box->accept();
                return true;
            }
        }
        return false;
    }

    // What stands two seconds after the close was asked for, in
    // after-close.txt: the close's answer and the windows still shown (a
    // program that does not end is looked into from there).
    void NoteAfterClose() {
        if (++donePolls_ != kSettledPolls * 4) {
            return;
        }
        QFile noted(CheckPath(QStringLiteral("after-close.txt")));
        if (!noted.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
            return;
        }
        QString text = QStringLiteral("close() answered: ") + (closed_ ? "closed" : "not closed");
        text += "\nevents:" + events_;
        text += "\nshown:";
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible()) {
                text += QStringLiteral(" %1(%2)").arg(widget->metaObject()->className(),
                                                      widget->objectName());
            }
        }
        noted.write((text + "\n").toUtf8());
    }

    // False once there is nothing more to do.
    bool Look() {
        if (step_ == Step::kDone) {
            AnswerBox();
            NoteAfterClose();
            return true;
        }
        QMainWindow* window = MainWindow();
        if (window == nullptr) {
            return true;
        }
        auto* gauge = window->findChild<QProgressBar*>("CGaugeProgressProcent");
        auto* notice = window->findChild<QLabel*>("PanelMenu");
        auto* update = window->findChild<QAbstractButton*>("SpeedButtonUpdateDevice");
        auto* reset = window->findChild<QAbstractButton*>("SpeedButtonReset");
        auto* status = window->findChild<QLabel*>("StatusPanel0");
        auto* log = window->findChild<QPlainTextEdit*>("Memo");
        if (gauge == nullptr || notice == nullptr || update == nullptr || reset == nullptr ||
            status == nullptr || log == nullptr) {
            NoteStep(QStringLiteral("failed"), QStringLiteral("a widget of the window is missing"));
            return false;
        }
        if (step_ != lastStep_) {
            lastStep_ = step_;
            polls_ = 0;
        }
        if (++polls_ > kStepLimitPolls && step_ != Step::kDone) {
            // What the window showed instead, for the script to report.
            NoteStep(QStringLiteral("failed"), status->text() + " | " + notice->text());
            Shoot(window, QStringLiteral("failed"));
            SaveLog(*log);
            step_ = Step::kDone;
            window->close();
            return true;
        }
        switch (step_) {
            case Step::kAnnounced:
                if (Announced(window)) {
                    NoteStep(QStringLiteral("announced"), status->text());
                    Shoot(window, QStringLiteral("1-announced"));
                    DropFirmwareFile(window);
                    step_ = Step::kUpdating;
                }
                break;
            case Step::kUpdating:
                if (gauge->isVisible() && gauge->value() * 2 >= gauge->maximum()) {
                    NoteStep(QStringLiteral("updating"), QString::number(gauge->value()) + " / " +
                                                             QString::number(gauge->maximum()));
                    Shoot(window, QStringLiteral("2-updating"));
                    step_ = Step::kUpdated;
                }
                break;
            case Step::kUpdated:
                // The gauge gives way to the notice at the monitor's next poll.
                if (update->isEnabled() && gauge->isHidden() && notice->isVisible() &&
                    !notice->text().isEmpty()) {
                    NoteStep(QStringLiteral("updated"), notice->text());
                    Shoot(window, QStringLiteral("3-updated"));
                    reset->click();
                    step_ = Step::kResetting;
                }
                break;
            case Step::kResetting:
                if (!status->text().contains('"')) {
                    NoteStep(QStringLiteral("resetting"), status->text());
                    settled_ = 0;
                    step_ = Step::kAnnouncedAgain;
                }
                break;
            case Step::kAnnouncedAgain:
                if (Announced(window)) {
                    NoteStep(QStringLiteral("announced again"), status->text());
                    Shoot(window, QStringLiteral("4-reset"));
                    SaveLog(*log);
                    NoteStep(QStringLiteral("closing"), window->windowTitle());
                    step_ = Step::kDone;
                    window->installEventFilter(this);
                    closed_ = window->close();
                    events_ +=
                        QStringLiteral(" | close() returned, visible %1").arg(window->isVisible());
                }
                break;
            case Step::kDone:
                break;
        }
        return true;
    }

    static void SaveLog(const QPlainTextEdit& log) {
        QFile saved(CheckPath(QStringLiteral("log.txt")));
        if (saved.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            saved.write(log.toPlainText().toUtf8());
        }
    }

    // The main window's close, hide and show after the close was asked for.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::Close || type == QEvent::Hide || type == QEvent::Show) {
            events_ += QStringLiteral(" %1@%2").arg(int(type)).arg(donePolls_);
        }
        return QObject::eventFilter(watched, event);
    }

    QString events_;
    Step step_ = Step::kAnnounced;
    Step lastStep_ = Step::kAnnounced;
    int settled_ = 0;
    int donePolls_ = 0;
    bool closed_ = false;  // what the close answered
    int polls_ = 0;
};

}  // namespace

class TWindowCheckPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "window_check_plugin.json")

  public:
    // Qt deletes what this returns with the application.
    QObject* create(const QString&, const QString&) override { return new TWindowCheck(nullptr); }
};

#include "window_check_plugin.moc"
