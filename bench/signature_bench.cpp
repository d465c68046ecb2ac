/*
 * Measures how long minisign verification of an 8 KB file takes, first in memory for the prehashed
 * and the legacy form, then as the whole trust check that reads key file and signature from disk.
 * Each timing is a median of repeated runs that also test the verdict. A wrong verdict travels on
 * as a negative time, which becomes a missed figure in the report.
 */
#include "bench/signature_bench.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "bench/update_bench.h"
#include "device/firmware_trust.h"
#include "tests/device/minisign_signer.h"
#include "tests/device/test_files.h"

namespace {

constexpr double kVerifyLimitMs = 5.0;
constexpr int kRepetitions = 200;

// The median of `runs` timings of `work`, in milliseconds; negative when a
// run did not give the expected verdict.
template <typename Work>
double MedianMs(int runs, Work work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double start = WallSeconds();
        const bool right = work();
        // The clock is read before the verdict is tested, so the test stays out of the measured
        // time.
        times.push_back((WallSeconds() - start) * 1000.0);
        if (!right) {
            return -1;
        }
    }
    std::ranges::sort(times);
    // With an even count this is the upper of the two middle values: 200 runs give index 100.
    // `runs` must be at least 1, or there is no element to read.
    return times[times.size() / 2];
}

void AddVerify(BenchReport& report, const std::string& key, const std::string& label, double ms,
               const std::string& note, bool target) {
    Figure figure;
    figure.key = key;
    figure.label = label;
    figure.value = ms;
    figure.unit = "ms";
    figure.decimals = 3;
    figure.note = note;
    if (target) {
        figure.target = "< " + FormatNumber(kVerifyLimitMs, 0) + " ms";
        // The bound is exclusive: 4.999 ms meets it, 5.0 ms does not.
        figure.verdict = ms >= 0 && ms < kVerifyLimitMs ? Verdict::kMet : Verdict::kMissed;
    }
    // Comes last so that it replaces the caller's note, and marks even a figure without a target
    // as missed.
    if (ms < 0) {
        figure.verdict = Verdict::kMissed;
        figure.note = "the signature did not verify";
    }
    report.Add(figure);
}

}  // namespace

void RunSignatureBenches(BenchReport& report) {
    std::fprintf(stderr, "Signature of an 8 KB file...\n");
    const std::vector<uint8_t> bytes = BenchFile(8192);
    const SigningKey key = MakeSigningKey();
    const std::string prehashed =
        FormatMinisignSignature(SignFile(key, bytes, MinisignAlgorithm::kPrehashed, "bench 2.00"));
    const std::string legacy =
        FormatMinisignSignature(SignFile(key, bytes, MinisignAlgorithm::kLegacy, "bench 2.00"));
    const std::vector<MinisignPublicKey> keys = {key.publicKey};
    // The inner lambda holds `signature` by reference, so the string passed in must outlive the
    // timing; a temporary would dangle.
    const auto verifies = [&](const std::string& signature) {
        return [&bytes, &keys, &signature] {
            return VerifyMinisignSignature(bytes, signature, keys).verdict ==
                   SignatureVerdict::kValid;
        };
    };
    AddVerify(report, "signature_verify_ms", "Signature of an 8 KB file verified (prehashed)",
              MedianMs(kRepetitions, verifies(prehashed)),
              "BLAKE2b-512, two Ed25519 checks; median of " + std::to_string(kRepetitions), true);
    AddVerify(report, "signature_verify_legacy_ms", "The same, legacy form",
              MedianMs(kRepetitions, verifies(legacy)), "two Ed25519 checks", false);

    // As the update's opening makes it: the file loaded, its SHA-256, the key
    // file and the signature beside it read, verified.
    const ScratchFolder folder;
    const std::string path = folder.Write("bench.LDR", bytes);
    const std::string keyFile = folder.Write("bench.pub", {});
    // Each unnamed stream closes at the end of its statement, so the contents are written out
    // before the check reads them.
    std::ofstream(keyFile, std::ios::binary) << FormatMinisignPublicKey(key.publicKey);
    std::ofstream(path + ".minisig", std::ios::binary) << prehashed;
    // Loaded once, outside the timed work: the runs below repeat only CheckFileTrust on the image
    // in memory.
    const FirmwareLoad load = LoadFirmwareFile(path);
    const FileTrust trust{"", {keyFile}, true};
    AddVerify(
        report, "signature_check_ms", "Check of a signed 8 KB file, as an update makes it",
        MedianMs(kRepetitions,
                 [&] { return CheckFileTrust(load.image, trust).refusal == FileRefusal::kNone; }),
        "SHA-256, key files and signature read, verified; median of " +
            std::to_string(kRepetitions),
        true);
}
