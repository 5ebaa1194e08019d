#pragma once
// The transfer market's judgement: seven fuzzy modules over the crisp
// inputs of a player, his club and the bidder (how badly a slot needs
// strengthening, how much a club wants a player, the price factor of a bid,
// whether a club accepts a bid or lists a player), and the choices made from
// them. One club at a time is examined in the home-team slot of the match
// data.
#include <cstdint>
#include <functional>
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

// The computer bids for the player in one slot of the human squad.
struct PlayerPrevBidInfo {
    uint32_t lastAmount = 0;
    int16_t lastBiddingClub = 0;  // 0 when none
    bool boostNeeded = false;
    uint8_t bidCount = 0;
    std::vector<int16_t> clubsThatBid;  // each club once, in order of first bid

    // Stores the amount; the count grows by one unless keepCount.
    void SetLastBid(uint32_t amount, bool keepCount = false);
    void SetBidCount(uint8_t count) { bidCount = count; }
    void SetLastTeam(int16_t club) { lastBiddingClub = club; }
    void SetBoostNeeded(bool needed) { boostNeeded = needed; }
    void AddBiddingTeam(int16_t club);
    bool HasTeamBid(int16_t club) const;
    void ClearPlayerHistory();
    // The club's bid is over: the player's value becomes the last amount,
    // the count starts again and the club is remembered.
    void ClearLastTeamBid(int16_t player, int16_t club);
};

// The market's record of one player of interest.
struct PlayerTransferInfo {
    int16_t player = -1;
    uint8_t status = 1;  // 0 listed, 1 normal, 2 transferred this season
    uint8_t humanBids = 0;
    uint32_t shortListed = 0;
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

// News for the human manager: 0 a bid for one of his players, 1 a bid for a
// short-listed player, 2 a short-listed player listed, 3 a pending bid
// accepted, 4 rejected.
struct TransferNewsMessage {
    int32_t kind = 0;
    uint32_t amount = 0;
    int16_t biddingClub = -1;
    int16_t sellingClub = -1;
    uint16_t reason = 255;
    int16_t player = -1;
};

// A transfer in which the human club sold or bought.
struct TransferHistoryItem {
    int16_t player = -1;
    int16_t otherClub = -1;
    uint16_t season = 0;  // the season's year offset
    uint16_t direction = 0;  // 1 bought, 0 sold
    uint32_t fee = 0;
};

struct TransfersSnapshot;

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

    static bool IsTeamWithTooManyPlayers(int16_t team);
    // The wage bill of a fixture in the base currency: an amount a player
    // by the club's rating, times its occupied squad slots.
    static uint32_t GetTeamWages(int16_t team);
    static uint32_t GetWagePerPlayer(int rating);

    // ---- Player transfer records ----
    // 0 listed, 1 normal (a player without a record), 2 transferred.
    PlayerTransferInfo* FindPlayerTransferInfo(int16_t player);
    const PlayerTransferInfo* FindPlayerTransferInfo(int16_t player) const;
    void RemovePlayerTransferInfo(int16_t player);
    int GetPlayerTransferStatus(int16_t player) const;
    void SetPlayerTransferStatus(int16_t player, int status);
    int GetNumHumanBids(int16_t player) const;
    void UpdateNumHumanBids(int16_t player);
    void SetPlayerShortListed(int16_t player, bool shortListed);
    bool IsPlayerShortListed(int16_t player) const;
    const std::vector<uint16_t>& GetAllShortListedPlayers();
    uint8_t GetNumShortListedPlayers() const;
    bool IsShortlistEmpty() const { return GetNumShortListedPlayers() == 0; }
    int GetNumListedPlayers() const;
    void ClearPlayerTransferInfo() {
        m_transferInfo.clear();
        m_transferInfoAt.clear();
    }
    void ClearPlayersBidForAndTransferredThisSeason();
    const std::vector<PlayerTransferInfo>& PlayerTransferInfos() const { return m_transferInfo; }

    // ---- Bids ----
    Bid* GetBid(int16_t club, int16_t player) const;
    bool HasPendingBid(int16_t club) const;
    Bid* AddBid(int16_t player, int16_t seller, int16_t bidder, uint32_t amount, uint32_t fee);
    void DeleteBid(const Bid* bid);
    void DeleteBid(int16_t club, int16_t player);
    void RemovePlayerFromBidList(int16_t player);
    void ClearBidList() { m_bids.clear(); }
    const std::vector<std::unique_ptr<Bid>>& Bids() const { return m_bids; }

    // ---- News ----
    TransferNewsMessage* AddTransferNews(int kind, const Bid* bid, int16_t player);
    void RemoveMessageFromTransferNews(const TransferNewsMessage* message);
    void ClearTransferNews() { m_news.clear(); }
    const std::vector<std::unique_ptr<TransferNewsMessage>>& TransferNews() const { return m_news; }

    // ---- History ----
    void AddTransferHistoryItem(int16_t player, int16_t otherClub, bool bought, uint32_t fee);
    void RemovePlayerTransferHistory(int16_t player);
    void DeleteObsoleteTransferHistoryItems();
    void ClearTransferHistory() { m_history.clear(); }
    const std::vector<TransferHistoryItem>& TransferHistory() const { return m_history; }

