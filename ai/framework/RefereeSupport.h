#pragma once
// What the referee decisions share: the game and its state, the officials'
// signals, the incident event and making the states that follow.
#include <cstdint>

#include "core/Vector3.h"

namespace Ai {

class Game;
class GameState;
class Player;
class Team;

namespace referee {

Game* TheGame();
int32_t StateId();
// Normal play (or a state derived from it).
bool InNormalPlay();
bool InShootout();
float Now();
// The signals, given only when the match has officials.
void RefereeSignal(int32_t code, int32_t subCode, const Vector3& position, int32_t end);
void LinesmanSignal(int32_t code, const Vector3& position, int32_t end);
// The end a team defends; -1 without a team.
int32_t EndOf(const Team* team);
Team* TeamOf(const Player* player);
int32_t SideOf(const Player* player);
int16_t IdOf(const Player* player);
// Whether the team's own penalty area holds the point.
bool InOwnPenaltyArea(const Team* team, const Vector3& point);
void SendIncident(int16_t mainPlayer, int32_t side, int32_t cause, int32_t outcome, int32_t flag,
                  int16_t secondPlayer);
// The incident event's cause and outcome as the log names them ("tackle
// foul", "booking"); a free kick with the penalty flag is a "penalty". A code
// outside the event's range is "unknown".
const char* IncidentCauseName(int32_t cause);
const char* IncidentOutcomeName(int32_t outcome, int32_t flag);
void SendPhase(int32_t kind);
// A new state by class id, null (and a note) when its class has no factory.
GameState* MakeState(int32_t id);
// A random value in [0, scale) from the AI's float generator.
float Draw(float scale);
float HorizontalDistance(const Vector3& a, const Vector3& b);

}  // namespace referee

}  // namespace Ai
