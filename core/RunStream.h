#pragma once
// Run streams: the compressed form of run-stream files. A 24-bit
// little-endian decompressed size and a byte that is not read, then groups of
// a big-endian control word and up to 30 items. Control bits 31 down to 2
// flag the items (1 a back-reference, 0 a literal byte); bits 0-1 are the
// split s. A back-reference is a big-endian 16-bit v: copy (v >> (14 - s)) + 3
// bytes from (v & (0x3FFF >> s)) + 1 bytes back, one at a time, so the copy
// may overlap what it writes.
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint32_t kRunStreamMaxSize = 0xFFFFFF;

// The decompressed size, from the stream's first three bytes.
uint32_t RunStreamSize(const void* stream);

// Decodes the stream into output, which holds RunStreamSize bytes. False
// when the stream is corrupt: it ends early, or a back-reference reaches
// before the start of the output. A copy that would run past the size stops
// at it.
bool RunStreamDecode(const void* stream, size_t streamSize, void* output);

// Appends the run stream of data to out. False when the data is longer than
// kRunStreamMaxSize.
bool RunStreamEncode(const void* data, size_t size, std::vector<uint8_t>& out);
