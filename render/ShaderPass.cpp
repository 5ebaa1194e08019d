/*
 * Turns one RENDER_PASS element into the draw state of a ShaderPass: flags and register images
 * kept in its fields, a texture, and a small packet of GS register writes. Compile runs
 * CompileElement, which reads the child elements one after another, gathers the writes in a
 * Scratch buffer and lets ClosePacket copy them to aligned memory. A ShaderRegisterState is
 * carried from pass to pass and remembers which registers were moved off their defaults, so a pass
 * that does not set such a register writes its default back. Passes sharing a state therefore
 * depend on the order they are compiled in. CompileRestore makes a pass holding just those
 * restores, for when no further element would do it.
 */
#include "render/ShaderPass.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/CrashScreen.h"
#include "core/MemPool.h"
#include "core/Xml.h"
#include "gfx/BitMap.h"
#include "gfx/TexManager.h"
#include "gfx/Texture.h"
#include "platform/ByteOrder.h"
#include "render/FogParams.h"
#include "render/ResourceFiles.h"
#include "render/Shader.h"

namespace {

constexpr uint32_t kScratchBytes = 16 * 1024;
constexpr const char* kOverrideTexture = "ShaderOverrideTex.pim";
constexpr const char* kOverrideFolder = "\\resources\\";

struct Named {
    const char* text;
    int value;
};

// The value of the first entry equal to the text; `other` for none.
int Lookup(const char* text, const Named* table, size_t n, int other) {
    // The match is exact and case-sensitive. A word not in the table gives `other` without any
    // message, so with the default of 0 a misspelt blend colour acts as "Cs" and a misspelt wrap
    // mode as "Repeat".
    for (size_t i = 0; i < n; ++i)
        if (std::strcmp(text, table[i].text) == 0) return table[i].value;
    return other;
}
// Takes the entry count from the array type, so a table can grow without its callers changing.
template <size_t N>
int Lookup(const char* text, const Named (&table)[N], int other = 0) {
    return Lookup(text, table, N, other);
}

// The position in this table is the number ShaderRendererIndex returns, so inserting or reordering
// names renumbers the renderers after them.
const char* const kRenderers[] = {"None",
                                  "Vu1_TriStrip_PreLit_Scissor_Fog",
                                  "Vu1_TriStrip_PreLit_Tex_BackFace_Fog",
                                  "Vu1_TriStrip_PreLit_Tex_Scissor_Fog",
                                  "Vu1_TriStrip_PreLit_Tex_Scissor_Fog_SphereCulling",
                                  "Vu1_TriStrip_Lit_Tex_Fog",
                                  "Vu1_TriStrip_PreLit_Tex_1stPass_Fog",
                                  "Vu1_TriStrip_PreLit_Tex_2ndPass_ViewNormEnvMap_Fog",
                                  "Vu1_TriStrip_PreLit_Tex_2ndPass_SphereEnvMap_Fog",
                                  "Vu1_TriStrip_PreLit_Tex_2ndPass_PlanarRefMap_Fog",
                                  "Vu1_TriStrip_Lit_Tex_1stPass_Fog",
                                  "Vu1_TriStrip_Lit_Tex_2ndPass_Non_Proc",
                                  "Vu1_TriStrip_Lit_Tex_2ndPass_ViewNormEnvMap_Fog",
                                  "Vu1_TriStrip_Lit_Tex_2ndPass_Shadow",
                                  "Vu1_TriStrip_Lit_Tex_3rdPass_Shine",
                                  "Vu1_TriStrip_PreLit_Tex_Scissor_Layers",
                                  "Vu1_Crowd_TriStrip_PreLit_Tex_Scissor_Fog_SphereCulling"};

// Position is the value here too: "Lit_Rsm" is 5 because five names stand before it.
const char* const kResourceKinds[] = {"Undefined",
                                      "PreLit_Rsm",
                                      "PreLit_Tex_Rsm",
                                      "PreLit_Tex_SuperSample4_Rsm",
                                      "PreLit_Spec_Tex_Rsm",
                                      "Lit_Rsm",
                                      "Lit_Tex_Rsm",
                                      "PreLit_Tex_2Pass_Rsm",
                                      "Lit_Tex_2Pass_Rsm",
                                      "PitchGrass_Rsm",
                                      "PitchGrassPattern_Rsm",
                                      "PitchMarkings_Rsm",
                                      "PitchWear_Rsm",
                                      "GroundReflection_Rsm",
                                      "Ground_Rsm",
                                      "GroundDetail_Rsm",
                                      "CloudShadow_Rsm",
                                      "Shadow_Rsm",
                                      "PreLit_Tex_GoalNet_Rsm",
                                      "PreLit_Tex_Crowd_Rsm"};

const Named kMagFilters[] = {{"Nearest", 0}, {"Linear", 1}};
const Named kMinFilters[] = {{"Nearest", 0},
                             {"Linear", 1},
                             {"Nearest_Mipmap_Nearest", 2},
                             {"Nearest_Mipmap_Linear", 3},
                             {"Linear_Mipmap_Nearest", 4},
                             {"Linear_Mipmap_Linear", 5}};
const Named kTccNames[] = {{"Rgb", 0}, {"Rgba", 1}};
const Named kTfxNames[] = {{"Modulate", 0}, {"Decal", 1}, {"Highlight", 2}, {"Highlight2", 3}};
// The values do not follow the names: "PATH2" is 2 and "PATH3" is 1. An absent or unknown mode
// gives 0, which is neither.
const Named kStreamingModes[] = {{"PATH2", 2}, {"PATH3", 1}};
const Named kWrapModes[] = {{"Repeat", 0}, {"Clamp", 1}, {"Region_Clamp", 2}, {"Region_Repeat", 3}};
const Named kBlendColours[] = {{"Cs", 0}, {"Cd", 1}, {"0", 2}};
const Named kBlendAlphas[] = {{"As", 0}, {"Ad", 1}, {"Fix", 2}};
const Named kAlphaTests[] = {{"Never", 0},        {"Always", 1},  {"Less", 2},    {"LessEqual", 3},
                             {"Equal", 4},        {"GreaterEqual", 5}, {"Greater", 6}, {"NotEqual", 7}};
const Named kAlphaFails[] = {{"Keep", 0}, {"FbOnly", 1}, {"ZbOnly", 2}, {"RgbOnly", 3}};
const Named kPrimTypes[] = {{"Point", 0},          {"Line", 1},         {"Line_Strip", 2}, {"Triangle", 3},
                            {"Triangle_Strip", 4}, {"Triangle_Fan", 5}, {"Sprite", 6}};
const Named kTranslucencyTypes[] = {{"Opaque", kShaderOpaque}, {"SemiTrans", kShaderSemiTrans},
                                    {"FullyTrans", kShaderFullyTrans}};

// One word of a document sets two registers: ztst goes to bits 17 and 18 of the test value, zmsk
// to bit 32 of the depth buffer value, where 1 turns depth writes off.
struct DepthTest {
    const char* text;
    uint64_t ztst;
    uint64_t zmsk;
};
// "Off" keeps the test enabled but lets everything through and writes no depth, the same pair as
// "AlwaysZWriteOff".
const DepthTest kDepthTests[] = {{"Never", 0, 0},           {"Always", 1, 0},
                                 {"GreaterEqual", 2, 0},    {"Greater", 3, 0},
                                 {"AlwaysZWriteOff", 1, 1}, {"GreaterEqualZWriteOff", 2, 1},
                                 {"GreaterZWriteOff", 3, 1}, {"Off", 1, 1}};

// Passes a null element through as null, so a lookup below an optional element needs no check of
// its own.
const XmlNode* Child(const XmlNode* e, const char* name) { return e ? e->SelectSingleNode(name) : nullptr; }

// A fraction written 0.0 to 1.0, stored x 128 and kept to the byte the
// register field holds.
uint64_t Fraction128(float value) {
    // 0.5 gives 64 and 1.0 gives 128; the fraction is floored, so 0.999 gives 127.
    const float scaled = std::floor(value * 128.0f);
    if (!(scaled > 0.0f)) return 0;  // negative, or not a number
    // The cap is tested before the cast: 2.0 scales to 256, which would otherwise spill into the
    // bits of the next field when the caller shifts it into place.
    return scaled >= 255.0f ? 255 : static_cast<uint64_t>(scaled);
}

// The packet being built: a 16 KB scratch buffer written from quadword 2.
struct Scratch {
    uint8_t bytes[kScratchBytes];
    uint32_t writes = 0;
    // Each write takes one quadword, value in the low eight bytes and register number in the high
    // eight. The first 32 bytes stay free for the head, which ClosePacket can fill only once the
    // number of writes is known.
    void Write(uint64_t reg, uint64_t value) {
        uint8_t* at = bytes + 32 + 16 * writes;
        platform::WriteU64LE(at, value);
        platform::WriteU64LE(at + 8, reg);
        ++writes;
    }
};

}  // namespace

