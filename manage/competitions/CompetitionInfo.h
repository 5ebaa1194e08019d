#pragma once
// The front end's table of every competition, read from
// "Competitions/AllCompetitions.xml" on the first query and cleared when the
// front-end program ends.
#include <cstdint>

#include "menu/text/TextTable.h"

class XmlNode;

class CompetitionInfo {
public:
    static constexpr int kMaxEntries = 200;
    static constexpr const char* kDocument = "Competitions/AllCompetitions.xml";

    int32_t GetId() const { return m_id; }
    TextID GetName() const { return m_name; }

    // Reads the document unless the table is loaded.
    static void Load();
    // Null for an id the table lacks.
    static const CompetitionInfo* GetCompetition(int id);
    static void Clear();
    // Fills the table from a document's "competition" elements (each with
    // "id" and "nameTextId"); more than 200 stops the program naming it.
    static void LoadFromDocument(const XmlNode* root, const char* source);
    static int Count();
    static const CompetitionInfo* At(int index);

private:
    int32_t m_id = -1;
    TextID m_name = 0;
};
