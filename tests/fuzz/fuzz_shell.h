// What the fuzz targets share: a stand-in for the window that only counts,
// a reader that takes the input apart, a check that stops the run with a
// message, and a scratch folder for files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/shell.h"

// The shell as the targets see it: boxes answered OK (No for questions),
// waits return at once, nothing is shown.
class FuzzShell : public Shell {
  public:
    void AppendLogLine(const std::string& line) override;
    BoxAnswer ShowBox(BoxKind kind, const std::string& text) override;
    void Wait(uint32_t) override {}
    bool ExchangeLogOn() const override { return exchangeLogOn; }

    int boxes = 0;
    std::string lastBox;
    int logLines = 0;
    bool exchangeLogOn = false;

    void Clear() {
        boxes = 0;
        lastBox.clear();
        logLines = 0;
    }
};

// Installs the stand-in and returns it.
FuzzShell& InstalledFuzzShell();

// Takes an input apart from the front; past the end every read gives zeros.
class InputReader {
  public:
    InputReader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    uint8_t Byte();
    uint16_t Le16();
    uint32_t Le32();
    // Up to `count` bytes, fewer when the input ends first.
    std::vector<uint8_t> Bytes(std::size_t count);
    // Exactly `count` bytes, zeros past the end of the input.
    std::vector<uint8_t> PaddedBytes(std::size_t count);
    std::vector<uint8_t> Rest();
    std::size_t Remaining() const { return size_ - position_; }

  private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// Prints what went wrong and aborts, which the fuzzer records as a crash
// together with the input.
[[noreturn]] void FailFuzzCheck(const char* file, int line, const char* condition,
                                const std::string& detail);

#define FUZZ_CHECK(condition, detail)                                \
    do {                                                             \
        if (!(condition)) {                                          \
            FailFuzzCheck(__FILE__, __LINE__, #condition, (detail)); \
        }                                                            \
    } while (false)

// A file name in a folder of this process's own, made on first use and
// removed at exit.
std::string ScratchFile(const std::string& name);
// Writes `bytes` to `path`, replacing it; aborts when it cannot.
void WriteScratchFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadScratchFile(const std::string& path);

std::string HexBytes(const std::vector<uint8_t>& bytes, std::size_t limit = 64);
