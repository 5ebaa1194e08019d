#pragma once
// The competition-text table: 47 texts that the front-end module supplies in
// one buffer of 16-bit characters, the texts separated by '#' and ended by an
// empty text.
#include <cstdint>

class UnicodeString;

constexpr int kCompTextEntries = 47;

// Ends every text of the buffer where a '#' stands (the '#' becomes 0), up
// to the final empty text, whose '#' stays.
void SplitCompTexts(uint16_t* buffer);
// Fills the table from a run of 0-ended texts that ends with '#' where a
// text would begin; a '#' inside a text ends the run after that text. The same table is refilled on every call (other code may
// hold it); texts past the 47th are not read.
UnicodeString* BuildCompTextTable(const uint16_t* text);
UnicodeString* GetCompTextTable();
