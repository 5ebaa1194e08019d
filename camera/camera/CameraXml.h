#pragma once
// Reading the settings of a camera part from its element: a missing child
// gives the default.
#include <vector>

#include "core/Vector3.h"

class XmlNode;

namespace CameraXml {

const XmlNode* Child(const XmlNode& element, const char* name);
bool Has(const XmlNode& element, const char* name);
float Float(const XmlNode& element, const char* name, float fallback);
int Int(const XmlNode& element, const char* name, int fallback);
// Children X, Y and Z of the named child.
Vector3 Vec(const XmlNode& element, const char* name, const Vector3& fallback = Vector3());
Vector3 Point(const XmlNode& element, const char* name, const Vector3& fallback = Vector3(0.0f, 0.0f, 0.0f, 1.0f));
// An int attribute, or the fallback.
int IntAttribute(const XmlNode& element, const char* name, int fallback);
// A list of numbers: the element's value block of floats, else its
// children's values in order.
std::vector<float> Floats(const XmlNode& element);
// A list of vectors: the children read as vectors, else a float block three
// at a time.
std::vector<Vector3> Vectors(const XmlNode& element);
// The children of `element` named `name`, each read as a vector.
std::vector<Vector3> VectorsNamed(const XmlNode& element, const char* name);

}  // namespace CameraXml
