/*
 * Turns the text of a keyboard map into a table of keys ordered by usage number, and that table
 * into fixed-size binary entries and back. ReadMapFile drives the text side: it parses a map once
 * to learn which base it names, follows the bases to the last one, then parses the texts again
 * from the deepest base upward into one shared layout, so a nearer map overrides what lies below
 * it. Write and Read handle the binary side and mirror each other's offsets, so a change to the
 * entry has to be made in both.
 */
#include "tools/mkkbd/MkKbd.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/ByteOrder.h"
#include "tools/mktext/MkText.h"

namespace mkkbd {

namespace {

// Two bytes of usage plus four characters of two bytes: 2 + 4 * 2.
constexpr int kEntryBytes = 10;

// One UTF-8 character making up the whole word, or -1.
long SingleCharacter(const std::string& w) {
    const auto b = static_cast<unsigned char>(w[0]);
    // The lead byte tells the length; 0 marks a byte that can't start a character, such as a
    // continuation byte.
    const size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || w.size() != len) return -1;
    // The mask keeps the lead byte's payload, five bits for a length of 2. For the bytes C3 A9
    // that is 3, and the loop makes it (3 << 6) | 0x29 = 0xE9.
    uint32_t cp = len == 1 ? b : b & (0x7Fu >> len);
    for (size_t i = 1; i < len; ++i) {
        const auto c = static_cast<unsigned char>(w[i]);
        if ((c & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (c & 0x3Fu);
    }
    return cp;
}

// Since "-" means no character, a real hyphen has to be written U+002D. The U+ form stores its
// number unconverted, while a typed character is stored as its code page value.
bool ParseCharacter(const std::string& w, uint16_t* out, std::string* what) {
    if (w == "-") {
        *out = 0;
        return true;
    }
    // A lone "U" is too short for this branch and is read as the letter.
    if (w.size() > 2 && w[0] == 'U' && w[1] == '+') {
        errno = 0;
        char* end = nullptr;
        const unsigned long v = std::strtoul(w.c_str() + 2, &end, 16);
        // Zero is refused because it stands for "none" in an entry, and larger values don't fit
        // its 16 bits.
        if (errno != 0 || *end != '\0' || v == 0 || v > 0xFFFF) {
            *what = "bad character '" + w + "'";
            return false;
        }
        *out = uint16_t(v);
        return true;
    }
    const long cp = SingleCharacter(w);
    const int code = cp < 0 ? -1 : mktext::Cp1252Code(uint32_t(cp));
    if (code <= 0) {
        *what = "'" + w + "' is not one character of code page 1252 (write U+XXXX)";
        return false;
    }
    *out = uint16_t(code);
    return true;
}

}  // namespace

bool ParseMap(const std::string& text, const std::string& name, Layout& layout, std::string* base,
              std::string& error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    bool first = true;
    while (std::getline(in, line)) {
        ++number;
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        // A "#" counts as a comment only at the start of a line, so it can still be given as a
        // key's character.
        if (w.empty() || w[0][0] == '#') continue;
        auto fail = [&](const std::string& what) {
            error = name + ":" + std::to_string(number) + ": " + what;
            return false;
        };
        if (w[0] == "base") {
            if (!first || w.size() != 2) return fail("'base NAME' may only be the first line");
            if (base != nullptr) *base = w[1];
            first = false;
            continue;
        }
        first = false;
        errno = 0;
        char* end = nullptr;
        const unsigned long usage = std::strtoul(w[0].c_str(), &end, 0);
        if (errno != 0 || *end != '\0' || usage == 0 || usage > 0xFF) return fail("bad key usage '" + w[0] + "'");
        if (w.size() < 2 || w.size() > 5) return fail("a key wants one to four characters");
        // A fresh key per line leaves the characters not listed at 0; they are not inherited from
        // the base.
        Key key;
        key.usage = uint16_t(usage);
        for (size_t i = 1; i < w.size(); ++i) {
            std::string what;
            if (!ParseCharacter(w[i], &key.chars[i - 1], &what)) return fail(what);
        }
        // The last line for a usage wins, and it replaces the whole key.
        layout[key.usage] = key;
    }
    return true;
}

bool ReadMapFile(const std::string& path, Layout& layout, std::string& error) {
    std::vector<std::string> chain{path};
    std::vector<std::string> texts;
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    for (;;) {
        std::ifstream in(chain.back(), std::ios::binary);
        if (!in) {
            error = "cannot read \"" + chain.back() + "\"";
            return false;
        }
        std::ostringstream content;
        content << in.rdbuf();
        texts.push_back(content.str());
        std::string base;
        // This pass is for the base name and early errors; its keys are thrown away.
        Layout scratch;
        if (!ParseMap(texts.back(), chain.back(), scratch, &base, error)) return false;
        if (base.empty()) break;
        // This limit also ends a circle of maps that name each other.
        if (chain.size() == 8) {
            error = path + ": bases nested deeper than 8";
            return false;
        }
        chain.push_back(folder + base + ".kbdmap");
    }
    // The deepest base first, each map on top of the one it names.
    for (size_t i = chain.size(); i-- > 0;)
        if (!ParseMap(texts[i], chain[i], layout, nullptr, error)) return false;
    return true;
}

std::vector<uint8_t> Write(const Layout& layout) {
    std::vector<uint8_t> bytes(layout.size() * kEntryBytes);
    size_t at = 0;
    for (const auto& [usage, key] : layout) {
        platform::WriteU16LE(&bytes[at], usage);
        for (int c = 0; c < 4; ++c) platform::WriteU16LE(&bytes[at + 2 + 2 * size_t(c)], key.chars[c]);
        at += kEntryBytes;
    }
    return bytes;
}

// A size of 0 is accepted and gives an empty layout; a bad size leaves the layout as it was.
bool Read(const uint8_t* bytes, size_t size, Layout& layout) {
    if (size % kEntryBytes != 0) return false;
    layout.clear();
    for (size_t at = 0; at < size; at += kEntryBytes) {
        Key key;
        key.usage = platform::ReadU16LE(bytes + at);
        for (int c = 0; c < 4; ++c) key.chars[c] = platform::ReadU16LE(bytes + at + 2 + 2 * size_t(c));
        layout[key.usage] = key;
    }
    return true;
}

}  // namespace mkkbd
