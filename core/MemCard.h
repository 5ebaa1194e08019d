#pragma once
// Checksummed memory-card images. A saved image starts with an 8-byte header:
//   bytes 0-3  magic "P30N"
//   bytes 4-7  u32 little-endian: the sum, modulo 2^32, of every byte from
//              byte 8 to the end, each taken as a signed 8-bit value
// The size of an image is fixed by what it holds (the user profile).
//
// The card is outside input: an image is only used when its size, magic and
// checksum are right. Anything else is reported and the caller keeps its
// defaults.
#include <cstddef>
#include <cstdint>

namespace platform {
class MemCard;
}

constexpr size_t kMcHeaderSize = 8;
constexpr char kMcMagic[4] = {'P', '3', '0', 'N'};

class McChecksumFile {
public:
    // Magic set, checksum 0.
    McChecksumFile();

    // The sum over bytes 8 .. size - 1; 0 for a size of 8 or less.
    static uint32_t ComputeChecksum(const uint8_t* image, size_t size);

    // Writes the magic and the checksum over `size` bytes into the image's
    // header, and keeps the checksum. `size` must be at least the header.
    void Seal(uint8_t* image, size_t size);

    const char* Magic() const { return m_magic; }
    uint32_t Checksum() const { return m_checksum; }

private:
    char m_magic[4];
    uint32_t m_checksum;
};

enum class McImageCheck { Ok, WrongSize, BadMagic, BadChecksum };

// Verifies an image read back from the card against its expected size.
McImageCheck CheckMcImage(const uint8_t* image, size_t size, size_t expectedSize);
const char* McImageCheckText(McImageCheck check);

enum class McLoadResult {
    Loaded,    // the image was valid and is in the caller's buffer
    Missing,   // no save on the card
    Rejected,  // read but invalid: reported, the buffer untouched
    Unreadable,  // there but not readable (permission, I/O error): reported, the buffer untouched
};

// Loads the card file `name` into `image` (expectedSize bytes) only when it
// passes CheckMcImage; otherwise leaves `image` as it was, for the caller's
// defaults, and prints why on standard error.
McLoadResult LoadMcImage(const platform::MemCard& card, const char* name, uint8_t* image, size_t expectedSize);

// Seals the image and writes it to the card atomically; false (and a reason
// on standard error) when the card refused it.
bool SaveMcImage(const platform::MemCard& card, const char* name, McChecksumFile* header, uint8_t* image,
                 size_t size);
