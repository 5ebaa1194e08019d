/*
 * Turns a tree of XmlWriterNode values into the bytes of one compiled document. The factories at
 * the top encode each value as it will be stored, and Attr and Child join the nodes. Writer then
 * walks the tree twice: once to collect the names, because the string table precedes the records,
 * and once to emit the records depth first. Sibling offsets are patched in after a whole subtree
 * has been written. Positions are measured from where the document starts, so the output vector
 * may already hold other bytes.
 */
#include "core/XmlWriter.h"

#include <cstring>
#include <map>

#include "core/XmlFormat.h"
#include "platform/ByteOrder.h"

using namespace xmlformat;

// The type stays kValueNone and the value empty, which is the only state in which WriteRecord
// accepts attributes or children. The other factories start from this node.
XmlWriterNode XmlWriterNode::Element(std::string name) {
    XmlWriterNode n;
    n.name = std::move(name);
    return n;
}

XmlWriterNode XmlWriterNode::Text(std::string name, const std::string& text) {
    XmlWriterNode n = Element(std::move(name));
    n.type = kValueText;
    n.value.assign(text.begin(), text.end());
    return n;
}

XmlWriterNode XmlWriterNode::Int(std::string name, int32_t v) {
    XmlWriterNode n = Element(std::move(name));
    n.type = kValueInt;
    n.value.resize(4);
    platform::WriteS32LE(n.value.data(), v);
    return n;
}

XmlWriterNode XmlWriterNode::Float(std::string name, float v) {
    XmlWriterNode n = Element(std::move(name));
    n.type = kValueFloat;
    n.value.resize(4);
    platform::WriteF32LE(n.value.data(), v);
    return n;
}

// The count is stored ahead of the data and excludes itself: 3 bytes give a value of 7, which the
// closing NUL in WriteRecord brings to 8.
XmlWriterNode XmlWriterNode::Bytes(std::string name, const std::vector<uint8_t>& bytes) {
    XmlWriterNode n = Element(std::move(name));
    n.type = kValueBytes;
    n.value.resize(4);
    platform::WriteU32LE(n.value.data(), static_cast<uint32_t>(bytes.size()));
    n.value.insert(n.value.end(), bytes.begin(), bytes.end());
    return n;
}

// The count is in items, not bytes: 2 words give a count of 2 and a value of 12 bytes.
XmlWriterNode XmlWriterNode::Words(std::string name, const std::vector<uint32_t>& words) {
    XmlWriterNode n = Element(std::move(name));
    n.type = kValueWords;
    n.value.resize(4 + 4 * words.size());
    platform::WriteU32LE(n.value.data(), static_cast<uint32_t>(words.size()));
    for (size_t i = 0; i < words.size(); ++i) platform::WriteU32LE(n.value.data() + 4 + 4 * i, words[i]);
    return n;
}

// Nothing is checked here; a node that also has a value is refused when it is written. Returning
// the node lets calls be chained.
XmlWriterNode& XmlWriterNode::Attr(XmlWriterNode attribute) {
    attributes.push_back(std::move(attribute));
    return *this;
}

XmlWriterNode& XmlWriterNode::Child(XmlWriterNode child) {
    children.push_back(std::move(child));
    return *this;
}

namespace {

// Good for one document, as the name index is never cleared. m_names points at strings inside the
// tree, so the tree must stay unchanged until Write returns.
class Writer {
public:
    Writer(std::vector<uint8_t>& out, std::string& error) : m_out(out), m_error(error) {}

    // With the names "a" and "bc" the table ends at 20 + 8 = 28, the names at 33, and padding puts
    // the root at 36.
    bool Write(const XmlWriterNode& root) {
        m_start = m_out.size();
        CollectNames(root);
        m_out.resize(m_start + kStringTableOffset + 4 * m_names.size(), 0);
        std::memcpy(&m_out[m_start], kMagic, 4);
        platform::WriteU32LE(&m_out[m_start + kStringCountOffset], static_cast<uint32_t>(m_names.size()));
        for (const std::string* n : m_names) m_out.insert(m_out.end(), n->c_str(), n->c_str() + n->size() + 1);
        Pad();
        const size_t rootAt = m_out.size();
        if (!WriteRecord(root, false)) return false;
        // No parent chain contains the root, so LinkChain never marks it as last.
        m_out[rootAt + 6] = kLastSibling;
        platform::WriteU32LE(&m_out[m_start + 4], static_cast<uint32_t>(m_out.size() - m_start));
        return true;
    }

private:
    void CollectNames(const XmlWriterNode& n) {
        // The index is the table's size before insertion, so it equals the position the name is
        // pushed to. A repeated name fails to insert and shares the first one's index.
        if (m_index.emplace(n.name, static_cast<uint32_t>(m_names.size())).second) m_names.push_back(&n.name);
        for (const XmlWriterNode& a : n.attributes) CollectNames(a);
        for (const XmlWriterNode& c : n.children) CollectNames(c);
    }

