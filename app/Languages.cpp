/*
 * Reads the languages and the location of their text tables from an XML document, and turns a
 * language id into a text file path. The list loads on the first call to Instance, and a missing
 * or malformed entry ends in FatalErrorf. TextTableFile ties the steps together: it looks the id
 * up, then formats the path.
 */
#include "app/Languages.h"

#include <cstdio>
#include <cstring>

#include "app/GameSettings.h"
#include "core/CrashScreen.h"
#include "core/Xml.h"
#include "menu/text/UnicodeString.h"

namespace {

// Copies an element's text, which must fit.
void CopyText(const char* document, XmlNode* parent, const char* element, char* out, size_t size) {
    XmlNode* node = parent->SelectSingleNode(element);
    if (node == nullptr) FatalErrorf("%s: missing %s", document, element);
    const char* text = node->NodeStringValue();
    // A text of exactly size characters is refused too, as the terminator needs the last byte.
    if (std::strlen(text) >= size) FatalErrorf("%s: %s \"%.40s\" is too long", document, element, text);
    std::snprintf(out, size, "%s", text);
}

// One buffer shared by all calls: the next TextFilePath overwrites the path returned before.
char gTextFilePath[256];

}  // namespace

const char* Language::TextLabel() const { return (id == 8 || id == 17) ? "english" : label; }

Languages& Languages::Instance() {
    // Function-local: made on the first call, destroyed at exit.
    static Languages instance = [] {
        Languages languages;
        languages.Load(kDocument);
        return languages;
    }();
    return instance;
}

void Languages::Load(const char* path) {
    XmlFile document(path);
    LoadFromDocument(document.RootNode(), path);
}

void Languages::LoadFromDocument(XmlNode* root, const char* path) {
    if (root == nullptr) FatalErrorf("%s: empty document", path);
    CopyText(path, root, "TEXTPATH", m_textPath, sizeof m_textPath);
    CopyText(path, root, "TEXTEXT", m_textExtension, sizeof m_textExtension);
    XmlNodeList list;
    root->SelectNodes("LANGUAGE", list);
    while (XmlNode* node = list.NextNode()) {
        Language language;
        XmlNode* id = node->SelectSingleNode("ID");
        if (id == nullptr) FatalErrorf("%s: a LANGUAGE has no ID", path);
        int value = id->NodeIntValue();
        // The id is kept in eight bits, where 256 would wrap to 0.
        if (value < 0 || value > 255) FatalErrorf("%s: language ID %d is not 0 to 255", path, value);
        language.id = static_cast<uint8_t>(value);
        CopyText(path, node, "NAME", language.name, sizeof language.name);
        CopyText(path, node, "LABEL", language.label, sizeof language.label);
        m_languages.push_back(language);
    }
    // A loaded list therefore has at least one language, which lets TextTableFile dereference
    // GetLanguage's answer.
    if (m_languages.empty()) FatalErrorf("%s: no LANGUAGE", path);
}

void Languages::Clear() {
    m_languages.clear();
    m_textPath[0] = 0;
    m_textExtension[0] = 0;
}

// Falls back from the id to the language named "English", then to the first in document order;
// null only for an empty list. Of duplicate ids the first wins.
const Language* Languages::GetLanguage(int id) const {
    for (const Language& l : m_languages)
        if (l.id == id) return &l;
    for (const Language& l : m_languages)
        if (std::strcmp(l.name, "English") == 0) return &l;
    return m_languages.empty() ? nullptr : &m_languages.front();
}

const char* Languages::TextFilePath(const Language& language) const {
    std::snprintf(gTextFilePath, sizeof gTextFilePath, "%s\\%s.%s", m_textPath, language.label, m_textExtension);
    return gTextFilePath;
}

const char* TextTableFile(int gameVersion, int language) {
    // These two versions ignore the language and never touch the list.
    if (gameVersion == 2 || gameVersion == 8) return "text/english.dat";
    const Languages& languages = Languages::Instance();
    return languages.TextFilePath(*languages.GetLanguage(language));
}
