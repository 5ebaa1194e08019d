#pragma once
// The "shape" trace: how wide a team stands across the pitch, once a second
// of open play, in possession or not. The men's spread and widest man show
// where the side really is; the formation targets' show where its shape
// sends them (support runs and marking take men off their targets).
#include <cstdint>

namespace Ai {

class TeamFormation;

// A team's men or targets across the pitch: the spread (standard deviation
// of z about its mean), the widest |z| and how many stand within 8 m of a
// touch line.
struct LateralSpread {
    float spread = 0.0f;
    float widest = 0.0f;
    int32_t nearTouchLine = 0;
};
LateralSpread MeasureLateralSpread(const float* z, int32_t count, float halfWidth);

// One "AI shape: ..." line for the team when the trace is on.
void TraceTeamShape(const TeamFormation& formation);

}  // namespace Ai
