#pragma once
// Match events raised by the AI's teams and players (payloads only; stand-in
// until the match AI lands).
#include <cstdint>

// A player hurt in a challenge (flag 1) or swapped by the team manager (flag 0).
struct SquadChangeEvent {
    int16_t playerId;
    int32_t side;
    uint8_t flag;
};

// A player strikes a ball that another action played to him.
struct PlayerStrikeEvent {
    int16_t previousPlayerId;
    int32_t previousSide;
    int32_t previousKind;  // 0..8: how the ball came to the striker
    int32_t strikeKind;    // 1 control; 3..6 ball collisions; 0 anything else
    int32_t ballSpeed;     // metres per second, truncated
    int16_t strikerId;
    int32_t strikerSide;
};

// A phase of the match has been reached (14: the match outcome is decided).
struct MatchPhaseEvent {
    int32_t kind;
};

// The game moved from one state to another (class ids; 0 before the first).
struct GameStateChangedEvent {
    int32_t previousId;
    int32_t newId;
};
