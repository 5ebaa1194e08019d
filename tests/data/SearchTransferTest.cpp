#include <gtest/gtest.h>

#include <algorithm>

#include "StatsWorldFixture.h"
#include "core/MathUtil.h"

TEST(StatsSearch, Bands) {
    struct Case {
        int value, age, rating;
    };
    const Case ages[] = {{20, 0, 0}, {21, 1, 0}, {25, 1, 0}, {26, 2, 0}, {30, 2, 0}, {31, 3, 0}, {35, 3, 0}, {36, 4, 0}};
    for (const Case& c : ages) EXPECT_EQ(StatsDatabase::AgeBand(c.value), c.age) << c.value;
    const Case ratings[] = {{2999, 0, 0}, {3000, 1, 0}, {4999, 1, 0}, {5000, 2, 0}, {6999, 2, 0},
                            {7000, 3, 0}, {8499, 3, 0}, {8500, 4, 0}, {10000, 4, 0}};
    for (const Case& c : ratings) EXPECT_EQ(StatsDatabase::RatingBand(c.value), c.age) << c.value;
    const int groups[6] = {0, 1, 1, 2, 2, 3};
    for (int position = 0; position < 6; ++position) EXPECT_EQ(StatsDatabase::PositionGroup(position), groups[position]);
}

TEST(StatsSearch, DefendersOutsideTheExcludedTeamInIndexOrder) {
    LoadedWorld world;
    StatsDatabase& db = world.Load();
    db.ResetSearchCriteria();
    db.Criteria().positionGroup = 1;
    db.Criteria().excludedTeam = 2;
    db.Search();
    const TeamStats excluded = db.GetTeamStats(2);
    std::vector<int16_t> expected;
    const int keepers = db.Header()[StatsHeader::NUM_PROFESSIONAL_KEEPERS];
    const int defenders = db.Header()[StatsHeader::NUM_PROFESSIONAL_CENTRAL_DEFENDERS] +
                          db.Header()[StatsHeader::NUM_PROFESSIONAL_WIDE_DEFENDERS];
    for (int16_t id = static_cast<int16_t>(keepers); id < keepers + defenders; ++id)
        if (std::find(std::begin(excluded.squad), std::end(excluded.squad), id) == std::end(excluded.squad))
            expected.push_back(id);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(db.SearchResult(), expected);

    // A group outside 0-3 finds nobody.
    db.Criteria().positionGroup = 4;
    db.Search();
    EXPECT_TRUE(db.SearchResult().empty());

    // One team: its squad in slot order, the other criteria applied.
    db.ResetSearchCriteria();
    EXPECT_EQ(db.Criteria().excludedTeam, 2);
    db.Criteria().excludedTeam = -1;
    db.Criteria().teamScope = 0;
    db.Criteria().singleTeam = 1;
    db.Criteria().positionGroup = 3;
    db.Criteria().ratingBand = 4;
    db.Search();
    const TeamStats one = db.GetTeamStats(1);
    std::vector<int16_t> strikers;
    for (int16_t id : one.squad)
        if (id >= 0 && db.GetPlayerAbilityStats(id).position == 5 && db.GetPlayerAbilityStats(id).rating >= 8500)
            strikers.push_back(id);
    EXPECT_EQ(db.SearchResult(), strikers);
}

TEST(StatsTransfer, ShirtNumberMoneyAndSquads) {
    LoadedWorld world;
    StatsDatabase& db = world.Load();
    TeamStats buyer = db.GetTeamStats(3);
    // Make room in the buyer: empty its last slot.
    int last = 25;
    while (buyer.squad[last] < 0) --last;
    buyer.squad[last] = -1;
    buyer.SetShirtNumber(last, 0);
    ASSERT_TRUE(db.CustomiseTeamStats(3, buyer));
    db.SetTeamBankBalance(2, 100);
    db.SetTeamBankBalance(3, 50);

    struct Case {
        int sellerSlot;  // 0 keeper, 9 striker
        int wanted;
        int expected;
    };
    // Number 7 is taken in the buyer: a keeper gets the lowest free from 1,
    // an outfield player from 2. The buyer's numbers run 1 up to its size, so
    // the lowest free number is the emptied slot's.
    const Case cases[] = {{0, 7, last + 1}, {9, 7, last + 1}, {9, 90, 90}, {9, -1, last + 1}};
    for (const Case& c : cases) {
        LoadedWorld fresh;
        StatsDatabase& d = fresh.Load();
        ASSERT_TRUE(d.CustomiseTeamStats(3, buyer));
        // The captain stands behind the player sold.
        TeamStats seller = d.GetTeamStats(2);
        seller.kitWords[0] = static_cast<uint16_t>((seller.kitWords[0] & 0x0FFF) | ((c.sellerSlot + 1) << 12));
        ASSERT_TRUE(d.CustomiseTeamStats(2, seller));
        const int16_t player = seller.squad[c.sellerSlot];
        ASSERT_TRUE(d.TransferPlayer(player, 2, 3, 40, c.wanted));
        const TeamStats after = d.GetTeamStats(3);
        EXPECT_EQ(after.squad[last], player);
        EXPECT_EQ(after.GetShirtNumber(last), c.expected) << c.sellerSlot << " " << c.wanted;
        // Without a management game nobody stored the seller's order with
        // him at the back: the players behind him close up, so no place
        // (the keeper's least of all) is left empty.
        const TeamStats left = d.GetTeamStats(2);
        int sellerLast = 25;
        while (seller.squad[sellerLast] < 0) --sellerLast;
        for (int s = 0; s < 26; ++s) {
            const int from = s < c.sellerSlot ? s : s + 1;
            EXPECT_EQ(left.squad[s], from <= sellerLast ? seller.squad[from] : -1) << c.sellerSlot << " slot " << s;
            EXPECT_EQ(left.GetShirtNumber(s), from <= sellerLast ? seller.GetShirtNumber(from) : 0) << s;
        }
        EXPECT_EQ(left.Captain(), c.sellerSlot);
        EXPECT_EQ(left.KitIdAt(0), seller.KitIdAt(0));
        EXPECT_EQ(d.GetPlayersTeam(player), 3);
    }
    TeamStats numbers;
    for (int s = 0; s < 26; ++s) numbers.SetShirtNumber(s, s + 1);
    EXPECT_EQ(StatsDatabase::LowestFreeShirtNumber(numbers, 1, 98), 27);
    EXPECT_EQ(StatsDatabase::LowestFreeShirtNumber(numbers, 2, 20), 0);

    const int16_t player = db.GetTeamStats(2).squad[9];
    ASSERT_TRUE(db.TransferPlayer(player, 2, 3, 70, 7));
    EXPECT_EQ(db.GetTeamBankBalance(2), 170u);
    EXPECT_EQ(db.GetTeamBankBalance(3), 0u);
    // Nothing changes for a player the seller does not hold or a full buyer.
    const std::vector<uint8_t> before = db.SerialiseCustomisations();
    EXPECT_FALSE(db.TransferPlayer(player, 2, 3, 1, 7));
    EXPECT_FALSE(db.TransferPlayer(db.GetTeamStats(3).squad[0], 3, 3, 1, 7));
    EXPECT_EQ(db.SerialiseCustomisations(), before);
}

