// Whether this process may write a file or make files in a folder, as the
// system's own rules say (POSIX: the effective user's access; Windows: the
// file's access list, told by opening it for writing).
#pragma once

#include <string>

// `path` (UTF-8) names an existing file or folder this process may write.
bool MayWritePath(const std::string& path);
