/*
 * Turns the XML elements of a competition into a CompDesc that owns its rounds, which in turn own
 * their promotion rules. Small helpers read one integer child each: the optional ones leave the
 * member's default in place, the required ones stop the program. RoundDesc::Create picks the
 * league or knockout class, whose ReadXml reads the shared elements through the base before its
 * own. The custom builders read a document the same way, then overwrite fields from the season's
 * custom settings, so gpSeason must be set before they run.
 */
#include "manage/competitions/CompDesc.h"

#include <algorithm>
#include <string>

#include "core/CrashScreen.h"
#include "core/Xml.h"
#include "manage/competitions/Competition.h"
#include "manage/season/SeasonAdmin.h"
#include "menu/text/UnicodeString.h"

namespace {

// Accepts a null parent and passes the null on, so a lookup under an absent element simply counts
// as absent.
const XmlNode* Child(const XmlNode* node, const char* name) {
    return node != nullptr ? node->SelectSingleNode(name) : nullptr;
}

// An optional integer element: true and the value when present.
bool ReadInt(const XmlNode* node, const char* name, int& value) {
    const XmlNode* child = Child(node, name);
    if (child == nullptr) return false;
    value = child->NodeIntValue();
    return true;
}

// Values are read as int and cast to the field's own type, so a number outside that type's range
// is not kept as written. An absent element leaves the field untouched, which is how the defaults
// in the class definitions take effect.
template <typename T>
void Optional(const XmlNode* node, const char* name, T& field) {
    int value = 0;
    if (ReadInt(node, name, value)) field = static_cast<T>(value);
}

// A present element always sets the flag: 1 or more gives true, 0 or a negative number gives
// false. Only an absent one keeps the default.
void OptionalFlag(const XmlNode* node, const char* name, bool& field) {
    int value = 0;
    if (ReadInt(node, name, value)) field = value > 0;
}

// The data always provides these; a document without one is broken.
template <typename T>
void Required(const XmlNode* node, const char* name, T& field, const char* source) {
    int value = 0;
    if (!ReadInt(node, name, value))
        FatalErrorf("%s: required element %s missing in %s", source, name,
                    node != nullptr ? node->NodeName() : "(none)");
    field = static_cast<T>(value);
}

}  // namespace

void PromotionParams::Read(const XmlNode* node) {
    Optional(node, "RULE", rule);
    Optional(node, "COMPID", compId);
    Optional(node, "ROUNDID", roundId);
    Optional(node, "PROMOTIONTYPE", promotionType);
    Optional(node, "X", x);
    Optional(node, "Y", y);
}

// The round owns the rules in its list, whether they were read from XML or pushed by a custom
// builder, so each must come from new and belong to one round only.
RoundDesc::~RoundDesc() {
    for (PromotionParams* rule : promotionRules) delete rule;
    promotionRules.clear();
}

// ROUNDTYPE has to be known before an object exists, so it is read here to choose the class and
// again in ReadXml to fill roundType. That keeps the two in step, and code that tests IsLeague may
// then cast to LeagueRoundDesc. The caller owns the returned round.
RoundDesc* RoundDesc::Create(const XmlNode* node, const char* source) {
    int type = 0;
    Required(node, "ROUNDTYPE", type, source);
    RoundDesc* round = nullptr;
    if (type == kLeague) round = new LeagueRoundDesc();
    else if (type == kKnockout || type == kKnockoutReplays) round = new KnockoutRoundDesc();
    else FatalErrorf("%s: ROUNDTYPE %d is not 1, 2 or 3", source, type);
    round->ReadXml(node, source);
    return round;
}

