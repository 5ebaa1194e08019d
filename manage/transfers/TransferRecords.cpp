// The market's bookkeeping: player transfer records, bids, news, history,
// the previous bids of the human squad's slots, wages, a fresh market and
// the snapshot that keeps it between front-end programs.
#include <algorithm>

#include "core/MathUtil.h"
#include "data/Currency.h"
#include "data/MatchData.h"
#include "data/StatsDatabase.h"
#include "manage/season/SeasonAdmin.h"
#include "manage/season/SeasonStatistics.h"
#include "manage/transfers/TransfersManager.h"
#include "manage/transfers/TransfersSnapshot.h"

namespace {

constexpr int kSlots = 26;

uint32_t SharedSeedStep() {
    MathUtil::gLastSeed = MathUtil::NextSeed(MathUtil::gLastSeed);
    return MathUtil::gLastSeed;
}

// Negative ids and 0x7FFF are empty squad places and are left out of the squad counts.
bool Occupied(int16_t id) { return id >= 0 && id != 0x7FFF; }

int SquadCount(int16_t team) {
    int n = 0;
    for (int16_t id : gStatsDatabase.GetTeamStats(team).squad) n += Occupied(id);
    return n;
}

}  // namespace

// ---- Previous bids --------------------------------------------------------------

void PlayerPrevBidInfo::SetLastBid(uint32_t amount, bool keepCount) {
    lastAmount = amount;
    // The count stops at 255. Wrapping to 0 would make the price factor treat a player with many
    // bids as one with none.
    if (!keepCount && bidCount < 255) ++bidCount;
}

void PlayerPrevBidInfo::AddBiddingTeam(int16_t club) {
    if (!HasTeamBid(club)) clubsThatBid.push_back(club);
}

bool PlayerPrevBidInfo::HasTeamBid(int16_t club) const {
    return std::find(clubsThatBid.begin(), clubsThatBid.end(), club) != clubsThatBid.end();
}

void PlayerPrevBidInfo::ClearPlayerHistory() { *this = PlayerPrevBidInfo{}; }

// Starts the bidding afresh with the player's value as the last amount. The count returns to 0,
// but the clubs that have bid stay on record and this one joins them.
void PlayerPrevBidInfo::ClearLastTeamBid(int16_t player, int16_t club) {
    lastBiddingClub = 0;
    boostNeeded = false;
    SetLastBid(gStatsDatabase.GetPlayerValue(player), true);
    bidCount = 0;
    AddBiddingTeam(club);
}

void TransfersManager::ClearPlayerPrevBidInfo() {
    for (PlayerPrevBidInfo& info : m_playerPrevBidInfo) info.ClearPlayerHistory();
}

// ---- Squads and wages -----------------------------------------------------------

bool TransfersManager::IsTeamWithTooFewPlayers(int16_t team, int count) { return SquadCount(team) <= count; }

bool TransfersManager::IsTeamWithTooManyPlayers(int16_t team) { return SquadCount(team) >= kSlots; }

uint32_t TransfersManager::GetWagePerPlayer(int r) {
    // The steps are tested from the top, so the first one reached applies: a rating of 87 gives
    // 20000.
    return r >= 90 ? 28000 : r >= 85 ? 20000 : r >= 70 ? 10000 : r >= 50 ? 5000 : r >= 30 ? 3000 : 2000;
}

uint32_t TransfersManager::GetTeamWages(int16_t team) {
    // The wage depends on the team's rating and not on the single player. A team rated 87 with 24
    // players costs 24 * 20000 = 480000.
    return GetWagePerPlayer(gStatsDatabase.GetTeamRating(team)) * static_cast<uint32_t>(SquadCount(team));
}

// ---- Player transfer records ----------------------------------------------------

// Each player's first record, by id, so a look-up (every player a search
// meets) need not walk the records.
void TransfersManager::IndexPlayerTransferInfo() {
    // The index holds the position plus one, so 0 can mean no record. It has to be rebuilt after
    // records are erased, because those behind them move up.
    m_transferInfoAt.clear();
    for (size_t i = 0; i < m_transferInfo.size(); ++i) {
        // The cast turns a negative id into a large index, 65535 for -1, and the index grows to
        // fit.
        const auto id = static_cast<uint16_t>(m_transferInfo[i].player);
        if (id >= m_transferInfoAt.size()) m_transferInfoAt.resize(size_t(id) + 1, 0);
        if (m_transferInfoAt[id] == 0) m_transferInfoAt[id] = static_cast<uint32_t>(i + 1);
    }
}

