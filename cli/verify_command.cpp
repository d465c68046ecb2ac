// verify: the checks an update makes of a file before it reads a controller
// (header, size, CRC-16, SHA-256, signature), with no controller at all.
#include <filesystem>
#include <span>

#include "base/text_format.h"
#include "base/utf8_path.h"
#include "cli/commands.h"
#include "contract/record_json.h"
#include "contract/result_words.h"
#include "device/firmware_file.h"
#include "device/firmware_trust.h"
#include "texts/language.h"

namespace {

CommandResult Refused(FileRefusal refusal, const std::string& text) {
    CommandResult result(ExitCode::kFileRefused, text);
    result.extra.Add("refusal", FileRefusalWord(refusal));
    return result;
}

}  // namespace

CommandResult RunVerify(const CliOptions& options, Output& output) {
    const FirmwareLoad load = LoadFirmwareFile(options.file);
    if (load.refusal != FileRefusal::kNone) {
        return Refused(load.refusal, FileRefusalText(load.refusal, options.file));
    }
    const FirmwareImage& image = load.image;
    output.Line(FormatText(SelectText(kTextCliVerifyChecks), static_cast<unsigned>(image.size)));
    const std::string sha256 = ImageSha256(image);
    output.Line(FormatText(SelectText(kTextCliVerifySha256), sha256.c_str()));
    const TrustCheck trust = CheckFileTrust(image, FileTrustOf(options));
    CommandResult result = trust.refusal != FileRefusal::kNone
                               ? Refused(trust.refusal, trust.message)
                               : CommandResult(ExitCode::kSuccess);
    if (trust.refusal == FileRefusal::kNone) {
        if (trust.signature.verdict == SignatureVerdict::kUnsigned) {
            output.Line(SelectText(kTextCliVerifyUnsigned));
        }
        const std::filesystem::path shown = PathFromUtf8(options.file);
        result.text = FormatText(SelectText(kTextCliVerifyGood), Utf8OfPath(shown.stem()).c_str(),
                                 Utf8OfPath(shown.extension()).c_str());
    }
    result.extra.Add("file", FileJson(image, trust.sha256));
    AddSignature(result, trust.signature);
    return result;
}
