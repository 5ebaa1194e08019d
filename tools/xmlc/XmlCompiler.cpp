/*
 * Compiles XML text into the bytes that XmlWriteDocument makes from a tree of XmlWriterNode.
 * CompileFile reads the source and hands its folder to CompileText, which runs one Compiler:
 * pugixml parses the text, expat checks it again, Convert walks the elements recursively and
 * SetValue gives a leaf its typed value. Attributes with the xmlc: prefix steer the conversion and
 * do not reach the tree. A failure inside Convert stops the whole walk; its message waits in
 * m_error until Run passes it to the caller.
 */
#include "tools/xmlc/XmlCompiler.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <expat.h>
#include <fstream>
#include <iterator>
#include <pugixml.hpp>
#include <set>

#include "core/XmlFormat.h"
#include "core/XmlWriter.h"

namespace xmlc {
namespace {

constexpr const char* kPrefix = "xmlc:";

bool ReadWholeFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Commas and white space both separate, and a run of them gives no empty token: "1, 2,,3" yields
// 1, 2 and 3. The space added to the text flushes the last token.
std::vector<std::string> Tokens(const std::string& text) {
    std::vector<std::string> out;
    std::string t;
    for (char c : text + " ") {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',') {
            if (!t.empty()) out.push_back(t);
            t.clear();
        } else {
            t += c;
        }
    }
    return out;
}

// Exactly one token must be present, so empty text and "1 2" both fail. The base is fixed at 10:
// "010" is ten and "0x10" is refused.
bool ParseInt(const std::string& text, int32_t& v) {
    std::vector<std::string> t = Tokens(text);
    if (t.size() != 1) return false;
    errno = 0;
    char* end = nullptr;
    long long x = std::strtoll(t[0].c_str(), &end, 10);
    // errno catches what overflows long long, the range test what overflows 32 bits, and the end
    // test trailing characters such as the x in "5x".
    if (errno != 0 || *end != '\0' || x < INT32_MIN || x > INT32_MAX) return false;
    v = static_cast<int32_t>(x);
    return true;
}

bool ParseFloat(const std::string& text, float& v) {
    std::vector<std::string> t = Tokens(text);
    if (t.size() != 1) return false;
    char* end = nullptr;
    v = std::strtof(t[0].c_str(), &end);
    // The finite test turns away "inf" and "nan" as well as numbers too large for a float, which
    // strtof returns as infinity.
    return *end == '\0' && std::isfinite(v);
}

// A word of a list: a decimal integer, a 0x hexadecimal word or a float
// when floats is set.
bool ParseWord(const std::string& token, bool floats, uint32_t& w) {
    char* end = nullptr;
    errno = 0;
    if (floats) {
        float f = std::strtof(token.c_str(), &end);
        if (*end != '\0' || !std::isfinite(f)) return false;
        // Keeps the bit pattern, so 1.0 becomes 0x3F800000 and fits the same word list as
        // integers.
        std::memcpy(&w, &f, 4);
        return true;
    }
    if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
        unsigned long long x = std::strtoull(token.c_str() + 2, &end, 16);
        if (errno != 0 || *end != '\0' || x > 0xFFFFFFFFull) return false;
        w = static_cast<uint32_t>(x);
        return true;
    }
    long long x = std::strtoll(token.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || x < INT32_MIN || x > INT32_MAX) return false;
    // A decimal word is signed: -1 becomes 0xFFFFFFFF, while 4294967295 is out of range and has to
    // be written in hexadecimal.
    w = static_cast<uint32_t>(static_cast<int32_t>(x));
    return true;
}

bool ParseHex(const std::string& text, std::vector<uint8_t>& bytes) {
    std::string digits;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        digits += c;
    }
    // White space is dropped before pairing, so "0A 1 2" gives 0A and 12. An odd digit count
    // fails; no digits at all give an empty run and succeed.
    if (digits.size() % 2 != 0) return false;
    for (size_t i = 0; i < digits.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return true;
}

// A path below the source's folder: not absolute and without "..".
bool SafeRelativePath(const std::string& path) {
    if (path.empty() || path[0] == '/' || path[0] == '\\') return false;
    std::string part;
    // Whole parts are compared, so "a/../b" is refused and "a..b" passes. The added slash puts the
    // last part through the same test.
    for (char c : path + "/") {
        if (c == '/' || c == '\\') {
            if (part == "..") return false;
            part.clear();
        } else {
            part += c;
        }
    }
    return true;
}

class Compiler {
public:
    Compiler(const std::string& text, const std::string& sourceName, const std::string& baseDir)
        : m_text(text), m_source(sourceName), m_baseDir(baseDir) {
        m_lineStarts.push_back(0);
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n') m_lineStarts.push_back(i + 1);
    }

