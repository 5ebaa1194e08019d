#include "ai/framework/MatchFlowStates.h"

#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/framework/TeamRole.h"
#include "ai/setpieces/GsSetPiece.h"

namespace Ai {

namespace {

ClassRecord gNormalPlayRecord(CLASS_GSNORMALPLAY, &MakeGameState<GsNormalPlay>);
ClassRecord gDeadBallRecord(CLASS_GSDEADBALL, &MakeGameState<GsDeadBall>);
ClassRecord gGoalScoredRecord(CLASS_GSGOALSCORED, &MakeGameState<GsGoalScored>);
ClassRecord gBookingRecord(CLASS_GSBOOKING, &MakeGameState<GsBooking>);
ClassRecord gEndOfPeriodRecord(CLASS_GSENDOFPERIOD, &MakeGameState<GsEndOfPeriod>);
ClassRecord gEndOfMatchRecord(CLASS_GSENDOFMATCH, &MakeGameState<GsEndOfMatch>);

}  // namespace

GsNormalPlay::GsNormalPlay(Game* owner) : GameState(owner) { SetStateClass(gNormalPlayRecord); }

void GsNormalPlay::Enter() {
    GameState::Enter();
    if (GetOwner()) GetOwner()->SetRestartPending(false);
}

TeamRole* GsNormalPlay::CreateTeamRole(Team* team) { return new NormalPlayTeamRole(team); }

void GsTimedPresentation::Update() {
    if (GetElapsedTime(GetAiTime()) < kDuration) return;
    if (GetNextState())
        MoveOn();
    else
        OnFinishedWithoutNext();
}

TeamRole* GsTimedPresentation::CreateTeamRole(Team* team) { return new StandingTeamRole(team); }

GsDeadBall::GsDeadBall(Game* owner) : GsTimedPresentation(owner) {
    SetStateClass(gDeadBallRecord);
    SetHoldsClock(true);
}

GsGoalScored::GsGoalScored(Game* owner) : GsTimedPresentation(owner) {
    SetStateClass(gGoalScoredRecord);
    SetHoldsClock(true);
}

GsBooking::GsBooking(Game* owner) : GsTimedPresentation(owner) {
    SetStateClass(gBookingRecord);
    SetHoldsClock(true);
}

GsEndOfPeriod::GsEndOfPeriod(Game* owner) : GsTimedPresentation(owner) { SetStateClass(gEndOfPeriodRecord); }

void GsEndOfPeriod::OnFinishedWithoutNext() {
    Game* game = GetOwner();
    if (!game) return;
    Object* made = CreateById(CLASS_GSKICKOFF, game);
    if (!made) return;
    game->ResetPlay();
    GsSetPiece* kickOff = static_cast<GsSetPiece*>(made);
    const int32_t starter = game->GetStartingSide() == 1 ? 0 : 1;
    kickOff->SetIncident(game->GetTeam(starter));
    kickOff->Activate();
}

GsEndOfMatch::GsEndOfMatch(Game* owner) : GameState(owner) { SetStateClass(gEndOfMatchRecord); }

TeamRole* GsEndOfMatch::CreateTeamRole(Team* team) { return new StandingTeamRole(team); }

}  // namespace Ai
