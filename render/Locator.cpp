/*
 * Reads a LOCATOR element into three flat arrays of words, all within the constructor. Named
 * gathers the children of one name, Count reads and checks NUM, and ReadWords parses each child
 * into its place. The arrays are filled with kUnset before any parsing, which is how words missing
 * from the text stay recognisable.
 */
#include "render/Locator.h"

#include <cstdio>
#include <cstring>

#include "core/CrashScreen.h"
#include "core/Xml.h"

namespace {

// Looks at direct children only and keeps document order, which sets the index of each point, row
// and record.
std::vector<const XmlNode*> Named(const XmlNode* element, const char* name) {
    std::vector<const XmlNode*> out;
    for (const XmlNode* n = element->FirstChild(); n != nullptr; n = n->NextSibling())
        if (std::strcmp(n->NodeName(), name) == 0) out.push_back(n);
    return out;
}

// The words of the text into out; those it leaves out stay as they are.
void ReadWords(const XmlNode* node, uint32_t* out, int count) {
    unsigned v[8];
    const int n = count == 8 ? std::sscanf(node->NodeValue(), " %x , %x , %x , %x , %x , %x , %x , %x ", &v[0], &v[1],
                                           &v[2], &v[3], &v[4], &v[5], &v[6], &v[7])
                             : std::sscanf(node->NodeValue(), " %x , %x , %x ", &v[0], &v[1], &v[2]);
    // sscanf returns how many words it converted, or a negative number for empty text, which
    // copies nothing. With count 3, "3F800000 , 40000000" sets two words and leaves the third.
    for (int i = 0; i < n && i < count; ++i) out[i] = v[i];
}

int Count(const XmlNode* element, const char* what, const char* label, const char* document) {
    const XmlNode* num = element->SelectSingleNode("NUM");
    // The checks rely on FatalErrorf not returning, since num is used straight after.
    if (num == nullptr) FatalErrorf("%s: LOCATOR %s has %s but no NUM", document, label, what);
    const int n = num->NodeIntValue();
    if (n < 0 || n > 65535) FatalErrorf("%s: LOCATOR %s: NUM %d is out of range", document, label, n);
    return n;
}

}  // namespace

Locator::Locator(const XmlNode* element, const char* document) {
    const XmlNode* label = element->SelectSingleNode("LABEL");
    if (label == nullptr) FatalErrorf("%s: a LOCATOR has no LABEL", document);
    // The array has 33 zeroed bytes, so a label cut at 32 still ends in a zero.
    std::strncpy(m_label, label->NodeValue(), 32);
    const std::vector<const XmlNode*> pth = Named(element, "PTH");
    if (!pth.empty()) {
        const size_t n = static_cast<size_t>(Count(element, "PTH", m_label, document));
        // With NUM 2, two children are points, eight are two frames, and five match neither test.
        if (pth.size() == n) {
            m_points.assign(4 * n, kUnset);
            for (size_t i = 0; i < n; ++i) ReadWords(pth[i], &m_points[4 * i], 3);
        } else if (pth.size() == 4 * n) {
            m_frames.assign(16 * n, kUnset);
            for (size_t i = 0; i < 4 * n; ++i) ReadWords(pth[i], &m_frames[4 * i], 3);
        }
    }
    const std::vector<const XmlNode*> ptvh = Named(element, "PTVH");
    if (!ptvh.empty()) {
        const size_t n = static_cast<size_t>(Count(element, "PTVH", m_label, document));
        // Sized by NUM, not by the children found, so records without a child stay wholly kUnset.
        m_records.assign(8 * n, kUnset);
        for (size_t i = 0; i < n && i < ptvh.size(); ++i) ReadWords(ptvh[i], &m_records[8 * i], 8);
    }
}

float Locator::AsFloat(uint32_t word) {
    float f;
    // Copying the bytes keeps the bit pattern: 0x3F800000 gives 1.0.
    std::memcpy(&f, &word, sizeof f);
    return f;
}