TEST(StatsBalances, SaturateAndStopAtZero) {
    StatsDatabase db;
    db.SetTeamBankBalance(7, 0xFFFFFF00u);
    db.AddToTeamBankBalance(7, 0x1000);
    EXPECT_EQ(db.GetTeamBankBalance(7), 0xFFFFFFFFu);
    db.SetTeamBankBalance(7, 100);
    EXPECT_EQ(db.SubtractFromTeamBankBalance(7, 150), -50);
    EXPECT_EQ(db.GetTeamBankBalance(7), 0u);
    EXPECT_EQ(db.SubtractFromTeamBankBalance(935, 1), 0);  // past the 935 places: nothing
    db.AddToTeamBankBalance(-1, 5);
    EXPECT_EQ(db.GetTeamBankBalance(-1), 0u);
}

TEST(StatsQueries, PlayersTeamAndRatings) {
    LoadedWorld world;
    StatsDatabase& db = world.Load();
    const int16_t player = db.GetTeamStats(4).squad[3];
    EXPECT_EQ(db.GetPlayersTeam(player), 4);
    EXPECT_EQ(db.GetPlayersTeam(-1), -1);
    // A created player in no squad.
    const int created = db.AddNewPlayerStats(db.GetPlayerStats(player), 0, 0);
    ASSERT_GE(created, 0);
    EXPECT_EQ(db.GetPlayersTeam(static_cast<int16_t>(created)), -1);

    // Team rating: the squad's mean rating in hundredths.
    const TeamStats team = db.GetTeamStats(4);
    uint32_t sum = 0, n = 0;
    for (int16_t id : team.squad)
        if (id >= 0) sum += db.GetPlayerAbilityStats(id).rating, ++n;
    EXPECT_EQ(db.GetTeamRating(4), sum / (n * 100));
}

TEST(StatsRegeneration, TheSameSeedGivesTheSamePlayer) {
    LoadedWorld world;
    StatsDatabase& db = world.Load();
    const NewPlayerSeed seed{38500, 1, 3};
    const PlayerStats a = db.GenerateNewPlayer(seed, 9, 12);
    const PlayerStats b = db.GenerateNewPlayer(seed, 9, 12);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.flags & 1, 1);
    EXPECT_EQ(a.originalIndex, -1);
    // The names come from the nationality's pool.
    EXPECT_EQ(db.GetLikenessStats(a.likenessId).Nationality(), 1);
}

// A load without the full preparation (the market running outside the
// season's states 3 and 4) still rebuilds regenerated players from the pools,
// and a look-up leaves the shared generator alone.
TEST(StatsRegeneration, RegeneratedPlayersSurviveALoadWithoutTheFullPreparation) {
    struct MarketRunning : ManagementLink {
        bool IsTransferMarketActive() const override { return true; }
    } market;
    LoadedWorld world;
    StatsDatabase& db = world.Load();
    const int16_t player = db.GetTeamStats(1).squad[7];
    ASSERT_TRUE(db.CustomiseNewPlayer(1, player, 3, NewPlayerSeed{38000, 1, 5}));
    const PlayerStats regenerated = db.GetPlayerStats(player);
    ASSERT_NE(regenerated.firstNameId + regenerated.surnameId + regenerated.likenessId, 0);

    db.SetManagementLink(&market);
    db.UnloadData();
    db.LoadDataForOutgame();
    ASSERT_FALSE(db.AreCustomisationsApplied());
    MathUtil::SeedIntFastRand(1234);
    EXPECT_EQ(db.GetPlayerStats(player), regenerated);
    EXPECT_EQ(MathUtil::gLastSeed, 1234u);
    db.SetManagementLink(nullptr);
}
