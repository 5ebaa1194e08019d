#pragma once
// The match AI's side of the motion unit: what the plan manager reads of the
// game (the ball, the clock, the random generator, the ball's receivers) and
// where it reports two characters touching (the current game state).
namespace MotionUnit {
class CServerSidePlan;
}

namespace Ai {

class Character;

// Plans the character's plan (slot 9). A character the motion unit has never
// moved can only start with a placement: his first plan is placed where the
// AI holds him. Answers whether the plan was planned.
bool PlanMotion(Character& character, MotionUnit::CServerSidePlan& plan);

// Hands the AI's side to the plan manager, when there is one; the AI's
// start-up calls it once the game exists.
void ConnectMotionUnit();
// The plan manager sees the AI no more.
void DisconnectMotionUnit();

}  // namespace Ai
