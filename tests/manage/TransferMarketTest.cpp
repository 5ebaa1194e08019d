// The transfer market's records, snapshot and transfer days over the sample
// disc's rule documents and its invented world, with the manager reached as
// the season reaches it (through the market and the season's link).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <cstdio>
#include <set>

#include "core/Clock.h"
#include "core/MathUtil.h"
#include "data/Currency.h"
#include "data/MatchData.h"
#include "data/StatsDatabase.h"
#include "manage/match/MatchManager.h"
#include "manage/season/SeasonAdmin.h"
#include "manage/season/SeasonLink.h"
#include "manage/transfers/TransfersManager.h"
#include "manage/transfers/TransfersSnapshot.h"
#include "tests/common/SampleDisc.h"
#include "tests/data/StatsWorldFixture.h"
#include "tests/manage/ManageFixture.h"

namespace {

// Runs the transfer market against the generated sample world, checking its records, limits, bids
// and transfer days. The world, season, market manager and several manager fields are global or
// static, so SetUp puts each into a known state and TearDown undoes it for the next test. Tests
// reach the manager through m, put players, bids or balances in place, run one market step and
// then read the records, news or squads back. Many steps draw at random, so tests fix the seed or
// frame count, or repeat the step and assert only bounds that hold for each draw.
class TransferMarketTest : public ::testing::Test {
protected:
    // The order matters: starting balances are worked out from team ratings, so the world has to
    // be loaded first, and m may only be read once CreateManager has run.
    void SetUp() override {
        test::SampleDisc::Mount();
        m_source.files = GenerateWorldFromText(SampleWorldText());
        LoadIntoGameDatabase(m_source);
        gStatsDatabase.SetManagementLink(&SeasonLink::Instance());
        for (int16_t t = 0; t < gStatsDatabase.NumTeams(); ++t)
            gStatsDatabase.SetTeamBankBalance(t, CurrencyLogic::GetStartingBankBalance(gStatsDatabase.GetTeamRating(t)));
        gSeason.Clear();
        gSeason.SetYear(2004);
        gSeason.SetHumanTeams({});
        // A fresh manager, whatever an earlier career left.
        TransfersMarket::DestroyManager();
        TransfersMarket::CreateManager();
        m = TransfersMarket::m_manager;
        // The previous-bid slots and the forced-search flag are static members, not part of the
        // manager object, so they are reset by name besides recreating the manager.
        TransfersManager::ClearPlayerPrevBidInfo();
        TransfersManager::m_forcedSearch = 0;
        MathUtil::SeedIntFastRand(1);
    }
    // Mirrors SetUp: the manager is destroyed while the world is still loaded, and the database
    // lets go of its link, customisations, data and file source before m_source is destroyed with
    // the fixture.
    void TearDown() override {
        TransfersMarket::m_transfersMarketState = 2;
        TransfersMarket::DestroyManager();
        TransfersManager::ClearPlayerPrevBidInfo();
        TransfersManager::m_forcedSearch = 0;
        gSeason.SetHumanTeams({});
        gSeason.Clear();
        gStatsDatabase.SetManagementLink(nullptr);
        // Transfers are customisations: the next test starts from the disc.
        gStatsDatabase.ClearCustomisations();
        gStatsDatabase.UnloadData();
        gStatsDatabase.SetFileSource(nullptr);
    }
    // Club ids run from 0 up to this count. NumTeams is the bound for loops that cover every team
    // in the database.
    static int NumClubs() { return gStatsDatabase.Header()[StatsHeader::NUM_CLUB_TEAMS]; }
    static int SquadCount(int16_t club) {
        int n = 0;
        // Negative ids and 0x7FFF mark places without a player. The comparison yields 0 or 1, so
        // it can be added straight to the count.
        for (int16_t id : gStatsDatabase.GetTeamStats(club).squad) n += id >= 0 && id != 0x7FFF;
        return n;
    }
    // Keeps the first `count` players of the club's squad.
    static void KeepFirst(int16_t club, int count) {
        // Works on a copy and stores it as a customisation. The counter moves only for real
        // players, because the id tests come first in the condition: with count 20, players
        // numbered 0 to 19 stay and the later ones become -1. An ASSERT failing here leaves only
        // this helper, not the calling test.
        TeamStats stats = gStatsDatabase.GetTeamStats(club);
        int kept = 0;
        for (int16_t& id : stats.squad)
            if (id >= 0 && id != 0x7FFF && kept++ >= count) id = -1;
        ASSERT_TRUE(gStatsDatabase.CustomiseTeamStats(club, stats));
        ASSERT_EQ(SquadCount(club), count);
    }
    MemoryFileSource m_source;
    // Owned by TransfersMarket, not by the fixture, and no longer valid once TearDown has
    // destroyed the manager.
    TransfersManager* m = nullptr;
};

TEST_F(TransferMarketTest, ASoldStarterLeavesNoHoleInTheSellersEleven) {
    // Whatever the home slot held (here the buyer), the seller's own order
    // moves the player to the back before the sale empties his slot.
    const int16_t seller = 7, buyer = 8;
    gMatchData.LoadHomeTeamBasicData(buyer);
    gMatchManager.GetTeamManager(0).SetTeam(&gMatchData.HomeTeam());
    const TeamStats before = gStatsDatabase.GetTeamStats(seller);
    // Three players are sold below, so 14 is the smallest squad that still leaves eleven to fill
    // the first eleven.
    ASSERT_GE(SquadCount(seller), 14);
    std::set<int16_t> sold;
    // Two outfield slots go first and slot 0 last, so the keeper check after the loop looks at the
    // replacement made by the final sale.
    for (int slot : {1, 9, 0}) {
        const int16_t player = gStatsDatabase.GetTeamStats(seller).squad[slot];
        // The buyer is only a starting point: the search moves on past the seller and past any
        // squad already at 26, so a full squad cannot be why a sale fails.
        int16_t to = buyer;
        while (to == seller || SquadCount(to) >= 26) ++to;
        ASSERT_TRUE(gStatsDatabase.TransferPlayer(player, seller, to, 1000, -1)) << slot;
        sold.insert(player);
        // Players must fill the squad from the front without gaps. With n players left they take
        // places 0 to n-1, which makes place n the first empty one.
        const TeamStats after = gStatsDatabase.GetTeamStats(seller);
        for (int s = 0; s < 11; ++s) EXPECT_GE(after.squad[s], 0) << "sold from slot " << slot << ", hole at " << s;
        // The hole is the last present place; nobody else left.
        EXPECT_EQ(after.squad[SquadCount(seller)], -1) << slot;
        // The reference squad dates from before the first sale, so all players sold so far are
        // skipped, not just the latest.
        for (int16_t id : before.squad) {
            if (id < 0 || sold.count(id)) continue;
            EXPECT_NE(std::find(std::begin(after.squad), std::end(after.squad), id), std::end(after.squad)) << id;
        }
    }
    // A sold keeper's place goes to a keeper.
    EXPECT_EQ(gStatsDatabase.GetPlayerAbilityStats(gStatsDatabase.GetTeamStats(seller).squad[0]).position, 0);
}

TEST_F(TransferMarketTest, RecordsExistOnlyWhileTheySaySomething) {
    const int16_t p = 100, q = 101;
    // A player without a record reads as status 1, so writing that default, or taking an unlisted
    // player off the short list, must not create one.
    EXPECT_EQ(m->GetPlayerTransferStatus(p), 1);
    m->SetPlayerTransferStatus(p, 1);
    m->SetPlayerShortListed(q, false);
    EXPECT_TRUE(m->PlayerTransferInfos().empty());

    m->SetPlayerTransferStatus(p, 0);
    EXPECT_EQ(m->GetNumListedPlayers(), 1);
    // Status 1 without bids or short list: the record goes.
    m->SetPlayerTransferStatus(p, 1);
    EXPECT_EQ(m->FindPlayerTransferInfo(p), nullptr);
    EXPECT_EQ(m->GetPlayerTransferStatus(p), 1);

    // Five bids are reported but the count stops at 3. The reports also create the record again,
    // since the status change above had removed it.
    for (int i = 0; i < 5; ++i) m->UpdateNumHumanBids(p);
    EXPECT_EQ(m->GetNumHumanBids(p), 3);
    m->SetPlayerTransferStatus(p, 1);
    EXPECT_NE(m->FindPlayerTransferInfo(p), nullptr);  // his bids keep it

    // Only q is expected in the list although p still has a record, so having a record is not the
    // same as being short-listed.
    m->SetPlayerShortListed(q, true);
    EXPECT_EQ(m->GetAllShortListedPlayers(), std::vector<uint16_t>{uint16_t(q)});
    EXPECT_EQ(m->GetNumShortListedPlayers(), 1);
    m->SetPlayerShortListed(q, false);
    EXPECT_TRUE(m->IsShortlistEmpty());
    EXPECT_EQ(m->FindPlayerTransferInfo(q), nullptr);
}

TEST_F(TransferMarketTest, WagesFollowTheRatingTable) {
    // Rating 85 earns 20000 a player, so 20 players cost 400000. Rating 29 earns 2000, so 26
    // players cost 52000.
    EXPECT_EQ(TransfersManager::GetWagePerPlayer(85) * 20, 400000u);
    EXPECT_EQ(TransfersManager::GetWagePerPlayer(29) * 26, 52000u);
    // The rows sit on both sides of the steps at 90, 70, 50 and 30. The step at 85 is covered by
    // the 84 row together with the first check above.
    const struct {
        int rating;
        uint32_t wage;
    } table[] = {{100, 28000}, {90, 28000}, {89, 20000}, {84, 10000}, {70, 10000}, {69, 5000},
                 {50, 5000},   {49, 3000},  {30, 3000},  {29, 2000},  {0, 2000}};
    for (const auto& row : table) EXPECT_EQ(TransfersManager::GetWagePerPlayer(row.rating), row.wage) << row.rating;
    // A club's bill uses the team's rating for each player, not the players' own ratings: the wage
    // for that rating times the squad count.
    for (int16_t club : {0, 5, 17})
        EXPECT_EQ(TransfersManager::GetTeamWages(club),
                  TransfersManager::GetWagePerPlayer(gStatsDatabase.GetTeamRating(club)) * uint32_t(SquadCount(club)));
    // The season's link pays them.
    EXPECT_EQ(gStatsDatabase.Link().GetTeamWages(5), TransfersManager::GetTeamWages(5));
}

TEST_F(TransferMarketTest, HistoryKeepsFourSeasons) {
    // The player id carries the year, 4 for 2004 and 5 for 2005, so the surviving item can be told
    // apart below. Its season is stored as an offset from 2004, hence 1.
    for (unsigned year : {2004u, 2005u}) {
        gSeason.SetYear(year);
        m->AddTransferHistoryItem(int16_t(year - 2000), 3, true, 1000);
    }
    gSeason.SetYear(2009);  // the first item is five seasons old, the second four
    m->DeleteObsoleteTransferHistoryItems();
    ASSERT_EQ(m->TransferHistory().size(), 1u);
    EXPECT_EQ(m->TransferHistory()[0].player, 5);
    EXPECT_EQ(m->TransferHistory()[0].season, 1);
}

TEST_F(TransferMarketTest, SnapshotKeepsItsLimits) {
    // Each list is filled past what a snapshot holds: 40 bids for 32 places, 2100 records for
    // 2056, 40 news items for 32, 120 history items for 100 and 20 bidding clubs for 16.
    for (int i = 0; i < 40; ++i) m->AddBid(int16_t(i), 1, 2, 1000u + i, 2000u + i);
    for (int i = 0; i < 2100; ++i) m->SetPlayerTransferStatus(int16_t(i), 0);
    for (int i = 0; i < 40; ++i) m->AddTransferNews(i % 5, m->Bids()[0].get(), int16_t(i));
    for (int i = 0; i < 120; ++i) m->AddTransferHistoryItem(int16_t(i), 4, i % 2 == 0, 10u * i);
    for (int16_t club = 1; club <= 20; ++club) TransfersManager::m_playerPrevBidInfo[3].AddBiddingTeam(club);
    TransfersManager::m_playerPrevBidInfo[3].SetLastBid(777);
    TransfersManager::m_playerPrevBidInfo[3].SetLastTeam(9);
    TransfersManager::m_financialInfo.AddTransferIncome(5000);
    gStatsDatabase.SetTeamBankBalance(7, 123456);
    gSeason.announcedRetirements[1] = 42;
    m->lastShortListedPlayerActedOn = 77;

    auto snapshot = std::make_unique<TransfersSnapshot>();
    m->SaveToSnapshot(*snapshot);
    EXPECT_EQ(snapshot->bidCount, 32);
    EXPECT_EQ(snapshot->transferInfoCount, 2056);
    EXPECT_EQ(snapshot->newsCount, 32);
    EXPECT_EQ(snapshot->historyCount, 100);
    // Clubs 1 to 20 were added in order and the first sixteen are kept, so index 15 holds club 16.
    // Unused places read -1, because 0 is a valid club id.
    EXPECT_EQ(snapshot->clubsThatBid[3][15], 16);
    EXPECT_EQ(snapshot->clubsThatBid[4][0], -1);

    // The live state is cleared or set to different values, so the checks after the restore cannot
    // pass on leftovers.
    TransfersManager::ClearPlayerPrevBidInfo();
    TransfersManager::m_financialInfo.ClearFinancialInfo(true);
    gStatsDatabase.SetTeamBankBalance(7, 1);
    gSeason.announcedRetirements[1] = -1;
    m->ClearBidList();
    m->ClearPlayerTransferInfo();
    m->lastShortListedPlayerActedOn = -1;
    m->RestoreFromSnapshot(*snapshot);
    ASSERT_EQ(m->Bids().size(), 32u);
    // The first 32 bids survive in their order: the last one is i = 31, with amount 1000 + 31 and
    // fee 2000 + 31.
    EXPECT_EQ(m->Bids()[31]->player, 31);
    EXPECT_EQ(m->Bids()[31]->amount, 1031u);
    EXPECT_EQ(m->Bids()[31]->fee, 2031u);
    EXPECT_EQ(m->PlayerTransferInfos().size(), 2056u);
    EXPECT_EQ(m->TransferNews().size(), 32u);
    EXPECT_EQ(m->TransferHistory().size(), 100u);
    EXPECT_EQ(TransfersManager::m_playerPrevBidInfo[3].clubsThatBid.size(), 16u);
    EXPECT_EQ(TransfersManager::m_playerPrevBidInfo[3].lastAmount, 777u);
    EXPECT_EQ(TransfersManager::m_playerPrevBidInfo[3].lastBiddingClub, 9);
    // The bid count is separate from the club list: it comes back as 1 while the list holds
    // sixteen clubs.
    EXPECT_EQ(TransfersManager::m_playerPrevBidInfo[3].bidCount, 1);
    EXPECT_EQ(TransfersManager::m_financialInfo.fields[FinancialInfo::kTransferIncome], 5000u);
    EXPECT_EQ(gStatsDatabase.GetTeamBankBalance(7), 123456u);
    EXPECT_EQ(gSeason.announcedRetirements[1], 42);
    EXPECT_EQ(m->lastShortListedPlayerActedOn, 77);

    // The first start restores an empty market: no records, balances 0.
    m->RestoreFromSnapshot(*std::make_unique<TransfersSnapshot>());
    // Restoring replaces what is there and does not merge: the 32 bids and club 7's balance of
    // 123456 from the previous restore are gone.
    EXPECT_TRUE(m->Bids().empty());
    EXPECT_TRUE(m->PlayerTransferInfos().empty());
    EXPECT_EQ(gStatsDatabase.GetTeamBankBalance(7), 0u);
    EXPECT_EQ(gSeason.announcedRetirements[1], -1);
}

TEST_F(TransferMarketTest, AFreshMarketListsPlayersAndResetsTheMoney) {
    gSeason.SetHumanTeams({3});
    TransfersMarket::m_transfersMarketState = 0;  // the clubs' own starting balances
    // Prize money and a balance of 1 are planted so that the checks at the end show the
    // initialisation resetting both.
    TransfersManager::m_financialInfo.AddPrizeMoney(99);
    gStatsDatabase.SetTeamBankBalance(5, 1);
    m->InitialiseTransferMarket();
    const int listed = m->GetNumListedPlayers();
    EXPECT_GT(listed, 0);
    EXPECT_LE(listed, 349);
    for (const PlayerTransferInfo& info : m->PlayerTransferInfos()) {
        EXPECT_EQ(info.status, 0);
        EXPECT_NE(gStatsDatabase.GetPlayersTeam(info.player), 3) << "the human club lists nobody";
    }
    EXPECT_EQ(gStatsDatabase.GetTeamBankBalance(5),
              CurrencyLogic::GetStartingBankBalance(gStatsDatabase.GetTeamRating(5)));
    EXPECT_EQ(TransfersManager::m_financialInfo.fields[FinancialInfo::kIncomeTotal], 0u);
}

TEST_F(TransferMarketTest, BidBoostFallsFromSmallAmountsToTheCap) {
    // From this amount up the boost is 10 to 25 percent of the bid, while a bid of 1000 gets 75 to
    // 90 percent, that is 750 to 900.
    const uint32_t cap = CurrencyLogic::ConvertToGameCurrency(20000000, false);
    for (int draw = 0; draw < 50; ++draw) {
        const int big = TransfersManager::GetBidBoost(2 * cap);
        // The 2ull makes the product 64 bits wide, so multiplying before dividing cannot wrap. The
        // cast to int comes after the division.
        EXPECT_GE(big, int(2ull * cap * 10 / 100));
        EXPECT_LE(big, int(2ull * cap * 25 / 100));
        const int small = TransfersManager::GetBidBoost(1000);
        EXPECT_GE(small, 750);
        EXPECT_LE(small, 900);
        EXPECT_EQ(TransfersManager::GetBidBoost(0), 0);
    }
}

TEST_F(TransferMarketTest, ListingsFollowTheDayDraw) {
    int negativeDraws = 0;
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        for (int n : {0, 1}) {
            // Repeats the market's first two draws by hand: the low two bits give a size of 0 to 3
            // and the next draw's low bit gives the sign. Seeding with the same value below makes
            // AddTransferListings see the same numbers, so this breaks if it ever draws anything
            // else first.
            uint32_t s = MathUtil::NextSeed(seed);
            int c = int(s & 3u);
            s = MathUtil::NextSeed(s);
            if (s & 1u) c = -c;
            m->ClearPlayerTransferInfo();
            MathUtil::SeedIntFastRand(seed);
            m->AddTransferListings(n);
            const int listed = m->GetNumListedPlayers();
            // The day's quota is n plus the drawn c, floored at zero. With n = 1 and c = -2 the
            // sum is -1, so nobody may be listed.
            EXPECT_LE(listed, std::max(0, n + c)) << seed;
            if (n == 0) {
                EXPECT_LE(listed, 3);
            }
            if (n == 1 && c < 0) {
                ++negativeDraws;
                EXPECT_EQ(listed, 0) << seed;
            }
        }
    }
    // Guards the test itself: without at least one negative draw among the seeds, the zero-listing
    // check would never have run.
    EXPECT_GT(negativeDraws, 0);
}

