// Fault soak: a few hundred seeded rounds of the program's operations
// (monitor ticks, resets, updates of random valid files) through the real
// run-time binding against the virtual controller, with faults injected at
// random. After every round: the operation ended within its bound, the link
// is free, the buttons follow the connection (once the monitor has read the
// controller again after a reset or a failed update), a success notice only
// when the controller runs the file's version with the file's data and CRC in
// its flash, an error box whenever an update wrote something else, the settings
// file intact.
//
//   TOUCHFLASH_SOAK_SEED     seed (default below); printed with the round on failure
//   TOUCHFLASH_SOAK_ROUNDS   rounds to run (default 300)
//   TOUCHFLASH_SOAK_SCALE    how much faster the program's clock runs (default 10)
//   TOUCHFLASH_SOAK_VERBOSE  1: print every round's plan
//
// The program's clock (TickCount) and its waits run `scale` times faster
// than real time, and the virtual controller's times are given in real time
// divided by the same factor, so that the 1000 ms answer deadline and the
// 5 s reconnection wait keep their meaning at a tenth of the cost. The clock
// starts just before its 32-bit wrap, so the wrap falls inside the run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "device/connection.h"
#include "device/reset.h"
#include "device/update.h"
#include "link/clock.h"
#include "link/exchange.h"
#include "link/link_state.h"
#include "link/report.h"
#include "settings/settings_file.h"
#include "sim/ldr_file.h"
#include "sim/sim_control.h"
#include "tests/device/program_state.h"
#include "tests/device/shell_recorder.h"
#include "tests/device/test_files.h"
#include "tests/device/update_requests.h"
#include "tests/soak/soak_plan.h"
#include "texts/language.h"
#include "ui/shell.h"

namespace {

constexpr uint64_t kDefaultSeed = 20261216;
constexpr int kDefaultRounds = 300;
constexpr int kDefaultScale = 10;
constexpr std::size_t kMarkSize = 8;
constexpr uint8_t kFirmwareWrite = 0x82;

using Clock = std::chrono::steady_clock;

// An unset or empty variable gives the fallback. Base 0 lets the value be decimal, hexadecimal or
// octal, so 0x10 is 16 and 010 is 8; text without digits gives 0, not the fallback.
uint64_t EnvNumber(const char* name, uint64_t fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') {
        return fallback;
    }
    return std::strtoull(text, nullptr, 0);
}

// ---- the program's clock, running `scale` times faster --------------------

Clock::time_point clockStart;
// Start value and factor of the scaled clock, plain globals because the tick source is a free
// function. SetUp fills them, together with clockStart, before it hands ScaledTickCount to
// SetTickSource.
uint32_t clockBase = 0;
int clockScale = 1;

// Counts in microseconds and multiplies before dividing, so a fast clock still moves in small
// steps: at scale 10, 5000 real microseconds give 5000 * 10 / 1000 = 50 ticks. The narrowing cast
// and the unsigned sum both work modulo 2^32, which makes the count wrap to 0 by itself.
uint32_t ScaledTickCount() {
    const auto us =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - clockStart).count();
    return clockBase + static_cast<uint32_t>(us * clockScale / 1000);
}

// ---- what is printed when the process dies ---------------------------------

char roundText[512] = "soak: not started\n";

