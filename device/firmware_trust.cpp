/*
 * Decides whether a loaded firmware image is accepted, by comparing its SHA-256 with an expected
 * one and checking the detached signature file beside it. CheckFileTrust drives the steps in
 * order: hash, trusted keys, signature file, verdict, refusal. LoadTrustedKeys gathers the keys
 * and also settles whether a signature is required; VerifyMinisignSignature tries those keys on
 * the parsed signature with libsodium. The outcome travels in a TrustCheck, where the verdict says
 * what was found and the refusal whether that stops the file. NoteSignature is a separate step for
 * the caller, which copies an accepted outcome into the image.
 */
#include "device/firmware_trust.h"

#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

#include "base/file_descriptor.h"
#include "base/text_format.h"
#include "base/utf8_path.h"
#include "device/file_access.h"
#include "settings/settings_location.h"
#include "texts/language.h"
#include "ui/shell.h"

namespace fs = std::filesystem;

namespace {

// Far more than a signature or a key with the longest comment minisign writes.
constexpr std::size_t kTrustFileLimit = 65536;

// A small regular file's text; `missing` tells a file that is not there
// from one that cannot be read.
struct SmallFile {
    std::optional<std::string> text;
    bool missing = false;
};

// Read only when it is a regular file: a pipe named FILE.minisig would block
// the window.
SmallFile ReadSmallFile(const std::string& path) {
    SmallFile read;
    // The early returns below leave `text` empty without touching `missing`, so a file that is
    // there but fails a check stays distinct from an absent one. CheckFileTrust relies on this to
    // tell unreadable from unsigned.
    const FileDescriptor file = OpenRegularFile(path, &read.missing);
    if (!file.IsOpen()) {
        return read;
    }
    const long long length = FileLength(file.Get());
    // A length of 65536 still passes and 65537 does not; the negative test must come first in
    // meaning, as the later cast to size_t would turn -1 into a huge number.
    if (length < 0 || length > static_cast<long long>(kTrustFileLimit)) {
        return read;
    }
    // One byte more than the limit: a file that grew since is refused too.
    std::string text(kTrustFileLimit + 1, '\0');
    // A file of 300 bytes cut to 200 after its length was taken gives 200 < 300 and is refused;
    // one that grew to 350 is taken with all 350.
    const std::size_t done =
        ReadUpTo(file.Get(), reinterpret_cast<uint8_t*>(text.data()), text.size());
    // Fewer bytes than its length: a read error.
    if (done > kTrustFileLimit || done < static_cast<std::size_t>(length)) {
        return read;
    }
    text.resize(done);
    read.text = std::move(text);
    return read;
}

// libsodium returns 0 for a signature that verifies. The span's extent of 64 makes the signature's
// length part of the type, since the library takes a bare pointer and cannot check it.
bool Ed25519Verifies(std::span<const uint8_t, 64> signature, std::span<const uint8_t> message,
                     const MinisignPublicKey& key) {
    return crypto_sign_verify_detached(signature.data(), message.data(), message.size(),
                                       key.key.data()) == 0;
}

// The "*.pub" files of a folder, in the order of their names; `unlisted`
// tells a folder that is there but cannot be read through.
std::vector<fs::path> PublicKeyFiles(const fs::path& folder, bool* unlisted = nullptr) {
    std::vector<fs::path> files;
    std::error_code error;
    // The error_code overloads keep a failing folder from throwing: a failed open gives the end
    // iterator, and a failed increment ends the loop with `error` set.
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        // The match is by exact case and by name alone: "a.PUB" is passed over, and what the entry
        // holds is judged later by ReadPublicKey.
        if (entry->path().extension() == ".pub") {
            files.push_back(entry->path());
        }
    }
    // An absent folder simply has no keys, but one that denies access is reported. Names found
    // before a failure are still returned.
    if (unlisted != nullptr) {
        *unlisted = error && error != std::errc::no_such_file_or_directory &&
                    error != std::errc::not_a_directory;
    }
    // A directory iterator gives no particular order; sorting keeps the order in which keys are
    // tried the same from run to run.
    std::ranges::sort(files);
    return files;
}

// A missing file, an unreadable one and one that is not a public key all come back as nothing;
// callers cannot tell them apart.
std::optional<MinisignPublicKey> ReadPublicKey(const std::string& path) {
    const SmallFile file = ReadSmallFile(path);
    return file.text ? ParseMinisignPublicKey(*file.text) : std::nullopt;
}

std::string UserKeysFolder() {
    const std::string configHome = ReadSettingsPlaceFacts().configHome;
    // Without this test an empty configuration folder would give the relative path
    // touchflash/keys, and keys would be taken from the working directory.
    return configHome.empty() ? std::string()
                              : Utf8OfPath(PathFromUtf8(configHome) / "touchflash" / "keys");
}

