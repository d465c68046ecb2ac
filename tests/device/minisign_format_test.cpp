// The files of signed firmware as the minisign tool writes them: read, written
// back byte for byte, and verified (known answers made once by minisign 0.11).
#include "device/minisign_format.h"

#include <gtest/gtest.h>

#include <string>

#include "device/firmware_trust.h"
#include "tests/device/test_files.h"

namespace {

// The base64 line is the tool's own output, so one changed character breaks every test below that
// reads it. Both signatures here were made with this key, which lets one parsed key verify them
// both.
constexpr const char* kToolKey =
    "untrusted comment: minisign public key 13260C48E00A4053\n"
    "RWRTQArgSAwmE1I6AufkTCAMNPmpdDkd6L16sJ/Ja/TXuOQICP1CMEGO\n";
// Of SampleFile42, by default (prehashed) and with -l (legacy).
constexpr const char* kToolSignature =
    "untrusted comment: signature from minisign secret key\n"
    "RURTQArgSAwmE+z1zfsqs3wH7E0YU2G3RUJewcIy3Acq620D402K8pvZRUhu1bK7Ep164VtRvlIFg/"
    "o3SlGG6Y63ICAr48IkJQc=\n"
    "trusted comment: touchflash 1.23 release\n"
    "FLS8eHhX9xebHrvfM2PG2H4t8pKNZO1CZ71QxdZnh8nE8niJt3T4yvLRzRgYh50MUYDiDcRAvaCEia4B6/wfBg==\n";
constexpr const char* kToolLegacySignature =
    "untrusted comment: signature from minisign secret key\n"
    "RWRTQArgSAwmEzfJ9A9zq4lIW6HaDCcRd1ZV7rxwO2ZaLiqpoihsFY+uYi1T4KWMgTe9Jrwx45ipniXgLdQhnnZawkunT/"
    "jdeAA=\n"
    "trusted comment: legacy 1.23\n"
    "MFmBmQp0F9vAPrwYn8cxmDaa7LW+NRmYubYJDfamyusZxm7BtihFYYKohLmvNbUPtC7hWvXJOlyVbd4JQP4nBQ==\n";

// Parses the key once, then takes each signature through parse, field checks, format and
// verification. Comparing the formatted text with the literal also covers the comment prefixes and
// the final newline, which the field checks miss.
TEST(MinisignFormat, ReadsAndWritesBackTheToolsFiles) {
    const std::optional<MinisignPublicKey> key = ParseMinisignPublicKey(kToolKey);
    ASSERT_TRUE(key);
    // The tool put the same sixteen digits in its untrusted comment, so the expected text comes
    // from minisign and not from the code under test.
    EXPECT_EQ(MinisignKeyIdText(key->keyId), "13260C48E00A4053");
    EXPECT_EQ(key->untrustedComment, "minisign public key 13260C48E00A4053");
    EXPECT_EQ(FormatMinisignPublicKey(*key), kToolKey);

    struct Case {
        const char* text;
        MinisignAlgorithm algorithm;
        const char* trustedComment;
    };
    const Case cases[] = {
        {kToolSignature, MinisignAlgorithm::kPrehashed, "touchflash 1.23 release"},
        {kToolLegacySignature, MinisignAlgorithm::kLegacy, "legacy 1.23"},
    };
    for (const Case& c : cases) {
        const std::optional<MinisignSignature> signature = ParseMinisignSignature(c.text);
        // ASSERT leaves the test here, since the lines below dereference the optional; a failure
        // on the first case therefore skips the second.
        ASSERT_TRUE(signature) << c.text;
        EXPECT_EQ(signature->algorithm, c.algorithm);
        EXPECT_EQ(signature->keyId, key->keyId);
        EXPECT_EQ(signature->trustedComment, c.trustedComment);
        EXPECT_EQ(signature->untrustedComment, "signature from minisign secret key");
        EXPECT_EQ(FormatMinisignSignature(*signature), c.text);

        const std::vector<uint8_t> file = SampleFile42();
        // Verification gets the raw text, not the parsed signature. The span is a list of one key
        // that points into the optional, so `key` has to outlive the call.
        const SignatureCheck check = VerifyMinisignSignature(file, c.text, std::span(&*key, 1));
        EXPECT_EQ(check.verdict, SignatureVerdict::kValid) << c.trustedComment;
        EXPECT_EQ(check.keyId, "13260C48E00A4053");
        EXPECT_EQ(check.trustedComment, c.trustedComment);
    }
}

// Windows line ends and a last line without its end read alike.
TEST(MinisignFormat, LineEnds) {
    std::string crlf;
    for (const char c : std::string(kToolSignature)) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    std::string unended = kToolSignature;
    // Drops only the last '\n'; the three line ends before it stay.
    unended.pop_back();
    const std::optional<MinisignSignature> plain = ParseMinisignSignature(kToolSignature);
    ASSERT_TRUE(plain);
    for (const std::string& text : {crlf, unended}) {
        const std::optional<MinisignSignature> read = ParseMinisignSignature(text);
        ASSERT_TRUE(read);
        // The input's line ends are not kept: both variants come back with plain '\n', including
        // one after the last line.
        EXPECT_EQ(FormatMinisignSignature(*read), kToolSignature);
    }
}

// Anything out of the format is no signature and no key.
TEST(MinisignFormat, RefusesWhatIsNotInTheFormat) {
    const std::string sig = kToolSignature;
    // Changes the first match in a copy of `sig`. If `from` is missing, find gives npos and
    // replace throws std::out_of_range, so a stale pattern can't pass as an unchanged signature.
    const auto replaced = [&sig](const std::string& from, const std::string& to) {
        std::string text = sig;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // Each entry breaks one thing in a good signature. "touch" is part of one pattern because
    // "trusted comment: " also occurs inside "untrusted comment: " on the first line. The NUL case
    // needs its explicit length of 8: without it the string would end at "rel" and leave a
    // well-formed comment.
    const std::string refusedSignatures[] = {
        "",
        sig + "\n",                                             // a fifth, empty line
        sig.substr(0, sig.rfind("FLS8")),                       // no global signature
        replaced("untrusted comment: ", "untrusted comment:"),  // the prefix
        replaced("trusted comment: touch", "Trusted comment: touch"),
        replaced("RURTQ", "RVRTQ"),                        // algorithm "ET"
        replaced("RURTQ", "RERTQ"),                        // algorithm "DD"
        replaced("ICAr48IkJQc=", "ICAr48IkJQ=="),          // one byte short
        replaced("FLS8", "AAAAFLS8"),                      // the global signature 3 bytes too long
        replaced("release", "rel\rease"),                  // a lone CR
        replaced("release", std::string("rel\0ease", 8)),  // a NUL
    };
    for (const std::string& text : refusedSignatures) {
        EXPECT_FALSE(ParseMinisignSignature(text)) << text;
    }
    const std::string key = kToolKey;
    // In order: empty text, an extra empty line, the comment line alone, a signature's algorithm
    // mark, a key one byte too long (56 base64 characters hold 42 bytes, "AA==" adds a 43rd), and
    // a whole signature file.
    const std::string refusedKeys[] = {
        "",
        key + "\n",
        key.substr(0, key.find('\n') + 1),
        "untrusted comment: x\nRURTQArgSAwmE1I6AufkTCAMNPmpdDkd6L16sJ/Ja/TXuOQICP1CMEGO\n",  // "ED"
        "untrusted comment: x\nRWRTQArgSAwmE1I6AufkTCAMNPmpdDkd6L16sJ/Ja/TXuOQICP1CMEGOAA==\n",
        std::string(kToolSignature),
    };
    for (const std::string& text : refusedKeys) {
        EXPECT_FALSE(ParseMinisignPublicKey(text)) << text;
    }
}

}  // namespace
