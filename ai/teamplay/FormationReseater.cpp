/*
 * Compares where players actually stand with where they are seated in three lines of nine slots,
 * and reseats them when the two disagree. Update runs the swap pass and then the rebuild check;
 * the tests only read the seating and hand back a code, line * 16 + slot, which ApplyCode carries
 * out. Moves between lines go through Repack and set m_changed, which lets the next rebuild check
 * run without waiting for its interval. The seating itself lives in the owner formation, so every
 * change ends by renumbering the codes there.
 */
#include "ai/teamplay/FormationReseater.h"

#include <cmath>

#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/teamplay/FormationAccess.h"

namespace Ai {

namespace {

// Must stay at 16 or below, because a code keeps the slot in its low four bits.
constexpr int32_t kSlots = 9;

int32_t Sign(float v) { return v > 0.0f ? 1 : v < 0.0f ? -1 : 0; }

}  // namespace

Team* FormationReseater::GetTeam() const { return m_pOwner ? m_pOwner->GetTeam() : nullptr; }

void FormationReseater::Update() {
    if (!m_pOwner || !GetTeam()) return;
    const Game* game = Game::m_pInstance;
    if (!game || game->GetStateId() != CLASS_GSNORMALPLAY) return;
    // This gate also holds back the rebuild check, not just the swaps.
    if (m_nextSwapTime >= GetAiTime()) return;
    SwapPass();
    CheckRebuild();
}

void FormationReseater::SwapPass() {
    const int32_t count = GetTeam()->GetPlayerCount();
    for (int32_t i = 0; i < count; ++i) {
        // The cursor steps before it is used and wraps to 0, so count steps visit each index once:
        // with 11 players and the cursor at 0 the order is 1 to 10, then 0. A cursor left too high
        // by a shrunken team also wraps to 0.
        m_roundRobin = m_roundRobin + 1 < count ? m_roundRobin + 1 : 0;
        Player* player = GetTeam()->GetPlayer(m_roundRobin);
        if (!player || player->IsKeeper()) continue;
        // A vertical change wins over a lateral one. Each code is applied at once, so later
        // players are tested against the seating already changed.
        int32_t code = TestVertical(player);
        if (code < 0) code = TestLateral(player);
        if (code >= 0) ApplyCode(player, code);
    }
}

int32_t FormationReseater::TestVertical(Player* player) const {
    using namespace seating;
    FormationPosition* position = player->GetFormationPos();
    if (!position || IsBound(*position, false)) return -1;
    const int32_t t = CurrentThird(*position), j = CurrentSlot(*position);
    if (t < 0) return -1;
    const float s = OwnGoalSign(*GetTeam());
    const int32_t shape = CurrentShape(*m_pOwner);
    const float h = LineDepth(*m_pOwner, t, shape);
    // 1. How far he stands in front of his line.
    const float d1 = -s * (player->GetPosition().x - h);
    // The sign doubles as the step to the next line, as higher lines lie further forward. With s =
    // 1, a line at x = 10 and a player at x = 4, d1 is 6 and the line above is looked at; the
    // outermost lines have no neighbour beyond them.
    const int32_t direction = Sign(d1);
    const int32_t adjacent = t + direction;
    if (direction == 0 || adjacent < 0 || adjacent > 2) return -1;
    // 2. The adjacent line's player nearest his own slot point.
    const float slotZ = SlotLateral(*m_pOwner, t, j, Shape(*position));
    Player* nearest = nullptr;
    int32_t nearestSlot = -1;
    float best = 0.0f;
    for (int32_t k = 0; k < kSlots; ++k) {
        Player* q = Occupant(*m_pOwner, adjacent, k);
        if (!q) continue;
        const float dx = q->GetPosition().x - h, dz = q->GetPosition().z - slotZ;
        const float d = dx * dx + dz * dz;
        // The strict comparison keeps the lower slot when two are equally near.
        if (!nearest || d < best) nearest = q, nearestSlot = k, best = d;
    }
    if (!nearest) return -1;
    // 3.
    const float d2 = -s * (nearest->GetPosition().x - h);
    const int32_t code = adjacent * 16 + nearestSlot;
    // A neighbour on or across this line from the player has already crossed over, so no margin is
    // asked. Past this test d2 is not zero and shares d1's sign, which makes the division below
    // valid.
    if (Sign(d2) != direction) return code;
    const FormationPosition* other = nearest->GetFormationPos();
    const bool sameThird = other && DefaultThird(*other) == DefaultThird(*position);
    // The player must be clearly further out than the neighbour, which stops small differences
    // from swapping them. With d1 = 6 and d2 = 5 the ratio is 1.2: enough when both have the same
    // default third, too little otherwise.
    return d1 / d2 > (sameThird ? 1.1f : 1.25f) ? code : -1;
}

int32_t FormationReseater::TestLateral(Player* player) const {
    using namespace seating;
    FormationPosition* position = player->GetFormationPos();
    if (!position || IsBound(*position, false)) return -1;
    const int32_t t = CurrentThird(*position), j = CurrentSlot(*position);
    if (t < 0 || j < 0) return -1;
    const float s = OwnGoalSign(*GetTeam());
    const int32_t shape = Shape(*position);
    const float zj = SlotLateral(*m_pOwner, t, j, shape);
    const float pz = player->GetPosition().z;
    // 1. Slot numbers rise towards -s laterally.
    const int32_t dir = Sign(-s * (pz - zj));
    // Standing exactly level with his slot gives no direction to search in.
    if (dir == 0) return -1;
    // 2.
    int32_t k = j + dir;
    while (k >= 0 && k < kSlots && !Occupant(*m_pOwner, t, k)) k += dir;
    if (k < 0 || k >= kSlots) return -1;
    Player* q = Occupant(*m_pOwner, t, k);
    const FormationPosition* other = q->GetFormationPos();
    if (!other) return -1;
    // Turns the slot direction back into a direction along z, so that a positive product below
    // means the player has gone past the point compared with.
    const float sense = -s * float(dir);
    const int32_t code = t * 16 + k;
    // 3.
    if (!IsBound(*other, true)) return sense * (pz - q->GetPosition().z) > 0.0f ? code : -1;
    // 4.
    const float zk = SlotLateral(*m_pOwner, t, k, shape);
    // Past the neighbour's slot point, the swap needs no further threshold.
    if (sense * (pz - zk) > 0.0f) return code;
    const float fromOwn = std::fabs(pz - zj), fromOther = std::fabs(pz - zk);
    if (fromOwn + fromOther <= 0.0f) return -1;
    // The share of the way from his own slot to the neighbour's: with slots at z = 0 and 10 and
    // the player at 7, r is 0.7. That passes 0.67 but not 0.8.
    const float r = fromOwn / (fromOwn + fromOther);
    const int32_t mine = DefaultSlot(*position), theirs = DefaultSlot(*other);
    float threshold = 0.8f;
    // The threshold is lowest when the two sit in the reverse order of their default slots, since
    // swapping them then restores that order.
    if (mine == theirs)
        threshold = 0.67f;
    else if ((theirs < mine && dir > 0) || (theirs > mine && dir < 0))
        threshold = 0.55f;
    return r > threshold ? code : -1;
}

bool FormationReseater::ApplyCode(Player* player, int32_t code) {
    using namespace seating;
    FormationPosition* position = player->GetFormationPos();
    if (!position || code < 0) return false;
    const int32_t t = CurrentThird(*position), j = CurrentSlot(*position);
    const int32_t u = code >> 4, k = code & 15;
    if (t < 0 || u < 0 || u > 2 || k >= kSlots) return false;
    Player* other = Occupant(*m_pOwner, u, k);
    if (u == t) {
        if (k == j) return false;
        // Both slots are emptied before either is filled, so neither player is seated twice during
        // the exchange.
        ClearSlot(*m_pOwner, t, j);
        ClearSlot(*m_pOwner, t, k);
        SetOccupant(*m_pOwner, t, k, player);
        if (other) SetOccupant(*m_pOwner, t, j, other);
        RecomputeLine(*m_pOwner, t);
    } else {
        // Tested before anything is cleared, so a refusal leaves the seating as it was.
        if (PlayerCount(*m_pOwner, u) >= kSlots) return false;
        ClearSlot(*m_pOwner, t, j);
        // The displaced player must leave his line first, or the Repack of that line would pick
        // him up again while he is also added to the other.
        if (other) ClearSlot(*m_pOwner, u, k);
        Repack(t, other);
        Repack(u, player);
        m_changed = true;
    }
    RenumberCodes(*m_pOwner);
    return true;
}

bool FormationReseater::MoveToLine(Player* player, int32_t line) {
    using namespace seating;
    FormationPosition* position = player ? player->GetFormationPos() : nullptr;
    if (!position || line < 0 || line > 2) return false;
    const int32_t t = CurrentThird(*position), j = CurrentSlot(*position);
    // A player already in the requested line also gets false, and nothing is touched.
    if (t < 0 || t == line || PlayerCount(*m_pOwner, line) >= kSlots) return false;
    ClearSlot(*m_pOwner, t, j);
    Repack(t, nullptr);
    Repack(line, player);
    m_changed = true;
    RenumberCodes(*m_pOwner);
    return true;
}

// The caller must have cleared the extra player's old slot beforehand. He is dropped if the line
// already holds nine.
void FormationReseater::Repack(int32_t line, Player* extra) {
    using namespace seating;
    Player* players[kSlots + 1];
    int32_t count = 0;
    for (int32_t k = 0; k < kSlots; ++k)
        if (Player* p = Occupant(*m_pOwner, line, k)) players[count++] = p;
    if (extra && count < kSlots) players[count++] = extra;
    // Slot 0 lies furthest along s laterally: s × z falls with the slot.
    const float s = OwnGoalSign(*GetTeam());
    // Insertion sort by falling s * z; equal values keep their order. With s = -1, players at z =
    // -5 and 8 give 5 and -8, so the one at -5 takes slot 0.
    for (int32_t i = 1; i < count; ++i) {
        Player* p = players[i];
        int32_t at = i;
        while (at > 0 && s * players[at - 1]->GetPosition().z < s * p->GetPosition().z) {
            players[at] = players[at - 1];
            --at;
        }
        players[at] = p;
    }
    for (int32_t k = 0; k < kSlots; ++k) ClearSlot(*m_pOwner, line, k);
    for (int32_t i = 0; i < count; ++i) SetOccupant(*m_pOwner, line, i, players[i]);
    CompactLine(*m_pOwner, line);
}

void FormationReseater::CheckRebuild(bool force) {
    using namespace seating;
    const float now = GetAiTime();
    // The starting time of -9.0e20 lets the first call through. A forced or changed call also
    // restarts the interval.
    if (!force && !m_changed && now - m_lastRebuildTime < kRebuildInterval) return;
    m_lastRebuildTime = now;
    m_changed = false;
    const int32_t count = GetTeam()->GetPlayerCount();
    if (count <= 0) return;
    // 1. Marking, spread from player to player until nothing more is marked.
    bool marked[Team::kMaxPlayers] = {};
    int32_t queue[Team::kMaxPlayers];
    int32_t queued = 0;
    // Each index enters the queue once at most, which bounds the queue by the array size and ends
    // the spreading.
    auto mark = [&](Player* p) {
        if (!p || p->IsKeeper() || p->GetTeam() != GetTeam()) return;
        const int32_t index = p->GetIndex();
        if (index < 0 || index >= Team::kMaxPlayers || marked[index]) return;
        marked[index] = true;
        queue[queued++] = index;
    };
    for (int32_t i = 0; i < count; ++i) {
        Player* p = GetTeam()->GetPlayer(i);
        const FormationPosition* position = p->GetFormationPos();
        if (p->IsKeeper() || !position) continue;
        // The spread starts from players who are not bound or who sit outside their default third.
        if (!IsBound(*position, false) || CurrentThird(*position) != DefaultThird(*position)) mark(p);
    }
    for (int32_t head = 0; head < queued; ++head) {
        Player* p = GetTeam()->GetPlayer(queue[head]);
        const FormationPosition* position = p->GetFormationPos();
        const int32_t t = CurrentThird(*position), j = CurrentSlot(*position);
        if (t < 0 || j < 0) continue;
        mark(ManagementPlayer(*m_pOwner, t, j));
        // An unbound player also marks the management players of the empty slots on either side of
        // him, as far as the first occupied one.
        if (IsBound(*position, false)) continue;
        for (int32_t dir = -1; dir <= 1; dir += 2)
            for (int32_t k = j + dir; k >= 0 && k < kSlots && !Occupant(*m_pOwner, t, k); k += dir)
                mark(ManagementPlayer(*m_pOwner, t, k));
    }
    // 2. and 3.
    int32_t desired[Team::kMaxPlayers];
    bool misplaced = false;
    for (int32_t i = 0; i < count; ++i) {
        Player* p = GetTeam()->GetPlayer(i);
        const FormationPosition* position = p->GetFormationPos();
        desired[i] = -1;
        if (p->IsKeeper() || !position) continue;
        // Codes are collected before the slots are cleared, as the current seating is needed to
        // fill this in.
        desired[i] = marked[i] ? CurrentCode(*position) : DefaultCode(*position);
        if (!marked[i] && CurrentCode(*position) != DefaultCode(*position)) misplaced = true;
    }
    // When the unmarked players are all on their default codes, the seating is left untouched.
    if (!misplaced) return;
    for (int32_t line = 0; line < 3; ++line)
        for (int32_t k = 0; k < kSlots; ++k) ClearSlot(*m_pOwner, line, k);
    // Marked players first: they keep their slots; a slot already taken
    // sends the later player to the nearest free slot of the line.
    for (int32_t pass = 0; pass < 2; ++pass)
        for (int32_t i = 0; i < count; ++i) {
            if (desired[i] < 0 || marked[i] != (pass == 0)) continue;
            const int32_t t = desired[i] >> 4, j = desired[i] & 15;
            if (t > 2 || j >= kSlots) continue;
            int32_t slot = -1;
            // Searches outwards from the wanted slot, lower side first: for slot 4 the order is 4,
            // 3, 5, 2, 6 and so on.
            for (int32_t step = 0; step < kSlots && slot < 0; ++step)
                for (int32_t k : {j - step, j + step})
                    if (slot < 0 && k >= 0 && k < kSlots && !Occupant(*m_pOwner, t, k)) slot = k;
            if (slot >= 0) SetOccupant(*m_pOwner, t, slot, GetTeam()->GetPlayer(i));
        }
    for (int32_t line = 0; line < 3; ++line) CompactLine(*m_pOwner, line);
    RenumberCodes(*m_pOwner);
}

}  // namespace Ai
