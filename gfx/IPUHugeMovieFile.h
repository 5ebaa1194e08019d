#pragma once
// Writing the huge-movie file that IPUHugeMovie plays (layout there): our
// tools and tests encode RGBA pictures with the unit's intra encoder.
#include <cstdint>
#include <vector>

#include "platform/IpuCodec.h"

// Every picture is width x height RGBA (multiples of 16 up to 1024).
std::vector<uint8_t> MakeHugeMovieFile(int width, int height, const std::vector<const uint8_t*>& pictures,
                                       const platform::ipu::EncoderSettings& settings = {});

// The header's fields, for tools that list a file; false when the bytes are
// too short to hold one.
struct HugeMovieHeader {
    int width = 0;
    int height = 0;
    uint32_t pictures = 0;
};
bool ReadHugeMovieHeader(const uint8_t* bytes, size_t size, HugeMovieHeader* header);
