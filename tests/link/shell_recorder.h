// A shell for link tests: records log lines and progress steps, lets the test
// switch the exchange log and install its own pumping routines.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/link_state.h"
#include "settings/language.h"
#include "settings/shell.h"

struct ShellRecorder {
    std::vector<std::string> logLines;
    std::vector<int32_t> progressSteps;
    bool exchangeLogOn = false;
    // Called inside PumpWait / PumpPendingEvents; empty: nothing happens.
    std::function<void(uint32_t milliseconds)> onPumpWait;
    std::function<void()> onPumpOnce;
    int pumpWaits = 0;
    int pumpOnces = 0;
    int paintPumps = 0;

    void Install() {
        ShellRoutines r;
        r.appendLogLine = [this](const std::string& line) { logLines.push_back(line); };
        r.progressStep = [this](int32_t step) { progressSteps.push_back(step); };
        r.exchangeLogOn = [this] { return exchangeLogOn; };
        r.pumpWait = [this](uint32_t ms) {
            ++pumpWaits;
            if (onPumpWait) {
                onPumpWait(ms);
            }
        };
        r.pumpOnce = [this] {
            ++pumpOnces;
            if (onPumpOnce) {
                onPumpOnce();
            }
        };
        r.pumpPaintAndTimers = [this] { ++paintPumps; };
        InstallShell(std::move(r));
    }
};

// Puts shell, language and link back to their start state around a test.
struct LinkTestGuard {
    LinkTestGuard() {
        ResetShell();
        ResetLinkState();
        SetLanguageIndex(kLanguageRussian);
    }
    ~LinkTestGuard() {
        ResetShell();
        ResetLinkState();
        SetLanguageIndex(kLanguageRussian);
    }
};
