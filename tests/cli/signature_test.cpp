// The file meant on the command line: --expect-sha256, the signature beside
// the file and the keys that verify it, for update, its check, the station
// and verify (which needs no controller).
#include <filesystem>

#include "base/sha256.h"
#include "tests/cli/cli_fixture.h"
#include "tests/device/minisign_signer.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// A controller, a file and keys: the key `signer` signs with, and what a
// signature of the file is.
class CliSignature : public CliTest {
  protected:
    // Writes the fixture's bytes under `name` and a signature of them beside it, so fw.LDR gets
    // fw.LDR.minisig. Files made here share the same content and the same sha256 and differ only
    // in key, trusted comment and algorithm. Returns the path of the firmware file, not that of
    // the signature.
    std::string SignedFile(const std::string& name, const SigningKey& key,
                           const std::string& comment,
                           MinisignAlgorithm algorithm = MinisignAlgorithm::kPrehashed) const {
        const std::string path = controller.WriteFile(name, bytes);
        const MinisignSignature signature = SignFile(key, bytes, algorithm, comment);
        controller.WriteFile(name + ".minisig", Bytes(FormatMinisignSignature(signature)));
        return path;
    }
    std::string KeyFile(const std::string& name, const SigningKey& key) const {
        return controller.WriteFile(name, Bytes(FormatMinisignPublicKey(key.publicKey)));
    }
    // Passes configHome to each command, so that keys in the real user's folder cannot decide a
    // test.
    CliRun RunHere(std::vector<std::string> args) {
        return Run(controller, std::move(args), {configHome});
    }

    // Members are initialised in the order they stand in: sha256 reads bytes, signerKey writes a
    // file through controller with the key from signer, and configHome asks controller for its
    // folder. Moving controller, bytes or signer below a member that uses it would read an object
    // not yet constructed.
    const VirtualController controller;
    const std::vector<uint8_t> bytes = FirmwareFile(130, 64);
    const std::string sha256 = FormatSha256(ComputeSha256(bytes));
    // Made anew for each test, as gtest builds a fixture per test; expected texts therefore take
    // the key's id from signerId instead of spelling it out.
    const SigningKey signer = MakeSigningKey();
    const std::string signerKey = KeyFile("signer.pub", signer);
    const std::string signerId = MinisignKeyIdText(signer.publicKey.keyId);
    // The user's keys folder is the test's, and empty.
    const std::string configHome = "XDG_CONFIG_HOME=" + controller.FolderFile("config");
};