// Uses nothing but write, strlen, signal and raise, because a crashed process may hold the heap or
// stdio locks. That is why the text is formatted beforehand by SetRoundText into a fixed buffer.
void OnFatalSignal(int signal) {
    const ssize_t ignored = write(STDERR_FILENO, roundText, std::strlen(roundText));
    (void)ignored;
    // With the default action restored, the second raise ends the process with the original signal
    // instead of entering this handler again.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Called before a round starts, so the buffer already names that round if the process dies in it.
// The replay count is round + 1 because rounds are numbered from 0: a death in round 41 needs 42
// rounds to come up again. The plan is cut to 300 characters to leave space in the 512-byte buffer
// for the text before it.
void SetRoundText(uint64_t seed, int round, const std::string& plan) {
    std::snprintf(roundText, sizeof roundText,
                  "soak: died in seed %llu round %d (replay: TOUCHFLASH_SOAK_SEED=%llu "
                  "TOUCHFLASH_SOAK_ROUNDS=%d)\n  plan: %.300s\n",
                  static_cast<unsigned long long>(seed), round,
                  static_cast<unsigned long long>(seed), round + 1, plan.c_str());
}

// Ends the process when a round runs far past its bound: a hang.
class Watchdog {
  public:
    // The thread starts in the constructor and uses the other members at once. This works because
    // thread_ is declared last and is therefore initialised after the mutex, the condition and the
    // flags; keep that order.
    Watchdog() : thread_([this] { Watch(); }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    // Takes real seconds, not program time. It does not wake the thread, which looks at the
    // deadline about every 200 ms, so a hang is noticed up to that much late.
    void Arm(double seconds) {
        std::lock_guard<std::mutex> lock(mutex_);
        deadline_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(seconds));
        armed_ = true;
    }
    void Disarm() {
        std::lock_guard<std::mutex> lock(mutex_);
        armed_ = false;
    }

  private:
    void Watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        // stop_ is tested with the mutex held, and the mutex is released only inside wait_for, so
        // the destructor's notification cannot fall unnoticed between the test and the wait.
        while (!stop_) {
            changed_.wait_for(lock, std::chrono::milliseconds(200));
            if (armed_ && Clock::now() > deadline_) {
                const char hung[] = "soak: the round hangs\n";
                const ssize_t ignored = write(STDERR_FILENO, hung, sizeof hung - 1);
                (void)ignored;
                // Called directly rather than by raising the signal: it prints the round's text,
                // then ends the process with SIGABRT. A normal test failure is impossible here,
                // since the thread running the round does not come back.
                OnFatalSignal(SIGABRT);
            }
        }
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false;
    bool armed_ = false;
    Clock::time_point deadline_;
    std::thread thread_;
};

// Pulls the cable (and plugs it in again) after real delays, from another
// thread: at any moment, also in the middle of a poll loop.
class TimedUnplug {
  public:
    // A negative first delay starts no thread, and a negative second delay leaves the cable out.
    // The second delay counts from the unplugging, not from the start. Both are real milliseconds,
    // so the caller divides by the scale.
    TimedUnplug(double unplugAfterMs, double replugAfterMs) {
        if (unplugAfterMs < 0) {
            return;
        }
        thread_ = std::thread([this, unplugAfterMs, replugAfterMs] {
            if (!Sleep(unplugAfterMs)) {
                return;
            }
            sim_set_plugged(0, 0);
            if (replugAfterMs >= 0 && Sleep(replugAfterMs)) {
                sim_set_plugged(0, 1);
            }
        });
    }
    // Cuts short a delay still running and joins the thread. An operation that ends before the
    // first delay is therefore never unplugged by this object, and one that ends before the second
    // leaves the cable out. After the destructor no cable change can come from this thread.
    ~TimedUnplug() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) {
            thread_.join();
        }
    }

  private:
    // True when the whole delay passed, false when the destructor asked for an end. The predicate
    // is also tested before waiting, so a stop requested before the thread gets here is not
    // missed.
    bool Sleep(double ms) {
        std::unique_lock<std::mutex> lock(mutex_);
        return !changed_.wait_for(lock,
                                  std::chrono::microseconds(static_cast<long long>(ms * 1000)),
                                  [this] { return stop_; });
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false;
    std::thread thread_;
};

// Holds things a careless rewrite would lose: a comment line, blank lines, a foreign section and a
// value with a trailing blank. CheckCommon compares byte for byte, so a change to any of them
// fails the round. The PROG line is the one ExpectStoredPath replaces, and it searches for "PROG =
// " with exactly these blanks.
const char kSettingsText[] =
    "; touchflash settings, kept by the soak\n"
    "[MainSettings]\n"
    "MainTop=120\n"
    "Lang=1\n"
    "\n"
    "[Someone else's]\n"
    "Key = a value with blanks \n"
    "\n"
    "[DirectoryProg]\n"
    "PROG = /nowhere/first.LDR\n";

// Binary mode keeps line ends as they are on disk. A file that cannot be opened gives an empty
// string, which CheckCommon then reports as a changed settings file.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Reserves the largest size first, then cuts the vector to the length the simulator returns, so
// its size tells how much flash there is to compare.
std::vector<uint8_t> ControllerFlash() {
    std::vector<uint8_t> flash(SIM_FLASH_SIZE);
    flash.resize(sim_get_flash(0, flash.data(), SIM_FLASH_SIZE));
    return flash;
}