    bool Run(std::vector<uint8_t>& out, std::string& error) {
        pugi::xml_document doc;
        // Under parse_default pugixml leaves out comments and text made only of white space, so
        // indentation between children does not count as text in Convert.
        pugi::xml_parse_result parsed = doc.load_buffer(m_text.data(), m_text.size(), pugi::parse_default);
        if (!parsed) {
            error = Where(parsed.offset) + parsed.description();
            return false;
        }
        // The tree reader is lenient (a comment holding "--", a repeated
        // attribute, an undeclared entity pass): a document other XML tools
        // refuse is refused here too.
        if (!WellFormed(error)) return false;
        pugi::xml_node root = doc.document_element();
        if (!root) {
            error = m_source + ": no root element";
            return false;
        }
        XmlWriterNode tree;
        if (!Convert(root, tree)) {
            error = m_error;
            return false;
        }
        std::string writerError;
        if (!XmlWriteDocument(tree, out, writerError)) {
            error = m_source + ": " + writerError;
            return false;
        }
        return true;
    }

private:
    bool WellFormed(std::string& error) const {
        XML_Parser parser = XML_ParserCreate(nullptr);
        if (!parser) {
            error = m_source + ": out of memory";
            return false;
        }
        // XML_Parse takes its length as an int, hence pieces of at most 2^30 bytes. The piece that
        // reaches the end of the text carries the final flag, without which expat would not report
        // a document that stops short.
        constexpr size_t kChunk = size_t(1) << 30;
        bool ok = true;
        size_t at = 0;
        do {
            const size_t n = std::min(m_text.size() - at, kChunk);
            ok = XML_Parse(parser, m_text.data() + at, static_cast<int>(n), at + n == m_text.size()) !=
                 XML_STATUS_ERROR;
            at += n;
        } while (ok && at < m_text.size());
        if (!ok)
            error = m_source + ":" + std::to_string(XML_GetCurrentLineNumber(parser)) + ": not well-formed XML: " +
                    XML_ErrorString(XML_GetErrorCode(parser));
        XML_ParserFree(parser);
        return ok;
    }