// A file that is not the one meant is refused before anything is sent:
// exit 3, whatever else the options say, and the controller untouched.
TEST_F(CliSignature, AFileNotMeantIsRefusedBeforeAnythingIsSent) {
    const SigningKey stranger = MakeSigningKey();
    const std::string unsignedFile = controller.WriteFile("plain.LDR", bytes);
    // The signature itself is sound; it is only made with a key that the program has not been
    // given.
    const std::string byStranger = SignedFile("stranger.LDR", stranger, "x");
    const std::string altered = SignedFile("altered.LDR", signer, "release 1.30");
    {
        // Replaces the altered file's signature with one whose trusted comment was changed after
        // signing. The signature of the data still verifies; the second one, which in the minisign
        // format covers the comment too, no longer does. Both comments are 12 characters long, so
        // nothing else in the text moves.
        std::string text = FormatMinisignSignature(
            SignFile(signer, bytes, MinisignAlgorithm::kPrehashed, "release 1.30"));
        text.replace(text.find("release 1.30"), 12, "release 1.31");
        controller.WriteFile("altered.LDR.minisig", Bytes(text));
    }
    // As long as a real SHA-256 in hex, 64 digits, so that it is refused as a mismatch and not as
    // a malformed option.
    const std::string wrongHash(64, 'e');
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* refusal;
        std::string text;
    };
    // An unsigned file is refused only under --require-signature, but a signature that is present
    // and not acceptable is refused without that option, and a matching hash does not outweigh it.
    // With --check the refusals are the same as for the update itself.
    const Case cases[] = {
        {"another hash",
         {"update", unsignedFile, "--expect-sha256", wrongHash},
         "sha256-mismatch",
         "The SHA-256 of file \"plain.LDR\" is " + sha256 + ", not the expected " + wrongHash},
        {"another hash, checked",
         {"update", unsignedFile, "--check", "--expect-sha256", wrongHash},
         "sha256-mismatch",
         "The SHA-256 of file \"plain.LDR\" is " + sha256 + ", not the expected " + wrongHash},
        {"unsigned, a signature required",
         {"update", unsignedFile, "--require-signature", "--yes"},
         "unsigned",
         "File \"plain.LDR\" is not signed, and only signed firmware is accepted"},
        {"unsigned, checked",
         {"update", unsignedFile, "--check", "--require-signature"},
         "unsigned",
         "File \"plain.LDR\" is not signed, and only signed firmware is accepted"},
        {"a stranger's signature, nothing required",
         {"update", byStranger, "--key", signerKey, "--yes"},
         "bad-signature",
         "File \"stranger.LDR\" is signed with key " + MinisignKeyIdText(stranger.publicKey.keyId) +
             ", which is not trusted"},
        {"a trusted comment altered, the hash right",
         {"update", altered, "--key", signerKey, "--expect-sha256", sha256},
         "bad-signature",
         "The trusted comment of the signature of file \"altered.LDR\" does not verify"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--lang", "en"});
        const CliRun text = RunHere(args);
        EXPECT_EQ(text.exitCode, 3) << text.err;
        EXPECT_TRUE(Contains(text.err + text.out, c.text)) << text.out << text.err;
        args.emplace_back("--json");
        const CliRun json = RunHere(args);
        EXPECT_EQ(json.exitCode, 3) << json.err;
        const QJsonObject result = JsonResult(json);
        // The JSON field holds the sentence alone and is compared whole, while the text run may
        // print other lines around it.
        EXPECT_EQ(Text(result, "text"), c.text);
        EXPECT_EQ(Text(result, "refusal"), c.refusal);
        EXPECT_TRUE(controller.Flash().empty());
        // A record is begun at the first write, which a refused file does not reach.
        EXPECT_FALSE(result.contains("record"));
    }
}

