#pragma once
// Whole-file reads from a host directory, for data that lies beside the pack
// rather than in it (the ball's launch networks). Paths use either slash;
// they may not leave the root.
#include <cstddef>
#include <cstdint>

namespace platform {

// Reads root/path into a new[] buffer (one spare zero byte after the data)
// and stores the size. Null when the path is absolute, has a ".." part, leads
// out of the root through a symbolic link, is not a regular file or cannot be
// read.
uint8_t* ReadFileUnder(const char* root, const char* path, size_t* size);

}  // namespace platform
