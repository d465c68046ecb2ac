/*
 * Runs a complete firmware update through the click handler against the virtual controller and
 * breaks its time into phases. The controller is configured first, then connected and given a
 * generated file; the records are cleared just before the click, so that the figures cover the
 * update alone. Wall-clock marks kept by the shell give the long phases, and the controller's
 * trace gives the chunk exchanges and the gaps around a restart. A run succeeds only if no box
 * appeared, exactly one notice did, and the flash holds what the file should leave there.
 */
#include "bench/update_bench.h"

#include <algorithm>
#include <vector>

#include "bench/measure.h"
#include "device/connection.h"
#include "device/update.h"
#include "tests/device/update_requests.h"
#include "sim/ldr_file.h"
#include "sim/sim_control.h"

namespace {

constexpr uint8_t kFirmwareWrite = 0x82;
constexpr uint8_t kReadInfo = 0x01;
constexpr uint16_t kFileVersion = 200;
// The virtual controller's default absence after a reset or a refusal, and
// its pause after the last write before it starts the written application.
constexpr unsigned kRestartMs = 300;
constexpr unsigned kStartMs = 500;

}  // namespace

std::vector<uint8_t> BenchFile(std::size_t size) {
    sim::LdrContents contents;
    contents.appVersion = kFileVersion;
    // `size` is that of the whole file, so header and CRC are taken off for the data. It must not
    // be smaller than those two together: the subtraction is unsigned and would wrap.
    contents.data =
        sim::MarkedFirmwareData(kFileVersion, size - sim::kLdrHeaderSize - sim::kLdrCrcSize);
    return sim::BuildLdrFile(contents);
}

namespace {

// What the controller must hold afterwards: the data, the CRC, 30 zero bytes.
std::vector<uint8_t> ExpectedFlash(const std::vector<uint8_t>& file) {
    std::vector<uint8_t> flash(file.begin() + sim::kLdrHeaderSize, file.end());
    flash.resize(flash.size() + 30, 0);
    return flash;
}

std::vector<uint8_t> ControllerFlash() {
    std::vector<uint8_t> flash(SIM_FLASH_SIZE);
    // The buffer starts at full capacity and is cut to the length sim_get_flash returns, so a
    // comparison also notices a wrong length.
    flash.resize(sim_get_flash(0, flash.data(), SIM_FLASH_SIZE));
    return flash;
}

// Index of the first entry from `from` that matches, or entries.size().
template <typename Match>
std::size_t FindEntry(const std::vector<sim_trace_entry>& entries, std::size_t from, Match match) {
    for (std::size_t i = from; i < entries.size(); ++i) {
        if (match(entries[i])) {
            return i;
        }
    }
    return entries.size();
}

bool IsSent(const sim_trace_entry& entry, uint8_t commandByte) {
    return entry.direction == SIM_TRACE_SENT && entry.report[1] == commandByte;
}

double Seconds(unsigned ms) {
    return ms / 1000.0;
}

// Works on indexes into the trace, where entries.size() means "not found"; a phase whose entries
// are missing keeps its zero in `run`.
void AnalyseTrace(const UpdateCase& updateCase, UpdateRun& run) {
    const std::vector<sim_trace_entry> entries = TraceEntries();
    std::size_t imageStart = 0;
    if (updateCase.application) {
        const std::size_t firstBlock =
            FindEntry(entries, 0, [](const auto& e) { return IsSent(e, kFirmwareWrite); });
        // The first answer after the first block is taken as the refusal. If no block was sent,
        // the search starts past the end, skips its loop and returns entries.size(), which the
        // next test catches.
        const std::size_t refusal = FindEntry(entries, firstBlock + 1, [](const auto& e) {
            return e.direction == SIM_TRACE_ANSWERED;
        });
        if (refusal >= entries.size()) {
            return;
        }
        const unsigned refusedAt = entries[refusal].time_ms;
        const std::size_t firstPoll =
            FindEntry(entries, refusal, [](const auto& e) { return IsSent(e, kReadInfo); });
        const std::size_t announcement = FindEntry(entries, refusal, [](const auto& e) {
            // An answer is told by the command byte with its top bit set: 0x01 | 0x80 = 0x81.
            return e.direction == SIM_TRACE_ANSWERED && e.report[1] == (kReadInfo | 0x80);
        });
        // The image starts at the next write after the refusal, so the refused block is not
        // counted among its chunks. Without such a write the loop below counts nothing.
        imageStart =
            FindEntry(entries, refusal, [](const auto& e) { return IsSent(e, kFirmwareWrite); });
        if (firstPoll < entries.size()) {
            run.refusalToFirstPoll = Seconds(entries[firstPoll].time_ms - refusedAt);
        }
        if (announcement < entries.size()) {
            run.refusalToAnnouncement = Seconds(entries[announcement].time_ms - refusedAt);
        }
        if (imageStart < entries.size()) {
            run.refusalToImage = Seconds(entries[imageStart].time_ms - refusedAt);
        }
    }
    std::size_t lastAnswer = entries.size();
    for (std::size_t i = imageStart; i < entries.size(); ++i) {
        if (!IsSent(entries[i], kFirmwareWrite)) {
            continue;
        }
        ++run.imageChunks;
        // Pairs each chunk with the next answer in the trace: sent at 100 ms and answered at 121
        // ms adds 0.021 s. A chunk with no answer after it is still counted but adds no time.
        const std::size_t answer = FindEntry(
            entries, i + 1, [](const auto& e) { return e.direction == SIM_TRACE_ANSWERED; });
        if (answer < entries.size()) {
            run.chunkExchangeSeconds += Seconds(entries[answer].time_ms - entries[i].time_ms);
            lastAnswer = answer;
        }
    }
    if (lastAnswer < entries.size()) {
        // Searching from the last chunk's answer passes over any earlier polls, such as those that
        // found the controller after its restart.
        const std::size_t poll =
            FindEntry(entries, lastAnswer, [](const auto& e) { return IsSent(e, kReadInfo); });
        if (poll < entries.size()) {
            run.lastChunkToFirstPoll = Seconds(entries[poll].time_ms - entries[lastAnswer].time_ms);
        }
    }
}

}  // namespace

