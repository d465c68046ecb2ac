#include "app/notice_gauge.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <utility>

#include "app/outcome_mark.h"
#include "base/progress_percent.h"

NoticeGauge::NoticeGauge(const Parts& parts, std::function<void(const std::string&)> setStatusLine,
                         std::function<void()> panelTextChanged,
                         std::function<void(int32_t percent)> percentShown, QObject* parent)
    : QObject(parent),
      parts_(parts),
      setStatusLine_(std::move(setStatusLine)),
      panelTextChanged_(std::move(panelTextChanged)),
      percentShown_(std::move(percentShown)) {
    connect(parts_.callbackTimer, &QTimer::timeout, this, [this] { RunCallback(); });
    connect(parts_.flashTimer, &QTimer::timeout, this, [this] { Flash(); });
}

void NoticeGauge::ScheduleCallback(std::function<void()> callback, uint32_t intervalMs) {
    QTimer* timer = parts_.callbackTimer;
    if (!callback || intervalMs == 0) {
        // The slot keeps its old callback; it no longer runs.
        timer->stop();
        return;
    }
    callbackSlot_ = std::move(callback);
    // QTimer takes a signed int: 3000000000 ms is cut to 2147483647 instead of turning negative.
    const int interval = static_cast<int>(std::min<uint32_t>(intervalMs, INT_MAX));
    // A running timer with the same interval keeps its countdown.
    if (!timer->isActive() || timer->interval() != interval) {
        timer->start(interval);
    }
}

void NoticeGauge::RunCallback() {
    if (callbackSlot_) {
        // A copy, so a callback that schedules another one runs to its end.
        const std::function<void()> callback = callbackSlot_;
        callback();
    }
}

void NoticeGauge::ShowText(int32_t hideAfterMs, int32_t flashPeriodMs, const std::string& text) {
    ScheduleCallback(nullptr, 0);
    // A new notice is no update's outcome until the window marks it so.
    MarkOutcome(*parts_.panel, OutcomeMark::kNone);
    parts_.panel->show();
    parts_.panel->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    panelTextChanged_();
    if (hideAfterMs != 0) {
        ScheduleCallback([this] { Hide(); }, static_cast<uint32_t>(hideAfterMs));
    }
    if (flashPeriodMs > 0) {
        parts_.flashTimer->start(flashPeriodMs);
    } else {
        parts_.flashTimer->stop();
        parts_.panel->show();
    }
}

void NoticeGauge::Hide() {
    parts_.flashTimer->stop();
    ScheduleCallback(nullptr, 0);
    parts_.panel->show();
    MarkOutcome(*parts_.panel, OutcomeMark::kNone);
    parts_.panel->clear();
    panelTextChanged_();
}

void NoticeGauge::Flash() {
    // isHidden reads the panel's own flag, so the toggle still alternates while the window itself
    // is not on the screen.
    parts_.panel->setVisible(parts_.panel->isHidden());
}

void NoticeGauge::StartProgress(int32_t maximum, const std::string& caption) {
    setStatusLine_(caption);
    progressCaption_ = caption;
    QProgressBar* gauge = parts_.gauge;
    // A maximum below 1 (a file without firmware data) shows a full gauge
    // instead of dividing by zero.
    const bool nothingToDo = maximum < 1;
    gauge->setRange(0, nothingToDo ? 1 : maximum);
    gauge->setValue(nothingToDo ? 1 : 0);
    progressTotal_ = 0;
    const int width = parts_.menuButton->x() - parts_.panel->x() - 5;
    parts_.panel->resize(width, parts_.panel->height());
    gauge->resize(width, gauge->height());
    gauge->show();
    ReportPercent();
    QCoreApplication::processEvents();
}

void NoticeGauge::StepProgress(int32_t step) {
    QProgressBar* gauge = parts_.gauge;
    if (gauge->value() >= gauge->maximum()) {
        return;
    }
    if (gauge->isHidden()) {
        // The monitor hid the gauge and wrote its own status: bring both back.
        setStatusLine_(progressCaption_);
        gauge->show();
    }
    progressTotal_ += step;
    const int64_t maximum = gauge->maximum();
    gauge->setValue(static_cast<int>(std::clamp<int64_t>(progressTotal_, 0, maximum)));
    ReportPercent();
    QCoreApplication::processEvents();
}

void NoticeGauge::HideGauge() {
    if (!parts_.gauge->isHidden()) {
        parts_.gauge->hide();
        percentShown_(-1);
    }
}

void NoticeGauge::ReportPercent() {
    // The figure the gauge shows, rounded down as its own text is.
    const QProgressBar* gauge = parts_.gauge;
    percentShown_(ProgressPercent(static_cast<uint64_t>(gauge->value() - gauge->minimum()),
                                  static_cast<uint64_t>(gauge->maximum() - gauge->minimum())));
}
