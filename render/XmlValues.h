#pragma once
// Readers that turn an element's text into vectors and colours. Each returns
// false, leaving its output as it was, when the text holds fewer numbers
// than it needs (three for vectors and directions, four for four-vectors,
// three for colours); the caller names its document and element.
#include <cstdint>

#include "core/Vector3.h"

class XmlNode;

// "x,y,z" -> (x, y, z, 1).
bool ReadXmlVector3(const XmlNode* element, Vector3* out);
// "x,y,z,w" -> (x, y, z, w).
bool ReadXmlVector4(const XmlNode* element, Vector3* out);
// "x, y, z" -> (x, y, z, 0) over its length; a zero vector is refused.
bool ReadXmlDirection(const XmlNode* element, Vector3* out);
// "r, g, b[, a]" -> (r, g, b, a), a = 1 when three numbers are given.
bool ReadXmlColour(const XmlNode* element, Vector3* out);
// "r, g, b[, a]" -> four bytes, each the low 8 bits of its number; a = 0x80
// when three are given.
bool ReadXmlColourBytes(const XmlNode* element, uint8_t out[4]);
