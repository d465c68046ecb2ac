#include "station/station_start.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <span>
#include <system_error>
#include <utility>
#include <vector>

#include "base/text_format.h"
#include "contract/record_json.h"
#include "contract/result_words.h"
#include "history/history_store.h"
#include "link/bridges/bridge_list.h"
#include "station/child_process.h"
#include "station/held_file.h"
#include "texts/language.h"
#include "ui/shell.h"

namespace {

StationSummary Refused(ExitCode code, std::string text) {
    return {code, std::move(text), {}};
}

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

StationFile ReadStationFile(const std::string& file, const FileTrust& trust) {
    StationFile station;
    Shell& shell = CurrentShell();
    InstallShell(nullptr);
    station.load = LoadFirmwareFile(file);
    InstallShell(&shell);
    if (station.load.refusal != FileRefusal::kNone) {
        station.refused =
            Refused(ExitCode::kFileRefused, FileRefusalText(station.load.refusal, file));
        return station;
    }
    // The file meant, signed as the keys require, or no unit at all; a valid
    // signature is said below the file's line.
    InstallShell(nullptr);
    station.trust = CheckFileTrust(station.load.image, trust);
    InstallShell(&shell);
    if (station.trust.refusal != FileRefusal::kNone) {
        StationSummary refused = Refused(ExitCode::kFileRefused, station.trust.message);
        refused.extra.Add("refusal", FileRefusalWord(station.trust.refusal));
        if (station.trust.signature.verdict != SignatureVerdict::kNotChecked) {
            refused.extra.Add("signature", SignatureJson(station.trust.signature));
        }
        station.refused = std::move(refused);
        return station;
    }
    NoteSignature(station.load.image, station.trust.signature);
    // From here on the units write these bytes, whatever becomes of the file.
    const FirmwareImage& image = station.load.image;
    station.held = HoldFileBytes(std::span(image.bytes).first(image.size));
    if (!station.held.IsOpen()) {
        station.refused = Refused(ExitCode::kLinkFailure, SelectText(kTextStationCannotHold));
        return station;
    }
    std::vector<BridgeIdentity> present;
    if (const LinkResult bound = FindPresentBridges(present); bound != LinkResult::kOk) {
        station.refused = Refused(ExitCodeForLink(bound), LinkResultText(bound));
    }
    return station;
}

void SetStationFile(const StationFile& file, const std::string& name, StationSettings& settings) {
    StationSetup& setup = settings.setup;
    setup.program = OwnProgramPath();
    setup.file = name;
    setup.header = file.load.image.header;
    setup.heldFd = file.held.Get();
    setup.sha256 = ImageSha256(file.load.image);
    const SignatureCheck& signature = file.trust.signature;
    if (signature.verdict == SignatureVerdict::kValid) {
        settings.fileLines.push_back(FormatText(SelectText(kTextFileSigned),
                                                signature.keyId.c_str(),
                                                signature.trustedComment.c_str()));
        settings.fileEvents.push_back(
            JsonObject().Add("event", "signature").Add("signature", SignatureJson(signature)));
    }
}

std::optional<StationSummary> CheckStationSettings(const StationSettings& settings) {
    const StationSetup& setup = settings.setup;
    if (!setup.logFolder.empty()) {
        if (const std::string fault = PrepareLogFolder(setup.logFolder); !fault.empty()) {
            return Refused(ExitCode::kFileRefused,
                           FormatText(SelectText(kTextStationLogUnwritable),
                                      setup.logFolder.c_str(), fault.c_str()));
        }
    }
    if (setup.program.empty()) {
        return Refused(ExitCode::kLinkFailure, SelectText(kTextStationCannotStart));
    }
    // A line's records are its audit: no unit is taken that could not be recorded.
    if (const HistoryResult writable = CheckHistoryWritable(settings.historyPath); !writable.Ok()) {
        return Refused(ExitCode::kFileRefused, FormatText(SelectText(kTextStationHistoryUnwritable),
                                                          writable.error.c_str()));
    }
    return std::nullopt;
}
