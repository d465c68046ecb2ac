// The activity log pane: lines reach it in batches, at most one a repaint
// period, however fast they come, and the view keeps to the lines' start.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <string>
#include <vector>

class QPlainTextEdit;
class QTimer;

// Lines the activity log keeps; older ones are dropped (about ten full
// updates' worth of exchange-log lines).
inline constexpr int kMaxLogLines = 5000;
// The log pane takes new lines at most once in this time (about 30 times a
// second), however fast they come.
inline constexpr int kLogRepaintPeriodMs = 33;

class LogPane : public QObject {
  public:
    // `memo` is the pane; it and this object belong to the same window.
    LogPane(QPlainTextEdit* memo, QObject* parent);

    void AppendLine(const std::string& line);
    // Puts the lines still waiting for the next batch into the pane now.
    void Flush();
    void Clear();

    // Takes the pane's width in characters as the window first shows, at
    // its opening size; later calls change nothing.
    void NoteOpeningWidth();
    // `text` broken at spaces into lines that fit the pane at the window's
    // opening size, for the program's own long lines; whole while the window
    // has not been shown.
    std::vector<std::string> FitToOpeningWidth(const std::string& text) const;

  private:
    QPlainTextEdit* memo_;
    // Characters a line of the pane holds at the opening size; 0 before.
    int openingColumns_ = 0;
    QStringList pending_;
    QTimer* flushTimer_;
    QElapsedTimer flushClock_;
};
