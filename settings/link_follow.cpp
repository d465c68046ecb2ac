#include "settings/link_follow.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// As many links as the kernel follows before it gives up.
constexpr int kMaxLinkHops = 40;

// The facts of the link `link` (itself, not what it points at); false when
// the link or its folder cannot be looked at.
bool ReadLinkFacts(const fs::path& link, uid_t follower, LinkFacts& facts) {
    const fs::path folder = link.has_parent_path() ? link.parent_path() : fs::path(".");
    struct stat linkInfo {};
    struct stat folderInfo {};
    if (::lstat(link.c_str(), &linkInfo) != 0 || ::stat(folder.c_str(), &folderInfo) != 0) {
        return false;
    }
    facts = {linkInfo.st_uid, folderInfo.st_uid, folderInfo.st_mode, follower};
    return true;
}

}  // namespace

bool MayFollowLink(const LinkFacts& facts) {
    constexpr mode_t kShared = S_ISVTX | S_IWOTH;
    return facts.linkOwner == facts.follower || (facts.folderMode & kShared) != kShared ||
           facts.folderOwner == facts.linkOwner;
}

std::string FollowLinks(const std::string& path) {
    // The rule holds whatever the kernel's setting: the program resolves the
    // links itself, so the kernel never sees them as links.
    const uid_t follower = ::geteuid();
    fs::path current = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(current, ec))) {
            return current.string();
        }
        LinkFacts facts;
        if (!ReadLinkFacts(current, follower, facts) || !MayFollowLink(facts)) {
            return {};
        }
        const fs::path next = fs::read_symlink(current, ec);
        if (ec) {
            return {};
        }
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return {};
}
