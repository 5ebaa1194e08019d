#include "core/Xml.h"

#include <climits>
#include <new>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <vector>

#include "core/CrashScreen.h"
#include "core/FileSystem.h"
#include "core/MemPool.h"
#include "core/SmallBlockAllocator.h"
#include "core/XmlFormat.h"
#include "platform/Arena.h"
#include "platform/ByteOrder.h"

using namespace xmlformat;

namespace {

// ---- record fields ---------------------------------------------------------

uint8_t TypeByte(const uint8_t* r) { return r[7]; }
uint8_t ValueType(const uint8_t* r) { return r[7] & kTypeMask; }
bool HasInner(const uint8_t* r) { return (r[7] & (kHasAttributes | kHasChildren)) != 0; }
bool IsAttribute(const uint8_t* r) { return (r[7] & kIsAttribute) != 0; }
bool IsLastSibling(const uint8_t* r) { return (r[6] & kLastSibling) != 0; }
uint32_t SiblingOffset(const uint8_t* r) { return platform::ReadU16LE(r + 4) | (uint32_t(r[6] & 0x7F) << 16); }

const uint8_t* NextRecord(const uint8_t* r) { return IsLastSibling(r) ? nullptr : r + SiblingOffset(r); }
const uint8_t* FirstInner(const uint8_t* r) { return HasInner(r) ? r + kInnerOffset : nullptr; }

// The first record of the chain from r (r included) that is an element, or an
// attribute when attributes is set.
const uint8_t* SkipTo(const uint8_t* r, bool attributes) {
    while (r != nullptr && IsAttribute(r) != attributes) r = NextRecord(r);
    return r;
}

XmlNode* AsNode(const uint8_t* r) { return reinterpret_cast<XmlNode*>(const_cast<uint8_t*>(r)); }

bool IsTextType(uint8_t type) { return type != kValueNone && type != kValueFloat && type != kValueInt; }

int ToLower(int c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

bool EqualNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        int ca = ToLower(static_cast<unsigned char>(*a));
        if (ca != ToLower(static_cast<unsigned char>(*b))) return false;
        if (ca == 0) return true;
    }
}

// ---- numbers from values ----------------------------------------------------