    void Pad() {
        while ((m_out.size() - m_start) % 4 != 0) m_out.push_back(0);
    }

    std::string Where(const XmlWriterNode& n) const {
        std::string s = "element <" + n.name + ">";
        if (n.line > 0) s += " at line " + std::to_string(n.line);
        return s;
    }

    // Writes the record and its subtree; its sibling offset is set by the
    // caller once the next sibling's place is known.
    bool WriteRecord(const XmlWriterNode& n, bool attribute) {
        const bool inner = !n.attributes.empty() || !n.children.empty();
        if (inner && n.type != kValueNone) {
            m_error = Where(n) + " has a value together with attributes or children";
            return false;
        }
        if (attribute && inner) {
            m_error = "attribute " + n.name + (n.line > 0 ? " at line " + std::to_string(n.line) : std::string()) +
                      " has attributes or children";
            return false;
        }
        // Kept as an index because writing the subtree grows the vector and would invalidate a
        // pointer.
        const size_t at = m_out.size();
        m_out.resize(at + 8, 0);
        platform::WriteU32LE(&m_out[at], m_index.at(n.name));
        uint8_t typeByte = n.type & kTypeMask;
        if (!n.attributes.empty()) typeByte |= kHasAttributes;
        if (!n.children.empty()) typeByte |= kHasChildren;
        if (attribute) typeByte |= kIsAttribute;
        m_out[at + 7] = typeByte;
        if (inner) {
            m_out.resize(at + kInnerOffset, 0);
            // Attributes and children form one sibling chain, attributes first; only the type byte
            // tells them apart.
            std::vector<size_t> chain;
            for (const XmlWriterNode& a : n.attributes) {
                chain.push_back(m_out.size());
                if (!WriteRecord(a, true)) return false;
            }
            for (const XmlWriterNode& c : n.children) {
                chain.push_back(m_out.size());
                if (!WriteRecord(c, false)) return false;
            }
            return LinkChain(n, chain);
        }
        if (n.type != kValueNone) {
            m_out.insert(m_out.end(), n.value.begin(), n.value.end());
            // Texts and blocks end in a NUL, so a text reader stops inside.
            if (n.type != kValueInt && n.type != kValueFloat) m_out.push_back(0);
        }
        Pad();
        return true;
    }

    // Runs once all siblings are in place. An offset of 0x12344 is stored as 0x2344 in the low
    // word and 0x01 in byte 6. Staying below 2^23 keeps bit 7 of that byte clear, so an offset
    // can't be taken for the last-sibling flag.
    bool LinkChain(const XmlWriterNode& parent, const std::vector<size_t>& chain) {
        for (size_t i = 0; i < chain.size(); ++i) {
            uint8_t* r = &m_out[chain[i]];
            if (i + 1 == chain.size()) {
                r[6] = kLastSibling;
                continue;
            }
            size_t offset = chain[i + 1] - chain[i];
            if (offset >= kSiblingLimit) {
                m_error = "a child of " + Where(parent) + " needs a sibling offset of 2^23 bytes or more";
                return false;
            }
            platform::WriteU16LE(r + 4, static_cast<uint16_t>(offset));
            r[6] = static_cast<uint8_t>(offset >> 16);
        }
        return true;
    }

    std::vector<uint8_t>& m_out;
    std::string& m_error;
    size_t m_start = 0;
    std::map<std::string, uint32_t> m_index;
    std::vector<const std::string*> m_names;
};

}  // namespace

bool XmlWriteDocument(const XmlWriterNode& root, std::vector<uint8_t>& out, std::string& error) {
    const size_t start = out.size();
    Writer writer(out, error);
    if (writer.Write(root)) return true;
    // Drops the partial document, leaving what the caller had in the vector before.
    out.resize(start);
    return false;
}
