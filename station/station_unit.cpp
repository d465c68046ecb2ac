#include "station/station_unit.h"

#include <signal.h>

#include <filesystem>
#include <utility>

#include "base/progress_percent.h"
#include "base/text_format.h"
#include "contract/held_file_option.h"
#include "device/version_text.h"
#include "station/held_file.h"
#include "texts/language.h"

namespace {

// How long after its bridge appeared a unit reads a controller it could not
// reach again, and how long it pauses between two reads.
constexpr auto kFirstReadGrace = std::chrono::seconds(5);
constexpr auto kReadAgainPause = std::chrono::milliseconds(500);

// A child's text may hold several lines (a box's caption and its reason,
// after ": "), as may an exit code's meaning (its lines go on, after " "): a
// unit's text is one line.
std::string OneLine(std::string text, const char* joint = ": ") {
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) {
        text.replace(at, 1, joint);
    }
    return text;
}

std::string English(LocalizedText text) {
    return SelectTextFor(text, kLanguageEnglish);
}

// The controller of a `device` event: its description, and the device
// information the station's decision weighs.
struct ControllerRead {
    ControllerSnapshot snapshot;
    DeviceInfo info{};
};

std::optional<ControllerRead> ReadDeviceEvent(const JsonValue& event) {
    const int64_t serial = event.IntegerOf("serial_number", -1);
    if (serial < 0 || serial > UINT32_MAX) {
        return std::nullopt;
    }
    ControllerRead read;
    ControllerSnapshot& c = read.snapshot;
    c.name = event.TextOf("name");
    c.serialNumber = static_cast<uint32_t>(serial);
    c.appVersion = VersionOfText(event.TextOf("app_version"));
    c.bootVersion = VersionOfText(event.TextOf("boot_version"));
    c.application = event.TextOf("mode") == "application";
    read.info = MakeDeviceInfo(c.appVersion, c.serialNumber, c.bootVersion,
                               static_cast<uint8_t>(event.IntegerOf("product_code")),
                               static_cast<uint8_t>(event.IntegerOf("type_code")), c.name);
    return read;
}

// How a child that left no result ended, in the language `language`.
std::string HowItEnded(const ChildEnd& end, int32_t language) {
    return end.exited ? FormatText(SelectTextFor(kTextStationExitCode, language), end.exitCode)
                      : FormatText(SelectTextFor(kTextStationSignal, language), end.signal);
}

// A word of a file's name: what could not stand there is '_'.
std::string NameWord(const std::string& text) {
    std::string word = text.empty() ? "-" : text;
    for (char& c : word) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        c = plain ? c : '_';
    }
    return word;
}

}  // namespace

std::string LogName(const BridgeIdentity& bridge, int64_t startedEpochMs,
                    std::optional<uint32_t> serialNumber) {
    std::string time = FormatUtcTime(startedEpochMs);
    std::erase(time, ':');
    const std::string node = std::filesystem::path(bridge.path).filename().string();
    const std::string serial = serialNumber ? std::to_string(*serialNumber) : "unread";
    return time + "_" + NameWord(node) + "_" + NameWord(bridge.serialNumber) + "_" + serial +
           ".log";
}

uint16_t VersionOfText(const std::string& text) {
    const std::size_t dot = text.find('.');
    if (dot == std::string::npos || dot == 0 || text.size() - dot != 3) {
        return 0;
    }
    unsigned value = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == dot) {
            continue;
        }
        if (text[i] < '0' || text[i] > '9' || value > 6553) {
            return 0;
        }
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return value <= UINT16_MAX ? static_cast<uint16_t>(value) : 0;
}

StationUnit::StationUnit(BridgeIdentity bridge, const StationSetup& setup, UnitBay bay,
                         uint32_t attempt)
    : bridge_(std::move(bridge)),
      setup_(setup),
      bay_(std::move(bay)),
      attempt_(attempt),
      start_(std::chrono::steady_clock::now()),
      startedEpochMs_(NowEpochMs()) {}

void StationUnit::Begin() {
    OpenLog();
    StartReading();
}

void StationUnit::OpenLog() {
    if (setup_.logFolder.empty()) {
        return;
    }
    // Hidden while it is written, under its final name once whole.
    std::string partName = ".";
    partName += LogName(bridge_, startedEpochMs_, std::nullopt);
    partName += ".part";
    logPath_ = (std::filesystem::path(setup_.logFolder) / partName).string();
    log_ = OpenChildLog(logPath_);
}

