// Setting a season up: the competitions from the season's documents on the
// heap, their entrants, the move into the season's pools, then round dates
// and fixtures.
#include <algorithm>
#include <cstdio>
#include <string>

#include "core/CrashScreen.h"
#include "core/Xml.h"
#include "data/StatsDatabase.h"
#include "manage/competitions/Competition.h"
#include "manage/season/SeasonAdmin.h"

namespace {

// One row ties a competition id to the document that describes it and the one that lists its
// teams. The strings are literals, so the pointers handed out by the lookups below stay valid for
// the whole run.
struct SingleComp {
    unsigned id;
    const char* desc;
    const char* teams;
};

// The single competitions' documents; the names are ours.
constexpr SingleComp kSingleComps[] = {
    {17, "Competitions/WorldTrophyDesc.xml", "Competitions/WorldTrophyTeams.xml"},
    {20, "Competitions/SchoolLeagueDesc.xml", "Competitions/SchoolLeagueTeams.xml"},
    {21, "Competitions/SemiProLeagueDesc.xml", "Competitions/SemiProLeagueTeams.xml"},
    {56, "Competitions/NorthernCupDesc.xml", "Competitions/NorthernCupTeams.xml"},
    {57, "Competitions/WesternCupDesc.xml", "Competitions/WesternCupTeams.xml"},
    {58, "Competitions/SouthernCupDesc.xml", "Competitions/SouthernCupTeams.xml"},
    {59, "Competitions/EasternCupDesc.xml", "Competitions/EasternCupTeams.xml"},
    {60, "Competitions/EquatorCupDesc.xml", "Competitions/EquatorCupTeams.xml"},
    {75, "Competitions/TimewarpLeagueDesc.xml", "Competitions/TimewarpLeagueTeams.xml"},
    {76, "Competitions/TimewarpCupDesc.xml", "Competitions/TimewarpCupTeams.xml"},
    {77, "Competitions/SuperteamLeagueDesc.xml", "Competitions/SuperteamLeagueTeams.xml"},
    {112, "Competitions/IslandsCupDesc.xml", "Competitions/IslandsCupTeams.xml"},
    {150, "Competitions/TimewarpNationsCupDesc.xml", "Competitions/TimewarpNationsCupTeams.xml"},
};

// A linear search; an id outside the table gives null, which the two public lookups pass on as a
// null document path.
const SingleComp* FindSingleComp(unsigned id) {
    for (const SingleComp& comp : kSingleComps)
        if (comp.id == id) return &comp;
    return nullptr;
}

// The pattern must hold exactly one %s, which takes the season's name. A path longer than 159
// characters is cut off by snprintf rather than written past the buffer.
std::string SeasonDocument(const char* pattern, const char* seasonName) {
    char path[160];
    std::snprintf(path, sizeof path, pattern, seasonName);
    return path;
}

// A null node and a missing child both give the fallback, so callers can pass the result of a
// lookup without testing it first.
int ChildInt(const XmlNode* node, const char* name, int fallback) {
    const XmlNode* child = node != nullptr ? node->SelectSingleNode(name) : nullptr;
    return child != nullptr ? child->NodeIntValue() : fallback;
}

// The child of the root whose "id" is the competition's, or null.
const XmlNode* EntrantsOf(const XmlNode* root, unsigned compId) {
    if (root == nullptr) return nullptr;
    XmlNodeList children;
    root->ChildNodes(children);
    // A child without an "id" reads as -1 and is passed over for ordinary ids. The first match
    // wins. The node returned belongs to the document, so the XmlFile has to outlive its use.
    while (XmlNode* child = children.NextNode())
        if (ChildInt(child, "id", -1) == static_cast<int>(compId)) return child;
    return nullptr;
}

// By their first round's PRIORITY, lowest first; equal priorities keep the
// array order.
std::vector<Competition*> InPriorityOrder(const std::vector<Competition*>& competitions) {
    // Works on a copy, so the season's own array keeps its order.
    std::vector<Competition*> order = competitions;
    auto priority = [](const Competition* c) {
        const CompDesc* desc = c->GetDescription();
        // A competition without a description or without rounds counts as priority 0 and so goes
        // ahead of those with a positive priority.
        return desc != nullptr && desc->GetNumRounds() != 0 ? desc->GetRound(0)->priority : 0;
    };
    // For example, priorities 2, 0, 2 come out as the 0 first, then the two 2s in the order they
    // had in the array.
    std::stable_sort(order.begin(), order.end(),
                     [&](const Competition* a, const Competition* b) { return priority(a) < priority(b); });
    return order;
}

void ReadCompIdFileNameMap(const char* path, CompIdFileNameMap& names) {
    XmlFile document(path);
    const XmlNode* root = document.RootNode();
    if (root == nullptr) return;
    XmlNodeList list;
    root->SelectNodes("competition", list);
    // Elements without a name are skipped. If an id occurs twice, the later name replaces the
    // earlier one.
    while (XmlNode* element = list.NextNode()) {
        const XmlNode* name = element->SelectSingleNode("name");
        if (name != nullptr) names[ChildInt(element, "id", -1)] = name->NodeValue();
    }
}

}  // namespace

