// Three seeded seasons of the sample career with their transfer days: every
// transfer moves one player out of one squad into another, squads stay
// within 26, clubs of 18 or fewer never sell, no balance wraps, the human
// club (passive headless) loses nobody, a transferred player keeps status 2
// until the season's records are cleared, a seller's stored eleven keeps no
// hole, and every simulated fixture fields eleven available players a side.
#include <gtest/gtest.h>

#include <set>

#include "core/Clock.h"
#include "core/MathUtil.h"
#include "data/StatsDatabase.h"
#include "manage/match/MatchAdmin.h"
#include "manage/match/MatchSimulation.h"
#include "manage/season/SeasonDriver.h"
#include "manage/season/SeasonLink.h"
#include "manage/season/SeasonStatistics.h"
#include "manage/transfers/TransfersManager.h"
#include "tests/manage/ManageFixture.h"

namespace {

int SquadCount(int16_t club) {
    int n = 0;
    for (int16_t id : gStatsDatabase.GetTeamStats(club).squad) n += id >= 0 && id != 0x7FFF;
    return n;
}

bool InSquad(int16_t club, int16_t player) {
    for (int16_t id : gStatsDatabase.GetTeamStats(club).squad)
        if (id == player) return true;
    return false;
}

TEST(TransferCareerTest, ThreeSeasonsKeepTheMarketsInvariants) {
    test::LoadSampleWorld();
    // The disc's squads, whatever an earlier test customised.
    gStatsDatabase.ClearCustomisations();
    gStatsDatabase.SetManagementLink(&SeasonLink::Instance());
    MatchSimulator::Create();
    MathUtil::SeedIntFastRand(7);
    SeasonDriver::CareerSettings settings;
    settings.humans = {4, 14};
    settings.seed = 7;
    SeasonDriver::StartCareer(settings);
    TransfersManager& market = *TransfersMarket::m_manager;
    const int16_t human = TransfersMarket::GetPlayer1TeamId();
    ASSERT_EQ(human, 4);

    std::set<int16_t> transferred;
    int moves = 0;
    market.onTransfer = [&](int16_t player, int16_t from, int16_t to, uint32_t fee) {
        ++moves;
        EXPECT_NE(from, to);
        EXPECT_FALSE(InSquad(from, player)) << player;
        EXPECT_TRUE(InSquad(to, player)) << player;
        int clubs = 0;
        for (int16_t club = 0; club < gStatsDatabase.Header()[StatsHeader::NUM_CLUB_TEAMS]; ++club)
            clubs += InSquad(club, player);
        EXPECT_EQ(clubs, 1) << "player " << player << " from " << from << " to " << to;
        EXPECT_TRUE(gStatsDatabase.IsClubTeam(from));
        EXPECT_LE(SquadCount(to), 26);
        EXPECT_GE(SquadCount(from), 18) << "club " << from << " sold with 18 or fewer";
        EXPECT_NE(from, human) << "the passive human club sold";
        EXPECT_GT(fee, 0u);
        // A wrapped balance would sit near 2^32.
        EXPECT_LT(gStatsDatabase.GetTeamBankBalance(to), 0xF0000000u);
        EXPECT_EQ(market.GetPlayerTransferStatus(player), 2);
        // The sale left its hole behind the seller's first eleven.
        const TeamStats seller = gStatsDatabase.GetTeamStats(from);
        for (int slot = 0; slot < 11; ++slot) EXPECT_GE(seller.squad[slot], 0) << "club " << from << " slot " << slot;
        transferred.insert(player);
    };
    int sides = 0, empty = 0, unavailable = 0;
    gpMatchSimulator->onPrepared = [&](const MatchSimulator& simulator) {
        for (int side = 0; side < 2; ++side) {
            ++sides;
            for (int slot = 0; slot < 11; ++slot) {
                const int16_t id = simulator.GetSlotId(side, slot);
                if (id < 0) ++empty;
                else if (gSeasonStatistics.IsPlayerInjured(id) || gSeasonStatistics.IsPlayerSuspended(id, gMatchAdmin.m_compId))
                    ++unavailable;
            }
        }
    };
    for (int season = 0; season < 3; ++season) {
        SCOPED_TRACE(season);
        const int before = moves;
        SeasonDriver::PlaySeason(
            [](int) { Clock::m_Instance.SetFrameCount(7u * 40503u + gSeason.GetCurrentDate()); },
            [&](int day) {
                if (day % 16 != 0) return;
                for (int16_t player : transferred) EXPECT_EQ(market.GetPlayerTransferStatus(player), 2) << player;
            });
        EXPECT_GE(moves - before, 24);
        EXPECT_GT(sides, 200);
        EXPECT_EQ(empty, 0) << "empty starting slots";
        EXPECT_EQ(unavailable, 0) << "injured or banned players fielded";
        sides = empty = unavailable = 0;
        for (int16_t team = 0; team < gStatsDatabase.NumTeams(); ++team)
            EXPECT_LE(SquadCount(team), 26) << team;
        const SeasonDriver::EndOfSeasonOutcome outcome = SeasonDriver::EndSeason();
        if (season == 2 || !outcome.hasNextSeason) break;
        SeasonDriver::ChangeSeason();
        // The season's clear: no record of a player gone elsewhere, no
        // previous bids.
        for (const PlayerTransferInfo& info : market.PlayerTransferInfos()) EXPECT_NE(info.status, 2) << info.player;
        for (const PlayerPrevBidInfo& prev : TransfersManager::m_playerPrevBidInfo) EXPECT_EQ(prev.bidCount, 0);
        EXPECT_EQ(TransfersManager::m_financialInfo.fields[FinancialInfo::kIncomeTotal], 0u);
        transferred.clear();
    }
    market.onTransfer = nullptr;
    MatchSimulator::Destroy();
    gStatsDatabase.SetManagementLink(nullptr);
    gStatsDatabase.ClearCustomisations();
    gStatsDatabase.UnloadData();
    gStatsDatabase.SetFileSource(nullptr);
}

}  // namespace
