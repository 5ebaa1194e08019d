/*
 * Keeps one table of competitions, filled from an XML document and searched by id. A lookup by id
 * loads the table first; counting and access by index use whatever is there, so they find nothing
 * until a load has run. The pointers handed out point into the table and die when it is cleared or
 * filled again.
 */
#include "manage/competitions/CompetitionInfo.h"

#include "core/CrashScreen.h"
#include "core/Xml.h"
#include "manage/competitions/CompDesc.h"

namespace {
// The module-level table and its count; null until the first query.
CompetitionInfo* gCompetitionTable = nullptr;
int gCompetitionCount = 0;
}  // namespace

void CompetitionInfo::LoadFromDocument(const XmlNode* root, const char* source) {
    Clear();
    // Allocated even for a null root, so a document without one leaves an empty table and Load
    // does not read it again.
    gCompetitionTable = new CompetitionInfo[kMaxEntries];
    if (root == nullptr) return;
    XmlNodeList list;
    root->SelectNodes("competition", list);
    // Checked before an entry is written, as the array has a fixed size and the loop does not test
    // it.
    if (list.Count() > kMaxEntries) FatalErrorf("%s: %d competitions, more than %d", source, list.Count(), kMaxEntries);
    while (XmlNode* element = list.NextNode()) {
        const XmlNode* id = element->SelectSingleNode("id");
        const XmlNode* name = element->SelectSingleNode("nameTextId");
        if (id == nullptr || name == nullptr) FatalErrorf("%s: a competition without id or nameTextId", source);
        CompetitionInfo& entry = gCompetitionTable[gCompetitionCount++];
        entry.m_id = id->NodeIntValue();
        entry.m_name = GetTextIDFromOffset(name->NodeIntValue());
    }
}

void CompetitionInfo::Load() {
    if (gCompetitionTable != nullptr) return;
    XmlFile document(kDocument);
    LoadFromDocument(document.RootNode(), kDocument);
}

const CompetitionInfo* CompetitionInfo::GetCompetition(int id) {
    Load();
    for (int i = 0; i < gCompetitionCount; ++i)
        if (gCompetitionTable[i].m_id == id) return &gCompetitionTable[i];
    return nullptr;
}

void CompetitionInfo::Clear() {
    delete[] gCompetitionTable;
    gCompetitionTable = nullptr;
    gCompetitionCount = 0;
}

int CompetitionInfo::Count() { return gCompetitionCount; }

const CompetitionInfo* CompetitionInfo::At(int index) {
    return index >= 0 && index < gCompetitionCount ? &gCompetitionTable[index] : nullptr;
}