const char* SeasonAdmin::SingleCompDescDocument(unsigned compId) {
    const SingleComp* comp = FindSingleComp(compId);
    return comp != nullptr ? comp->desc : nullptr;
}

const char* SeasonAdmin::SingleCompTeamsDocument(unsigned compId) {
    const SingleComp* comp = FindSingleComp(compId);
    return comp != nullptr ? comp->teams : nullptr;
}

// Builds one competition on the heap for each child of the season's description document. Entrants
// and fixtures are left to a later call of one of the finishing methods. If the document has no
// root, the human teams are set but no competition is added.
void SeasonAdmin::InitialiseSeason(const TeamIdList& humans) {
    SetHumanTeams(TeamIdSet(humans.begin(), humans.end()));
    const std::string path = SeasonDocument("Competitions/%sCompDescs.xml", m_seasonName);
    XmlFile document(path.c_str());
    if (document.RootNode() == nullptr) return;
    XmlNodeList children;
    document.RootNode()->ChildNodes(children);
    while (XmlNode* element = children.NextNode()) {
        auto* competition = new CompHuman();
        competition->Load(element, path.c_str());
        m_competitions.push_back(competition);
    }
    // Sorted by id, with equal ids left in document order. This is the array order that
    // InPriorityOrder falls back on when priorities are equal.
    std::stable_sort(m_competitions.begin(), m_competitions.end(),
                     [](const Competition* a, const Competition* b) { return a->GetCompId() < b->GetCompId(); });
}

void SeasonAdmin::InitialiseCareerMode(const TeamIdList& humans) {
    // Mode 3 plays competition 20 and mode 4 competition 21. The 255 for other modes is not in
    // kSingleComps, so PreInitialiseSingleComp finds no document for it and ends in its fatal
    // error.
    const unsigned id = m_mode == 3 ? 20 : m_mode == 4 ? 21 : 255;
    const TeamIdList teams = PreInitialiseSingleComp(id, humans);
    FinishInitialisingSingleComp(id, teams);
}

// Loads one competition and chooses its entrants without placing them. The caller hands the
// returned list to FinishInitialisingSingleComp. In modes 3 and 4 the description is fixed by the
// mode, and compId decides only the teams document; in mode 7 it decides both.
TeamIdList SeasonAdmin::PreInitialiseSingleComp(unsigned compId, const TeamIdList& humans) {
    SetHumanTeams(TeamIdSet(humans.begin(), humans.end()));
    const char* descPath = nullptr;
    if (m_mode == 3) descPath = SingleCompDescDocument(20);
    else if (m_mode == 4) descPath = SingleCompDescDocument(21);
    else if (m_mode == 7) descPath = SingleCompDescDocument(compId);
    if (descPath == nullptr) FatalErrorf("No competition document for competition %u in season mode %u", compId, m_mode);
    auto* competition = new CompHuman();
    {
        // The scope destroys the description document before the teams document is opened, so the
        // competition is used from here on without it.
        XmlFile document(descPath);
        if (document.RootNode() == nullptr) FatalErrorf("%s: an empty competition document", descPath);
        competition->Load(document.RootNode(), descPath);
    }
    TeamIdList selected;
    if (const char* teamsPath = SingleCompTeamsDocument(compId)) {
        XmlFile teams(teamsPath);
        const XmlNode* root = teams.RootNode();
        // Here the root itself carries the competition's id, unlike the season's teams document,
        // where each child does. If the ids differ, the list returned stays empty.
        if (root != nullptr && ChildInt(root, "id", -1) == static_cast<int>(compId))
            selected = competition->ChooseEntrants(root);
    }
    m_competitions.push_back(competition);
    return selected;
}

// Only the shape is loaded here, from the number of teams. The teams themselves come in through
// FinishInitialisingCustomSeason.
void SeasonAdmin::InitialiseCustomLeague(const TeamIdList& humans, unsigned numTeams) {
    SetHumanTeams(TeamIdSet(humans.begin(), humans.end()));
    auto* competition = new CompHuman();
    competition->LoadCustomLeague(numTeams);
    m_competitions.push_back(competition);
}

