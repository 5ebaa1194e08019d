/*
 * Seals fixed-size save images with a magic and checksum, and verifies them on the way back in.
 * Saving stamps the header into the caller's buffer and then writes that buffer to the card.
 * Loading reads the card file into a temporary buffer, checks it there, and copies it out only if
 * every check passes.
 */
#include "core/MemCard.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/ByteOrder.h"
#include "platform/MemCard.h"
#include "platform/Print.h"

// The four magic bytes have no terminating zero, so Magic() must not be used as a C string.
McChecksumFile::McChecksumFile() : m_checksum(0) { std::memcpy(m_magic, kMcMagic, sizeof m_magic); }

uint32_t McChecksumFile::ComputeChecksum(const uint8_t* image, size_t size) {
    uint32_t sum = 0;
    // Sign extension makes a byte of 0xFF add 0xFFFFFFFF, which is minus 1 modulo 2^32: payload
    // bytes 01 FF sum to 0. Adding as unsigned keeps the wraparound well defined.
    for (size_t i = kMcHeaderSize; i < size; ++i) sum += static_cast<uint32_t>(static_cast<int8_t>(image[i]));
    return sum;
}

void McChecksumFile::Seal(uint8_t* image, size_t size) {
    if (size < kMcHeaderSize) return;  // no room for a header: nothing to seal
    std::memcpy(m_magic, kMcMagic, sizeof m_magic);
    // The sum skips the header, so writing the magic and checksum afterwards does not invalidate
    // it.
    m_checksum = ComputeChecksum(image, size);
    std::memcpy(image, m_magic, sizeof m_magic);
    platform::WriteU32LE(image + 4, m_checksum);
}

McImageCheck CheckMcImage(const uint8_t* image, size_t size, size_t expectedSize) {
    // Must come first: the magic and checksum tests read the first 8 bytes, which a short or empty
    // file lacks.
    if (size != expectedSize || size < kMcHeaderSize) return McImageCheck::WrongSize;
    if (std::memcmp(image, kMcMagic, sizeof kMcMagic) != 0) return McImageCheck::BadMagic;
    if (platform::ReadU32LE(image + 4) != McChecksumFile::ComputeChecksum(image, size)) {
        return McImageCheck::BadChecksum;
    }
    return McImageCheck::Ok;
}

const char* McImageCheckText(McImageCheck check) {
    switch (check) {
    case McImageCheck::Ok:
        return "valid";
    case McImageCheck::WrongSize:
        return "wrong size";
    case McImageCheck::BadMagic:
        return "not a saved image (bad magic)";
    case McImageCheck::BadChecksum:
        return "checksum mismatch";
    }
    return "unknown";
}

McLoadResult LoadMcImage(const platform::MemCard& card, const char* name, uint8_t* image, size_t expectedSize) {
    std::vector<uint8_t> bytes;
    std::string error;
    switch (card.Read(name, &bytes, &error)) {
    case platform::MemCard::ReadResult::Missing:
        // Unlike the other failures, an absent save prints nothing here.
        return McLoadResult::Missing;
    case platform::MemCard::ReadResult::Error:
        platform::HostError("%s; using defaults\n", error.c_str());
        return McLoadResult::Unreadable;
    case platform::MemCard::ReadResult::Ok:
        break;
    }
    McImageCheck check = CheckMcImage(bytes.data(), bytes.size(), expectedSize);
    if (check == McImageCheck::WrongSize) {
        platform::HostError("memory card file \"%s\" rejected: %s (%zu bytes, %zu expected); using defaults\n",
                         card.PathOf(name).c_str(), McImageCheckText(check), bytes.size(), expectedSize);
        return McLoadResult::Rejected;
    }
    if (check != McImageCheck::Ok) {
        platform::HostError("memory card file \"%s\" rejected: %s; using defaults\n", card.PathOf(name).c_str(),
                         McImageCheckText(check));
        return McLoadResult::Rejected;
    }
    // Copies the header too, so the caller's first 8 bytes are replaced as well.
    std::memcpy(image, bytes.data(), expectedSize);
    return McLoadResult::Loaded;
}

bool SaveMcImage(const platform::MemCard& card, const char* name, McChecksumFile* header, uint8_t* image,
                 size_t size) {
    // Sealing changes both the header object and the image, and must follow the last payload edit,
    // or the next load fails the checksum.
    header->Seal(image, size);
    std::string error;
    if (!card.Write(name, image, size, &error)) {
        platform::HostError("%s\n", error.c_str());
        return false;
    }
    return true;
}