void StationUnit::CloseLog() {
    if (!log_.IsOpen()) {
        return;
    }
    log_.Close();
    const std::optional<uint32_t> serial =
        before_ ? std::optional(before_->serialNumber) : std::nullopt;
    const std::filesystem::path named =
        std::filesystem::path(setup_.logFolder) / LogName(bridge_, startedEpochMs_, serial);
    std::error_code error;
    std::filesystem::rename(logPath_, named, error);
}

void StationUnit::StartReading() {
    stage_ = Stage::kReading;
    childResult_.reset();
    info_.reset();
    std::vector<std::string> words{"info", "--device", bridge_.path, "--json"};
    words.insert(words.end(), setup_.childWords.begin(), setup_.childWords.end());
    if (!child_.Start(setup_.program, words, std::nullopt, log_.IsOpen() ? log_.Get() : -1)) {
        Finish(UnitOutcome::kFailed, ExitCode::kLinkFailure, kTextStationCannotStart);
    }
}

void StationUnit::Pump(bool stopping) {
    if (Ended()) {
        return;
    }
    if (stage_ == Stage::kPausing) {
        if (stopping) {
            Finish(UnitOutcome::kFailed, ExitCode::kInterrupted, kTextStationStoppedBefore);
        } else if (std::chrono::steady_clock::now() >= readAgainAt_) {
            StartReading();
        }
        return;
    }
    std::vector<std::string> lines;
    child_.ReadOutput(lines);
    for (const std::string& line : lines) {
        TakeLine(line);
    }
    if (!child_.OutputEnded()) {
        return;
    }
    const ChildEnd end = child_.Wait();
    if (stage_ == Stage::kReading) {
        EndReading(end, stopping);
    } else {
        EndWriting(end);
    }
}

bool StationUnit::StopUpdate() {
    if (stage_ != Stage::kWriting) {
        return true;
    }
    stopSent_ = true;
    return child_.AskToStop();
}

uint64_t StationUnit::DurationMs() const {
    const auto until = Ended() ? end_ : std::chrono::steady_clock::now();
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(until - start_).count());
}

void StationUnit::TakeLine(const std::string& line) {
    std::optional<JsonValue> event = ParseJson(line);
    if (!event || event->kind != JsonValue::Kind::kObject) {
        return;
    }
    const std::string kind = event->TextOf("event");
    if (kind == "device") {
        if (const std::optional<ControllerRead> read = ReadDeviceEvent(*event)) {
            info_ = read->info;
            if (stage_ == Stage::kReading) {
                before_ = read->snapshot;
            }
        }
    } else if (kind == "progress") {
        bytes_ = static_cast<uint64_t>(event->IntegerOf("bytes"));
        total_ = static_cast<uint64_t>(event->IntegerOf("total"));
    } else if (kind == "record_begun") {
        result_.recordUuid = event->TextOf("uuid");
    } else if (kind == "result") {
        childResult_ = std::move(event);
    }
}

bool StationUnit::ReadsAgain(ExitCode code) const {
    const bool unreached = code == ExitCode::kNoAccess || code == ExitCode::kNoController ||
                           code == ExitCode::kLinkFailure;
    return unreached && std::chrono::steady_clock::now() < start_ + kFirstReadGrace;
}

void StationUnit::EndReading(const ChildEnd& end, bool stopping) {
    if (!childResult_ || childResult_->IntegerOf("code", -1) != 0 || !info_) {
        if (!stopping && childResult_ &&
            ReadsAgain(static_cast<ExitCode>(childResult_->IntegerOf("code")))) {
            stage_ = Stage::kPausing;
            readAgainAt_ = std::chrono::steady_clock::now() + kReadAgainPause;
            return;
        }
        FailFromChild(end);
        return;
    }
    if (stopping) {
        Finish(UnitOutcome::kFailed, ExitCode::kInterrupted, kTextStationStoppedBefore);
        return;
    }
    const UnitDecision decision = DecideUnit(setup_.header, *info_, setup_.consents);
    const uint16_t running = InfoAppVersion(*info_);
    const uint16_t file = HeaderAppVersion(setup_.header);
    switch (decision.plan) {
        case UnitPlan::kWrite:
            StartUpdate(decision.consentOption);
            return;
        case UnitPlan::kSkip:
            Finish(UnitOutcome::kSkipped, ExitCode::kSuccess, kTextStationAlreadyRuns);
            return;
        case UnitPlan::kRefuseMisfit:
            Finish(UnitOutcome::kFailed, ExitCode::kNotForController,
                   ImageMisfitText(decision.fit));
            return;
        case UnitPlan::kRefuseOlder: {
            const std::string fileText = VersionText(file);
            const std::string runningText = VersionText(running);
            const auto older = [&](int32_t language) {
                return FormatText(SelectTextFor(kTextStationOlderFile, language), fileText.c_str(),
                                  runningText.c_str());
            };
            Finish(UnitOutcome::kFailed, ExitCode::kVersionNotConfirmed, older(LanguageIndex()),
                   older(kLanguageEnglish));
            return;
        }
    }
}

