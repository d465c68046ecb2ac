// station: the command's options become the station's settings (its start:
// station/station_start.h), and the station (station/station_loop.h) says
// what it does on the command line's output.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "base/text_format.h"
#include "base/utf8_path.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "cli/stop_signals.h"
#include "device/account_names.h"
#include "history/history_location.h"
#include "line/line_server.h"
#include "line/server_choice.h"
#include "station/child_process.h"
#include "station/station_bays.h"
#include "station/station_start.h"
#include "texts/language.h"

namespace {

// Standard error's descriptor, where the station's board is drawn.
constexpr int kStandardError = 2;

// A child may not run in this folder for ever: the key files by full path.
std::string AbsolutePath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(PathFromUtf8(path), error);
    return error ? path : Utf8OfPath(full);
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

// The station's name: the one given, else the host's, as a record names it.
std::string StationNameOf(const CliOptions& options) {
    if (!options.station.empty()) {
        return options.station;
    }
    return HostName();
}

// What is wrong with a bay, as the command line's usage error says it.
std::string BayFaultText(const BayReading& reading) {
    switch (reading.fault) {
        case BayFault::kBadWord:
            return FormatText(SelectText(kTextStationBadBay), reading.where.c_str());
        case BayFault::kBadLine:
            return FormatText(SelectText(kTextStationBadBaysLine), reading.where.c_str());
        case BayFault::kUnreadable:
            return FormatText(SelectText(kTextStationBaysUnreadable), reading.where.c_str(),
                              reading.detail.c_str());
        case BayFault::kPortTwice:
            return FormatText(SelectText(kTextStationPortTwice), reading.where.c_str(),
                              reading.detail.c_str());
        case BayFault::kLabelTwice:
            return FormatText(SelectText(kTextStationLabelTwice), reading.where.c_str(),
                              reading.detail.c_str());
        case BayFault::kNone:
            break;
    }
    return {};
}

// The bays of --bays and of each --bay, or why the words do not name them.
std::optional<std::string> ReadBays(const CliOptions& options, BayNames& bays) {
    if (!options.baysFile.empty()) {
        if (const BayReading read = AddBaysFile(options.baysFile, bays); !read.Ok()) {
            return BayFaultText(read);
        }
    }
    for (const std::string& word : options.bays) {
        if (const BayReading read = AddBayWord(word, bays); !read.Ok()) {
            return BayFaultText(read);
        }
    }
    if (options.onlyBays && bays.labels.empty()) {
        return SelectText(kTextStationOnlyBaysNone);
    }
    bays.onlyNamed = options.onlyBays;
    return std::nullopt;
}

CommandResult ResultOf(StationSummary summary) {
    CommandResult result(summary.code, std::move(summary.text));
    result.extra = std::move(summary.extra);
    return result;
}

}  // namespace

CommandResult RunStation(const CliOptions& options, Output& output, std::ostream& err,
                         bool errIsTerminal) {
    // The words first: a bay misnamed is a fault of the command, before any file is read.
    BayNames bays;
    if (const std::optional<std::string> fault = ReadBays(options, bays)) {
        return {ExitCode::kUsage, *fault};
    }
    StationFile file = ReadStationFile(options.file, FileTrustOf(options));
    if (file.refused) {
        return ResultOf(std::move(*file.refused));
    }
    StationSettings settings;
    SetStationFile(file, options.file, settings);
    StationSetup& setup = settings.setup;
    setup.consents = {options.allowReinstall, options.allowOlder};
    setup.stationName = StationNameOf(options);
    setup.bays = std::move(bays);
    setup.retries = options.retries.value_or(0);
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
    }
    settings.historyPath = HistoryPathFromEnvironment(options.historyFile);
    settings.count = options.count;
    if (const ServerChoice server = ChooseServerFromEnvironment(options.server);
        !server.conninfo.empty()) {
        if (!ServerSupported()) {
            output.Warning(SelectText(kTextServerUnsupported));
        } else {
            // The sending child finds the server in its environment, never
            // on a command line that `ps` shows.
            SetChildEnvironment("TOUCHFLASH_SERVER", server.conninfo);
            settings.sendToServer = true;
        }
    }
    if (std::optional<StationSummary> refused = CheckStationSettings(settings)) {
        return ResultOf(std::move(*refused));
    }
    // The board on standard error, where the station's live lines go, when
    // it is a terminal; its width read at every draw, so that a resized
    // terminal gets lines of its new width.
    BoardTerminal terminal;
    terminal.on = errIsTerminal;
    terminal.colour = ColourAllowed(errIsTerminal, std::getenv("NO_COLOR"), std::getenv("TERM"));
    terminal.columns = [] { return TerminalColumns(kStandardError); };
    StationBoard board(err, std::move(terminal), std::chrono::steady_clock::now());
    StationOnOutput stationOutput(output);
    return ResultOf(RunStationLoop(settings, file.load.image, stationOutput, board, StopSignalled));
}
