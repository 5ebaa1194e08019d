#pragma once
// The match AI's read-only facade. Stand-in until the match AI lands: with no
// match running, no player has a pad.
#include <cstdint>

namespace Ai {

class Interface {
public:
    // Pad index of the controller driving the player of the team, -1 when none.
    static int GetControllingPad(int16_t playerId, int team) {
        (void)playerId;
        (void)team;
        return -1;
    }

    // Asked by every controller update while CROSS is held: skips the
    // current cut-scene when neither team has a human controller. Stand-in
    // until the cut-scene states can be skipped: counts the skips it would
    // make.
    static void SkipCutsceneWithoutHumans();
    static int32_t GetCutsceneSkipCount();
    // The pad menu changed the pad assignment: the controllers are rebuilt.
    static void RebuildControllers();

    // A match-minute mark chosen by the code of the coming period: 90 for the
    // halves, 45 for a single extra-time period, the second extra-time half,
    // the final leg's second half, the end and the shoot-out; 45 plus the
    // first extra-time length for code 4, 135 plus the second for code 6.
    static int32_t GetPeriodMinuteMark(int32_t periodCode, int32_t firstExtraTime, int32_t secondExtraTime);
    // The same for the match administration's coming period.
    static int32_t GetPeriodMinuteMark();

    // 0 or 1 for the side whose possession state is "in possession", home
    // first; -1 when neither is.
    static int32_t GetTeamInPossession();
    // The player id of the ball's second holder, else of its holder; -1 when
    // neither is set.
    static int32_t GetBallHolderId();
    static int32_t TeamHasHumanController(int32_t team);
    // In a set piece, the human taker's built-up power over its maximum (at
    // most 1); else 0.
    static float GetSetPieceTakerPowerFraction();
};

}  // namespace Ai
