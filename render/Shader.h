#pragma once
// Shaders: a named, pre-compiled description of how a drawable's triangles
// reach the graphics chip, made of stages of passes (render/ShaderPass.h).
// The shader manager (render/ShaderManager.h) builds them from shader
// documents and gives each its sort id; renderers draw the passes of the
// current stage and then its restore pass.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/ShaderPass.h"

class ShaderStage {
public:
    std::vector<std::unique_ptr<ShaderPass>> passes;  // pass 1 first
    std::unique_ptr<ShaderPass> restorePass;          // none when the stage leaves nothing changed
};

class ShaderBase {
public:
    virtual ~ShaderBase() = default;
};

class Shader : public ShaderBase {
public:
    Shader() = default;
    ~Shader() override;
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    // The pass at position k counting across every stage; null past the end.
    ShaderPass* PassAt(int k) const;
    int PassCount() const;
    ShaderPass* FirstPass() const { return PassAt(0); }
    ShaderStage* CurrentStage() const {
        return currentStage < stages.size() ? stages[currentStage].get() : nullptr;
    }

    std::string name;
    int16_t sortId = 0;
    int16_t group = 0;
    uint16_t number = 0;
    uint8_t translucency = 0;
    uint16_t resourceKind = 0;
    std::vector<std::unique_ptr<ShaderStage>> stages;
    size_t currentStage = 0;
    size_t currentPass = 0;
    // The document it was read from, for messages.
    std::string document;
};
