/*
 * Seats a team's outfield players in lines of nine slots and turns the seats into places across
 * the pitch. Each line holds two seatings: the management places loaded from the team's settings,
 * and the live occupants, which RefreshSlots rebuilds from them and which compacting, sorting and
 * set pieces rearrange. Line depths have to be computed before ComputeGeometry, since a line's
 * width depends on its depth, and position codes have to be renumbered after occupants move.
 * Update runs that chain once a frame and then refreshes two players' targets, while Init and role
 * changes refresh every player at once.
 */
#include "ai/teamplay/TeamFormation.h"

#include <cmath>
#include <new>

#include "ai/framework/AiMaths.h"
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/framework/TeamRole.h"
#include "ai/teamplay/FormationQueries.h"
#include "ai/teamplay/FormationReseater.h"
#include "ai/teamplay/ShapeTrace.h"
#include "ai/teamplay/TeamPhase.h"

namespace Ai {

using namespace formation;

namespace {

// Which slots a line of n players uses, slot 0 at one touchline side.
constexpr int8_t kPatterns[10][9] = {
    {},
    {4},
    {3, 5},
    {2, 4, 6},
    {1, 3, 5, 7},
    {1, 2, 4, 6, 7},
    {1, 2, 3, 5, 6, 7},
    {1, 2, 3, 4, 5, 6, 7},
    {0, 1, 2, 3, 5, 6, 7, 8},
    {0, 1, 2, 3, 4, 5, 6, 7, 8},
};

// The object is built in place on the AI heap, so it must be released through FreeFromAiHeap and
// not with delete.
template <typename T, typename... Args>
T* MakeOnAiHeap(Args... args) {
    return new (AllocateOnAiHeap(sizeof(T))) T(args...);
}

// The destructor is called by hand because the memory did not come from new. Nulling the pointer
// makes a repeated call do nothing.
template <typename T>
void FreeFromAiHeap(T*& object) {
    if (!object) return;
    object->~T();
    FreeOnAiHeap(object);
    object = nullptr;
}

float Clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

// Null counts as not outfield, which lets callers pass empty entries straight in.
bool IsOutfield(const Player* player) { return player && !player->IsKeeper(); }

}  // namespace

// ---- FormationLine ----

FormationLine::FormationLine() {
    for (Slot& slot : m_slots) slot.owner = this;
}

void FormationLine::Bind(TeamFormation* formation, int32_t index) {
    m_pFormation = formation;
    m_index = index;
}

// The patterns are symmetric about slot 4, which is filled for odd counts and empty for even ones:
// three players use 2, 4 and 6, two use 3 and 5. Only the first n entries of out are written,
// where n is the returned, clamped count.
int32_t FormationLine::GetSlotPattern(int32_t n, int32_t out[kSlots]) {
    if (n < 0) n = 0;
    if (n > kSlots) n = kSlots;
    for (int32_t i = 0; i < n; ++i) out[i] = kPatterns[n][i];
    return n;
}

// Keeps m_count equal to the number of filled slots, which the geometry depends on. It does not
// look for the player in other slots, and the slot's lateral values stay stale until
// ComputeGeometry runs.
void FormationLine::SetOccupant(int32_t slot, Player* player) {
    if (slot < 0 || slot >= kSlots) return;
    if (!player) {
        ClearSlot(slot);
        return;
    }
    // Replacing one occupant with another leaves the count alone.
    if (!m_slots[slot].occupant) ++m_count;
    m_slots[slot].occupant = player;
}

void FormationLine::ClearSlot(int32_t slot) {
    if (slot < 0 || slot >= kSlots) return;
    if (m_slots[slot].occupant) --m_count;
    m_slots[slot].occupant = nullptr;
    // The marker tells readers such as GetNeighbourPlayer that the slot has no place on the pitch.
    m_slots[slot].lateral[0] = m_slots[slot].lateral[1] = kFormationNever;
}

void FormationLine::ClearAllSlots() {
    for (int32_t slot = 0; slot < kSlots; ++slot) ClearSlot(slot);
}

int32_t FormationLine::FindSlot(const Player* player) const {
    // Without this check a null player would match the first empty slot.
    if (!player) return -1;
    for (int32_t slot = 0; slot < kSlots; ++slot)
        if (m_slots[slot].occupant == player) return slot;
    return -1;
}

void FormationLine::ClearManagement() {
    for (Player*& player : m_pManagement) player = nullptr;
    m_managementCount = 0;
}

// The count moves only when a place changes between empty and filled, so replacing a player or
// clearing an empty place leaves it unchanged.
void FormationLine::SetManagementPlayer(int32_t slot, Player* player) {
    if (slot < 0 || slot >= kManagementSlots) return;
    if (!m_pManagement[slot] && player) ++m_managementCount;
    if (m_pManagement[slot] && !player) --m_managementCount;
    m_pManagement[slot] = player;
}

// The indices are not checked, so callers must pass valid places. The count needs no change
// because the same entries remain.
void FormationLine::SwapManagementPlayers(int32_t a, int32_t b) {
    Player* held = m_pManagement[a];
    m_pManagement[a] = m_pManagement[b];
    m_pManagement[b] = held;
}

// Rebuilds the live seating from the management places, discarding any compacting or sorting done
// since. The geometry follows the seating because it needs the new player count.
void FormationLine::RefreshSlots() {
    ClearAllSlots();
    for (int32_t slot = 0; slot < kSlots; ++slot) {
        Player* player = m_pManagement[slot];
        if (!player) continue;
        SetOccupant(slot, player);
        if (FormationPosition* position = player->GetFormationPos())
            position->SetCurrentCode(MakePositionCode(m_index, slot));
    }
    ComputeGeometry();
    // The stacking shuffle: the sub-formation's middle players trade their
    // default places at random.
    const Team* team = m_pFormation ? m_pFormation->GetTeam() : nullptr;
    // Past this line a formation is certain to exist, since without one the team is null.
    if (!team || GameServices::Management().GetThirdStackStart(team->GetIndex(), m_index) == -1) return;
    int32_t first = -1;
    for (int32_t slot = 2; slot <= 6 && first < 0; ++slot)
        if (m_pManagement[slot]) first = slot;
    if (first < 0) return;
    // The first filled middle place is offered a swap with each later one in turn, and a draw of 0
    // skips that swap. Only management places trade here: the live slots filled above keep their
    // old order until the next refresh, and later refreshes shuffle on from this result.
    Random& random = Random::IntGenerator();
    for (int32_t slot = first + 1; slot <= 6; ++slot)
        if (m_pManagement[slot] && random.GetInt(4) != 0) SwapManagementPlayers(first, slot);
    for (int32_t slot = 2; slot <= 6; ++slot)
        if (Player* player = m_pManagement[slot])
            if (FormationPosition* position = player->GetFormationPos())
                position->SetDefaultCode(MakePositionCode(m_index, slot));
    // Heights are computed again after the default codes change, then the geometry, so that the
    // slot laterals stored below come from up-to-date depths and widths.
    m_pFormation->ComputeLineHeights();
    ComputeGeometry();
    for (int32_t slot = 0; slot < kSlots; ++slot)
        if (Player* player = m_pManagement[slot])
            if (FormationPosition* position = player->GetFormationPos())
                for (int32_t shape = 0; shape < 2; ++shape)
                    position->SetSlotLateral(shape, ComputeSlotLateral(slot, shape));
}

// Spreads the occupants over the pattern for their number while keeping their order: players in
// slots 0, 1 and 2 move to 2, 4 and 6. Their position codes are not touched, so the caller has to
// renumber them.
void FormationLine::CompactSlots() {
    // The occupants are gathered before clearing, which would otherwise lose them.
    Player* occupants[kSlots];
    int32_t n = 0;
    for (int32_t slot = 0; slot < kSlots; ++slot)
        if (m_slots[slot].occupant) occupants[n++] = m_slots[slot].occupant;
    ClearAllSlots();
    int32_t pattern[kSlots];
    GetSlotPattern(n, pattern);
    for (int32_t k = 0; k < n; ++k) SetOccupant(pattern[k], occupants[k]);
    ComputeGeometry();
}

// Slot 0 lies at the s side of the line and slot 8 at the other, one step apart per slot. With s =
// 1, a width of 40 and a centre of 0, slot 0 is at 20, slot 2 at 10, slot 4 at 0 and slot 8 at
// -20.
float FormationLine::ComputeSlotLateral(int32_t slot, int32_t shape) const {
    const int32_t k = shape ? 1 : 0;
    const float s = m_pFormation ? m_pFormation->GetSideSign() : 1.0f;
    return s * m_width[k] * 0.5f + m_centre[k] - m_step[k] * s * float(slot);
}

// Works out width, centre, spacing and step for both shapes, then the place of each occupied slot.
// It reads the ball, the phase, the line depths and the player count, so all of these must be
// current first.
void FormationLine::ComputeGeometry() {
    const float length = PitchLength(), width = PitchWidth();
    const float factor = m_pFormation ? m_pFormation->GetStrategyWidthFactor() : 0.9f;
    const int32_t n = m_count;
    const bool attacking = m_pFormation && m_pFormation->IsAttackingPhase();
    const float s = m_pFormation ? m_pFormation->GetSideSign() : 1.0f;
    // The ball side: where the line from the goal centre through the ball
    // crosses the line's depth, folded back beyond the ball.
    Vector3 ball = BallPosition();
    ClampOntoPitch(ball);
    const float goalX = attacking ? -s * length * 0.5f : s * length * 0.5f;
    const float h = m_pFormation ? m_pFormation->GetLineDepth(m_index, attacking ? 1 : 0) : 0.0f;
    const float denominator = ball.x - goalX;
    // The fraction is 0 at the goal and 1 at the ball. With the goal at x = -50 and the ball at 0,
    // a line at -25 gives 0.5, and one at 25 gives 1.5, which folds back to 0.5. A ball level with
    // the goal line takes 2, which folds to 0 and so causes no sideways shift.
    float f = std::fabs(denominator) > 1e-5f ? (h - goalX) / denominator : 2.0f;
    f = Clamp(f, 0.0f, 2.0f);
    if (f > 1.0f) f = 2.0f - f;
    const float ballSide = ball.z * f;
    for (int32_t k = 0; k < 2; ++k) {
        float w = width * factor * (k == 0 ? 0.9f : 1.0f);
        const float depth = m_pFormation ? m_pFormation->GetLineDepth(m_index, k) : 0.0f;
        // An unset depth (a shape not in use) keeps the full width.
        if (depth > -1e20f) {
            const float d = length * 0.5f - std::fabs(depth);
            const float g = (m_index == 0 ? 0.4f : 0.25f) * length;
            const float minimum = (m_index == 0 ? 0.2f : 0.4f) * width;
            if (d < g) w = minimum + (d < 0.0f ? 0.0f : d / g) * (w - minimum);
        }
        m_width[k] = w;
        // Fuller lines shift less towards the ball. Three players on a width of 45 may shift by up
        // to 15, while nine players do not shift at all.
        const float a = n > 0 ? w * 0.5f * (1.0f - float(n) / 9.0f) : 0.0f;
        // The limit keeps both ends of the line on the pitch. A line as wide as the pitch has a
        // limit of 0 and stays centred.
        const float limit = (width - w) * 0.5f;
        m_centre[k] = Clamp(ballSide * (2.0f / width) * a, -limit, limit);
        // Spacing is the width shared out per player, while the step is the distance between
        // neighbouring slots, whether filled or not.
        m_spacing[k] = n > 0 ? w / float(n) : kFormationNever;
        m_step[k] = w / 8.0f;
        for (int32_t slot = 0; slot < kSlots; ++slot)
            m_slots[slot].lateral[k] = m_slots[slot].occupant ? ComputeSlotLateral(slot, k) : kFormationNever;
    }
}

// Aims a player midway between his actual neighbours, but never more than one step from his slot's
// own place. The slot should be occupied, because an empty one holds the kFormationNever marker
// instead of a place.
float FormationLine::GetLateralTarget(int32_t slot, int32_t shape) const {
    if (slot < 0 || slot >= kSlots) return 0.0f;
    const int32_t k = shape ? 1 : 0;
    const float s = m_pFormation ? m_pFormation->GetSideSign() : 1.0f;
    // Wide players of a strategy-1 attack hug the touchlines.
    if (m_pFormation && m_pFormation->GetStrategy() == 1 && m_pFormation->IsAttackingPhase() && m_index >= 1 &&
        m_count >= 3)
        for (int32_t side = -1; side <= 1; side += 2)
            if (IsOutermost(slot, side))
                return (side == -1 ? s : -s) * (m_width[k] * 0.5f - 0.04f * PitchWidth());
    const float own = m_slots[slot].lateral[k];
    // A missing neighbour is replaced by a point one spacing away on that side, so end players are
    // still balanced. With a place at 10, a step of 5 and neighbours at 30 and 6, the midpoint 18
    // is cut back to 15.
    float sum = 0.0f;
    for (int32_t direction = -1; direction <= 1; direction += 2) {
        const int32_t next = GetNthOccupiedSlot(slot, direction, 1);
        if (next >= 0)
            sum += m_slots[next].occupant->GetPosition().z;
        else
            sum += own - float(direction) * s * m_spacing[k];
    }
    return Clamp(sum * 0.5f, own - m_step[k], own + m_step[k]);
}

// Direction 0 asks about either end. The slot itself is not checked, so an empty slot beyond the
// last occupant also counts as outermost.
bool FormationLine::IsOutermost(int32_t slot, int32_t direction) const {
    if (direction == 0) return IsOutermost(slot, 1) || IsOutermost(slot, -1);
    const int32_t step = direction > 0 ? 1 : -1;
    for (int32_t i = slot + step; i >= 0 && i < kSlots; i += step)
        if (m_slots[i].occupant) return false;
    return true;
}

// Counts occupied slots outwards from the given one, which is itself excluded. With 2, 4 and 6
// filled, the second one upwards from 2 is 6, and a third gives -1.
int32_t FormationLine::GetNthOccupiedSlot(int32_t slot, int32_t direction, int32_t n) const {
    const int32_t step = direction < 0 ? -1 : 1;
    // A negative slot means starting outside the line: upwards the search then begins at slot 0,
    // and downwards this line makes it begin at the last slot.
    if (slot < 0 && step < 0) slot = kSlots;
    int32_t found = 0;
    for (int32_t i = slot + step; i >= 0 && i < kSlots; i += step)
        if (m_slots[i].occupant && ++found >= n) return i;
    return -1;
}

Player* FormationLine::GetOutermostPlayer(int32_t side) const {
    // Side 1 means the highest occupied slot; every other value means the lowest.
    const int32_t slot = side == 1 ? GetNthOccupiedSlot(-1, -1, 1) : GetNthOccupiedSlot(-1, 1, 1);
    return slot >= 0 ? m_slots[slot].occupant : nullptr;
}

// Reorders players among the slots already occupied, so the geometry stays valid but the position
// codes do not; SortLinesLaterally renumbers them afterwards. The ranked player is placed by
// rankedZ instead of his stored slot lateral.
void FormationLine::SortLaterally(const Player* ranked, float rankedZ, int32_t shape) {
    int32_t slots[kSlots];
    float values[kSlots];
    int32_t n = 0;
    const float s = m_pFormation ? m_pFormation->GetSideSign() : 1.0f;
    for (int32_t slot = 0; slot < kSlots; ++slot) {
        const Player* player = m_slots[slot].occupant;
        if (!player) continue;
        const FormationPosition* position = player->GetFormationPos();
        slots[n] = slot;
        values[n] = s * (player == ranked ? rankedZ : position ? position->GetSlotLateral(shape) : 0.0f);
        ++n;
    }
    // Bubble from the last slot backwards: s * z falls from slot 0 on.
    for (int32_t pass = 0; pass < n; ++pass)
        for (int32_t i = n - 1; i > pass; --i)
            if (values[i] > values[i - 1]) {
                // Values and occupants move together while the slot list stays fixed. The strict
                // comparison above leaves equal players in their existing order.
                const float v = values[i];
                values[i] = values[i - 1];
                values[i - 1] = v;
                Player* held = m_slots[slots[i]].occupant;
                m_slots[slots[i]].occupant = m_slots[slots[i - 1]].occupant;
                m_slots[slots[i - 1]].occupant = held;
            }
}

// ---- TeamFormation ----

bool FormationPosition::ms_variation = true;
// With this off, Update skips the balancer's step and runs the rest unchanged.
bool FormationPosition::ms_lineBalancing = true;
bool FormationPosition::ms_laneClearing = true;

// The helpers receive a pointer to this formation, so they are created last, once the lines and
// heights are bound. The destructor releases them in reverse order.
TeamFormation::TeamFormation(Team* team) : m_pTeam(team) {
    for (int32_t i = 0; i < kLines; ++i) m_lines[i].Bind(this, i);
    m_heights.Bind(this);
    m_pBalancer = MakeOnAiHeap<LineBalancer>(this);
    m_pReseater = MakeOnAiHeap<FormationReseater>(this);
    m_pPhase = MakeOnAiHeap<TeamPhase>(this);
}

TeamFormation::~TeamFormation() {
    FreeFromAiHeap(m_pPhase);
    FreeFromAiHeap(m_pReseater);
    FreeFromAiHeap(m_pBalancer);
}

void TeamFormation::Init(Team* team) {
    m_pTeam = team;
    m_heights.Bind(this);
    m_pPhase->BindTeam(team);
    m_pPhase->Reset();
    // The phase comes before the settings because loading a line computes its geometry, which asks
    // whether the team is attacking.
    UpdatePhase();
    for (int32_t i = 0; i < kLines; ++i) {
        m_lines[i].Bind(this, i);
        LoadFormationSettings(m_lines[i]);
    }
    m_pReseater->ClearChanged();
    ComputeLineHeights();
    // The match starts seated from the management formation, every player
    // with a target before any team role is entered.
    for (FormationLine& line : m_lines) line.RefreshSlots();
    RenumberCodes();
    UpdateAllPositions();
}

// Brings the seating in line with a changed squad without rebuilding it: leavers go out, settings
// are loaded again and newcomers get a provisional seat. The call to Invalidate then leaves the
// proper reseating to the next Update.
void TeamFormation::Reload() {
    if (!m_pTeam) return;
    // Players who left the team leave their slots before anything reads them.
    for (FormationLine& line : m_lines)
        for (int32_t slot = 0; slot < FormationLine::kSlots; ++slot) {
            Player* occupant = line.GetOccupant(slot);
            if (!occupant) continue;
            bool present = false;
            for (int32_t i = 0; i < m_pTeam->GetPlayerCount(); ++i) present |= m_pTeam->GetPlayer(i) == occupant;
            if (!present) line.ClearSlot(slot);
        }
    for (FormationLine& line : m_lines) LoadFormationSettings(line);
    // Newcomers sit in their default line until the seating is rebuilt.
    for (int32_t i = 0; i < m_pTeam->GetPlayerCount(); ++i) {
        Player* player = m_pTeam->GetPlayer(i);
        if (!IsOutfield(player)) continue;
        bool seated = false;
        for (const FormationLine& line : m_lines) seated |= line.FindSlot(player) >= 0;
        const FormationPosition* position = player->GetFormationPos();
        // The default third was set by the settings loaded above. A player those settings never
        // placed may have none and then stays unseated.
        const int32_t third = position ? position->GetDefaultThird() : -1;
        if (seated || third < 0) continue;
        FormationLine& line = m_lines[third];
        if (line.GetNumPlayers() >= FormationLine::kSlots) continue;
        for (int32_t slot = 0; slot < FormationLine::kSlots; ++slot)
            if (!line.GetOccupant(slot)) {
                // The first free slot is only a way in, as compacting spreads the line again. With
                // 2, 4 and 6 filled, the newcomer enters at 0 and the four end up in 1, 3, 5 and
                // 7.
                line.SetOccupant(slot, player);
                break;
            }
        line.CompactSlots();
    }
    RenumberCodes();
    Invalidate();
    // An index past the smaller squad restarts, so that the next round-robin step begins with
    // player 0.
    if (m_roundRobin >= m_pTeam->GetPlayerCount()) m_roundRobin = -1;
}

// Set pieces take their line heights from the role, while other roles, or none, use the computed
// ones. Normal play returns early with only the phase refreshed, so the seating it inherits
// carries on.
void TeamFormation::SetUpForTeamRole(TeamRole* role) {
    UpdatePhase();
    if (role && role->IsA(CLASS_TRSETPIECE)) {
        m_heights.SetSetPieceHeights(role);
        for (FormationLine& line : m_lines) line.RefreshSlots();
    } else if (role && role->IsA(CLASS_TRNORMALPLAY)) {
        return;
    } else {
        ComputeLineHeights();
        for (FormationLine& line : m_lines) line.RefreshSlots();
    }
    RenumberCodes();
    UpdateAllPositions();
}

// Nothing moves at once; the reseater deals with the mark when Update runs it.
void TeamFormation::Invalidate() { m_pReseater->SetChanged(); }

// The flag makes repeated calls in one frame do nothing. Balancing and heights come before the
// reseater, and the geometry comes last so that it covers the final seating and the ball's latest
// place.
void TeamFormation::Update() {
    if (m_updatedThisFrame || !m_pTeam) return;
    m_updatedThisFrame = true;
    UpdatePhase();
    if (FormationPosition::ms_lineBalancing) m_pBalancer->Step();
    ComputeLineHeights();
    m_pReseater->Update();
    RecomputeGeometry();
    if (CurrentStateId() != CLASS_GSNORMALPLAY) return;
    // Two players a frame spread the cost: with 11 players, a full round takes five or six frames.
    UpdateRoundRobin();
    UpdateRoundRobin();
    if (MatchNow() >= m_nextShapeTrace) {
        m_nextShapeTrace = MatchNow() + 1.0f;
        TraceTeamShape(*this);
    }
}

void TeamFormation::UpdateRoundRobin() {
    const int32_t count = m_pTeam->GetPlayerCount();
    if (count <= 0) return;
    // The index moves on before it is used, so a start value of -1 leads to player 0, and the last
    // player is followed by the first.
    m_roundRobin = m_roundRobin + 1 >= count ? 0 : m_roundRobin + 1;
    if (FormationPosition* position = m_pTeam->GetPlayer(m_roundRobin)->GetFormationPos()) position->Update();
}

void TeamFormation::UpdatePhase() {
    m_pPhase->Update();
    // The mode is kept as a copy, so anything that depends on it has to run after this call.
    m_phaseMode = m_pPhase->GetPhaseMode();
}

float TeamFormation::GetSideSign() const { return SideSign(m_pTeam); }

int32_t TeamFormation::GetStrategy() const { return m_pTeam ? m_pTeam->GetStrategy() : 0; }

// ComputeGeometry multiplies the pitch width by this factor. Without a team the strategy is 0,
// which takes the middle value of 0.9.
float TeamFormation::GetStrategyWidthFactor() const {
    const int32_t strategy = GetStrategy();
    if (strategy == 1) return 1.0f;
    if (strategy == 2 || strategy == 5) return 0.8f;
    return 0.9f;
}

// Fills one line's management places and gives its players their default code, stacking flag and
// slot laterals. The live occupants are not changed; that is left to RefreshSlots or Reload.
void TeamFormation::LoadFormationSettings(FormationLine& line) {
    line.ClearManagement();
    if (!m_pTeam) return;
    ManagementServices& management = GameServices::Management();
    const int32_t side = m_pTeam->GetIndex();
    const int32_t third = line.GetIndex();
    Player* players[FormationLine::kManagementSlots] = {};
    int32_t flags[FormationLine::kManagementSlots];
    int32_t count = 0;
    int32_t iterator = -1;
    for (int32_t guard = 0; guard < 5; ++guard) {
        const int32_t id = management.GetNextPlayerIdInThird(side, third, iterator);
        // The iterator starts at -1 and is moved on by the call above. Leaving the range 0 to 4
        // ends the list, and the guard bounds the loop in any case.
        if (iterator < 0 || iterator >= 5) break;
        Player* player = id >= 0 ? m_pTeam->FindPlayerById(id, 0) : nullptr;
        // A player the team does not have on the pitch is skipped.
        if (!IsOutfield(player)) continue;
        players[count] = player;
        // The flag is looked up by iterator and stored by count, because skipped players make the
        // two drift apart.
        flags[count] = management.GetPlayerFlagInThird(side, third, iterator);
        ++count;
    }
    int32_t pattern[FormationLine::kSlots];
    FormationLine::GetSlotPattern(count, pattern);
    // The pattern follows the number of players found, so a missing one leaves no gap: three found
    // out of four take 2, 4 and 6.
    for (int32_t k = 0; k < count; ++k) {
        line.SetManagementPlayer(pattern[k], players[k]);
        if (FormationPosition* position = players[k]->GetFormationPos()) {
            position->SetDefaultCode(MakePositionCode(third, pattern[k]));
            position->SetDefaultStacking(flags[k]);
        }
    }
    // Heights, then geometry, then laterals: each step uses the one before. The slot laterals can
    // be computed for places not yet occupied because they need only the line's width, centre and
    // step.
    ComputeLineHeights();
    line.ComputeGeometry();
    for (int32_t k = 0; k < count; ++k)
        if (FormationPosition* position = players[k]->GetFormationPos())
            for (int32_t shape = 0; shape < 2; ++shape)
                position->SetSlotLateral(shape, line.ComputeSlotLateral(pattern[k], shape));
}

// Every code is first set to -1, so players without a seat, such as the keeper, do not keep an
// outdated one. It must run after any change of occupants.
void TeamFormation::RenumberCodes() {
    if (!m_pTeam) return;
    for (int32_t i = 0; i < m_pTeam->GetPlayerCount(); ++i)
        if (FormationPosition* position = m_pTeam->GetPlayer(i)->GetFormationPos()) position->SetCurrentCode(-1);
    for (const FormationLine& line : m_lines)
        for (int32_t slot = 0; slot < FormationLine::kSlots; ++slot)
            if (Player* player = line.GetOccupant(slot))
                if (FormationPosition* position = player->GetFormationPos())
                    position->SetCurrentCode(MakePositionCode(line.GetIndex(), slot));
}

void TeamFormation::SortLinesLaterally(const Player* ranked, float rankedZ) {
    const int32_t state = m_pTeam ? m_pTeam->GetPossessionState() : Team::kInPossession;
    // Only the defending state sorts by the defending shape; any other state, or no team at all,
    // uses the attacking one.
    const int32_t shape = state == Team::kDefending ? kShapeDefending : kShapeAttacking;
    for (FormationLine& line : m_lines) line.SortLaterally(ranked, rankedZ, shape);
    RenumberCodes();
}

void TeamFormation::RecomputeGeometry() {
    for (FormationLine& line : m_lines) line.ComputeGeometry();
}

void TeamFormation::UpdateAllPositions() {
    if (!m_pTeam) return;
    // From the last player back: a kick-off target keeps its distance from
    // the team-mates after it, whose targets are then already fresh.
    for (int32_t i = m_pTeam->GetPlayerCount() - 1; i >= 0; --i)
        if (FormationPosition* position = m_pTeam->GetPlayer(i)->GetFormationPos()) position->Update();
}

void TeamFormation::ComputeLineHeights() { m_heights.Compute(); }

// ---- Neighbours and codes ----

Player* TeamFormation::GetNeighbourPlayer(const Player* player, int32_t direction) const {
    if (!player) return nullptr;
    // Directions 1 and -1 look along the player's own line, 2 looks to the next higher line, and
    // any other value to the next lower one.
    int32_t lineIndex = -1, slot = -1;
    for (int32_t i = 0; i < kLines && slot < 0; ++i)
        if ((slot = m_lines[i].FindSlot(player)) >= 0) lineIndex = i;
    if (slot < 0) return nullptr;
    const FormationLine& line = m_lines[lineIndex];
    if (direction == 1 || direction == -1) return line.GetOccupant(line.GetNthOccupiedSlot(slot, direction, 1));
    const int32_t otherIndex = direction == 2 ? lineIndex + 1 : lineIndex - 1;
    if (otherIndex < 0 || otherIndex >= kLines) return nullptr;
    const FormationLine& other = m_lines[otherIndex];
    // Lines with equal numbers are taken to share a slot pattern, so the same slot is the direct
    // counterpart.
    if (other.GetNumPlayers() == line.GetNumPlayers()) return other.GetOccupant(slot);
    // Otherwise the occupant whose slot place is nearest to the player's actual z is chosen. Slots
    // without a place in both shapes are passed over, and on equal distances the lower slot wins.
    const float z = player->GetPosition().z;
    const float width = PitchWidth();
    int32_t best = -1;
    float bestDistance = 0.0f;
    for (int32_t i = 0; i < FormationLine::kSlots; ++i) {
        const float a = other.GetSlotLateral(i, 0), b = other.GetSlotLateral(i, 1);
        if (!other.GetOccupant(i) || a >= kFormationNever || b >= kFormationNever) continue;
        const int32_t shape = GetCurrentShape();
        const float distance = std::fabs(other.GetSlotLateral(i, shape) - z);
        if (distance > width) continue;
        if (best < 0 || distance < bestDistance) best = i, bestDistance = distance;
    }
    return best >= 0 ? other.GetOccupant(best) : nullptr;
}

// Repeats the single step n times. Zero steps return the player himself, and running out of
// neighbours on the way gives null.
Player* TeamFormation::GetNeighbourPlayer(const Player* player, int32_t direction, int32_t n) const {
    const Player* current = player;
    for (int32_t i = 0; i < n && current; ++i) current = GetNeighbourPlayer(current, direction);
    return const_cast<Player*>(current);
}

Player* TeamFormation::GetPlayerAtCode(int32_t code) const {
    // The check comes first because the decoded third and slot are used as indices.
    if (!IsValidPositionCode(code)) return nullptr;
    return m_lines[PositionCodeThird(code)].GetOccupant(PositionCodeSlot(code));
}

bool TeamFormation::IsOutermostSlot(int32_t code, int32_t direction) const {
    if (!IsValidPositionCode(code)) return false;
    return m_lines[PositionCodeThird(code)].IsOutermost(PositionCodeSlot(code), direction);
}

// The result is a slot number within the same line, not a position code.
int32_t TeamFormation::GetNthOccupiedSlot(int32_t code, int32_t direction, int32_t n) const {
    if (!IsValidPositionCode(code)) return -1;
    return m_lines[PositionCodeThird(code)].GetNthOccupiedSlot(PositionCodeSlot(code), direction, n);
}

Player* TeamFormation::GetOutermostPlayer(int32_t line, int32_t side) const {
    return line >= 0 && line < kLines ? m_lines[line].GetOutermostPlayer(side) : nullptr;
}

Player* TeamFormation::GetOutermostPlayerOnSide(int32_t line, float z) const {
    // Side 1 picks the last occupied slot, and the 0 passed for the other side picks the first.
    return GetOutermostPlayer(line, GetLateralSide(z) == 1 ? 1 : 0);
}

float TeamFormation::GetDirectionSign(int32_t direction) const {
    const float s = GetSideSign();
    // Gives the sign of z that leads towards slot 0 for -1, and towards slot 8 for any other
    // direction.
    return direction == -1 ? s : -s;
}

// The positive lateral sense is that of rising slot numbers (-s * z).
int32_t TeamFormation::CompareLateral(float a, float b) const {
    const float s = GetSideSign();
    // The result is -1 when a lies further towards the high slots: with s = 1, -10 against 5 gives
    // -1. Equal values give 1, and 0 is never returned.
    return -s * a > -s * b ? -1 : 1;
}

// Side -1 is slot 0's (s * z positive), side 1 slot 8's.
int32_t TeamFormation::GetLateralSide(float z) const { return GetSideSign() * z >= 0.0f ? -1 : 1; }

// ---- Set-piece placement ----

namespace {

// Replaces the whole live seating from an ordered player list. The first n eligible players form
// the starting line, the rest are shared between the other two, and then the lines are compacted,
// sorted and given fresh targets. The keeper is never seated, and the taker is seated only when
// filling from the attack.
void FillFormation(Team* team, Player* const* players, int32_t count, Player* taker, int32_t n, bool fromAttack) {
    TeamFormation* formation = team ? team->GetFormation() : nullptr;
    if (!formation) return;
    for (int32_t i = 0; i < TeamFormation::kLines; ++i) formation->GetLine(i).ClearAllSlots();
    FormationLine& first = formation->GetLine(fromAttack ? 2 : 0);
    FormationLine& middle = formation->GetLine(1);
    FormationLine& last = formation->GetLine(fromAttack ? 0 : 2);
    auto seat = [](FormationLine& line, Player* player) {
        for (int32_t slot = 0; slot < FormationLine::kSlots; ++slot)
            if (!line.GetOccupant(slot)) {
                line.SetOccupant(slot, player);
                return true;
            }
        return false;
    };
    if (n > FormationLine::kSlots) n = FormationLine::kSlots;
    // Entries are marked by their index in the list, so count must not exceed this array's size.
    bool used[Team::kMaxPlayers + 16] = {};
    int32_t seated = 0;
    for (int32_t i = 0; i < count && seated < n; ++i)
        if (IsOutfield(players[i]) && players[i] != taker && seat(first, players[i])) used[i] = true, ++seated;
    // If fewer than n players were eligible, all of them already sit in the first line and nobody
    // is left to share out.
    if (seated == n) {
        int32_t remaining = 0;
        for (int32_t i = 0; i < count; ++i)
            if (IsOutfield(players[i]) && players[i] != taker && !used[i]) ++remaining;
        // From the attack, the taker (an outfield one) heads the midfield.
        if (fromAttack && IsOutfield(taker)) seat(middle, taker);
        // The middle line takes the odd player: of seven remaining, four go to the middle and
        // three to the last line, not counting a taker already seated.
        const int32_t toMiddle = fromAttack ? remaining - remaining / 2 : remaining - remaining / 2;
        int32_t placed = 0;
        for (int32_t i = 0; i < count; ++i) {
            if (!IsOutfield(players[i]) || players[i] == taker || used[i]) continue;
            FormationLine& line = placed < toMiddle ? middle : last;
            if (seat(line, players[i])) used[i] = true;
            ++placed;
        }
    }
    // Compacting comes before sorting, which only trades players between occupied slots and would
    // otherwise leave them crowded at the slot 0 end.
    for (int32_t i = 0; i < TeamFormation::kLines; ++i) formation->GetLine(i).CompactSlots();
    if (fromAttack) {
        // The taker is ranked by the ball's z and the others by their stored slot laterals, so his
        // midfield seat falls on the ball's side of them.
        formation->SortLinesLaterally(taker, BallPosition().z);
    } else {
        // No occupant equals null, so every player is ranked by his own slot lateral.
        formation->SortLinesLaterally(nullptr, 0.0f);
    }
    formation->UpdateAllPositions();
}

}  // namespace

void FillFormationFromDefence(Team* team, Player* const* players, int32_t count, Player* taker, int32_t n) {
    FillFormation(team, players, count, taker, n, false);
}

void FillFormationFromAttack(Team* team, Player* const* players, int32_t count, Player* taker, int32_t n) {
    FillFormation(team, players, count, taker, n, true);
}

}  // namespace Ai
