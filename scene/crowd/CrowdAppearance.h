#pragma once
// What a crowd person wears ("resources/entity/crowd/CrowdMeshAndTextures.xml"):
// one item of each clothing type drawn at random among those the person may
// wear (the forced items of the first people, the weather's items; a
// CLOTHING_IF's items only with the item it names), then the meshes of the
// mesh structure's groups and a picture for each material, named from the
// texture groups: the item's name, a numbered variant, the colour group
// nearest the person's colour and a neutral colour, under the ethnic
// group's folder when the group is kept apart.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class XmlNode;

struct CrowdAppearance {
    static constexpr int kMaxDepth = 8;
    // Clothing type name and the item chosen.
    std::vector<std::pair<std::string, std::string>> clothes;
    std::vector<std::string> meshes;
    // Material number and picture path.
    std::vector<std::pair<int32_t, std::string>> textures;
    uint8_t colour[3] = {};

    // Person `index` of `side` (0 home, 1 away), ethnic group `group`, in
    // weather 0 clear, 1 overcast, 2 rain, 3 snow. A texture group naming
    // itself, directly or round a loop, gives no picture rather than
    // recurse for ever.
    void Choose(const XmlNode* root, int32_t index, int32_t side, int32_t group, int32_t weather);
    // The chosen item of a clothing type, or null.
    const char* Clothing(const char* type) const;
};
