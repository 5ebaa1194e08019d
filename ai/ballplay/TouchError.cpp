/*
 * Decides how often a first touch gets away from the player and where the ball then goes. One
 * tuning record, shared by the whole program, is replaced by the section reader and handed out by
 * reference. The weighing functions take the tuning as an argument and touch no shared state, so
 * the same inputs give the same answer. Pace and the nearest opponent's distance become weights
 * from 0 to 1, their mix scales the skill level's chance, and a touch that does go astray is
 * planned from draws the caller supplies.
 */
#include "ai/ballplay/TouchError.h"

#include <cmath>

#include "ai/ballplay/ReceptionSupport.h"
#include "ai/framework/TuningFiles.h"
#include "core/CrashScreen.h"
#include "core/Xml.h"

namespace Ai {

namespace {

constexpr float kTouchErrorDegrees = 0.01745329f;

TouchErrorTuning gTouchErrorTuning;

float TouchErrorClamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// A value of the section: present, a number and within its bounds, or the
// program stops naming the document and the value.
float ReadTouchErrorValue(const char* file, const char* name, XmlNode* section, const char* key, float low, float high) {
    const XmlNode* node = section->SelectSingleNode(key);
    if (!node) FatalErrorf("%s: AI tuning section \"%s\" has no %s", TuningFileName(file), name, key);
    const float value = node->NodeFloatValue();
    // Written as a negated range test so that a NaN, which fails both comparisons, is refused as
    // well.
    if (!(value >= low && value <= high))
        FatalErrorf("%s: AI tuning section \"%s\": %s is not within %g..%g", TuningFileName(file), name, key,
                    double(low), double(high));
    return value;
}

}  // namespace

const TouchErrorTuning& GetTouchErrorTuning() { return gTouchErrorTuning; }
void SetTouchErrorTuning(const TouchErrorTuning& tuning) { gTouchErrorTuning = tuning; }

void ReadTouchErrorSection(XmlNode* section, const char* name, const char* file) {
    // The defaults go in first, and their chances are all 0, so a missing section switches the
    // error off instead of keeping the values of an earlier read.
    gTouchErrorTuning = TouchErrorTuning{};
    if (!section) return;
    if (!name) name = "FirstTouchError";
    static const char* const kLevelKeys[TouchErrorTuning::kLevels] = {"ChanceLevel0", "ChanceLevel1", "ChanceLevel2",
                                                                       "ChanceLevel3"};
    // Filled apart from the shared record, which takes the values only once both ordering checks
    // have passed.
    TouchErrorTuning t;
    for (int32_t i = 0; i < TouchErrorTuning::kLevels; ++i) t.chance[i] = ReadTouchErrorValue(file, name, section, kLevelKeys[i], 0.0f, 1.0f);
    t.paceEasy = ReadTouchErrorValue(file, name, section, "PaceEasy", 0.0f, 60.0f);
    t.paceHard = ReadTouchErrorValue(file, name, section, "PaceHard", 0.0f, 60.0f);
    t.pressureNear = ReadTouchErrorValue(file, name, section, "PressureNear", 0.0f, 20.0f);
    t.pressureClose = ReadTouchErrorValue(file, name, section, "PressureClose", 0.0f, 20.0f);
    t.paceShare = ReadTouchErrorValue(file, name, section, "PaceShare", 0.0f, 1.0f);
    t.pokedShare = ReadTouchErrorValue(file, name, section, "PokedShare", 0.0f, 1.0f);
    t.runPastShare = ReadTouchErrorValue(file, name, section, "RunPastShare", 0.0f, 1.0f);
    t.turnMax = ReadTouchErrorValue(file, name, section, "TurnMax", 0.0f, 180.0f);
    t.speedKept = ReadTouchErrorValue(file, name, section, "SpeedKept", 0.0f, 1.0f);
    t.speedLeast = ReadTouchErrorValue(file, name, section, "SpeedLeast", 0.0f, 30.0f);
    // Equal bounds are refused too, since the weights divide by the difference between the two.
    if (!(t.paceHard > t.paceEasy))
        FatalErrorf("%s: AI tuning section \"%s\": PaceHard must exceed PaceEasy", TuningFileName(file), name);
    if (!(t.pressureNear > t.pressureClose))
        FatalErrorf("%s: AI tuning section \"%s\": PressureNear must exceed PressureClose", TuningFileName(file),
                    name);
    gTouchErrorTuning = t;
}

float TouchPaceWeight(const TouchErrorTuning& t, float pace) {
    const float span = t.paceHard - t.paceEasy;
    // With the default 5 and 15 m/s, a pace of 10 gives 0.5. A tuning set without the reader may
    // have no span, and then counts as no weight.
    return span > 0.0f ? TouchErrorClamp01((pace - t.paceEasy) / span) : 0.0f;
}

float TouchPressureWeight(const TouchErrorTuning& t, float nearestOpponent) {
    const float span = t.pressureNear - t.pressureClose;
    // Runs the other way from pace, because a smaller distance presses harder: with 3 m and 1 m,
    // an opponent at 2 m gives 0.5 and one at 4 m gives 0.
    return span > 0.0f ? TouchErrorClamp01((t.pressureNear - nearestOpponent) / span) : 0.0f;
}

float TouchErrorChance(const TouchErrorTuning& t, int32_t level, float pace, float nearestOpponent) {
    // Levels outside the table take its nearest end, so 7 reads the entry for level 3.
    level = level < 0 ? 0 : (level >= TouchErrorTuning::kLevels ? TouchErrorTuning::kLevels - 1 : level);
    const float weight =
        t.paceShare * TouchPaceWeight(t, pace) + (1.0f - t.paceShare) * TouchPressureWeight(t, nearestOpponent);
    return t.chance[level] * weight;
}

float TouchErrorMostChance(const TouchErrorTuning& t, float pace, float nearestOpponent) {
    float most = 0.0f;
    for (int32_t level = 0; level < TouchErrorTuning::kLevels; ++level) {
        const float chance = TouchErrorChance(t, level, pace, nearestOpponent);
        if (chance > most) most = chance;
    }
    return most;
}

// Picks a line, turns it and sets the speed. A zero direction counts as not available and falls
// through to the next choice.
AstrayTouch PlanAstrayTouch(const TouchErrorTuning& t, const Vector3& touchDirection, const Vector3& ballTravel,
                            float pace, const Vector3& fromOpponent, float lineDraw, float turnDraw) {
    AstrayTouch out;
    const Vector3 touch = reception::GroundUnit(touchDirection), travel = reception::GroundUnit(ballTravel);
    const Vector3 poke = reception::GroundUnit(fromOpponent);
    Vector3 line;
    if (poke.LengthSquared() > 0.0f && lineDraw < t.pokedShare) {
        line = poke;
    } else {
        // Stretches what is left of the draw back over 0 to 1 so that one draw serves both
        // choices. With a poked share of 0.5, a draw of 0.6 becomes 0.2 and runs past at a share
        // of 0.5, while 0.8 becomes 0.6 and follows the touch. A share of 1 would divide by zero.
        if (poke.LengthSquared() > 0.0f) lineDraw = t.pokedShare < 1.0f ? (lineDraw - t.pokedShare) / (1.0f - t.pokedShare) : 0.0f;
        line = (lineDraw < t.runPastShare && travel.LengthSquared() > 0.0f) ? travel : touch;
    }
    // Without a touch direction the ball's own way serves, then the x axis, so the result is a
    // unit vector even for a ball at rest.
    if (line.LengthSquared() == 0.0f) line = travel.LengthSquared() > 0.0f ? travel : Vector3(1.0f, 0.0f, 0.0f, 0.0f);
    // Maps the draw evenly to either side: with 40 degrees at most, 0.75 turns by 20 and 0 by -40.
    const float turn = (2.0f * TouchErrorClamp01(turnDraw) - 1.0f) * t.turnMax * kTouchErrorDegrees;
    const float c = std::cos(turn), s = std::sin(turn);
    out.direction = Vector3(line.x * c - line.z * s, 0.0f, line.x * s + line.z * c, 0.0f);
    out.speed = pace * t.speedKept;
    // The floor can exceed the incoming pace: at the defaults a ball at 2 m/s leaves at 3.
    if (out.speed < t.speedLeast) out.speed = t.speedLeast;
    return out;
}

}  // namespace Ai
