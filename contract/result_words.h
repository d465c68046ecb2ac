// The stable words of the command line's JSON results, whatever the
// language: scripts and programs that run the command line read them (the
// README lists them).
#pragma once

#include "device/firmware_file.h"
#include "device/update_plan.h"
#include "link/bridges/bridge_list.h"

// Why a file was refused: "unopenable", "bad-size", "unreadable", "damaged",
// "sha256-mismatch", "unsigned", "bad-signature" or "key-unreadable".
const char* FileRefusalWord(FileRefusal refusal);
// Why an image is not the controller's: "serial-number", "product" or "type".
const char* ImageMisfitWord(ImageFit fit);
// The version change an update makes: "upgrade", "reinstall" or "downgrade".
const char* VersionChangeWord(VersionChange change);
// Whether a listed bridge could be opened: "ready", "no-access", "in-use",
// "unusable" or "other-device".
const char* BridgeStateWord(const BridgeListing& bridge);