std::string RefusalMessage(const TrustCheck& check, const FirmwareImage& image,
                           const FileTrust& trust) {
    // The name and the extension, never the folder, as the load's messages show it.
    const std::string stem = Utf8OfPath(PathFromUtf8(image.path).stem());
    const std::string extension = Utf8OfPath(PathFromUtf8(image.path).extension());
    switch (check.refusal) {
        case FileRefusal::kOtherSha256:
            return FormatText(SelectText(kTextFileOtherSha256), stem.c_str(), extension.c_str(),
                              check.sha256.c_str(), trust.expectSha256.c_str());
        case FileRefusal::kUnsigned:
            return FormatText(SelectText(kTextFileUnsigned), stem.c_str(), extension.c_str());
        // This one refusal stands for several verdicts, so the verdict chooses the text below.
        case FileRefusal::kBadSignature:
            break;
        default:
            return FileRefusalText(check.refusal, image.path);
    }
    switch (check.signature.verdict) {
        case SignatureVerdict::kUnknownKey:
            return FormatText(SelectText(kTextFileSignatureUnknownKey), stem.c_str(),
                              extension.c_str(), check.signature.keyId.c_str());
        case SignatureVerdict::kBadTrustedComment:
            return FormatText(SelectText(kTextFileSignatureBadComment), stem.c_str(),
                              extension.c_str());
        case SignatureVerdict::kUnreadable:
            return FormatText(SelectText(kTextFileSignatureUnreadable), stem.c_str(),
                              extension.c_str());
        default:
            break;
    }
    return FormatText(SelectText(kTextFileSignatureBad), stem.c_str(), extension.c_str());
}

}  // namespace

const char* SignatureVerdictWord(SignatureVerdict verdict) {
    switch (verdict) {
        case SignatureVerdict::kNotChecked:
            return "not-checked";
        case SignatureVerdict::kUnsigned:
            return "unsigned";
        case SignatureVerdict::kValid:
            return "valid";
        case SignatureVerdict::kUnreadable:
            return "unreadable";
        case SignatureVerdict::kUnknownKey:
            return "unknown-key";
        case SignatureVerdict::kBadSignature:
            return "bad-signature";
        case SignatureVerdict::kBadTrustedComment:
            break;
    }
    return "bad-trusted-comment";
}

bool SignatureRefuses(SignatureVerdict verdict) {
    // Written as the verdicts that pass, so that a verdict added to the enum refuses until it is
    // listed here.
    return verdict != SignatureVerdict::kNotChecked && verdict != SignatureVerdict::kUnsigned &&
           verdict != SignatureVerdict::kValid;
}

SignatureCheck VerifyMinisignSignature(std::span<const uint8_t> file,
                                       std::string_view signatureText,
                                       std::span<const MinisignPublicKey> keys) {
    SignatureCheck check;
    const std::optional<MinisignSignature> signature = ParseMinisignSignature(signatureText);
    if (!signature) {
        check.verdict = SignatureVerdict::kUnreadable;
        return check;
    }
    // Set before any key is tried, so that a refusal for an unknown key can still name the ID.
    check.keyId = MinisignKeyIdText(signature->keyId);
    // Stands unless a key with the signature's ID turns up in the loop; with no keys at all it is
    // the answer.
    check.verdict = SignatureVerdict::kUnknownKey;
    if (sodium_init() < 0) {
        // No verification without the library: nothing is taken as signed.
        check.verdict = SignatureVerdict::kBadSignature;
        return check;
    }
    std::array<uint8_t, crypto_generichash_BYTES_MAX> digest{};
    // Becomes a view of `digest` for a prehashed signature, so `digest` has to live as long as the
    // loop below.
    std::span<const uint8_t> signedBytes = file;
    if (signature->algorithm == MinisignAlgorithm::kPrehashed) {
        crypto_generichash(digest.data(), digest.size(), file.data(), file.size(), nullptr, 0);
        signedBytes = digest;
    }
    // The global signature covers the signature and the trusted comment.
    std::vector<uint8_t> global(signature->signature.begin(), signature->signature.end());
    // The order matters, as the key signed exactly these bytes: a comment of 20 characters gives
    // 64 + 20 = 84.
    global.insert(global.end(), signature->trustedComment.begin(), signature->trustedComment.end());
    // An ID is just eight bytes and two keys may share one, so a failure moves on to the next key.
    // The first key that passes both checks ends the search; otherwise the last matching key's
    // failure is the verdict.
    for (const MinisignPublicKey& key : keys) {
        if (key.keyId != signature->keyId) {
            continue;
        }
        if (!Ed25519Verifies(signature->signature, signedBytes, key)) {
            check.verdict = SignatureVerdict::kBadSignature;
            continue;
        }
        if (!Ed25519Verifies(signature->globalSignature, global, key)) {
            check.verdict = SignatureVerdict::kBadTrustedComment;
            continue;
        }
        check.verdict = SignatureVerdict::kValid;
        // Copied only once the global signature has verified, so an unproven comment never reaches
        // the log.
        check.trustedComment = signature->trustedComment;
        return check;
    }
    return check;
}