TEST_F(TransferMarketTest, BiddingClubSearchIsBounded) {
    const int16_t owner = 5;
    gSeason.SetHumanTeams({3});
    const int16_t player = gStatsDatabase.GetTeamStats(owner).squad[20];
    for (int draw = 0; draw < 30; ++draw) {
        // A negative result means no club was found, which is a valid outcome of a random search,
        // so only actual finds are checked against the owner, the human club and the club range.
        const int16_t club = m->SelectBiddingTeam(owner, {}, 35, -1, player);
        if (club < 0) continue;
        EXPECT_NE(club, owner);
        EXPECT_NE(club, 3);
        EXPECT_LT(club, NumClubs());
    }
    // A slot's earlier bidders are passed over.
    for (int16_t club = 0; club < NumClubs(); ++club)
        if (club != 7) TransfersManager::m_playerPrevBidInfo[2].AddBiddingTeam(club);
    for (int draw = 0; draw < 5; ++draw) {
        // Here the human club sells from slot 2 and no player id is given. Club 7 is the only one
        // that has not bid for the slot, but the search may still miss it and return -1.
        const int16_t club = m->SelectBiddingTeam(3, {}, 35, 2, -1);
        EXPECT_TRUE(club == 7 || club == -1) << club;
    }
    // Every club waiting on a bid: none qualifies, and the search ends.
    for (int16_t club = 0; club < NumClubs(); ++club) m->AddBid(player, owner, club, 1, 1);
    EXPECT_EQ(m->SelectBiddingTeam(owner, {1, 2}, 35, -1, player), -1);
    EXPECT_EQ(m->TryToBuyForTeam(9), 0);
}

