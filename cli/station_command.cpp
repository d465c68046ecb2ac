// station: the command's options become the station's settings (its start:
// station/station_start.h), and the station (station/station_loop.h) says
// what it does on the command line's output.

#include <filesystem>
#include <system_error>
#include <utility>

#include "base/utf8_path.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "cli/stop_signals.h"
#include "history/history_location.h"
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

CommandResult ResultOf(StationSummary summary) {
    CommandResult result(summary.code, std::move(summary.text));
    result.extra = std::move(summary.extra);
    return result;
}

}  // namespace

CommandResult RunStation(const CliOptions& options, Output& output, std::ostream& err,
                         bool errIsTerminal) {
    StationFile file = ReadStationFile(options.file, FileTrustOf(options));
    if (file.refused) {
        return ResultOf(std::move(*file.refused));
    }
    StationSettings settings;
    SetStationFile(file, options.file, settings);
    StationSetup& setup = settings.setup;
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
    }
    settings.historyPath = HistoryPathFromEnvironment(options.historyFile);
    settings.count = options.count;
    if (std::optional<StationSummary> refused = CheckStationSettings(settings)) {
        return ResultOf(std::move(*refused));
    }
    StationBoard board(err, errIsTerminal, errIsTerminal ? TerminalColumns(kStandardError) : 0);
    StationOnOutput stationOutput(output);
    return ResultOf(RunStationLoop(settings, file.load.image, stationOutput, board, StopSignalled));
}
