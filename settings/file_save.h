// Saving a small file so that no failure can cost the user its old content:
// through a temporary file renamed over it, or, where that cannot keep the
// file's owner or no temporary file can be made, in place when the whole new
// content is known to fit. Used by the settings file's writer.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

// True when `path` (links followed as FollowLinks does) exists and may be written by this process.
bool IsWritableFile(const std::string& path);

// Replaces the file at `path` (links followed, so a link stays a link) with
// `content`, on disk when it returns true. A replaced file keeps its owner,
// group and mode; a new one belongs to whoever runs the program. False when
// nothing could be written; the file is then as it was.
bool SaveFileContent(const std::string& path, const std::string& content);

// `content` followed by line ends up to `length` bytes (as it is when longer).
std::string PaddedToLength(const std::string& content, std::size_t length);

// The first step of a rewrite in place of the open file `fd` of `oldSize`
// bytes: the new content padded with blank lines to the old length, on disk.
// A stop before the file is cut to its new length then leaves whole settings
// followed by blank lines, never the new content followed by the old tail.
bool WriteOverInPlace(int fd, off_t oldSize, const std::string& content);

// The first step of a rewrite in place that makes the file longer: the open
// file `fd` of `oldSize` bytes grown to `newSize` with blank lines after its
// old content, on disk, so that the new content is sure to fit. A stop
// before the content is written leaves the old settings whole; false (the
// file cut back to its old length) when the disk takes no more.
bool GrowWithBlankLines(int fd, off_t oldSize, off_t newSize);
