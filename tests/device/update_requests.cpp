/*
 * Builds update requests around the recorder and runs them, either through the whole update with
 * its file chooser or straight from an image already loaded.
 */
#include "tests/device/update_requests.h"

#include <utility>

UpdateRequest ChooserRequest(DeviceShellRecorder& shell, uint32_t checkBoundMs, RecordKeeper keep) {
    UpdateRequest request;
    // Holds the recorder by reference, so it must outlive the request.
    request.chooseFile = [&shell] { return shell.ChooseFile(); };
    request.checkBoundMs = checkBoundMs;
    request.keep = std::move(keep);
    return request;
}

UpdateResult ClickUpdate(DeviceShellRecorder& shell, uint32_t checkBoundMs, RecordKeeper keep) {
    return RunFirmwareUpdate(ChooserRequest(shell, checkBoundMs, std::move(keep)));
}

UpdateResult WriteAndShow(const DeviceInfo& info, const FirmwareImage& image, uint32_t checkBoundMs,
                          ControllerWatch watch, VersionConsent consent) {
    UpdateRequest request;
    // The same consent also goes to PlanUpdate below, so plan and request agree.
    request.consent = consent;
    request.watch = watch;
    request.checkBoundMs = checkBoundMs;
    const UpdateResult result =
        WriteFirmware(info, image, PlanUpdate(info, image.header, consent), request);
    ShowUpdateEnd(result);
    return result;
}