    int Line(ptrdiff_t offset) const {
        if (offset < 0) return 0;
        auto it = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), static_cast<size_t>(offset));
        return static_cast<int>(it - m_lineStarts.begin());
    }

    std::string Where(ptrdiff_t offset) const { return m_source + ":" + std::to_string(Line(offset)) + ": "; }

    // Convert sets the name and line before anything can fail, since the message is built from
    // them. The constant false lets callers return the call itself.
    bool Fail(const XmlWriterNode& n, const std::string& message) {
        m_error = m_source + ":" + std::to_string(n.line) + ": element <" + n.name + "> " + message;
        return false;
    }

    bool Convert(pugi::xml_node e, XmlWriterNode& n) {
        n.name = e.name();
        n.line = Line(e.offset_debug());

        std::string type, file;
        std::set<std::string> intAttrs, floatAttrs;
        // A first pass gathers the xmlc: attributes, so they may stand before or after the ones
        // they describe.
        for (pugi::xml_attribute a : e.attributes()) {
            std::string name = a.name();
            if (name.rfind(kPrefix, 0) != 0) continue;
            std::string key = name.substr(std::strlen(kPrefix));
            if (key == "type") type = a.value();
            else if (key == "file") file = a.value();
            else if (key == "int") for (const std::string& t : Tokens(a.value())) intAttrs.insert(t);
            else if (key == "float") for (const std::string& t : Tokens(a.value())) floatAttrs.insert(t);
            else return Fail(n, "has an unknown attribute " + name);
        }
        for (pugi::xml_attribute a : e.attributes()) {
            std::string name = a.name();
            if (name.rfind(kPrefix, 0) == 0) continue;
            XmlWriterNode attr;
            // erase both asks whether the name is listed and strikes it off. With a and b listed
            // as integers and only a present, b is left over and is reported below as missing. A
            // name in both lists counts as an integer and then fails as a left-over float.
            if (intAttrs.erase(name) != 0) {
                int32_t v;
                if (!ParseInt(a.value(), v)) return Fail(n, "attribute " + name + " is not an integer");
                attr = XmlWriterNode::Int(name, v);
            } else if (floatAttrs.erase(name) != 0) {
                float v;
                if (!ParseFloat(a.value(), v)) return Fail(n, "attribute " + name + " is not a float");
                attr = XmlWriterNode::Float(name, v);
            } else {
                attr = XmlWriterNode::Text(name, a.value());
            }
            attr.line = n.line;
            n.attributes.push_back(std::move(attr));
        }
        if (!intAttrs.empty() || !floatAttrs.empty())
            return Fail(n, "has no attribute " + *(intAttrs.empty() ? floatAttrs : intAttrs).begin());

        bool hasText = false;
        std::string text;
        for (pugi::xml_node c : e.children()) {
            if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
                hasText = true;
                text += c.value();
            } else if (c.type() == pugi::node_element) {
                XmlWriterNode child;
                if (!Convert(c, child)) return false;
                n.children.push_back(std::move(child));
            }
        }
        const bool inner = !n.attributes.empty() || !n.children.empty();
        // Its value would sit where its first attribute or child starts.
        if (hasText && inner) return Fail(n, "has text together with attributes or children");
        if ((!type.empty() || !file.empty()) && inner)
            return Fail(n, "has a typed value together with attributes or children");
        return SetValue(n, type, file, hasText, text);
    }

    // Convert calls this last, and a type or file gets here only for an element without attributes
    // or children.
    bool SetValue(XmlWriterNode& n, const std::string& type, const std::string& file, bool hasText,
                  const std::string& text) {
        if (!file.empty()) {
            if (hasText) return Fail(n, "has text together with xmlc:file");
            if (!type.empty() && type != "bytes") return Fail(n, "has xmlc:file with a type other than bytes");
            if (!SafeRelativePath(file)) return Fail(n, "names a file outside the source's folder: " + file);
            std::string data;
            if (!ReadWholeFile(m_baseDir + "/" + file, data)) return Fail(n, "cannot read " + file);
            Keep(n, XmlWriterNode::Bytes(n.name, std::vector<uint8_t>(data.begin(), data.end())));
            return true;
        }
        if (type.empty() || type == "text") {
            // With no type and no text the node keeps its default value; the explicit type text
            // stores an empty string instead.
            if (hasText || type == "text") Keep(n, XmlWriterNode::Text(n.name, text));
            return true;
        }
        if (type == "int") {
            int32_t v;
            if (!ParseInt(text, v)) return Fail(n, "is not an integer");
            Keep(n, XmlWriterNode::Int(n.name, v));
        } else if (type == "float") {
            float v;
            if (!ParseFloat(text, v)) return Fail(n, "is not a float");
            Keep(n, XmlWriterNode::Float(n.name, v));
        } else if (type == "ints" || type == "floats") {
            std::vector<uint32_t> words;
            // Empty text gives a list with no words, where int and float fail for want of a token.
            for (const std::string& t : Tokens(text)) {
                uint32_t w;
                if (!ParseWord(t, type == "floats", w)) return Fail(n, "has a bad list item " + t);
                words.push_back(w);
            }
            Keep(n, XmlWriterNode::Words(n.name, words));
        } else if (type == "bytes") {
            std::vector<uint8_t> bytes;
            if (!ParseHex(text, bytes)) return Fail(n, "is not a run of hexadecimal byte pairs");
            Keep(n, XmlWriterNode::Bytes(n.name, bytes));
        } else if (type == "counted") {
            // Takes the characters as they stand after parsing, with entities already resolved; no
            // terminator is added here.
            Keep(n, XmlWriterNode::Bytes(n.name, std::vector<uint8_t>(text.begin(), text.end())));
        } else {
            return Fail(n, "has an unknown xmlc:type " + type);
        }
        return true;
    }

    // Takes the value of v, keeping n's name, line and (empty) lists.
    static void Keep(XmlWriterNode& n, XmlWriterNode v) {
        n.type = v.type;
        n.value = std::move(v.value);
    }

    // Held by reference, so the text must outlive the compiler; CompileText creates and runs it
    // within one expression.
    const std::string& m_text;
    std::string m_source;
    std::string m_baseDir;
    // Offset of the first character of each line, ascending as the binary search in Line needs;
    // "a", a newline and "b" give 0 and 2.
    std::vector<size_t> m_lineStarts;
    std::string m_error;
};

}  // namespace

bool CompileText(const std::string& text, const std::string& sourceName, const std::string& baseDir,
                 std::vector<uint8_t>& out, std::string& error) {
    return Compiler(text, sourceName, baseDir).Run(out, error);
}

bool CompileFile(const std::string& path, std::vector<uint8_t>& out, std::string& error) {
    std::string text;
    if (!ReadWholeFile(path, text)) {
        error = path + ": cannot read";
        return false;
    }
    size_t slash = path.find_last_of('/');
    // Without a slash the folder is "."; "/b.xml" gives an empty one, and the slash put before a
    // file name then still leads to the root folder.
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    return CompileText(text, path, dir, out, error);
}

}  // namespace xmlc
