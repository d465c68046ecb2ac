// A helper library that the program benchmarks preload into the real
// program (LD_PRELOAD). It watches the window from inside the process and
// writes what it sees, with CLOCK_MONOTONIC times, to the file named by
// TOUCHFLASH_BENCH_REPORT, one "key=value" line each:
//   shown_ns, painted_ns    the main window shown, and first painted
//   window=complete|incomplete   whether the toolbar's update button exists
//   announced_ns            the update button enabled (controller announced)
//   update_start_ns, update_end_ns, update_result, log_blocks, peak_rss_kib
// It can also act as the user:
//   TOUCHFLASH_BENCH_BRIDGES=0       the virtual controller has no bridge
//   TOUCHFLASH_BENCH_UPDATE=FILE     once announced, click the update button
//                                    and pick FILE in the file dialog
//   TOUCHFLASH_BENCH_LOG=1           tick "Communication log" before that
//   TOUCHFLASH_BENCH_QUIT=shown|updated   close the window at that point
// Nothing of the program is linked: everything is found by object name.
#include <dlfcn.h>

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

namespace {

long long MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

long PeakResidentKib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return 0;
}

// One line per value; the benchmark reads the file while the program runs.
void Report(const std::string& key, const std::string& value) {
    const std::string path = Env("TOUCHFLASH_BENCH_REPORT");
    if (path.empty()) {
        return;
    }
    std::string text = value;
    for (char& c : text) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    if (std::FILE* out = std::fopen(path.c_str(), "a")) {
        std::fprintf(out, "%s=%s\n", key.c_str(), text.c_str());
        std::fclose(out);
    }
}

void ReportTime(const std::string& key) {
    Report(key, std::to_string(MonotonicNs()));
}

class Agent : public QObject {
  public:
    explicit Agent(QObject* parent) : QObject(parent) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Show:
                OnShow(watched);
                break;
            case QEvent::Paint:
                OnPaint(watched);
                break;
            case QEvent::EnabledChange:
                OnEnabledChange(watched);
                break;
            default:
                break;
        }
        return false;
    }

  private:
    void OnShow(QObject* watched) {
        if (auto* dialog = qobject_cast<QFileDialog*>(watched)) {
            AnswerFileDialog(dialog);
        } else if (auto* box = qobject_cast<QMessageBox*>(watched)) {
            AnswerBox(box);
        } else if (auto* window = qobject_cast<QMainWindow*>(watched); window && !shown_) {
            shown_ = true;
            ReportTime("shown_ns");
        }
    }

    void OnPaint(QObject* watched) {
        auto* window = qobject_cast<QMainWindow*>(watched);
        if (window == nullptr || painted_) {
            return;
        }
        painted_ = true;
        ReportTime("painted_ns");
        window_ = window;
        updateButton_ = window->findChild<QAbstractButton*>("SpeedButtonUpdateDevice");
        Report("window", updateButton_ ? "complete" : "incomplete");
        if (Env("TOUCHFLASH_BENCH_QUIT") == "shown") {
            CloseWindowSoon();
        } else if (updateButton_ && updateButton_->isEnabled()) {
            OnAnnounced();
        }
    }

    void OnEnabledChange(QObject* watched) {
        if (watched != updateButton_ || updateButton_ == nullptr) {
            return;
        }
        if (!updateButton_->isEnabled()) {
            if (clicking_) {
                ranDuringClick_ = true;
            }
            return;
        }
        if (updateDeferred_) {
            // A deferred click ran later; the buttons come back at its end.
            updateDeferred_ = false;
            FinishUpdate();
        } else if (!announced_) {
            OnAnnounced();
        }
    }

    void OnAnnounced() {
        announced_ = true;
        ReportTime("announced_ns");
        if (!Env("TOUCHFLASH_BENCH_UPDATE").empty() && !updateStarted_) {
            updateStarted_ = true;
            // From the top of the event loop, not from inside the poll.
            QTimer::singleShot(100, this, [this] { StartUpdate(); });
        }
    }

    void StartUpdate() {
        if (Env("TOUCHFLASH_BENCH_LOG") == "1") {
            if (auto* log = window_->findChild<QAction*>("MenuItemLog")) {
                log->setChecked(true);
            } else {
                Report("update_result", "error: no MenuItemLog");
            }
        }
        ReportTime("update_start_ns");
        clicking_ = true;
        ranDuringClick_ = false;
        updateButton_->click();
        clicking_ = false;
        if (ranDuringClick_) {
            FinishUpdate();
        } else {
            updateDeferred_ = true;
        }
    }

    void FinishUpdate() {
        ReportTime("update_end_ns");
        auto* notice = window_->findChild<QLabel*>("PanelMenu");
        if (!boxText_.empty()) {
            Report("update_result", "box: " + boxText_);
        } else {
            Report("update_result",
                   "notice: " + (notice ? notice->text().toStdString() : std::string("?")));
        }
        if (auto* memo = window_->findChild<QPlainTextEdit*>("Memo")) {
            Report("log_blocks", std::to_string(memo->blockCount()));
        }
        Report("peak_rss_kib", std::to_string(PeakResidentKib()));
        if (Env("TOUCHFLASH_BENCH_QUIT") == "updated") {
            CloseWindowSoon();
        }
    }

    void AnswerFileDialog(QFileDialog* dialog) {
        const QString path = QString::fromStdString(Env("TOUCHFLASH_BENCH_UPDATE"));
        QPointer<QFileDialog> guarded(dialog);
        QTimer::singleShot(0, this, [guarded, path] {
            if (guarded) {
                guarded->selectFile(path);
                // accept() is protected; it is a slot, so the meta-object reaches it.
                QMetaObject::invokeMethod(guarded.data(), "accept", Qt::DirectConnection);
            }
        });
    }

    void AnswerBox(QMessageBox* box) {
        boxText_ = box->text().toStdString();
        Report("box", boxText_);
        QPointer<QMessageBox> guarded(box);
        QTimer::singleShot(0, this, [guarded] {
            if (guarded) {
                guarded->reject();
            }
        });
    }

    void CloseWindowSoon() {
        QPointer<QMainWindow> window(window_);
        QTimer::singleShot(0, this, [window] {
            if (window) {
                window->close();
            }
        });
    }

    bool shown_ = false;
    bool painted_ = false;
    bool announced_ = false;
    bool updateStarted_ = false;
    bool updateDeferred_ = false;
    bool clicking_ = false;
    bool ranDuringClick_ = false;
    std::string boxText_;
    QMainWindow* window_ = nullptr;
    QAbstractButton* updateButton_ = nullptr;
};

void StartAgent() {
    QCoreApplication* application = QCoreApplication::instance();
    if (application != nullptr) {
        application->installEventFilter(new Agent(application));
    }
}

// Runs when the library is loaded, before the program's main().
__attribute__((constructor)) void LoadAgent() {
    if (Env("TOUCHFLASH_BENCH_BRIDGES") == "0") {
        // The program binds this same library by its soname later and finds
        // it already loaded: one virtual controller, now without a bridge.
        if (void* sim = dlopen("libhidapi-hidraw.so.0", RTLD_NOW | RTLD_GLOBAL)) {
            using SetCount = void (*)(int);
            if (auto setCount = reinterpret_cast<SetCount>(dlsym(sim, "sim_set_bridge_count"))) {
                setCount(0);
            }
        }
    }
    qAddPreRoutine(StartAgent);
}

}  // namespace
