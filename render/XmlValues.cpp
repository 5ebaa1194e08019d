/*
 * Parses comma-separated numbers from an element's text into vectors, directions and colours. The
 * float readers share one scanner that fills a zeroed array and reports how many numbers it read;
 * each reader then applies its own defaults and minimum count. Byte colours are scanned as
 * integers separately.
 */
#include "render/XmlValues.h"

#include <cmath>
#include <cstdio>

#include "core/Xml.h"

namespace {

// The numbers of the text, in order; the rest stay 0. Answers how many were
// read (0 for a missing element or text).
int ScanFloats(const XmlNode* element, float v[4], int count) {
    const char* text = element != nullptr ? element->NodeValue() : nullptr;
    if (text == nullptr) return 0;
    // Scanning stops at the first mismatch, so "1,2 3" yields 2, and a fifth number is ignored.
    // The blank before each comma also lets "1 , 2" through.
    const int n = count == 4 ? std::sscanf(text, "%f ,%f ,%f ,%f", &v[0], &v[1], &v[2], &v[3])
                             : std::sscanf(text, "%f ,%f ,%f", &v[0], &v[1], &v[2]);
    // sscanf answers EOF, a negative value, for empty text; callers expect a count from 0.
    return n < 0 ? 0 : n;
}

}  // namespace

bool ReadXmlVector3(const XmlNode* element, Vector3* out) {
    float v[4] = {0, 0, 0, 0};
    const int n = ScanFloats(element, v, 3);
    *out = Vector3(v[0], v[1], v[2], 1.0f);
    return n >= 2;
}

bool ReadXmlVector4(const XmlNode* element, Vector3* out) {
    float v[4] = {0, 0, 0, 0};
    const int n = ScanFloats(element, v, 4);
    *out = Vector3(v[0], v[1], v[2], n >= 4 ? v[3] : 1.0f);
    return n >= 2;
}

int CountXmlFloats(const XmlNode* element) {
    float v[4] = {0, 0, 0, 0};
    return ScanFloats(element, v, 4);
}

bool ReadXmlDirection(const XmlNode* element, Vector3* out) {
    float v[4] = {0, 0, 0, 0};
    const int n = ScanFloats(element, v, 3);
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // The negated comparison also refuses NaN, and the finite test refuses squares that overflow.
    // "3,0,4" has length 5 and becomes (0.6, 0, 0.8).
    if (!(length > 0.0f) || !std::isfinite(length)) return false;
    *out = Vector3(v[0] / length, v[1] / length, v[2] / length, 0.0f);
    return n == 3;
}

bool ReadXmlColour(const XmlNode* element, Vector3* out) {
    float v[4] = {0, 0, 0, 0};
    const int n = ScanFloats(element, v, 4);
    *out = Vector3(v[0], v[1], v[2], n == 3 ? 1.0f : v[3]);
    return n >= 3;
}

bool ReadXmlColourBytes(const XmlNode* element, uint8_t out[4]) {
    const char* text = element != nullptr ? element->NodeValue() : nullptr;
    int v[4] = {0, 0, 0, 0};
    int n = text != nullptr ? std::sscanf(text, "%d ,%d ,%d ,%d", &v[0], &v[1], &v[2], &v[3]) : 0;
    if (n < 0) n = 0;
    if (n == 3) v[3] = 0x80;
    // Numbers wrap rather than clamp: 256 becomes 0 and -1 becomes 255.
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(v[i] & 0xFF);
    return n >= 3;
}
