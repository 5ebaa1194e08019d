/*
 * Reads camera settings from an XML element: single values by child name, with the caller's
 * fallback when the child is absent, and lists from either child elements or a binary block.
 * Floats tries the block first and Vectors the children first, but a block is read only from an
 * element without child nodes, so the two forms never mix.
 */
#include "camera/camera/CameraXml.h"

#include <cstdint>
#include <cstring>

#include "core/Xml.h"

namespace CameraXml {

namespace {

// Built byte by byte, so the result depends on neither the host's byte order nor the pointer's
// alignment.
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

float LeFloat(const uint8_t* p) {
    const uint32_t bits = Le32(p);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// A block's floats; no block, or an implausible count, gives none.
std::vector<float> BlockFloats(const XmlNode& element) {
    std::vector<float> out;
    if (element.HasChildNodes()) return out;
    const auto* block = static_cast<const uint8_t*>(element.NodeListValue());
    if (block == nullptr) return out;
    const uint32_t count = Le32(block);
    if (count > 4096) return out;
    // The block is a 4-byte count followed by the floats, so float 2 starts at byte 12.
    for (uint32_t i = 0; i < count; ++i) out.push_back(LeFloat(block + 4 + 4 * i));
    return out;
}

}  // namespace

const XmlNode* Child(const XmlNode& element, const char* name) { return element.SelectSingleNode(name); }

bool Has(const XmlNode& element, const char* name) { return Child(element, name) != nullptr; }

float Float(const XmlNode& element, const char* name, float fallback) {
    const XmlNode* c = Child(element, name);
    return c ? c->NodeFloatValue() : fallback;
}

int Int(const XmlNode& element, const char* name, int fallback) {
    const XmlNode* c = Child(element, name);
    return c ? c->NodeIntValue() : fallback;
}

Vector3 Vec(const XmlNode& element, const char* name, const Vector3& fallback) {
    const XmlNode* c = Child(element, name);
    if (c == nullptr) return fallback;
    const Vector3 v = c->NodeVector3Value();
    // The node supplies only x, y and z; w comes from the fallback, which is how Point gets its 1.
    return Vector3(v.x, v.y, v.z, fallback.w);
}

Vector3 Point(const XmlNode& element, const char* name, const Vector3& fallback) {
    return Vec(element, name, Vector3(fallback.x, fallback.y, fallback.z, 1.0f));
}

int IntAttribute(const XmlNode& element, const char* name, int fallback) {
    const XmlNode* a = element.GetAttribute(name);
    return a ? a->AttributeIntValue() : fallback;
}

std::vector<float> Floats(const XmlNode& element) {
    std::vector<float> out = BlockFloats(element);
    if (!out.empty()) return out;
    // Children without a name are skipped, so they add no stray values.
    for (const XmlNode* c = element.FirstChild(); c != nullptr; c = c->NextSibling())
        if (c->NodeName() != nullptr && c->NodeName()[0] != '\0') out.push_back(c->NodeFloatValue());
    return out;
}

std::vector<Vector3> Vectors(const XmlNode& element) {
    std::vector<Vector3> out;
    for (const XmlNode* c = element.FirstChild(); c != nullptr; c = c->NextSibling()) {
        const Vector3 v = c->NodeVector3Value();
        out.push_back(Vector3(v.x, v.y, v.z, 1.0f));
    }
    if (!out.empty()) return out;
    const std::vector<float> f = BlockFloats(element);
    // Takes whole triples only: 7 floats give two points and the last float is dropped.
    for (size_t i = 0; i + 2 < f.size(); i += 3) out.push_back(Vector3(f[i], f[i + 1], f[i + 2], 1.0f));
    return out;
}

std::vector<Vector3> VectorsNamed(const XmlNode& element, const char* name) {
    std::vector<Vector3> out;
    XmlNodeList list;
    element.SelectNodes(name, list);
    while (XmlNode* c = list.NextNode()) {
        const Vector3 v = c->NodeVector3Value();
        out.push_back(Vector3(v.x, v.y, v.z, 1.0f));
    }
    return out;
}

}  // namespace CameraXml
