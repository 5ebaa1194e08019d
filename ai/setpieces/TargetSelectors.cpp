/*
 * Turns a set-piece taker's choice of target into a pass, throw or shot action. Two selectors
 * share a base that freezes the choice in Fix and turns the time since then into a charge from 0
 * to 1. The icon selector offers team-mates and pitch zones on buttons, while the arrow selector
 * swings an aim direction between two limits. Start sets up either one, Select fixes the choice,
 * and MakeAction builds the action from it. Once fixed, the choice stops zone pages from cycling
 * and the stick from turning the arrow.
 */
#include "ai/setpieces/TargetSelectors.h"

#include <cmath>
#include <cstdio>

#include "ai/ballplay/PaPass.h"
#include "ai/ballplay/PaShot.h"
#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/FreeKickWall.h"
#include "ai/setpieces/GsSetPiece.h"
#include "ai/setpieces/SetPieceTakers.h"
#include "ai/setpieces/ThrowIn.h"
#include "ai/teamplay/TeamSituation.h"
#include "ai/setpieces/RestartGeometry.h"
#include "core/Xml.h"

namespace Ai {

namespace {


// Gives the current state's own class id for exact comparison, or -1 with no game or state;
// IsState asks through IsA instead.
int32_t StateId() {
    Game* game = Game::m_pInstance;
    const GameState* state = game ? game->GetCurrentState() : nullptr;
    return state ? state->GetClassRecord().GetId() : -1;
}

bool IsState(int32_t id) {
    Game* game = Game::m_pInstance;
    const GameState* state = game ? game->GetCurrentState() : nullptr;
    return state && state->IsA(id);
}

float Ability(const Player* player, int32_t id) { return GetBaseAbility(player, id, 0.5f); }

// A normal draw (Box-Muller) from the AI's generator.
float NormalDraw(float deviation) {
    Random& random = Random::FloatGenerator();
    // Flipping the draw turns a 0 into log(1) = 0 instead of the infinite log(0).
    const float u = 1.0f - random.GetFloat01();
    const float v = random.GetFloat01();
    return deviation * std::sqrt(-2.0f * std::log(u)) * std::cos(kTwoPi * v);
}

// Measured from the z axis towards x, so the sine of the result gives x and the cosine gives z.
// The arrow code rebuilds its aim that way round.
float AngleOf(const Vector3& v) { return std::atan2(v.x, v.z); }

// Brings an angle into -pi to pi, the signed shorter way round: 3.5 becomes about -2.78.
float Wrap(float a) {
    while (a > kPi) a -= kTwoPi;
    while (a < -kPi) a += kTwoPi;
    return a;
}

// Brings an angle into 0 up to but not including 2 pi, which suits measuring in one direction from
// a limit: -0.5 becomes about 5.78.
float Wrap2Pi(float a) {
    while (a < 0.0f) a += kTwoPi;
    while (a >= kTwoPi) a -= kTwoPi;
    return a;
}

// A target off the pitch comes 1 m inside the line it crossed.
void MoveOntoPitch(Vector3& point) {
    const Pitch* pitch = Pitch::m_pInstance;
    if (!pitch || pitch->Contains(point, 0.0f, true)) return;
    pitch->ClampInside(point, 1.0f);
}

}  // namespace

// ---- The base ----

SetPieceTargetSelector::SetPieceTargetSelector(PrSetPieceTaker* owner, int32_t mode)
    : m_pOwner(owner), m_pTaker(owner ? owner->GetPlayer() : nullptr), m_mode(mode) {}

// The elapsed time comes from the clock rather than from adding up frames, so calling this twice
// in a frame does no harm.
void SetPieceTargetSelector::Update() {
    if (m_fixed) m_timeSinceFixed = GetAiTime() - m_fixedAt;
}

// Before Fix the charge is 0. A limit of zero or less means full charge at once and also keeps the
// division valid. With a limit of 0.8, 0.2 after fixing gives 0.25, and from 0.8 onwards the
// result stays at 1.
float SetPieceTargetSelector::GetCharge() const {
    if (!m_fixed) return 0.0f;
    if (m_chargeLimit <= 0.0f) return 1.0f;
    const float charge = m_timeSinceFixed / m_chargeLimit;
    return charge < 1.0f ? charge : 1.0f;
}

// A choice of -1 is stored as 1, so later code must read m_choice rather than the value it passed
// in. Calling this again restarts the charge from zero.
void SetPieceTargetSelector::Fix(int32_t choice) {
    m_choice = choice == -1 ? 1 : choice;
    m_fixed = 1;
    m_fixedAt = GetAiTime();
    m_timeSinceFixed = 0.0f;
}

// ---- The icon selector ----

IconTargetSelector::IconTargetSelector(PrSetPieceTaker* owner) : SetPieceTargetSelector(owner, kIconMode) {}

// The order matters. m_fixedCount must be set before the owner adds zones, because AddZones works
// out the zone buttons per page from it. The slots must exist before Cycle fills them, and page -1
// makes Cycle's first step land on page 0.
void IconTargetSelector::Start() {
    int32_t count = m_pOwner ? m_pOwner->GetChoiceCount() : 2;
    if (count < 0) count = 0;
    if (count > kButtons) count = kButtons;
    m_fixedCount = int16_t(count);
    m_candidates.clear();
    if (m_pOwner) m_pOwner->AddZones(*this);
    m_slots.assign(size_t(count), IconSlot());
    m_page = -1;
    Cycle();
}

// Converts the taker's zone table to pitch coordinates and appends it to the candidates. The table
// is laid out for a team attacking towards positive x with the ball at positive z; other cases are
// mirrored. The owner may call this more than once, and m_pageCount keeps the largest page count.
void IconTargetSelector::AddZones(const TakerZone* zones, int32_t count, float shiftX) {
    const Team* team = m_pTaker ? m_pTaker->GetTeam() : nullptr;
    const bool human = m_pTaker && m_pTaker->GetController();
    const bool mirrorX = team && team->GetPitchEnd() == 1;
    const Vector3 ball = Restart::BallPosition();
    const bool mirrorZ = ball.z < 0.0f;
    const int32_t perPage = kButtons - m_fixedCount;
    int32_t pages = 0;
    for (int32_t i = 0; i < count; ++i) {
        const TakerZone& zone = zones[i];
        ZoneCandidate c;
        // The two corners may come in either order, so they are sorted here. The shift is added
        // before mirroring and so follows the team's direction of attack.
        float lowX = std::fmin(zone.topX, zone.bottomX) + shiftX;
        float highX = std::fmax(zone.topX, zone.bottomX) + shiftX;
        float lowZ = std::fmin(zone.topZ, zone.bottomZ);
        float highZ = std::fmax(zone.topZ, zone.bottomZ);
        if (mirrorX) {
            // Negating a range swaps its ends: 30 to 40 becomes -40 to -30. Without the swap low
            // would exceed high and the inside test in RunnerPoint would fail.
            const float l = -highX, h = -lowX;
            lowX = l, highX = h;
        }
        if (mirrorZ) {
            const float l = -highZ, h = -lowZ;
            lowZ = l, highZ = h;
        }
        c.lowX = lowX, c.highX = highX, c.lowZ = lowZ, c.highZ = highZ;
        // Pages only for a human taker, and only while there are zone buttons
        // (a taker whose icons all show team-mates has no zone pages).
        c.page = human && perPage > 0 ? (i / perPage) % kButtons : -1;
        m_candidates.push_back(c);
    }
    // Rounds up, so five zones at two per page need three pages.
    if (human && perPage > 0) pages = (count + perPage - 1) / perPage;
    if (pages > kButtons) pages = kButtons;
    if (pages > m_pageCount) m_pageCount = int16_t(pages);
}

// Half the mean of the two side lengths, so a zone of 8 by 4 gives 3. In a long narrow zone this
// circle sticks out past the short side.
float IconTargetSelector::ZoneRadius(const ZoneCandidate& zone) {
    return (std::fabs(zone.highX - zone.lowX) + std::fabs(zone.highZ - zone.lowZ)) * 0.25f;
}

// Moves on to the next page of zones and hands out the team-mates afresh. m_page is kept between
// calls, so a repeated call carries on from the last page shown. After Fix it does nothing, which
// keeps the selected index and its runner valid.
void IconTargetSelector::Cycle() {
    if (m_fixed) return;
    m_displayed.clear();
    const int32_t buttons = GetZoneButtonCount();
    const int32_t candidates = int32_t(m_candidates.size());
    // Page after page until the zone buttons are full, but every page at
    // most once: a file with fewer zones than buttons leaves buttons empty
    // rather than looping for ever.
    auto shown = [this](int32_t index) {
        // Unpaged zones are looked at again on each try, so without this check one zone could fill
        // several buttons.
        for (int32_t d : m_displayed)
            if (d == index) return true;
        return false;
    };
    for (int32_t tries = 0; tries < kButtons && int32_t(m_displayed.size()) < buttons && candidates > 0; ++tries) {
        m_page = int16_t(m_page >= kButtons - 1 ? 0 : m_page + 1);
        // Unpaged zones go first, then those of the current page. m_displayed holds indices into
        // m_candidates, and its order is the button order.
        for (int32_t i = 0; i < candidates && int32_t(m_displayed.size()) < buttons; ++i)
            if (m_candidates[size_t(i)].page == -1 && !shown(i)) m_displayed.push_back(i);
        for (int32_t i = 0; i < candidates && int32_t(m_displayed.size()) < buttons; ++i)
            if (m_candidates[size_t(i)].page == m_page && !shown(i)) m_displayed.push_back(i);
    }
    // Old slots are emptied first so that their players can be picked again. Icons are filled
    // before runners are given out, because GiveRunner passes over players who hold a slot.
    for (IconSlot& slot : m_slots) slot.player = nullptr;
    FillIconSlots();
    // Runners are cleared on the hidden zones too; otherwise a man left over from the previous
    // page would still count as busy.
    for (ZoneCandidate& zone : m_candidates) zone.runner = nullptr;
    for (int32_t index : m_displayed) GiveRunner(m_candidates[size_t(index)]);
}

// Fills the empty slots in order, giving each the free team-mate the owner scores highest.
// Occupied slots are left alone, so Update can call this to replace just the players who were
// dropped.
void IconTargetSelector::FillIconSlots() {
    Team* team = m_pTaker ? m_pTaker->GetTeam() : nullptr;
    if (!team || !m_pOwner) return;
    const Vector3 ball = Restart::BallPosition();
    for (IconSlot& slot : m_slots) {
        if (slot.player) continue;
        Player* best = nullptr;
        float bestScore = -9e20f;
        for (int32_t i = 0; i < team->GetPlayerCount(); ++i) {
            Player* mate = team->GetPlayer(i);
            if (!mate || mate == m_pTaker || mate->IsKeeper()) continue;
            bool taken = false;
            for (const IconSlot& other : m_slots) taken = taken || other.player == mate;
            if (taken) continue;
            const float score = m_pOwner->ScoreTeamMate(mate);
            if (score > bestScore) best = mate, bestScore = score;
        }
        // If nobody is left for this slot, the later ones would find nobody either.
        if (!best) break;
        slot.player = best;
        slot.shown = 1;
        slot.hideTimer = kHideTime;
        // A far team-mate is called in towards the ball.
        const Vector3 at = best->GetPosition();
        const float distance = Restart::GroundDistance(at, ball);
        if (distance > kSelectableDistance) {
            // Scales the line from the ball to the player down to kCallInDistance, so he comes
            // closer without changing his direction from the ball.
            const float f = kCallInDistance / distance;
            const Vector3 point(ball.x + (at.x - ball.x) * f, 0.0f, ball.z + (at.z - ball.z) * f, 1.0f);
            if (best->SetTargetPosition(point, 0.66f)) best->RequestMovementLookingAt(0.66f, 17, ball);
        }
    }
}

// Picks a spot on the runner's own side of the zone centre, then holds it onside. Up to five draws
// look for a point inside the zone; if none is, the last one stands.
Vector3 IconTargetSelector::RunnerPoint(const ZoneCandidate& zone, const Player* runner) const {
    const Vector3 centre(0.5f * (zone.lowX + zone.highX), 0.0f, 0.5f * (zone.lowZ + zone.highZ), 1.0f);
    const Vector3 toRunner = Restart::GroundUnit(runner->GetPosition() - centre);
    // Better positioning keeps the spot nearer the centre: ability 1 uses half the zone radius,
    // 0.6 uses 0.7 of it and 0 the whole.
    const float r = ZoneRadius(zone) * (0.5f + 0.5f * (1.0f - Ability(runner, kOffensivePositioning)));
    Random& random = Random::FloatGenerator();
    Vector3 point = centre;
    for (int32_t tries = 0; tries < 5; ++tries) {
        const float d = random.GetFloat(r);
        const Vector3 p(centre.x + toRunner.x * d, 0.0f, centre.z + toRunner.z * d, 1.0f);
        point = p;
        if (p.x > zone.lowX && p.x <= zone.highX && p.z >= zone.lowZ && p.z < zone.highZ) break;
    }
    // Behind the opponents' offside line.
    Team* team = runner->GetTeam();
    Team* other = team ? team->GetOpponent() : nullptr;
    if (other) {
        const float line = other->GetAttackingness().GetOffsideLine();
        // End 0 attacks towards positive x and end 1 towards negative x, so the comparison flips.
        // Being onside takes priority over the zone, and this may move the point out of it.
        if (team->GetPitchEnd() == 0 && point.x > line) point.x = line;
        if (team->GetPitchEnd() == 1 && point.x < line) point.x = line;
    }
    return point;
}

// Sends the nearest free team-mate whom the owner allows to run. Cycle must have filled the icon
// slots and cleared the old runners first. With nobody free, the zone keeps a null runner but can
// still be displayed.
void IconTargetSelector::GiveRunner(ZoneCandidate& zone) {
    Team* team = m_pTaker ? m_pTaker->GetTeam() : nullptr;
    if (!team || !m_pOwner) return;
    const Vector3 centre(0.5f * (zone.lowX + zone.highX), 0.0f, 0.5f * (zone.lowZ + zone.highZ), 1.0f);
    Player* best = nullptr;
    float bestDistance = 9e20f;
    for (int32_t i = 0; i < team->GetPlayerCount(); ++i) {
        Player* mate = team->GetPlayer(i);
        if (!mate || mate == m_pTaker || mate->IsKeeper() || !m_pOwner->CanRun(mate)) continue;
        bool busy = false;
        for (const ZoneCandidate& other : m_candidates) busy = busy || other.runner == mate;
        for (const IconSlot& slot : m_slots) busy = busy || slot.player == mate;
        if (busy) continue;
        // Squared distances are enough for finding the nearest man and save a square root.
        const float d = Restart::GroundDistanceSquared(mate->GetPosition(), centre);
        if (d < bestDistance) best = mate, bestDistance = d;
    }
    zone.runner = best;
    if (!best) return;
    const Vector3 point = RunnerPoint(zone, best);
    TeamRole* teamRole = best->GetTeamRole();
    PlayerRole* role = best->GetCurrentRole();
    // A player in a set-piece role gets his spot through the team role; others are sent there
    // directly. The IsA check is what makes the cast below valid.
    if (teamRole && teamRole->IsA(CLASS_TRSETPIECE) && role && role->IsA(CLASS_PRSETPEICEINVOLVED)) {
        static_cast<TrSetPiece*>(teamRole)->SetSpotPosition(best, point);
        return;
    }
    best->SetTargetPosition(point, 0.66f);
    best->RequestMovementLookingAt(0.66f, 17, Restart::BallPosition());
}

// Looks after the icon slots during a free kick; in other states only the base timing runs.
// Refilling waits until the loop is over, so one call serves all the slots emptied in this frame.
void IconTargetSelector::Update() {
    SetPieceTargetSelector::Update();
    if (!IsState(CLASS_GSFREEKICK)) return;
    // A slot whose player leaves the picture (or the team) hides; he has the
    // hide time to come back into view before the slot is given to another.
    const float frame = GameServices::Program().GetSecondsPerFrame();
    bool refill = false;
    for (IconSlot& slot : m_slots) {
        if (!slot.player) {
            refill = true;
            continue;
        }
        const bool visible = slot.player->IsOnScreen() &&
                             slot.player->GetTeam() == (m_pTaker ? m_pTaker->GetTeam() : nullptr);
        if (slot.shown && !visible) slot.shown = 0;
        if (!slot.shown) {
            if (visible) {
                slot.shown = 1;
                slot.hideTimer = kHideTime;
            } else {
                // The timer is reset when the player comes back into view, not when he leaves it,
                // so a fresh absence starts with the full hide time.
                slot.hideTimer -= frame;
                if (slot.hideTimer <= 0.0f) slot.player = nullptr, refill = true;
            }
        }
    }
    if (refill) FillIconSlots();
}

// A player without an icon slot counts as selectable. One with a slot must be showing and within
// kSelectableDistance of the ball, so a man being called in becomes selectable once he is near
// enough.
bool IconTargetSelector::IsSelectable(const Player* player) const {
    if (!player) return false;
    for (const IconSlot& slot : m_slots) {
        if (slot.player != player) continue;
        return slot.shown && Restart::GroundDistance(player->GetPosition(), Restart::BallPosition()) <= kSelectableDistance;
    }
    return true;
}

Player* IconTargetSelector::GetIconPlayer(int32_t button) const {
    return button >= 0 && button < int32_t(m_slots.size()) ? m_slots[size_t(button)].player : nullptr;
}

// The pointer leads into m_slots, so don't keep it across Start, which rebuilds that list.
const IconTargetSelector::IconSlot* IconTargetSelector::GetIconSlot(int32_t button) const {
    return button >= 0 && button < int32_t(m_slots.size()) ? &m_slots[size_t(button)] : nullptr;
}

const IconTargetSelector::ZoneCandidate* IconTargetSelector::GetButtonZone(int32_t button) const {
    if (!IsZoneButton(button)) return nullptr;
    // Zone buttons follow the icon buttons. With two icons, button 3 is entry 1 of m_displayed,
    // and that entry gives the candidate's index. With too few zones the last buttons have no
    // entry and give null.
    const int32_t position = button - m_fixedCount;
    if (position >= int32_t(m_displayed.size())) return nullptr;
    return &m_candidates[size_t(m_displayed[size_t(position)])];
}

const IconTargetSelector::ZoneCandidate* IconTargetSelector::GetSelectedZone() const {
    return m_selectedZone >= 0 && m_selectedZone < int32_t(m_candidates.size()) ? &m_candidates[size_t(m_selectedZone)]
                                                                                 : nullptr;
}

// Stores the zone as an index into m_candidates. The -1 set first matters, since MakeAction treats
// a valid zone index as a pass into space and otherwise plays to the target player.
void IconTargetSelector::Select(int32_t choice) {
    m_selectedZone = -1;
    if (IsZoneButton(choice)) {
        const int32_t position = choice - m_fixedCount;
        if (position < int32_t(m_displayed.size())) {
            m_selectedZone = m_displayed[size_t(position)];
            m_pTargetPlayer = m_candidates[size_t(m_selectedZone)].runner;
        }
    } else {
        m_pTargetPlayer = GetIconPlayer(choice);
    }
    Fix(choice);
}

// Tells whether a wall member stands within 1 m of the straight line to the target. With the ball
// at the origin and a target 20 m along x, a man at x 9, z 0.5 is 9 along and 0.5 across, so he
// blocks it.
bool IconTargetSelector::IsOverWall(const Vector3& ball, const Vector3& point) {
    const FreeKickWall* wall = FreeKickWall::FindDefendingWall();
    if (!wall) return false;
    const Vector3 d = Restart::GroundUnit(point - ball);
    const float length = Restart::GroundDistance(point, ball);
    for (int32_t i = 0; i < wall->GetMemberCount(); ++i) {
        const Player* member = wall->GetMember(i);
        if (!member) continue;
        const Vector3 m = member->GetPosition();
        const float along = (m.x - ball.x) * d.x + (m.z - ball.z) * d.z;
        // Men behind the ball or beyond the target can't be in the way.
        if (along < 0.0f || along > length) continue;
        const float across = std::fabs((m.x - ball.x) * d.z - (m.z - ball.z) * d.x);
        if (across < 1.0f) return true;
    }
    return false;
}

// Builds the action for the fixed choice and hands it to the caller. Null means there was no taker
// or target, or the pass refused its set-up, in which case it has already been deleted.
PlayerAction* IconTargetSelector::MakeAction(const Vector3& aim) {
    Player* taker = m_pTaker;
    if (!taker) return nullptr;
    const Vector3 ball = Restart::BallPosition();
    const bool aimed = std::fabs(aim.x) > 0.1f || std::fabs(aim.z) > 0.1f;
    if (const ZoneCandidate* zone = GetSelectedZone()) {
        // A set-piece air pass into the zone, scattered by the passer's
        // accuracy.
        const float r = ZoneRadius(*zone);
        // Accuracy 1 gives a deviation of 0.33 of the zone radius and accuracy 0 about 0.5, so
        // even the best passer scatters a little.
        const float deviation = r * 0.5f * ((1.0f - Ability(taker, kPassingAccuracy)) / 3.0f + 0.66f);
        float distance = std::fabs(NormalDraw(deviation));
        // A normal draw has no upper bound, so the miss is capped at the zone radius.
        if (distance > r) distance = r;
        const float angle = Random::FloatGenerator().GetFloat(kTwoPi);
        const Vector3 centre(0.5f * (zone->lowX + zone->highX), 0.0f, 0.5f * (zone->lowZ + zone->highZ), 1.0f);
        const Vector3 point(centre.x + std::cos(angle) * distance, 0.0f, centre.z + std::sin(angle) * distance, 1.0f);
        const float d = Restart::GroundDistance(ball, point);
        const float w = 0.5f * std::fabs(zone->highX - zone->lowX);
        auto* pass = new PaSetPieceAirPass(taker);
        // The accepted range is the distance to the point, plus or minus half the zone's x extent,
        // with a floor of zero. A point 30 m away in a zone 8 m long gives 26 to 34. Naming PaPass
        // selects that class's own SetRanges.
        pass->PaPass::SetRanges(DistanceRange{d - w > 0.0f ? d - w : 0.0f, d + w}, DistanceRange{d - w > 0.0f ? d - w : 0.0f, d + w});
        if (!pass->SetUpToPoint(point, 0.6f)) {
            delete pass;
            return nullptr;
        }
        return pass;
    }
    Player* mate = m_pTargetPlayer;
    if (!mate) return nullptr;
    const float d = Restart::GroundDistance(ball, mate->GetPosition());
    PaPass* pass = nullptr;
    const int32_t state = StateId();
    if (state == CLASS_GSTHROWIN) {
        auto* thrown = new PaThrowIn(taker);
        // The near throw is kept for a team-mate closer than 12 m with the stick at rest; pushing
        // the stick makes it a far one.
        thrown->SetAimFar(!(d < 12.0f && !aimed));
        pass = thrown;
    } else if (state == CLASS_GSGOALKICK) {
        pass = new PaSetPieceGroundPass(taker);
    } else {
        // A wall counts only at a free kick and beyond 10 m. The ball then goes along the ground
        // under 27 m with a clear line, and through the air otherwise.
        const bool overWall = state == CLASS_GSFREEKICK && d > 10.0f && IsOverWall(ball, mate->GetPosition());
        if (d < 27.0f && !overWall)
            pass = new PaSetPieceGroundPass(taker);
        else
            pass = new PaSetPieceAirPass(taker);
    }
    int32_t accepted = 0;
    if (aimed) {
        // Leads the receiver by up to 7 m on each axis: a man at x 20 with the stick at 0.5 gets
        // the ball at 23.5. A lead under 5 m from the taker or off the pitch is dropped.
        Vector3 lead(mate->GetPosition().x + 7.0f * aim.x, 0.0f, mate->GetPosition().z + 7.0f * aim.z, 1.0f);
        const Pitch* pitch = Pitch::m_pInstance;
        const bool usable = Restart::GroundDistance(lead, taker->GetPosition()) >= 5.0f && (!pitch || pitch->Contains(lead, 0.0f, true));
        if (usable) {
            MoveOntoPitch(lead);
            pass->SetReceiver(mate);
            accepted = pass->SetUpToPoint(lead, 1.0f);
        }
    }
    // Catches the unaimed pass as well as a lead that was unusable or refused, by playing straight
    // to the man.
    if (!accepted) accepted = pass->PassTo(mate);
    if (!accepted) {
        delete pass;
        return nullptr;
    }
    return pass;
}

// ---- The arrow selector ----

ArrowTargetSelector::ArrowTargetSelector(PrSetPieceTaker* owner) : SetPieceTargetSelector(owner, kArrowMode) {}

// Starts the aim midway between the owner's two limits. Without an owner both limits, and so the
// aim, point along positive x.
void ArrowTargetSelector::Start() {
    Vector3 left(1.0f, 0.0f, 0.0f, 0.0f), right(1.0f, 0.0f, 0.0f, 0.0f);
    if (m_pOwner) m_pOwner->GetArrowLimits(left, right);
    m_left = Restart::GroundUnit(left);
    m_right = Restart::GroundUnit(right);
    // Halfway between them.
    const float a = AngleOf(m_left), b = a + Wrap(AngleOf(m_right) - a);
    const float mid = 0.5f * (a + b);
    m_aim = Vector3(std::sin(mid), 0.0f, std::cos(mid), 0.0f);
}

void ArrowTargetSelector::SetAim(const Vector3& aim) {
    m_aim = Restart::GroundUnit(aim);
    // A zero turn brings the new aim inside the limits.
    TurnAim(0.0f);
}

// The allowed arc runs from the left limit in the direction of growing angle, z towards x. Limits
// given the other way round would leave almost the whole circle open.
void ArrowTargetSelector::TurnAim(float angle) {
    // Angles measured from the left limit towards the right one; an aim
    // pushed past a limit stays on the limit it passed.
    const float left = AngleOf(m_left);
    const float span = Wrap2Pi(AngleOf(m_right) - left);
    float base = Wrap2Pi(AngleOf(m_aim) - left);
    // An aim outside the arc goes to the nearer limit. With a span of 90 degrees, 100 is 10 past
    // the right limit and becomes 90, while 350 is 10 short of the left one and becomes 0.
    if (base > span) base = base - span < kTwoPi - base ? span : 0.0f;
    float offset = base + angle;
    if (offset > span) offset = span;
    if (offset < 0.0f) offset = 0.0f;
    const float a = left + offset;
    m_aim = Vector3(std::sin(a), 0.0f, std::cos(a), 0.0f);
}

void ArrowTargetSelector::ApplyInput(float stickX, float stickZ) {
    (void)stickZ;
    // The stick is recorded even after the choice is fixed, though it then no longer turns the
    // aim.
    m_stick = Vector3(stickX, 0.0f, stickZ, 0.0f);
    if (stickX == 0.0f || m_fixed) return;
    float x = stickX;
    const int32_t state = StateId();
    // Corners and throw-ins from the negative z side turn the opposite way for the same push of
    // the stick.
    if ((state == CLASS_GSCORNER || state == CLASS_GSTHROWIN) && Restart::BallPosition().z < 0.0f) x = -x;
    // Scaling by the frame time keeps the turning speed independent of the frame rate.
    TurnAim(x * kTurnRate * GameServices::Program().GetSecondsPerFrame());
}

void ArrowTargetSelector::Select(int32_t choice) {
    Fix(choice);
    // Must follow Fix, because the skill is looked up with the stored choice, which may differ
    // from the argument. The value is the time GetCharge needs to reach 1.
    m_chargeLimit = m_pOwner ? m_pOwner->GetKickSkill(m_choice) : 0.0f;
}

// Tells whether an aim is at most 10 degrees behind straight across the pitch, or at most 30
// behind the line to goal. From (40, 30) with the goal at (52, 0), straight across is 270 degrees
// and the goal about 292: an aim at 265 passes, one at 250 fails both tests. Angles here run from
// x towards z, unlike AngleOf.
bool ArrowTargetSelector::IsForwardAim(const Vector3& ball, const Vector3& aim, const Vector3& goalCentre) {
    const float alpha = Wrap2Pi(std::atan2(aim.z, aim.x));
    const float ref = ball.z <= 0.0f ? 0.5f * kPi : 1.5f * kPi;
    const float gamma = Wrap2Pi(std::atan2(goalCentre.z - ball.z, goalCentre.x - ball.x));
    // The forward side lies at growing or falling angles depending on the ball's quarter of the
    // pitch; the sign makes positive mean backward in both tests.
    const float s = ball.x * ball.z > 0.0f ? -1.0f : 1.0f;
    if (s * Wrap(alpha - ref) < 0.1745329f) return true;
    return s * Wrap(alpha - gamma) < 0.5235988f;
}

PlayerAction* ArrowTargetSelector::MakeAction(const Vector3& stickIn) {
    Player* taker = m_pTaker;
    if (!taker) return nullptr;
    // Refreshes the elapsed time so the charge is right at the moment of the kick, not as of the
    // last update.
    Update();
    const float charge = GetCharge();
    const Vector3 ball = Restart::BallPosition();
    Vector3 stick = stickIn;
    switch (m_choice) {
        // These three choices share one ground pass along the aim, and the charge plays no part in
        // it.
        case kGroundPass:
        case kThroughBall:
        case kOtherGroundPass: {
            auto* pass = new PaSetPieceGroundPass(taker);
            if (!pass->SetUpTowards(m_aim, 1.0f)) {
                delete pass;
                return nullptr;
            }
            return pass;
        }
        case kAirPass: {
            auto* pass = new PaSetPieceAirPass(taker);
            if (IsState(CLASS_GSCORNER) && ball.z < 0.0f) stick = Vector3(-stick.x, -stick.y, -stick.z, 0.0f);
            const bool leftFooted = !taker->GetFootFlag();
            // Curl towards the player's own foot side is halved: left for a left-footer, right for
            // a right-footer.
            if ((stick.x < 0.0f && leftFooted) || (stick.x > 0.0f && !leftFooted)) stick.x *= 0.5f;
            const float accuracy = Ability(taker, kPassingAccuracy);
            // The stick's curl is scaled by 0.2 to 0.4 with accuracy. A right-footer at 0.5
            // accuracy with the stick at 0.8 right gets 0.4 times 0.3, or 0.12.
            pass->SetSpin(Vector3(0.0f, stick.x * (0.2f + 0.2f * accuracy),
                                  0.05f + Random::FloatGenerator().GetFloat(0.1f), 0.0f));
            pass->SetLift(stick.z);
            pass->SetDirectLaunch(true);
            const Team* team = taker->GetTeam();
            const int32_t side = team && team->GetPitchEnd() == 1 ? 1 : 0;
            if (Pitch::m_pInstance && Pitch::m_pInstance->IsInCrossingZone(ball, side)) {
                // The goal under attack is at positive x for end 0 and at negative x for end 1,
                // half a pitch length from the centre.
                const float goalX = (side == 0 ? 0.5f : -0.5f) * Pitch::m_pInstance->GetLength();
                if (IsForwardAim(ball, m_aim, Vector3(goalX, 0.0f, 0.0f, 1.0f))) pass->SetDriven(true);
            }
            // Returned whatever the set-up answers: the direct launch needs
            // only the aim and the charge.
            pass->SetUpToPoint(Vector3(m_aim.x, 0.0f, m_aim.z, 0.0f), charge);
            return pass;
        }
        case kShot: {
            auto* shot = new PaSetPieceShot(taker);
            const float accuracy = Ability(taker, kShootingAccuracy);
            float curl = 0.4f + 0.4f * accuracy;
            float dip = 0.2f + 0.15f * accuracy;
            // The weaker side: the stick across against the stronger foot.
            const bool leftFooted = !taker->GetFootFlag();
            const bool weak = (leftFooted && stick.x < -0.3f) || (!leftFooted && stick.x > 0.3f);
            // At accuracy 1, curl falls from 0.8 to 0.56 and dip from 0.35 to 0.175. A sideways
            // push of 0.3 or less is not penalised.
            if (weak) curl *= 0.7f, dip *= 0.5f;
            // Pulling the stick fully back gives the whole dip, the middle gives half, and fully
            // forward gives none.
            shot->SetSpin(Vector3(0.0f, stick.x * curl, (1.0f - stick.z) * 0.5f * dip, 0.0f));
            shot->SetUpShot(Vector3(m_aim.x * 20.0f, 0.0f, m_aim.z * 20.0f, 0.0f), charge, 0.0f, 0.0f);
            return shot;
        }
        case kThrow: {
            auto* thrown = new PaThrowIn(taker);
            int32_t accepted = 0;
            // Almost no time since fixing means the button was just tapped, so a team-mate is
            // sought before a throw into space.
            if (m_timeSinceFixed < 0.01f) {
                // A quick throw to the team-mate along the aim.
                Player* best = nullptr;
                // A cosine of 0.9 limits the search to about 26 degrees either side of the aim,
                // and the man closest to the aim wins.
                float bestCos = 0.9f;
                if (Team* team = taker->GetTeam())
                    for (int32_t i = 0; i < team->GetPlayerCount(); ++i) {
                        Player* mate = team->GetPlayer(i);
                        if (!mate || mate == taker) continue;
                        const Vector3 to = Restart::GroundUnit(mate->GetPosition() - ball);
                        const float c = to.x * m_aim.x + to.z * m_aim.z;
                        if (c > bestCos) best = mate, bestCos = c;
                    }
                if (best) accepted = thrown->PassTo(best);
            }
            if (!accepted) {
                thrown->SetAimFar(charge > 0.5f);
                // Above half charge the far throw is used with its strength lifted: 0.6 becomes
                // 0.8, while 0.4 stays 0.4.
                accepted = thrown->SetUpTowards(m_aim, charge > 0.5f ? 0.5f + 0.5f * charge : charge);
            }
            if (!accepted) {
                delete thrown;
                return nullptr;
            }
            // Recorded after a set-up has been accepted, so a refused throw leaves no target
            // behind.
            if (TrThrowIn* role = TrThrowIn::OfTakingTeam(taker)) role->RecordThrowTarget(thrown->GetTarget());
            return thrown;
        }
        default: return nullptr;
    }
}

}  // namespace Ai
