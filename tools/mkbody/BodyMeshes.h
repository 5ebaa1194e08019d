#pragma once
// The players' and officials' modular body meshes as readable descriptions
// (tools/mkhsm/SkinMeshText.h) over the player skeleton: every mesh the
// body tables can choose (scene/PlayerModel.h), each a few boxes on the
// joints it covers. Invented and low: a level-0 ("_high", soft) mesh and its
// level-1 ("_mid", hard) counterpart share one box list (the soft form
// blends the trunk from the spine to the chest, the rest stays on its
// joint); the level-2 ("_LOW") meshes are plainer and fewer, and level 3 is
// one mesh in the kit's 4 x 4 low texture. The boxes take the kit
// templates' layout (shirt in the top 0.6 of the shirt-and-shorts picture,
// shorts below it; sleeves in the left 0.6875 of the sleeve-and-socks
// picture, socks to its right) and the character textures' names
// (SHIRT_SHORTS, SLEEVE_SOCKS, SKIN, BOOT, GLOVE, NAME, NUMBER,
// SHORTS_NUMBER, WATCH, FACE).
#include <string>
#include <vector>

namespace body {

// Every disc path the tables can name at any level, for any choice, once,
// in order.
std::vector<std::string> AllMeshPaths();

// The description of the mesh at a disc path (soft for ".ssm"), "" for a
// path the tables do not hold.
std::string MeshText(const std::string& path);

// Whether a disc path is a soft-skinned mesh.
bool IsSoft(const std::string& path);

}  // namespace body
