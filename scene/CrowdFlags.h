#pragma once
// The crowd's waving flags: a vertex-animated flag ("FLAG_ANIM", a mesh
// group whose first mesh is vertex-animated) at every locator of
// "FLAG_HOME", "FLAG_AWAY" and "FLAG_NEUTRAL" that lies in an excited crowd
// section (CrowdSectionEntity, scene/CrowdFlares.h), waving the home
// ("_FLAGWAVINGH.pim") or away ("_FLAGWAVINGA.pim") texture; the neutral
// flags wave the home one while the crowd value is below 90, else the away
// one. A missing texture leaves the flags their mesh's own.
//
// A locator is a record: position with the speed in w, direction with the
// phase in w. The direction's length is the flag's size and its tilt from
// the vertical; a speed of 0 or unset waves at 1, a phase of 0 or unset is
// drawn from 1 + (u - 0.5) / 2. The flag turns to face the pitch: the pitch
// lies along x here (its length along x, its width along z), so a flag
// behind an end line (|x| beyond half the length) turns 0 at negative x and
// pi at positive x, one beside a touchline pi / 2 at negative z and -pi / 2
// at positive z, any other 0.
#include <cstdint>

#include "core/Matrix44.h"
#include "core/Vector3.h"

class Locator;

namespace crowd_flags {
float Speed(uint32_t word);
// u in [0, 1) is drawn only when the word asks for it.
float Phase(uint32_t word, float (*uniform)());
float Heading(const Vector3& p, float pitchLength, float pitchWidth);
// The side whose texture the neutral flags wave: 0 home, 1 away.
int NeutralSide(int32_t crowdValue);
// The identity scaled by the size, turned about x by the tilt and about y
// by the heading, placed at p.
Matrix44 Placement(const Vector3& p, const Vector3& direction, float heading);
}  // namespace crowd_flags

// Nothing unless enabled or without "FLAG_ANIM". The pitch's size in the
// scene's units (metres). Each flag is added to the scene graph (when there
// is one) with priority 27.
void InitCrowdFlags(bool enabled, int32_t crowdValue, float pitchLength, float pitchWidth);
// Takes the flags back from the scene graph and deletes them.
void ReleaseCrowdFlags();
int32_t CrowdFlagCount();
// The flags placed with the home textures, the away textures.
int32_t CrowdFlagCount(int side);
