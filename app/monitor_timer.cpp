// The connection monitor's timer: on and off.
#include <QTimer>

#include "app/main_form.h"

void TMainForm::SetMonitorTimer(bool on) {
    if (on && !shutDownBegun_) {
        if (!TimerQORZUMEKTOUCHTest->isActive()) {
            TimerQORZUMEKTOUCHTest->start();
        }
    } else {
        TimerQORZUMEKTOUCHTest->stop();
    }
}

bool TMainForm::MonitorTimerOn() const {
    return TimerQORZUMEKTOUCHTest->isActive();
}
