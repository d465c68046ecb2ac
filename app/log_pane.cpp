#include "app/log_pane.h"

#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

// `text`'s words in lines of at most `columns` characters; a word longer
// than a line is cut into pieces that fit.
QStringList BreakIntoLines(const QString& text, int columns) {
    QStringList lines;
    QString line;
    for (QString word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        while (word.size() > columns) {
            if (!line.isEmpty()) {
                lines.append(line);
                line.clear();
            }
            lines.append(word.left(columns));
            word.remove(0, columns);
        }
        if (line.isEmpty()) {
            line = word;
        } else if (line.size() + 1 + word.size() <= columns) {
            line += QLatin1Char(' ') + word;
        } else {
            lines.append(line);
            line = word;
        }
    }
    if (!line.isEmpty() || lines.isEmpty()) {
        lines.append(line);
    }
    return lines;
}

}  // namespace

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
    // Then back to the lines' start: a long last line would otherwise leave
    // the view at its end, with the start of every line out of sight.
    memo_->horizontalScrollBar()->setValue(0);
    flushClock_.start();
}

void LogPane::Clear() {
    // Lines still waiting were written before the clear: they go with it.
    flushTimer_->stop();
    pending_.clear();
    memo_->clear();
}

void LogPane::NoteOpeningWidth() {
    if (openingColumns_ > 0) {
        return;
    }
    // A line fits when it and the document's margins on both sides take no
    // more than the viewport (the caret at its end included): the font is
    // fixed-pitch, so every character takes one advance.
    const double advance = QFontMetricsF(memo_->font()).horizontalAdvance(QLatin1Char('M'));
    const double room =
        memo_->viewport()->width() - 2 * memo_->document()->documentMargin() - memo_->cursorWidth();
    openingColumns_ = std::max(1, static_cast<int>(std::floor(room / std::max(1.0, advance))));
}

std::vector<std::string> LogPane::FitToOpeningWidth(const std::string& text) const {
    if (openingColumns_ == 0) {
        return {text};
    }
    std::vector<std::string> lines;
    const QString whole = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    for (const QString& line : BreakIntoLines(whole, openingColumns_)) {
        lines.push_back(line.toStdString());
    }
    return lines;
}