void TransfersManager::AddPlayerTransferInfo(const PlayerTransferInfo& info) {
    m_transferInfo.push_back(info);
    const auto id = static_cast<uint16_t>(info.player);
    if (id >= m_transferInfoAt.size()) m_transferInfoAt.resize(size_t(id) + 1, 0);
    // The size after the insertion is the new position plus one, the form the index uses. An
    // earlier record of the same player keeps its entry.
    if (m_transferInfoAt[id] == 0) m_transferInfoAt[id] = static_cast<uint32_t>(m_transferInfo.size());
}

PlayerTransferInfo* TransfersManager::FindPlayerTransferInfo(int16_t player) {
    const auto id = static_cast<uint16_t>(player);
    if (id >= m_transferInfoAt.size() || m_transferInfoAt[id] == 0) return nullptr;
    // The pointer leads into the vector, so adding or removing a record can invalidate it.
    return &m_transferInfo[m_transferInfoAt[id] - 1];
}

const PlayerTransferInfo* TransfersManager::FindPlayerTransferInfo(int16_t player) const {
    return const_cast<TransfersManager*>(this)->FindPlayerTransferInfo(player);
}

void TransfersManager::RemovePlayerTransferInfo(int16_t player) {
    m_transferInfo.erase(std::remove_if(m_transferInfo.begin(), m_transferInfo.end(),
                                        [player](const PlayerTransferInfo& i) { return i.player == player; }),
                         m_transferInfo.end());
    IndexPlayerTransferInfo();
}

int TransfersManager::GetPlayerTransferStatus(int16_t player) const {
    const PlayerTransferInfo* info = FindPlayerTransferInfo(player);
    // A player without a record is an ordinary one of status 1, so records are needed just for
    // those who differ from that.
    return info ? info->status : 1;
}

void TransfersManager::SetPlayerTransferStatus(int16_t player, int status) {
    if (PlayerTransferInfo* info = FindPlayerTransferInfo(player)) {
        // A record that would hold nothing but defaults is removed. The removal destroys what info
        // points to, so nothing may read it afterwards. A short-listed player, or one the human
        // has bid for, keeps his record with status 1.
        if (status == 1 && !info->shortListed && info->humanBids == 0) RemovePlayerTransferInfo(player);
        else info->status = static_cast<uint8_t>(status);
        return;
    }
    if (status != 1) AddPlayerTransferInfo({player, static_cast<uint8_t>(status), 0, 0});
}

int TransfersManager::GetNumHumanBids(int16_t player) const {
    const PlayerTransferInfo* info = FindPlayerTransferInfo(player);
    return info ? info->humanBids : 0;
}

void TransfersManager::UpdateNumHumanBids(int16_t player) {
    if (PlayerTransferInfo* info = FindPlayerTransferInfo(player)) {
        // The count stops at 3.
        info->humanBids = static_cast<uint8_t>(std::min(info->humanBids + 1, 3));
        return;
    }
    AddPlayerTransferInfo({player, 1, 1, 0});
}

void TransfersManager::SetPlayerShortListed(int16_t player, bool shortListed) {
    if (PlayerTransferInfo* info = FindPlayerTransferInfo(player)) {
        // The counterpart of the rule for the status: once the short-list mark goes, a record with
        // status 1 and no human bids has nothing left to keep.
        if (info->status == 1 && !shortListed && info->humanBids == 0) RemovePlayerTransferInfo(player);
        else info->shortListed = shortListed ? 1 : 0;
        return;
    }
    if (shortListed) AddPlayerTransferInfo({player, 1, 0, 1});
}

bool TransfersManager::IsPlayerShortListed(int16_t player) const {
    const PlayerTransferInfo* info = FindPlayerTransferInfo(player);
    return info && info->shortListed;
}

const std::vector<uint16_t>& TransfersManager::GetAllShortListedPlayers() {
    // The list is rebuilt in a member on each call, so the returned reference changes with the
    // next one.
    m_shortList.clear();
    for (const PlayerTransferInfo& info : m_transferInfo)
        if (info.shortListed) m_shortList.push_back(static_cast<uint16_t>(info.player));
    return m_shortList;
}

