/*
 * Reads points from the POSITION text of document nodes.
 */
#include "menu/graphics/MenuGraphicTypes.h"

#include <cstdio>

#include "core/Xml.h"

bool NDCPoint::Read(XmlNode* node) {
    XmlNode* position = node != nullptr ? node->SelectSingleNode("POSITION") : nullptr;
    if (position == nullptr) return false;
    // Parsing goes into locals first, so text such as "0.5", which yields only one number, leaves
    // the point untouched.
    float px = 0.0f, py = 0.0f, pz = 0.0f;
    if (std::sscanf(position->NodeValue(), "%f,%f,%f", &px, &py, &pz) < 2) return false;
    x = px;
    y = py;
    return true;
}

bool NDCPoint::Read(XmlNode* node, const char* child) {
    return node != nullptr && Read(node->SelectSingleNode(child));
}
