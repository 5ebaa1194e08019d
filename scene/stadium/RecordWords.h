#pragma once
// A vector kept in a replay record as four 32-bit words, bit for bit, so a
// played-back frame is the recorded one exactly.
#include <bit>
#include <cstdint>

#include "core/Vector3.h"

namespace scene_record {

inline void PutVector(uint32_t* record, int word, const Vector3& v) {
    record[word] = std::bit_cast<uint32_t>(v.x);
    record[word + 1] = std::bit_cast<uint32_t>(v.y);
    record[word + 2] = std::bit_cast<uint32_t>(v.z);
    record[word + 3] = std::bit_cast<uint32_t>(v.w);
}

inline Vector3 GetVector(const uint32_t* record, int word) {
    return Vector3(std::bit_cast<float>(record[word]), std::bit_cast<float>(record[word + 1]),
                   std::bit_cast<float>(record[word + 2]), std::bit_cast<float>(record[word + 3]));
}

}  // namespace scene_record
