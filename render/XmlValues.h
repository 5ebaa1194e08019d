#pragma once
// Readers that turn an element's text into vectors and colours. A component
// the text leaves out is 0.0 (a vector's w is 1 and a colour's alpha has its
// default only where the rules below say so). Each answers false when the
// text holds fewer numbers than it needs (two for vectors, three for
// directions and colours), or no element is given; the output is then still
// written with the numbers read, so that a caller which accepts short text
// gets zeros rather than whatever was there. Callers that need the numbers
// name their document and element.
#include <cstdint>

#include "core/Vector3.h"

class XmlNode;

// "x,y,z" -> (x, y, z, 1); "x,y" -> (x, y, 0, 1).
bool ReadXmlVector3(const XmlNode* element, Vector3* out);
// "x,y,z,w" -> (x, y, z, w); z = 0 with fewer than three numbers, w = 1
// with fewer than four.
bool ReadXmlVector4(const XmlNode* element, Vector3* out);
// How many numbers (up to four, comma-separated) the text holds: for
// readers that must refuse short text rather than fill it.
int CountXmlFloats(const XmlNode* element);
// "x, y, z" -> (x, y, z, 0) over its length; a zero vector is refused and
// leaves the output as it was.
bool ReadXmlDirection(const XmlNode* element, Vector3* out);
// "r, g, b[, a]" -> (r, g, b, a), a = 1 when three numbers are given.
bool ReadXmlColour(const XmlNode* element, Vector3* out);
// "r, g, b[, a]" -> four bytes, each the low 8 bits of its number; a = 0x80
// when three are given.
bool ReadXmlColourBytes(const XmlNode* element, uint8_t out[4]);
