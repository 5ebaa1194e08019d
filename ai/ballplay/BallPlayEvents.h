#pragma once
// Ball-play events (payloads).
#include <cstdint>

#include "core/Vector3.h"

// A first touch: the body part that met the ball (0 foot, 1 chest, 2 head,
// 4 and 5 a repeated or forced touch the pads leave still) and the touch
// (0 dribble, 1 stop, 2 soft, 3 push).
struct BallControlEvent {
    int16_t playerId;
    int32_t team;
    int32_t controlType;
    int32_t touchCode = 0;
};

// A ball kicked by a pass (or a shot): who, which kind of kick, how closely
// he was pressed, where from and to, for whom and how fast.
struct BallKickedEvent {
    int16_t playerId = 0;
    int32_t team = 0;
    int32_t kickKind = 0;         // 0..26
    int32_t nearestOpponent = -1; // whole metres from the ball-use point, -1 none seen
    int32_t noReceiver = 1;       // 1 when the pass has no receiver
    Vector3 start{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 target{0.0f, 0.0f, 0.0f, 1.0f};
    int16_t receiverId = -1;
    float ballSpeed = 0.0f;       // metres per second
};

// How a shot ended. The first five fields come first so that the short
// forms of it still read the same; the rest describe the shot.
struct ShotEvent {
    int16_t playerId;
    int32_t side;     // 0 home, 1 away
    int32_t outcome;  // 1 own goal, 2 golden goal, 8 silver goal, 9 goal, 3 and 10 off target, 4 saved,
                      // 5 and 6 blocked by an outfield player
    int32_t shotKind; // 1..8
    int32_t flag;     // 1 for a set-piece shot in the penalty or shoot-out state
    int32_t zone = 0; // height of the reported point: 1 below 0.5 m, 2 to 1.6 m, 0 above; 3 a goal's middle
    int32_t reserved = 0;
    float wideBy = 0.0f;  // metres outside the posts
    float overBy = 0.0f;  // metres above the bar
    float value = 0.0f;   // the reporter's value: a time or the ball's speed
    float distanceFactor = 0.0f;
    float angleFactor = 0.0f;
    float blockFactor = 0.0f;
    float pressureFactor = 0.0f;
    int32_t keeper = 0;   // the keeper was engaged while another player met the ball
};

// A goalkeeper's action on the ball; kind 7 is a keeper touched by the ball
// without playing it.
struct KeeperActionEvent {
    int16_t playerId;
    int32_t team;
    int32_t kind;
    int32_t value;
    float ballSpeed;
    uint8_t reserved0;
    uint8_t reserved1;
    uint8_t headingForGoal;  // the ball moves towards the goal line of its half
};

namespace Ai {
class Player;
// The ball-play layer's shot-outcome report: the goal decision names the
// scorer, the out-of-play decision nobody (the ball's last shooter then).
void ReportShotOutcome(int32_t outcome, Player* player, bool ownGoal, const Vector3& position, float speed);
}  // namespace Ai
