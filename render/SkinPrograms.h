#pragma once
// Vector unit 1's skinned-model programs and vector unit 0's skinning
// routines, as host routines (platform/Vu.h).
//
// Hard-skinned models (render/HardSkinned.h): the binding's chain leaves the
// world matrix at VU1 1-4, its products with the camera's drawing and clip
// matrices at 5-8 and 9-12, the lighting block at 27-35, the joint palette
// from 36 and the joint count in ITOP. Per material
// - entry 26 (set-up) turns every palette joint J into J x (5-8) in place,
//   J x (9-12) at 140 on and J x the light matrix at 244 on;
// - the common dispatch (micro address 73) arms MSCNT with the start address
//   the packet left at 14;
// - entry 27 draws a batch of at most 55 vertices (ST, normal with the
//   joint's palette address in w and the no-draw bit in bit 0 of z,
//   position): each vertex by its own joint's three entries, a triangle with
//   a vertex outside the near plane or the guard band dropped, the light
//   clamped at 0 per light, the colour plus ambient clamped to 255 with
//   alpha 128, fog from 13; it writes ST, RGBAQ, XYZF2 334 quadwords above
//   its input and kicks it.
// Projected shadows: entry 35 makes the two tables at 134 and 238 from the
// palette at 30 and the shadow's matrices at 5-12; entry 36 draws a shadow
// batch (one quadword a vertex) as XYZF2 only, 500 deeper than projected.
// Soft-skinned models (render/SoftSkinned.h): entry 11 arms the resident
// soft batch routine, which lights and projects skinned vertices (ST,
// normal, position) in place over their buffer.
//
// Vector unit 0: entry 12's program holds the skinning routines; entries 13
// and 14 (format 0) do nothing, 15 and 16 (format 2) blend a vertex's
// position over four palette matrices (addresses vi[1-4], weights vf[3],
// position vf[1]) into vf[4] and turn its normal (vf[2]) by the first
// matrix's rotation into vf[5].
#include <cstdint>

#include "platform/Vu.h"

// The resident program's instruction of the soft batch routine.
constexpr uint32_t kSoftSkinBatchInstruction = 74;

// Registers the routines with both libraries (which must exist) and places
// VU0's entries 13 to 16 in entry 12's program; again replaces them.
void RegisterSkinPrograms();

// The two alternating routines of a vertex format as vector unit 0 holds
// them; a routine that is not resident stops the program.
struct SoftSkinRoutines {
    platform::VuRoutine a;
    platform::VuRoutine b;
};
SoftSkinRoutines ResolveSoftSkinRoutines(int format);
