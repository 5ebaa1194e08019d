// Reading a competition's fixture file: fixtures laid out for one calendar,
// shifted to this season's weekdays and Easter.
#include <map>
#include <string>

#include "core/CrashScreen.h"
#include "core/Xml.h"
#include "manage/competitions/Competition.h"
#include "manage/competitions/FixtureScheduler.h"
#include "manage/competitions/Match.h"

namespace {

// The fallback covers only an absent element; one that is present returns whatever NodeIntValue
// reads from it.
int ChildInt(const XmlNode* node, const char* name, int fallback) {
    const XmlNode* child = node->SelectSingleNode(name);
    return child != nullptr ? child->NodeIntValue() : fallback;
}

// The dereference after the check relies on FatalErrorf not returning.
int RequiredInt(const XmlNode* node, const char* name, const char* source) {
    const XmlNode* child = node->SelectSingleNode(name);
    if (child == nullptr) FatalErrorf("%s: a fixture without %s", source, name);
    return child->NodeIntValue();
}

// A day already in the map keeps its first offset.
void AddDayChange(std::map<int, int>& changes, int day, int offset) { changes.emplace(day, offset); }

}  // namespace

void CompHuman::LoadFixtures(const CompIdFileNameMap& names) {
    const auto name = names.find(m_compId);
    if (name == names.end()) FatalErrorf("No fixture file name for competition %u", m_compId);
    const std::string path = "Competitions/" + name->second + "Fix.xml";
    XmlFile document(path.c_str());
    LoadFixturesFromDocument(document.RootNode(), path.c_str());
}

// A "custom" element hands every round to FixtureScheduler and ends the load there. Otherwise the
// day changes are collected first, because each fixture's day is looked up in them as its record
// is created.
void CompHuman::LoadFixturesFromDocument(const XmlNode* root, const char* source) {
    if (root == nullptr) FatalErrorf("%s: an empty fixture file", source);
    if (root->SelectSingleNode("custom") != nullptr) {
        for (unsigned r = 0; r < m_numRounds; ++r) {
            if (const LeagueRoundDesc* league = m_rounds[r].League()) {
                for (unsigned g = 0; g < league->numGroups; ++g)
                    FixtureScheduler::GenerateLeagueGroup(*this, r, g, m_rounds[r].GetNumTeamsInGroup(g));
            } else {
                FixtureScheduler::GenerateKnockoutRound(*this, r);
            }
        }
        return;
    }
    const SeasonAdmin& season = *gpSeason;
    const unsigned startYear = season.GetSeasonStartYear();
    std::map<int, int> changes;

    const unsigned month = season.GetCalendarKind() == 1 ? 7 : 1;
    // The distance from the 4th to the first weekday 6 on or after it, 0 to 6, picks the
    // alternative. If that weekday falls on the 6th, the entry with id 2 applies. An entry without
    // an id reads as -1 and so never matches.
    const int alternative = Date::WeekdayOnOrAfter(startYear, month, 4, 6) - Date::DayNumberFromYmd(startYear, month, 4);
    if (const XmlNode* alternatives = root->SelectSingleNode("alternatives")) {
        XmlNodeList list;
        alternatives->ChildNodes(list);
        while (XmlNode* entry = list.NextNode()) {
            if (ChildInt(entry, "id", -1) != alternative) continue;
            const XmlNode* dayChanges = entry->SelectSingleNode("daychanges");
            if (dayChanges == nullptr) continue;
            XmlNodeList changeList;
            dayChanges->ChildNodes(changeList);
            while (XmlNode* change = changeList.NextNode())
                AddDayChange(changes, RequiredInt(change, "olddaynum", source), RequiredInt(change, "newdayoffset", source));
        }
    }

    // The Easter changes come after the alternatives, so a day already changed there keeps that
    // change. Easter is taken from startYear + 1 and counted in days from the season's start date.
    if (season.GetCalendarKind() == 1) {
        const int type = ChildInt(root, "easterdayoffsettype", 0);
        const int easter = Date::GetEasterSunday(startYear + 1).DaysSince(season.GetStartDate());
        if (type == 1) {
            // Both days end up on the day before Easter Sunday: with Easter on day 280, 280 - 1
            // and 281 - 2 both give 279.
            AddDayChange(changes, easter, -1);
            AddDayChange(changes, easter + 1, -2);
        } else if (type == 2) {
            const unsigned fileYear = static_cast<unsigned>(ChildInt(root, "startyear", static_cast<int>(startYear)));
            // Here r is the Easter day of the calendar the file was laid out for. The seven days
            // from the day before each Easter change places: with r = 270 and easter = 284, days
            // 269 to 275 move 14 later and days 283 to 289 move 14 earlier.
            const int r = Date::GetEasterSunday(fileYear + 1).DaysSince(Date(fileYear, 7, 4, 6));
            for (int k = 0; k < 7; ++k) {
                AddDayChange(changes, r - 1 + k, easter - r);
                AddDayChange(changes, easter - 1 + k, r - easter);
            }
        }
    }

    const XmlNode* matches = root->SelectSingleNode("matches");
    if (matches == nullptr) return;
    XmlNodeList list;
    matches->ChildNodes(list);
    Match* firstLeg = nullptr;
    while (XmlNode* element = list.NextNode()) {
        int day = RequiredInt(element, "day", source);
        const auto change = changes.find(day);
        if (change != changes.end()) {
            // A shift that would leave 0 to 364 is dropped: day 3 with offset -7 stays 3. A listed
            // day past the end is clamped instead, so 366 with offset 2 becomes 364.
            const int shifted = day + change->second;
            if (shifted >= 0 && shifted <= 364) day = shifted;
            else if (day >= 365) day = 364;
        }
        const int compId = RequiredInt(element, "comp", source);
        const int round = RequiredInt(element, "round", source);
        const int home = RequiredInt(element, "hometeam", source);
        const int away = RequiredInt(element, "awayteam", source);
        // The round indexes m_rounds just below, so it has to be checked before that.
        if (round < 0 || static_cast<unsigned>(round) >= m_numRounds)
            FatalErrorf("%s: a fixture of round %d; competition %u has %u rounds", source, round, m_compId, m_numRounds);
        const CompRoundBase& roundState = m_rounds[round];
        const LeagueRoundDesc* league = roundState.League();
        // The home number is a slot here, so dividing gives the group: slot 9 with four teams per
        // group is in group 2. Knockout rounds and leagues whose single group fills all slots get
        // kNoGroup, and the zero test guards the division.
        const unsigned group = league != nullptr && league->teamsPerGroup != roundState.NumSlots() && league->teamsPerGroup != 0
                                   ? static_cast<unsigned>(home) / league->teamsPerGroup
                                   : kNoGroup;
        Match* match = CreateMatch(static_cast<uint16_t>(day), static_cast<uint16_t>(home), static_cast<uint16_t>(away),
                                   static_cast<uint8_t>(compId), static_cast<uint8_t>(round), static_cast<uint8_t>(group),
                                   source);
        // A leg 2 pairs with the latest leg 1 read before it, so the order of the file matters.
        // Each record stores the other's index and its own leg number. Clearing firstLeg
        // afterwards makes a second leg 2 without a new leg 1 fatal.
        const int leg = ChildInt(element, "leg", 0);
        if (leg == 1) {
            firstLeg = match;
        } else if (leg == 2) {
            if (firstLeg == nullptr) FatalErrorf("%s: a leg 2 before its leg 1", source);
            match->SetLegLink(firstLeg->Index(), 2);
            firstLeg->SetLegLink(match->Index(), 1);
            firstLeg = nullptr;
        }
        AddMatch(match->Index());
    }
}
