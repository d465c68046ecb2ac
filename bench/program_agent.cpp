// A helper library that the program benchmarks preload into the real
// program (LD_PRELOAD). It watches the window from inside the process and
// writes what it sees, with CLOCK_MONOTONIC times, to the file named by
// TOUCHFLASH_BENCH_REPORT, one "key=value" line each:
//   shown_ns, painted_ns    the main window shown, and first painted
//   window=complete|incomplete   whether the toolbar's update button exists
//   announced_ns            the update button enabled (controller announced)
//   update_start_ns, update_end_ns, update_result, log_blocks, peak_rss_kib,
//   chunks, chunk_period_ms, chunk_exchange_ms, chunk_host_ms, write_ms,
//   smallest_write_gap_ms and smallest_write_gap_after (the smallest time
//   from an answer to the next firmware write, and the answer's byte 1; from
//   the virtual controller's trace), paints, paint_time (per widget class, over
//   the update, or at rest from the announcement to the end of the run)
// It can also act as the user:
//   TOUCHFLASH_BENCH_BRIDGES=0       the virtual controller has no bridge
//   TOUCHFLASH_BENCH_UPDATE=FILE     once announced, click the update button
//                                    and pick FILE in the file dialog
//   TOUCHFLASH_BENCH_LOG=1           tick "Communication log" before that (else untick)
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
#include <map>
#include <string>