// Resolving the same day twice must leave the bid in place and report it once, as news kind 1.
// Only ResolvePendingBids settles it, removing the bid and adding a second news item.
TEST_F(TransferMarketTest, AShortListedPlayersBidWaitsForTheNextDay) {
    const int16_t seller = 5, bidder = 40;
    KeepFirst(bidder, 20);  // room for him
    const int16_t player = gStatsDatabase.GetTeamStats(seller).squad[20];
    const uint32_t value = gStatsDatabase.GetPlayerValue(player);
    m->SetPlayerShortListed(player, true);
    m->SetPlayerTransferStatus(player, 0);
    m->AddBid(player, seller, bidder, value * 3, value * 3);
    m->ResolveTodaysBids();
    m->ResolveTodaysBids();
    ASSERT_EQ(m->Bids().size(), 1u);
    ASSERT_EQ(m->TransferNews().size(), 1u);
    EXPECT_EQ(m->TransferNews()[0]->kind, 1);
    EXPECT_EQ(m->TransferNews()[0]->amount, value * 3);

    int16_t moved = -1;
    // The callback refers to a local variable and stays set when the test body ends, so no
    // transfer may run between then and the manager's destruction.
    m->onTransfer = [&moved](int16_t p, int16_t, int16_t, uint32_t) { moved = p; };
    m->ResolvePendingBids();
    EXPECT_TRUE(m->Bids().empty());
    ASSERT_EQ(m->TransferNews().size(), 2u);
    const int kind = m->TransferNews()[1]->kind;
    // Either outcome is accepted: kind 3 goes with a completed move and kind 4 with the player
    // staying where he is.
    ASSERT_TRUE(kind == 3 || kind == 4) << kind;
    std::printf("pending bid for a short-listed player: news kind %d\n", kind);
    if (kind == 3) {
        EXPECT_EQ(moved, player);
        EXPECT_EQ(gStatsDatabase.GetPlayersTeam(player), bidder);
        EXPECT_EQ(m->GetPlayerTransferStatus(player), 2);
        EXPECT_EQ(m->lastShortListedPlayerActedOn, player);
    } else {
        EXPECT_EQ(moved, -1);
    }
}

