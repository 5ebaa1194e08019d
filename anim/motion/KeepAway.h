#pragma once
// The keep-away corrections of a motion track, after the frame's move: the
// character does not walk through the character he is in contact with, does
// not enter the zone kept free around the ball, and does not cross the edges
// of the keep-out rectangles the AI set. Positions are ground points in the
// motion unit's order (z, x). The rules are free functions so that they can
// be tried on their own; CMotionTrack::Constrain applies them.
#include <cstdint>

#include "anim/motion/MotionCharacter.h"

namespace MotionUnit {

struct Ground {
    float a = 0.0f;  // z
    float b = 0.0f;  // x
};

// The radius kept around the contact character (his 0.4 m and ours), and the
// margin added to a ball exclusion's radius.
constexpr float kKeepAwayBodyRadius = 0.4f;
// How far push-out moves a character in one frame, at most.
constexpr float kPushOutPerFrame = 0.1f;

// The circle rule: the step from p0 to p loses the part that would take it
// inside the circle (centre o, radius r), keeping its sideways part; with
// push-out a character inside is moved out by at most 0.1 m. Answers the new
// position.
Ground KeepOutOfCircle(const Ground& p0, const Ground& p, const Ground& o, float r, bool pushOut);

// The four edges of a rectangle given by four corners (x, height, z, w).
void MakeKeepOutEdges(const float corners[4][4], SKeepOutEdge edges[4]);
// Strictly between corners 0 and 2 in both x and z.
bool IsInsideKeepOutRect(const float corners[4][4], const Ground& p);
// The nearest edge whose foot point from p0 lies strictly within it and
// closer than the squared distance limit; -1 when none.
int32_t FindNearEdge(const SKeepOutEdge edges[4], const Ground& p0, float limitSq);
// The edge rule: the step loses its part towards the edge and goes on along
// it with what is left.
Ground SlideAlongEdge(const SKeepOutEdge& edge, const Ground& p0, const Ground& p);
// A rectangle that holds a character out: a step from p0 outside that would
// end inside (past a corner, where no edge's foot point lies within its edge,
// so the edge rule takes none) stops on the line it crossed, keeping its
// part along that line. Other steps are kept.
Ground StayOutsideRect(const float corners[4][4], const Ground& p0, const Ground& p);

}  // namespace MotionUnit