// What happened to the chunk at `offset` as the virtual controller saw it.
std::string ChunkHistory(uint16_t offset) {
    // Walks the trace, which RunRound clears at the start of the round, and lists each write
    // request with this offset, so a chunk sent twice shows twice. The offset is low byte first:
    // bytes 0x20 and 0x01 mean 0x0120, or 288.
    std::string history;
    const int count = sim_trace_count();
    for (int i = 0; i < count; ++i) {
        sim_trace_entry entry{};
        if (!sim_trace_get(i, &entry) || entry.direction != SIM_TRACE_SENT ||
            entry.report[1] != kFirmwareWrite ||
            static_cast<uint16_t>(entry.report[2] | (entry.report[3] << 8)) != offset) {
            continue;
        }
        char text[160];
        std::snprintf(text, sizeof text, " [sent at %u ms, result %d", entry.time_ms, entry.result);
        history += text;
        sim_trace_entry next{};
        // An answer counts only if it is the very next trace entry; anything else there is shown
        // as no answer to this request.
        if (i + 1 < count && sim_trace_get(i + 1, &next) && next.direction == SIM_TRACE_ANSWERED) {
            std::snprintf(text, sizeof text, "; answer %02X offset %u length %u, result %d",
                          next.report[1], next.report[2] | (next.report[3] << 8), next.report[4],
                          next.result);
            history += text;
        } else {
            history += "; no answer";
        }
        history += "]";
    }
    return history.empty() ? " [never sent]" : history;
}

class Soak : public testing::Test {
  protected:
    void SetUp() override {
        seed_ = EnvNumber("TOUCHFLASH_SOAK_SEED", kDefaultSeed);
        rounds_ = static_cast<int>(EnvNumber("TOUCHFLASH_SOAK_ROUNDS", kDefaultRounds));
        scale_ = static_cast<int>(EnvNumber("TOUCHFLASH_SOAK_SCALE", kDefaultScale));
        // A scale of 0 would divide by zero in Real and RealMs, so anything below 1 becomes 1.
        scale_ = scale_ < 1 ? 1 : scale_;
        verbose_ = EnvNumber("TOUCHFLASH_SOAK_VERBOSE", 0) != 0;
        for (const int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) {
            std::signal(signal, OnFatalSignal);
        }

        sim_reset();
        ResetLinkState();
        ResetDeviceState();
        settingsPath_ = (folder_.Path() / "touchflash.ini").string();
        std::ofstream(settingsPath_, std::ios::binary) << kSettingsText;
        expectedSettings_ = kSettingsText;
        SetSettingsFilePath(settingsPath_);
        SetLanguageIndex(kLanguageEnglish);

        clockStart = Clock::now();
        clockScale = scale_;
        // A few (program) seconds before the 32-bit wrap.
        clockBase = 0xFFFFFFFFu - static_cast<uint32_t>(seed_ % 20000);
        SetTickSource(ScaledTickCount);

        shell_.realTime = false;
        // The hooks and the tick source are in place before the first poll below. plan_ is still
        // null then, so that poll runs with no cable changes from the hooks.
        shell_.onPumpWait = [this](uint32_t ms) { OnWait(ms); };
        shell_.onPumpOnce = [this] { OnPumpOnce(); };
        shell_.monitorTimerOn = true;
        PollController();
    }

    void TearDown() override {
        SetTickSource(nullptr);
        ResetProgramState();
        sim_reset();
        // The signal handler stays installed after the test, so the text is replaced to keep a
        // later crash from being blamed on the last round.
        std::snprintf(roundText, sizeof roundText, "soak: ended\n");
    }

    // Real time of `ms` program milliseconds.
    std::chrono::microseconds Real(double ms) const {
        return std::chrono::microseconds(static_cast<long long>(ms * 1000 / scale_));
    }
    // Rounds up, so that a short but nonzero time does not become 0, which has its own meaning for
    // some settings. At scale 10, 5 gives 14 / 10 = 1 and 300 gives 30, while 0 stays 0.
    unsigned RealMs(unsigned ms) const { return (ms + scale_ - 1) / scale_; }

    // Stands in for the program's waits. The cable moves before the sleep, so the wait itself
    // already passes in the new state. Waits are numbered from 0 in each round, so the -1 in a
    // plan matches none; if both numbers are equal, the cable ends plugged in.
    void OnWait(uint32_t ms) {
        if (plan_ != nullptr) {
            if (waitIndex_ == plan_->unplugAtWait) {
                sim_set_plugged(0, 0);
            }
            if (waitIndex_ == plan_->replugAtWait) {
                sim_set_plugged(0, 1);
            }
        }
        ++waitIndex_;
        std::this_thread::sleep_for(Real(ms));
    }

    void OnPumpOnce() {
        if (plan_ != nullptr && plan_->unplugAfterFailedPoll) {
            sim_set_plugged(0, 0);
        }
    }

