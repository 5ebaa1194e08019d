/*
 * Turns lines of id, tab and UTF-8 text into texts held as code page 1252 codes, and combines such
 * sets into lists indexed by id. ParseSource decodes each character and maps it to its code,
 * stopping at the first bad line with its name and number. Merge then fills gaps in one set from
 * the English one and records where each text came from, while Contiguous instead refuses a set
 * with gaps. Ranges shortens a list of ids for display.
 */
#include "tools/mktext/MkText.h"

#include <sstream>

namespace mktext {

namespace {
// Code page 1252's codes 0x80 to 0x9F (0 where the code page has none).
const uint16_t kHigh[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
}  // namespace

// Gives 0 for a code out of range and for the table's gaps: 0x80 gives 0x20AC, 0x81 gives 0.
uint32_t Cp1252ToUnicode(int code) {
    if (code < 0 || code > 255) return 0;
    return code >= 0x80 && code < 0xA0 ? kHigh[code - 0x80] : static_cast<uint32_t>(code);
}

int Cp1252Code(uint32_t unicode) {
    // U+0080 to U+009F fall through to the table, which holds none of them, and so end as -1.
    if (unicode < 0x80 || (unicode >= 0xA0 && unicode <= 0xFF)) return static_cast<int>(unicode);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] != 0 && kHigh[i] == unicode) return 0x80 + i;
    return -1;
}

namespace {

// One UTF-8 character from `s` at `at`; -1 for a broken sequence.
int64_t NextUtf8(const std::string& s, size_t& at) {
    const unsigned c = static_cast<unsigned char>(s[at++]);
    // The lead byte's high bits give the number of continuation bytes. For E2 82 AC that is 2: the
    // lead leaves 2, then 0x82 makes it 0x82 and 0xAC makes it 0x20AC.
    int more = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (more < 0) return -1;
    uint32_t code = more == 0 ? c : more == 1 ? (c & 0x1F) : more == 2 ? (c & 0x0F) : (c & 0x07);
    for (int i = 0; i < more; ++i) {
        if (at >= s.size() || (static_cast<unsigned char>(s[at]) & 0xC0) != 0x80) return -1;
        code = (code << 6) | (static_cast<unsigned char>(s[at++]) & 0x3F);
    }
    return code;
}

}  // namespace

// Ids already in `out` count as duplicates, and entries read before a failure stay in it.
bool ParseSource(const std::string& content, const std::string& name, int maxId, Texts& out, std::string& error) {
    std::istringstream in(content);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& what) {
        error = name + ":" + std::to_string(number) + ": " + what;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.rfind("//", 0) == 0) continue;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) return fail("no tab between the id and the text");
        const std::string idText = line.substr(0, tab);
        // Six digits at most keep std::stoi from overflowing, and digits alone rule out signs and
        // spaces.
        if (idText.empty() || idText.size() > 6 || idText.find_first_not_of("0123456789") != std::string::npos)
            return fail("\"" + idText + "\" is not an id");
        const int id = std::stoi(idText);
        if (id > maxId) return fail("id " + idText + " is past " + std::to_string(maxId));
        if (out.count(id) != 0) return fail("id " + idText + " given twice");
        std::u16string text;
        for (size_t at = tab + 1; at < line.size();) {
            // A backslash before any other character, or at the line's end, stays in the text as
            // it is.
            if (line[at] == '\\' && at + 1 < line.size() && (line[at + 1] == 'n' || line[at + 1] == '\\')) {
                text.push_back(line[at + 1] == 'n' ? u'\n' : u'\\');
                at += 2;
                continue;
            }
            const int64_t unicode = NextUtf8(line, at);
            if (unicode < 0) return fail("broken UTF-8");
            if (unicode == '#') return fail("\"#\" ends a text file and cannot stand in a text");
            const int code = Cp1252Code(static_cast<uint32_t>(unicode));
            if (code < 0 || code == 0) {
                char hex[16];
                std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(unicode));
                return fail(std::string("character ") + hex + " is not in code page 1252");
            }
            // The text holds the code, not the Unicode value: a euro sign is stored as 0x80.
            text.push_back(static_cast<char16_t>(code));
        }
        if (text.size() > 0x7FFF) return fail("a text of more than 32767 characters");
        out[id] = text;
    }
    return true;
}

// An id present with an empty text still counts as own, so English does not replace it. The
// coverage lists are appended to, not cleared.
std::vector<std::u16string> Merge(const Texts& own, const Texts& english, int count, Coverage& coverage) {
    std::vector<std::u16string> texts(static_cast<size_t>(count));
    for (int id = 0; id < count; ++id) {
        auto it = own.find(id);
        if (it != own.end()) {
            texts[static_cast<size_t>(id)] = it->second;
            coverage.own.push_back(id);
        } else if ((it = english.find(id)) != english.end()) {
            texts[static_cast<size_t>(id)] = it->second;
            coverage.fromEnglish.push_back(id);
        } else {
            coverage.empty.push_back(id);
        }
    }
    return texts;
}

// Relies on ascending ids from 0: with 0, 1 and 3, `out` holds two texts when 3 arrives, so 2 is
// reported missing.
bool Contiguous(const Texts& texts, const std::string& name, std::vector<std::u16string>& out, std::string& error) {
    out.clear();
    for (const auto& [id, text] : texts) {
        if (id != static_cast<int>(out.size())) {
            error = name + ": competition text " + std::to_string(out.size()) + " is missing";
            return false;
        }
        out.push_back(text);
    }
    return true;
}

// Expects ascending ids: 1, 2, 3, 7 gives "1-3, 7".
std::string Ranges(const std::vector<int>& ids) {
    std::string out;
    for (size_t i = 0; i < ids.size();) {
        size_t j = i;
        while (j + 1 < ids.size() && ids[j + 1] == ids[j] + 1) ++j;
        if (!out.empty()) out += ", ";
        out += std::to_string(ids[i]);
        if (j > i) {
            out += '-';
            out += std::to_string(ids[j]);
        }
        i = j + 1;
    }
    return out;
}

}  // namespace mktext
