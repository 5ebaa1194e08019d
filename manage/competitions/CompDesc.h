#pragma once
// The static description of a league or cup, read once from its compiled XML
// element: identity and texts, money, points, squad limits, the years it is
// played in, and its rounds with their dates, sizes, match rules, draw method
// and promotion rules. Descriptions never change after loading, except while
// the two custom builders make one.
#include <cstdint>
#include <vector>

#include "menu/text/TextTable.h"

class XmlNode;
class UnicodeString;

inline constexpr uint16_t kNoCompetition = 255;
inline constexpr uint16_t kNoRound = 31;

// Text fields of the documents hold offsets into the text table.
inline TextID GetTextIDFromOffset(int offset) { return offset + 89; }
inline TextID GetRoundNameTextIDFromOffset(int offset) { return offset + 681; }
inline TextID GetShortRoundNameTextIDFromOffset(int offset) { return offset + 891; }

// Where the teams of a finished round go: one PROMOTIONRULE element.
class PromotionParams {
public:
    PromotionParams() = default;
    PromotionParams(int32_t rule, uint16_t compId, uint16_t roundId, int32_t type, int16_t x, int16_t y)
        : rule(rule), compId(compId), roundId(roundId), promotionType(type), x(x), y(y) {}
    virtual ~PromotionParams() = default;

    // RULE, COMPID, ROUNDID, PROMOTIONTYPE, X and Y; an absent element keeps
    // the value the rule had.
    void Read(const XmlNode* node);

    int32_t rule = 0;
    uint16_t compId = kNoCompetition;
    uint16_t roundId = kNoRound;
    int32_t promotionType = 6;
    int16_t x = -1;
    int16_t y = -1;
};

class RoundDesc {
public:
    static constexpr int kRescheduleDays = 7;
    enum Type : int32_t { kLeague = 1, kKnockout = 2, kKnockoutReplays = 3 };

    RoundDesc() = default;
    RoundDesc(const RoundDesc&) = delete;
    RoundDesc& operator=(const RoundDesc&) = delete;
    virtual ~RoundDesc();

    // The common elements, RESCHEDULEDAYOFWEEK and PROMOTIONRULE; source
    // names the document in messages. A required element that is missing, or
    // a GAMEENDRULE outside 1-11, stops the program.
    virtual void ReadXml(const XmlNode* node, const char* source);
    virtual bool AcceptsTeamCount(unsigned count) const = 0;
    // Called whenever the team count is set or read through the description.
    virtual void OnTeamCountSet() = 0;

    // Makes the round object of a ROUND element by its ROUNDTYPE (1 league,
    // 2 and 3 knockout) and reads it; any other type stops the program.
    static RoundDesc* Create(const XmlNode* node, const char* source);

    bool IsLeague() const { return roundType == kLeague; }
    unsigned GetNumTeams() {
        OnTeamCountSet();
        return numTeams;
    }
    void SetNumTeams(unsigned count) {
        numTeams = static_cast<uint16_t>(count);
        OnTeamCountSet();
    }
    // The round's short-name text.
    TextID GetShortNameTextId() const { return roundPhase + 891; }

    int32_t roundType = kLeague;
    uint16_t roundId = 0;
    int32_t roundName = 0;
    uint16_t priority = 0;
    bool isHidden = false;
    uint16_t startDay = 0;
    uint8_t startSeason = 0;
    uint16_t endDay = 0;
    uint8_t endSeason = 0;
    uint8_t rescheduleDays[kRescheduleDays] = {255, 255, 255, 255, 255, 255, 255};
    int32_t roundPhase = 13;
    uint16_t numTeams = 0;
    int32_t gameEndRule = 1;
    uint8_t etHalfLength = 15;
    int32_t matchLocations = 1;
    int32_t randomise = 1;
    bool wipeCards = false;  // stored only: bookings are never wiped
    std::vector<PromotionParams*> promotionRules;
    bool hasCarriedPoints = false;
    uint8_t importance = 50;
};

class LeagueRoundDesc : public RoundDesc {
public:
    void ReadXml(const XmlNode* node, const char* source) override;
    bool AcceptsTeamCount(unsigned count) const override { return count >= 3 && count <= 1024; }
    void OnTeamCountSet() override {}

