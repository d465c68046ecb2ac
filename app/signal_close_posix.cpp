#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <csignal>

#include "app/main_form.h"
#include "app/signal_close.h"

namespace {

int signalPipe[2] = {-1, -1};
bool terminationRequested = false;

// Only what is safe inside a signal handler: one write.
void NoteSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

void TMainForm::CloseOnSignal() {
    closingOnSignal_ = true;
    // A box or the file dialog up now would hold the close until someone
    // answers it: each is dismissed as Escape would.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog != nullptr && dialog->isVisible() && dialog->isModal()) {
            dialog->reject();
        }
    }
    if (!created_) {
        // Still starting (a box of the start-up was up): the program's entry
        // closes the window once it is whole, instead of showing it.
        return;
    }
    close();
}

void InstallTerminationHandler() {
    if (signalPipe[0] < 0 &&
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    // What a close says on standard error then fails quietly (EPIPE).
    std::signal(SIGPIPE, SIG_IGN);
}

void WatchTerminationSignals(QObject* owner) {
    InstallTerminationHandler();
    if (signalPipe[0] < 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(signalPipe[0], &byte, 1);
        if (TMainForm* window = MainForm()) {
            window->CloseOnSignal();
        } else {
            terminationRequested = true;
        }
    });
}

bool TerminationRequested() {
    return terminationRequested;
}

void CloseOnTerminationSignal(TMainForm* window) {
    WatchTerminationSignals(window);
}