void SeasonAdmin::InitialiseCustomCup(const TeamIdList& humans, unsigned numTeams) {
    SetHumanTeams(TeamIdSet(humans.begin(), humans.end()));
    auto* competition = new CompHuman();
    competition->LoadCustomCup(numTeams);
    m_competitions.push_back(competition);
}

// Entrants are selected in priority order, then the human team is placed, then everything is moved
// to the pools and set up. PlaceHumanTeam needs the entrants in place, and its swaps must come
// before the fixtures are made from them.
void SeasonAdmin::FinishInitialisingFirstSeason() {
    const std::vector<Competition*> order = InPriorityOrder(m_competitions);
    {
        const std::string path = SeasonDocument("Competitions/%sTeams.xml", m_seasonName);
        XmlFile document(path.c_str());
        // EntrantsOf returns a node inside the document, so the selection has to happen within
        // this scope. A competition without an entry is given null.
        for (Competition* competition : order)
            competition->SelectEntrants(EntrantsOf(document.RootNode(), competition->GetCompId()));
    }
    PlaceHumanTeam();
    FinishInitialising();
}

void SeasonAdmin::FinishInitialisingSeasonWithTeams(const std::map<int, TeamIdList>& teams) {
    for (Competition* competition : InPriorityOrder(m_competitions)) {
        // A competition missing from the map is given an empty list, not skipped.
        const auto entry = teams.find(competition->GetCompId());
        competition->PlaceTeams(entry != teams.end() ? entry->second : TeamIdList{}, 0, 0);
    }
    FinishInitialising();
}

// Chooses entrants from the same document and in the same order as FinishInitialisingFirstSeason,
// but only collects them by competition id. The map has the form that
// FinishInitialisingSeasonWithTeams takes.
void SeasonAdmin::GetCompetitionTeamIds(std::map<int, TeamIdList>& teams) const {
    const std::string path = SeasonDocument("Competitions/%sTeams.xml", m_seasonName);
    XmlFile document(path.c_str());
    for (Competition* competition : InPriorityOrder(m_competitions))
        teams[competition->GetCompId()] = competition->ChooseEntrants(EntrantsOf(document.RootNode(), competition->GetCompId()));
}

void SeasonAdmin::FinishInitialisingSingleComp(unsigned /*compId*/, const TeamIdList& teams) {
    for (Competition* competition : m_competitions)
        if (competition->HasFixtures()) {
            // Only the first competition with fixtures receives the teams.
            competition->PlaceTeams(teams, 0, 0);
            break;
        }
    FinishInitialising();
}

void SeasonAdmin::FinishInitialisingCustomSeason(const TeamIdList& teams) {
    if (m_competitions.empty()) return;
    auto* competition = static_cast<CompHuman*>(m_competitions.front());
    CompRoundBase& round = competition->GetRound(0);
    // Stops at the smallest of three limits: with a customTeamCount of 8, a list of 10 teams and a
    // round of 16 slots, 8 slots are set.
    for (unsigned i = 0; i < customTeamCount && i < teams.size() && i < round.NumSlots(); ++i) round.SetSlot(i, teams[i]);
    MoveCompetitionsToPools();
    // The front entry is read again because the move has deleted the heap object that competition
    // and round referred to.
    static_cast<CompHuman*>(m_competitions.front())->SetUpCustomSeason();
}

void SeasonAdmin::FinishInitialising() {
    // The move comes first because it replaces each pointer in m_competitions; SetUpSeason must
    // run on the pooled objects that stay.
    MoveCompetitionsToPools();
    const CompIdFileNameMap names = GetCompIdFileNameMap();
    for (Competition* competition : m_competitions) competition->SetUpSeason(names);
}

// Modes 1 and 2 read the season's own list, modes 5 to 7 a shared one, and modes 3 and 4 need a
// single fixed entry. Other modes get an empty map.
CompIdFileNameMap SeasonAdmin::GetCompIdFileNameMap() const {
    CompIdFileNameMap names;
    if (m_mode == 1 || m_mode == 2) {
        const std::string path = SeasonDocument("Competitions/%sCompetitions.xml", m_seasonName);
        ReadCompIdFileNameMap(path.c_str(), names);
    } else if (m_mode >= 5 && m_mode <= 7) {
        ReadCompIdFileNameMap("Competitions/AllCompetitions.xml", names);
    } else if (m_mode == 3) {
        names[20] = "SchoolLeague";
    } else if (m_mode == 4) {
        names[21] = "SemiProLeague";
    }
    return names;
}

