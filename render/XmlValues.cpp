#include "render/XmlValues.h"

#include <cmath>
#include <cstdio>

#include "core/Xml.h"

namespace {

const char* Text(const XmlNode* element) { return element != nullptr ? element->NodeValue() : nullptr; }

}  // namespace

bool ReadXmlVector3(const XmlNode* element, Vector3* out) {
    const char* text = Text(element);
    float x = 0, y = 0, z = 0;
    if (text == nullptr || std::sscanf(text, "%f ,%f ,%f", &x, &y, &z) != 3) return false;
    *out = Vector3(x, y, z, 1.0f);
    return true;
}

bool ReadXmlVector4(const XmlNode* element, Vector3* out) {
    const char* text = Text(element);
    float x = 0, y = 0, z = 0, w = 0;
    if (text == nullptr || std::sscanf(text, "%f ,%f ,%f ,%f", &x, &y, &z, &w) != 4) return false;
    *out = Vector3(x, y, z, w);
    return true;
}

bool ReadXmlDirection(const XmlNode* element, Vector3* out) {
    const char* text = Text(element);
    float x = 0, y = 0, z = 0;
    if (text == nullptr || std::sscanf(text, "%f ,%f ,%f", &x, &y, &z) != 3) return false;
    const float length = std::sqrt(x * x + y * y + z * z);
    if (!(length > 0.0f) || !std::isfinite(length)) return false;
    *out = Vector3(x / length, y / length, z / length, 0.0f);
    return true;
}

bool ReadXmlColour(const XmlNode* element, Vector3* out) {
    const char* text = Text(element);
    float r = 0, g = 0, b = 0, a = 1.0f;
    const int n = text != nullptr ? std::sscanf(text, "%f ,%f ,%f ,%f", &r, &g, &b, &a) : 0;
    if (n < 3) return false;
    if (n == 3) a = 1.0f;
    *out = Vector3(r, g, b, a);
    return true;
}

bool ReadXmlColourBytes(const XmlNode* element, uint8_t out[4]) {
    const char* text = Text(element);
    int v[4] = {0, 0, 0, 0x80};
    const int n = text != nullptr ? std::sscanf(text, "%d ,%d ,%d ,%d", &v[0], &v[1], &v[2], &v[3]) : 0;
    if (n < 3) return false;
    if (n == 3) v[3] = 0x80;
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(v[i] & 0xFF);
    return true;
}
