/*
 * Puts a difficulty's reflective metal on a trophy mesh: the difficulty picks a shader name and a
 * base texture from two parallel tables, and the shader obtained for them replaces the one on the
 * mesh's two-pass renderers.
 */
#include "render/Trophy.h"

#include <string>
#include <vector>

#include "gfx/Texture.h"
#include "render/RigidMesh.h"
#include "render/Rsm.h"
#include "render/Shader.h"
#include "render/ShaderManager.h"

namespace {
const char* const kShaders[Trophy::kDifficulties] = {"Reflective_Trophy_Bronze", "Reflective_Trophy_Silver",
                                                     "Reflective_Trophy_Gold", "Reflective_Trophy_Platinum"};
// Indexed like kShaders, so entry n of both tables must belong to the same difficulty.
const char* const kTextures[Trophy::kDifficulties] = {"TrophyAm.pim", "TrophyPro.pim", "TrophyWorld.pim",
                                                      "TrophyMaster.pim"};
}  // namespace

const char* Trophy::ShaderName(int32_t difficulty) {
    return difficulty >= 0 && difficulty < kDifficulties ? kShaders[difficulty] : nullptr;
}

const char* Trophy::TextureName(int32_t difficulty) {
    return difficulty >= 0 && difficulty < kDifficulties ? kTextures[difficulty] : nullptr;
}

Shader* Trophy::OverrideShader(RigidMesh& mesh, int32_t difficulty) {
    const char* name = ShaderName(difficulty);
    // The null test also covers TextureName below, which has the same range check, so no null name
    // reaches ObtainShader.
    if (name == nullptr || !ShaderManager::IsDefinition(name)) return nullptr;
    Shader* shader = ShaderManager::ObtainShader(name, kDirectory, {TextureName(difficulty), kEnvironmentMap}, 0);
    for (int i = 0; i < shader->PassCount(); ++i)
        if (ShaderPass* pass = shader->PassAt(i); pass != nullptr && pass->texture != nullptr)
            pass->texture->m_ringClass = 1;
    // Renderers of other classes fail the cast and keep their shader.
    for (Renderer* r : mesh.Renderers())
        if (auto* twoPass = dynamic_cast<PreLitTex2PassRsm*>(r)) twoPass->SetShader(shader);
    return shader;
}