    uint8_t numGroups = 1;
    uint8_t teamsPerGroup = 0;
    int32_t groupNaming = 1;
    uint8_t playOwnGroup = 2;
    std::vector<int32_t> positionRules;
    bool isTieBreakRound = false;
    uint16_t combinedCompId = kNoCompetition;
    uint16_t combinedRoundId = kNoRound;
};

class KnockoutRoundDesc : public RoundDesc {
public:
    void ReadXml(const XmlNode* node, const char* source) override;
    bool AcceptsTeamCount(unsigned count) const override { return count <= 256; }
    void OnTeamCountSet() override {}

    uint8_t numLegs = 1;
    int32_t multiLegWinner = 0;
    int32_t multiLegDraw = 0;
    uint8_t pointsToWin = 0;
    uint8_t finalLegEtHalfLength = 15;
    int32_t replayGameEndRule = 0;
};

struct CompetitionBreak {
    uint16_t breakStartDay = 0;
    uint16_t restartDay = 0;
};

class CompDesc {
public:
    CompDesc() = default;
    CompDesc(const CompDesc&) = delete;
    CompDesc& operator=(const CompDesc&) = delete;
    ~CompDesc();

    // The competition's elements, then every ROUND in order.
    void ReadXml(const XmlNode* node, const char* source);
    // The competition's elements alone (the custom cup builds its rounds).
    void ReadCompetitionElements(const XmlNode* node, const char* source);

    UnicodeString GetName() const;
    UnicodeString GetOverallName() const;
    RoundDesc* GetRound(unsigned index) const { return rounds[index]; }
    unsigned GetNumRounds() const { return static_cast<unsigned>(rounds.size()); }
    unsigned GetNumNotHiddenRounds() const;
    unsigned GetMaxNumTeams() const;
    bool IsLeagueKind() const { return IsLeagueType(competitionType); }
    bool IsFinalisedByCombinedRound() const;
    // Which season of the cycle the season starting in that year is.
    unsigned GetCycleSeason(unsigned seasonStartYear) const;

    static bool IsLeagueType(int32_t type) { return type == 1 || type == 2 || type == 8 || type == 11; }

    uint16_t compId = kNoCompetition;
    int32_t name = 0;
    int32_t shortName = 0;
    int32_t overallName = -1;
    int32_t competitionType = 3;
    int32_t leagueType = 1;
    int32_t fixtureType = 1;
    uint16_t entryMoney = 0;
    uint16_t winMoney = 0;
    int32_t trophyId = -1;
    uint16_t referenceYear = 0;
    uint8_t yearIncrement = 1;
    uint16_t maxNumTeams = 0;
    int8_t exclusiveSet = -1;
    std::vector<RoundDesc*> rounds;
    int32_t bookingScope = 1;
    uint8_t numPointsForBan = 0;  // stored only
    uint8_t ntWinPoints = 3;
    uint8_t etOrGgWinPoints = 3;
    uint8_t penaltiesWinPoints = 3;
    std::vector<CompetitionBreak> breaks;
    bool isExclusiveDateComp = false;
    bool tickerTape = false;
    bool flares = false;
    uint8_t squadSize = 18;
    uint8_t subsAvailable = 3;
    uint16_t relegationCompId = kNoCompetition;
};

// Both in the same exclusive set; set -1 only with itself.
bool SameExclusiveSet(const CompDesc& a, const CompDesc& b);

inline constexpr const char* kCustomLeagueDescDocument = "Competitions/CustomLeagueDesc.xml";
inline constexpr const char* kCustomCupDescDocument = "menus/demo/CustomCupDesc.xml";

// The descriptions of a custom league and a custom cup for a number of chosen
// teams, from their documents and the season's custom settings. The caller
// owns the result.
CompDesc* LoadCustomLeagueDesc(unsigned numTeams);
CompDesc* LoadCustomCupDesc(unsigned numTeams);
// The same from documents already loaded (tests build their own).
CompDesc* BuildCustomLeagueDesc(const XmlNode* root, const char* source, unsigned numTeams);
CompDesc* BuildCustomCupDesc(const XmlNode* root, const char* source, unsigned numTeams);
