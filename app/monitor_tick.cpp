// One tick of the connection monitor's timer: the poll, then a given file
// offered once the controller is announced, then the log's hints, broken
// to the pane's width.

#include <string>

#include "app/main_form.h"
#include "device/connection.h"
#include "ui/shell.h"

void TMainForm::TimerQORZUMEKTOUCHTestTimer() {
    MonitorTick();
    OfferGivenFile();
    // An operation's own waits for the controller need no hint.
    if (!OperationRunning()) {
        if (const auto hint = hints_.AfterTick(IsConnected(), Connection().lastPoll)) {
            // In lines the pane shows whole, so that none of it is out of
            // sight to the right.
            for (const std::string& line : logPane_->FitToOpeningWidth(*hint)) {
                LogLine("%s", line.c_str());
            }
        }
    }
}
