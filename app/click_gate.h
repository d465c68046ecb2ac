// The gate of the toolbar's clicks. A click never starts an operation inside
// another one or inside a poll: a click that arrives while a poll or an
// exchange is under way (their waits process window events) is kept and run
// once the link is free.
#pragma once

#include <QObject>
#include <functional>

class QTimer;

// True while the monitor polls or an exchange holds the link.
bool LinkOrPollRunning();

enum class ToolbarClick { kNone, kUpdate, kReset };

class ClickGate : public QObject {
  public:
    struct Hooks {
        // True when no click may start now (shut-down, a pending close).
        std::function<bool()> refused;
        // Carries the click out.
        std::function<void(ToolbarClick)> run;
        // True while a kept click still stands (its button is enabled).
        std::function<bool(ToolbarClick)> stands;
    };
    ClickGate(Hooks hooks, QObject* parent);

    // Runs the click now, keeps it for later, or drops it.
    void Offer(ToolbarClick click);

  private:
    void RunKept();

    Hooks hooks_;
    ToolbarClick kept_ = ToolbarClick::kNone;
    QTimer* retryTimer_;
};
