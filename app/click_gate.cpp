#include "app/click_gate.h"

#include <QTimer>

#include "device/connection.h"
#include "link/exchange.h"

bool LinkOrPollRunning() {
    return PollInProgress() || LinkBusy();
}

ClickGate::ClickGate(Hooks hooks, QObject* parent)
    : QObject(parent), hooks_(std::move(hooks)), retryTimer_(new QTimer(this)) {
    retryTimer_->setSingleShot(true);
    retryTimer_->setInterval(20);
    connect(retryTimer_, &QTimer::timeout, this, [this] { RunKept(); });
}

void ClickGate::Offer(ToolbarClick click) {
    if (hooks_.refused() || OperationRunning()) {
        return;
    }
    if (LinkOrPollRunning()) {
        // One kept click at most: more clicks in the same poll are one.
        if (kept_ == ToolbarClick::kNone) {
            kept_ = click;
            retryTimer_->start();
        }
        return;
    }
    hooks_.run(click);
}

void ClickGate::RunKept() {
    const ToolbarClick click = kept_;
    if (click == ToolbarClick::kNone) {
        return;
    }
    if (LinkOrPollRunning()) {
        retryTimer_->start();
        return;
    }
    kept_ = ToolbarClick::kNone;
    // The poll that held the click may have found the controller gone and
    // disabled the buttons: then the click no longer stands.
    if (hooks_.stands(click)) {
        Offer(click);
    }
}
