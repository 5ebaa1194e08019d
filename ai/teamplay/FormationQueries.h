#pragma once
// What the formation, its line heights and its players' targets ask of the
// match: the pitch, the ball, the game state and the opposing team's
// situation. One place, so that the rules read the same answers.
#include <cstdint>

#include "core/Vector3.h"

namespace Ai {

class Player;
class Team;

namespace formation {

// The AI pitch's length and width (the scale-1 pitch without one).
float PitchLength();
float PitchWidth();
// Onto the pitch.
void ClampOntoPitch(Vector3& point);
// The ball's position (y kept), the centre spot without a game.
Vector3 BallPosition();
// The reception winner's predicted intercept point when there is one, else
// the ball.
Vector3 ReferencePoint();
// The ball's second holder, else its holder, else the reception winner; a
// player or none.
Player* BallPlayer();
// The current game state's class id (0 none); with a follower, the dead
// ball, goal and booking states (and the start of match when asked) answer
// the state that follows them (0 when none is pending).
int32_t CurrentStateId();
int32_t EffectiveStateId(bool startOfMatchToo);
// The AI clock's time; the match clock (targets' refresh times).
float Now();
float MatchNow();
// s: +1 when the team's own goal lies at the positive-x end.
float SideSign(const Team* team);

// The opposing team's situation (the team's own answers when asked of it).
float OffsideLine(Team* team);
float MostAdvancedX(Team* team);
float SecondDeepestX(Team* team);
float DefensiveRating(Team* team);

}  // namespace formation

}  // namespace Ai
