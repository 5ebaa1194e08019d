#pragma once
// Compiled XML documents, read in place. A document is loaded whole; parsing
// turns the string indices of its names into arena offsets once (so the
// buffer must lie in the arena: main-heap memory does) and checks every
// record, so that walking it afterwards can never leave the buffer. The
// layout is in core/XmlFormat.h.
#include <cstddef>
#include <cstdint>

#include "core/Vector3.h"

class XmlNodeList;

// One record of a loaded document: an element or an attribute. Nodes are
// never made; the reader hands out pointers into the document, valid while it
// lives. Element look-ups skip attributes and attribute look-ups skip
// elements.
class XmlNode {
public:
    XmlNode(const XmlNode&) = delete;
    XmlNode& operator=(const XmlNode&) = delete;

    // A node with no name, no siblings and no value.
    static XmlNode* Empty();

    const char* NodeName() const;
    XmlNode* FirstChild() const;
    XmlNode* NextSibling() const;
    bool HasChildNodes() const;
    // These append to the list and return how many nodes they appended.
    int ChildNodes(XmlNodeList& list) const;
    int SelectNodes(const char* pattern, XmlNodeList& list) const;

    // The first child element whose name matches the pattern (XmlMatchName).
    XmlNode* SelectSingleNode(const char* pattern) const;
    // The first child element matching elementPattern that has the attribute
    // and whose attribute text matches valuePattern. A value stored as a
    // number or a block has no text and matches nothing.
    XmlNode* SelectNodeByAttribute(const char* elementPattern, const char* attribute,
                                   const char* valuePattern) const;

    // Attribute by name, compared without regard to case.
    XmlNode* GetAttribute(const char* name) const;
    XmlNode* FindAttribute(const char* name) const { return GetAttribute(name); }
    // On an attribute node: the value's address (null when it has none), and
    // the value as a number. A number stored as an integer or a float is read
    // without conversion; text is read as the C library would; anything else
    // reads 0. A stored number asked for as text gives its decimal form in a
    // small per-thread ring of eight: copy it to keep it.
    const char* AttributeValue() const;
    int AttributeIntValue() const;
    float AttributeFloatValue() const;

    // An element's own value; the empty text when it has none; a stored
    // number's decimal form as for AttributeValue.
    const char* NodeValue() const;
    const char* NodeStringValue() const { return NodeValue(); }
    int NodeIntValue() const;
    float NodeFloatValue() const;
    // Children "X", "Y" and "Z" (any case) through NodeFloatValue; a missing
    // one reads 0. The fourth component is 1.
    Vector3 NodeVector3Value() const;
    // A value block stored at byte 8 (a count, then the items); its reader
    // knows what the items are.
    const void* NodeArrayValue() const { return ValueBlock(); }
    const void* NodeListValue() const { return ValueBlock(); }
    const void* NodeBlobValue() const { return ValueBlock(); }

private:
    XmlNode() = default;
    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(this); }
    const void* ValueBlock() const;
    const uint8_t* ElementValue() const;

    uint8_t m_head[8];
};

// The nodes that a selection found, in document order. A circular doubly
// linked list of cells with a reading cursor.
class XmlNodeList {
public:
    XmlNodeList() = default;
    ~XmlNodeList();
    XmlNodeList(const XmlNodeList&) = delete;
    XmlNodeList& operator=(const XmlNodeList&) = delete;

    void Add(XmlNode* node);
    void Clear();
    int Count() const { return m_count; }
    // The node at the cursor, advancing it; null once every node was read.
    XmlNode* NextNode();
    // The cursor goes back to the first node.
    void Reset() { m_cursor = m_first; }
    // Null when the index is negative or not below the count.
    XmlNode* Item(int index) const;

private:
    // Cells are small blocks.
    struct Cell {
        Cell* next;
        Cell* prev;
        XmlNode* node;
    };
    Cell* m_first = nullptr;
    Cell* m_last = nullptr;
    Cell* m_cursor = nullptr;
    int m_count = 0;
};

class XmlFile {
public:
    XmlFile() = default;
    // Loads the compiled twin of the named document; the flag is unused.
    explicit XmlFile(const char* path, bool unused = false);
    virtual ~XmlFile();
    XmlFile(const XmlFile&) = delete;
    XmlFile& operator=(const XmlFile&) = delete;

    // Reads the ".cml" file of a ".xml" name whole and parses it; the
    // document owns the buffer. A file that cannot be read, or is corrupt,
    // stops the program naming the file.
    void Load(const char* path);
    void Unload();
    // Parses a document lying in the caller's buffer, which must stay alive
    // and is not released. The name is for messages. The buffer is rewritten
    // in place, so it can be parsed once.
    void Attach(void* buffer, uint32_t size, const char* name);
    void Parse(void* buffer, uint32_t size, const char* name) { Attach(buffer, size, name); }

    XmlNode* RootNode() const { return m_root; }
    bool OwnsBuffer() const { return m_ownsBuffer; }

private:
    void ParseBuffer(const char* name);

    uint8_t* m_buffer = nullptr;
    uint32_t m_size = 0;
    uint8_t* m_strings = nullptr;  // the string count, then the fixed-up words
    XmlNode* m_root = nullptr;
    bool m_ownsBuffer = false;
};

// The name of the file that holds a document: the character after the last
// '.' becomes 'c' (settings.xml -> settings.cml). A path without a dot, or
// ending in one, is kept. False when the result does not fit.
bool XmlCompiledName(const char* path, char* out, size_t outSize);

// Element-name patterns: '?' is any one character, [a-z] a range, '*' any
// run. Case matters, except while '*' looks ahead for the next segment.
bool XmlMatchName(const char* name, const char* pattern);
