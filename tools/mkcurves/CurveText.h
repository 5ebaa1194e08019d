#pragma once
// Face and hand curve files (".fcv3") from readable descriptions, and back.
//
// The description, one item a line, '#' starts a comment:
//   channel JOINT EXPRESSION COMPONENT AXIS [negate]
//   SECONDS VALUE          (keys of the channel above, in increasing time)
// COMPONENT is translation, rotation or scale; AXIS x, y or z. Keys lie in
// 0-10 s (stored in 1/25.5 s) and take 16 significant bits (a mantissa and
// a power of two). Channels are written ordered by joint, then expression,
// as the game's reader walks them.
#include <cstdint>
#include <string>
#include <vector>

namespace mkcurves {

struct CurveKey {
    float seconds = 0.0f;
    float value = 0.0f;
};

struct CurveChannel {
    int joint = 0;
    int expression = 0;
    int component = 1;  // 1 translation, 2 rotation, 3 scale
    int axis = 1;       // 1 x, 2 y, 3 z
    bool negate = false;
    std::vector<CurveKey> keys;
};

struct CurveDesc {
    std::vector<CurveChannel> channels;
};

bool ParseCurveText(const std::string& text, const std::string& name, CurveDesc* desc, std::string* error);
bool BuildCurves(const CurveDesc& desc, std::vector<uint8_t>* bytes, std::string* error);
// The description of a file's bytes (values as stored, negation as a flag);
// false, with the reason, for bytes the game would refuse.
bool ReadCurves(const std::vector<uint8_t>& bytes, CurveDesc* desc, std::string* error);
std::string WriteCurveText(const CurveDesc& desc);

// The stored form of a value: mantissa x 2^exponent, the mantissa as large
// as 16 bits allow.
void EncodeValue(float value, int16_t* mantissa, int8_t* exponent);

}  // namespace mkcurves
