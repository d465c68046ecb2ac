// station: the command's options become the station's settings, and the
// station (station/station_loop.h) says what it does on the command line's
// output.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/text_format.h"
#include "cli/commands.h"
#include "cli/stop_signals.h"
#include "contract/record_json.h"
#include "contract/result_words.h"
#include "device/firmware_trust.h"
#include "history/history_location.h"
#include "history/history_store.h"
#include "link/bridges/bridge_list.h"
#include "station/child_process.h"
#include "station/held_file.h"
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

// Makes the folder for the units' logs; why it cannot hold them, or empty.
std::string PrepareLogFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        return error.message();
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        return std::strerror(errno);
    }
    return {};
}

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
    // The file meant, signed as the keys require, or no unit at all; a valid
    // signature is said below the file's line.
    InstallShell(nullptr);
    const TrustCheck trust = CheckFileTrust(load.image, FileTrustOf(options));
    shell.Install();
    if (trust.refusal != FileRefusal::kNone) {
        CommandResult refused(ExitCode::kFileRefused, trust.message);
        refused.extra.Add("refusal", FileRefusalWord(trust.refusal));
        AddSignature(refused, trust.signature);
        return refused;
    }
    NoteSignature(load.image, trust.signature);
    // From here on the units write these bytes, whatever becomes of the file.
    const FileDescriptor held = HoldFileBytes(std::span(load.image.bytes).first(load.image.size));
    if (!held.IsOpen()) {
        return {ExitCode::kLinkFailure, SelectText(kTextStationCannotHold)};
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
    setup.heldFd = held.Get();
    setup.sha256 = ImageSha256(load.image);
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
    if (options.log) {
        // Each child's communication log goes into its unit's file.
        setup.logFolder = options.logFolder.empty() ? "." : options.logFolder;
        setup.childWords.emplace_back("--log");
        if (const std::string fault = PrepareLogFolder(setup.logFolder); !fault.empty()) {
            return {ExitCode::kFileRefused, FormatText(SelectText(kTextStationLogUnwritable),
                                                       setup.logFolder.c_str(), fault.c_str())};
        }
    }
    if (setup.program.empty()) {
        return {ExitCode::kLinkFailure, SelectText(kTextStationCannotStart)};
    }
    settings.historyPath = HistoryPathFromEnvironment(options.historyFile);
    // A line's records are its audit: no unit is taken that could not be recorded.
    if (const HistoryResult writable = CheckHistoryWritable(settings.historyPath); !writable.Ok()) {
        return {ExitCode::kFileRefused,
                FormatText(SelectText(kTextStationHistoryUnwritable), writable.error.c_str())};
    }
    settings.count = options.count;
    if (trust.signature.verdict == SignatureVerdict::kValid) {
        settings.fileLines.push_back(FormatText(SelectText(kTextFileSigned),
                                                trust.signature.keyId.c_str(),
                                                trust.signature.trustedComment.c_str()));
        settings.fileEvents.push_back(JsonObject()
                                          .Add("event", "signature")
                                          .Add("signature", SignatureJson(trust.signature)));
    }
    StationBoard board(err, errIsTerminal, errIsTerminal ? TerminalColumns() : 0);
    StationOnOutput stationOutput(output);
    StationSummary summary =
        RunStationLoop(settings, load.image, stationOutput, board, StopSignalled);
    CommandResult result(summary.code, std::move(summary.text));
    result.extra = std::move(summary.extra);
    return result;
}
