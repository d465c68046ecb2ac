/*
 * Builds the JSON objects for controllers, update records, signatures and firmware files. The Add
 * helpers write into the caller's object and return a reference to it, so that calls can be
 * chained; the other functions build a local object and return a copy. ControllerJson and
 * DeviceEvent share AddControllerFields, which keeps the controller's keys the same in both, and
 * RecordJson nests ControllerJson for the states before and after the update. Where a value may be
 * absent its key is still written, with null.
 */
#include "contract/record_json.h"

#include "device/version_text.h"
#include "texts/language.h"

namespace {

// A version of 0 means that there is none: it becomes null instead of a version text, so a reader
// need not know about the 0.
JsonObject& AddVersion(JsonObject& object, const char* key, uint16_t version) {
    return version != 0 ? object.Add(key, VersionText(version)) : object.AddNull(key);
}

JsonObject& AddControllerFields(JsonObject& object, const ControllerSnapshot& controller) {
    object.Add("name", controller.name)
        .Add("serial_number", static_cast<int64_t>(controller.serialNumber));
    // Only the application's version can become null; boot_version is written as a text whatever
    // its value.
    AddVersion(object, "app_version", controller.appVersion);
    return object.Add("boot_version", VersionText(controller.bootVersion))
        .Add("mode", controller.application ? "application" : "boot-loader");
}

JsonObject& AddTextOrNull(JsonObject& object, const char* key, const std::string& text) {
    return text.empty() ? object.AddNull(key) : object.Add(key, text);
}

// The file's signature as the record keeps it.
JsonObject RecordSignatureJson(const UpdateRecord& record) {
    // Unlike SignatureJson, this has no trusted_comment, and the verdict is the text stored in the
    // record, not a word made from the enum.
    JsonObject signature;
    AddTextOrNull(signature, "verdict", record.signatureVerdict);
    return AddTextOrNull(signature, "key_id", record.signatureKeyId);
}

}  // namespace

JsonObject ControllerJson(const ControllerSnapshot& controller) {
    JsonObject object;
    return AddControllerFields(object, controller);
}

JsonObject DeviceEvent(const DeviceInfo& info) {
    JsonObject device;
    device.Add("event", "device");
    // The snapshot supplies the fields shared with ControllerJson; the product and type codes
    // below are read from `info` itself.
    AddControllerFields(device, DescribeController(info));
    return device.Add("product_code", static_cast<int64_t>(InfoProductCode(info)))
        .Add("type_code", static_cast<int64_t>(InfoTypeCode(info)));
}

JsonObject RecordJson(const UpdateRecord& record) {
    std::vector<JsonObject> forgiven;
    for (const ForgivenWrite& write : record.forgivenWrites) {
        // Add returns a reference to the temporary object, which lives until push_back has copied
        // it. The text is always English, whatever language the program shows, so that a record
        // reads the same everywhere; `code` carries the same failure as a number.
        forgiven.push_back(JsonObject()
                               .Add("offset", static_cast<int64_t>(write.offset))
                               .Add("code", static_cast<int64_t>(write.failure))
                               .Add("text", LinkResultTextFor(write.failure, kLanguageEnglish)));
    }
    JsonObject json;
    json.Add("uuid", record.uuid)
        .Add("started", record.started)
        .Add("ended", record.ended)
        .Add("duration_ms", static_cast<int64_t>(record.durationMs))
        .Add("host", record.host)
        .Add("user", record.user)
        .Add("program_version", record.programVersion)
        .Add("bridge", JsonObject()
                           .Add("path", record.bridge.path)
                           .Add("serial_number", record.bridge.serialNumber))
        .Add("before", ControllerJson(record.before));
    // `after` is optional in the record. The key stays in either case, so a reader can tell a
    // missing state from a missing field.
    if (record.after) {
        json.Add("after", ControllerJson(*record.after));
    } else {
        json.AddNull("after");
    }
    // Built apart from the chain above because AddVersion needs the object itself as its argument.
    JsonObject file;
    file.Add("name", record.fileName)
        .Add("path", record.filePath)
        .Add("size", static_cast<int64_t>(record.fileSize))
        .Add("sha256", record.fileSha256);
    AddVersion(file, "version", record.fileVersion)
        .Add("product_code", static_cast<int64_t>(record.productCode))
        .Add("type_code", static_cast<int64_t>(record.typeCode));
    json.Add("file", file)
        .Add("bytes_written", static_cast<int64_t>(record.bytesWritten))
        .Add("forgiven_writes", forgiven)
        .Add("outcome", OutcomeWord(record));
    // The exit code of the outcome; none while the update runs.
    if (record.finished) {
        json.Add("result_code", static_cast<int64_t>(record.code));
    } else {
        json.AddNull("result_code");
    }
    // These texts go straight to Add, without the null that AddTextOrNull gives for an empty one.
    return json.Add("result_text", record.resultText)
        .Add("shown_text", record.shownText)
        .Add("signature", RecordSignatureJson(record))
        .Add("station", record.station)
        .Add("bay", JsonObject().Add("label", record.bayLabel).Add("port", record.bayPort))
        .Add("attempt", static_cast<int64_t>(record.attempt));
}

JsonObject SignatureJson(const SignatureCheck& signature) {
    JsonObject object;
    AddTextOrNull(object, "key_id", signature.keyId);
    // Under any other verdict the comment is withheld even if one was read, so a reader never
    // takes text for signed that no valid signature backs.
    if (signature.verdict == SignatureVerdict::kValid) {
        object.Add("trusted_comment", signature.trustedComment);
    } else {
        object.AddNull("trusted_comment");
    }
    return object.Add("verdict", SignatureVerdictWord(signature.verdict));
}

JsonObject FileJson(const FirmwareImage& image, const std::string& sha256) {
    // Version, codes and serial number come from the image's header; `sha256` is the caller's and
    // is not computed or compared here.
    const uint16_t version = HeaderAppVersion(image.header);
    JsonObject file;
    file.Add("path", image.path).Add("size", static_cast<int64_t>(image.size));
    if (version != 0) {
        file.Add("version", VersionText(version));
    } else {
        file.AddNull("version");
    }
    return file.Add("product_code", static_cast<int64_t>(HeaderProductCode(image.header)))
        .Add("type_code", static_cast<int64_t>(HeaderTypeCode(image.header)))
        .Add("serial_number", static_cast<int64_t>(HeaderSerialNumber(image.header)))
        .Add("sha256", sha256);
}