void RoundDesc::ReadXml(const XmlNode* node, const char* source) {
    Required(node, "ROUNDTYPE", roundType, source);
    Required(node, "ROUNDID", roundId, source);
    Optional(node, "ROUNDNAME", roundName);
    Required(node, "PRIORITY", priority, source);
    OptionalFlag(node, "ISHIDDEN", isHidden);
    Required(node, "STARTDAYNUM", startDay, source);
    Optional(node, "STARTSEASON", startSeason);
    Required(node, "ENDDAYNUM", endDay, source);
    Optional(node, "ENDSEASON", endSeason);
    Optional(node, "ROUNDPHASE", roundPhase);
    Required(node, "NUMTEAMS", numTeams, source);
    // Runs only once numTeams holds its new value, as in SetNumTeams, so that an override can work
    // from the count.
    OnTeamCountSet();
    // When the element is absent the default of 1 remains, which passes the range check below.
    Optional(node, "GAMEENDRULE", gameEndRule);
    // An unknown rule would replay a drawn match's second half for ever.
    if (gameEndRule < 1 || gameEndRule > 11)
        FatalErrorf("%s: GAMEENDRULE %d of round %u is not 1 to 11", source, gameEndRule, roundId);
    Optional(node, "ETHALFLENGTH", etHalfLength);
    Optional(node, "MATCHLOCATIONS", matchLocations);
    Optional(node, "RANDOMISE", randomise);
    OptionalFlag(node, "WIPECARDS", wipeCards);
    OptionalFlag(node, "HASCARRIEDPOINTS", hasCarriedPoints);
    Optional(node, "IMPORTANCE", importance);

    // The first seven days are kept in document order and further ones are dropped. Two elements 3
    // and 6 give 3, 6 and then five times 255, the mark of an unused slot.
    XmlNodeList days;
    node->SelectNodes("RESCHEDULEDAYOFWEEK", days);
    int used = 0;
    while (XmlNode* day = days.NextNode())
        if (used < kRescheduleDays) rescheduleDays[used++] = static_cast<uint8_t>(day->NodeIntValue());
    for (int i = used; i < kRescheduleDays; ++i) rescheduleDays[i] = 255;

    // Rules are appended in document order, and that order matters: the custom league builder
    // changes the rule at index 1.
    XmlNodeList rules;
    node->SelectNodes("PROMOTIONRULE", rules);
    while (XmlNode* element = rules.NextNode()) {
        auto* rule = new PromotionParams();
        rule->Read(element);
        promotionRules.push_back(rule);
    }
}

// The base must be read first, because the case without LEAGUE takes its group size from numTeams.
void LeagueRoundDesc::ReadXml(const XmlNode* node, const char* source) {
    RoundDesc::ReadXml(node, source);
    const XmlNode* league = Child(node, "LEAGUE");
    if (league == nullptr) {
        // Without LEAGUE the round is one group of all its teams.
        teamsPerGroup = static_cast<uint8_t>(numTeams);
        return;
    }
    // May be absent, leaving the single group of the default, whereas the group size must be given
    // once LEAGUE exists.
    Optional(league, "NUMGROUPS", numGroups);
    Required(league, "TEAMSPERGROUP", teamsPerGroup, source);
    Optional(league, "GROUPNAMING", groupNaming);
    Optional(league, "PLAYOWNGROUP", playOwnGroup);
    XmlNodeList rules;
    league->SelectNodes("POSITIONRULE", rules);
    while (XmlNode* rule = rules.NextNode()) positionRules.push_back(rule->NodeIntValue());
    OptionalFlag(league, "ISTIEBREAKROUND", isTieBreakRound);
    Optional(league, "COMBINEDCOMPID", combinedCompId);
    Optional(league, "COMBINEDROUNDID", combinedRoundId);
    // The test sees the values after their cast to eight bits, so a written 256 has become 0 and
    // stops here as well.
    if (numGroups == 0 || teamsPerGroup == 0)
        FatalErrorf("%s: round %u has %u groups of %u teams", source, roundId, numGroups, teamsPerGroup);
}

void KnockoutRoundDesc::ReadXml(const XmlNode* node, const char* source) {
    RoundDesc::ReadXml(node, source);
    const XmlNode* knockout = Child(node, "KNOCKOUT");
    if (knockout == nullptr) FatalErrorf("%s: required element KNOCKOUT missing in round %u", source, roundId);
    Required(knockout, "NUMLEGS", numLegs, source);
    // One-leg and multi-leg rounds use different fields, and those of the other kind are set to 0
    // rather than left at their defaults. For example, finalLegEtHalfLength starts at 15 but ends
    // at 0 for a single leg.
    if (numLegs == 1) {
        multiLegWinner = 0;
        multiLegDraw = 0;
        pointsToWin = 0;
        finalLegEtHalfLength = 0;
        replayGameEndRule = 0;
        Optional(knockout, "REPLAYGAMEENDRULE", replayGameEndRule);
    } else {
        Required(knockout, "MULTILEGWINNER", multiLegWinner, source);
        Required(knockout, "MULTILEGDRAW", multiLegDraw, source);
        pointsToWin = 0;
        // Depends on multiLegWinner having been read just above; under any other winner rule a
        // POINTSTOWIN element is ignored and the value stays 0.
        if (multiLegWinner == 3) Optional(knockout, "POINTSTOWIN", pointsToWin);
        Optional(knockout, "FINALLEGETHALFLENGTH", finalLegEtHalfLength);
        replayGameEndRule = 0;
    }
}