    static void ClearPlayerPrevBidInfo();

    // ---- Season and front-end services ----
    // A fresh market: 250-349 listings (fewer when 1000 clubs decline
    // first), every club's starting balance, the money figures cleared.
    void InitialiseTransferMarket();
    static void ResetSearchCriteria();
    // The player's slot in the human squad, 0 when he is not there.
    int GetPlayerSquadNumber(int16_t player) const;
    void SaveToSnapshot(TransfersSnapshot& snapshot) const;
    void RestoreFromSnapshot(const TransfersSnapshot& copy);

    // ---- Transfer days ----
    // One transfer day; batch adds the computer clubs' own purchases.
    void LookForTransfers(bool batch);
    void ResolvePendingBids();
    // A bid the seller accepts outside a transfer day (the human manager
    // answering one for his player): carried out, every bid for him ends.
    void AcceptBid(const Bid& bid);
    void BidForShortListedPlayer();
    void ComputerClubsBuy();
    void GetAvailablePlayers();
    void BidForListedHumanPlayers();
    void ForceBidsForHumanPlayers();
    void RenewBids();
    void ResolveTodaysBids();
    void AddTransferListings(int n);
    // 0 when the club could not act, 1 otherwise.
    int TryToBuyForTeam(int16_t club);
    static int GetBidBoost(uint32_t amount);
    uint32_t GetBidForPlayer(int16_t club, int16_t player, int slot, float minimumDesire);
    // A club to bid for the player, -1 when none qualifies within the
    // draws' bound.
    int16_t SelectBiddingTeam(int16_t owner, const std::vector<uint16_t>& candidates, unsigned percentage, int slot,
                              int16_t player);

    // Told of every transfer a transfer day carries out, with its fee.
    std::function<void(int16_t player, int16_t from, int16_t to, uint32_t fee)> onTransfer;

    static PlayerPrevBidInfo m_playerPrevBidInfo[26];
    static uint32_t m_forcedSearch;
    // Set while a transfer day's batch has built them (one flag a player).
    const uint8_t* availablePlayers = nullptr;
    int16_t lastShortListedPlayerActedOn = -1;
    uint32_t frontEndWord = 0;

    // ---- The rule base (read by tests and benchmarks) ----
    enum Module { kGeneral, kNeed, kSubNeed, kDesire, kPriceFactor, kBidDecision, kTransferList, kNumModules };
    FuzzyModule& GetModule(Module m) { return *m_modules[m]; }
    IndependentTriangularFuzzySet* WantedRatingSet() const { return m_wantedRating; }
    const std::vector<CountryRelationship>& CountryRelationships() const { return m_relationships; }
    const std::vector<ClubRivalry>& Rivalries() const { return m_rivalries; }
    // The side documents' readers: a number out of its range (a country
    // 0-255, a chance 0-100, a team id 0-32767) stops naming the file.
    static std::vector<CountryRelationship> ReadCountryRelationships(const XmlNode* root, const char* file);
    // The named set of a module's variable; stops naming the document when
    // it is missing.
    static FuzzyTerm* FindNamedSet(const FuzzyModule& module, int variable, const char* name, const char* document);
    static std::vector<ClubRivalry> ReadClubRivalries(const XmlNode* root, const char* file);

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
    void StoreListInputs(const SquadAnalysis& a, int slot, int age);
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

    std::vector<PlayerTransferInfo> m_transferInfo;
    // One byte per player id, set for every id that has had a record since the
    // last clear: the player search asks every player's status, and most have
    // no record, so they are answered without walking the records.
    std::vector<uint32_t> m_transferInfoAt;  // a player's first record + 1, 0 for none
    void AddPlayerTransferInfo(const PlayerTransferInfo& info);
    void IndexPlayerTransferInfo();
    std::vector<std::unique_ptr<Bid>> m_bids;
    std::vector<std::unique_ptr<TransferNewsMessage>> m_news;
    std::vector<TransferHistoryItem> m_history;
    std::vector<uint16_t> m_shortList;
    std::vector<uint8_t> m_availableFlags;
    // While the computer clubs buy, nothing a search reads changes (squads,
    // statuses, the available players, the day): a search's players are
    // found once for every club, keyed by position group, rating band,
    // listed-only and the country searched (-1 for the professionals), and
    // each club takes them less its own squad.
    // The teams of a country are listed once a round too, and a club's own
    // squad is taken out by marks on the players rather than a scan of the
    // squad for every player found.
    bool m_searchCacheOn = false;
    std::map<int32_t, std::vector<int16_t>> m_searchCache;
    std::map<uint16_t, std::vector<int16_t>> m_countryTeams;
    std::vector<uint8_t> m_ownSquadMarks;
    std::vector<int16_t> SearchLessOwnSquad(int16_t club, int32_t country);
    std::vector<CountryRelationship> m_relationships;
    std::vector<ClubRivalry> m_rivalries;
    TransferSeasonQueries m_noSeason;
    const TransferSeasonQueries* m_season = &m_noSeason;
};
