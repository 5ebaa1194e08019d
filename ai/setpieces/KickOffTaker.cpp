// The kick-off taker: his place beside the ball, his start and the kick-off
// pass, ball play's kick-off pass set up to his receiver.
#include "ai/ballplay/PaPass.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/Player.h"
#include "ai/framework/InputConfig.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/GsSetPiece.h"
#include "ai/setpieces/KickOff.h"
#include "ai/teamplay/FormationReseater.h"
#include "ai/teamplay/TeamFormation.h"
#include "screens/ScreenWipe.h"
#include "ai/setpieces/SetPieceTakers.h"
#include "ai/setpieces/RestartGeometry.h"
#include "platform/Print.h"

namespace Ai {

PrKickOffTaker::PrKickOffTaker(Player* player) : PrSetPieceTaker(player, CLASS_PRKICKOFFTAKER) {}

Vector3 PrKickOffTaker::GetTargetPosition() const {
    const Player* player = GetPlayer();
    return TrKickOff::TakerPosition(player ? player->GetTeam() : nullptr);
}

void PrKickOffTaker::Enter() {
    PrSetPieceTaker::Enter();
    Player* player = GetPlayer();
    Game* game = Game::m_pInstance;
    if (!player || !game) return;
    // Beside the ball on the halfway line, facing it; his formation place
    // holds where he stands for half a second, the formation is not
    // re-seated for three.
    const Vector3 at = GetTargetPosition();
    const Vector3 ball = Restart::BallPosition();
    player->PlaceWithMotion(at, Restart::GroundDirection(at, ball), kStartMotion);
    if (FormationPosition* position = player->GetFormationPos()) {
        position->SetTarget(at);
        position->SetNextUpdateTime(GetAiTime() + 0.5f);
    }
    if (TeamFormation* formation = player->GetTeam() ? player->GetTeam()->GetFormation() : nullptr)
        if (FormationReseater* reseater = formation->GetReseater()) reseater->SetNextSwapTime(GetAiTime() + 3.0f);
    const TeamRole* role = player->GetTeamRole();
    // Read once, at entry, so the team role must have chosen its pair before this role starts; a
    // later change there wouldn't reach m_pReceiver.
    if (role && role->IsA(CLASS_TRKICKOFF)) m_pReceiver = static_cast<const TrKickOff*>(role)->GetKickOffReceiver();
}

int32_t PrKickOffTaker::OnTeamRoleChange(TeamRole* teamRole) {
    return teamRole && teamRole->IsA(CLASS_TRKICKOFF) ? 1 : 0;
}

void PrKickOffTaker::RegisterInputHandlers(InputSet& set) {
    PlayerRole::RegisterInputHandlers(set);
    set.Bind("KICKOFF", this, &PrKickOffTaker::OnKickOffInput);
    static const char* const kIgnored[] = {"SWITCHMODE",  "CYCLEICONS", "SELECTICON1", "SELECTICON2",
                                           "SELECTICON3", "SELECTICON4", "GROUNDPASS", "AIRPASS",
                                           "THROUGHBALL", "SHOT"};
    // Of the events bound here, KICKOFF alone leads to the pass. The others go to IgnoreInput, so
    // a pass or shot button doesn't take the kick.
    for (const char* event : kIgnored) set.Bind(event, this, &PrKickOffTaker::IgnoreInput);
}

int32_t PrKickOffTaker::OnKickOffInput(InputTrigger* trigger) {
    (void)trigger;
    // A press before StartKickOff has run, during the screen wipe for instance, is answered with 0
    // and not stored; he must press again.
    if (!m_kickOffStarted) return 0;
    TakeKickOff();
    return 1;
}

bool PrKickOffTaker::IsWaitOver() const {
    const Player* player = GetPlayer();
    // Looked up at each call, so a controller attached or taken away meanwhile changes the limit
    // at once.
    const float wait = player && player->GetController() ? kHumanDefaultAfter : kComputerWaitOver;
    return GetElapsedTime(GetAiTime()) > wait;
}

void PrKickOffTaker::StartKickOff() {
    // The human path calls this on update after update, and the flag makes it act once. The phase
    // goes to 0 here because TakeKickOff refuses to pass in another phase.
    if (m_kickOffStarted) return;
    m_kickOffStarted = 1;
    SetPhase(0);
    TakeKick(0);
}

int32_t PrKickOffTaker::UpdateUserControlled() {
    const TrSetPiece* role = GetSetPieceRole();
    if (role && role->GetPhase() == 2) return 1;
    UpdateDirection();
    if (!ScreenWipe::Instance().IsOver()) return 1;
    // A human has no starting delay: he is ready as soon as the wipe is over, and the pass then
    // waits for his input or the time limit.
    StartKickOff();
    if (IsWaitOver()) TakeKickOff();
    return 1;
}

void PrKickOffTaker::Update() {
    const TrSetPiece* role = GetSetPieceRole();
    if (role && role->GetPhase() == 2) return;
    UpdateDirection();
    if (!m_kickOffStarted && GetElapsedTime(GetAiTime()) >= kComputerStart && ScreenWipe::Instance().IsOver())
        StartKickOff();
    // A start just above leads to the pass in the same update. Later updates call again, and
    // TakeKickOff turns them away.
    if (m_kickOffStarted) TakeKickOff();
}

void PrKickOffTaker::TakeKickOff() {
    TrSetPiece* role = GetSetPieceRole();
    Player* taker = GetPlayer();
    // Input and updates can both come here; the phase and m_passStarted let one attempt through
    // and turn away the rest.
    if (!role || role->GetPhase() != 0 || m_passStarted || !taker) return;
    SetPhase(1);
    m_passStarted = 1;
    m_target = TrKickOff::PassTarget(taker->GetTeam());
    // The pass is kicked from the ball: his strike's touch takes the kick-off
    // (the state moves to normal play) and starts the phase of the kick.
    auto* pass = new PaKickOffPass(taker);
    if (!pass->SetUpToReceiverAt(m_pReceiver, m_target, kPassPower)) {
        // Until Start the pass belongs to this method, which must delete it when it can't be set
        // up. After Start it isn't touched here again.
        delete pass;
        platform::Printf("AI: kick-off: player %d could not set up his pass\n", int(taker->GetPlayerId()));
        return;
    }
    platform::Printf("AI: kick-off: player %d (team %d) passes to receiver %d at (%.1f, %.1f)\n",
                     int(taker->GetPlayerId()), taker->GetTeam() ? int(taker->GetTeam()->GetIndex()) : -1,
                     m_pReceiver ? int(m_pReceiver->GetPlayerId()) : -1, double(m_target.x), double(m_target.z));
    pass->Start();
}

namespace {

Object* MakeKickOffTaker(void* owner) { return new PrKickOffTaker(static_cast<Player*>(owner)); }
ClassRecord gKickOffTakerRecord(CLASS_PRKICKOFFTAKER, &MakeKickOffTaker);

}  // namespace

}  // namespace Ai