// Rounds are deleted through the base pointer, which relies on RoundDesc's virtual destructor to
// free the derived parts too.
CompDesc::~CompDesc() {
    for (RoundDesc* round : rounds) delete round;
    rounds.clear();
}

void CompDesc::ReadCompetitionElements(const XmlNode* node, const char* source) {
    Required(node, "COMPID", compId, source);
    Required(node, "COMPNAMEID", name, source);
    Optional(node, "COMPSHORTNAMEID", shortName);
    Optional(node, "COMPOVERALLNAMEID", overallName);
    Optional(node, "COMPETITIONTYPE", competitionType);
    Optional(node, "COMPETITIONLEAGUETYPE", leagueType);
    Optional(node, "FIXTURECOMPTYPE", fixtureType);
    Optional(node, "ENTRYMONEY", entryMoney);
    Optional(node, "WINMONEY", winMoney);
    Optional(node, "TROPHYID", trophyId);
    Optional(node, "REFERENCEYEAR", referenceYear);
    Optional(node, "YEARINCREMENT", yearIncrement);
    // The increment is the divisor in GetCycleSeason. The check comes after the cast to eight
    // bits, so 256 is rejected like 0.
    if (yearIncrement == 0) FatalErrorf("%s: YEARINCREMENT 0 of competition %u", source, compId);
    Optional(node, "MAXNUMTEAMS", maxNumTeams);
    Optional(node, "EXCLUSIVESET", exclusiveSet);
    Optional(node, "BOOKINGSCOPE", bookingScope);
    Required(node, "NUMPOINTSFORBAN", numPointsForBan, source);
    Optional(node, "NTWINPOINTS", ntWinPoints);
    Optional(node, "ETORGGWINPOINTS", etOrGgWinPoints);
    // Must sit between the two reads: without its own element, a win on penalties is worth what
    // ETORGGWINPOINTS gave. With 2 there and no PENALTIESWINPOINTS, the result is 2, not the
    // default 3.
    penaltiesWinPoints = etOrGgWinPoints;
    Optional(node, "PENALTIESWINPOINTS", penaltiesWinPoints);
    XmlNodeList breakList;
    node->SelectNodes("COMPETITIONBREAK", breakList);
    while (XmlNode* element = breakList.NextNode()) {
        CompetitionBreak pause;
        // Required would stop on a missing day too, but its message could not tell which
        // competition the break belongs to.
        if (Child(element, "BREAKSTARTDAYNUM") == nullptr || Child(element, "RESTARTDAYNUM") == nullptr)
            FatalErrorf("%s: a COMPETITIONBREAK of competition %u without BREAKSTARTDAYNUM and RESTARTDAYNUM",
                        source, compId);
        Required(element, "BREAKSTARTDAYNUM", pause.breakStartDay, source);
        Required(element, "RESTARTDAYNUM", pause.restartDay, source);
        breaks.push_back(pause);
    }
    OptionalFlag(node, "ISEXCLUSIVEDATECOMP", isExclusiveDateComp);
    OptionalFlag(node, "TICKERTAPE", tickerTape);
    OptionalFlag(node, "FLARES", flares);
    Optional(node, "SQUADSIZE", squadSize);
    Optional(node, "SUBSAVAILABLE", subsAvailable);
    Optional(node, "RELEGATIONCOMPID", relegationCompId);
}

// Rounds keep document order, and GetRound indexes by that position, not by the ROUNDID that was
// read.
void CompDesc::ReadXml(const XmlNode* node, const char* source) {
    ReadCompetitionElements(node, source);
    XmlNodeList roundList;
    node->SelectNodes("ROUND", roundList);
    while (XmlNode* element = roundList.NextNode()) rounds.push_back(RoundDesc::Create(element, source));
}

UnicodeString CompDesc::GetName() const { return GetText(GetTextIDFromOffset(name)); }

UnicodeString CompDesc::GetOverallName() const {
    // An overall name of -1 means none was given, so the ordinary name stands in.
    return GetText(GetTextIDFromOffset(overallName == -1 ? name : overallName));
}

unsigned CompDesc::GetNumNotHiddenRounds() const {
    return static_cast<unsigned>(std::count_if(rounds.begin(), rounds.end(), [](const RoundDesc* r) { return !r->isHidden; }));
}