// Acts only if the first human team is an entrant of a type 6 competition. It then finds the
// lowest rated team of the placement league and exchanges the two across the competitions that
// qualify below.
void SeasonAdmin::PlaceHumanTeam() {
    if (m_humanTeams.empty()) return;
    const uint16_t h = m_humanTeams.front();
    const bool inTypeSix = std::any_of(m_competitions.begin(), m_competitions.end(), [&](Competition* c) {
        if (c->GetDescription()->competitionType != 6) return false;
        TeamIdSet teams;
        c->GetAllTeams(teams);
        return teams.count(h) != 0;
    });
    if (!inTypeSix) return;
    uint16_t w = kNoTeam;
    if (Competition* placement = GetCompetition(placementLeague)) {
        TeamIdSet teams;
        placement->GetAllTeams(teams);
        int lowest = 1 << 30;
        for (uint16_t team : teams) {
            if (team == kNoTeam) continue;
            const int rating = gStatsDatabase.GetTeamRating(static_cast<int16_t>(team));
            // The strict comparison keeps the first of equal ratings: 61, 58, 58 selects the first
            // 58.
            if (rating < lowest) {
                lowest = rating;
                w = team;
            }
        }
    }
    for (Competition* c : m_competitions) {
        const int32_t type = c->GetDescription()->competitionType;
        if (type != 1 && type != 2 && type != 3 && type != 6 && type != 8 && type != 11) continue;
        TeamIdSet teams;
        c->GetAllTeams(teams);
        const bool a = teams.count(h) != 0, b = teams.count(w) != 0;
        // Nothing is swapped where both teams play, or where the human team plays without the
        // other, unless that is a type 6 competition, which is the place it has to leave.
        if ((a && b) || (a && type != 6)) continue;
        c->SwapTeams(h, w, false);
    }
}

// Replaces each heap competition with a copy from one of two pools. The AI pool is used only in
// modes 1 and 2, for competitions that have no human team and cannot receive one by promotion this
// season. In other modes ranked stays empty and all copies come from the human pool.
void SeasonAdmin::MoveCompetitionsToPools() {
    std::set<Competition*> ranked;
    if (m_mode == 1 || m_mode == 2) {
        std::set<Competition*> reachable;
        for (Competition* c : m_competitions) {
            TeamIdSet teams;
            c->GetAllTeams(teams);
            const bool human = std::any_of(teams.begin(), teams.end(), [&](uint16_t t) { return IsHumanTeam(t); });
            if (!human) {
                ranked.insert(c);
                continue;
            }
            const CompDesc* desc = c->GetDescription();
            for (unsigned i = 0; i < desc->GetNumRounds(); ++i)
                for (const PromotionParams* rule : desc->GetRound(i)->promotionRules) {
                    // Rules that name no competition, no round or the competition itself cannot
                    // lead a human team elsewhere.
                    if (rule->compId == kNoCompetition || rule->compId == c->GetCompId() || rule->roundId == kNoRound) continue;
                    Competition* target = nullptr;
                    for (Competition* t : m_competitions)
                        if (t->GetCompId() == rule->compId) target = t;
                    if (target == nullptr || rule->roundId >= target->GetDescription()->GetNumRounds()) continue;
                    // The target counts only if its round starts after this one ends. A round
                    // ending on day 200 reaches one starting on day 210, but not one starting on
                    // day 200.
                    if (desc->GetRound(i)->endDay < target->GetDescription()->GetRound(rule->roundId)->startDay)
                        reachable.insert(target);
                }
        }
        for (Competition* c : reachable) ranked.erase(c);
    }
    // The copies take their rounds and slots from this season's pools.
    SeasonAdmin* reading = gpSeason;
    gpSeason = this;
    for (Competition*& entry : m_competitions) {
        Competition* pooled = ranked.count(entry) != 0 ? static_cast<Competition*>(AllocCompAi())
                                                       : static_cast<Competition*>(AllocCompHuman());
        pooled->CopyFrom(*entry);
        // The copy is complete before the old object gives up its storage and is deleted. entry is
        // a reference, so the pooled object takes the same place in the array; pointers to the
        // heap object taken earlier are no longer valid.
        entry->ReleaseStorage();
        delete entry;
        entry = pooled;
    }
    // Puts back the season that was current before, so callers see no change in gpSeason.
    gpSeason = reading;
}
