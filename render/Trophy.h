#pragma once
// The trophies' reflective shaders: a trophy won at a difficulty is drawn
// with that difficulty's metal ("Reflective_Trophy_Bronze", "_Silver",
// "_Gold", "_Platinum" over "TrophyAm.pim" … "TrophyMaster.pim") and the
// shared environment map "TrophyEnvMap.pim", both read from
// "resources/trophies/models/" and streamed through the second ring.
#include <cstdint>

class RigidMesh;
class Shader;

class Trophy {
public:
    static constexpr int kDifficulties = 4;

    // The difficulty's shader, obtained for its two textures, on every
    // two-pass renderer of the mesh; both textures take ring class 1.
    // Returns the shader, or null for a difficulty outside 0 to 3 (the mesh
    // keeps its own) or when the definition is not loaded.
    static Shader* OverrideShader(RigidMesh& mesh, int32_t difficulty);
    static const char* ShaderName(int32_t difficulty);
    static const char* TextureName(int32_t difficulty);
    static constexpr const char* kEnvironmentMap = "TrophyEnvMap.pim";
    static constexpr const char* kDirectory = "resources\\trophies\\models\\";
};