void StationUnit::StartUpdate(const char* consentOption) {
    stage_ = Stage::kWriting;
    childResult_.reset();
    std::vector<std::string> words{"update", setup_.file, "--device", bridge_.path, "--json"};
    words.insert(words.end(), setup_.childWords.begin(), setup_.childWords.end());
    words.insert(words.end(), setup_.updateWords.begin(), setup_.updateWords.end());
    if (consentOption != nullptr) {
        words.emplace_back(consentOption);
    }
    // Where and which time: the update's record says so.
    for (const auto& [option, value] :
         {std::pair{"--station", setup_.stationName}, std::pair{"--bay-label", bay_.label},
          std::pair{"--bay-port", bay_.port}}) {
        if (!value.empty()) {
            words.insert(words.end(), {option, value});
        }
    }
    words.insert(words.end(), {"--attempt", std::to_string(attempt_)});
    // The file named is only the record's name for it: the bytes are the
    // station's own copy, whatever the disk holds by now.
    words.emplace_back("--held-file");
    words.push_back(HeldFileValue(HeldFileChildNumber(setup_.heldFd), setup_.sha256));
    if (!child_.Start(setup_.program, words, HandedFd{setup_.heldFd, kHeldFileChildFd},
                      log_.IsOpen() ? log_.Get() : -1)) {
        Finish(UnitOutcome::kFailed, ExitCode::kLinkFailure, kTextStationCannotStart);
    }
}

void StationUnit::EndWriting(const ChildEnd& end) {
    if (!childResult_) {
        FailFromChild(end);
        return;
    }
    const JsonValue* record = childResult_->Find("record");
    result_.recordedByUpdate = record != nullptr;
    if (record != nullptr) {
        result_.updateRecord = *record;
    }
    result_.historyWarning = childResult_->TextOf("history_warning");
    // A record of other bytes than the station's is no unit of this station.
    if (const JsonValue* file = record != nullptr ? record->Find("file") : nullptr;
        file != nullptr && file->TextOf("sha256") != setup_.sha256) {
        const auto other = [&](int32_t language) {
            return FormatText(SelectTextFor(kTextStationOtherSha256, language),
                              file->TextOf("sha256").c_str());
        };
        Finish(UnitOutcome::kFailed, ExitCode::kFileRefused, other(LanguageIndex()),
               other(kLanguageEnglish));
        return;
    }
    if (childResult_->IntegerOf("code", -1) == 0) {
        const std::string notice = OneLine(childResult_->TextOf("text"));
        Finish(UnitOutcome::kPassed, ExitCode::kSuccess, notice, notice);
        return;
    }
    FailFromChild(end);
}

void StationUnit::FailFromChild(const ChildEnd& end) {
    // An update stopped so early that it had not yet taken the signal: it
    // had sent nothing.
    if (!childResult_ && stopSent_ && !end.exited && end.signal == SIGINT) {
        Finish(UnitOutcome::kFailed, ExitCode::kInterrupted, kTextStationStoppedBefore);
        return;
    }
    if (!childResult_) {
        result_.updateLeftNoResult = stage_ == Stage::kWriting;
        result_.bytesReported = bytes_;
        Finish(
            UnitOutcome::kFailed, ExitCode::kLinkFailure,
            FormatText(SelectText(kTextStationNoResult), HowItEnded(end, LanguageIndex()).c_str()),
            FormatText(SelectTextFor(kTextStationNoResult, kLanguageEnglish),
                       HowItEnded(end, kLanguageEnglish).c_str()));
        return;
    }
    // A child that said success yet told nothing of the controller failed all the same.
    auto code = static_cast<ExitCode>(childResult_->IntegerOf("code"));
    if (code == ExitCode::kSuccess) {
        code = ExitCode::kLinkFailure;
    }
    Finish(UnitOutcome::kFailed, code, OneLine(childResult_->TextOf("text")),
           OneLine(SelectTextFor(ExitCodeMeaning(code), kLanguageEnglish), " "));
}

void StationUnit::Finish(UnitOutcome outcome, ExitCode code, LocalizedText text) {
    Finish(outcome, code, SelectText(text), English(text));
}

void StationUnit::Finish(UnitOutcome outcome, ExitCode code, std::string text,
                         std::string englishText) {
    stage_ = Stage::kEnded;
    end_ = std::chrono::steady_clock::now();
    CloseLog();
    result_.outcome = outcome;
    result_.code = code;
    result_.text = std::move(text);
    result_.englishText = std::move(englishText);
}