uint8_t TransfersManager::GetNumShortListedPlayers() const {
    int n = 0;
    for (const PlayerTransferInfo& info : m_transferInfo) n += info.shortListed != 0;
    // Limited to 255 to fit the return type; a plain cast would turn 256 into 0.
    return static_cast<uint8_t>(std::min(n, 255));
}

int TransfersManager::GetNumListedPlayers() const {
    int n = 0;
    for (const PlayerTransferInfo& info : m_transferInfo) n += info.status == 0;
    return n;
}

void TransfersManager::ClearPlayersBidForAndTransferredThisSeason() {
    const int16_t human = m_season->HumanClub();
    m_transferInfo.erase(
        std::remove_if(m_transferInfo.begin(), m_transferInfo.end(),
                       [human](const PlayerTransferInfo& info) {
                           // Listed and short-listed players keep their records. The others keep
                           // theirs when the season statistics place them with the human club.
                           if (info.status == 0 || info.shortListed) return false;
                           const PlayerMatchStats* record = gSeasonStatistics.GetPlayerMatchStatsPtr(info.player, 0xFFFF);
                           // The test for a human club comes before the cast, which would turn -1
                           // into a large team number.
                           const bool withHuman = record && human >= 0 && record->GetTeamId() == uint32_t(human);
                           return !withHuman;
                       }),
        m_transferInfo.end());
    IndexPlayerTransferInfo();
    ClearPlayerPrevBidInfo();
}

// ---- Bids -----------------------------------------------------------------------

Bid* TransfersManager::GetBid(int16_t club, int16_t player) const {
    for (const auto& bid : m_bids)
        if (bid->biddingClub == club && bid->player == player) return bid.get();
    return nullptr;
}

bool TransfersManager::HasPendingBid(int16_t club) const {
    return std::any_of(m_bids.begin(), m_bids.end(), [club](const auto& bid) { return bid->biddingClub == club; });
}

// Does not look for an earlier bid by the same club. The list owns the bid, and the returned
// pointer stays good while the list grows, until that bid is deleted.
Bid* TransfersManager::AddBid(int16_t player, int16_t seller, int16_t bidder, uint32_t amount, uint32_t fee) {
    auto bid = std::make_unique<Bid>();
    bid->player = player;
    bid->sellingClub = seller;
    bid->biddingClub = bidder;
    bid->amount = amount;
    bid->fee = fee;
    m_bids.push_back(std::move(bid));
    return m_bids.back().get();
}

void TransfersManager::DeleteBid(const Bid* bid) {
    // Bids are matched by address, so null or a bid no longer in the list changes nothing. Once a
    // bid is found and erased, the caller's pointer must not be used again.
    const auto at = std::find_if(m_bids.begin(), m_bids.end(), [bid](const auto& b) { return b.get() == bid; });
    if (at != m_bids.end()) m_bids.erase(at);
}

void TransfersManager::DeleteBid(int16_t club, int16_t player) { DeleteBid(GetBid(club, player)); }

void TransfersManager::RemovePlayerFromBidList(int16_t player) {
    m_bids.erase(std::remove_if(m_bids.begin(), m_bids.end(), [player](const auto& b) { return b->player == player; }),
                 m_bids.end());
}

// ---- News -----------------------------------------------------------------------

TransferNewsMessage* TransfersManager::AddTransferNews(int kind, const Bid* bid, int16_t player) {
    auto message = std::make_unique<TransferNewsMessage>();
    message->kind = kind;
    message->player = player;
    if (bid) {
        // The message takes the fee and not the amount of the bid. The values are copied, so the
        // bid may be deleted afterwards.
        message->amount = bid->fee;
        message->biddingClub = bid->biddingClub;
        message->sellingClub = bid->sellingClub;
    }
    m_news.push_back(std::move(message));
    return m_news.back().get();
}

void TransfersManager::RemoveMessageFromTransferNews(const TransferNewsMessage* message) {
    const auto at = std::find_if(m_news.begin(), m_news.end(), [message](const auto& m) { return m.get() == message; });
    if (at != m_news.end()) m_news.erase(at);
}

