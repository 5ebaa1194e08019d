#pragma once
// Installs a text table for a test: a text file of 3000 texts built from the
// given ones (the rest empty), through the same loader as the game's.
#include <map>
#include <string>
#include <vector>

#include "core/Xml.h"
#include "menu/text/TextTable.h"

namespace test {

// 8-bit texts by id, each byte its code page 1252 character.
inline void InstallTexts(const std::map<int, std::string>& texts) {
    std::vector<std::u16string> all(kTextCount);
    for (const auto& [id, text] : texts)
        for (unsigned char c : text) all[size_t(id)].push_back(char16_t(c));
    const std::vector<uint8_t> bytes = TextTable::WriteFile(all);
    TextTable::LoadBytes(bytes.data(), bytes.size(), "test texts");
}

// The same from a document of TEXT elements, each with an ID and a VALUE.
inline void InstallTexts(const XmlNode* root) {
    std::map<int, std::string> texts;
    XmlNodeList list;
    root->SelectNodes("TEXT", list);
    while (XmlNode* text = list.NextNode())
        texts[text->SelectSingleNode("ID")->NodeIntValue()] = text->SelectSingleNode("VALUE")->NodeValue();
    InstallTexts(texts);
}

}  // namespace test
