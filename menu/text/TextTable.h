#pragma once
// The language's text table: every fixed text the game shows, by id. The
// text file is loaded whole at start-up and checked; each of the 3000 table
// entries borrows its characters from it, so the language costs one file
// buffer and a table of small string records.
//
// Text file (also written by tools/mktext): no header; 3000 strings of 16-bit
// little-endian characters, each ended by a 16-bit 0; then a 16-bit "#" as
// the end marker (nothing after it is read). No text holds a "#".
//
// The competition texts use the same layout without a fixed count.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "menu/text/UnicodeString.h"

using TextID = int;
using CompTextID = int;

constexpr int kTextCount = 3000;
constexpr uint16_t kTextEndMarker = u'#';

enum TextSystemMode { kTextSystemTable = 0 };

// The entry of an id (the stored string itself: copy it to change it). An
// id outside 0 to 2999 stops the program naming it. Before a text file is
// installed every entry is empty.
const UnicodeString& GetText(TextID id);

// Checks the text (`chars` characters, `name` for messages) and, in mode 0,
// builds the table on it; the text must stay for as long as the table is
// used. Null text does nothing more than record the mode.
void SetTextTable(TextSystemMode mode, const uint16_t* text, size_t chars, const char* name);
// The number of strings, 3000; any other count, a missing end marker or a
// walk that reaches the end of the text stops the program naming the file.
int CountTextStrings(const uint16_t* text, size_t chars, const char* name);
void BuildTextTable(const uint16_t* text, size_t chars);

// A copy of competition text `id`, walking the installed competition texts;
// empty when they end before it or none are installed.
UnicodeString FindCompTextString(CompTextID id);
// Installs the competition texts (text-file layout) that FindCompTextString
// reads; null uninstalls. The texts stay the caller's.
void SetCompTextStore(const uint16_t* texts, size_t chars);

namespace TextTable {

// Reads a text file from the disc, turns its bytes into characters and
// installs it (SetTextTable, mode 0); the file stays loaded for the run. A
// file that cannot be read stops the program naming it.
void LoadFile(const char* path);
// The same from bytes of a text file in memory (copied).
void LoadBytes(const void* bytes, size_t size, const char* name);
// Empties the table and frees an installed file.
void Clear();
bool IsLoaded();

// The bytes of a text file of the given texts, ended by the marker.
std::vector<uint8_t> WriteFile(const std::vector<std::u16string>& texts);

}  // namespace TextTable