namespace {

constexpr int kLogSettleMs = 200;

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
        if (event->type() == QEvent::Paint && timingPaints_ && watched->isWidgetType()) {
            // Delivered here, to time it: where an update's paint time goes.
            OnPaint(watched);
            const long long start = MonotonicNs();
            watched->event(event);
            AddPaintTime(watched, MonotonicNs() - start);
            return true;
        }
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
        // Paints from here on are timed: at rest, or for the update below.
        timingPaints_ = true;
        paintNs_.clear();
        paints_ = 0;
        if (!Env("TOUCHFLASH_BENCH_UPDATE").empty() && !updateStarted_) {
            updateStarted_ = true;
            // From the top of the event loop, not from inside the poll.
            QTimer::singleShot(100, this, [this] { StartUpdate(); });
        }
    }

    // The widget's class, or its parent's for a scroll area's viewport.
    void AddPaintTime(QObject* widget, long long ns) {
        QObject* owner = widget->objectName() == "qt_scrollarea_viewport" && widget->parent()
                             ? widget->parent()
                             : widget;
        paintNs_[owner->metaObject()->className()] += ns;
        ++paints_;
    }

    // From the virtual controller's trace, bound in this process: the mean
    // time per chunk from one firmware write to the next, the part of it
    // spent waiting for the answer, and the host's part after the answer.
    void ReportChunkTiming() {
        void* sim = dlopen("libhidapi-hidraw.so.0", RTLD_NOW | RTLD_NOLOAD);
        if (sim == nullptr) {
            return;
        }
        struct TraceEntry {
            unsigned int timeMs;
            int bridge;
            int direction;
            int result;
            unsigned char report[38];
            unsigned long long timeUs;
        };
        using Count = int (*)();
        using Get = int (*)(int, TraceEntry*);
        auto count = reinterpret_cast<Count>(dlsym(sim, "sim_trace_count"));
        auto get = reinterpret_cast<Get>(dlsym(sim, "sim_trace_get"));
        if (count == nullptr || get == nullptr) {
            return;
        }
        long long sends = 0;
        double exchangeMs = 0;
        double hostMs = 0;
        double firstSend = -1;
        double lastSend = -1;
        double lastAnswer = -1;
        // The smallest gap from any answer to the firmware write after it.
        long long anyAnswerUs = -1;
        int anyAnswerByte = 0;
        long long smallestGapUs = -1;
        int smallestGapAfter = 0;
        double firstEntry = -1;
        const int entries = count();
        for (int i = 0; i < entries; ++i) {
            TraceEntry entry{};
            if (get(i, &entry) == 0) {
                continue;
            }
            if (entry.direction == 1) {
                anyAnswerUs = static_cast<long long>(entry.timeUs);
                anyAnswerByte = entry.report[1];
            } else if (entry.report[1] == 0x82 && anyAnswerUs >= 0) {
                const long long gap = static_cast<long long>(entry.timeUs) - anyAnswerUs;
                if (smallestGapUs < 0 || gap < smallestGapUs) {
                    smallestGapUs = gap;
                    smallestGapAfter = anyAnswerByte;
                }
            }
            if (firstEntry < 0) {
                firstEntry = entry.timeMs;  // the update's own read of the controller
            }
            if (entry.direction == 0 && entry.report[1] == 0x82) {
                if (firstSend < 0) {
                    firstSend = entry.timeMs;
                }
                if (lastAnswer >= 0) {
                    hostMs += entry.timeMs - lastAnswer;
                }
                lastSend = entry.timeMs;
                lastAnswer = -1;
                ++sends;
            } else if (entry.direction == 1 && lastSend >= 0 && lastAnswer < 0) {
                lastAnswer = entry.timeMs;
                exchangeMs += entry.timeMs - lastSend;
            }
        }
        if (smallestGapUs >= 0) {
            char after[16];
            std::snprintf(after, sizeof after, "%02X", smallestGapAfter);
            Report("smallest_write_gap_ms", std::to_string(smallestGapUs / 1000.0));
            Report("smallest_write_gap_after", after);
        }
        if (sends > 1) {
            Report("chunks", std::to_string(sends));
            Report("chunk_period_ms", std::to_string((lastSend - firstSend) / (sends - 1)));
            Report("chunk_exchange_ms", std::to_string(exchangeMs / sends));
            Report("chunk_host_ms", std::to_string(hostMs / (sends - 1)));
        }
        if (sends > 0 && lastAnswer >= 0) {
            // The writing: from the update's first request to the last chunk's
            // answer; the check of the new firmware follows.
            Report("write_ms", std::to_string(lastAnswer - firstEntry));
        }
    }

  public:
    // At the end of a run at rest: the paints since the announcement.
    void ReportRestingPaints() {
        if (timingPaints_ && !updating_) {
            ReportPaintTime();
        }
    }

  private:
    void ReportPaintTime() {
        std::string text;
        for (const auto& [name, ns] : paintNs_) {
            text += name + " " + std::to_string(ns / 1000000.0).substr(0, 6) + " ms; ";
        }
        Report("paints", std::to_string(paints_));
        Report("paint_time", text);
    }

    void StartUpdate() {
        // Set either way: the program keeps the switch in its settings file.
        if (auto* log = window_->findChild<QAction*>("MenuItemLog")) {
            log->setChecked(Env("TOUCHFLASH_BENCH_LOG") == "1");
        } else {
            Report("update_result", "error: no MenuItemLog");
        }
        if (void* sim = dlopen("libhidapi-hidraw.so.0", RTLD_NOW | RTLD_NOLOAD)) {
            if (auto clear = reinterpret_cast<void (*)()>(dlsym(sim, "sim_trace_clear"))) {
                clear();
            }
        }
        paintNs_.clear();
        paints_ = 0;
        updating_ = true;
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
        updating_ = false;
        timingPaints_ = false;
        ReportChunkTiming();
        ReportPaintTime();
        auto* notice = window_->findChild<QLabel*>("PanelMenu");
        if (!boxText_.empty()) {
            Report("update_result", "box: " + boxText_);
        } else {
            Report("update_result",
                   "notice: " + (notice ? notice->text().toStdString() : std::string("?")));
        }
        Report("peak_rss_kib", std::to_string(PeakResidentKib()));
        // The log pane takes its lines in batches: count them once the last
        // batch is in.
        QPointer<QMainWindow> window(window_);
        QTimer::singleShot(kLogSettleMs, this, [this, window] {
            if (window) {
                if (auto* memo = window->findChild<QPlainTextEdit*>("Memo")) {
                    Report("log_blocks", std::to_string(memo->blockCount()));
                }
            }
            if (Env("TOUCHFLASH_BENCH_QUIT") == "updated") {
                CloseWindowSoon();
            }
        });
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
    bool updating_ = false;
    bool timingPaints_ = false;
    long long paints_ = 0;
    std::map<std::string, long long> paintNs_;
    std::string boxText_;
    QMainWindow* window_ = nullptr;
    QAbstractButton* updateButton_ = nullptr;
};

void StartAgent() {
    QCoreApplication* application = QCoreApplication::instance();
    if (application != nullptr) {
        auto* agent = new Agent(application);
        application->installEventFilter(agent);
        QObject::connect(application, &QCoreApplication::aboutToQuit, agent,
                         [agent] { agent->ReportRestingPaints(); });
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
