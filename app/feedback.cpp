// What the window tells the user while it works: the activity log, the status
// line, notices in PanelMenu (steady or flashing, taken away by a scheduled
// callback) and the progress gauge over PanelMenu.
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <climits>

#include "app/main_form.h"

void TMainForm::AppendLogLine(const std::string& line) {
    // Repainting the pane and its scroll bar for every line would cost an
    // update with the exchange log on a good part of its time: lines wait
    // here and go in together, in their order, from the event loop.
    pendingLogLines_.append(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
    if (logFlushTimer_->isActive()) {
        return;
    }
    const qint64 since =
        logFlushClock_.isValid() ? logFlushClock_.elapsed() : qint64{kLogRepaintPeriodMs};
    logFlushTimer_->start(static_cast<int>(std::max<qint64>(0, kLogRepaintPeriodMs - since)));
}

void TMainForm::FlushLogLines() {
    logFlushTimer_->stop();
    if (pendingLogLines_.isEmpty()) {
        return;
    }
    Memo->appendPlainText(pendingLogLines_.join(QLatin1Char('\n')));
    pendingLogLines_.clear();
    // The caret goes to the end so the new lines are scrolled into view.
    Memo->moveCursor(QTextCursor::End);
    Memo->ensureCursorVisible();
    logFlushClock_.start();
}

void TMainForm::ClearLogLines() {
    // Lines still waiting were written before the clear: they go with it.
    logFlushTimer_->stop();
    pendingLogLines_.clear();
    Memo->clear();
}

void TMainForm::MemoDblClick() {
    ClearLogLines();
}

void TMainForm::SetStatusLine(const std::string& text) {
    StatusPanel0->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    UpdateAccessibleLabelNames();
}

QString TMainForm::StatusLine() const {
    return StatusPanel0->text();
}

void TMainForm::ScheduleCallback(std::function<void()> callback, uint32_t intervalMs) {
    if (!callback || intervalMs == 0) {
        // The slot keeps its old callback; it no longer runs.
        UniversalTimer->stop();
        return;
    }
    callbackSlot_ = std::move(callback);
    const int interval = static_cast<int>(std::min<uint32_t>(intervalMs, INT_MAX));
    // A running timer with the same interval keeps its countdown.
    if (!UniversalTimer->isActive() || UniversalTimer->interval() != interval) {
        UniversalTimer->start(interval);
    }
}

void TMainForm::UniversalTimerTimer() {
    if (callbackSlot_) {
        // A copy, so a callback that schedules another one runs to its end.
        const std::function<void()> callback = callbackSlot_;
        callback();
    }
}

void TMainForm::ShowNoticeText(int32_t hideAfterMs, int32_t flashPeriodMs,
                               const std::string& text) {
    ScheduleCallback(nullptr, 0);
    PanelMenu->show();
    PanelMenu->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    UpdateAccessibleLabelNames();
    if (hideAfterMs != 0) {
        ScheduleCallback([this] { HideNotice(); }, static_cast<uint32_t>(hideAfterMs));
    }
    if (flashPeriodMs > 0) {
        TimerFlash->start(flashPeriodMs);
    } else {
        TimerFlash->stop();
        PanelMenu->show();
    }
}

void TMainForm::HideNotice() {
    TimerFlash->stop();
    ScheduleCallback(nullptr, 0);
    PanelMenu->show();
    PanelMenu->clear();
    UpdateAccessibleLabelNames();
}

void TMainForm::TimerFlashTimer() {
    PanelMenu->setVisible(PanelMenu->isHidden());
}

void TMainForm::ProgressStartText(int32_t maximum, const std::string& caption) {
    SetStatusLine(caption);
    progressCaption_ = caption;
    // A maximum below 1 (a file without firmware data) shows a full gauge
    // instead of dividing by zero.
    const bool nothingToDo = maximum < 1;
    CGaugeProgressProcent->setRange(0, nothingToDo ? 1 : maximum);
    CGaugeProgressProcent->setValue(nothingToDo ? 1 : 0);
    progressTotal_ = 0;
    const int width = MainToolBar->width() - PanelMenu->x() - 5;
    PanelMenu->resize(width, PanelMenu->height());
    CGaugeProgressProcent->resize(width, CGaugeProgressProcent->height());
    CGaugeProgressProcent->show();
    QCoreApplication::processEvents();
}

void TMainForm::ProgressStepBy(int32_t step) {
    if (CGaugeProgressProcent->value() >= CGaugeProgressProcent->maximum()) {
        return;
    }
    if (CGaugeProgressProcent->isHidden()) {
        // The monitor hid the gauge and wrote its own status: bring both back.
        SetStatusLine(progressCaption_);
        CGaugeProgressProcent->show();
    }
    progressTotal_ += step;
    const int64_t maximum = CGaugeProgressProcent->maximum();
    CGaugeProgressProcent->setValue(
        static_cast<int>(std::clamp<int64_t>(progressTotal_, 0, maximum)));
    QCoreApplication::processEvents();
}

void TMainForm::ProgressHideGauge() {
    if (!CGaugeProgressProcent->isHidden()) {
        CGaugeProgressProcent->hide();
    }
}
