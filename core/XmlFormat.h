#pragma once
// Layout of a compiled XML document, shared by the reader (core/Xml.h), the
// writer (core/XmlWriter.h) and the tools.
//
//   0-15      header (the reader ignores it; the writer puts kXmlMagic and the
//             file size there)
//   16-19     u32 N, the number of strings
//   20..      N words; after loading, word i holds the arena offset of string i
//   then      N NUL-terminated names, then zero padding to a multiple of 4
//   then      the root record and its subtree
//
// A record: u32 name index (an arena offset after loading), u16 low bits of
// the offset to the next sibling, a byte with the last-sibling flag (bit 7)
// and the offset's bits 16-22, the type byte, then at byte 8 the value of a
// leaf, or at byte 12 the first attribute or child of an inner record.
#include <cstdint>

namespace xmlformat {

constexpr uint32_t kStringCountOffset = 16;
constexpr uint32_t kStringTableOffset = 20;
constexpr uint32_t kHeaderBytes = 16;

constexpr uint32_t kRecordHeadBytes = 8;
constexpr uint32_t kLeafValueOffset = 8;
constexpr uint32_t kInnerOffset = 12;

constexpr uint8_t kLastSibling = 0x80;
constexpr uint32_t kSiblingLimit = 1u << 23;

constexpr uint8_t kTypeMask = 0x1F;
constexpr uint8_t kHasAttributes = 0x20;
constexpr uint8_t kHasChildren = 0x40;
constexpr uint8_t kIsAttribute = 0x80;

// Value types. The reader knows 1, 3 and 5 and reads every other type as
// text; the writer's text and its two value-block types are our own codes,
// kept apart so that a block's extent can be checked when it is loaded.
constexpr uint8_t kValueNone = 1;
constexpr uint8_t kValueText = 2;
constexpr uint8_t kValueFloat = 3;
constexpr uint8_t kValueBytes = 4;  // u32 count, then count bytes
constexpr uint8_t kValueInt = 5;
constexpr uint8_t kValueWords = 6;  // u32 count, then count 32-bit items

// "CML1" at the start of what the writer produces.
constexpr uint8_t kMagic[4] = {'C', 'M', 'L', '1'};

}  // namespace xmlformat
