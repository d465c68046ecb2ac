// One USB bridge: its identity as the host sees it, whether it is plugged in,
// the controller behind it, and the one answer it holds for the host to poll.
#pragma once

#include <deque>
#include <string>
#include <utility>

#include "sim/controller.h"
#include "sim/faults.h"
#include "sim/sim_report.h"

namespace sim {

struct BridgeIdentity {
    unsigned short vendorId = 0xFFFF;
    unsigned short productId = 0x2015;
    std::wstring manufacturer = L"QOR";
    std::wstring product = L"I2C-VOSKET";
    std::wstring serialNumber;  // empty, as many bridges report
    bool manufacturerReadable = true;
    bool productReadable = true;
    bool openable = true;
};

// What one get-feature call hands out.
struct PollOutcome {
    int result;  // bytes handed out, or -1
    bool empty;  // the "nothing yet" report
};

class Bridge {
  public:
    BridgeIdentity identity;
    Controller controller;
    FaultList faults;
    // Handles opened under another generation are dead: a bridge pulled out
    // and plugged in again is a new device to the host.
    unsigned generation = 0;
    // The path the host finds the bridge under; empty: "sim:N".
    std::string path;
    // Opened by this process since it was configured: demo mode keeps the
    // controller of such a bridge only.
    bool openedHere = false;

    bool Plugged() const { return plugged_; }
    void SetPlugged(bool plugged);
    // Unplugged now, plugged in by itself once `at` has come (PlugInWhenDue).
    void PlugInAt(TimePoint at);
    void PlugInWhenDue(TimePoint now);

    void SetAnswerDelay(unsigned emptyPolls, unsigned ms);
    void QueueRawAnswer(uint8_t commandByte, const Report& report);
    void UnplugAfterChunks(int n);
    void ClearFaults();

    // A set-feature call on an open handle: the hidapi result.
    int Send(const unsigned char* data, std::size_t length, TimePoint now);
    // A get-feature call on an open handle.
    PollOutcome Poll(unsigned char* buffer, std::size_t length, TimePoint now);

  private:
    enum class AnswerKind { None, Report, PollFailure, ShortPoll };

    // Lets the controller handle `request`; its answer, or the shape of one.
    Report CarryOut(const Report& request, TimePoint now);
    void HoldAnswer(AnswerKind kind, const Report& report, TimePoint now);
    bool TakeRawAnswer(uint8_t requestByte, Report& report);
    void UnplugWhenChunksDone();

    bool plugged_ = true;
    bool plugInPending_ = false;
    TimePoint plugInAt_{};
    unsigned delayPolls_ = 0;
    unsigned delayMs_ = 0;
    std::deque<std::pair<uint8_t, Report>> rawAnswers_;
    int unplugAfter_ = 0;  // 0: not armed
    unsigned chunksAtArm_ = 0;

    AnswerKind answerKind_ = AnswerKind::None;
    Report answer_{};
    TimePoint answerReadyAt_{};
    unsigned answerPollsLeft_ = 0;
};

}  // namespace sim
