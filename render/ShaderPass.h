#pragma once
// Shader passes: one RENDER_PASS element of a shader document compiled once,
// at load, into what a renderer draws it with: a ready-to-send packet of GS
// register writes (clamping, blending, fog colour, alpha correction), the
// sampled texture with the filtering the pass asks for, the primitive flags,
// the vector-unit renderer, the test bits, the frame mask and a flat colour.
//
// A pass may leave registers changed that the next pass or the next shader
// expects at their defaults, so every compilation goes through one shared
// register-state list: each packet also puts back what an earlier pass
// changed, and whatever the stage's last pass leaves changed goes into the
// stage's restore pass.
//
// The packet (64-byte aligned, in the arena so the DMA can read it):
//   quadword 0  unused word, VIF FLUSH, VIF DIRECT (quadwords that follow)
//   quadword 1  GIF tag: NLOOP = writes, packed, one A+D register
//   then        one {value, register} per write
// It has no end-of-packet: the draw-time state closes the GIF packet.
//
// Shader documents are ours: a pass that lacks a required element, or has
// one out of its form, stops the program naming the document and the shader.
#include <cstdint>

#include "gfx/TexEnv.h"

class Shader;
class Texture;
class XmlNode;

enum ShaderTranslucency : uint8_t { kShaderOpaque = 1, kShaderSemiTrans = 2, kShaderFullyTrans = 4 };

// GS register addresses the passes write.
constexpr uint64_t kGsRegClamp1 = 0x08, kGsRegAlpha1 = 0x42, kGsRegFba1 = 0x4A, kGsRegTest1 = 0x47,
                   kGsRegZbuf1 = 0x4E, kGsRegFrame1 = 0x4C;
constexpr uint64_t kDefaultAlpha1 = 0x4000000044ull;  // (Cs - Cd) * As + Cd, FIX 0x40

class ShaderRegisterState {
public:
    enum : int16_t { kUnchanged = 0, kChanged = 1, kNotTracked = 2 };
    struct Entry {
        int16_t state;
        int16_t pass;
        uint64_t reg;
        uint64_t value;
        uint64_t defaultValue;
    };
    static constexpr int kEntries = 8;

    ShaderRegisterState();
    ShaderRegisterState(const ShaderRegisterState&) = default;
    ShaderRegisterState& operator=(const ShaderRegisterState&) = default;

    // The list every compilation shares.
    static ShaderRegisterState& Shared();

    // Values back to their defaults, pass indices to 1; states stay.
    void Reset();
    // A register's entry takes the pass (low 8 bits) and value; unchanged
    // becomes changed. Registers not in the list are ignored.
    void Set(int pass, uint64_t reg, uint64_t value);
    void Rewind() { m_cursor = 0; }
    // From the cursor on, the first changed entry set by another pass: it is
    // put back to its default (unchanged, owned by this pass) and returned.
    bool NextPendingRestore(int pass, uint64_t* reg, uint64_t* defaultValue);
    bool IsClean() const;
    const Entry& At(int i) const { return m_entries[i]; }

private:
    Entry m_entries[kEntries];
    int m_cursor = 0;
};

class ShaderPass {
public:
    ShaderPass() = default;
    ~ShaderPass();
    ShaderPass(const ShaderPass&) = delete;
    ShaderPass& operator=(const ShaderPass&) = delete;

    // Compiles a RENDER_PASS element as pass `passIndex` (1-based within its
    // stage). textureName stands in for LOAD_FILE (texture-parameterised
    // shaders); null when none is given.
    static ShaderPass* Compile(Shader* owner, const XmlNode* element, const char* textureDir,
                               ShaderRegisterState& state, int passIndex, const char* textureName);
    // A pass whose packet only puts back the registers still changed.
    static ShaderPass* CompileRestore(Shader* owner, ShaderRegisterState& state, int passIndex);
    // TRANSLUCENCY's TYPE flags; without it the texture image's flags; a pass
    // with neither counts as opaque.
    static uint8_t ReadTranslucency(const ShaderPass& pass, const XmlNode* element);
    static bool NeedsTestState(const ShaderPass& pass);

    // The packet's register writes as {register, value}, for tests and tools.
    uint32_t Writes() const { return packetQwords ? packetQwords - 2u : 0u; }
    uint64_t WriteRegister(uint32_t i) const;
    uint64_t WriteValue(uint32_t i) const;

    Shader* owner = nullptr;
    uint16_t primFlags = 0x7c;
    uint8_t renderer = 0;
    uint8_t packetQwords = 0;
    uint8_t* packet = nullptr;
    Texture* texture = nullptr;
    uint32_t alphaTestSet = 0, destAlphaTestSet = 0, depthTestSet = 0;
    uint64_t test = 0;
    uint64_t zbuf = 0;
    uint8_t flatColour[4] = {};
    uint32_t depthCue = 0;
    uint32_t needsTestState = 0;
    uint32_t frameMaskSet = 0;
    uint32_t frameMask = 0;
    ShaderTexEnvAttribs attribs;

private:
    void CompileElement(const XmlNode* element, const char* textureDir, ShaderRegisterState& state, int p,
                        const char* textureName);
    void LoadPassTexture(const XmlNode* texture, const char* textureDir, const char* textureName);
    [[noreturn]] void Fail(const char* format, ...) const __attribute__((format(printf, 2, 3)));
};

// Index of a RENDERER name (17 for an unknown one) and of a GFX_RESOURCE name
// (20 for an unknown one).
uint8_t ShaderRendererIndex(const char* name);
uint16_t ShaderResourceKindIndex(const char* name);
