#pragma once
// A first touch that gets away. The contact motion plays the touch at the
// player's rolled skill level; a poor touch of a fast ball, or one made with
// an opponent at his shoulder, does not go where he meant: the ball runs on
// past him or off his foot, and nobody has it until somebody wins it again.
// How often and how far are the sample disc's tuning ("FirstTouchError" in
// Ai/Attacking.xml); the rules below are pure so that they can be weighed
// alone.
#include <cstdint>

#include "core/Vector3.h"

class XmlNode;

namespace Ai {

struct TouchErrorTuning {
    static constexpr int32_t kLevels = 4;
    // The chance at the worst pace and pressure, by rolled skill level 0..3.
    float chance[kLevels] = {0.0f, 0.0f, 0.0f, 0.0f};
    // The ball's pace (m/s) that adds nothing, and the pace that adds all.
    float paceEasy = 5.0f, paceHard = 15.0f;
    // The nearest opponent's distance (m) that adds nothing, and all.
    float pressureNear = 3.0f, pressureClose = 1.0f;
    // The pace's share of the weight; the pressure has the rest.
    float paceShare = 0.5f;
    // Of the touches that get away with an opponent pressing, the share
    // that his foot sends off away from him (a defender who comes from
    // inside pokes it towards the line).
    float pokedShare = 0.5f;
    // Of the others, the share that runs on along the ball's own way (the
    // rest goes off along the touch).
    float runPastShare = 0.5f;
    // The most the ball's way turns either side of that line (degrees).
    float turnMax = 40.0f;
    // Of the ball's pace, what it keeps as it leaves him; never below the
    // least (m/s). It rolls on from there as the grass lets it.
    float speedKept = 0.5f, speedLeast = 3.0f;
};

const TouchErrorTuning& GetTouchErrorTuning();
void SetTouchErrorTuning(const TouchErrorTuning& tuning);
// The section's reader; a missing section leaves no touch astray.
void ReadTouchErrorSection(XmlNode* section, const char* name, const char* file);

// 0 for a slow ball, 1 at the hard pace; likewise the pressure for the
// nearest opponent's distance.
float TouchPaceWeight(const TouchErrorTuning& t, float pace);
float TouchPressureWeight(const TouchErrorTuning& t, float nearestOpponent);
// The chance that the touch gets away: the level's chance times the two
// weights mixed by the pace's share (a slow ball with nobody near never
// does).
float TouchErrorChance(const TouchErrorTuning& t, int32_t level, float pace, float nearestOpponent);
// The most of it over every level: with none, nothing need be drawn.
float TouchErrorMostChance(const TouchErrorTuning& t, float pace, float nearestOpponent);

// How a touch gone astray sends the ball off.
struct AstrayTouch {
    Vector3 direction;  // ground unit
    float speed = 0.0f;  // m/s
};
// From the touch's direction, the ball's way in, its pace, the way from the
// pressing opponent to the ball (zero when none presses) and two draws in
// [0, 1): the first picks the line (below the poked share with an opponent
// pressing: away from him; then, over what is left, below the run-past
// share: the ball's own way; else the touch's), the second the turn across
// it (0.5 none).
AstrayTouch PlanAstrayTouch(const TouchErrorTuning& t, const Vector3& touchDirection, const Vector3& ballTravel,
                            float pace, const Vector3& fromOpponent, float lineDraw, float turnDraw);

}  // namespace Ai
