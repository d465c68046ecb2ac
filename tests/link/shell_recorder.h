// A shell for link tests: records log lines, lets the test
// switch the exchange log and act inside the link's waits.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/link_state.h"
#include "texts/language.h"
#include "ui/shell.h"

class LinkShellRecorder : public Shell {
  public:
    LinkShellRecorder() = default;
    ~LinkShellRecorder() override { InstallShell(nullptr); }
    LinkShellRecorder(const LinkShellRecorder&) = delete;
    LinkShellRecorder& operator=(const LinkShellRecorder&) = delete;

    std::vector<std::string> logLines;
    bool exchangeLogOn = false;
    // Called inside PumpWait / ProcessPendingEvents; empty: nothing happens.
    std::function<void(uint32_t milliseconds)> onPumpWait;
    std::function<void()> onPumpOnce;
    int pumpWaits = 0;
    int pumpOnces = 0;
    int paintPumps = 0;

    void Install() { InstallShell(this); }

    void AppendLogLine(const std::string& line) override { logLines.push_back(line); }
    bool ExchangeLogOn() const override { return exchangeLogOn; }
    void Wait(uint32_t ms) override {
        ++pumpWaits;
        if (onPumpWait) {
            onPumpWait(ms);
        }
    }
    void ProcessPendingEvents() override {
        ++pumpOnces;
        if (onPumpOnce) {
            onPumpOnce();
        }
    }
    void ProcessPaintAndTimerEvents() override { ++paintPumps; }
};

// Puts shell, language and link back to their start state around a test.
struct LinkTestGuard {
    LinkTestGuard() {
        InstallShell(nullptr);
        ResetLinkState();
        SetLanguageIndex(kLanguageRussian);
    }
    ~LinkTestGuard() {
        InstallShell(nullptr);
        ResetLinkState();
        SetLanguageIndex(kLanguageRussian);
    }
};
