/*
 * Turns names into what the skinned models file things under: a texture name into a material type,
 * a mesh path into the base name that meshes are matched by. Types come from ordered tests, the
 * exact table first, then the EYE_ prefix, then the further names, and the first match wins.
 * Nothing here keeps state between calls.
 */
#include "render/SkinnedMaterials.h"

#include <cstring>
#include <strings.h>

using namespace ModelManager;

namespace {

struct Key {
    const char* name;
    MaterialType type;
};

// Whole names are compared, so an entry with an extension matches only with it: "TEETH.pim" is
// found, "TEETH" is not.
constexpr Key kExact[] = {
    {"FACE", kFace},       {"EYE", kEye},           {"HAIR", kHair},           {"TEETH.pim", kTeeth},
    {"TONGUE", kTongue},   {"SHIRT_SHORTS", kShirtShorts}, {"SLEEVE_SOCKS", kSleeveSocks}, {"SKIN", kSkin},
    {"BOOT", kBoot},       {"GLOVE", kGlove},       {"NAME", kName},           {"NUMBER", kNumber},
    {"SHORTS_NUMBER", kShortsNumber}, {"WATCH", kWatch}, {"SHADOW", kShadow}, {"HAT", kHat},
    {"TROUSERS", kTrousers}, {"GLASSES.pim", kGlasses}, {"SMART_SHIRT", kSmartShirt}, {"BADGE", kBadge},
};

// The further names, tested in this order after the exact table.
constexpr Key kFurther[] = {
    {"PLAYER_HEAD_EYE.PIM", kEye}, {"verylow.pim", kShirtShorts}, {"TORSO", kShirtShorts},
    {"A_HAIR.PIM", kFace}, {"PLAYER_HEAD_FACE.PIM", kFace}, {"FACE_LABEL.pim", kFace}, {"B_ALPHA.pim", kHair},
    {"BEANIE", kHat}, {"CAP", kHat}, {"HAT.pim", kHat}, {"W_M_SKIN", kSkin}, {"SLEEVES", kSleeveSocks},
    {"TRAINERS", kBoot}, {"SHOES", kBoot}, {"POLO_SHIRT", kSmartShirt}, {"MANAGER_PUFFER", kSmartShirt},
    {"SUIT_JACKET", kSmartShirt}, {"TRACKSUIT_TOP.pim", kSmartShirt}, {"CROWD_PUFFER", kSmartShirt},
    {"FLEECE", kSmartShirt}, {"SUB.pim", kSmartShirt}, {"JACKET", kSmartShirt}, {"PARAMEDIC_TOP", kSmartShirt},
    {"T_SHIRT.pim", kSmartShirt}, {"TRACKSUIT_BOTTOMS", kTrousers}, {"JEANS", kTrousers},
    {"PARAMEDIC_BOTTOMS", kTrousers}, {"SHORTS 155x155.pim", kTrousers}, {"LOGO_00.pim", kBadge},
};

}  // namespace

MaterialType MaterialTypeFromTextureName(const char* name) {
    if (name == nullptr) return kNoType;
    for (const Key& k : kExact)
        if (strcasecmp(name, k.name) == 0) return k.type;
    if (strncasecmp(name, "EYE_", 4) == 0) return kEye;
    for (const Key& k : kFurther)
        if (strcasecmp(name, k.name) == 0) return k.type;
    return kNoType;
}

// The dot is looked for only after the last slash, so a dot in a folder name cuts nothing:
// "a.b/kit.v2.ssm" gives "kit.v2" and "a.b/kit" gives "kit". A null path gives an empty name.
std::string SkinnedMeshBaseName(const char* path) {
    if (path == nullptr) return {};
    const char* slash = std::strrchr(path, '/');
    const char* from = slash != nullptr ? slash + 1 : path;
    const char* dot = std::strrchr(from, '.');
    return std::string(from, dot != nullptr ? size_t(dot - from) : std::strlen(from));
}

// Neither name may be null, as strcasecmp reads both.
bool SameMeshName(const char* a, const char* b) { return strcasecmp(a, b) == 0; }
