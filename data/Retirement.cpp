// Retirement at the end of a season: a retiring player's id passes to a new
// young player of his nationality, and the reload that brings ages up to date.
#include "core/MathUtil.h"
#include "data/StatsDatabase.h"

bool StatsDatabase::ReplaceWithNewPlayer(int16_t player, int16_t team, uint16_t ability) {
    NewPlayerSeed seed;
    // About 17 to 19 years old on the season's day.
    seed.birthDay = static_cast<uint16_t>(m_link->CurrentDay() - 6935 + MathUtil::IntFastRand(600));
    seed.nationality = static_cast<uint8_t>(GetPlayerLikenessStats(player).Nationality());
    seed.position = static_cast<int8_t>(GetAbilityStats(ability).position);
    return CustomiseNewPlayer(team, player, ability, seed);
}

void StatsDatabase::RetirePlayers(const std::vector<PlayerToRetire>* players) {
    if (!players) return;
    constexpr int kPools = 6;
    auto poolOf = [](int position) { return position >= 0 && position < kPools ? position : 4; };

    // The retiring players' ability sets, pooled by position.
    std::vector<uint16_t> pools[kPools];
    for (const PlayerToRetire& retiring : *players) {
        if (!m_link->IsTransferMarketActive()) m_link->RemoveFromTransferLists(retiring.player);
        const uint16_t ability = GetPlayerStats(retiring.player).abilityId;
        pools[poolOf(GetAbilityStats(ability).position)].push_back(ability);
    }

    MathUtil::SeedIntFastRandFromClock();
    uint32_t& state = m_link->TransferMarketSeed();
    for (const PlayerToRetire& retiring : *players) {
        const AbilityStats own = GetPlayerAbilityStats(retiring.player);
        state = MathUtil::NextSeed(state);
        const bool usual = own.position < kPools;
        std::vector<uint16_t>& pool = pools[poolOf(own.position)];
        if (pool.empty()) continue;
        size_t index = state % pool.size();
        if (usual) {
            // A set of a similar rating, within five draws; else the last drawn.
            for (int draw = 0; draw < 5; ++draw) {
                state = MathUtil::NextSeed(state);
                index = state % pool.size();
                const int rating = GetAbilityStats(pool[index]).rating;
                if (rating >= own.rating - 1500 && rating <= own.rating + 1500) break;
            }
        }
        const uint16_t drawn = pool[index];
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(index));
        ReplaceWithNewPlayer(retiring.player, retiring.team, drawn);
    }
    AgePlayers(false);
}

void StatsDatabase::AgePlayers(bool apply) {
    if (apply && m_link->FullPreparationRuns()) m_applied = true;
    if (!m_applied) return;
    UnloadData();
    LoadDataForOutgame();
    if (m_link->FullPreparationRuns()) {
        // Once more on top of the load's own pass, as the season expects.
        AgeAndApplyForm();
        CalculatePlayerValues();
    }
}
