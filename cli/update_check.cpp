// update --check: every check the update makes of the file against the
// controller, and what the update would do. Nothing is written and no record
// is made; the exit code is the one the update's refusal would have.
#include "base/text_format.h"
#include "cli/commands.h"
#include "contract/record_json.h"
#include "contract/result_words.h"
#include "device/firmware_file.h"
#include "device/update.h"
#include "device/version_text.h"
#include "texts/language.h"

namespace {

// "1.20", or that there is no application.
std::string ShownVersion(uint16_t version) {
    return version != 0 ? VersionText(version) : std::string(SelectText(kTextCliNoApplication));
}

CommandResult Decided(ExitCode code, const std::string& text, const char* decision) {
    CommandResult result(code, text);
    result.extra.Add("decision", decision);
    return result;
}

std::string WouldWriteText(VersionChange change, uint16_t controller, uint16_t file) {
    switch (change) {
        case VersionChange::kNewer:
            return FormatText(SelectText(kTextCliCheckNewer), ShownVersion(file).c_str(),
                              ShownVersion(controller).c_str());
        case VersionChange::kSame:
            return FormatText(SelectText(kTextCliCheckSame), ShownVersion(file).c_str());
        case VersionChange::kOlder:
            break;
    }
    return FormatText(SelectText(kTextCliCheckOlder), ShownVersion(file).c_str(),
                      ShownVersion(controller).c_str());
}

std::string NotAllowedText(VersionChange change, uint16_t controller, uint16_t file) {
    if (change == VersionChange::kSame) {
        return FormatText(SelectText(kTextCliCheckSameRefused), ShownVersion(file).c_str());
    }
    return FormatText(SelectText(kTextCliCheckOlderRefused), ShownVersion(controller).c_str(),
                      ShownVersion(file).c_str());
}

// The decision once file and controller are both known.
CommandResult DecidePlan(const UpdatePlan& plan, uint16_t controller, uint16_t file) {
    if (plan.fit != ImageFit::kFits) {
        // The text the update would say.
        CommandResult result = Decided(ExitCode::kNotForController,
                                       SelectText(ImageMisfitText(plan.fit)), "not-for-controller");
        result.extra.Add("mismatch", ImageMisfitWord(plan.fit));
        return result;
    }
    CommandResult result =
        plan.consented
            ? Decided(ExitCode::kSuccess, WouldWriteText(plan.change, controller, file),
                      "would-write")
            : Decided(ExitCode::kVersionNotConfirmed, NotAllowedText(plan.change, controller, file),
                      "version-not-allowed");
    result.extra.Add("change", VersionChangeWord(plan.change));
    return result;
}

}  // namespace

FileTrust FileTrustOf(const CliOptions& options) {
    return {options.expectSha256, options.keyFiles, options.requireSignature};
}

void AddSignature(CommandResult& result, const SignatureCheck& signature) {
    if (signature.verdict != SignatureVerdict::kNotChecked) {
        result.extra.Add("signature", SignatureJson(signature));
    }
}

VersionConsent UpdateConsent(const CliOptions& options) {
    return {options.yes || options.allowReinstall, options.yes || options.allowOlder};
}

CommandResult RunUpdateCheck(const CliOptions& options, Output& output) {
    UpdateRequest request;
    request.file = options.file;
    request.controllerRead = [&output](const DeviceInfo& info) { output.Event(DeviceEvent(info)); };
    request.consent = UpdateConsent(options);
    request.trust = FileTrustOf(options);
    const UpdateOpening opening = OpenUpdate(request);
    if (opening.ended && opening.ended->end == UpdateEnd::kNotRead) {
        return Decided(ExitCodeForLink(opening.ended->link), opening.ended->message, "not-checked");
    }
    if (opening.ended) {
        CommandResult result =
            Decided(ExitCode::kFileRefused, opening.ended->message, "file-refused");
        result.extra.Add("refusal", FileRefusalWord(opening.ended->refusal));
        AddSignature(result, opening.ended->signature);
        return result;
    }
    const uint16_t controller = InfoAppVersion(opening.info);
    const uint16_t file = HeaderAppVersion(opening.image.header);
    CommandResult result = DecidePlan(opening.plan, controller, file);
    AddSignature(result, opening.signature);
    result.extra.Add("file_version", VersionText(file));
    if (controller != 0) {
        result.extra.Add("controller_version", VersionText(controller));
    } else {
        result.extra.AddNull("controller_version");
    }
    return result;
}
