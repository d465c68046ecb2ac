// The touch controller behind a bridge: its boot loader and its application,
// its 64 KiB flash, and what it answers to commands 1, 2 and 3. Time-based
// behaviour (the restart after a reset or a refusal, the start of a freshly
// written application) is evaluated lazily whenever the model is touched.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/sim_control.h"
#include "sim/sim_report.h"

namespace sim {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;

inline constexpr char kApplicationName[] = "QOR-ZUMEK-APPL";
inline constexpr char kBootLoaderName[] = "QOR-ZUMEK-BOOT";
inline constexpr unsigned kDefaultRestartMs = 300;
inline constexpr unsigned kDefaultIdleStartMs = 500;
inline constexpr uint16_t kDefaultUnmarkedVersion = 0x0101;
inline constexpr unsigned kBlockBytes = 32;

sim_device_info DefaultDeviceInfo(int mode);

class Controller {
  public:
    Controller();

    void SetDeviceInfo(int mode, const sim_device_info& info);
    const sim_device_info& DeviceInfo(int mode) const;
    // Switches at once: a restart in progress is cancelled and the boot
    // loader forgets the writes of its session.
    void SetMode(int mode);
    int Mode() const { return mode_; }
    void SetRestartMs(unsigned ms) { restartMs_ = ms; }
    void SetIdleStartMs(unsigned ms) { idleStartMs_ = ms; }
    unsigned RestartMs() const { return restartMs_; }
    unsigned IdleStartMs() const { return idleStartMs_; }

    // Runs the timed events due by `now`.
    void Advance(TimePoint now);
    bool Absent() const { return absent_; }

    // Carries the request out; no answer while the controller restarts.
    std::optional<Report> Handle(const Report& request, TimePoint now);
    // The answer the request would get, without carrying it out (the base
    // that injected faults distort).
    Report AnswerShape(const Report& request) const;

    // Accepted command-2 writes in the boot loader so far.
    unsigned StoredChunks() const { return storedChunks_; }

    const std::vector<uint8_t>& Flash() const { return flash_; }
    unsigned FlashEnd() const { return flashEnd_; }
    void SetFlash(const std::vector<uint8_t>& bytes, unsigned end);
    void ClearFlash();
    void SetUnmarkedAppVersion(uint16_t version) { unmarkedVersion_ = version; }
    // A boot loader that does not check its image starts whatever it was
    // written, whole or not.
    void SetChecksImage(bool checks) { checksImage_ = checks; }
    bool ChecksImage() const { return checksImage_; }
    uint16_t UnmarkedAppVersion() const { return unmarkedVersion_; }
    uint16_t FlashAppVersion() const;
    // The next start of a written application reports `version` instead of
    // the image's (a controller that comes back running another version);
    // nullopt: the image's version.
    void SetStartVersionFault(std::optional<uint16_t> version) { startVersionFault_ = version; }

    // The boot loader holds writes that it will start once they stop.
    bool StartPending() const { return sessionWritten_; }
    void SetStartPending(bool pending, TimePoint now);

    // True once after anything kept in a state file has changed.
    bool TakeChanged();

  private:
    enum class AfterRestart { Boot, App, StartApp };

    std::optional<Report> HandleFirmwareWrite(const Report& request, TimePoint now);
    Report DeviceInfoAnswer(const Report& request) const;
    void Restart(AfterRestart after, TimePoint now);
    // Starts the written application if the image is whole; otherwise the
    // boot loader stays and forgets the writes of its session.
    void StartIfImageWhole();
    void StartApplication();
    // Every 32-byte block of the image arrived since the write at offset 0.
    bool ImageWhole() const;
    void NoteStoredBlocks(unsigned offset, unsigned length);

    std::array<sim_device_info, 2> info_;
    int mode_ = SIM_MODE_BOOT;
    unsigned restartMs_ = kDefaultRestartMs;
    unsigned idleStartMs_ = kDefaultIdleStartMs;
    bool absent_ = false;
    TimePoint backAt_{};
    AfterRestart after_ = AfterRestart::Boot;
    bool sessionWritten_ = false;
    TimePoint lastWrite_{};
    unsigned storedChunks_ = 0;
    // The blocks that arrived since the write at offset 0 that began the
    // boot loader's session (all false before such a write).
    std::vector<bool> sessionBlocks_;
    unsigned sessionEnd_ = 0;
    std::optional<uint16_t> startVersionFault_;
    std::vector<uint8_t> flash_;
    unsigned flashEnd_ = 0;
    uint16_t unmarkedVersion_ = kDefaultUnmarkedVersion;
    bool checksImage_ = true;
    bool changed_ = false;
};

}  // namespace sim
