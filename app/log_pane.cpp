#include "app/log_pane.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTimer>
#include <algorithm>

LogPane::LogPane(QPlainTextEdit* memo, QObject* parent)
    : QObject(parent), memo_(memo), flushTimer_(new QTimer(this)) {
    flushTimer_->setSingleShot(true);
    flushTimer_->setTimerType(Qt::PreciseTimer);
    connect(flushTimer_, &QTimer::timeout, this, [this] { Flush(); });
}

void LogPane::AppendLine(const std::string& line) {
    // Repainting the pane and its scroll bar for every line would cost an
    // update with the exchange log on a good part of its time: lines wait
    // here and go in together, in their order, from the event loop.
    pending_.append(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
    if (flushTimer_->isActive()) {
        return;
    }
    const qint64 since =
        flushClock_.isValid() ? flushClock_.elapsed() : qint64{kLogRepaintPeriodMs};
    flushTimer_->start(static_cast<int>(std::max<qint64>(0, kLogRepaintPeriodMs - since)));
}

void LogPane::Flush() {
    flushTimer_->stop();
    if (pending_.isEmpty()) {
        return;
    }
    memo_->appendPlainText(pending_.join(QLatin1Char('\n')));
    pending_.clear();
    // The caret goes to the end so the new lines are scrolled into view.
    memo_->moveCursor(QTextCursor::End);
    memo_->ensureCursorVisible();
    flushClock_.start();
}

void LogPane::Clear() {
    // Lines still waiting were written before the clear: they go with it.
    flushTimer_->stop();
    pending_.clear();
    memo_->clear();
}
