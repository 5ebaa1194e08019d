#pragma once
// The language's text table: 16-bit texts by id. Until the menu framework's
// own table lands, the texts come from our small document "text/Texts.xml"
// (TEXT elements, each with an ID and a VALUE in UTF-8); an id the document
// does not hold answers "Text <id>".
#include "menu/UnicodeString.h"

class XmlNode;

using TextID = int;

// The text of an id; the document is read on the first call.
UnicodeString GetText(TextID id);

namespace TextTable {

inline constexpr const char* kDocument = "text/Texts.xml";

// Replaces the table by the TEXT elements of a document (name for messages).
// A TEXT without ID or VALUE stops the program naming the document.
void LoadFromDocument(const XmlNode* root, const char* name);
void Clear();
bool IsLoaded();

}  // namespace TextTable
