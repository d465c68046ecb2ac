// Links on the way to the settings file are followed only where the kernel's
// rule for shared sticky folders would follow them.
#include "settings/link_follow.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "settings/file_save.h"
#include "settings/ini_file.h"
#include "tests/settings/temp_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kRoot = 0;
constexpr uid_t kAnn = 1000;
constexpr uid_t kBob = 1001;

TEST(MayFollowLink, AsTheKernelWithProtectedSymlinks) {
    struct Case {
        const char* what;
        LinkFacts facts;
        bool followed;
    };
    const Case cases[] = {
        {"another's link in /tmp", {kAnn, kRoot, S_IFDIR | 01777, kRoot}, false},
        {"another's link, write bit for others only", {kAnn, kRoot, S_IFDIR | 01002, kRoot}, false},
        {"own link in /tmp", {kRoot, kRoot, S_IFDIR | 01777, kRoot}, true},
        {"a user's own link in /tmp", {kAnn, kRoot, S_IFDIR | 01777, kAnn}, true},
        {"link of the folder's owner", {kAnn, kAnn, S_IFDIR | 01777, kBob}, true},
        {"not sticky", {kAnn, kRoot, S_IFDIR | 0777, kRoot}, true},
        {"sticky, not writable by all", {kAnn, kRoot, S_IFDIR | 01775, kRoot}, true},
        {"a plain folder", {kAnn, kBob, S_IFDIR | 0755, kRoot}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MayFollowLink(c.facts), c.followed) << c.what;
    }
}

// Run as root: a link in a folder of `folderMode` and `folderOwner`, owned by
// `linkOwner`, to a file of root's that only root may read and write.
TEST(FollowLinks, AnotherUsersLinkInASharedStickyFolderIsNeverWrittenThrough) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can give a link to another user";
    }
    constexpr uid_t kNobody = 65534;
    struct Case {
        const char* what;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t linkOwner;
        bool throughOwnLink;  // reached through a link of root's in a plain folder
        bool followed;
    };
    const Case cases[] = {
        {"another's link in a sticky folder", 01777, kRoot, kNobody, false, false},
        {"the same, reached through root's own link", 01777, kRoot, kNobody, true, false},
        {"root's own link there", 01777, kRoot, kRoot, false, true},
        {"the folder's owner's link", 01777, kNobody, kNobody, false, true},
        {"a folder that is not sticky", 0777, kRoot, kNobody, false, true},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const std::string secret = folder.File("secret.ini");
        WriteBytes(secret, "[S]\nK=1\n");
        ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
        const fs::path shared = folder.Path() / "shared";
        fs::create_directory(shared);
        ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, c.folderOwner), 0);
        ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
        const std::string link = (shared / "touchflash.ini").string();
        fs::create_symlink(secret, link);
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
        std::string path = link;
        if (c.throughOwnLink) {
            path = folder.File("own.ini");
            fs::create_symlink(link, path);
        }

        EXPECT_EQ(FollowLinks(path), c.followed ? secret : "") << c.what;
        EXPECT_EQ(IsWritableFile(path), c.followed) << c.what;
        IniFile ini(path);
        EXPECT_EQ(ini.WriteInteger("S", "K", 1), c.followed) << c.what << ", value unchanged";
        EXPECT_EQ(ini.WriteInteger("S", "K", 2), c.followed) << c.what;
        EXPECT_EQ(ReadBytes(secret), c.followed ? "[S]\nK=2\n" : "[S]\nK=1\n") << c.what;
        EXPECT_TRUE(fs::is_symlink(link)) << c.what;
    }
}

}  // namespace
