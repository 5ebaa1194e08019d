/*
 * Reads the trophy catalogue from its XML document into a fixed array of slots and looks records
 * up by competition or category. One shared store is created on the first call of Instance and
 * lasts until Destroy; pointers it hands out last no longer than that. The trophy chosen for the
 * next match is copied into a static record, so it outlives the store.
 */
#include "data/Trophies.h"

#include <cstdio>
#include <cstring>

#include "core/CrashScreen.h"
#include "core/Xml.h"
#include "platform/Print.h"

namespace {

int ChildInt(const XmlNode* node, const char* name, int fallback) {
    const XmlNode* child = node->SelectSingleNode(name);
    return child ? child->NodeIntValue() : fallback;
}

}  // namespace

TrophyStore* TrophyStore::ms_instance = nullptr;
TrophyStore::MatchTrophy TrophyStore::ms_matchTrophy;

void TrophyStore::ChooseMatchTrophy(int competition) const {
    // Emptied first, so that each early return below leaves no trophy chosen.
    ms_matchTrophy.model[0] = 0;
    if (competition == 89 || competition == 91) ++competition;
    const TrophyInfo* trophy = competition >= 0 ? GetTrophyInfo(competition) : nullptr;
    if (trophy == nullptr) return;
    std::snprintf(ms_matchTrophy.model, sizeof ms_matchTrophy.model, "%s", trophy->GetModel());
    // Sizes 0 to 2 become types 1 to 3; any other size leaves the earlier type.
    if (trophy->GetModelSize() >= 0 && trophy->GetModelSize() <= 2) ms_matchTrophy.type = trophy->GetModelSize() + 1;
}

TrophyStore& TrophyStore::Instance() {
    if (ms_instance == nullptr) {
        ms_instance = new TrophyStore();
        XmlFile file(kFileName);
        ms_instance->LoadFromDocument(file.RootNode(), kFileName);
    }
    return *ms_instance;
}

void TrophyStore::Destroy() {
    delete ms_instance;
    // The null makes Exists false and lets the next Instance read the document again.
    ms_instance = nullptr;
}

void TrophyStore::Clear() {
    m_count = 0;
    for (TrophyInfo& t : m_trophies) t = TrophyInfo();
}

void TrophyStore::LoadFromDocument(const XmlNode* root, const char* name) {
    // Done before the null test, so a missing document leaves an empty store and not the previous
    // one.
    Clear();
    if (root == nullptr) return;
    XmlNodeList list;
    root->SelectNodes("TROPHY", list);
    while (const XmlNode* node = list.NextNode()) {
        if (m_count == kMaxTrophies) {
            platform::Printf("%s: more than %d trophies; the rest are ignored\n", name, kMaxTrophies);
            break;
        }
        TrophyInfo& t = m_trophies[m_count++];
        // A trophy without COMPID keeps -1 and still takes a slot, but GetTrophyInfo cannot find
        // it. The range check below therefore looks only at ids the document really gives.
        t.competitionId = ChildInt(node, "COMPID", -1);
        // The profile keeps a won trophy's competition in 16 signed bits and
        // refuses a negative one: an id beyond that would be saved wrapped
        // and cost the user the whole profile at the next start.
        if (node->SelectSingleNode("COMPID") != nullptr &&
            (t.competitionId < 0 || t.competitionId > kMaxCompetitionId))
            FatalErrorf("%s: trophy COMPID %d is not 0 to %d", name, t.competitionId, kMaxCompetitionId);
        t.category = ChildInt(node, "TROPHYCATEGORY", -1);
        if (const XmlNode* model = node->SelectSingleNode("TROPHYMODEL"))
            std::snprintf(t.model, sizeof t.model, "%s", model->NodeValue());
        if (const XmlNode* size = node->SelectSingleNode("MODELSIZE")) {
            const char* v = size->NodeValue();
            // Any text but "medium" and "large" counts as small.
            t.modelSize = std::strcmp(v, "medium") == 0 ? 1 : std::strcmp(v, "large") == 0 ? 2 : 0;
        }
        t.tokenAward = ChildInt(node, "TOKENAWARD", 0);
        // The element's presence is what matters here and for the bonus below; its text is not
        // read.
        t.subtractTeamRating = node->SelectSingleNode("TOKENAWARD_SUBTRACT_TEAMRATING") != nullptr;
        t.customCompetitionBonus = node->SelectSingleNode("CUSTOM_COMP_BONUS") != nullptr;
    }
}

// With two slots for one competition the first wins.
const TrophyInfo* TrophyStore::GetTrophyInfo(int competition) const {
    if (competition < 0) return nullptr;  // -1 marks a free slot, not a competition
    for (const TrophyInfo& t : m_trophies)
        if (t.competitionId == competition) return &t;
    return nullptr;
}

std::vector<const TrophyInfo*> TrophyStore::GetTrophies(int category) const {
    std::vector<const TrophyInfo*> out;
    for (const TrophyInfo& t : m_trophies)
        if (category == -1 || t.category == category) out.push_back(&t);
    return out;
}
