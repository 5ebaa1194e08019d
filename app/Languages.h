#pragma once
// The languages of the disc, read from "config\languageconfig_demodisk.xml":
// the text folder and extension, and one record per language with its id,
// name and label. The label names the language's text file and pictures.
#include <cstddef>
#include <cstdint>
#include <vector>

class UnicodeString;
class XmlNode;

struct Language {
    uint8_t id = 0;
    char name[33] = {};
    char label[33] = {};

    // "english" for the ids 8 and 17, else the label.
    const char* TextLabel() const;
};

class Languages {
public:
    static constexpr const char* kDocument = "config\\languageconfig_demodisk.xml";

    // Made on first use from the disc's language document.
    static Languages& Instance();

    // Appends the languages of a compiled document. A document without a
    // language, or a language without an id, name or label, stops the program
    // naming the document.
    void Load(const char* path);
    // The same from a document already read; `path` names it in messages.
    void LoadFromDocument(XmlNode* root, const char* path);
    void Clear();

    // The first record with the id; else the first named "English"; else the
    // first. Null only while the list is empty.
    const Language* GetLanguage(int id) const;
    int Count() const { return static_cast<int>(m_languages.size()); }
    const Language& At(int index) const { return m_languages[static_cast<size_t>(index)]; }
    // "folder\label.extension" of the language's text file, in one buffer
    // that the next call overwrites.
    const char* TextFilePath(const Language& language) const;
    const char* TextPath() const { return m_textPath; }
    const char* TextExtension() const { return m_textExtension; }

private:
    char m_textPath[65] = {};
    char m_textExtension[65] = {};
    std::vector<Language> m_languages;
};

// The text file of the game version and language: "text/english.dat" in
// versions 2 and 8, else the language's TextFilePath.
const char* TextTableFile(int gameVersion, int language);

// The competition-text table lives in menu/text/CompTexts.h.
#include "menu/text/CompTexts.h"
