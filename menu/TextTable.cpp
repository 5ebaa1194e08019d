/*
 * Answers text ids from one process-wide table of 16-bit strings. LoadFromDocument replaces the
 * whole content, decoding UTF-8 values on the way in. GetText loads the XML document itself when
 * nothing has been loaded yet, so no explicit start-up call is needed, and Clear makes the next
 * lookup read it again.
 */
#include "menu/TextTable.h"

#include <cstdio>
#include <map>

#include "core/CrashScreen.h"
#include "core/Xml.h"

namespace {

struct Table {
    bool loaded = false;
    std::map<int, UnicodeString> texts;
};

Table& TheTable() {
    static Table table;
    return table;
}

// UTF-8 to 16-bit characters; characters outside the first plane and broken
// sequences become '?'.
UnicodeString FromUtf8(const char* text) {
    std::u16string out;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    while (*s != 0) {
        unsigned c = *s++;
        // The lead byte gives the number of bytes to follow: 0xC3 0xA9 takes one, leaves 3 from
        // the lead and ends as (3 << 6) | 0x29 = 0xE9. A four-byte character yields four '?', one
        // per byte.
        int more = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : -1;
        if (more > 0) c &= more == 1 ? 0x1F : 0x0F;
        for (int i = 0; i < more; ++i) {
            // The terminating 0 fails this test too, so a cut-off sequence cannot run past the
            // end. The failing byte is not consumed and starts the next character.
            if ((*s & 0xC0) != 0x80) {
                more = -1;
                break;
            }
            c = (c << 6) | (*s++ & 0x3F);
        }
        out.push_back(more < 0 ? u'?' : static_cast<char16_t>(c));
    }
    UnicodeString result;
    result.Assign(out);
    return result;
}

}  // namespace

namespace TextTable {

void LoadFromDocument(const XmlNode* root, const char* name) {
    Table& table = TheTable();
    table.texts.clear();
    // Set before the null check, so a missing document is not tried again on every lookup.
    table.loaded = true;
    if (root == nullptr) return;
    XmlNodeList list;
    root->SelectNodes("TEXT", list);
    while (XmlNode* text = list.NextNode()) {
        const XmlNode* id = text->SelectSingleNode("ID");
        const XmlNode* value = text->SelectSingleNode("VALUE");
        if (id == nullptr || value == nullptr) FatalErrorf("%s: a TEXT without ID or VALUE", name);
        // A repeated ID overwrites the earlier text.
        table.texts[id->NodeIntValue()] = FromUtf8(value->NodeValue());
    }
}

void Clear() {
    TheTable().texts.clear();
    TheTable().loaded = false;
}

bool IsLoaded() { return TheTable().loaded; }

}  // namespace TextTable

UnicodeString GetText(TextID id) {
    Table& table = TheTable();
    if (!table.loaded) {
        XmlFile document(TextTable::kDocument);
        TextTable::LoadFromDocument(document.RootNode(), TextTable::kDocument);
    }
    const auto it = table.texts.find(id);
    if (it != table.texts.end()) return it->second;
    char text[24];
    std::snprintf(text, sizeof text, "Text %d", id);
    UnicodeString standIn;
    standIn.BuildFromAsciiString(text);
    return standIn;
}