TEST_F(TransferMarketTest, ThreeHumanBidsStopTheComputersInterest) {
    const int16_t player = gStatsDatabase.GetTeamStats(5).squad[20];
    m->SetPlayerShortListed(player, true);
    for (int i = 0; i < 3; ++i) m->UpdateNumHumanBids(player);
    // One seed without a bid could be chance, so forty are tried before the empty bid list counts
    // as proof.
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        MathUtil::SeedIntFastRand(seed);
        m->BidForShortListedPlayer();
    }
    EXPECT_TRUE(m->Bids().empty());
}

TEST_F(TransferMarketTest, ASmallHumanSquadSkipsTheHumanSteps) {
    const int16_t human = 3;
    gSeason.SetHumanTeams({human});
    // The human manager lists his whole squad; a club bid for slot 0.
    for (int16_t id : gStatsDatabase.GetTeamStats(human).squad)
        if (id >= 0) m->SetPlayerTransferStatus(id, 0);
    // Plays some transfer days and adds up every sign of interest in the human squad: sales, bids
    // counted on any slot, and a changed last bidder on slot 0, where club 7 is planted as a
    // marker. Both calls use the same frame counts, 1000 to 1011.
    auto run = [&](int days) {
        TransfersManager::ClearPlayerPrevBidInfo();
        TransfersManager::m_playerPrevBidInfo[0].SetLastTeam(7);
        int humanSales = 0;
        m->onTransfer = [&](int16_t, int16_t from, int16_t, uint32_t) { humanSales += from == human; };
        for (int day = 0; day < days; ++day) {
            Clock::m_Instance.SetFrameCount(uint32_t(1000 + day));
            m->LookForTransfers(false);
        }
        int touched = humanSales;
        for (const PlayerPrevBidInfo& prev : TransfersManager::m_playerPrevBidInfo) touched += prev.bidCount;
        touched += TransfersManager::m_playerPrevBidInfo[0].lastBiddingClub != 7;
        return touched;
    };
    ASSERT_GT(SquadCount(human), 18);
    EXPECT_GT(run(12), 0) << "a full squad draws the computer clubs' interest";
    // Exactly 18 is the boundary at which the human steps must stop. The remaining players are
    // listed again, since the first run may have changed their status, so only the squad size can
    // explain the silence.
    KeepFirst(human, 18);
    for (int16_t id : gStatsDatabase.GetTeamStats(human).squad)
        if (id >= 0) m->SetPlayerTransferStatus(id, 0);
    EXPECT_EQ(run(12), 0);
    EXPECT_EQ(SquadCount(human), 18);
}

