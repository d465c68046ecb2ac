/*
 * Makes test signatures in two independent ways: in process with libsodium, or by running the
 * minisign program. For the first, MakeSigningKey has to come before SignFile, because it alone
 * initialises libsodium and fills the key that SignFile reads. For the second, MakeToolKey has the
 * tool write a key pair and returns the paths, which SignWithTool hands back to the tool. The tool
 * functions all go through RunTool and learn only whether the program succeeded.
 */
#include "tests/device/minisign_signer.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

// Runs `args` (args[0] a program on the PATH), its output dropped; true on exit 0.
bool RunTool(std::vector<std::string> args) {
    const pid_t child = ::fork();
    if (child < 0) {
        return false;
    }
    // The pointers stay valid because `args` isn't changed before execvp, which needs the closing
    // null. With /dev/null as input, a prompt meets end of file instead of waiting. If the program
    // can't be started, _exit ends the child without flushing output buffers copied from the
    // parent, and 127 reads as failure.
    if (child == 0) {
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    // A signal can interrupt the wait before the child ends, so EINTR means wait again.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

SigningKey MakeSigningKey(std::optional<MinisignKeyId> keyId) {
    // Only a negative result is a failure; libsodium returns 1 when it was already initialised, so
    // repeated calls are fine.
    if (sodium_init() < 0) {
        std::abort();
    }
    SigningKey key;
    crypto_sign_keypair(key.publicKey.key.data(), key.secretKey.data());
    // The key pair is new either way, so two calls with the same `keyId` give different keys that
    // share an ID.
    if (keyId) {
        key.publicKey.keyId = *keyId;
    } else {
        randombytes_buf(key.publicKey.keyId.data(), key.publicKey.keyId.size());
    }
    key.publicKey.untrustedComment =
        "minisign public key " + MinisignKeyIdText(key.publicKey.keyId);
    return key;
}

MinisignSignature SignFile(const SigningKey& key, std::span<const uint8_t> file,
                           MinisignAlgorithm algorithm, const std::string& trustedComment) {
    MinisignSignature signature;
    signature.untrustedComment = "signature from minisign secret key";
    signature.algorithm = algorithm;
    signature.keyId = key.publicKey.keyId;
    signature.trustedComment = trustedComment;
    // Declared outside the branch because `message` may point into it until the signing call
    // below.
    std::array<uint8_t, crypto_generichash_BYTES_MAX> digest{};
    std::span<const uint8_t> message = file;
    if (algorithm == MinisignAlgorithm::kPrehashed) {
        crypto_generichash(digest.data(), digest.size(), file.data(), file.size(), nullptr, 0);
        message = digest;
    }
    crypto_sign_detached(signature.signature.data(), nullptr, message.data(), message.size(),
                         key.secretKey.data());
    // The global signature covers the 64 signature bytes followed by the trusted comment without
    // its prefix, 75 bytes for "legacy 1.23", so the first signature must exist already. The
    // untrusted comment is covered by neither.
    std::vector<uint8_t> global(signature.signature.begin(), signature.signature.end());
    global.insert(global.end(), trustedComment.begin(), trustedComment.end());
    crypto_sign_detached(signature.globalSignature.data(), nullptr, global.data(), global.size(),
                         key.secretKey.data());
    return signature;
}

bool MinisignToolInstalled() {
    // Also false when the program isn't on the PATH, as the child then exits with 127.
    return RunTool({"minisign", "-v"});
}

std::optional<ToolKey> MakeToolKey(const std::string& folder) {
    ToolKey key{(std::filesystem::path(folder) / "tool.pub").string(),
                (std::filesystem::path(folder) / "tool.key").string()};
    // -W asks for no password, which could not be typed with input from /dev/null; -f replaces key
    // files left in `folder`.
    if (!RunTool(
            {"minisign", "-G", "-W", "-f", "-p", key.publicKeyFile, "-s", key.secretKeyFile})) {
        return std::nullopt;
    }
    return key;
}

bool SignWithTool(const ToolKey& key, const std::string& file, bool legacy,
                  const std::string& trustedComment) {
    std::vector<std::string> args = {"minisign", "-S", "-s", key.secretKeyFile,
                                     "-m",       file, "-t", trustedComment};
    if (legacy) {
        args.emplace_back("-l");
    }
    return RunTool(args);
}
