#pragma once
// The effect scenes of football-render. "sparks": the disc's "SPARKS"
// particle system (resources/particleresources.xml) after 20 frames of
// emission from a point, with its glow and the embers its dying sparks
// spawn, seen from 6 metres; "flares": a home crowd flare (its streaks,
// glow and smoke) after 40 frames at the stadium's north-west floodlight
// head, seen from the pitch. Both draw with the particle shader's placed
// twin ("ParticleSprite" of the "MeshScenes" filter) over a night-blue
// screen, the random draws seeded the same on every run. "lensflare": the
// stadium's four floodlights' lens flares with the disc's templates
// (resources/global/lensflare/LensFlareTemplates.xml), seen from in front
// of the far stand looking up at the main stand's pair; "flag": a
// linesman's flag (a cloth streamer with "Physics/FlagPhysics.xml") pinned
// to a pole and blown sideways for 90 frames, seen from 1.5 metres;
// "flashfog": a night fog 30 m out over the whole sky ("Fog" placed) and
// the far stand's camera flashes 40 frames into a burst over it. Flares,
// the flag and the flashes draw with their shaders' placed twins.
#include <string>

#include "render/DmaList.h"

namespace render_tool {

DmaList BuildSparksScene();
DmaList BuildFlaresScene();
DmaList BuildLensFlareScene();
DmaList BuildFlagScene();
// The far stand's camera flashes over a night fog.
DmaList BuildFlashFogScene();
// The systems and particles drawn, for the tool's line.
std::string DescribeEffectsScene();
void ReleaseEffectsScene();

}  // namespace render_tool
