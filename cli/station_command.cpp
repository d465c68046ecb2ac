// station: the command's options become the station's settings, and the
// station (station/station_loop.h) says what it does on the command line's
// output.
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "cli/commands.h"
#include "cli/stop_signals.h"
#include "contract/record_json.h"
#include "device/firmware_trust.h"
#include "history/history_location.h"
#include "link/bridges/bridge_list.h"
#include "station/child_process.h"
#include "station/station_loop.h"
#include "texts/language.h"
#include "ui/shell.h"

namespace {

// A child may not run in this folder for ever: the key files by full path.
std::string AbsolutePath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    return error ? path : full.string();
}

int TerminalColumns() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) {
        return 0;
    }
    return size.ws_col;
}

// The station's words on the command line's output.
class StationOnOutput final : public StationOutput {
  public:
    explicit StationOnOutput(Output& output) : output_(output) {}
    void Line(const std::string& text) override { output_.Line(text); }
    void Event(const JsonObject& event) override { output_.Event(event); }
    void Warning(const std::string& text) override { output_.Warning(text); }

  private:
    Output& output_;
};

}  // namespace

CommandResult RunStation(const CliOptions& options, CliShell& shell, Output& output,
                         std::ostream& err, bool errIsTerminal) {
    // The file is read once, here; its lines of the log would stand among
    // the units' lines.
    InstallShell(nullptr);
    FirmwareLoad load = LoadFirmwareFile(options.file);
    shell.Install();
    if (load.refusal != FileRefusal::kNone) {
        return {ExitCode::kFileRefused, FileRefusalText(load.refusal, options.file)};
    }
    // The file meant, signed as the keys require, or no unit at all.
    const TrustCheck trust = CheckFileTrust(load.image, FileTrustOf(options));
    if (trust.refusal != FileRefusal::kNone) {
        CommandResult refused(ExitCode::kFileRefused, trust.message);
        refused.extra.Add("refusal", FileRefusalWord(trust.refusal));
        AddSignature(refused, trust.signature);
        return refused;
    }
    NoteSignature(load.image, trust.signature);
    // A valid signature's log line went out with the check; JSON says it as an object too.
    if (trust.signature.verdict == SignatureVerdict::kValid) {
        JsonObject signature = SignatureJson(trust.signature);
        output.Event(JsonObject().Add("event", "signature").Add("signature", signature));
    }
    std::vector<BridgeIdentity> present;
    if (const LinkResult bound = FindPresentBridges(present); bound != LinkResult::kOk) {
        return {ExitCodeForLink(bound), LinkResultText(bound)};
    }
    StationSettings settings;
    StationSetup& setup = settings.setup;
    setup.program = OwnProgramPath();
    setup.file = options.file;
    setup.header = load.image.header;
    setup.consents = {options.allowReinstall, options.allowOlder};
    setup.childWords = {"--lang", LanguageIndex() == kLanguageRussian ? "ru" : "en"};
    if (!options.historyFile.empty()) {
        setup.updateWords = {"--history", options.historyFile};
    }
    // Each update checks the signature again, with the same keys.
    for (const std::string& key : options.keyFiles) {
        setup.updateWords.insert(setup.updateWords.end(), {"--key", AbsolutePath(key)});
    }
    if (options.requireSignature) {
        setup.updateWords.emplace_back("--require-signature");
    }
    if (setup.program.empty()) {
        return {ExitCode::kLinkFailure, SelectText(kTextStationCannotStart)};
    }
    settings.historyPath = HistoryPathFromEnvironment(options.historyFile);
    settings.count = options.count;
    settings.expectSha256 = options.expectSha256;
    StationBoard board(err, errIsTerminal, errIsTerminal ? TerminalColumns() : 0);
    StationOnOutput stationOutput(output);
    StationSummary summary =
        RunStationLoop(settings, load.image, stationOutput, board, StopSignalled);
    CommandResult result(summary.code, std::move(summary.text));
    result.extra = std::move(summary.extra);
    return result;
}
