// Whether a loaded file is the one meant: its SHA-256, its signature by a
// trusted key (made here with libsodium, and with the minisign tool where it
// is installed), and the administrator's folder of keys.
#include "device/firmware_trust.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/sha256.h"
#include "device/firmware_file.h"
#include "tests/device/minisign_signer.h"
#include "tests/device/program_state.h"
#include "tests/device/shell_recorder.h"
#include "tests/device/test_files.h"
#include "tests/texts/language_guard.h"
#include "texts/language.h"

namespace fs = std::filesystem;

namespace {

// Creates missing parent folders and replaces an existing file. The temporary stream closes at the
// end of its statement, so the text is in the file when this returns.
void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// $XDG_CONFIG_HOME pointed at a folder of the test's for as long as it lives.
class ConfigHomeGuard {
  public:
    explicit ConfigHomeGuard(const fs::path& folder) {
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) {
            // The value is copied because the pointer from getenv may no longer hold once setenv
            // changes the variable.
            old_ = old;
        }
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    // A variable that was not set before is removed again rather than left empty, which is why
    // old_ is optional.
    ~ConfigHomeGuard() {
        if (old_) {
            ::setenv("XDG_CONFIG_HOME", old_->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
    }
    // A copy would put the old value back when it ends, while the first guard still needs the
    // test's folder.
    ConfigHomeGuard(const ConfigHomeGuard&) = delete;
    ConfigHomeGuard& operator=(const ConfigHomeGuard&) = delete;

  private:
    std::optional<std::string> old_;
};

FirmwareImage ImageOf(const std::string& path) {
    FirmwareLoad load = LoadFirmwareFile(path);
    // Not an ASSERT, since those can only leave a function that returns void. After a failure the
    // image is returned as it is and the test goes on.
    EXPECT_EQ(load.refusal, FileRefusal::kNone) << path;
    return load.image;
}

class FirmwareTrustTest : public testing::Test {
  protected:
    void SetUp() override {
        ResetProgramState();
        SetLanguageIndex(kLanguageEnglish);
    }
    void TearDown() override { ResetProgramState(); }

    // The sample file in the scratch folder, with `signature` beside it (none: unsigned).
    std::string WriteFile(const std::optional<std::string>& signature,
                          const std::vector<uint8_t>& bytes = SampleFile42()) const {
        const std::string path = scratch_.Write("fw.LDR", bytes);
        // Every call writes the same fw.LDR, so a signature left by an earlier call would
        // otherwise be taken for this file's. Removing a file that does not exist is no error.
        fs::remove(path + ".minisig");
        if (signature) {
            WriteText(path + ".minisig", *signature);
        }
        return path;
    }
    // The name may include folders, such as config/touchflash/keys/user.pub, which puts the key
    // where the user's own keys are looked for. Returns the full path, as FileTrust wants it for a
    // named key.
    std::string WriteKey(const std::string& name, const SigningKey& key) const {
        const fs::path path = scratch_.Path() / name;
        WriteText(path, FormatMinisignPublicKey(key.publicKey));
        return path.string();
    }

    const LanguageGuard language_;
    // Must stand before configHome_, which is built from its path. Members are destroyed in
    // reverse order, so the variable is also put back before the folder object goes.
    const ScratchFolder scratch_;
    // No key of the machine's user counts here.
    const ConfigHomeGuard configHome_{scratch_.Path() / "config"};
};

// Every verdict of a signature, from its bytes alone.
TEST_F(FirmwareTrustTest, VerdictOfEachSignature) {
    const SigningKey trusted = MakeSigningKey();
    const SigningKey other = MakeSigningKey();
    // Another key under the trusted one's ID: its signatures are no match.
    const SigningKey impostor = MakeSigningKey(trusted.publicKey.keyId);
    const std::vector<uint8_t> file = SampleFile42();
    std::vector<uint8_t> altered = file;
    altered[12] ^= 1;

    // The verifier is always given the unaltered file; signedBytes is what the signer signed. The
    // altered cases thus sign other bytes than those checked, which is the same mismatch as a file
    // changed after signing.
    struct Case {
        const char* what;
        const SigningKey* signer;
        MinisignAlgorithm algorithm;
        const std::vector<uint8_t>* signedBytes;
        bool alterComment;
        SignatureVerdict verdict;
    };
    const Case cases[] = {
        {"good", &trusted, MinisignAlgorithm::kPrehashed, &file, false, SignatureVerdict::kValid},
        {"legacy", &trusted, MinisignAlgorithm::kLegacy, &file, false, SignatureVerdict::kValid},
        {"unknown key", &other, MinisignAlgorithm::kPrehashed, &file, false,
         SignatureVerdict::kUnknownKey},
        {"wrong key of the same ID", &impostor, MinisignAlgorithm::kPrehashed, &file, false,
         SignatureVerdict::kBadSignature},
        {"altered file", &trusted, MinisignAlgorithm::kPrehashed, &altered, false,
         SignatureVerdict::kBadSignature},
        {"altered file, legacy", &trusted, MinisignAlgorithm::kLegacy, &altered, false,
         SignatureVerdict::kBadSignature},
        {"altered trusted comment", &trusted, MinisignAlgorithm::kPrehashed, &file, true,
         SignatureVerdict::kBadTrustedComment},
        {"altered trusted comment, legacy", &trusted, MinisignAlgorithm::kLegacy, &file, true,
         SignatureVerdict::kBadTrustedComment},
    };
    // Only the trusted key is known. The other key's ID is not found at all, while the impostor's
    // ID is found and its signature then fails, so the two end in different verdicts.
    const std::vector<MinisignPublicKey> keys = {trusted.publicKey};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MinisignSignature signature =
            SignFile(*c.signer, *c.signedBytes, c.algorithm, "release 1.23");
        if (c.alterComment) {
            // Changed after signing, so the signature of the file still holds and only the one
            // that covers the comment fails.
            signature.trustedComment = "release 9.99";
        }
        // The signature is passed as the text of a .minisig file, so each case goes through the
        // parser as well.
        const SignatureCheck check =
            VerifyMinisignSignature(file, FormatMinisignSignature(signature), keys);
        EXPECT_EQ(check.verdict, c.verdict);
        // The key ID is reported for refused signatures too, so a message can name the key. The
        // trusted comment is given only when everything verifies, since until then nothing vouches
        // for its text.
        EXPECT_EQ(check.keyId, MinisignKeyIdText(c.signer->publicKey.keyId));
        EXPECT_EQ(check.trustedComment,
                  c.verdict == SignatureVerdict::kValid ? "release 1.23" : "");
        EXPECT_EQ(SignatureRefuses(check.verdict), c.verdict != SignatureVerdict::kValid);
    }
    // A signature made as the other form does not pass as this one.
    MinisignSignature swapped = SignFile(trusted, file, MinisignAlgorithm::kLegacy, "x");
    // The legacy form signs the file's bytes, the prehashed form their BLAKE2b hash. With only the
    // label changed, the signature is checked against the hash and cannot match.
    swapped.algorithm = MinisignAlgorithm::kPrehashed;
    EXPECT_EQ(VerifyMinisignSignature(file, FormatMinisignSignature(swapped), keys).verdict,
              SignatureVerdict::kBadSignature);
    EXPECT_EQ(VerifyMinisignSignature(file, "not a signature\n", keys).verdict,
              SignatureVerdict::kUnreadable);
    // Of two keys under one ID, the one that verifies counts.
    const std::vector<MinisignPublicKey> both = {impostor.publicKey, trusted.publicKey};
    const std::string good =
        FormatMinisignSignature(SignFile(trusted, file, MinisignAlgorithm::kPrehashed, "x"));
    EXPECT_EQ(VerifyMinisignSignature(file, good, both).verdict, SignatureVerdict::kValid);
}

// The file beside its signature, as the update's opening judges it.
TEST_F(FirmwareTrustTest, FileJudgedByItsHashSignatureAndKeys) {
    const SigningKey named = MakeSigningKey();
    const SigningKey user = MakeSigningKey();
    const SigningKey stranger = MakeSigningKey();
    // Lies outside the user's keys folder, so this key counts only in the cases that name its
    // path.
    const std::string namedKey = WriteKey("named.pub", named);
    // The user's own keys: touchflash/keys in the configuration folder.
    WriteKey("config/touchflash/keys/user.pub", user);
    // In the keys folder but without the .pub ending, so it must not become trusted: the case
    // signed by the stranger expects an unknown key.
    WriteKey("config/touchflash/keys/ignored.txt", stranger);
    const std::vector<uint8_t> bytes = SampleFile42();
    const std::string sha256 = FormatSha256(ComputeSha256(bytes));
    const auto signedBy = [&bytes](const SigningKey& key, const std::string& comment) {
        return FormatMinisignSignature(
            SignFile(key, bytes, MinisignAlgorithm::kPrehashed, comment));
    };
    std::string badComment = signedBy(named, "release");
    // The 24 characters replaced are "trusted comment: " with 17 and "release" with 7. The new
    // text is just as long, so the rest of the signature file stays as it was.
    badComment.replace(badComment.find("trusted comment: release"), 24, "trusted comment: relea5e");

    struct Case {
        const char* what;
        std::optional<std::string> signature;
        FileTrust trust;
        FileRefusal refusal;
        SignatureVerdict verdict;
        const char* message;  // a part of it
    };
    // 64 hex digits are the length of a SHA-256, so this is a well-formed hash that merely differs
    // from the file's.
    const std::string wrongHash(64, '0');
    // The cases also fix the order of the checks. Another hash refuses before a good signature is
    // looked at, and an unreadable key file before the file is found to be unsigned; both leave
    // the verdict at kNotChecked. A signature that is present is judged even where none is
    // required, so one by an unknown key refuses a file that would pass unsigned.
    const Case cases[] = {
        {"unsigned", std::nullopt, {}, FileRefusal::kNone, SignatureVerdict::kUnsigned, ""},
        {"unsigned, a signature required",
         std::nullopt,
         {"", {}, true},
         FileRefusal::kUnsigned,
         SignatureVerdict::kUnsigned,
         "File \"fw.LDR\" is not signed"},
        {"the hash expected",
         std::nullopt,
         {sha256, {}, false},
         FileRefusal::kNone,
         SignatureVerdict::kUnsigned,
         ""},
        {"another hash",
         signedBy(named, "c"),
         {wrongHash, {namedKey}, false},
         FileRefusal::kOtherSha256,
         SignatureVerdict::kNotChecked,
         ""},
        {"by a named key",
         signedBy(named, "named 1.23"),
         {"", {namedKey}, true},
         FileRefusal::kNone,
         SignatureVerdict::kValid,
         ""},
        {"by the user's key",
         signedBy(user, "user 1.23"),
         {},
         FileRefusal::kNone,
         SignatureVerdict::kValid,
         ""},
        {"by a key not named",
         signedBy(named, "c"),
         {},
         FileRefusal::kBadSignature,
         SignatureVerdict::kUnknownKey,
         "is signed with key"},
        {"by a stranger",
         signedBy(stranger, "c"),
         {"", {namedKey}, false},
         FileRefusal::kBadSignature,
         SignatureVerdict::kUnknownKey,
         "which is not trusted"},
        {"trusted comment altered",
         badComment,
         {"", {namedKey}, false},
         FileRefusal::kBadSignature,
         SignatureVerdict::kBadTrustedComment,
         "The trusted comment of the signature of file \"fw.LDR\" does not verify"},
        {"garbled signature",
         std::string("untrusted comment: x\n"),
         {"", {namedKey}, false},
         FileRefusal::kBadSignature,
         SignatureVerdict::kUnreadable,
         "The signature \"fw.LDR.minisig\" cannot be read"},
        {"a key file that is none",
         std::nullopt,
         {"", {namedKey + ".missing"}, false},
         FileRefusal::kKeyUnreadable,
         SignatureVerdict::kNotChecked,
         "named.pub.missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceShellRecorder shell;
        const FirmwareImage image = ImageOf(WriteFile(c.signature));
        // Loading the file logs its own lines; they are dropped so that only what CheckFileTrust
        // logs is left.
        shell.log.clear();
        const TrustCheck check = CheckFileTrust(image, c.trust);
        EXPECT_EQ(check.refusal, c.refusal);
        EXPECT_EQ(check.signature.verdict, c.verdict);
        // The hash is reported in every case, refused or not.
        EXPECT_EQ(check.sha256, sha256);
        EXPECT_NE(check.message.find(c.message), std::string::npos) << check.message;
        // There is a message exactly when the file is refused.
        EXPECT_EQ(check.message.empty(), c.refusal == FileRefusal::kNone) << check.message;
        if (c.verdict == SignatureVerdict::kValid) {
            ASSERT_EQ(shell.log.size(), 1u);
            EXPECT_EQ(shell.log[0], "Signed with key           " + check.signature.keyId + " \"" +
                                        check.signature.trustedComment + "\"");
        } else {
            // The streamed part is evaluated only when the check fails, that is when the log has a
            // first line to show.
            EXPECT_TRUE(shell.log.empty()) << shell.log[0];
        }
    }
    // The text of another hash names both.
    const TrustCheck other =
        CheckFileTrust(ImageOf(WriteFile(std::nullopt)), {wrongHash, {}, false});
    EXPECT_EQ(other.message,
              "The SHA-256 of file \"fw.LDR\" is " + sha256 + ", not the expected " + wrongHash);
}

// A signature file that is a folder, or a pipe, is no signature, and no wait.
TEST_F(FirmwareTrustTest, ASignatureThatIsNoFileRefuses) {
    const std::string file = WriteFile(std::nullopt);
    fs::create_directory(file + ".minisig");
    // Something of the signature's name is there, so the verdict is unreadable and not unsigned.
    // As unsigned, the file would pass here, where no signature is required.
    EXPECT_EQ(CheckFileTrust(ImageOf(file), {}).signature.verdict, SignatureVerdict::kUnreadable);
    fs::remove(file + ".minisig");
    // Nobody ever writes to this pipe, so a check that opened it in the blocking way would hang
    // here.
    ASSERT_EQ(::mkfifo((file + ".minisig").c_str(), 0600), 0);
    EXPECT_EQ(CheckFileTrust(ImageOf(file), {}).refusal, FileRefusal::kBadSignature);
}

// Files signed by the minisign tool itself, as releases are.
TEST_F(FirmwareTrustTest, SignedByTheMinisignTool) {
    if (!MinisignToolInstalled()) {
        GTEST_SKIP() << "minisign is not installed";
    }
    const std::optional<ToolKey> key = MakeToolKey(scratch_.Path().string());
    ASSERT_TRUE(key);
    for (const bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "legacy" : "prehashed");
        // Also removes the signature of the round before, so that the tool's new one is the one
        // checked.
        const std::string file = WriteFile(std::nullopt);
        ASSERT_TRUE(SignWithTool(*key, file, legacy, "touchflash 1.23 for line 4"));
        const TrustCheck check = CheckFileTrust(ImageOf(file), {"", {key->publicKeyFile}, true});
        EXPECT_EQ(check.refusal, FileRefusal::kNone) << check.message;
        EXPECT_EQ(check.signature.verdict, SignatureVerdict::kValid);
        EXPECT_EQ(check.signature.trustedComment, "touchflash 1.23 for line 4");
        std::ifstream keyText(key->publicKeyFile);
        std::string comment;
        std::getline(keyText, comment);
        // The tool writes the key's number without its leading zeros.
        const std::string keyId = check.signature.keyId;
        // For an ID text of "00AB12" the search stops at index 2 and leaves "AB12". With zeros
        // only it finds nothing, and the minimum then gives an empty text where substr would
        // throw.
        EXPECT_EQ(comment, "untrusted comment: minisign public key " +
                               keyId.substr(std::min(keyId.find_first_not_of('0'), keyId.size())));

        // The same signature beside another file.
        std::vector<uint8_t> other = SampleFile42();
        other[20] ^= 0x40;
        other[40] = 0;
        other[41] = 0;
        // The CRC is made to match the changed byte, low byte first, so the file loads without
        // complaint and the signature alone can tell that it is another one.
        const uint16_t crc = FileCrc16(std::span(other).first(40));
        other[40] = static_cast<uint8_t>(crc);
        other[41] = static_cast<uint8_t>(crc >> 8);
        const std::string signature = file + ".minisig";
        std::ifstream in(signature, std::ios::binary);
        // Read before WriteFile is called, which removes this very .minisig and writes the other
        // bytes to the same fw.LDR. The extra parentheses keep the line from being taken for a
        // function declaration.
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        const std::string otherFile = WriteFile(text, other);
        EXPECT_EQ(
            CheckFileTrust(ImageOf(otherFile), {"", {key->publicKeyFile}, false}).signature.verdict,
            SignatureVerdict::kBadSignature);
    }
}

// The checks below, in a child process in a mount namespace of its own where
// /etc is the machine's with the test's keys over it: nothing of the
// machine's /etc changes, and the program offers no way to point elsewhere.
// Skipped where the test may not make a namespace (not root).
struct PolicyRun {
    // False only when the namespace could not be set up, which lets the caller skip. A child that
    // dies in the checks counts as run, with one failure.
    bool ran = false;
    std::string why;  // when it did not
    int failures = 0;
};

// The checks run in a forked child, where a failed EXPECT would be recorded only in the child's
// copy of the test. They therefore return their number of failures, which comes back as the exit
// code. It must stay below 100, the code that marks a failed setup.
PolicyRun RunWithPolicyFolder(const fs::path& scratch,
                              const std::vector<std::pair<std::string, std::string>>& keyFiles,
                              const std::function<int()>& checks) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        return {false, "no pipe", 0};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        // Sends the reason through the pipe and leaves with 100. _exit runs no destructors and no
        // exit handlers, so the child does not clean up or report in the parent's place.
        const auto fail = [&pipeFds](const char* why) {
            (void)!::write(pipeFds[1], why, std::strlen(why));
            ::_exit(100);
        };
        if (::unshare(CLONE_NEWNS) != 0) {
            fail("unshare(CLONE_NEWNS) refused");
        }
        // With shared mounts, which many systems use for /, the overlay would spread to the
        // parent's namespace and cover the machine's real /etc.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            fail("the mounts could not be made private");
        }
        // Overlayfs puts every write into the upper folder and needs the work folder on the same
        // filesystem, so both lie in the scratch folder. The machine's /etc is the lower layer and
        // is only read.
        const fs::path upper = scratch / "etc-upper";
        const fs::path work = scratch / "etc-work";
        fs::create_directories(upper);
        fs::create_directories(work);
        const std::string options =
            "lowerdir=/etc,upperdir=" + upper.string() + ",workdir=" + work.string();
        if (::mount("overlay", "/etc", "overlay", 0, options.c_str()) != 0) {
            fail("no overlay over /etc");
        }
        // Only after the overlay is mounted: before that, these writes would land in the machine's
        // own /etc.
        fs::create_directories(kPolicyKeysFolder);
        for (const auto& [name, text] : keyFiles) {
            WriteText(fs::path(kPolicyKeysFolder) / name, text);
        }
        ::_exit(checks());
    }
    ::close(pipeFds[1]);
    // The parent has closed its writing end, so the read returns as soon as the child gives a
    // reason or exits without one. With that end still open it would wait forever in the second
    // case.
    std::string why(256, '\0');
    const ssize_t got = ::read(pipeFds[0], why.data(), why.size());
    ::close(pipeFds[0]);
    why.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal has no exit code. It counts as a failure, so that a crash in the
    // checks is not skipped as a missing namespace.
    if (!WIFEXITED(status)) {
        return {true, "the child did not exit", 1};
    }
    if (WEXITSTATUS(status) == 100) {
        return {false, why, 0};
    }
    return {true, "", WEXITSTATUS(status)};
}

