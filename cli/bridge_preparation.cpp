#include "cli/bridge_preparation.h"

#include "base/text_format.h"
#include "cli/selection_refusal.h"
#include "cli/stop_signals.h"
#include "device/bridge_selection.h"
#include "link/bridges/bridge_choice.h"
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

// How the command ends on a look for the awaited controller; nothing: found,
// answering, its bridge open.
std::optional<CommandResult> LookResult(const CliOptions& options, const ControllerLook& look) {
    const BridgeSelection& selection = look.selection;
    switch (selection.end) {
        case SelectionEnd::kSeveral:
        case SelectionEnd::kNoMatch:
            return SelectionRefusal(selection, RequestOf(options));
        case SelectionEnd::kLinkFailed:
            return CommandResult(ExitCodeForLink(selection.link),
                                 CommandFailureText(options.command, selection.link));
        case SelectionEnd::kNonePlugged:
            return CommandResult(ExitCode::kNoController,
                                 CommandFailureText(options.command, LinkResult::kDisconnected));
        case SelectionEnd::kChosen:
            break;
    }
    if (look.reached == LinkResult::kOk) {
        return std::nullopt;
    }
    return CommandResult(ExitCodeForLink(look.reached),
                         CommandFailureText(options.command, look.reached));
}

std::optional<CommandResult> WaitForController(const CliOptions& options, CliShell& shell,
                                               Output& output) {
    const std::string waiting = SelectText(kTextCliWaiting);
    output.Note(waiting);
    shell.SetStatusLine(waiting);
    const ControllerWait wait =
        AwaitController(RequestOf(options), options.waitSeconds, kWaitLookMs, StopSignalled);
    if (wait.end == WaitEnd::kStopped) {
        return CommandResult(ExitCode::kInterrupted, SelectText(kTextCliWaitInterrupted));
    }
    std::optional<CommandResult> last = LookResult(options, wait.last);
    if (wait.end == WaitEnd::kFinal) {
        return last;
    }
    // No controller, unless the one there could not be opened for want of
    // access.
    const ExitCode code =
        last->code == ExitCode::kNoAccess ? ExitCode::kNoAccess : ExitCode::kNoController;
    CommandResult elapsed(code, FormatText(SelectText(kTextCliWaitElapsed),
                                           static_cast<unsigned>(*options.waitSeconds)) +
                                    "\n" + last->text);
    elapsed.extra = last->extra;
    return elapsed;
}

}  // namespace

std::optional<CommandResult> PrepareBridge(const CliOptions& options, CliShell& shell,
                                           Output& output) {
    return options.wait ? WaitForController(options, shell, output) : ChooseAtOnce(options);
}