TrustedKeys LoadTrustedKeys(const std::vector<std::string>& keyFiles,
                            const std::string& userFolder) {
    TrustedKeys trusted;
    for (const std::string& path : keyFiles) {
        std::optional<MinisignPublicKey> key = ReadPublicKey(path);
        if (!key) {
            // Loading stops at the first bad named file and `signatureRequired` is not yet worked
            // out, so callers must look at this field before using the rest.
            trusted.unreadableKeyFile = path;
            return trusted;
        }
        trusted.keys.push_back(std::move(*key));
    }
    // A key file in the administrator's folder that cannot be read still
    // says that files must be signed, and so does the folder itself when it
    // cannot be listed: the policy never lapses for want of reading it.
    bool policyUnlisted = false;
    const std::vector<fs::path> policyKeys = PublicKeyFiles(kPolicyKeysFolder, &policyUnlisted);
    // Counts files found, not keys parsed: one damaged "*.pub" in the policy folder is enough to
    // require signatures.
    trusted.signatureRequired = !policyKeys.empty() || policyUnlisted;
    std::vector<fs::path> folderKeys = policyKeys;
    const std::string user = userFolder.empty() ? UserKeysFolder() : userFolder;
    if (!user.empty()) {
        const std::vector<fs::path> userKeys = PublicKeyFiles(user);
        folderKeys.insert(folderKeys.end(), userKeys.begin(), userKeys.end());
    }
    // Unlike a named key file, a folder's unreadable one is skipped. A firmware file signed by
    // that key then ends as an unknown key, unless the key is also trusted from elsewhere.
    for (const fs::path& path : folderKeys) {
        if (std::optional<MinisignPublicKey> key = ReadPublicKey(path.string())) {
            trusted.keys.push_back(std::move(*key));
        }
    }
    return trusted;
}

TrustCheck CheckFileTrust(const FirmwareImage& image, const FileTrust& trust) {
    TrustCheck check;
    check.sha256 = ImageSha256(image);
    // The comparison is of text, so the expected digits must be lower case. On a mismatch the
    // signature is left at kNotChecked.
    if (!trust.expectSha256.empty() && trust.expectSha256 != check.sha256) {
        check.refusal = FileRefusal::kOtherSha256;
        check.message = RefusalMessage(check, image, trust);
        return check;
    }
    const TrustedKeys trusted = LoadTrustedKeys(trust.keyFiles);
    // Comes before the signature is read, because the key list is incomplete here and could call a
    // good signature unknown.
    if (!trusted.unreadableKeyFile.empty()) {
        check.refusal = FileRefusal::kKeyUnreadable;
        check.message =
            FormatText(SelectText(kTextKeyFileUnreadable), trusted.unreadableKeyFile.c_str());
        return check;
    }
    const SmallFile signature = ReadSmallFile(image.path + kSignatureSuffix);
    // Only an absent file counts as unsigned. One that is there but cannot be read is kUnreadable,
    // which refuses even when no signature is required.
    if (signature.missing) {
        check.signature.verdict = SignatureVerdict::kUnsigned;
    } else if (!signature.text) {
        check.signature.verdict = SignatureVerdict::kUnreadable;
    } else {
        // Takes the first `size` bytes, not the whole buffer, as `bytes` may be longer than the
        // file.
        check.signature = VerifyMinisignSignature(std::span(image.bytes).first(image.size),
                                                  *signature.text, trusted.keys);
    }
    if (SignatureRefuses(check.signature.verdict)) {
        check.refusal = FileRefusal::kBadSignature;
    } else if (check.signature.verdict == SignatureVerdict::kUnsigned &&
               (trust.requireSignature || trusted.signatureRequired)) {
        check.refusal = FileRefusal::kUnsigned;
    }
    if (check.refusal != FileRefusal::kNone) {
        check.message = RefusalMessage(check, image, trust);
        return check;
    }
    if (check.signature.verdict == SignatureVerdict::kValid) {
        LogLine(SelectText(kTextFileSigned), check.signature.keyId.c_str(),
                check.signature.trustedComment.c_str());
    }
    return check;
}

void NoteSignature(FirmwareImage& image, const SignatureCheck& signature) {
    // Cleared first, so an image noted twice keeps nothing from the earlier verdict; the key ID
    // stays empty for an unsigned file.
    image.signatureVerdict.clear();
    image.signatureKeyId.clear();
    if (signature.verdict == SignatureVerdict::kValid ||
        signature.verdict == SignatureVerdict::kUnsigned) {
        image.signatureVerdict = SignatureVerdictWord(signature.verdict);
    }
    if (signature.verdict == SignatureVerdict::kValid) {
        image.signatureKeyId = signature.keyId;
    }
}