// An unknown name gives the table size, 17, one past the last valid index, so callers can tell it
// from "None", which is 0.
uint8_t ShaderRendererIndex(const char* name) {
    for (size_t i = 0; i < std::size(kRenderers); ++i)
        if (std::strcmp(name, kRenderers[i]) == 0) return static_cast<uint8_t>(i);
    return static_cast<uint8_t>(std::size(kRenderers));
}

// Works as ShaderRendererIndex does: an unknown name gives 20, one past the last kind, and not
// "Undefined".
uint16_t ShaderResourceKindIndex(const char* name) {
    for (size_t i = 0; i < std::size(kResourceKinds); ++i)
        if (std::strcmp(name, kResourceKinds[i]) == 0) return static_cast<uint16_t>(i);
    return static_cast<uint16_t>(std::size(kResourceKinds));
}

// ---------------------------------------------------------------- register state

ShaderRegisterState::ShaderRegisterState() {
    // Only the three kUnchanged entries, clamp, alpha and FBA, can ever ask for a restore. The
    // kNotTracked ones take values through Set but never become kChanged.
    const Entry table[kEntries] = {
        {kNotTracked, 1, 0x06, 0, 0},        {kNotTracked, 1, 0x14, 0, 0}, {kNotTracked, 1, 0x34, 0, 0},
        {kNotTracked, 1, 0x36, 0, 0},        {kNotTracked, 1, 0x3B, 0, 0}, {kUnchanged, 1, kGsRegClamp1, 0, 0},
        {kUnchanged, 1, kGsRegAlpha1, kDefaultAlpha1, kDefaultAlpha1}, {kUnchanged, 1, kGsRegFba1, 0, 0}};
    std::copy(std::begin(table), std::end(table), m_entries);
}

