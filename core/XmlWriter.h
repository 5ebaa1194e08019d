#pragma once
// Writes compiled XML documents (layout in core/XmlFormat.h) from a tree held
// in memory. The XML compiler and the tests build documents with it.
#include <cstdint>
#include <string>
#include <vector>

struct XmlWriterNode {
    std::string name;
    uint8_t type = 1;            // an xmlformat::kValue* code
    std::vector<uint8_t> value;  // the stored bytes, without the NUL of a text
    std::vector<XmlWriterNode> attributes;
    std::vector<XmlWriterNode> children;
    int line = 0;  // source line, for messages; 0 when none

    static XmlWriterNode Element(std::string name);
    static XmlWriterNode Text(std::string name, const std::string& text);
    static XmlWriterNode Int(std::string name, int32_t v);
    static XmlWriterNode Float(std::string name, float v);
    // A value block: a 32-bit count, then the bytes or the 32-bit items.
    static XmlWriterNode Bytes(std::string name, const std::vector<uint8_t>& bytes);
    static XmlWriterNode Words(std::string name, const std::vector<uint32_t>& words);

    XmlWriterNode& Attr(XmlWriterNode attribute);
    XmlWriterNode& Child(XmlWriterNode child);
};

// Appends the compiled document to out. False, with a message naming the
// element (and its line when known), when an element has a value together
// with attributes or children, an attribute has attributes or children, or a
// sibling offset would need 2^23 bytes or more.
bool XmlWriteDocument(const XmlWriterNode& root, std::vector<uint8_t>& out, std::string& error);
