/*
 * Plays a free kick for both teams: who takes it, who stands in the wall, who marks whom, and how
 * the wall moves and jumps. TrFreeKick builds everything in LayOut when it is entered and keeps
 * the result in its spot records and in the wall it owns. The defending side reads the taking
 * side's records, so that side must be laid out first for its attackers to be marked. Afterwards
 * the phase updates step the wall, and it jumps either on a player's input or on the computer's
 * reading of the taker's action.
 */
#include "ai/setpieces/FreeKick.h"

#include <algorithm>
#include <cmath>

#include "ai/ballplay/PaShot.h"
#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiInterface.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/InputConfig.h"
#include "ai/framework/InputTrigger.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerAction.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/FreeKickRoles.h"
#include "ai/setpieces/FreeKickTaker.h"
#include "ai/setpieces/FreeKickWall.h"
#include "ai/setpieces/SetPieceTakers.h"
#include "ai/teamplay/TeamFormation.h"
#include "ai/teamplay/TeamSituation.h"
#include "ai/setpieces/RestartGeometry.h"
#include "platform/Print.h"

namespace Ai {

namespace {

// +1 for a team attacking +x.
float AttackSign(const Team* team) { return team && team->GetPitchEnd() == 1 ? -1.0f : 1.0f; }

// Guards the static_casts to TrFreeKick below; a null role answers false.
bool IsFreeKickRole(const TeamRole* role) { return role && role->IsA(CLASS_TRFREEKICK); }

}  // namespace

// ---- The state ----

GsFreeKick::GsFreeKick(Game* owner) : GsSetPiece(owner) { SetStateClass(*Ai::GetClassRecord(CLASS_GSFREEKICK)); }

// ---- The team role ----

TrFreeKick::TrFreeKick(Team* team) : TrSetPiece(team, CLASS_TRFREEKICK) {}

// Exit normally removes the wall already; this covers a role destroyed without leaving first, and
// does nothing when the wall is gone.
TrFreeKick::~TrFreeKick() { DestroyWall(); }

void TrFreeKick::DestroyWall() {
    if (!m_pWall) return;
    FreeKickWall* wall = m_pWall;
    // Cleared before the members are told, so that anything asking this role in the meantime
    // already finds no wall.
    m_pWall = nullptr;
    for (int32_t i = 0; i < wall->GetMemberCount(); ++i) {
        PlayerRole* role = wall->GetMember(i) ? wall->GetMember(i)->GetCurrentRole() : nullptr;
        // A member may have changed to another role since he joined, so the role's class is
        // checked before the cast.
        if (role && role->IsA(CLASS_PRFREEKICK)) static_cast<PrFreeKick*>(role)->SetInWall(false);
    }
    delete wall;
}

void TrFreeKick::Enter() {
    TrSetPiece::Enter();
    // Set before LayOut, which overwrites only the records of the players it gives a spot or an
    // opponent to.
    for (int32_t i = 0; i < kSpotRecords; ++i) GetSpotRecord(i).roleClassId = CLASS_PRFREEKICK;
    // -1 means that no movement is asked for, while 0 and 1 are the two directions set by the
    // input handlers.
    m_moveDirection = -1;
    m_reacted = 0;
    LayOut();
    // The taking team has no wall to move.
    if (!IsDefending()) {
        // Covers the input sets the handler already holds; RegisterInputHandlers does the same for
        // a set when it is bound.
        InputHandler& handler = GetInputHandler();
        for (int32_t i = 0; i < handler.GetSetCount(); ++i)
            if (InputGroup* group = handler.GetSet(i)->FindGroup("DEFENCE")) group->SetEnabled(false);
    }
    const GsSetPiece* setPiece = GetSetPiece();
    if (IsDefending() && setPiece && setPiece->GetTakingTeam() && GetTeam() != setPiece->GetTakingTeam()) {
        const Vector3 ball = Restart::BallOnGround();
        platform::Printf("AI: free kick at (%.1f, %.1f): %s\n", double(ball.x), double(ball.z),
                         m_pWall ? "a wall" : "no wall");
        if (m_pWall)
            platform::Printf("AI: free kick: wall of %d at %.3f m from the ball\n", int(m_pWall->GetMemberCount()),
                             double(std::sqrt(Restart::GroundDistanceSquared(m_pWall->GetCentre(), ball))));
    }
}

void TrFreeKick::Exit() {
    DestroyWall();
    TrSetPiece::Exit();
}

void TrFreeKick::LayOut() {
    Team* team = GetTeam();
    if (!team) return;
    const bool defending = IsDefending();
    Player* taker = GetSetPieceTaker();
    // The outfield players who may take part, best first.
    Player* ranked[kSpotRecords] = {};
    int32_t count = 0;
    for (int32_t i = 0; i < team->GetPlayerCount() && count < kSpotRecords; ++i) {
        Player* player = team->GetPlayer(i);
        // The keeper is left out here because SelectPlayerRole gives him a role of his own that
        // needs no record.
        if (!player || player == taker || player->IsKeeper() || !CanTakePart(player)) continue;
        ranked[count++] = player;
    }
    // The order matters twice: the wall is taken from the end of the ranking and the markers from
    // those left. Equal players stay in team order.
    std::stable_sort(ranked, ranked + count, [defending](const Player* a, const Player* b) {
        return defending ? CompareSetPieceDefenders(a, b, false) : CompareSetPieceAttackers(a, b, false);
    });
    if (defending) {
        // The wall is built anew on each layout, so an earlier one must be released before its
        // pointer is overwritten.
        DestroyWall();
        auto* wall = new FreeKickWall(this);
        // Without an interface to ask, the free kick is treated as threatening.
        const bool threatening = Interface::m_pInstance ? Interface::m_pInstance->IsThreateningFreeKick() != 0 : true;
        if (!wall->Make(threatening ? 2 : -1)) {
            delete wall;
        } else {
            m_pWall = wall;
            // The wall: the last wall-size players of the ranking.
            const int32_t size = std::min(wall->GetSize(), count);
            wall->AddMembers(ranked + (count - size), size);
            // An empty wall is removed at once, so the code after this can take a wall to have at
            // least one member.
            if (wall->GetMemberCount() == 0) DestroyWall();
        }
        m_spotCount = int16_t(m_pWall ? m_pWall->GetMemberCount() : 0);
        // The others mark the taking team's spots, nearest first.
        Game* game = Game::m_pInstance;
        Team* other = team->GetOpponent();
        TeamRole* otherRole = other ? other->GetFrontRole() : nullptr;
        if (game && IsFreeKickRole(otherRole)) {
            auto* taking = static_cast<TrFreeKick*>(otherRole);
            for (int32_t i = 0; i < other->GetPlayerCount(); ++i) {
                Player* attacker = other->GetPlayer(i);
                if (!attacker || attacker->GetIndex() < 0 || attacker->GetIndex() >= kSpotRecords) continue;
                // Only attackers on an involved spot get a marker, so the taker and the unassigned
                // are passed over.
                if (taking->GetSpotRecord(attacker->GetIndex()).roleClassId != CLASS_PRFREEKICKINVOLVED) continue;
                Player* best = nullptr;
                float bestDistance = 9e20f;
                for (int32_t j = 0; j < count; ++j) {
                    Player* mine = ranked[j];
                    // The marked pointer doubles as a sign that the defender is already used.
                    // Attackers are served in team order, each getting the nearest defender still
                    // free, so an early one can take the man a later one would have been closer
                    // to.
                    if (IsInWall(mine) || GetSpotRecord(mine->GetIndex()).marked) continue;
                    const float d = Restart::GroundDistanceSquared(mine->GetPosition(), attacker->GetPosition());
                    if (d < bestDistance) best = mine, bestDistance = d;
                }
                // Nobody is left to mark, and going on to the remaining attackers could not change
                // that.
                if (!best) break;
                SpotRecord& record = GetSpotRecord(best->GetIndex());
                record.roleClassId = CLASS_PRFREEKICKMARKER;
                record.kind = 5;
                record.priority = 2;
                record.marked = attacker;
                ++m_spotCount;
            }
        }
        // The play file's defending spots to the players left over.
        Player* free[kSpotRecords] = {};
        int32_t freeCount = 0;
        for (int32_t j = 0; j < count; ++j)
            if (!IsInWall(ranked[j]) && !GetSpotRecord(ranked[j]->GetIndex()).marked) free[freeCount++] = ranked[j];
        SpotRecord list[kSpotRecords];
        int32_t spots = ReadSpotRecords(list, kSpotRecords);
        spots = TrimSpotRecords(list, spots, freeCount);
        AssignSpots(list, spots, free, freeCount);
        // The total covers the wall, the markers and the play-file spots: a wall of 3, 4 markers
        // and 2 spots make 9.
        m_spotCount = int16_t(m_spotCount + spots);
        return;
    }
    // The taking team: the play file's spots to the best attackers.
    SpotRecord list[kSpotRecords];
    int32_t spots = ReadSpotRecords(list, kSpotRecords);
    // Trimmed to the number of players available, so the count stored next does not promise spots
    // that nobody can fill.
    spots = TrimSpotRecords(list, spots, count);
    m_spotCount = int16_t(spots);
    AssignSpots(list, spots, ranked, count);
}

Player* TrFreeKick::ChooseTaker() const {
    Team* team = GetTeam();
    Game* game = Game::m_pInstance;
    const Pitch* pitch = Pitch::m_pInstance;
    if (!team || !game || team->GetPlayerCount() == 0) return nullptr;
    const Vector3 ball = Restart::BallOnGround();
    Player* chosen = nullptr;
    const PitchPenaltyArea* area = team->GetOwnPenaltyArea();
    const PitchGoal* goal = team->GetOwnGoal();
    const float half = pitch ? 0.5f * pitch->GetLength() : 52.5f;
    // There are three cases by where the ball lies: in the own penalty area the first player in
    // team order takes it, elsewhere in the own half the nearest outfield player, and beyond that
    // the designated taker.
    if (area && area->Contains(ball, 0.0f, true)) {
        chosen = team->GetPlayer(0);
    } else if (goal && std::fabs(ball.x - goal->GetGoalLineX()) < half) {
        float best = 9e20f;
        for (int32_t i = 0; i < team->GetPlayerCount(); ++i) {
            Player* player = team->GetPlayer(i);
            if (!player || player->IsKeeper()) continue;
            const FormationPosition* position = player->GetFormationPos();
            // Measured from the player's place in the formation when he has one, so a man who has
            // strayed near the ball is not preferred for that alone.
            const Vector3 place = position ? position->GetTarget() : player->GetPosition();
            const float d = Restart::GroundDistanceSquared(place, ball);
            if (d < best) best = d, chosen = player;
        }
    } else {
        const int16_t id = GameServices::Management().GetSetPieceTaker(team->GetIndex(), 0);
        for (int32_t i = 0; i < team->GetPlayerCount() && id >= 0; ++i)
            if (Player* player = team->GetPlayer(i); player && player->GetPlayerId() == id) chosen = player;
        // A negative id or a designated player who is not on the pitch leaves the choice to the
        // general set-piece rule.
        if (!chosen) return TrSetPiece::ChooseTaker();
    }
    if (chosen && CanTakePart(chosen)) return chosen;
    // The chosen player may not take part, so the last player in team order who may steps in.
    for (int32_t i = team->GetPlayerCount() - 1; i >= 0; --i)
        if (Player* player = team->GetPlayer(i); player && CanTakePart(player)) return player;
    return nullptr;
}

int32_t TrFreeKick::GetDefaultPlayerRoleId() { return CLASS_PRFREEKICK; }

int32_t TrFreeKick::SelectPlayerRole(Player* player) {
    if (!player) return 0;
    if (GetPhase() == 2) return TrSetPiece::SelectPlayerRole(player);
    if (player == GetSetPieceTaker()) return CLASS_PRFREEKICKTAKER;
    if (player->IsKeeper()) return CLASS_PRFREEKICKKEEPER;
    const int32_t index = player->GetIndex();
    if (index < 0 || index >= kSpotRecords) return CLASS_PRFREEKICK;
    const int32_t id = GetSpotRecord(index).roleClassId;
    // A record without a valid class id falls back to the plain free-kick role.
    return id > 0 ? id : CLASS_PRFREEKICK;
}

bool TrFreeKick::GetSpotPosition(Player* player, Vector3& position) {
    const int32_t index = player ? player->GetIndex() : -1;
    if (index < 0 || index >= kSpotRecords) return false;
    const SpotRecord& record = GetSpotRecord(index);
    if (record.roleClassId == CLASS_PRFREEKICK || record.roleClassId == CLASS_PRFREEKICKINVOLVED) {
        // The wall comes first: a member gets his place in it even when his record also holds a
        // spot.
        if (GetWallPlace(player, position)) return true;
        // An x of 1e20 or more marks a position that was never filled in.
        if (record.roleClassId == CLASS_PRFREEKICKINVOLVED && record.position.x < 1e20f) {
            position = record.position;
            return true;
        }
        return false;
    }
    if (record.roleClassId == CLASS_PRFREEKICKMARKER && record.marked) {
        // Goal-side of the marked attacker.
        const Team* team = GetTeam();
        const PitchGoal* goal = team ? team->GetOwnGoal() : nullptr;
        const Vector3 at = record.marked->GetPosition();
        // Read from the attacker's present position on each call, so the marker follows him. With
        // the own goal line at x = -52.5 and the attacker at x = -30, the marker is sent to x =
        // -31.5.
        const float toGoal = goal && goal->GetGoalLineX() > at.x ? 1.0f : -1.0f;
        position = Vector3(at.x + 1.5f * toGoal, 0.0f, at.z, 1.0f);
        return true;
    }
    return false;
}

void TrFreeKick::SetSpotPosition(Player* player, const Vector3& position) {
    const int32_t index = player ? player->GetIndex() : -1;
    if (index >= 0 && index < kSpotRecords) GetSpotRecord(index).position = position;
}

// Applies the pitch limits, the distance from the ball, the offside line and the wall in that
// order, so a later step can shift what an earlier one set. Only the pitch limits remain after the
// kick.
bool TrFreeKick::KeepOnPitch(Vector3& position, bool clamp) const {
    bool acceptable = TrSetPiece::KeepOnPitch(position, clamp);
    if (GetPhase() == 2) return acceptable;
    const Vector3 ball = Restart::BallOnGround();
    const float r = IsDefending() ? kDefendingDistance : kTakingDistance;
    const float d2 = Restart::GroundDistanceSquared(position, ball);
    // The margin on the squared distance refuses positions closer than about 1.025 times the
    // required distance.
    if (d2 < 1.05f * r * r) {
        acceptable = false;
        if (clamp) {
            const float d = std::sqrt(d2);
            // A position right on the ball has no direction to be pushed in, and dividing by its
            // distance would fail, so it goes straight back towards the team's own end.
            const float dx = d > 1e-4f ? (position.x - ball.x) / d : -AttackSign(GetTeam());
            const float dz = d > 1e-4f ? (position.z - ball.z) / d : 0.0f;
            position.x = ball.x + dx * r;
            position.z = ball.z + dz * r;
        }
    }
    // Onside against the other team's line while it stands at the set piece:
    // the takers against the defenders' line, and the defenders left upfield
    // against the takers' line, each measured the way the side attacks.
    Team* team = GetTeam();
    Team* other = team ? team->GetOpponent() : nullptr;
    const TeamRole* otherRole = other ? other->GetFrontRole() : nullptr;
    if (other && otherRole && otherRole->IsA(CLASS_TRSETPIECE)) {
        const float s = AttackSign(team);
        // Multiplying by the attack sign makes larger values lie further forward for either team.
        // Attacking -x with the line at x = -30 gives 30; a position at x = -29.9 gives 29.9,
        // which is past 29.8, so it is pulled back to x = -29.
        const float line = other->GetAttackingness().GetOffsideLine() * s;
        const float x = position.x * s;
        if (x > line - 0.2f) {
            acceptable = false;
            if (clamp) position.x = (line - 1.0f) * s;
        }
    }
    // Not in front of the wall's middle.
    if (m_pWall && clamp && m_pWall->GetMemberCount() > 0) {
        const Vector3& middle = m_pWall->GetCentre();
        // Within 2.5 m of the wall's centre the position is moved 3.5 m sideways, away from the
        // middle of the pitch. The returned verdict is not changed by this.
        if (Restart::GroundDistanceSquared(position, middle) < 2.5f * 2.5f) position.z += position.z < 0.0f ? -3.5f : 3.5f;
    }
    return acceptable;
}

void TrFreeKick::OnKickStarted() {
    for (int32_t i = 0; i < GetPlayerCount(); ++i)
        if (Player* player = GetPlayer(i); player && player != GetSetPieceTaker()) player->ClearBallExclusion();
}

void TrFreeKick::Update() {
    TrSetPiece::Update();
    if (m_pWall) m_pWall->Update();
    if (m_pWall && m_pWall->GetMemberCount() == 0) DestroyWall();
    // Steps the wall here only while the phase is negative, since the waiting and running updates
    // step it themselves. The pointer is tested again because the line before may have destroyed
    // the wall.
    if (m_pWall && GetPhase() < 0) m_pWall->Step(m_moveDirection);
}

void TrFreeKick::UpdateWaitingPhase() {
    if (m_pWall) m_pWall->Step(m_moveDirection);
}

void TrFreeKick::UpdateRunningPhase() {
    if (!m_pWall) return;
    // The requested direction is no longer passed on, so the wall cannot be shifted once the
    // run-up has begun.
    m_pWall->Step(-1);
    Team* team = GetTeam();
    // A team with human controllers decides its own jump through OnJump. The computer reacts once
    // per free kick.
    if (!team || team->HasHumanControllers() || m_reacted) return;
    Team* other = team->GetOpponent();
    TeamRole* otherRole = other ? other->GetFrontRole() : nullptr;
    if (!IsFreeKickRole(otherRole)) return;
    Player* taker = static_cast<TrFreeKick*>(otherRole)->GetSetPieceTaker();
    PlayerAction* action = taker ? taker->GetCurrentAction() : nullptr;
    // The taker has no action yet; m_reacted stays 0, so the next update tries again.
    if (!action) return;
    m_reacted = 1;
    OnTakerActionStarted(action);
}

void TrFreeKick::UpdateKickedPhase() {
    // The computer wall reads a kick it had not seen under way.
    if (m_pWall && !m_reacted) UpdateRunningPhase();
}

// Goes by the upward speed of the shot. Any other action, a pass for instance, counts as low and
// so calls for staying down.
bool TrFreeKick::IsHighShot(const PlayerAction* action) {
    if (!action || !action->IsA(CLASS_PASETPIECESHOT)) return false;
    return static_cast<const PaSetPieceShot*>(action)->GetShotVelocity().y > 1.4f;
}

void TrFreeKick::OnTakerActionStarted(PlayerAction* action) {
    if (!m_pWall) return;
    float sum = 0.0f;
    int32_t n = 0;
    for (int32_t i = 0; i < m_pWall->GetMemberCount(); ++i)
        if (const Player* member = m_pWall->GetMember(i)) {
            sum += GetBaseAbility(member, kDecisionMaking, 0.5f);
            ++n;
        }
    // The chance of reading the kick correctly grows with the members' average decision making:
    // 0.6 gives 0.5 + 0.3 = 0.8. Without members it is an even chance.
    const float p = 0.5f + 0.5f * (n > 0 ? sum / float(n) : 0.0f);
    const bool high = IsHighShot(action);
    const bool right = Random::FloatGenerator().GetFloat01() < p;
    // A wrong reading does the exact opposite: the wall stays down for a high shot and jumps for a
    // low one.
    m_pWall->SetJumpRequested(right ? high : !high);
    platform::Printf("AI: free kick: the wall %s for a %s kick\n", m_pWall->IsJumpRequested() ? "jumps" : "stays down",
                     high ? "high" : "low");
}

void TrFreeKick::RegisterInputHandlers(InputSet& set) {
    TrSetPiece::RegisterInputHandlers(set);
    set.Bind("MOVEWALLLEFT", this, &TrFreeKick::OnMoveWallLeft);
    set.Bind("MOVEWALLRIGHT", this, &TrFreeKick::OnMoveWallRight);
    set.Bind("JUMP", this, &TrFreeKick::OnJump);
    // The taking team has no wall to move.
    const GsSetPiece* setPiece = GetSetPiece();
    if (setPiece && setPiece->GetTakingTeam() == GetTeam())
        if (InputGroup* group = set.FindGroup("DEFENCE")) group->SetEnabled(false);
}

int32_t TrFreeKick::OnMoveWallLeft(InputTrigger* trigger) {
    // The direction holds from the press until the trigger stops, and the wall is stepped with it
    // on each update in between. Stopping either trigger clears it, even if the other one is still
    // held.
    m_moveDirection = trigger && (trigger->GetCurrentStage() & kStageOnStop) ? -1 : 0;
    return 1;
}

int32_t TrFreeKick::OnMoveWallRight(InputTrigger* trigger) {
    m_moveDirection = trigger && (trigger->GetCurrentStage() & kStageOnStop) ? -1 : 1;
    return 1;
}

int32_t TrFreeKick::OnJump(InputTrigger* trigger) {
    (void)trigger;
    if (!m_pWall) return 0;
    // A player's jump is carried out at once, unlike the computer's, which is only set as a
    // request on the wall.
    m_pWall->Jump();
    m_pWall->ExecuteJumps();
    return 1;
}

bool TrFreeKick::IsInWall(const Player* player) const { return m_pWall && m_pWall->IsInWall(player); }

void TrFreeKick::RemoveFromWall(Player* player) {
    if (!m_pWall || !m_pWall->IsInWall(player)) return;
    // Taking out the last member would leave an empty wall, so the whole wall is destroyed, which
    // also clears his in-wall mark.
    if (m_pWall->GetMemberCount() <= 1) {
        DestroyWall();
        return;
    }
    m_pWall->RemoveMember(player);
}

bool TrFreeKick::GetWallPlace(const Player* player, Vector3& position) const {
    return m_pWall && m_pWall->GetWallPlace(player, position);
}

Vector3 TrFreeKick::GetWallSlotPosition(int32_t i) const {
    // Without a wall the answer is the centre of the pitch, which looks like any other position,
    // so callers should make sure that a wall exists.
    return m_pWall ? m_pWall->GetWallSlotPosition(i) : Vector3(0.0f, 0.0f, 0.0f, 1.0f);
}

namespace {

template <typename T>
Object* MakeRole(void* owner) {
    // The cast is unchecked, so this factory fits only classes whose owner is a Team; the game
    // state's record uses MakeGameState instead.
    return new T(static_cast<Team*>(owner));
}

// The GsFreeKick constructor dereferences the record found under this id, so it must exist before
// the state is created.
ClassRecord gGsFreeKickRecord(CLASS_GSFREEKICK, &MakeGameState<GsFreeKick>);
ClassRecord gTrFreeKickRecord(CLASS_TRFREEKICK, &MakeRole<TrFreeKick>);

}  // namespace

}  // namespace Ai
