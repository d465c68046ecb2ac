/*
 * Gives enum values the fixed words that the JSON results carry. The first three functions return
 * their last word after the switch, so a value for which no case returns gets that word too.
 * Changing a word breaks the programs that compare it.
 */
#include "contract/result_words.h"

const char* FileRefusalWord(FileRefusal refusal) {
    switch (refusal) {
        case FileRefusal::kUnopenable:
            return "unopenable";
        case FileRefusal::kBadSize:
            return "bad-size";
        case FileRefusal::kUnreadable:
            return "unreadable";
        case FileRefusal::kOtherSha256:
            return "sha256-mismatch";
        case FileRefusal::kUnsigned:
            return "unsigned";
        case FileRefusal::kBadSignature:
            return "bad-signature";
        case FileRefusal::kKeyUnreadable:
            return "key-unreadable";
        case FileRefusal::kDamaged:
        // kNone is no refusal, yet it yields "damaged": ask for a word only once a file has been
        // refused.
        case FileRefusal::kNone:
            break;
    }
    return "damaged";
}

const char* ImageMisfitWord(ImageFit fit) {
    switch (fit) {
        case ImageFit::kOtherSerialNumber:
            return "serial-number";
        case ImageFit::kOtherProduct:
            return "product";
        case ImageFit::kOtherType:
        // kFits yields "type" in the same way, so the caller must first know that the image does
        // not fit.
        case ImageFit::kFits:
            break;
    }
    return "type";
}

const char* VersionChangeWord(VersionChange change) {
    switch (change) {
        case VersionChange::kNewer:
            return "upgrade";
        case VersionChange::kSame:
            return "reinstall";
        case VersionChange::kOlder:
            break;
    }
    return "downgrade";
}

const char* BridgeStateWord(const BridgeListing& bridge) {
    // Decided before `access` is looked at, whose value does not matter for a device that is not
    // the bridge.
    if (!bridge.isBridge) {
        return "other-device";
    }
    switch (bridge.access) {
        case LinkResult::kOk:
            return "ready";
        case LinkResult::kAccessDenied:
            return "no-access";
        case LinkResult::kBridgeInUse:
            return "in-use";
        default:
            return "unusable";
    }
}
