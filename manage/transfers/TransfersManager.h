#pragma once
// The transfer market's judgement: seven fuzzy modules over the crisp
// inputs of a player, his club and the bidder (how badly a slot needs
// strengthening, how much a club wants a player, the price factor of a bid,
// whether a club accepts a bid or lists a player), and the choices made from
// them. One club at a time is examined in the home-team slot of the match
// data.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "data/ManagementLink.h"
#include "manage/transfers/FuzzyLogic.h"
#include "manage/transfers/TransfersMarket.h"

class XmlNode;

// What the season tells the market. The defaults answer as when no season is
// running: day 0, no competitions, no league, no statistics.
class TransferSeasonQueries {
public:
    virtual ~TransferSeasonQueries() = default;
    // Days since the season's start.
    virtual int TodayIndex() const { return 0; }
    // The smallest first-round start day and the largest last-round end day
    // over the club's competitions; false without any.
    virtual bool CompetitionSpan(int16_t /*club*/, int& /*first*/, int& /*last*/) const { return false; }
    // The league the club plays in the season, -1 when none; its table
    // position (from 0) and the teams of its first round.
    virtual int LeagueOf(int16_t /*club*/) const { return -1; }
    virtual int LeaguePosition(int16_t /*club*/) const { return 0; }
    virtual int LeagueTeams(int /*league*/) const { return 0; }
    virtual int HumanMainCompetition() const { return -1; }
    virtual int16_t HumanClub() const { return -1; }
    // The player's best place in the season statistics' rankings of his
    // general position, 99 when not ranked (or with fewer than 450 minutes).
    virtual int StatsRank(int16_t /*player*/, int /*generalPosition*/, int16_t /*club*/) const { return 99; }
};

// The previous bids of a computer club for one slot of the human squad.
struct PlayerPrevBidInfo {
    uint8_t bidCount = 0;
    uint32_t lastAmount = 0;
};

struct Bid {
    virtual ~Bid() = default;
    int16_t player = -1;
    int16_t sellingClub = -1;
    int16_t biddingClub = -1;
    uint32_t amount = 0;
    uint32_t fee = 0;
    uint32_t extra[2] = {};
};

struct SquadAnalysis {
    float rating[26] = {};
    int age[26] = {};
    float keeperRating = 0.0f;
    float lineAverage[3] = {};  // defence, midfield, attack
    float outfieldAverage = 0.0f;
    float bestNeed = 0.0f;
    float wantedRating = 0.0f;
    uint8_t formation[4] = {};  // keepers 1, defenders, midfielders, forwards
    uint8_t subsPerGeneralPos[4] = {};
    uint8_t subGeneralPos[15] = {};
    uint8_t mostNeededLine = 0;
    bool mostNeededIsStarter = false;
};

struct CountryRelationship {
    uint8_t countryA = 0;
    uint8_t countryB = 0;
    int16_t relation = 0;
};

struct ClubRivalry {
    int16_t teamA = -1;
    int16_t teamB = -1;
};

struct StaticTeamData;

class TransfersManager : public CountryRefusal {
public:
    // The human club's money figures; they outlive the manager.
    static FinancialInfo m_financialInfo;

    // Builds the rule base from the fuzzy-set documents (a missing set
    // stops naming the document), then reads the country relationships and
    // the club rivalries, all from the disc.
    TransfersManager();
    ~TransfersManager() override;
    TransfersManager(const TransfersManager&) = delete;
    TransfersManager& operator=(const TransfersManager&) = delete;

    void SetSeasonQueries(const TransferSeasonQueries* queries) { m_season = queries ? queries : &m_noSeason; }