// ---- History --------------------------------------------------------------------

void TransfersManager::AddTransferHistoryItem(int16_t player, int16_t otherClub, bool bought, uint32_t fee) {
    m_history.push_back({player, otherClub, static_cast<uint16_t>(gpSeason->GetYearOffset()),
                         static_cast<uint16_t>(bought ? 1 : 0), fee});
}

void TransfersManager::RemovePlayerTransferHistory(int16_t player) {
    m_history.erase(std::remove_if(m_history.begin(), m_history.end(),
                                   [player](const TransferHistoryItem& i) { return i.player == player; }),
                    m_history.end());
}

void TransfersManager::DeleteObsoleteTransferHistoryItems() {
    const int now = gpSeason->GetYearOffset();
    // Keeps the current season and the four before it: in season 7, items from seasons 3 to 7
    // stay. The comparison is made in int, so in the first seasons the limit is below 0 and
    // nothing goes.
    m_history.erase(std::remove_if(m_history.begin(), m_history.end(),
                                   [now](const TransferHistoryItem& i) { return int(i.season) < now - 4; }),
                    m_history.end());
}

// ---- Season and front-end services ----------------------------------------------

void TransfersManager::InitialiseTransferMarket() {
    // Aims for 250 to 349 listed players, each from a club drawn at random.
    int count = static_cast<int>(SharedSeedStep() % 100) + 250;
    ClearPlayerTransferInfo();
    const int16_t human = m_season->HumanClub();
    // At least 1, since the draw below takes a remainder by this number.
    const uint32_t clubs = static_cast<uint32_t>(std::max(1, gStatsDatabase.Header()[StatsHeader::NUM_CLUB_TEAMS]));
    // The human club is skipped without counting: it must not be the only one.
    if (clubs == 1 && human == 0) count = 0;
    // Failures are counted over the whole run and not in a row, so the loop ends after 1000 of
    // them even if the target has not been reached.
    for (int failures = 0; count > 0 && failures < 1000;) {
        const int16_t club = static_cast<int16_t>(SharedSeedStep() % clubs);
        if (club == human) continue;
        if (ConsiderTransferListing(club)) --count;
        else ++failures;
    }
    // The balances are cleared after the listing, which reads them for the Funds input.
    gStatsDatabase.ClearTeamBankBalances();
    m_financialInfo.ClearFinancialInfo(true);
}

void TransfersManager::ResetSearchCriteria() {
    static const int16_t kReset[7] = {5, 8, 5, 0, 0, 0, 0};
    std::copy(std::begin(kReset), std::end(kReset), gpSeason->searchSettings);
}

int TransfersManager::GetPlayerSquadNumber(int16_t player) const {
    const int16_t human = m_season->HumanClub();
    if (human < 0) return 0;
    // This puts the human club into the home-team slot, so it must not be called while another
    // club's squad there is still in use.
    LoadClub(human);
    const StaticTeamData& squad = gMatchData.HomeTeam();
    for (int slot = 0; slot < kSlots; ++slot)
        if (squad.players[slot].playerId == player) return slot;
    // The result is also 0 when the player is not found, the same number as the keeper's slot.
    return 0;
}

// ---- Snapshot -------------------------------------------------------------------