TEST_F(FirmwareTrustTest, TheAdministratorsFolderRequiresASignatureOfEveryFile) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "the administrator's folder is tested as root only (a mount namespace)";
    }
    // If the machine already had this file, the check after the runs could not tell whether the
    // test had left it there.
    ASSERT_FALSE(fs::exists(fs::path(kPolicyKeysFolder) / "line.pub"));
    const SigningKey line = MakeSigningKey();
    const SigningKey user = MakeSigningKey();
    WriteKey("config/touchflash/keys/user.pub", user);
    const std::vector<uint8_t> bytes = SampleFile42();
    const std::string unsignedFile = WriteFile(std::nullopt);
    // In a folder of their own, because WriteFile knows only the name fw.LDR and the unsigned file
    // must stay beside these two.
    const std::string byLine = scratch_.Write("signed/line.LDR", bytes);
    WriteText(byLine + ".minisig", FormatMinisignSignature(SignFile(
                                       line, bytes, MinisignAlgorithm::kPrehashed, "line")));
    const std::string byUser = scratch_.Write("signed/user.LDR", bytes);
    WriteText(byUser + ".minisig",
              FormatMinisignSignature(SignFile(user, bytes, MinisignAlgorithm::kLegacy, "user")));

    // Counts the checks that fail, as the child's exit code.
    const auto checks = [&]() {
        int failures = 0;
        // Five checks at most can fail here, far from the reserved exit code 100.
        const auto expect = [&failures](bool held) { failures += held ? 0 : 1; };
        // The empty trust asks for no signature, so the refusal can come only from the
        // administrator's folder.
        const TrustCheck unsignedCheck = CheckFileTrust(ImageOf(unsignedFile), {});
        expect(unsignedCheck.refusal == FileRefusal::kUnsigned);
        expect(unsignedCheck.message.find("is not signed") != std::string::npos);
        expect(LoadTrustedKeys({}).signatureRequired);
        // The administrator's key and the user's both count.
        expect(CheckFileTrust(ImageOf(byLine), {}).signature.verdict == SignatureVerdict::kValid);
        expect(CheckFileTrust(ImageOf(byUser), {}).refusal == FileRefusal::kNone);
        return failures;
    };
    const PolicyRun run = RunWithPolicyFolder(
        scratch_.Path(), {{"line.pub", FormatMinisignPublicKey(line.publicKey)}}, checks);
    if (!run.ran) {
        GTEST_SKIP() << "no private mount namespace here: " << run.why;
    }
    EXPECT_EQ(run.failures, 0);
    // A key file there that is no key still says that files must be signed.
    const PolicyRun broken = RunWithPolicyFolder(scratch_.Path(), {{"broken.pub", "x\n"}}, [&]() {
        return CheckFileTrust(ImageOf(unsignedFile), {}).refusal == FileRefusal::kUnsigned ? 0 : 1;
    });
    EXPECT_EQ(broken.failures, 0);
    // A folder the user may not list still says it: the policy never lapses
    // for want of reading it (the check as another user than root, who
    // reads everything).
    const PolicyRun unlisted = RunWithPolicyFolder(
        scratch_.Path(), {{"line.pub", FormatMinisignPublicKey(line.publicKey)}}, [&]() {
            // Placed in the overlaid /etc, so that the result does not depend on whether the other
            // user may enter the scratch folder.
            const std::string file = "/etc/touchflash/fw.LDR";
            std::filesystem::copy_file(unsignedFile, file);
            // Loaded while still root; only the check itself runs with the lower rights.
            const FirmwareImage image = ImageOf(file);
            // The order matters: root must close the folder first, and the group must change
            // before the user, since without root's rights the process could no longer change it.
            // The parent keeps its own rights. A step that fails counts as a failed check.
            if (::chmod(kPolicyKeysFolder, 0700) != 0 || ::setgid(65534) != 0 ||
                ::setuid(65534) != 0) {
                return 1;
            }
            const TrustCheck check = CheckFileTrust(image, {});
            return check.refusal == FileRefusal::kUnsigned ? 0 : 1;
        });
    EXPECT_EQ(unlisted.failures, 0);
    // Outside the namespace the machine's /etc was never touched.
    EXPECT_FALSE(fs::exists(fs::path(kPolicyKeysFolder) / "line.pub"));
    // The same unsigned file passes again, so the refusals came from the folder inside the
    // namespace. This holds only on a machine whose own policy folder does not ask for signatures.
    EXPECT_EQ(CheckFileTrust(ImageOf(unsignedFile), {}).refusal, FileRefusal::kNone);
}

}  // namespace
