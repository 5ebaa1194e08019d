#include <cmath>

#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/Character.h"
#include "ai/framework/Player.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/RefereeDecision.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/GsSetPiece.h"
#include "ai/teamplay/TeamFormation.h"
#include "ai/teamplay/TeamPhase.h"
#include "platform/Print.h"

namespace Ai {

namespace {

constexpr float kFreeKickInset = 5.0f;
// The corner spot and the goal kick's spot in the goal area.
constexpr float kCornerInset = 0.5f;
constexpr float kGoalKickDepth = 5.5f;

template <int32_t Id, int32_t RoleId>
class SetPiece : public GsSetPiece {
public:
    explicit SetPiece(Game* owner) : GsSetPiece(owner) { SetStateClass(*Ai::GetClassRecord(Id)); }

protected:
    int32_t GetTeamRoleId() const override { return RoleId; }
};

// The kick-off is taken when the taker's pass leaves (the AI ball's
// set-piece flag); should no taker strike, the set piece's own timer takes
// it a while later.
class GsKickOff : public SetPiece<CLASS_GSKICKOFF, CLASS_TRKICKOFF> {
public:
    static constexpr float kNoStrikeAfter = 10.0f;
    using SetPiece::SetPiece;
    void Enter() override {
        SetPiece::Enter();
        if (Game* game = GetOwner()) game->GetBall().SetSetPieceTaken(0);
    }
    void Update() override {
        Game* game = GetOwner();
        const bool struck = game && game->GetBall().GetSetPieceTaken() != 0;
        if (!struck && GetElapsedTime(GetAiTime()) < kReadyAfter + kNoStrikeAfter) return;
        if (!struck) platform::Printf("AI: kick-off: nobody struck the ball; taken by the timer\n");
        TakeNow();
    }
};
using GsPenalty = SetPiece<CLASS_GSPENALTY, CLASS_TRPENALTY>;
using GsGoalKick = SetPiece<CLASS_GSGOALKICK, CLASS_TRGOALKICK>;
using GsFreeKick = SetPiece<CLASS_GSFREEKICK, CLASS_TRFREEKICK>;
// The corner's taker chooses his target from the corner zones.
class GsCorner : public SetPiece<CLASS_GSCORNER, CLASS_TRCORNER> {
public:
    using SetPiece::SetPiece;
    const char* GetZoneFileName() const override { return "ai//cornerzones.cml"; }
};
using GsThrowIn = SetPiece<CLASS_GSTHROWIN, CLASS_TRTHROWIN>;

// The shoot-out is not taken like the others: it stays until its own
// time-up decision, made once, ends it.
class GsPenaltyShootout : public SetPiece<CLASS_GSPENALTYSHOOTOUT, CLASS_TRPENALTYSHOOTOUT> {
public:
    using SetPiece::SetPiece;
    void Update() override {
        if (!m_ended && GetElapsedTime(GetAiTime()) >= kReadyAfter + kTakenAfter) {
            m_ended = true;
            RefereeDecision::Make(new EndOfPeriodDecision(this));
        }
    }

private:
    bool m_ended = false;
};

ClassRecord gKickOffRecord(CLASS_GSKICKOFF, &MakeGameState<GsKickOff>);
ClassRecord gPenaltyRecord(CLASS_GSPENALTY, &MakeGameState<GsPenalty>);
ClassRecord gGoalKickRecord(CLASS_GSGOALKICK, &MakeGameState<GsGoalKick>);
ClassRecord gFreeKickRecord(CLASS_GSFREEKICK, &MakeGameState<GsFreeKick>);
ClassRecord gCornerRecord(CLASS_GSCORNER, &MakeGameState<GsCorner>);
ClassRecord gThrowInRecord(CLASS_GSTHROWIN, &MakeGameState<GsThrowIn>);
ClassRecord gShootoutRecord(CLASS_GSPENALTYSHOOTOUT, &MakeGameState<GsPenaltyShootout>);

}  // namespace

Vector3 GsSetPiece::IncidentPoint() const {
    if (DecisionList::m_pInstance)
        if (const DecisionList::JudgedRecord* record = DecisionList::m_pInstance->Find(0))
            return record->decision->GetPosition();
    Game* game = GetOwner();
    if (!game) return Vector3(0.0f, 0.0f, 0.0f, 1.0f);
    const BallVec p = game->GetBall().GetPhysics().GetPosition();
    return Vector3(p.x, p.y, p.z, 1.0f);
}

void GsSetPiece::ComputeRestartPoint() {
    const Pitch* pitch = Pitch::m_pInstance;
    const float radius = 0.108f;
    Vector3 point = IncidentPoint();
    point.y = radius;
    point.w = 1.0f;
    const int32_t id = GetClassRecord().GetId();
    const int32_t awardedEnd = m_pIncident ? m_pIncident->GetPitchEnd() : 0;
    // The end the awarded team attacks lies at positive x when it defends 0.
    const float attackSign = awardedEnd == 0 ? 1.0f : -1.0f;
    if (id == CLASS_GSKICKOFF) {
        point = Vector3(0.0f, radius, 0.0f, 1.0f);
    } else if (pitch && (id == CLASS_GSPENALTY || id == CLASS_GSPENALTYSHOOTOUT)) {
        const float spot = std::fabs(pitch->GetPenaltyArea(0).GetPenaltySpotX());
        point = Vector3(attackSign * spot, radius, 0.0f, 1.0f);
    } else if (pitch && id == CLASS_GSCORNER) {
        const float x = 0.5f * pitch->GetLength() - kCornerInset, z = 0.5f * pitch->GetWidth() - kCornerInset;
        point = Vector3(attackSign * x, radius, point.z < 0.0f ? -z : z, 1.0f);
    } else if (pitch && id == CLASS_GSGOALKICK) {
        const float x = 0.5f * pitch->GetLength() - kGoalKickDepth;
        point = Vector3(-attackSign * x, radius, point.z < 0.0f ? -kGoalKickDepth : kGoalKickDepth, 1.0f);
    } else if (pitch && id == CLASS_GSTHROWIN) {
        const float z = 0.5f * pitch->GetWidth();
        point.z = point.z < 0.0f ? -z : z;
        pitch->ClampInside(point, 0.0f);
        point.z = point.z < 0.0f ? -z : z;
    } else if (pitch) {
        pitch->ClampInside(point, kFreeKickInset);
    }
    m_restartPoint = point;
}

void GsSetPiece::Enter() {
    GameState::Enter();
    ComputeRestartPoint();
    // Every player's formation target comes with the formations; the ball is
    // placed at once.
    if (Game* game = GetOwner()) game->GetBall().PlaceAt(m_restartPoint);
    m_taken = 0;
}

// A set piece waiting behind a presentation or a dead ball is ready once it
// has been prepared; a current one a short time after it began.
bool GsSetPiece::IsReady() const {
    if (GetStartTime() < 0.0f) return IsPrepared();
    return GetElapsedTime(GetAiTime()) >= kReadyAfter;
}

bool GsSetPiece::IsReadyFor(uint32_t flags) const {
    (void)flags;
    return IsReady();
}

void GsSetPiece::Update() {
    const float elapsed = GetElapsedTime(GetAiTime());
    if (elapsed < kReadyAfter + kTakenAfter) return;
    TakeNow();
}

void GsSetPiece::TakeNow() {
    m_taken = 1;
    Object* made = CreateById(CLASS_GSNORMALPLAY, GetOwner());
    if (made) static_cast<GameState*>(made)->Activate();
}

TeamRole* GsSetPiece::CreateTeamRole(Team* team) {
    return TrSetPiece::Make(team, GetTeamRoleId(), team && team == m_pIncident);
}

namespace {

template <typename T>
Object* MakeTeamRole(void* owner) {
    return new T(static_cast<Team*>(owner));
}

ClassRecord gTrKickOffRecord(CLASS_TRKICKOFF, &MakeTeamRole<TrKickOff>);
ClassRecord gTrPenaltyRecord(CLASS_TRPENALTY, &MakeTeamRole<TrPenalty>);
ClassRecord gTrGoalKickRecord(CLASS_TRGOALKICK, &MakeTeamRole<TrGoalKick>);
ClassRecord gTrFreeKickRecord(CLASS_TRFREEKICK, &MakeTeamRole<TrFreeKick>);
ClassRecord gTrCornerRecord(CLASS_TRCORNER, &MakeTeamRole<TrCorner>);
ClassRecord gTrThrowInRecord(CLASS_TRTHROWIN, &MakeTeamRole<TrThrowIn>);
ClassRecord gTrShootoutRecord(CLASS_TRPENALTYSHOOTOUT, &MakeTeamRole<TrPenaltyShootout>);

}  // namespace

TrSetPiece* TrSetPiece::Make(Team* team, int32_t classId, bool awarded) {
    Object* made = nullptr;
    if (const ClassRecord* record = Ai::GetClassRecord(classId); record && record->IsA(CLASS_TRSETPIECE))
        made = CreateById(classId, team);
    TrSetPiece* role = made ? static_cast<TrSetPiece*>(made) : new TrSetPiece(team, classId, awarded);
    role->SetAwarded(awarded);
    return role;
}

TrSetPiece::TrSetPiece(Team* team, int32_t classId, bool awarded) : TeamRole(team), m_awarded(awarded ? 1 : 0) {
    if (const ClassRecord* record = Ai::GetClassRecord(classId)) SetClassRecord(*record);
}

void TrSetPiece::Enter() {
    TeamRole::Enter();
    if (TeamFormation* formation = GetTeam() ? GetTeam()->GetFormation() : nullptr) formation->SetUpForTeamRole(this);
}

void TrSetPiece::Update() {
    TeamRole::Update();
    if (TeamFormation* formation = GetTeam() ? GetTeam()->GetFormation() : nullptr) formation->Update();
}

int32_t TrKickOff::SelectPlayerRole(Player* player) {
    if (player && player == GetSetPieceTaker()) return CLASS_PRKICKOFFTAKER;
    return TrSetPiece::SelectPlayerRole(player);
}

void TrKickOff::Enter() {
    TrSetPiece::Enter();
    if (Team* team = GetTeam()) LogKickOffShape(*team);
}

Player* TrSetPiece::GetSetPieceTaker() const {
    const Team* team = GetTeam();
    if (!m_awarded || !team) return nullptr;
    // The team manager's named takers come with the squads: the first
    // outfield player takes it.
    for (int32_t i = 0; i < team->GetPlayerCount(); ++i)
        if (Player* player = team->GetPlayer(i); player && !player->IsKeeper()) return player;
    return nullptr;
}

}  // namespace Ai