    // Faults of the round before are cleared here, so InjectFaults must come later. Plan times are
    // program milliseconds and pass through RealMs; answerPolls is a count and is not scaled.
    void ConfigureController(const SoakPlan& plan) {
        sim_clear_faults();
        sim_set_restart_ms(0, RealMs(plan.restartMs));
        sim_set_idle_start_ms(0, RealMs(plan.idleStartMs));
        sim_set_answer_delay(0, plan.answerPolls, RealMs(plan.answerMs));
        // Skipped when an earlier round has already left the controller in its application. The
        // device information is read, given another name and written back, so its other fields
        // keep their values.
        if (plan.startInApplication && sim_get_mode(0) == SIM_MODE_BOOT) {
            sim_device_info info{};
            sim_get_device_info(0, SIM_MODE_APP, &info);
            std::snprintf(info.name, sizeof info.name, "QOR-ZUMEK-APPL");
            sim_set_device_info(0, SIM_MODE_APP, &info);
            sim_set_mode(0, SIM_MODE_APP);
        }
    }

    void InjectFaults(const SoakPlan& plan) {
        for (const SoakFault& fault : plan.faults) {
            sim_inject_fault(0, fault.commandByte, fault.kind, fault.skip, fault.count);
        }
        if (plan.unplugAfterChunks > 0) {
            sim_unplug_after_chunks(0, plan.unplugAfterChunks);
        }
        if (plan.startOtherVersion) {
            // The next version number is enough to differ from the file's; the cast makes 65535
            // become 0, which still differs.
            sim_start_other_version(0, static_cast<unsigned short>(plan.version + 1));
        }
    }

    // Continues the random stream after DrawPlan has used it, so the file's bytes also follow from
    // seed and round. Drawing anything in between would change the file of every update round.
    std::vector<uint8_t> MakeFile(const SoakPlan& plan, std::mt19937_64& random) {
        sim::LdrContents contents;
        contents.serialNumber = plan.serialNumber;
        contents.appVersion = plan.version;
        contents.productCode = plan.wrongProduct ? 9 : 1;
        contents.typeCode = plan.wrongType ? 8 : 2;
        // Marked data, so that the controller's version follows and it knows
        // the image's length, then random bytes. Data too short for the mark
        // starts as the controller's unmarked version, the file's as well.
        contents.data = sim::MarkedFirmwareData(plan.version, plan.dataSize);
        // Starts after the mark: overwriting the first 8 bytes would destroy the version written
        // there. Data of 8 bytes or fewer gets no random bytes.
        for (std::size_t i = kMarkSize; i < contents.data.size(); ++i) {
            contents.data[i] = static_cast<uint8_t>(random());
        }
        sim_set_unmarked_app_version(0, plan.version);
        return sim::BuildLdrFile(contents);
    }

    // Without this, CheckUpdate would count boxes and notices of earlier rounds. The planned
    // answers go too, because an update that never asked its question leaves one that would
    // otherwise answer a box in a later round. The chooser's call count is not reset, hence
    // choicesSeen_.
    void ForgetRecorded() {
        shell_.boxes.clear();
        shell_.notices.clear();
        shell_.boxAnswers.clear();
        shell_.everyLine.clear();
        shell_.statuses.clear();
        shell_.buttonHistory.clear();
        shell_.progressStarts.clear();
        shell_.progressSteps.clear();
    }

