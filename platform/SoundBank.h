#pragma once
// Our sound bank file: what the host sound driver loads by name from the I/O
// processor's pack, and what the bank tool writes. All fields little-endian.
//
//   header (16 bytes)
//     0  4  magic "SBNK"
//     4  2  version (1)
//     6  2  count of samples
//     8  4  size of the whole file in bytes
//    12  4  0
//   name directory, count entries of 32 bytes, for tools
//     0 24  name, zero-padded (at most 23 characters)
//    24  4  offset of the sample's block from the start of the file
//    28  4  size of the block (header and data)
//   sample blocks, each starting on a 16-byte boundary
//     0  1  codec (0: 8-bit signed PCM)
//     1  1  loop flag (0 one-shot, 1 loops back to the loop start)
//     2  2  0
//     4  4  sample count
//     8  4  loop start (a sample index, below the count)
//    12  4  0
//    16     data: one byte a sample for codec 0
//
// Codec 0 plays at pitch x 6.15 samples a second, so a document's byte rate
// (pitch x 6.15) holds and its default pitches sound right. A document's
// `Offset` names a block's offset and its `Size` covers the block, which is
// why blocks are readable on their own (ReadSampleBlock).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

constexpr uint32_t kSoundBankHeaderBytes = 16;
constexpr uint32_t kSoundBankDirEntryBytes = 32;
constexpr uint32_t kSoundBankNameBytes = 24;
constexpr uint32_t kSampleBlockHeaderBytes = 16;
constexpr uint16_t kSoundBankVersion = 1;
constexpr uint8_t kCodecPcm8 = 0;

struct BankSample {
    std::string name;  // directory name (tools); empty allowed
    uint8_t codec = kCodecPcm8;
    bool loop = false;
    uint32_t loopStart = 0;
    std::vector<int8_t> data;
};

struct SoundBank {
    std::vector<BankSample> samples;
};

// The file's bytes. False, with the reason, for a name over 23 characters, a
// loop start not below a looping sample's count, an unknown codec or more
// than 65,535 samples.
bool WriteSoundBank(const SoundBank& bank, std::vector<uint8_t>* out, std::string* error);

// Reads a whole bank. False, with a message naming `fileName`, for a wrong
// magic or version, a size field that is not the file's size, a directory or
// block outside the file, or a block that ReadSampleBlock refuses. With `out`
// null the bank is only checked and nothing is copied: the host driver keeps
// the file's bytes outside the arena and reads blocks in place, so a check
// must not put a copy of every sample into the console's memory.
bool ReadSoundBank(const uint8_t* bytes, size_t size, const char* fileName, SoundBank* out, std::string* error);

// Reads the block at `offset` whose block size is `blockSize`, both checked
// against the file's `size`: the data must fit inside the block, the codec be
// known and a looping sample's loop start lie below its count. `out` null
// only checks.
bool ReadSampleBlock(const uint8_t* bytes, size_t size, uint32_t offset, uint32_t blockSize, const char* fileName,
                     BankSample* out, std::string* error);

}  // namespace platform
