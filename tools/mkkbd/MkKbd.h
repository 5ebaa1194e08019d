#pragma once
// The USB keyboard's layout files: one 10-byte little-endian entry per key,
// the key's usage number (16 bits) then four 16-bit characters (plain, shift,
// alt-graph, shift with alt-graph; 0 for none), in usage order.
//
// A readable map has one key a line: the usage number (decimal or 0x hex)
// and up to four characters, each a single character (UTF-8, stored as its
// code page 1252 code), U+XXXX, or "-" for none. A line starting with "#" is
// a comment. "base NAME" on the first line starts from the map NAME in the
// same folder; the lines after it replace or add keys.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace mkkbd {

struct Key {
    uint16_t usage = 0;
    uint16_t chars[4] = {};
};

using Layout = std::map<uint16_t, Key>;

// Parses a map's text into `layout` (which may already hold a base's keys).
// `base` gets the base's name when the map names one. On an error answers
// false with "NAME:LINE: what".
bool ParseMap(const std::string& text, const std::string& name, Layout& layout, std::string* base,
              std::string& error);
// Reads a map file and its bases (at most 8 deep).
bool ReadMapFile(const std::string& path, Layout& layout, std::string& error);

std::vector<uint8_t> Write(const Layout& layout);
// A layout file back into keys; false when its size is not a whole number of
// entries.
bool Read(const uint8_t* bytes, size_t size, Layout& layout);

}  // namespace mkkbd