    // Problems after an update: a success notice only with the controller
    // running the file's version and the file's data and CRC in its flash; an
    // update that wrote anything else ends in an error box.
    void CheckUpdate(const SoakPlan& plan, const std::vector<uint8_t>& file,
                     std::vector<std::string>& problems) {
        int errorBoxes = 0;
        for (const RecordedBox& box : shell_.boxes) {
            errorBoxes += box.kind == BoxKind::kError ? 1 : 0;
        }
        // Everything after the file's header, which is the data with its CRC. Flash beyond that
        // length is ignored by the comparison.
        const std::vector<uint8_t> expected(file.begin() + sim::kLdrHeaderSize, file.end());
        const std::vector<uint8_t> flash = ControllerFlash();
        const bool flashHoldsTheFile = flash.size() >= expected.size() &&
                                       std::equal(expected.begin(), expected.end(), flash.begin());
        if (shell_.notices.size() > 1) {
            problems.push_back("more than one notice");
        }
        if (shell_.notices.empty()) {
            if (errorBoxes == 0) {
                ++outcomes_["update ended quietly (No)"];
                // Ending without a box is accepted when nothing was written, as after the answer
                // No. A started progress display is taken as the sign that writing had begun.
                if (!shell_.progressStarts.empty()) {
                    problems.push_back("the update began writing and ended without a box");
                }
            } else {
                const std::string& text = shell_.boxes.back().text;
                // The first line of the last box is the key, so failures of one kind are counted
                // together whatever details follow.
                ++outcomes_["update failed: " + text.substr(0, text.find('\n')) +
                            (text.find("did not start") != std::string::npos ? " (not started)"
                                                                             : "")];
            }
            return;
        }
        ++outcomes_["update succeeded"];
        if (errorBoxes > 0) {
            problems.push_back("a success notice and an error box: " + shell_.boxes.back().text);
        }
        char expectedNotice[80];
        // The version is a number in hundredths: 123 is shown as 1.23 and 205 as 2.05, the %02u
        // keeping the zero.
        std::snprintf(expectedNotice, sizeof expectedNotice,
                      "The device is updated to version %u.%02u", plan.version / 100u,
                      plan.version % 100u);
        if (shell_.notices.front().text != expectedNotice) {
            problems.push_back("notice \"" + shell_.notices.front().text + "\"");
        }
        sim_device_info running{};
        sim_get_device_info(0, SIM_MODE_APP, &running);
        // Both parts are needed: the application's information can hold the right version while
        // the controller is still in its boot loader.
        if (sim_get_mode(0) != SIM_MODE_APP || running.app_version != plan.version) {
            problems.push_back(
                "success notice, but the controller runs " +
                std::string(sim_get_mode(0) == SIM_MODE_APP
                                ? "application version " + std::to_string(running.app_version)
                                : "its boot loader"));
        }
        if (flashHoldsTheFile) {
            return;
        }
        std::string problem = "success notice, but the flash (" + std::to_string(flash.size()) +
                              " bytes) does not hold the file's data and CRC (" +
                              std::to_string(expected.size()) + " bytes); chunks differing:";
        for (std::size_t offset = 0; offset < expected.size(); offset += 32) {
            // Cuts the 32 bytes at this offset, clipped to both lengths. With 40 bytes of flash,
            // offset 32 yields 8 bytes and offset 64 none, so missing flash shows as a difference
            // instead of being read past its end.
            const auto part = [offset, &expected](const std::vector<uint8_t>& bytes) {
                const std::size_t begin = std::min(offset, bytes.size());
                const std::size_t end = std::min({offset + 32, bytes.size(), expected.size()});
                return std::vector<uint8_t>(bytes.begin() + begin,
                                            bytes.begin() + std::max(begin, end));
            };
            if (part(flash) != part(expected)) {
                problem += "\n    offset " + std::to_string(offset) +
                           ChunkHistory(static_cast<uint16_t>(offset));
            }
        }
        problems.push_back(problem);
    }

    void CheckCommon(std::vector<std::string>& problems) {
        if (LinkBusy()) {
            problems.push_back("the link is still busy");
        }
        if (OperationRunning()) {
            problems.push_back("an operation is still marked running");
        }
        // After a reset or a failed update the buttons wait for the monitor's
        // next read of the controller.
        if (shell_.buttonsEnabled !=
            (IsConnected() && !OperationRunning() && !Connection().readAwaited)) {
            problems.push_back(std::string("buttons ") +
                               (shell_.buttonsEnabled ? "enabled" : "disabled") + " while " +
                               (IsConnected() ? "connected" : "not connected"));
        }
        if (!shell_.monitorTimerOn) {
            problems.push_back("the monitor timer is off");
        }
        const std::string settings = ReadWholeFile(settingsPath_);
        if (settings != expectedSettings_) {
            problems.push_back("the settings file changed:\n" + settings);
        }
    }

    // The settings file as it must be after `path` was stored as the last firmware file.
    void ExpectStoredPath(const std::string& path) {
        // Starts again from the original text, so paths of earlier rounds do not pile up. Only the
        // characters between "PROG = " and the end of that line are replaced.
        expectedSettings_ = kSettingsText;
        const std::string key = "PROG = ";
        const std::size_t at = expectedSettings_.find(key);
        const std::size_t end = expectedSettings_.find('\n', at);
        expectedSettings_.replace(at + key.size(), end - at - key.size(), path);
    }

