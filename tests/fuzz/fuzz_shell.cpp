/*
 * Shared support for the fuzz targets. A target installs one process-wide shell whose counters run
 * on from input to input until cleared, then cuts its input into fields through a reader that
 * moves only forward. File-based targets get paths in a lazily made folder, and failed checks,
 * including those of the file writer here, end in an abort.
 */
#include "tests/fuzz/fuzz_shell.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

void FuzzShell::AppendLogLine(const std::string&) {
    ++logLines;
}

BoxAnswer FuzzShell::ShowBox(BoxKind kind, const std::string& text) {
    ++boxes;
    lastBox = text;
    return Shell::ShowBox(kind, text);
}

FuzzShell& InstalledFuzzShell() {
    static FuzzShell shell;
    InstallShell(&shell);
    return shell;
}

uint8_t InputReader::Byte() {
    // The position stops at the size, so Remaining() cannot wrap below zero.
    return position_ < size_ ? data_[position_++] : 0;
}

uint16_t InputReader::Le16() {
    // Read in its own statement because the operands of | have no fixed order: bytes 34 12 must
    // give 0x1234.
    const uint16_t low = Byte();
    return static_cast<uint16_t>(low | (Byte() << 8));
}

uint32_t InputReader::Le32() {
    const uint32_t low = Le16();
    return low | (static_cast<uint32_t>(Le16()) << 16);
}

std::vector<uint8_t> InputReader::Bytes(std::size_t count) {
    const std::size_t n = count < Remaining() ? count : Remaining();
    std::vector<uint8_t> bytes(data_ + position_, data_ + position_ + n);
    position_ += n;
    return bytes;
}

std::vector<uint8_t> InputReader::PaddedBytes(std::size_t count) {
    std::vector<uint8_t> bytes = Bytes(count);
    bytes.resize(count, 0);
    return bytes;
}

std::vector<uint8_t> InputReader::Rest() {
    return Bytes(Remaining());
}

void FailFuzzCheck(const char* file, int line, const char* condition, const std::string& detail) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n%s\n", file, line, condition, detail.c_str());
    std::fflush(stderr);
    std::abort();
}

namespace {

fs::path scratchFolder;

void RemoveScratchFolder() {
    std::error_code ignored;
    fs::remove_all(scratchFolder, ignored);
}

}  // namespace

std::string ScratchFile(const std::string& name) {
    if (scratchFolder.empty()) {
        // Memory-backed when the system has it: the targets write a file per input.
        const char* tmp = std::getenv("TMPDIR");
        fs::path base = tmp != nullptr && *tmp != '\0' ? fs::path(tmp) : fs::path("/tmp");
        // A TMPDIR that is set but empty keeps /tmp.
        if (tmp == nullptr && fs::is_directory("/dev/shm")) {
            base = "/dev/shm";
        }
        // mkdtemp replaces the six X's in place, so this string then holds the real folder name.
        std::string pattern = (base / "touchflash-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            FailFuzzCheck(__FILE__, __LINE__, "mkdtemp", "cannot make a scratch folder");
        }
        scratchFolder = pattern;
        // Registered once, after scratchFolder was constructed, so it runs before that path is
        // destroyed. An abort skips it and leaves the folder behind.
        std::atexit(RemoveScratchFolder);
    }
    return (scratchFolder / name).string();
}

void WriteScratchFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    FUZZ_CHECK(file != nullptr, "cannot write " + path);
    const std::size_t written =
        bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), file);
    // Buffered bytes may reach the disk only here, so a full disk can show up as a failed close.
    const bool closed = std::fclose(file) == 0;
    FUZZ_CHECK(written == bytes.size() && closed, "cannot write " + path);
}

std::vector<uint8_t> ReadScratchFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string HexBytes(const std::vector<uint8_t>& bytes, std::size_t limit) {
    std::string text;
    // Two hex digits, a space and the NUL.
    char piece[4];
    for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
        std::snprintf(piece, sizeof piece, "%02X ", bytes[i]);
        text += piece;
    }
    if (bytes.size() > limit) {
        text += "...";
    }
    return text;
}