int IntFromText(const char* text) {
    long v = std::strtol(text, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

int IntFromFloat(float f) {
    if (!(f == f)) return 0;
    if (f >= 2147483648.0f) return INT_MAX;
    if (f <= -2147483648.0f) return INT_MIN;
    return static_cast<int>(f);
}

// A value at p of the given type read as an integer or a float. Numbers stored
// as the other kind are converted rather than read as text: their bytes are
// not text and need not end in a NUL.
int IntValue(uint8_t type, const uint8_t* p) {
    switch (type) {
    case kValueNone: return 0;
    case kValueInt: return platform::ReadS32LE(p);
    case kValueFloat: return IntFromFloat(platform::ReadF32LE(p));
    default: return IntFromText(reinterpret_cast<const char*>(p));
    }
}

float FloatValue(uint8_t type, const uint8_t* p) {
    switch (type) {
    case kValueNone: return 0.0f;
    case kValueFloat: return platform::ReadF32LE(p);
    case kValueInt: return static_cast<float>(platform::ReadS32LE(p));
    default: return std::strtof(reinterpret_cast<const char*>(p), nullptr);
    }
}

// A number asked for as text: its decimal form. The bytes of a stored number
// are not text (nothing ends them), so they are never handed out as such. The
// forms live in a small ring per thread: a caller that keeps one copies it.
const char* NumberText(uint8_t type, const uint8_t* p) {
    constexpr int kSlots = 8;
    thread_local char ring[kSlots][24];
    thread_local unsigned next = 0;
    char* out = ring[next++ % kSlots];
    if (type == kValueInt) std::snprintf(out, sizeof ring[0], "%d", static_cast<int>(platform::ReadS32LE(p)));
    else std::snprintf(out, sizeof ring[0], "%.9g", static_cast<double>(platform::ReadF32LE(p)));
    return out;
}

// ---- pattern matching -------------------------------------------------------

// The bracket form [a-z] at p: exactly five characters. Sets the bounds.
bool BracketRange(const char* p, char* low, char* high) {
    if (p[0] != '[' || p[1] == '\0' || p[2] != '-' || p[3] == '\0' || p[4] != ']') return false;
    *low = p[1];
    *high = p[3];
    return true;
}

bool InRange(char c, char low, char high) {
    return c != '\0' && static_cast<unsigned char>(c) >= static_cast<unsigned char>(low) &&
           static_cast<unsigned char>(c) <= static_cast<unsigned char>(high);
}

// Whether the pattern segment [seg, segEnd) matches the name at n, letters
// compared without regard to case.
bool SegmentMatchesAt(const char* n, const char* seg, const char* segEnd) {
    while (seg < segEnd) {
        if (*n == '\0') return false;
        if (*seg == '[') {
            char low, high;
            if (segEnd - seg < 5 || !BracketRange(seg, &low, &high) || !InRange(*n, low, high)) return false;
            seg += 5;
        } else {
            if (*seg != '?' && ToLower(static_cast<unsigned char>(*seg)) != ToLower(static_cast<unsigned char>(*n)))
                return false;
            ++seg;
        }
        ++n;
    }
    return true;
}

// A pattern without wildcards matches exactly the names equal to it.
bool IsLiteralPattern(const char* pattern) { return std::strpbrk(pattern, "*?[") == nullptr; }

// Name look-ups over many siblings: parsing wrote every name word with
// ArenaOffset, so the words need no further check.
class NameMatcher {
public:
    explicit NameMatcher(const char* pattern)
        : m_pattern(pattern), m_literal(IsLiteralPattern(pattern)), m_base(platform::ArenaBase()) {}
    bool operator()(const uint8_t* record) const {
        const char* name = reinterpret_cast<const char*>(m_base + platform::ReadU32LE(record));
        return m_literal ? std::strcmp(name, m_pattern) == 0 : XmlMatchName(name, m_pattern);
    }

private:
    const char* m_pattern;
    bool m_literal;
    const uint8_t* m_base;
};

}  // namespace

bool XmlMatchName(const char* name, const char* pattern) {
    const char* n = name;
    const char* p = pattern;
    while (*p != '\0') {
        if (*p == '*') {
            if (p[1] == '\0') return true;
            const char* seg = p + 1;
            const char* segEnd = std::strchr(seg, '*');
            if (segEnd == nullptr) segEnd = seg + std::strlen(seg);
            // First position from which the segment matches; no backtracking.
            while (!SegmentMatchesAt(n, seg, segEnd)) {
                if (*n == '\0') return false;
                ++n;
            }
            p = seg;
        } else if (*p == '[') {
            char low, high;
            if (!BracketRange(p, &low, &high) || !InRange(*n, low, high)) return false;
            p += 5;
            ++n;
        } else {
            // '?' needs a character too: the end of the name is not one.
            if (*n == '\0' || (*p != '?' && *p != *n)) return false;
            ++p;
            ++n;
        }
    }
    return *n == '\0';
}

bool XmlCompiledName(const char* path, char* out, size_t outSize) {
    size_t length = std::strlen(path);
    if (length >= outSize) return false;
    std::memcpy(out, path, length + 1);
    // A trailing dot has no letter after it to replace.
    if (char* dot = std::strrchr(out, '.'); dot != nullptr && dot[1] != '\0') dot[1] = 'c';
    return true;
}

// ---- XmlNode ----------------------------------------------------------------

XmlNode* XmlNode::Empty() {
    // No name (offset 0), the last of its siblings, no value. Never written.
    static uint8_t empty[kRecordHeadBytes] = {0, 0, 0, 0, 0, 0, kLastSibling, kValueNone};
    return AsNode(empty);
}

const char* XmlNode::NodeName() const { return platform::ArenaPtrAs<const char>(platform::ReadU32LE(Bytes())); }

XmlNode* XmlNode::FirstChild() const { return AsNode(SkipTo(FirstInner(Bytes()), false)); }

XmlNode* XmlNode::NextSibling() const { return AsNode(SkipTo(NextRecord(Bytes()), false)); }

bool XmlNode::HasChildNodes() const { return (TypeByte(Bytes()) & kHasChildren) != 0; }

int XmlNode::ChildNodes(XmlNodeList& list) const { return SelectNodes("*", list); }

int XmlNode::SelectNodes(const char* pattern, XmlNodeList& list) const {
    int added = 0;
    const NameMatcher matches(pattern);
    for (const uint8_t* r = SkipTo(FirstInner(Bytes()), false); r != nullptr; r = SkipTo(NextRecord(r), false)) {
        if (matches(r)) {
            list.Add(AsNode(r));
            ++added;
        }
    }
    return added;
}

XmlNode* XmlNode::SelectSingleNode(const char* pattern) const {
    const NameMatcher matches(pattern);
    for (const uint8_t* r = SkipTo(FirstInner(Bytes()), false); r != nullptr; r = SkipTo(NextRecord(r), false))
        if (matches(r)) return AsNode(r);
    return nullptr;
}

XmlNode* XmlNode::SelectNodeByAttribute(const char* elementPattern, const char* attribute,
                                        const char* valuePattern) const {
    for (const uint8_t* r = SkipTo(FirstInner(Bytes()), false); r != nullptr; r = SkipTo(NextRecord(r), false)) {
        XmlNode* element = AsNode(r);
        if (!XmlMatchName(element->NodeName(), elementPattern)) continue;
        const XmlNode* a = element->GetAttribute(attribute);
        if (a != nullptr && IsTextType(ValueType(a->Bytes())) && XmlMatchName(a->AttributeValue(), valuePattern))
            return element;
    }
    return nullptr;
}

XmlNode* XmlNode::GetAttribute(const char* name) const {
    if ((TypeByte(Bytes()) & kHasAttributes) == 0) return nullptr;
    for (const uint8_t* r = SkipTo(FirstInner(Bytes()), true); r != nullptr; r = SkipTo(NextRecord(r), true))
        if (EqualNoCase(AsNode(r)->NodeName(), name)) return AsNode(r);
    return nullptr;
}

const char* XmlNode::AttributeValue() const {
    const uint8_t type = ValueType(Bytes());
    if (type == kValueNone) return nullptr;
    if (!IsTextType(type)) return NumberText(type, Bytes() + kLeafValueOffset);
    return reinterpret_cast<const char*>(Bytes() + kLeafValueOffset);
}

int XmlNode::AttributeIntValue() const { return IntValue(ValueType(Bytes()), Bytes() + kLeafValueOffset); }

float XmlNode::AttributeFloatValue() const { return FloatValue(ValueType(Bytes()), Bytes() + kLeafValueOffset); }

const uint8_t* XmlNode::ElementValue() const {
    return Bytes() + (HasInner(Bytes()) ? kInnerOffset : kLeafValueOffset);
}

const char* XmlNode::NodeValue() const {
    const uint8_t type = ValueType(Bytes());
    if (type == kValueNone) return "";
    if (!IsTextType(type)) return NumberText(type, ElementValue());
    return reinterpret_cast<const char*>(ElementValue());
}

int XmlNode::NodeIntValue() const { return IntValue(ValueType(Bytes()), ElementValue()); }

float XmlNode::NodeFloatValue() const { return FloatValue(ValueType(Bytes()), ElementValue()); }

Vector3 XmlNode::NodeVector3Value() const {
    const XmlNode* found[3] = {nullptr, nullptr, nullptr};
    static const char* const kAxes[3] = {"X", "Y", "Z"};
    for (const XmlNode* c = FirstChild(); c != nullptr; c = c->NextSibling())
        for (int i = 0; i < 3; ++i)
            if (found[i] == nullptr && EqualNoCase(c->NodeName(), kAxes[i])) found[i] = c;
    float v[3];
    for (int i = 0; i < 3; ++i) v[i] = found[i] != nullptr ? found[i]->NodeFloatValue() : 0.0f;
    return Vector3(v[0], v[1], v[2], 1.0f);
}

const void* XmlNode::ValueBlock() const { return Bytes() + kLeafValueOffset; }

// ---- XmlNodeList ------------------------------------------------------------

XmlNodeList::~XmlNodeList() { Clear(); }

void XmlNodeList::Add(XmlNode* node) {
    Cell* cell = new (SmallBlockAllocTemplate<Cell>().allocate(1)) Cell{nullptr, nullptr, node};
    if (m_first == nullptr) {
        m_first = m_last = cell;
        cell->next = cell->prev = cell;
    } else {
        cell->prev = m_last;
        cell->next = m_first;
        m_last->next = cell;
        m_first->prev = cell;
        m_last = cell;
    }
    if (m_cursor == nullptr) m_cursor = cell;
    ++m_count;
}

void XmlNodeList::Clear() {
    for (int i = 0; i < m_count; ++i) {
        Cell* next = m_first->next;
        SmallBlockAllocTemplate<Cell>().deallocate(m_first, 1);
        m_first = next;
    }
    m_first = m_last = m_cursor = nullptr;
    m_count = 0;
}

XmlNode* XmlNodeList::NextNode() {
    if (m_cursor == nullptr) return nullptr;
    XmlNode* node = m_cursor->node;
    m_cursor = (m_cursor == m_last) ? nullptr : m_cursor->next;
    return node;
}

XmlNode* XmlNodeList::Item(int index) const {
    if (index < 0 || index >= m_count) return nullptr;
    const Cell* c = m_first;
    for (int i = 0; i < index; ++i) c = c->next;
    return c->node;
}

// ---- XmlFile ----------------------------------------------------------------

namespace {

[[noreturn]] void Corrupt(const char* name, const char* what, uint64_t at) {
    FatalErrorf("XmlFile: \"%s\" is corrupt: %s at byte %llu", name, what, static_cast<unsigned long long>(at));
}

}  // namespace

XmlFile::XmlFile(const char* path, bool) { Load(path); }

XmlFile::~XmlFile() { Unload(); }

void XmlFile::Load(const char* path) {
    Unload();
    char compiled[256];
    if (!XmlCompiledName(path, compiled, sizeof compiled)) FatalErrorf("XmlFile: path too long: \"%.200s\"", path);
    // A missing or unreadable document stops in the file layer.
    int size = 0;
    m_buffer = static_cast<uint8_t*>(LoadFile_func(nullptr, compiled, &size));
    m_size = static_cast<uint32_t>(size);
    m_ownsBuffer = true;
    ParseBuffer(compiled);
}

void XmlFile::Unload() {
    if (m_ownsBuffer) Free(m_buffer);
    m_buffer = nullptr;
    m_size = 0;
    m_strings = nullptr;
    m_root = nullptr;
    m_ownsBuffer = false;
}

void XmlFile::Attach(void* buffer, uint32_t size, const char* name) {
    Unload();
    m_buffer = static_cast<uint8_t*>(buffer);
    m_size = size;
    ParseBuffer(name);
}

// Fixes up the string table and every record's name, checking each offset
// against the buffer first. Records are visited depth first, and in a sound
// document that order is also address order: requiring it makes every walk
// end and keeps a record from being visited (and fixed up) twice.
void XmlFile::ParseBuffer(const char* name) {
    uint8_t* b = m_buffer;
    const uint64_t size = m_size;
    if (!platform::InArena(b, m_size))
        FatalErrorf("XmlFile: the buffer of \"%s\" lies outside the arena", name);
    if (size < kStringTableOffset) Corrupt(name, "no string table", 0);
    const uint32_t count = platform::ReadU32LE(b + kStringCountOffset);
    uint64_t at = kStringTableOffset + uint64_t(count) * 4;
    if (at > size) Corrupt(name, "string table past the end", kStringCountOffset);
    for (uint32_t i = 0; i < count; ++i) {
        const void* nul = std::memchr(b + at, 0, size - at);
        if (nul == nullptr) Corrupt(name, "unterminated string", at);
        platform::WriteU32LE(b + kStringTableOffset + 4 * i, platform::ArenaOffset(b + at));
        at = static_cast<const uint8_t*>(nul) - b + 1;
    }
    at = (at + 3) & ~uint64_t(3);

    std::vector<uint64_t> parents;  // records whose siblings are still to come
    // Records with a value: checked when reached, and again once every name
    // word is rewritten, since a value may overlap a later record (an inner
    // record's value is its first child) whose rewritten name can unterminate
    // a text or change a block's count after the first check.
    std::vector<uint64_t> valued;
    auto checkValue = [&](uint64_t r) {
        const uint8_t* rec = b + r;
        const uint64_t value = r + (HasInner(rec) ? kInnerOffset : kLeafValueOffset);
        const uint8_t type = ValueType(rec);
        if (type == kValueInt || type == kValueFloat) {
            if (value + 4 > size) Corrupt(name, "number past the end", r);
        } else if (type != kValueNone) {
            if (value >= size || std::memchr(b + value, 0, size - value) == nullptr)
                Corrupt(name, "unterminated value", r);
            if (type == kValueBytes || type == kValueWords) {
                uint64_t items = value + 4 <= size ? platform::ReadU32LE(b + value) : ~uint64_t(0) >> 3;
                uint64_t end = value + 4 + items * (type == kValueWords ? 4 : 1);
                if (end > size) Corrupt(name, "value block past the end", r);
            }
        }
    };
    uint64_t previous = 0;
    bool first = true;
    for (uint64_t r = at;;) {
        if (r + kRecordHeadBytes > size) Corrupt(name, "record past the end", r);
        if (!first && r < previous + kRecordHeadBytes) Corrupt(name, "record out of order", r);
        first = false;
        previous = r;
        uint8_t* rec = b + r;
        const uint32_t index = platform::ReadU32LE(rec);
        if (index >= count) Corrupt(name, "name index out of range", r);
        std::memcpy(rec, b + kStringTableOffset + 4 * index, 4);

        if (ValueType(rec) != kValueNone) {
            checkValue(r);
            valued.push_back(r);
        }

        if (HasInner(rec)) {
            parents.push_back(r);
            r += kInnerOffset;
            continue;
        }
        // Up to the first record with a sibling still to visit.
        while (IsLastSibling(b + r)) {
            if (parents.empty()) {
                for (const uint64_t v : valued) checkValue(v);
                m_strings = b + kStringCountOffset;
                m_root = AsNode(b + at);
                return;
            }
            r = parents.back();
            parents.pop_back();
        }
        r += SiblingOffset(b + r);
    }
}