    // Runs one round; false after a failure was reported.
    bool RunRound(int round) {
        std::mt19937_64 random = RoundRandom(seed_, round);
        const SoakPlan plan = DrawPlan(random);
        const std::string description = plan.Describe();
        SetRoundText(seed_, round, description);
        if (verbose_) {
            std::printf("round %d: %s\n", round, description.c_str());
            std::fflush(stdout);
        }

        ConfigureController(plan);
        std::vector<uint8_t> file;
        if (plan.op == SoakOp::kUpdate) {
            file = MakeFile(plan, random);
            shell_.chosenFile = folder_.Write("round" + std::to_string(round) + ".LDR", file);
            shell_.boxAnswers.push_back(plan.answerYes ? BoxAnswer::kYes : BoxAnswer::kNo);
            sim_clear_flash(0);
        }
        sim_trace_clear();
        // Twice the bound and half a second of real time more: a busy machine stalls
        // the soak now and then, and the check is after hangs, not speed.
        const double boundMs = 2 * plan.BoundMs() + 500.0 * scale_;
        watchdog_.Arm(30 + 5 * boundMs / 1000 / scale_);
        plan_ = &plan;
        waitIndex_ = 0;
        InjectFaults(plan);

        const auto start = Clock::now();
        {
            TimedUnplug timed(plan.timedUnplugMs >= 0 ? plan.timedUnplugMs / scale_ : -1,
                              plan.timedReplugMs >= 0 ? plan.timedReplugMs / scale_ : -1);
            switch (plan.op) {
                case SoakOp::kTicks:
                    for (int i = 0; i < plan.ticks; ++i) {
                        shell_.Pump(200);
                    }
                    ++outcomes_["monitor ticks"];
                    break;
                case SoakOp::kReset:
                    RunDeviceReset();
                    ++outcomes_[shell_.boxes.empty() ? "reset done" : "reset failed with a box"];
                    break;
                case SoakOp::kUpdate:
                    ClickUpdate(shell_);
                    break;
            }
        }
        const double elapsedMs =
            std::chrono::duration<double, std::milli>(Clock::now() - start).count() * scale_;
        plan_ = nullptr;
        watchdog_.Disarm();

        std::vector<std::string> problems;
        if (elapsedMs > boundMs) {
            problems.push_back("took " + std::to_string(static_cast<long>(elapsedMs)) +
                               " program ms, bound " + std::to_string(static_cast<long>(boundMs)));
        }
        if (plan.op == SoakOp::kUpdate) {
            if (shell_.chooserCalls > choicesSeen_) {
                // The update got as far as the file chooser: the path is stored.
                choicesSeen_ = shell_.chooserCalls;
                ExpectStoredPath(shell_.chosenFile);
            }
            CheckUpdate(plan, file, problems);
        }
        sim_clear_faults();
        CheckCommon(problems);
        sim_set_plugged(0, plan.staysUnplugged ? 0 : 1);
        ForgetRecorded();

        if (problems.empty()) {
            return true;
        }
        std::string report;
        for (const std::string& problem : problems) {
            report += "\n  - " + problem;
        }
        ADD_FAILURE() << "seed " << seed_ << " round " << round
                      << " (replay: TOUCHFLASH_SOAK_SEED=" << seed_
                      << " TOUCHFLASH_SOAK_ROUNDS=" << round + 1 << ")\n  plan: " << description
                      << report;
        return false;
    }

    uint64_t seed_ = kDefaultSeed;
    int rounds_ = kDefaultRounds;
    int scale_ = kDefaultScale;
    bool verbose_ = false;
    ScratchFolder folder_;
    DeviceShellRecorder shell_;
    std::string settingsPath_;
    std::string expectedSettings_;
    const SoakPlan* plan_ = nullptr;
    int waitIndex_ = 0;
    int choicesSeen_ = 0;
    std::map<std::string, int> outcomes_;
    // Declared last, so it is destroyed first and its thread is gone before the other members are.
    Watchdog watchdog_;
};

TEST_F(Soak, RoundsWithRandomFaultsKeepEveryPromise) {
    std::printf("soak: seed %llu, %d rounds, clock %dx\n", static_cast<unsigned long long>(seed_),
                rounds_, scale_);
    const auto start = Clock::now();
    int round = 0;
    // Stops at the first failed round, since later ones would start from its broken state. round
    // then holds the failed index, so the printed number counts the rounds that passed.
    for (; round < rounds_; ++round) {
        if (!RunRound(round)) {
            break;
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("soak: %d rounds in %.1f s\n", round, seconds);
    for (const auto& [outcome, count] : outcomes_) {
        std::printf("  %-60s %d\n", outcome.c_str(), count);
    }
}

}  // namespace
