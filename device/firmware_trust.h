// Whether a loaded firmware file is the one meant: the SHA-256 the user
// expects, and its detached signature ("FILE.minisig", minisign's format)
// by a trusted key. The update's opening, the command line's `verify` and
// the station's start ask it after the file is loaded.
//
// Trusted keys are minisign public-key files: those the user names, and
// every "*.pub" in the administrator's folder (kPolicyKeysFolder) and in the
// user's (touchflash/keys in the configuration folder). A signature that
// does not verify refuses the file whatever else is set; an unsigned file is
// refused when the user asks for a signature, and always once the
// administrator's folder holds a key.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "device/firmware_file.h"
#include "device/minisign_format.h"

// The administrator's keys. A constant, never read from the environment:
// nothing a user sets relaxes the policy it stands for.
inline constexpr const char* kPolicyKeysFolder = "/etc/touchflash/keys";
// What a file's signature is read from: the file's path with this after it.
inline constexpr const char* kSignatureSuffix = ".minisig";

// What the user asks of the file.
struct FileTrust {
    std::string expectSha256;           // 64 lower-case hex digits; empty: any
    std::vector<std::string> keyFiles;  // trusted beside the folders' keys
    bool requireSignature = false;
};

enum class SignatureVerdict {
    kNotChecked,
    kUnsigned,           // no signature file beside it
    kValid,              // by a trusted key, its trusted comment too
    kUnreadable,         // the signature file is there but not a signature
    kUnknownKey,         // signed by a key that is not trusted
    kBadSignature,       // the file is not what the key signed
    kBadTrustedComment,  // the trusted comment is not what the key signed
};

struct SignatureCheck {
    SignatureVerdict verdict = SignatureVerdict::kNotChecked;
    std::string keyId;  // MinisignKeyIdText, once the signature is read
    std::string trustedComment;
};

// A stable word for the verdict: "not-checked", "unsigned", "valid",
// "unreadable", "unknown-key", "bad-signature", "bad-trusted-comment".
const char* SignatureVerdictWord(SignatureVerdict verdict);
// Whether the verdict refuses the file whatever else is set.
bool SignatureRefuses(SignatureVerdict verdict);

// Checks `signatureText` (a signature file's text) of the file's bytes
// against `keys`: a key of the signature's key ID must verify the signature
// and the trusted comment. Never kUnsigned or kNotChecked.
SignatureCheck VerifyMinisignSignature(std::span<const uint8_t> file,
                                       std::string_view signatureText,
                                       std::span<const MinisignPublicKey> keys);

struct TrustedKeys {
    std::vector<MinisignPublicKey> keys;
    // The administrator's folder holds at least one "*.pub": every file
    // must be signed.
    bool signatureRequired = false;
    // A named key file that could not be read as a key (empty: none).
    std::string unreadableKeyFile;
};

// The named key files, then the administrator's and the user's folders
// (`userFolder` empty: the user's configuration folder's touchflash/keys).
TrustedKeys LoadTrustedKeys(const std::vector<std::string>& keyFiles,
                            const std::string& userFolder = {});

// The file's SHA-256 and signature judged as `trust` and the folders say.
struct TrustCheck {
    FileRefusal refusal = FileRefusal::kNone;
    std::string message;  // what tells the refusal; empty when none
    std::string sha256;   // of the file, 64 lower-case hex digits
    SignatureCheck signature;
};

// Judges the loaded `image`, whose signature lies beside `image.path`; a
// valid signature is shown in the log (key ID, trusted comment).
TrustCheck CheckFileTrust(const FirmwareImage& image, const FileTrust& trust);
// Notes a file's accepted signature in its image, for the record of each
// update written from it.
void NoteSignature(FirmwareImage& image, const SignatureCheck& signature);
