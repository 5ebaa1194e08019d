#pragma once
// The text compiler's steps. A source is UTF-8, one "ID<TAB>TEXT" line per
// text ("\n" in a text is a line break, "\\" a backslash); blank lines and
// lines starting "//" are skipped. Every character must have a code in code
// page 1252, the font's code page; "#" ends a text file, so no text may hold
// it.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace mktext {

using Texts = std::map<int, std::u16string>;

// The code page 1252 code of a Unicode character, or -1.
int Cp1252Code(uint32_t unicode);
// The Unicode character of a code page 1252 code, 0 where it has none.
uint32_t Cp1252ToUnicode(int code);

// Parses a source; false with "NAME:LINE: what" in `error`. Ids run from 0
// to `maxId`; an id given twice is an error.
bool ParseSource(const std::string& content, const std::string& name, int maxId, Texts& out, std::string& error);

// What a language file took from where.
struct Coverage {
    std::vector<int> own;
    std::vector<int> fromEnglish;
    std::vector<int> empty;
};

// The texts 0 to count - 1: the language's own, else English's, else empty.
std::vector<std::u16string> Merge(const Texts& own, const Texts& english, int count, Coverage& coverage);
// The texts 0 to the highest id, without gaps; false naming the first gap.
bool Contiguous(const Texts& texts, const std::string& name, std::vector<std::u16string>& out, std::string& error);

// "3-7, 9" for sorted ids.
std::string Ranges(const std::vector<int>& ids);

}  // namespace mktext