TEST_F(TransferMarketTest, NoClubBidsForASlotBidForFiveTimes) {
    const int16_t human = 3;
    gSeason.SetHumanTeams({human});
    // Lets every computer club try to buy once with the forced search on, then counts the bids
    // aimed at the human club. The list is cleared first because a club already waiting on a bid
    // does not make another.
    auto humanBids = [&] {
        m->ClearBidList();
        TransfersManager::m_forcedSearch = 1;
        for (int16_t club = 0; club < NumClubs(); ++club)
            if (club != human) m->TryToBuyForTeam(club);
        TransfersManager::m_forcedSearch = 0;
        return std::count_if(m->Bids().begin(), m->Bids().end(), [&](const auto& b) { return b->sellingClub == human; });
    };
    for (PlayerPrevBidInfo& prev : TransfersManager::m_playerPrevBidInfo) prev.SetBidCount(5);
    EXPECT_EQ(humanBids(), 0);
    // The counterpart to the check above: with the counts back at 0 the same search must produce
    // bids, so the earlier zero is due to the five bids per slot.
    for (PlayerPrevBidInfo& prev : TransfersManager::m_playerPrevBidInfo) prev.SetBidCount(0);
    const auto made = humanBids();
    // These are the bids left by the second search. Bids between computer clubs are skipped, as
    // the rounding rule is checked only for human players.
    for (const auto& bid : m->Bids()) {
        if (bid->sellingClub != human) continue;
        // Bids for human players are presentable figures and recorded on
        // the slot.
        EXPECT_EQ(bid->amount, CurrencyLogic::RoundMonetaryValue(bid->amount));
        EXPECT_EQ(bid->amount, bid->fee);
    }
    EXPECT_GT(made, 0);
}

TEST_F(TransferMarketTest, NoClubBidsBeyondItsBalance) {
    // With every balance at zero no club can afford a bid, whatever the draws.
    for (int16_t t = 0; t < gStatsDatabase.NumTeams(); ++t) gStatsDatabase.SetTeamBankBalance(t, 0);
    Clock::m_Instance.SetFrameCount(17);
    m->ComputerClubsBuy();
    EXPECT_TRUE(m->Bids().empty());
    // The list of available players exists only while the clubs are buying, so the pointer has to
    // be null again afterwards, even when no bid was made.
    EXPECT_EQ(m->availablePlayers, nullptr);
}

}  // namespace
