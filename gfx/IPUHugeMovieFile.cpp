/*
 * Builds and reads the sixteen-byte header that opens a movie file; the writer puts the encoded
 * stream of the pictures straight behind it.
 */
#include "gfx/IPUHugeMovieFile.h"

#include <cstring>

#include "platform/ByteOrder.h"

std::vector<uint8_t> MakeHugeMovieFile(int width, int height, const std::vector<const uint8_t*>& pictures,
                                       const platform::ipu::EncoderSettings& settings) {
    std::vector<uint8_t> file(16);
    std::memcpy(file.data(), "IPUMOVIE", 8);
    platform::WriteU16LE(&file[8], uint16_t(width));
    platform::WriteU16LE(&file[10], uint16_t(height));
    platform::WriteU32LE(&file[12], uint32_t(pictures.size()));
    const std::vector<uint8_t> stream = platform::ipu::EncodeIntraStream(pictures, width, height, settings);
    file.insert(file.end(), stream.begin(), stream.end());
    return file;
}

bool ReadHugeMovieHeader(const uint8_t* bytes, size_t size, HugeMovieHeader* header) {
    // Only the length decides the answer, so judging the values is left to the caller; on false
    // the header keeps what it held.
    if (size < 16) return false;
    header->width = platform::ReadU16LE(bytes + 8);
    header->height = platform::ReadU16LE(bytes + 10);
    header->pictures = platform::ReadU32LE(bytes + 12);
    return true;
}