// An explicit MAXNUMTEAMS wins. Otherwise the largest round decides, so rounds of 32, 16 and 8
// teams give 32, and a description without rounds gives 0.
unsigned CompDesc::GetMaxNumTeams() const {
    if (maxNumTeams != 0) return maxNumTeams;
    unsigned most = 0;
    for (RoundDesc* round : rounds) most = std::max(most, round->GetNumTeams());
    return most;
}

// True when round 0 of a league of leagueType 3 names a round of another competition that ends on
// a later day number. The named competition may be absent from the season and its round index out
// of range; both are checked before use and count as no combined round.
bool CompDesc::IsFinalisedByCombinedRound() const {
    if (IsLeagueKind() && leagueType == 3 && !rounds.empty() && rounds[0]->IsLeague()) {
        const auto* first = static_cast<const LeagueRoundDesc*>(rounds[0]);
        if (first->combinedCompId != kNoCompetition && first->combinedRoundId != kNoRound) {
            const Competition* combined = gpSeason->GetCompetition(first->combinedCompId);
            const CompDesc* other = combined != nullptr ? combined->GetDescription() : nullptr;
            if (other != nullptr && first->combinedRoundId < other->GetNumRounds() &&
                other->GetRound(first->combinedRoundId)->endDay > first->endDay)
                return true;
        }
    }
    // Competition 133 gives true whatever its rounds contain.
    return compId == 133;
}

// Gives 0 in the reference year and in years a whole number of increments away, and counts down
// towards the next of these. With reference year 2004 and increment 3, 2005 gives -1 % 3 = -1,
// then 2; 2006 gives 1 and 2007 gives 0.
unsigned CompDesc::GetCycleSeason(unsigned seasonStartYear) const {
    // The non-negative remainder: an unsigned one would misplace every
    // increment that does not divide 2^32 (3, 5, 6 …).
    const int increment = yearIncrement == 0 ? 1 : yearIncrement;
    const int difference = static_cast<int>(referenceYear) - static_cast<int>(seasonStartYear);
    return static_cast<unsigned>(((difference % increment) + increment) % increment);
}

bool SameExclusiveSet(const CompDesc& a, const CompDesc& b) {
    if (a.exclusiveSet != b.exclusiveSet) return false;
    // With set -1 on both sides, only equal competition ids match; any other shared set matches
    // whatever the ids.
    return a.exclusiveSet != -1 || a.compId == b.compId;
}

// The document supplies a complete description, and only round 0 is fitted to the chosen team
// count and meetings.
CompDesc* BuildCustomLeagueDesc(const XmlNode* root, const char* source, unsigned numTeams) {
    auto* desc = new CompDesc();
    desc->ReadXml(root, source);
    if (desc->GetNumRounds() == 0 || !desc->GetRound(0)->IsLeague())
        FatalErrorf("%s: the custom league needs a league round 0", source);
    auto* round = static_cast<LeagueRoundDesc*>(desc->GetRound(0));
    round->SetNumTeams(numTeams);
    round->teamsPerGroup = static_cast<uint8_t>(numTeams);
    round->playOwnGroup = gpSeason->customMeetings;
    if (round->promotionRules.size() < 2) FatalErrorf("%s: the custom league needs two promotion rules", source);
    // Follows the team count, replacing the X of the document: 20 teams give 19.
    round->promotionRules[1]->x = static_cast<int16_t>(numTeams - 1);
    return desc;
}

