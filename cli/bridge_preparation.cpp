#include "cli/bridge_preparation.h"

#include "base/text_format.h"
#include "cli/selection_refusal.h"
#include "cli/stop_signals.h"
#include "device/bridge_selection.h"
#include "link/bridges/bridge_choice.h"
#include "link/clock.h"
#include "texts/language.h"
#include "ui/shell.h"

namespace {

// Between two looks for the awaited controller, as the window's monitor polls.
constexpr uint32_t kWaitLookMs = 200;

BridgeRequest RequestOf(const CliOptions& options) {
    return {options.device, options.serialNumber};
}

std::optional<CommandResult> ChooseAtOnce(const CliOptions& options) {
    const BridgeRequest request = RequestOf(options);
    const BridgeSelection selection = SelectBridge(request);
    const bool watch = options.command == Command::kWatch;
    switch (selection.end) {
        case SelectionEnd::kChosen:
            ChooseBridge(selection.path);
            // The command's first exchange says how a failed open ended.
            if (!watch) {
                [[maybe_unused]] const LinkResult opened = OpenChosenBridge();
            }
            return std::nullopt;
        case SelectionEnd::kNonePlugged:
        case SelectionEnd::kLinkFailed: {
            // A watch shows this as the window does, and waits.
            if (watch) {
                return std::nullopt;
            }
            const LinkResult why = selection.end == SelectionEnd::kLinkFailed
                                       ? selection.link
                                       : LinkResult::kDisconnected;
            return CommandResult(ExitCodeForLink(why), CommandFailureText(options.command, why));
        }
        case SelectionEnd::kNoMatch:
        case SelectionEnd::kSeveral:
            break;
    }
    return SelectionRefusal(selection, request);
}

// One look for the awaited controller. Nothing: found, answering, its bridge
// open; else how the command would end now, and `finished` says whether
// waiting longer could not change that.
std::optional<CommandResult> LookForController(const CliOptions& options, bool& finished) {
    const BridgeRequest request = RequestOf(options);
    const BridgeSelection selection = SelectBridge(request);
    finished = true;
    switch (selection.end) {
        case SelectionEnd::kSeveral:
            return SelectionRefusal(selection, request);
        case SelectionEnd::kLinkFailed:
            return CommandResult(ExitCodeForLink(selection.link),
                                 CommandFailureText(options.command, selection.link));
        case SelectionEnd::kNoMatch:
            finished = false;
            return SelectionRefusal(selection, request);
        case SelectionEnd::kNonePlugged:
            finished = false;
            return CommandResult(ExitCode::kNoController,
                                 CommandFailureText(options.command, LinkResult::kDisconnected));
        case SelectionEnd::kChosen:
            break;
    }
    ChooseBridge(selection.path);
    const LinkResult r = ReachChosenController();
    if (r == LinkResult::kOk) {
        return std::nullopt;
    }
    // Another program's bridge stays refused, as without the wait; any other
    // failure may pass (a controller restarting, access granted by udev a
    // moment after the bridge is plugged in).
    finished = r == LinkResult::kBridgeInUse;
    return CommandResult(ExitCodeForLink(r), CommandFailureText(options.command, r));
}

std::optional<CommandResult> WaitForController(const CliOptions& options, CliShell& shell,
                                               Output& output) {
    const std::string waiting = SelectText(kTextCliWaiting);
    output.Note(waiting);
    shell.SetStatusLine(waiting);
    const uint64_t start = MonotonicMicroseconds();
    for (;;) {
        if (StopSignalled()) {
            return CommandResult(ExitCode::kInterrupted, SelectText(kTextCliWaitInterrupted));
        }
        bool finished = false;
        std::optional<CommandResult> last = LookForController(options, finished);
        if (!last || finished) {
            return last;
        }
        if (options.waitSeconds &&
            MonotonicMicroseconds() - start >= uint64_t{*options.waitSeconds} * 1000000) {
            // No controller, unless the one there could not be opened for
            // want of access.
            const ExitCode code =
                last->code == ExitCode::kNoAccess ? ExitCode::kNoAccess : ExitCode::kNoController;
            CommandResult elapsed(code, FormatText(SelectText(kTextCliWaitElapsed),
                                                   static_cast<unsigned>(*options.waitSeconds)) +
                                            "\n" + last->text);
            elapsed.extra = last->extra;
            return elapsed;
        }
        PumpWait(kWaitLookMs);
    }
}

}  // namespace

std::optional<CommandResult> PrepareBridge(const CliOptions& options, CliShell& shell,
                                           Output& output) {
    return options.wait ? WaitForController(options, shell, output) : ChooseAtOnce(options);
}