// A valid signature is shown (a log line; the JSON result's `signature`)
// and kept in the record, by a key named or one of the user's.
TEST_F(CliSignature, AValidSignatureIsShownAndRecorded) {
    SKIP_AGAINST_WINDOWS_PROGRAM("the user's key folder is under %APPDATA% on Windows");
    const std::string file = SignedFile("fw.LDR", signer, "touchflash 1.30 for line 2");
    // The user's keys folder is still empty at this point, so this run shows that --key alone is
    // enough.
    const CliRun text = RunHere({"update", file, "--key", signerKey, "--lang", "en"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_TRUE(Contains(text.out,
                         "The update file           \"fw.LDR\"\n"
                         "Application version       1.30\n"
                         "Signed with key           " +
                             signerId + " \"touchflash 1.30 for line 2\"\n"))
        << text.out;

    // The same key in the user's folder, the legacy form, the hash expected.
    controller.WriteFile("config/touchflash/keys/line.pub",
                         Bytes(FormatMinisignPublicKey(signer.publicKey)));
    // The legacy form signs the file's bytes themselves, the prehashed one a hash of them; both
    // have to be accepted.
    const std::string legacy =
        SignedFile("legacy.LDR", signer, "legacy 1.30", MinisignAlgorithm::kLegacy);
    // There is no --key here: the key can only come from line.pub in the keys folder, and
    // --require-signature makes the run depend on a signature. --allow-reinstall is given because
    // the first run already put these same bytes on the controller.
    const CliRun json = RunHere({"update", legacy, "--json", "--require-signature",
                                 "--expect-sha256", sha256, "--allow-reinstall"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const QJsonObject result = JsonResult(json);
    const QJsonObject signature = result.value("signature").toObject();
    EXPECT_EQ(Text(signature, "verdict"), "valid");
    EXPECT_EQ(Text(signature, "key_id"), signerId);
    EXPECT_EQ(Text(signature, "trusted_comment"), "legacy 1.30");
    // The record carries a signature object of its own, so what the history keeps is checked apart
    // from what the result shows.
    const QJsonObject recorded = result.value("record").toObject().value("signature").toObject();
    EXPECT_EQ(Text(recorded, "verdict"), "valid");
    EXPECT_EQ(Text(recorded, "key_id"), signerId);

    // Unsigned, nothing required: written, and recorded as unsigned.
    const std::string plain = controller.WriteFile("plain.LDR", bytes);
    const CliRun unsignedRun = RunHere({"update", plain, "--json", "--allow-reinstall"});
    ASSERT_EQ(unsignedRun.exitCode, 0) << unsignedRun.err;
    const QJsonObject unsignedResult = JsonResult(unsignedRun);
    EXPECT_EQ(Text(unsignedResult.value("signature").toObject(), "verdict"), "unsigned");
    // isNull() is true for a JSON null but false for an absent key, so key_id has to be present
    // even when there is no signature.
    EXPECT_TRUE(unsignedResult.value("signature").toObject().value("key_id").isNull());
    const QJsonObject unsignedRecord =
        unsignedResult.value("record").toObject().value("signature").toObject();
    EXPECT_EQ(Text(unsignedRecord, "verdict"), "unsigned");
    EXPECT_TRUE(unsignedRecord.value("key_id").isNull());
}

// verify: header, size, CRC, SHA-256 and signature, with no controller at all.
TEST_F(CliSignature, VerifyChecksAFileWithNoController) {
    const std::string file = SignedFile("fw.LDR", signer, "release 1.30");
    const std::string plain = controller.WriteFile("plain.LDR", bytes);
    std::vector<uint8_t> damagedBytes = bytes;
    // Flips the lowest bit of one byte. The size stays right, so the damage has to be found from
    // the content.
    damagedBytes[20] ^= 1;
    const std::string damaged = controller.WriteFile("damaged.LDR", damagedBytes);
    // No virtual controller: the HID library is never needed.
    const auto verify = [this](std::vector<std::string> args) {
        // The command name has to stand before its arguments, so it is inserted at the front. The
        // environment given below is configHome alone, with nothing that points to the fixture's
        // controller.
        args.insert(args.begin(), "verify");
        args.insert(args.end(), {"--lang", "en"});
        return RunCli(CliLaunch{args, {configHome}});
    };

    const CliRun good = verify({file, "--key", signerKey});
    EXPECT_EQ(good.exitCode, 0) << good.err;
    // The whole output is compared, so a line added, lost or moved fails here. The size shown is
    // that of the whole file, not of the firmware data in it.
    EXPECT_EQ(good.out,
              "******************* Update *******************\n"
              "The update file           \"fw.LDR\"\n"
              "Application version       1.30\n"
              "Header, size (" +
                  std::to_string(bytes.size()) +
                  " bytes) and CRC-16 are good\n"
                  "SHA-256             " +
                  sha256 + "\nSigned with key           " + signerId +
                  " \"release 1.30\"\n"
                  "File \"fw.LDR\" is good to write\n");

    const CliRun json = verify({file, "--key", signerKey, "--json", "--expect-sha256", sha256});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    const QJsonObject result = JsonResult(json);
    EXPECT_EQ(Text(result.value("file").toObject(), "sha256"), sha256);
    EXPECT_EQ(Text(result.value("file").toObject(), "version"), "1.30");
    EXPECT_EQ(Text(result.value("signature").toObject(), "verdict"), "valid");
    EXPECT_EQ(Text(result.value("signature").toObject(), "trusted_comment"), "release 1.30");

    struct Case {
        std::vector<std::string> args;
        int code;
        const char* refusal;  // nullptr: none
        const char* verdict;  // of the `signature` object; nullptr: none
    };
    // The verdict says what was found about the signature, the refusal why the file is turned
    // down: signed by a key not named, the file gives unknown-key and bad-signature. An unsigned
    // file passes with 0 unless a signature is required. An unreadable key, a wrong hash and
    // damaged content give a result with no signature object, hence the nullptr verdicts.
    const Case cases[] = {
        {{plain}, 0, nullptr, "unsigned"},
        {{plain, "--require-signature"}, 3, "unsigned", "unsigned"},
        {{file}, 3, "bad-signature", "unknown-key"},
        {{file, "--key", controller.FolderFile("none.pub")}, 3, "key-unreadable", nullptr},
        {{file, "--key", signerKey, "--expect-sha256", std::string(64, '1')},
         3,
         "sha256-mismatch",
         nullptr},
        {{damaged, "--key", signerKey}, 3, "damaged", nullptr},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.emplace_back("--json");
        const CliRun run = verify(args);
        SCOPED_TRACE(args.front());
        EXPECT_EQ(run.exitCode, c.code) << run.err;
        const QJsonObject caseResult = JsonResult(run);
        // Presence is compared both ways, so an unexpected refusal fails just as a missing one
        // does.
        EXPECT_EQ(caseResult.contains("refusal"), c.refusal != nullptr);
        if (c.refusal != nullptr) {
            EXPECT_EQ(Text(caseResult, "refusal"), c.refusal);
        }
        EXPECT_EQ(caseResult.contains("signature"), c.verdict != nullptr);
        if (c.verdict != nullptr) {
            EXPECT_EQ(Text(caseResult.value("signature").toObject(), "verdict"), c.verdict);
        }
    }
}

// A station refuses at its start a file that is not the one meant.
TEST_F(CliSignature, AStationRefusesAtItsStartAFileNotMeant) {
    const std::string plain = controller.WriteFile("plain.LDR", bytes);
    const std::string wrongHash(64, 'a');
    // With --count 1 the station ends by itself after one update, so a refusal that failed to come
    // would show as a wrong exit code instead of a station that keeps running.
    const CliRun other =
        RunHere({"station", plain, "--count", "1", "--expect-sha256", wrongHash, "--lang", "en"});
    EXPECT_EQ(other.exitCode, 3) << other.err;
    EXPECT_TRUE(Contains(other.err + other.out, "not the expected " + wrongHash)) << other.err;
    const CliRun unsignedRun =
        RunHere({"station", plain, "--count", "1", "--require-signature", "--json"});
    EXPECT_EQ(unsignedRun.exitCode, 3) << unsignedRun.err;
    EXPECT_EQ(Text(JsonResult(unsignedRun), "refusal"), "unsigned");
    // Checked after both station runs: neither may have written to the controller, which was
    // plugged in all along.
    EXPECT_TRUE(controller.Flash().empty());
}

// A station shows the signature at its start, and its updates check it again
// with the station's keys: a signature required, the key named, it writes.
TEST_F(CliSignature, AStationsUpdatesTrustItsKeys) {
    const std::string file = SignedFile("fw.LDR", signer, "line 2 release");
    const CliRun text = RunHere({"station", file, "--count", "1", "--key", signerKey,
                                 "--require-signature", "--lang", "en"});
    EXPECT_EQ(text.exitCode, 0) << text.out << text.err;
    // The file's line first, its signature below it.
    const std::size_t fileLine = text.out.find("File " + file + "  version 1.30");
    const std::size_t signedLine =
        text.out.find("\nSigned with key           " + signerId + " \"line 2 release\"\n");
    // Position 0 means the file's line opens the output, so a signature line found anywhere else
    // comes after it. The text searched for that line starts with a line break, so it has to begin
    // a line of its own.
    EXPECT_EQ(fileLine, 0u) << text.out;
    EXPECT_NE(signedLine, std::string::npos) << text.out;
    EXPECT_TRUE(Contains(text.out, "  updated  ")) << text.out;
    const std::vector<uint8_t> data = FirmwareData(130, 64);
    const std::vector<uint8_t> flash = controller.Flash();
    // The flash may hold more than the data, so only its beginning is compared. The size is
    // asserted first because std::equal would read past the end of a shorter flash.
    ASSERT_GE(flash.size(), data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), flash.begin()));

    // The text run above left this same firmware on the controller, hence --allow-reinstall for
    // the second station.
    const CliRun json = RunHere({"station", file, "--count", "1", "--key", signerKey,
                                 "--require-signature", "--allow-reinstall", "--json"});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    const std::vector<QJsonObject> events = Events(ParseJsonLines(json.out), "signature");
    // In JSON the station reports the signature as an event of its own, which must appear exactly
    // once.
    ASSERT_EQ(events.size(), 1u) << json.out;
    const QJsonObject signature = events[0].value("signature").toObject();
    EXPECT_EQ(Text(signature, "verdict"), "valid");
    EXPECT_EQ(Text(signature, "key_id"), signerId);
    EXPECT_EQ(Text(signature, "trusted_comment"), "line 2 release");
}

}  // namespace