UpdateRun RunUpdate(const UpdateCase& updateCase) {
    UpdateRun run;
    BenchWorld world;
    run.restartMs = kRestartMs;
    run.startMs = kStartMs;
    sim_set_restart_ms(0, kRestartMs);
    sim_set_idle_start_ms(0, kStartMs);
    sim_set_answer_delay(0, updateCase.answerPolls, updateCase.answerMs);
    if (updateCase.application) {
        sim_device_info info{};
        sim_get_device_info(0, SIM_MODE_APP, &info);
        // Version 100 is below the file's 200, so the file is newer than the application it
        // replaces. The other fields are read first and written back unchanged.
        info.app_version = 100;
        sim_set_device_info(0, SIM_MODE_APP, &info);
        sim_set_mode(0, SIM_MODE_APP);
    }
    world.shell.exchangeLogOn = updateCase.exchangeLog;
    if (!world.ConnectController()) {
        run.failure = "the monitor did not find the controller";
        return run;
    }
    const std::vector<uint8_t> file = BenchFile(updateCase.fileSize);
    world.ChooseFile(file);
    // Connecting and choosing the file may already have left lines, waits and trace entries; they
    // would otherwise be counted as the update's.
    world.shell.everyLine.clear();
    world.shell.pumps = PumpTotals{};
    world.shell.pumpsAtLastStep = PumpTotals{};
    sim_trace_clear();

    const double start = WallSeconds();
    ClickUpdate(world.shell);
    run.seconds = WallSeconds() - start;
    // A mark not later than `start` means no step was recorded, and both phases stay 0. With start
    // 10.0, last step 15.3 and notice 16.1, writing took 5.3 s and the check 0.8 s.
    if (world.shell.lastStepAt > start) {
        run.writeSeconds = world.shell.lastStepAt - start;
        if (world.shell.noticeAt > world.shell.lastStepAt) {
            run.checkSeconds = world.shell.noticeAt - world.shell.lastStepAt;
        }
    }

    // The totals as they stood at the last step, so the waits of the check that follows are left
    // out.
    run.pumps = world.shell.pumpsAtLastStep;
    run.emptyPolls = sim_empty_poll_count();
    run.logLines = static_cast<int>(world.shell.everyLine.size());
    run.peakResidentKib = PeakResidentKib();
    AnalyseTrace(updateCase, run);

    const std::vector<uint8_t> expected = ExpectedFlash(file);
    std::vector<uint8_t> flash = ControllerFlash();
    // The first reason that applies is the one reported; the timings above are filled in even for
    // a failed update.
    if (!world.shell.boxes.empty()) {
        run.failure = "box: " + world.shell.boxes.front().text;
    } else if (world.shell.notices.size() != 1) {
        run.failure = "no success notice";
    } else if (flash != expected) {
        run.failure = "the controller's flash differs from the file";
    } else {
        run.succeeded = true;
    }
    return run;
}
