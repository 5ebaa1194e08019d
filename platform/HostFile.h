#pragma once
// Whole-file reads from a host directory standing in for the disc, until the
// file layer is in. Paths use either slash; they may not leave the root.
#include <cstddef>
#include <cstdint>

namespace platform {

// The disc directory: FOOTBALL_DISC in the environment, else "build/disc".
const char* DiscRoot();

// Reads root/path into a new[] buffer (one spare zero byte after the data)
// and stores the size. Null when the path is absolute, has a ".." part, or
// the file cannot be read.
uint8_t* ReadFileUnder(const char* root, const char* path, size_t* size);

}  // namespace platform
