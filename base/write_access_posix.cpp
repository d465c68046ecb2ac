/*
 * Asks the kernel, with the effective user's rights; an error counts as no.
 */
#include <fcntl.h>
#include <unistd.h>

#include "base/write_access.h"

bool MayWritePath(const std::string& path) {
    return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}