void TransfersManager::SaveToSnapshot(TransfersSnapshot& snapshot) const {
    using S = TransfersSnapshot;
    snapshot.financialInfo = m_financialInfo;
    for (int i = 0; i < kSlots; ++i) {
        const PlayerPrevBidInfo& p = m_playerPrevBidInfo[i];
        snapshot.prevBids[i] = {p.lastAmount, p.lastBiddingClub, uint8_t(p.boostNeeded ? 1 : 0), p.bidCount};
        // The growing list is stored in a fixed row. Free places get -1, which ends the list on
        // restoring, and clubs beyond the row's length are left out.
        for (int c = 0; c < S::kClubsPerRecord; ++c)
            snapshot.clubsThatBid[i][c] = c < int(p.clubsThatBid.size()) ? p.clubsThatBid[size_t(c)] : int16_t(-1);
    }
    // The count is limited to the snapshot's capacity before the copy, so the first records are
    // kept and any beyond that are not stored.
    snapshot.transferInfoCount = static_cast<uint16_t>(std::min<size_t>(m_transferInfo.size(), S::kTransferInfos));
    std::copy_n(m_transferInfo.begin(), snapshot.transferInfoCount, snapshot.transferInfos);
    snapshot.historyCount = static_cast<uint8_t>(std::min<size_t>(m_history.size(), S::kHistory));
    std::copy_n(m_history.begin(), snapshot.historyCount, snapshot.history);
    snapshot.newsCount = static_cast<uint8_t>(std::min<size_t>(m_news.size(), S::kNews));
    for (int i = 0; i < snapshot.newsCount; ++i) snapshot.news[i] = *m_news[size_t(i)];
    snapshot.bidCount = static_cast<uint16_t>(std::min<size_t>(m_bids.size(), S::kBids));
    for (int i = 0; i < snapshot.bidCount; ++i) {
        const Bid& b = *m_bids[size_t(i)];
        snapshot.bids[i] = {b.player, b.sellingClub, b.biddingClub, b.amount, b.fee, {b.extra[0], b.extra[1]}};
    }
    // Kept in the base currency: the game currency may change before the
    // market comes back.
    for (int16_t t = 0; t < S::kBalances; ++t)
        snapshot.balances[t] = CurrencyLogic::ConvertFromGameCurrency(gStatsDatabase.GetTeamBankBalance(t));
    snapshot.frontEndWord = frontEndWord;
    for (int i = 0; i < 2; ++i) {
        snapshot.announcedRetirements[i] = gpSeason->announcedRetirements[i];
        snapshot.retirementDays[i] = gpSeason->retirementDays[i];
    }
    snapshot.lastShortListedPlayerActedOn = lastShortListedPlayerActedOn;
}

void TransfersManager::RestoreFromSnapshot(const TransfersSnapshot& copy) {
    using S = TransfersSnapshot;
    m_financialInfo = copy.financialInfo;
    // The club lists are appended to below, so the old ones have to be emptied first.
    ClearPlayerPrevBidInfo();
    for (int i = 0; i < kSlots; ++i) {
        PlayerPrevBidInfo& p = m_playerPrevBidInfo[i];
        p.lastAmount = copy.prevBids[i].lastAmount;
        p.lastBiddingClub = copy.prevBids[i].lastBiddingClub;
        p.boostNeeded = copy.prevBids[i].boostNeeded != 0;
        p.bidCount = copy.prevBids[i].bidCount;
        for (int c = 0; c < S::kClubsPerRecord && copy.clubsThatBid[i][c] != -1; ++c)
            p.clubsThatBid.push_back(copy.clubsThatBid[i][c]);
    }
    // The stored count is limited to the array's size again, so a larger number cannot make the
    // copy run past its end.
    m_transferInfo.assign(copy.transferInfos, copy.transferInfos + std::min<int>(copy.transferInfoCount, S::kTransferInfos));
    // The records were replaced as a whole, so the old index no longer fits them.
    IndexPlayerTransferInfo();
    m_history.assign(copy.history, copy.history + std::min<int>(copy.historyCount, S::kHistory));
    m_news.clear();
    for (int i = 0; i < std::min<int>(copy.newsCount, S::kNews); ++i)
        m_news.push_back(std::make_unique<TransferNewsMessage>(copy.news[i]));
    m_bids.clear();
    for (int i = 0; i < std::min<int>(copy.bidCount, S::kBids); ++i) {
        const S::BidContents& b = copy.bids[i];
        // AddBid fills the main fields and appends the bid, which lets the second extra value be
        // set through back() on the next line.
        AddBid(b.player, b.sellingClub, b.biddingClub, b.amount, b.fee)->extra[0] = b.extra[0];
        m_bids.back()->extra[1] = b.extra[1];
    }
    for (int16_t t = 0; t < S::kBalances; ++t)
        gStatsDatabase.SetTeamBankBalance(t, CurrencyLogic::ConvertToGameCurrency(copy.balances[t], false));
    frontEndWord = copy.frontEndWord;
    for (int i = 0; i < 2; ++i) {
        gpSeason->announcedRetirements[i] = copy.announcedRetirements[i];
        gpSeason->retirementDays[i] = copy.retirementDays[i];
    }
    lastShortListedPlayerActedOn = copy.lastShortListedPlayerActedOn;
}
