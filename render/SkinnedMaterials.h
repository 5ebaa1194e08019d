#pragma once
// What hard- and soft-skinned models share: the material types a part's
// texture name chooses, the three draw priorities, the base name of a mesh
// path, and the VU1 memory both skinned draws fix.
#include <cstdint>
#include <string>

namespace ModelManager {
// Twenty material slots; kNoType (20) is never a material's type.
enum MaterialType : int32_t {
    kFace = 0, kEye = 1, kHair = 2, kTeeth = 3, kTongue = 4, kShirtShorts = 5, kSleeveSocks = 6, kSkin = 7,
    kBoot = 8, kGlove = 9, kName = 10, kNumber = 11, kShortsNumber = 12, kWatch = 13, kShadow = 14, kHat = 15,
    kTrousers = 16, kGlasses = 17, kSmartShirt = 18, kBadge = 19, kNoType = 20,
};
// Held in the top two bits of a word, so that a texture's arena offset OR
// the priority is a material's sort key.
enum DrawPriority : uint32_t { kFirst = 0, kSecond = 0x40000000u, kThird = 0x80000000u };
}  // namespace ModelManager

// The type a texture name chooses (names compared without regard to case).
ModelManager::MaterialType MaterialTypeFromTextureName(const char* name);

// A mesh's name in its path: after the last '/' (or all of it) up to the
// last '.' (or its end).
std::string SkinnedMeshBaseName(const char* path);
bool SameMeshName(const char* a, const char* b);

// Vector unit 1's memory of the skinned draws (quadwords) and their library
// entries.
namespace skin_vu {
constexpr uint32_t kWorld = 1;          // 1-4
constexpr uint32_t kScreen = 5;         // 5-8: world x the camera's drawing matrix
constexpr uint32_t kClip = 9;           // 9-12: world x its clip matrix
constexpr uint32_t kFog = 13;
constexpr uint32_t kBatchStart = 14;    // where the common dispatch sends MSCNT
constexpr uint32_t kLights = 27;        // 27-30 directions, 31-34 colours, 35 ambient
constexpr uint32_t kPalette = 36;       // hard models: up to 26 joints
constexpr uint32_t kClipTable = 140;
constexpr uint32_t kLightTable = 244;
constexpr uint32_t kHardBase = 348, kHardOffset = 167;
constexpr uint32_t kShadowPalette = 30;
constexpr uint32_t kShadowScreenTable = 134, kShadowClipTable = 238;
constexpr uint32_t kShadowBase = 342, kShadowOffset = 167;
constexpr uint32_t kOutputAbove = 334;  // where a batch program writes its output
constexpr uint32_t kMaxJoints = 26;
constexpr uint32_t kMaxHardBatchVertices = 55;
constexpr uint32_t kMaxSoftBatchVertices = 80;
constexpr float kShadowDepthBias = 500.0f;
// Fixed-point units of the vertices.
constexpr float kNormalOne = 4096.0f;
constexpr float kTexCoordOne = 4096.0f;  // 1.12
}  // namespace skin_vu

// Library entries (vector unit 1) and the common dispatch's micro address.
constexpr uint32_t kHardSkinSetupEntry = 26;
constexpr uint32_t kHardSkinBatchEntry = 27;
constexpr uint32_t kShadowSetupEntry = 35;
constexpr uint32_t kShadowBatchEntry = 36;
constexpr uint32_t kSkinDispatchAddress = 73;
// Vector unit 0's skinning entries.
constexpr uint32_t kSoftSkinKernelEntry = 12;
constexpr uint32_t kSoftSkinNarrowA = 13, kSoftSkinNarrowB = 14;
constexpr uint32_t kSoftSkinBlendA = 15, kSoftSkinBlendB = 16;