// The state is built on the first call and lives until the program ends, so what one shader's
// passes leave changed is still recorded when the next one compiles against it.
ShaderRegisterState& ShaderRegisterState::Shared() {
    static ShaderRegisterState state;
    return state;
}

// Puts back values and pass numbers but not the state field: an entry marked kChanged is still
// owed a restore afterwards, and counts as last set by pass 1.
void ShaderRegisterState::Reset() {
    for (Entry& e : m_entries) {
        e.value = e.defaultValue;
        e.pass = 1;
    }
}

// Records a register the pass has written itself. A register outside the table is ignored, and
// writing the default value still marks the entry changed.
void ShaderRegisterState::Set(int pass, uint64_t reg, uint64_t value) {
    for (Entry& e : m_entries)
        if (e.reg == reg) {
            // Only the low byte of the pass number is kept, while NextPendingRestore compares the
            // whole number, so passes have to be numbered 0 to 255 to match.
            e.pass = static_cast<int16_t>(pass & 0xFF);
            e.value = value;
            if (e.state == kUnchanged) e.state = kChanged;
            return;
        }
}

// Hands out one owed restore per call and moves m_cursor past it, so a walk must begin with
// Rewind, as WritePendingRestores does. Returning an entry also marks it restored: the caller has
// to write it, since it will not be offered again.
bool ShaderRegisterState::NextPendingRestore(int pass, uint64_t* reg, uint64_t* defaultValue) {
    while (m_cursor < kEntries) {
        Entry& e = m_entries[m_cursor++];
        // A register this pass set itself is skipped, or its default would be written after the
        // new value in the same packet. With clamp set in pass 1 and again in pass 2, pass 2
        // restores nothing and pass 3 puts the default back.
        if (e.state == kChanged && e.pass != pass) {
            e.value = e.defaultValue;
            e.state = kUnchanged;
            e.pass = static_cast<int16_t>(pass);
            *reg = e.reg;
            *defaultValue = e.defaultValue;
            return true;
        }
    }
    return false;
}

