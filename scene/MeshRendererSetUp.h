#pragma once
// Start-up's one call into the scene's mesh renderers (scene/MeshRenderers.h):
// installs the factories of kinds 9 to 14 and 16 to 18 with the rigid
// meshes. Kept apart so that start-up need not see the renderer classes.
void RegisterSceneMeshRenderers();
