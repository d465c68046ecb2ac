// Following the links on the way to the settings file as the kernel does with
// fs.protected_symlinks on: a run as root must not be led by another user's
// link in a shared folder such as /tmp into a file of root's.
#pragma once

#include <sys/types.h>

#include <string>

// What the kernel's rule for links looks at: the link's owner, the folder
// that holds the link (its owner and mode) and the user who follows it.
struct LinkFacts {
    uid_t linkOwner = 0;
    uid_t folderOwner = 0;
    mode_t folderMode = 0;
    uid_t follower = 0;
};

// True where the kernel would follow the link: the follower owns it, or its
// folder is not both sticky and writable by all, or the folder's owner owns
// the link too.
bool MayFollowLink(const LinkFacts& facts);

// The file `path` names once every link on the way has been followed; it need
// not exist. Empty for a loop of links, a link that cannot be read, or one
// that MayFollowLink refuses to this process's effective user: such a file
// is never written.
std::string FollowLinks(const std::string& path);