// While this is false, some register is still off its default record and a later pass, or
// CompileRestore, has to put it back.
bool ShaderRegisterState::IsClean() const {
    return std::none_of(std::begin(m_entries), std::end(m_entries),
                        [](const Entry& e) { return e.state == kChanged; });
}

// ---------------------------------------------------------------- passes

ShaderPass::~ShaderPass() { Free(packet); }

// Past the 32 byte head, write i has its value at 32 + 16 * i and its register eight bytes later.
// A packet must exist and i must be below packetQwords - 2.
uint64_t ShaderPass::WriteRegister(uint32_t i) const { return platform::ReadU64LE(packet + 40 + 16 * i); }
uint64_t ShaderPass::WriteValue(uint32_t i) const { return platform::ReadU64LE(packet + 32 + 16 * i); }

// Does not come back: the compile code uses a pointer straight after the check that calls this.
// Details over 255 characters are cut, and a pass without an owner shows "?" for both names.
void ShaderPass::Fail(const char* format, ...) const {
    char detail[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(detail, sizeof detail, format, args);
    va_end(args);
    FatalErrorf("%s: shader %s: %s", owner ? owner->document.c_str() : "?", owner ? owner->name.c_str() : "?",
                detail);
}

namespace {

// Builds the packet's head and keeps it when it has any write.
void ClosePacket(ShaderPass& pass, Scratch& s) {
    // A pass that changes no register gets no packet at all; its packet fields keep their initial
    // values.
    if (s.writes == 0) return;
    // For three writes n is 4, the packet is 80 bytes, the allocation is rounded up to 128 and
    // packetQwords becomes 5.
    const uint32_t n = s.writes + 1;  // quadwords after the first
    platform::WriteU64LE(s.bytes, 0);
    platform::WriteU32LE(s.bytes + 8, 0x11000000u);
    platform::WriteU32LE(s.bytes + 12, 0x50000000u + n);
    // The low bits carry the number of writes, so the head has to be written after the last
    // Scratch::Write.
    platform::WriteU64LE(s.bytes + 16, uint64_t(s.writes) | uint64_t(1) << 60);
    platform::WriteU64LE(s.bytes + 24, 0xE);
    const uint32_t bytes = (n + 1) * 16;
    pass.packet = static_cast<uint8_t*>(MallocAligned(64, (bytes + 63) & ~63u));
    // Clears the padding between the end of the data and the 64 byte boundary, which the copy
    // below does not reach.
    std::memset(pass.packet, 0, (bytes + 63) & ~63u);
    std::memcpy(pass.packet, s.bytes, bytes);
    pass.packetQwords = static_cast<uint8_t>(n + 1);
}

void WritePendingRestores(ShaderRegisterState& state, int p, Scratch& s) {
    state.Rewind();
    uint64_t reg = 0, value = 0;
    while (state.NextPendingRestore(p, &reg, &value)) s.Write(reg, value);
}

}  // namespace

ShaderPass* ShaderPass::Compile(Shader* owner, const XmlNode* element, const char* textureDir,
                                ShaderRegisterState& state, int passIndex, const char* textureName) {
    ShaderPass* pass = new ShaderPass;
    // The owner is set before compiling because Fail takes the document and shader names from it
    // and NeedsTestState reads its translucency.
    pass->owner = owner;
    pass->CompileElement(element, textureDir, state, passIndex, textureName);
    return pass;
}

// Reads no element, so apart from the restores the pass keeps its initial fields. Its passIndex
// must differ from that of the pass that made the changes, or NextPendingRestore skips them.
ShaderPass* ShaderPass::CompileRestore(Shader* owner, ShaderRegisterState& state, int passIndex) {
    ShaderPass* pass = new ShaderPass;
    pass->owner = owner;
    auto scratch = std::make_unique<Scratch>();
    WritePendingRestores(state, passIndex, *scratch);
    ClosePacket(*pass, *scratch);
    pass->needsTestState = NeedsTestState(*pass);
    return pass;
}

void ShaderPass::CompileElement(const XmlNode* element, const char* textureDir, ShaderRegisterState& state, int p,
                                const char* textureName) {
    // Kept on the heap because the buffer is 16 KB.
    auto scratch = std::make_unique<Scratch>();
    Scratch& s = *scratch;
    if (const XmlNode* r = Child(element, "RENDERER")) renderer = ShaderRendererIndex(r->NodeValue());

    if (const XmlNode* t = Child(element, "TEXTURE")) LoadPassTexture(t, textureDir, textureName);

    if (const XmlNode* clamp = Child(element, "CLAMP")) {
        const XmlNode* wmsNode = Child(clamp, "WMS");
        const XmlNode* wmtNode = Child(clamp, "WMT");
        const uint64_t wms = wmsNode ? uint64_t(Lookup(wmsNode->NodeValue(), kWrapModes)) : 0;
        const uint64_t wmt = wmtNode ? uint64_t(Lookup(wmtNode->NodeValue(), kWrapModes)) : 0;
        // Bounds are required only for the two region modes and are cut to ten bits.
        // "Region_Clamp" across with MIN_U 0 and MAX_U 63, and "Repeat" down, gives 2 | 63 << 14 =
        // 0xFC002.
        auto bound = [&](const char* name) -> uint64_t {
            const XmlNode* b = Child(clamp, name);
            if (b == nullptr) Fail("RENDER_PASS %d: CLAMP with a region mode has no %s", p, name);
            return uint64_t(b->NodeIntValue()) & 0x3FF;
        };
        uint64_t value = wms | wmt << 2;
        if (wms >= 2) value |= bound("MIN_U") << 4 | bound("MAX_U") << 14;
        if (wmt >= 2) value |= bound("MIN_V") << 24 | bound("MAX_V") << 34;
        s.Write(kGsRegClamp1, value);
        // Recording the write keeps WritePendingRestores from undoing it at the end of this pass
        // and makes a later pass restore it.
        state.Set(p, kGsRegClamp1, value);
    }

    if (const XmlNode* blend = Child(element, "ALPHA_BLEND")) {
        const XmlNode* formula = Child(blend, "FORMULA");
        if (formula == nullptr) Fail("RENDER_PASS %d: ALPHA_BLEND has no FORMULA", p);
        char a[4] = {}, b[4] = {}, c[4] = {}, d[4] = {};
        // The name left of the equals sign is read and dropped. Names need spaces around them,
        // since %3s would take a following sign into the name.
        if (std::sscanf(formula->NodeValue(), "%*s = (( %3s - %3s ) * %3s ) + %3s", a, b, c, d) != 4)
            Fail("RENDER_PASS %d: FORMULA \"%s\" is not of the form \"Cv = (( A - B ) * C ) + D\"", p,
                 formula->NodeValue());
        const uint64_t cSel = uint64_t(Lookup(c, kBlendAlphas));
        uint64_t fix = 0;
        // FIX counts only when the third term is "Fix"; left out it is 0x40, one half.
        if (cSel == 2) {
            const XmlNode* fixNode = Child(blend, "FIX");
            fix = fixNode ? Fraction128(fixNode->NodeFloatValue()) : 0x40;
        }
        // "Cv = (( Cs - Cd ) * As ) + Cd" gives 0 | 1 << 2 | 0 << 4 | 1 << 6 = 0x44.
        const uint64_t value = uint64_t(Lookup(a, kBlendColours)) | uint64_t(Lookup(b, kBlendColours)) << 2 |
                               cSel << 4 | uint64_t(Lookup(d, kBlendColours)) << 6 | fix << 32;
        s.Write(kGsRegAlpha1, value);
        state.Set(p, kGsRegAlpha1, value);
    }

    if (const XmlNode* cue = Child(element, "DEPTH_CUE")) {
        if (const XmlNode* far = Child(cue, "FAR_COLOUR")) {
            float rgb[4] = {};
            if (std::sscanf(far->NodeValue(), "%f, %f, %f, %f", &rgb[0], &rgb[1], &rgb[2], &rgb[3]) < 3)
                Fail("RENDER_PASS %d: FAR_COLOUR \"%s\" is not three numbers", p, far->NodeValue());
            uint64_t fogcol = 0;
            // Red goes to the lowest byte: "1.0, 0.5, 0.0" gives 0x007FFF. Components have to lie
            // between 0.0 and 1.0; a fourth number is accepted and not used.
            for (int i = 0; i < 3; ++i) fogcol |= uint64_t(uint8_t(int(rgb[i] * 255.0f))) << (8 * i);
            // Not recorded in the register state, so this pass leaves no fog colour restore
            // behind.
            s.Write(kGsRegFogcol, fogcol);
            depthCue = 1;
        }
    }

    if (const XmlNode* fba = Child(element, "FBA")) {
        const uint64_t value = std::strcmp(fba->NodeValue(), "On") == 0 ? 1 : 0;
        s.Write(kGsRegFba1, value);
        state.Set(p, kGsRegFba1, value);
    }

    if (const XmlNode* flat = Child(element, "FLAT_COLOUR")) {
        // The fourth number is optional and stays 128 when left out.
        int c[4] = {0, 0, 0, 128};
        if (std::sscanf(flat->NodeValue(), "%d, %d, %d, %d", &c[0], &c[1], &c[2], &c[3]) < 3)
            Fail("RENDER_PASS %d: FLAT_COLOUR \"%s\" is not three or four numbers", p, flat->NodeValue());
        for (int i = 0; i < 4; ++i) flatColour[i] = static_cast<uint8_t>(std::clamp(c[i], 0, 255));
    }

    if (const XmlNode* at = Child(element, "ALPHA_TEST")) {
        const XmlNode* st = Child(at, "STATE");
        if (st == nullptr) Fail("RENDER_PASS %d: ALPHA_TEST has no STATE", p);
        // Clears the whole alpha test field, bits 0 to 13, so "Off" leaves it zero and "On" starts
        // afresh.
        test &= ~uint64_t(0x3FFF);
        if (std::strcmp(st->NodeValue(), "On") == 0) {
            const XmlNode* atst = Child(at, "ATST");
            const XmlNode* aref = Child(at, "AREF");
            const XmlNode* afail = Child(at, "AFAIL");
            if (!atst || !aref || !afail) Fail("RENDER_PASS %d: ALPHA_TEST \"On\" needs ATST, AREF and AFAIL", p);
            // "GreaterEqual" with AREF 0.5 and "Keep" gives 1 | 5 << 1 | 64 << 4 | 0 << 12 =
            // 0x40B.
            test |= 1 | uint64_t(Lookup(atst->NodeValue(), kAlphaTests)) << 1 |
                    Fraction128(aref->NodeFloatValue()) << 4 | uint64_t(Lookup(afail->NodeValue(), kAlphaFails)) << 12;
        }
        // Set for "Off" as well: an explicit "Off" is also a test state the pass asks for. The
        // destination alpha test below is marked only when "On".
        alphaTestSet = 1;
    }

    if (const XmlNode* dat = Child(element, "DEST_ALPHA_TEST")) {
        const XmlNode* st = Child(dat, "STATE");
        if (st == nullptr) Fail("RENDER_PASS %d: DEST_ALPHA_TEST has no STATE", p);
        test &= ~uint64_t(0xC000);
        if (std::strcmp(st->NodeValue(), "On") == 0) {
            const XmlNode* mode = Child(dat, "MODE");
            if (mode == nullptr) Fail("RENDER_PASS %d: DEST_ALPHA_TEST \"On\" has no MODE", p);
            test |= uint64_t(1) << 14 | uint64_t(std::strcmp(mode->NodeValue(), "Pass1") == 0 ? 1 : 0) << 15;
            destAlphaTestSet = 1;
        }
    }

    if (const XmlNode* dt = Child(element, "DEPTH_TEST")) {
        // The enable bit is set whatever the word is; an unknown word adds nothing more and leaves
        // depthTestSet alone. "GreaterEqualZWriteOff" adds 2 << 17, making 0x50000 with the enable
        // bit, and sets bit 32 of zbuf.
        test |= uint64_t(1) << 16;
        for (const DepthTest& entry : kDepthTests)
            if (std::strcmp(dt->NodeValue(), entry.text) == 0) {
                test |= entry.ztst << 17;
                zbuf |= entry.zmsk << 32;
                depthTestSet = 1;
                break;
            }
    }

    if (const XmlNode* mask = Child(element, "FRAME_BUFFER_MASK")) {
        unsigned m[4] = {};
        if (std::sscanf(mask->NodeValue(), "%x, %x, %x, %x", &m[0], &m[1], &m[2], &m[3]) != 4)
            Fail("RENDER_PASS %d: FRAME_BUFFER_MASK \"%s\" is not four bytes", p, mask->NodeValue());
        // Four hexadecimal bytes, the first in the lowest place: "0, 0, 0, ff" gives 0xFF000000.
        frameMask = (m[0] & 0xFF) | (m[1] & 0xFF) << 8 | (m[2] & 0xFF) << 16 | (m[3] & 0xFFu) << 24;
        frameMaskSet = 1;
    }

    if (const XmlNode* prim = Child(element, "PRIM_FLAGS")) {
        auto text = [&](const char* name) -> const char* {
            const XmlNode* n = Child(prim, name);
            return n ? n->NodeValue() : nullptr;
        };
        // Two kinds of default: these flags are on unless the document says otherwise, while those
        // read by onlyWhen are off unless it names the exact word.
        auto onWhenAbsent = [&](const char* name, const char* on) {
            const char* t = text(name);
            return t == nullptr || std::strcmp(t, on) == 0;
        };
        auto onlyWhen = [&](const char* name, const char* on) {
            const char* t = text(name);
            return t != nullptr && std::strcmp(t, on) == 0;
        };
        // An empty PRIM_FLAGS in pass 1 gives a triangle strip with shading, texture, fog and
        // blending: 4 + 8 + 16 + 32 + 64 = 0x7C.
        uint16_t f = static_cast<uint16_t>(text("PRIM") ? Lookup(text("PRIM"), kPrimTypes) : 4);
        if (onWhenAbsent("IIP", "Gouraud_Shading")) f |= 1 << 3;
        if (onWhenAbsent("TME", "On")) f |= 1 << 4;
        if (onWhenAbsent("FGE", "On")) f |= 1 << 5;
        if (onWhenAbsent("ABE", "On")) f |= 1 << 6;
        if (onlyWhen("AA1", "On")) f |= 1 << 7;
        if (onlyWhen("FST", "UV")) f |= 1 << 8;
        if (onlyWhen("DRAW_CONTEXT", "Context2")) f |= 1 << 9;
        // Later passes draw over the first: they always blend.
        if (p != 1) f = static_cast<uint16_t>((f & ~(1 << 7)) | 1 << 6);
        primFlags = f;
    }

    // Has to follow every state.Set above, so that only registers this pass left alone are
    // restored, and come before ClosePacket, which fixes the number of writes.
    WritePendingRestores(state, p, s);
    ClosePacket(*this, s);
    needsTestState = NeedsTestState(*this);
}

void ShaderPass::LoadPassTexture(const XmlNode* t, const char* textureDir, const char* textureName) {
    using namespace texreg;
    uint64_t tex1 = 0;
    if (const XmlNode* filter = Child(t, "FILTER")) {
        const XmlNode* mag = Child(filter, "MAG_FILTER");
        const XmlNode* min = Child(filter, "MIN_FILTER");
        const XmlNode* l = Child(filter, "L");
        const XmlNode* k = Child(filter, "K");
        tex1 = Put(tex1, mag ? uint64_t(Lookup(mag->NodeValue(), kMagFilters)) : 0, kMmag, 1);
        tex1 = Put(tex1, min ? uint64_t(Lookup(min->NodeValue(), kMinFilters)) : 0, kMmin, 3);
        tex1 = Put(tex1, l ? uint64_t(l->NodeIntValue()) : 0, kL, 2);
        // K is kept in sixteenths: -2.5 becomes -40. The default -176 is -11.0, and the cast
        // through int64_t keeps the sign bits, giving 0xF50 in twelve bits.
        const int kFixed = k ? int(k->NodeFloatValue() * 16.0f) : -176;
        tex1 = Put(tex1, uint64_t(int64_t(kFixed)), kK, 12);
    } else {
        // No FILTER at all means linear magnification and "Linear_Mipmap_Nearest", whereas a
        // FILTER element without its children means "Nearest" for both.
        tex1 = Put(Put(Put(0, 1, kMmag, 1), 4, kMmin, 3), uint64_t(int64_t(-176)), kK, 12);
    }
    const XmlNode* tcc = Child(t, "TCC");
    const XmlNode* tfx = Child(t, "TFX");
    uint64_t tex0 = Put(0, tcc ? uint64_t(Lookup(tcc->NodeValue(), kTccNames)) : 1, kTcc, 1);
    tex0 = Put(tex0, tfx ? uint64_t(Lookup(tfx->NodeValue(), kTfxNames)) : 0, kTfx, 2);
    attribs = ShaderTexEnvAttribs{tex1, tex0};

    std::string file;  // the path below the texture directory
    const XmlNode* loadFile = Child(t, "LOAD_FILE");
    // A file named in the document wins over the name handed in by the caller.
    if (loadFile != nullptr) {
        file = loadFile->NodeValue();
    } else if (textureName != nullptr) {
        file = textureName;
    } else {
        Fail("TEXTURE has neither LOAD_FILE nor a texture name given");
    }
    const size_t slash = file.find_last_of("/\\");
    // Textures are registered under the bare file name while the path keeps its folders, so two
    // files of the same name in different folders count as one texture.
    std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    if (name.empty()) Fail("TEXTURE file \"%s\" names no file", file.c_str());
    if (name.size() > 63) Fail("texture name \"%s\" is longer than 63 characters", name.c_str());
    const XmlNode* mode = Child(t, "STREAMING_MODE");
    int streaming = mode ? Lookup(mode->NodeValue(), kStreamingModes) : 0;
    std::string path;
    // A leading plus sign drops the given name: such passes all share the one override texture,
    // with the streaming value "PATH3" has.
    if (name[0] == '+') {
        name = kOverrideTexture;
        path = std::string(kOverrideFolder) + "/" + name;
        streaming = 1;
    } else {
        path = std::string(textureDir) + "/" + file;
    }
    const auto cls = static_cast<Texture::StreamingClassification>(streaming);
    int id = TexManager::GetTexId(name.c_str());
    // Only the first pass to name a texture loads the image and fixes its streaming class. Later
    // ones look for a variant with the same filter and environment bits and add one if there is
    // none, so their STREAMING_MODE has no effect.
    if (id < 0) {
        // A resource document's preloads serve its meshes' textures too.
        bool owns = true;
        int size = 0;
        void* image = LoadResourceData(path.c_str(), &owns, &size);
        BitMap* bitmap = new BitMap(owns);
        bitmap->InitPim(image, static_cast<uint32_t>(size), path.c_str());
        id = TexManager::AddTex(bitmap, name.c_str(), cls, cls, &attribs, true);
        texture = TexManager::GetTexture(id);
    } else {
        texture = TexManager::FindTexVariant(id, attribs);
        if (texture == nullptr) texture = TexManager::AddTexVariant(id, attribs);
    }
    if (texture == nullptr) Fail("texture %s could not be registered", name.c_str());
    const XmlNode* context = Child(t, "STREAMING_CONTEXT");
    // A texture can be shared between passes, so once it is put in context 1 a pass without
    // "CONTEXT2" does not move it back.
    if (texture->m_drawContext != 1)
        texture->m_drawContext = context && std::strcmp(context->NodeValue(), "CONTEXT2") == 0 ? 1 : 0;
}

// A TRANSLUCENCY element overrides the texture, even when it has no TYPE and gives 0. Several TYPE
// children are combined, and an unknown word adds no flag. Without the element the answer comes
// from the texture, so the pass must be compiled first.
uint8_t ShaderPass::ReadTranslucency(const ShaderPass& pass, const XmlNode* element) {
    if (const XmlNode* tr = Child(element, "TRANSLUCENCY")) {
        uint8_t flags = 0;
        for (const XmlNode* n = tr->FirstChild(); n != nullptr; n = n->NextSibling())
            if (std::strcmp(n->NodeName(), "TYPE") == 0)
                flags |= static_cast<uint8_t>(Lookup(n->NodeValue(), kTranslucencyTypes));
        return flags;
    }
    if (pass.texture != nullptr) return pass.texture->Source().translucency;
    return kShaderOpaque;
}

bool ShaderPass::NeedsTestState(const ShaderPass& pass) {
    const uint8_t both = kShaderOpaque | kShaderSemiTrans;
    // A shader with both opaque and semi-transparent parts needs test state even if the pass sets
    // no test. The answer holds for the owner's translucency at the time of the call and has to be
    // taken again if that changes.
    if (pass.owner != nullptr && (pass.owner->translucency & both) == both) return true;
    return pass.alphaTestSet || pass.destAlphaTestSet || pass.depthTestSet;
}
