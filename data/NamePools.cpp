// Nationality name pools and the players rebuilt from a seed.
#include "core/MathUtil.h"
#include "data/StatsDatabase.h"

// Files each player once under the nationality of his likeness. Pools that exist are left alone,
// and remembered records are dropped on a rebuild because they were drawn from the former pools.
void StatsDatabase::BuildNamePools() {
    if (!m_namePools.empty()) return;
    m_regenerated.clear();
    m_namePools.assign(kNumNationalities, {});
    m_namePoolPositions.assign(kNumNationalities, 0);
    for (int id = 0; id < m_numPlayers; ++id) {
        const PlayerStats player = GetPlayerStats(static_cast<int16_t>(id));
        const int nationality = GetLikenessStats(player.likenessId).Nationality();
        if (nationality >= kNumNationalities) continue;
        const int position = GetAbilityStats(player.abilityId).position & 7;
        // The position takes the top three bits above a 13-bit first name id: id 5 with position 3
        // is stored as 24576 + 5 = 24581.
        m_namePools[nationality].push_back({static_cast<uint16_t>((player.firstNameId & 0x1FFF) | (position << 13)),
                                            player.surnameId, player.likenessId});
        m_namePoolPositions[nationality] = static_cast<uint8_t>(m_namePoolPositions[nationality] | (1u << position));
    }
}

// Reseeds with the seed plus `what`, so each of the three picks gives the same result whatever
// order they are made in.
uint16_t StatsDatabase::PickFromNamePool(uint32_t seed, int what, int nationality, int position) const {
    if (m_namePools.empty()) return 0;
    int pool = nationality < 0 || nationality >= kNumNationalities ? 0 : nationality;
    int looked = 0;
    // A nationality with fewer than two entries borrows the next one's pool, wrapping at the end;
    // the counter ends the walk if pool after pool is too small.
    while (m_namePools[pool].size() < 2) {
        if (++looked >= 177) return 0;
        pool = (pool + 1) % kNumNationalities;
    }
    const std::vector<NamePoolEntry>& entries = m_namePools[pool];
    MathUtil::SeedIntFastRand(seed + static_cast<uint32_t>(what));
    unsigned index = MathUtil::IntFastRand(static_cast<unsigned>(entries.size()));
    switch (what) {
        case 0: return entries[index].firstNameAndPosition & 0x1FFF;
        case 1: return entries[index].surnameId;
        default: break;
    }
    if (position >= 0) {
        // The mask tells whether the pool holds the position at all; without this test the redraw
        // loop would never end for a position nobody there plays.
        const bool any = position < 8 && (m_namePoolPositions[pool] >> position & 1) != 0;
        // Without an entry of the position the first draw stands.
        while (any && (entries[index].firstNameAndPosition >> 13) != position)
            index = MathUtil::IntFastRand(static_cast<unsigned>(entries.size()));
    }
    return entries[index].likenessId;
}

PlayerStats StatsDatabase::GenerateNewPlayer(const NewPlayerSeed& seed, int16_t player, uint16_t ability) const {
    // Every rebuild of the overlay rebuilds every regenerated player: the
    // pools are fixed while they exist, so the same inputs give the same
    // record and leave the generator as the first rebuild left it.
    Regenerated* known = nullptr;
    if (player >= 0 && !m_namePools.empty()) {
        if (static_cast<size_t>(player) >= m_regenerated.size()) m_regenerated.resize(static_cast<size_t>(player) + 1);
        // Taken after the resize, which may move the entries.
        known = &m_regenerated[static_cast<size_t>(player)];
        if (known->known && known->seed == seed && known->ability == ability) {
            // Callers that draw next must see the same generator state as after a real build.
            MathUtil::gLastSeed = known->seedAfter;
            return known->record;
        }
    }
    const PlayerStats record = BuildNewPlayer(seed, player, ability);
    if (known) *known = {true, seed, ability, record, MathUtil::gLastSeed};
    return record;
}

PlayerStats StatsDatabase::BuildNewPlayer(const NewPlayerSeed& seed, int16_t player, uint16_t ability) const {
    PlayerStats record;
    record.playerId = player;
    record.originalIndex = -1;
    record.abilityId = ability;
    record.birthDay = seed.birthDay;
    // The sum wraps at 16 bits: day 60000 with ability 6000 gives 464.
    const uint32_t s = static_cast<uint16_t>(seed.birthDay + ability);
    record.firstNameId = PickFromNamePool(s, 0, seed.nationality, -1);
    record.surnameId = PickFromNamePool(s, 1, seed.nationality, -1);
    record.likenessId = PickFromNamePool(s, 2, seed.nationality, seed.position);

    using MathUtil::IntFastRand;
    // Seeding again makes the flags independent of how many redraws the likeness needed.
    MathUtil::SeedIntFastRand(s);
    // The result is dropped, but the draw moves the sequence on; removing it would change every
    // flag below.
    IntFastRand(100);
    uint16_t flags = 1;
    if (IntFastRand(100) >= 66) flags |= static_cast<uint16_t>(IntFastRand(9) << 1);
    unsigned r = IntFastRand(100);
    // Bits 6 and 7 hold 1 for r below 76, 0 for 76 to 95 and 2 above, so r = 97 adds 128.
    flags |= static_cast<uint16_t>((r < 76 ? 1 : r > 95 ? 2 : 0) << 6);
    if (IntFastRand(100) > 75) flags |= 1 << 8;
    r = IntFastRand(100);
    flags |= static_cast<uint16_t>((r < 61 ? 2 : r < 81 ? 1 : 0) << 9);
    record.flags = flags;
    return record;
}