    // ---- Decisions ----
    static int GetGeneralPos(int positionCode);
    int GetLineOfSlot(const SquadAnalysis& analysis, int slot) const;
    void AnalyseSquad(const StaticTeamData& squad, SquadAnalysis& analysis) const;
    float EvaluateSlotNeed(const SquadAnalysis& analysis, int slot);
    void FindMostNeededSlot(SquadAnalysis& analysis);
    float GetSeasonProgress(int16_t club) const;
    float EvaluateDesire(const SquadAnalysis& analysis, int16_t player, float rating);
    float GetDesire(int16_t player, int16_t club);
    float EvaluatePriceFactor(const SquadAnalysis& analysis, int16_t player, int slot, int16_t buyer);
    // True when the selling club accepts. Score and reason may be null; the
    // reason is the firing rule of the reason list (-1 none, 99 when a
    // starter without cover is never sold).
    bool DecideOnBid(const Bid& bid, float* score, int* reason, bool explain);
    int GetStatsRank(int16_t player, int generalPosition, int16_t club) const;
    static float GetFitnessRank(const StaticTeamData& squad, int16_t player);
    int16_t FindPlayerToBuy(SquadAnalysis& analysis, int16_t club, const StaticTeamData& squad, float* bestDesire,
                            bool listedOnly);
    bool ConsiderTransferListing(int16_t club);
    int GetTransferListScore(int16_t club, int16_t player, int slot);
    int GetTransferListReason(int16_t club, int16_t player, int slot);
    bool IsBlockedByCountry(int16_t club, int16_t player);
    bool IsBlockedByCountryCode(int16_t club, int countryCode);
    // The same draw between a club's country and a nationality; the stats
    // database's search asks it through the management link.
    bool Refuses(int nationality, int country) override;
    bool AreRivals(int16_t clubA, int16_t clubB) const;
    static bool IsTeamWithTooFewPlayers(int16_t team, int count);

    // ---- Market records used by the decisions ----
    // 0 listed, 1 normal (a player without a record), 2 transferred.
    int GetPlayerTransferStatus(int16_t player) const;
    void SetPlayerTransferStatus(int16_t player, int status);
    static PlayerPrevBidInfo m_playerPrevBidInfo[26];
    static uint32_t m_forcedSearch;
    // Set while a transfer day's batch has built them (one flag a player).
    const uint8_t* availablePlayers = nullptr;

    // ---- The rule base (read by tests and benchmarks) ----
    enum Module { kGeneral, kNeed, kSubNeed, kDesire, kPriceFactor, kBidDecision, kTransferList, kNumModules };
    FuzzyModule& GetModule(Module m) { return *m_modules[m]; }
    IndependentTriangularFuzzySet* WantedRatingSet() const { return m_wantedRating; }
    const std::vector<CountryRelationship>& CountryRelationships() const { return m_relationships; }
    const std::vector<ClubRivalry>& Rivalries() const { return m_rivalries; }
    void ReadCountryRelationships(const XmlNode* root);
    // The named set of a module's variable; stops naming the document when
    // it is missing.
    static FuzzyTerm* FindNamedSet(const FuzzyModule& module, int variable, const char* name, const char* document);
    void ReadClubRivalries(const XmlNode* root);

    // The crisp inputs.
    FuzzyClause Age, TeamRating, SeasonProgress, RatingFit, IsStarter, SquadSize, FitnessRank, IsListed, StatsRank,
        LeaguePosition, SquadAge, RelativeRating, LineStrength, Cover, Need, PriceHistory, ValueShare, BidCount,
        BidToValue, BidRaise, Funds, SamePosition, PositionCover, LeagueGap, IsRival, SubGap;

    static const int kBidReasons[17];
    static const int kListReasons[11];

private:
    void BuildNeedRules();
    void BuildDesireRules();
    void BuildPriceFactorRules();
    void BuildBidDecisionRules();
    void BuildTransferListRules();
    void LoadClub(int16_t club) const;
    void StoreListInputs(int16_t club, int16_t player, int slot);
    static int BestReason(const FuzzyModule& module, const int* reasons, int count, int none);

    std::unique_ptr<FuzzyModule> m_modules[kNumModules];
    FuzzyConsequent m_needOut, m_subNeedOut, m_desireOut, m_priceOut, m_bidOut, m_listOut;

    // Terms built in code.
    std::unique_ptr<FuzzyVariable> m_unit;
    std::unique_ptr<SingletonFuzzySet> m_yesStarter, m_yesListed, m_yesRival;
    IndependentTriangularFuzzySet* m_wantedRating = nullptr;
    FunctionFuzzyTerm* m_desireFunction = nullptr;
    FuzzyTerm* m_desireHigh = nullptr;

    // Repeated-bid tracking.
    int16_t m_lastBidPlayer = 0;
    int m_repeatCount = 0;
    uint32_t m_previousAmount = 0;

    std::map<int16_t, uint8_t> m_transferStatus;
    std::vector<CountryRelationship> m_relationships;
    std::vector<ClubRivalry> m_rivalries;
    TransferSeasonQueries m_noSeason;
    const TransferSeasonQueries* m_season = &m_noSeason;
};