// Here the ROUND elements are templates, the first for group stages and the second for knockout
// rounds, so ReadXml is not used on the whole document. Each built round reads its template afresh
// and then has its own values written over it. The running day, n and index carry on from the
// group stages into the knockout rounds.
CompDesc* BuildCustomCupDesc(const XmlNode* root, const char* source, unsigned numTeams) {
    const SeasonAdmin& season = *gpSeason;
    auto* desc = new CompDesc();
    desc->ReadCompetitionElements(root, source);
    int day = 0;
    ReadInt(root, "CUSTOMSTARTDAYNUM", day);
    XmlNodeList templates;
    root->SelectNodes("ROUND", templates);
    const XmlNode* groupTemplate = templates.Item(0);
    const XmlNode* knockoutTemplate = templates.Item(1);
    if (groupTemplate == nullptr || knockoutTemplate == nullptr)
        FatalErrorf("%s: the custom cup needs two ROUND templates", source);

    // Setting 2 means one group stage, 3 means two, and any other value goes straight to knockout
    // rounds.
    const unsigned stages = season.customGroupStages == 2 ? 1 : season.customGroupStages == 3 ? 2 : 0;
    // A cup of no groups would divide by zero: it is one group.
    const unsigned groups = season.customGroups == 0 ? 1 : season.customGroups;
    unsigned n = numTeams;
    unsigned index = 0;
    for (unsigned stage = 0; stage < stages; ++stage, ++index) {
        auto* round = new LeagueRoundDesc();
        round->ReadXml(groupTemplate, source);
        round->SetNumTeams(n);
        round->playOwnGroup = season.customMeetings;
        round->numGroups = static_cast<uint8_t>(groups);
        round->teamsPerGroup = static_cast<uint8_t>(n / groups);
        round->roundId = static_cast<uint16_t>(index);
        round->roundPhase = stages == 2 ? (stage == 0 ? 14 : 15) : 2;
        if (stage == 1) round->randomise = 4;
        // These two rules follow any the template brought. The first leads to the next round of
        // this cup, the second to no competition, and their X values add up to the group size.
        // With 32 teams, 8 groups and 2 qualifiers, each group has 4 teams and both X values are
        // 2.
        round->promotionRules.push_back(new PromotionParams(1, desc->compId, static_cast<uint16_t>(index + 1), 3,
                                                            static_cast<int16_t>(season.customQualifiers), -1));
        round->promotionRules.push_back(new PromotionParams(
            2, kNoCompetition, kNoRound, 35, static_cast<int16_t>(round->teamsPerGroup - season.customQualifiers), -1));
        round->startDay = static_cast<uint16_t>(day);
        round->endDay = static_cast<uint16_t>(day + 60);
        day += 61;
        desc->rounds.push_back(round);
        // The qualifiers of all groups form the next round, so 8 groups with 2 qualifiers each
        // leave 16 teams.
        n = season.customQualifiers * groups;
    }
    // Halves the field until one team is left: 16 teams make rounds of 16, 8, 4 and 2.
    for (bool first = true; n > 1; first = false, ++index) {
        auto* round = new KnockoutRoundDesc();
        round->ReadXml(knockoutTemplate, source);
        round->SetNumTeams(n);
        round->numLegs = season.customLegs;
        round->roundId = static_cast<uint16_t>(index);
        // Two, four and eight teams have fixed phases, while larger rounds take theirs from the
        // position. A round of 16 at index 1 gets 4.
        round->roundPhase = n == 2 ? 10 : n == 4 ? 9 : n == 8 ? 8 : static_cast<int32_t>(index + 3);
        if (first && season.customGroupStages != 1) round->randomise = 3;
        // The round of two is the last, so its rule names no competition or round to go on to; the
        // others point to the next index.
        if (n < 3)
            round->promotionRules.push_back(new PromotionParams(13, kNoCompetition, kNoRound, 7, -1, -1));
        else
            round->promotionRules.push_back(
                new PromotionParams(13, desc->compId, static_cast<uint16_t>(index + 1), 3, -1, -1));
        round->startDay = static_cast<uint16_t>(day);
        round->endDay = static_cast<uint16_t>(day + 30);
        day += 31;
        // The number of legs comes from the season and may differ from the template's NUMLEGS, so
        // the rules for a drawn tie are chosen again here.
        if (round->numLegs == 1) {
            round->gameEndRule = static_cast<int32_t>(season.customSingleLegGameEndRule);
            switch (season.customDrawResolution) {
                case 1: round->replayGameEndRule = 6; break;
                case 3: round->replayGameEndRule = 4; break;
                case 2: round->replayGameEndRule = 11; break;
                default: round->replayGameEndRule = 2; break;
            }
        } else {
            // Indexed by the season's draw resolution: 3 gives rule 2, and a value of 8 or more
            // gives 0 instead of reading past the table.
            static constexpr int32_t kDrawRules[8] = {1, 3, 5, 2, 6, 8, 9, 7};
            round->gameEndRule = 1;
            round->multiLegDraw = season.customDrawResolution < 8 ? kDrawRules[season.customDrawResolution] : 0;
        }
        desc->rounds.push_back(round);
        n /= 2;
    }
    return desc;
}

CompDesc* LoadCustomLeagueDesc(unsigned numTeams) {
    XmlFile document(kCustomLeagueDescDocument);
    // The description copies integers out of the nodes and keeps no pointer to them, so it can
    // outlive the document, which is destroyed on return.
    return BuildCustomLeagueDesc(document.RootNode(), kCustomLeagueDescDocument, numTeams);
}

CompDesc* LoadCustomCupDesc(unsigned numTeams) {
    XmlFile document(kCustomCupDescDocument);
    return BuildCustomCupDesc(document.RootNode(), kCustomCupDescDocument, numTeams);
}
