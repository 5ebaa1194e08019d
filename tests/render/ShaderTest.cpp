/*
 * Builds shaders from short XML texts and checks them from parsing to pixels. A text is compiled
 * to a binary document, loaded by ShaderManager into shaders with stages and passes, and then
 * either inspected field by field or written into a DrawList and read back as DMA, VIF and GIF
 * words. The last test sends such a list to the emulated chip and compares the picture with a
 * reference renderer. The shader and texture managers, the fog state, the view and the DMA sink
 * are global, so fixtures set them up afresh, and a test that loads a second set of shaders
 * releases the first.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/FrameHeaps.h"
#include "core/MemPool.h"
#include "core/Xml.h"
#include "gfx/PimWriter.h"
#include "gfx/TexManager.h"
#include "platform/ByteOrder.h"
#include "platform/Dma.h"
#include "platform/DmaRecording.h"
#include "platform/DmaSink.h"
#include "platform/Gs.h"
#include "render/DrawList.h"
#include "render/FogParams.h"
#include "render/Shader.h"
#include "render/RigidMesh.h"
#include "render/ShaderManager.h"
#include "render/ShaderState.h"
#include "render/Trophy.h"
#include "render/View.h"
#include "tests/common/CompiledDocument.h"
#include "tests/common/GifPackets.h"
#include "tests/common/GsCompare.h"
#include "tests/common/SampleDisc.h"
#include "tests/common/RenderFixtures.h"
#include "tests/common/TestHeapBlocks.h"
#include "tests/common/ViewSetUp.h"
#include "tools/xmlc/XmlCompiler.h"

namespace shader_test {

using platform::ReadU32LE;
using platform::ReadU64LE;

// A small 32-bit image for the passes to sample; `alpha` fills every texel.
PimImage Image(uint16_t w, uint16_t h, uint8_t alpha, uint8_t translucency) {
    // The texels are four bytes each in a single level. `translucency` is stored beside them and
    // not worked out from `alpha`; a shader with no TRANSLUCENCY element of its own takes it over
    // from the image.
    PimImage p;
    p.width = w;
    p.height = h;
    p.clutCount = 0;
    p.translucency = translucency;
    std::vector<uint8_t> texels(size_t(w) * h * 4);
    for (size_t i = 0; i < texels.size(); i += 4) {
        texels[i] = 200;
        texels[i + 1] = 100;
        texels[i + 2] = 50;
        texels[i + 3] = alpha;
    }
    p.levels = {texels};
    return p;
}

// Gives each test its own heaps, a cleared chip and three small images: two opaque ones and
// glass.pim, which is semi-transparent. Heap blocks handed out by `memory` belong to the fixture,
// so documents and textures can point into them for the whole test.
class ShaderTest : public testing::Test {
protected:
    void SetUp() override {
        test::InitView();
        View::ms_doubleBufferIndex = 0;
        CreatePHeap(0x40000);
        THeap::Create(true);
        platform::SetDmaSink(&platform::GsSink());
        platform::Gs().Reset();
        platform::Gs().Memory().Clear();
        // The texture manager has to be ready before the AddTexture calls at the end, which
        // register images with it. Fog is reset as well, because a range or colour set by one test
        // would otherwise show in the next one's vectors.
        TexManager::Init(0x200000, 0, 0);
        TexManager::SetVramMode(0);
        ResetFogState();
        AddTexture("grass.pim", Image(16, 16, 0x80, kShaderOpaque));
        AddTexture("glass.pim", Image(16, 16, 0x40, kShaderSemiTrans));
        AddTexture("crest.pim", Image(8, 8, 0x80, kShaderOpaque));
    }
    void TearDown() override {
        test::ReleaseRenderState();
    }
    void AddTexture(const char* name, const PimImage& p) { test::AddPermanentTexture(memory, name, p); }
    // A parsed document from source text, its buffer kept by the fixture.
    std::unique_ptr<XmlFile> Document(const std::string& text, const char* name) {
        // The compiler's output is a local vector that dies on return, so its bytes are copied to
        // a 16-byte aligned block that outlives the call before the XmlFile is attached to them. A
        // text that does not compile fails the test with the compiler's own message.
        std::vector<uint8_t> compiled;
        std::string error;
        EXPECT_TRUE(xmlc::CompileText(text, name, ".", compiled, error)) << error;
        uint8_t* buffer = memory.Alloc(compiled.size(), 16);
        std::memcpy(buffer, compiled.data(), compiled.size());
        auto doc = std::make_unique<XmlFile>();
        doc->Attach(buffer, static_cast<uint32_t>(compiled.size()), name);
        return doc;
    }
    // The name ends up in the manager's error texts, which the death tests match. A null filter is
    // used with an empty FILTER_LOAD element, and such shaders are loaded.
    void Load(const std::string& shaders, const char* filter = nullptr, const char* name = "test.xml") {
        ShaderManager::LoadShaders(Document("<SHADERS>" + shaders + "</SHADERS>", name), name, "resources\\", filter);
    }
    // One shader of the given passes, loaded and returned.
    Shader* One(const std::string& passes, const std::string& extra = "") {
        // The label is S on every call, so a test that wants a second shader first calls
        // ReleaseDocuments and ReleaseShaders. The pointer is dead after that release. It is null
        // if the shader was not compiled, for instance when a pass made it a texture-parameterised
        // definition.
        Load("<SHADER><PLABEL>S</PLABEL><FILTER_LOAD/>" + extra + passes + "</SHADER>");
        return ShaderManager::ResolveShaderRef("S");
    }
    static std::string Pass(const std::string& body) { return "<RENDER_PASS>" + body + "</RENDER_PASS>"; }

    test::TestHeapBlocks memory;
};

// ---------------------------------------------------------------- fog

TEST_F(ShaderTest, FogVectorParamsAndVectors) {
    // x is 255 divided by the width of the range: 255 / (5000 - 1000) = 0.06375. w is the far end,
    // and y and z are the two amounts scaled to 255.
    SetFogRange(1000, 5000);
    SetFogAmounts(0, 1);
    FogVector v = ComputeFogVector();
    EXPECT_FLOAT_EQ(v.x, 0.06375f);
    EXPECT_FLOAT_EQ(v.y, 0.0f);
    EXPECT_FLOAT_EQ(v.z, 255.0f);
    EXPECT_FLOAT_EQ(v.w, 5000.0f);

    // Equal ends keep the previous range rather than dividing by zero.
    testing::internal::CaptureStdout();
    SetFogRange(300, 300);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Fog: range 300 to 300 is empty"), std::string::npos);
    EXPECT_FLOAT_EQ(ComputeFogVector().x, 0.06375f);

    ResetFogState();
    GetFogState().enabled = 0;
    SetFogAmounts(0.5f, 0.5f);
    // The reset range is 65534 wide. Fog is off here, and y is a full 255 although both amounts
    // were set to 0.5.
    EXPECT_FLOAT_EQ(ComputeFogVector().x, 255.0f / 65534.0f);
    EXPECT_FLOAT_EQ(ComputeFogVector().y, 255.0f);

    SetFogColour(10, 20, 30);
    EXPECT_EQ(GetFogState().colour[3], 0x80);
    // Seven quadwords are exactly what the two calls write: four for the colour block and three
    // for the vectors.
    alignas(16) uint8_t buf[7 * 16] = {};
    DmaStream s(buf, buf + sizeof buf);
    AddFogParams(s);
    EXPECT_EQ(ReadU32LE(buf), kDmaTagCnt | 3);
    // The UNPACK sits in the second half of the DMA tag's quadword, so its 16 bytes of data run
    // from byte 12 to byte 27. The DIRECT at byte 28 then ends the quadword, which puts the GIF
    // data on the 16-byte boundary it needs.
    EXPECT_EQ(ReadU32LE(buf + 8), 0x6C01000Du);  // UNPACK one quadword to 13
    EXPECT_EQ(ReadU32LE(buf + 28), 0x50000002u);
    EXPECT_EQ(ReadU64LE(buf + 48), 10u | 20u << 8 | 30u << 16);
    EXPECT_EQ(ReadU64LE(buf + 56), 0x3Du);
    AddFogVectors(s);  // fog off: (255, 255, 255, 2^24)
    // Again the vector starts right behind its UNPACK, at byte 76, and ends at byte 91. The next
    // UNPACK, to the following address, takes bytes 92 to 95 and its data starts at byte 96.
    EXPECT_EQ(ReadU32LE(buf + 64 + 8), 0x6C010091u);
    EXPECT_EQ(std::bit_cast<float>(ReadU32LE(buf + 64 + 12)), 255.0f);
    EXPECT_EQ(std::bit_cast<float>(ReadU32LE(buf + 80 + 8)), 16777216.0f);
    EXPECT_EQ(ReadU32LE(buf + 80 + 12), 0x6C010092u);
    EXPECT_EQ(ReadU32LE(buf + 96 + 0), std::bit_cast<uint32_t>(255.0f));
}

// ---------------------------------------------------------------- passes

TEST_F(ShaderTest, APassWithOnlyRendererAndTextureHasNoPacket) {
    // The directory in LOAD_FILE plays no part in the lookup: pitch/grass.pim finds the image
    // registered as grass.pim.
    Shader* s = One(Pass("<RENDERER>Vu1_TriStrip_Lit_Tex_Fog</RENDERER><TEXTURE><LOAD_FILE>pitch/grass.pim</LOAD_FILE>"
                         "</TEXTURE>"));
    ASSERT_NE(s, nullptr);
    const ShaderPass& p = *s->FirstPass();
    // Neither the renderer nor the texture is kept as a register write in the packet. With no
    // writes there is no packet at all, and for the same reason nothing for a restore pass to
    // undo.
    EXPECT_EQ(p.packetQwords, 0);
    EXPECT_EQ(p.packet, nullptr);
    EXPECT_EQ(p.renderer, 5);
    EXPECT_EQ(p.primFlags, 0x7c);
    ASSERT_NE(p.texture, nullptr);
    EXPECT_STREQ(p.texture->Name(), "grass.pim");
    // Default filtering: MMAG linear, MMIN 4, K -11.0; TCC on.
    EXPECT_EQ(p.attribs.tex1, uint64_t(1) << 5 | uint64_t(4) << 6 | uint64_t(0xF50) << 32);
    EXPECT_EQ(p.attribs.tex0, uint64_t(1) << 34);
    EXPECT_EQ(s->stages.front()->restorePass, nullptr);
    EXPECT_EQ(s->translucency, kShaderOpaque);  // from the image
}

// Each case has one element that leads to one register write, so the packet can be checked whole.
// FIX is scaled by 128 and held at 255: 1.0 gives 128, while 2.0 would give 256 and gives 255 like
// 3.0. Without a FIX the value is 0x40, and a formula that uses As drops the FIX given. In the
// last case MAX_V has ten bits, so 1025 is stored as 1.
TEST_F(ShaderTest, RegisterValuesOfThePassElements) {
    struct Case {
        const char* body;
        uint64_t reg;
        uint64_t value;
    } cases[] = {
        {"<ALPHA_BLEND><FORMULA>Cv = (( Cs - Cd ) * Fix ) + Cd</FORMULA><FIX>1.0</FIX></ALPHA_BLEND>", kGsRegAlpha1,
         0x64 | uint64_t(128) << 32},
        {"<ALPHA_BLEND><FORMULA>Cv = (( Cs - Cd ) * Fix ) + Cd</FORMULA><FIX>2.0</FIX></ALPHA_BLEND>", kGsRegAlpha1,
         0x64 | uint64_t(255) << 32},
        {"<ALPHA_BLEND><FORMULA>Cv = (( Cs - Cd ) * Fix ) + Cd</FORMULA><FIX>3.0</FIX></ALPHA_BLEND>", kGsRegAlpha1,
         0x64 | uint64_t(255) << 32},
        {"<ALPHA_BLEND><FORMULA>Cv = (( Cs - Cd ) * Fix ) + Cd</FORMULA></ALPHA_BLEND>", kGsRegAlpha1,
         0x64 | uint64_t(0x40) << 32},
        {"<ALPHA_BLEND><FORMULA>Cv = (( Cs - 0 ) * As ) + Cd</FORMULA><FIX>1.0</FIX></ALPHA_BLEND>", kGsRegAlpha1,
         0x48},
        {"<DEPTH_CUE><FAR_COLOUR>1.0, 0.5, 0.0</FAR_COLOUR></DEPTH_CUE>", kGsRegFogcol, 0x007fff},
        {"<FBA>On</FBA>", kGsRegFba1, 1},
        {"<CLAMP><WMS>Clamp</WMS><WMT>Region_Repeat</WMT><MIN_V>3</MIN_V><MAX_V>1025</MAX_V></CLAMP>", kGsRegClamp1,
         1 | 3 << 2 | uint64_t(3) << 24 | uint64_t(1) << 34},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        Shader* s = One(Pass(c.body));
        // The formula becomes four two-bit choices, A to D from the lowest bits. (Cs - Cd) * Fix +
        // Cd is 0, 1, 2, 1, or 0x64; with 0 in place of Cd and As in place of Fix it is 0, 2, 0,
        // 1, or 0x48.
        const ShaderPass& p = *s->FirstPass();
        ASSERT_EQ(p.Writes(), 1u);
        EXPECT_EQ(p.WriteRegister(0), c.reg);
        EXPECT_EQ(p.WriteValue(0), c.value);
        // Packet head: FLUSH, DIRECT of the quadwords after the first, GIF tag.
        EXPECT_EQ(ReadU32LE(p.packet + 8), 0x11000000u);
        // Two quadwords follow the first: the GIF tag and one register write. The tag has no
        // end-of-packet bit, so whatever uses this packet has to close it afterwards.
        EXPECT_EQ(ReadU32LE(p.packet + 12), 0x50000002u);
        EXPECT_EQ(ReadU64LE(p.packet + 16), 1 | uint64_t(1) << 60);
        EXPECT_EQ(ReadU64LE(p.packet + 24), 0xEu);
        EXPECT_EQ(p.depthCue, c.reg == kGsRegFogcol ? 1u : 0u);
        // The next case loads another shader under the same label, so this one goes first. `p` and
        // `s` must not be used after this.
        ShaderManager::ReleaseDocuments();
        ShaderManager::ReleaseShaders();
    }
}

TEST_F(ShaderTest, TestBitsPrimitiveFlagsAndMasks) {
    Shader* s = One(Pass("<ALPHA_TEST><STATE>On</STATE><ATST>GreaterEqual</ATST><AREF>0.5</AREF><AFAIL>FbOnly</AFAIL>"
                         "</ALPHA_TEST><DEPTH_TEST>Off</DEPTH_TEST><FRAME_BUFFER_MASK>0, 0, 0, ff</FRAME_BUFFER_MASK>"
                         "<PRIM_FLAGS><PRIM>Triangle</PRIM><AA1>On</AA1></PRIM_FLAGS><FLAT_COLOUR>1, 2, 3</FLAT_COLOUR>") +
                    Pass("<ALPHA_TEST><STATE>On</STATE><ATST>Less</ATST><AREF>2.0</AREF><AFAIL>Keep</AFAIL></ALPHA_TEST>"
                         "<DEPTH_TEST>Sideways</DEPTH_TEST><PRIM_FLAGS><PRIM>Triangle</PRIM><AA1>On</AA1><ABE>Off</ABE>"
                         "</PRIM_FLAGS>") +
                    Pass("<ALPHA_TEST><STATE>Off</STATE></ALPHA_TEST><DEST_ALPHA_TEST><STATE>Off</STATE>"
                         "</DEST_ALPHA_TEST>"));
    const ShaderPass& p1 = *s->PassAt(0);
    // From the low bit: alpha test on, GreaterEqual (5), reference 0.5 * 128 = 64, on failure
    // write the frame only (1), depth test enabled, depth method always (1). "Off" for depth is
    // expressed as a test that always passes, with depth writes masked by bit 32 of ZBUF.
    EXPECT_EQ(p1.test, 1u | 5u << 1 | 64u << 4 | 1u << 12 | 1u << 16 | 1u << 17);
    EXPECT_EQ(p1.zbuf, uint64_t(1) << 32);
    EXPECT_TRUE(p1.alphaTestSet && p1.depthTestSet && p1.needsTestState);
    // The four bytes are red, green, blue and alpha from the lowest up, in hexadecimal, so the
    // last one protects alpha.
    EXPECT_EQ(p1.frameMask, 0xff000000u);
    EXPECT_EQ(p1.primFlags, 0x7b | 0x80);  // AA1 kept on the first pass
    // FLAT_COLOUR was given three numbers; the missing alpha becomes 128, which the GS counts as
    // 1.0.
    EXPECT_EQ(p1.flatColour[3], 128);
    const ShaderPass& p2 = *s->PassAt(1);
    // The reference 2.0 would be 256, which does not fit its eight bits, and is held at 255.
    EXPECT_EQ(p2.test & 0x3FFF, 1u | 2u << 1 | 255u << 4);
    EXPECT_EQ(p2.depthTestSet, 0u);  // a text outside the table overrides nothing
    EXPECT_EQ(p2.test & (1u << 16), 1u << 16);
    // The pass asked for AA1 on and ABE off, and gets the opposite of both: bit 6 is set and bit 7
    // is clear.
    EXPECT_EQ(p2.primFlags, 0x7b);  // later passes blend and lose AA1
    const ShaderPass& p3 = *s->PassAt(2);
    EXPECT_EQ(p3.alphaTestSet, 1u);  // "Off" forces the test off
    // The two "Off" states differ. An alpha test switched off is an override, so it sets
    // alphaTestSet and makes the pass need the test state, whereas a destination alpha test
    // switched off leaves no trace.
    EXPECT_EQ(p3.test, 0u);
    EXPECT_EQ(p3.destAlphaTestSet, 0u);  // "Off" changes nothing
    EXPECT_EQ(p3.needsTestState, 1u);
}

TEST_F(ShaderTest, LaterPassesAndRestorePassesPutRegistersBack) {
    // Pass 1 clamps, pass 2 does not: pass 2 puts CLAMP_1 back, pass 1 sets
    // it again itself, and the stage needs no restore pass.
    Shader* s = One(Pass("<CLAMP><WMS>Clamp</WMS><WMT>Clamp</WMT></CLAMP>") + Pass("<FLAT_COLOUR>1, 2, 3, 4</FLAT_COLOUR>"));
    // A register changed by one pass is put back by the packet of the next, so no pass draws with
    // a setting left by the one before. Here that is a second write of CLAMP_1 with its default of
    // 0.
    EXPECT_EQ(s->PassAt(0)->Writes(), 1u);
    ASSERT_EQ(s->PassAt(1)->Writes(), 1u);
    EXPECT_EQ(s->PassAt(1)->WriteRegister(0), kGsRegClamp1);
    EXPECT_EQ(s->PassAt(1)->WriteValue(0), 0u);
    EXPECT_EQ(s->stages[0]->restorePass, nullptr);
    ShaderManager::ReleaseDocuments();
    ShaderManager::ReleaseShaders();

    // One blending pass: the restore pass puts ALPHA_1 back to its default.
    s = One(Pass("<ALPHA_BLEND><FORMULA>Cv = (( Cs - Cd ) * As ) + Cd</FORMULA></ALPHA_BLEND>"));
    // With no later pass to undo the change, the stage gets a restore pass of its own. The default
    // is 0x44, (Cs - Cd) * As + Cd, with 0x40 in the FIX field from bit 32 up.
    ASSERT_NE(s->stages[0]->restorePass, nullptr);
    const ShaderPass& restore = *s->stages[0]->restorePass;
    ASSERT_EQ(restore.Writes(), 1u);
    EXPECT_EQ(restore.WriteRegister(0), kGsRegAlpha1);
    EXPECT_EQ(restore.WriteValue(0), 0x4000000044u);
    ShaderManager::ReleaseDocuments();
    ShaderManager::ReleaseShaders();

    // Three passes: pass 1's packet also undoes pass 3's FBA, in list order
    // after its own writes; the restore pass undoes it for the next shader.
    s = One(Pass("<CLAMP><WMS>Clamp</WMS></CLAMP>") + Pass("<ALPHA_BLEND><FORMULA>Cv = (( Cs - Cd ) * As ) + Cd"
                                                         "</FORMULA></ALPHA_BLEND>") +
            Pass("<FBA>On</FBA>"));
    const ShaderPass& p1 = *s->PassAt(0);
    // In a packet the pass's own writes come first and the restores after them. The indexes below
    // depend on that order.
    ASSERT_EQ(p1.Writes(), 2u);
    EXPECT_EQ(p1.WriteRegister(0), kGsRegClamp1);
    EXPECT_EQ(p1.WriteRegister(1), kGsRegFba1);
    EXPECT_EQ(p1.WriteValue(1), 0u);
    const ShaderPass& p3 = *s->PassAt(2);
    ASSERT_EQ(s->PassAt(1)->Writes(), 2u);  // ALPHA_1, then pass 1's CLAMP_1 put back
    EXPECT_EQ(s->PassAt(1)->WriteRegister(1), kGsRegClamp1);
    ASSERT_EQ(p3.Writes(), 2u);  // FBA, then pass 2's ALPHA_1 put back
    EXPECT_EQ(p3.WriteRegister(1), kGsRegAlpha1);
    ASSERT_NE(s->stages[0]->restorePass, nullptr);
    // Only FBA_1 is left for the restore pass, since passes 2 and 3 have already put CLAMP_1 and
    // ALPHA_1 back.
    ASSERT_EQ(s->stages[0]->restorePass->Writes(), 1u);
    EXPECT_EQ(s->stages[0]->restorePass->WriteRegister(0), kGsRegFba1);
}

// Follows the list through one change. An entry is marked when a pass sets its register, is
// skipped when that same pass asks for restores, and is handed out once, with its default, to
// another pass.
TEST_F(ShaderTest, RegisterStateListTracksChangedRegisters) {
    ShaderRegisterState state;
    EXPECT_TRUE(state.IsClean());
    state.Set(2, kGsRegAlpha1, 7);
    state.Set(1, 0x06, 9);  // texture registers are never tracked
    EXPECT_FALSE(state.IsClean());
    ShaderRegisterState copy(state);
    uint64_t reg = 0, value = 0;
    // NextPendingRestore goes on from where the last call stopped, so each new search starts with
    // Rewind. Without the second Rewind the search for pass 3 would carry on behind the entry that
    // pass 2 had just skipped.
    state.Rewind();
    EXPECT_FALSE(state.NextPendingRestore(2, &reg, &value));  // its own pass
    state.Rewind();
    ASSERT_TRUE(state.NextPendingRestore(3, &reg, &value));
    EXPECT_EQ(reg, kGsRegAlpha1);
    // The value handed out is the register's default, not the 7 that was set. Handing it out also
    // clears the mark, which is why the next call finds nothing and the list is clean again.
    EXPECT_EQ(value, kDefaultAlpha1);
    EXPECT_FALSE(state.NextPendingRestore(3, &reg, &value));
    EXPECT_TRUE(state.IsClean());
    EXPECT_FALSE(copy.IsClean());  // the copy kept its own entries
    copy.Reset();
    // Entry 6 is the one for ALPHA_1. Reset turns its value from 7 back to the default but leaves
    // it marked as changed.
    EXPECT_EQ(copy.At(6).value, kDefaultAlpha1);
    EXPECT_EQ(copy.At(6).state, ShaderRegisterState::kChanged);  // states stay
}

// ---------------------------------------------------------------- manager

const char* const kLibrary =
    "<SHADER><PLABEL>Pitch</PLABEL><FILTER_LOAD><FILTER>InGame</FILTER></FILTER_LOAD>"
    "<RENDER_PASS><TEXTURE><LOAD_FILE>grass.pim</LOAD_FILE></TEXTURE></RENDER_PASS></SHADER>"
    "<SHADER><PLABEL>Menu</PLABEL><FILTER_LOAD><FILTER>OutGame</FILTER></FILTER_LOAD>"
    "<RENDER_PASS><RENDERER>None</RENDERER></RENDER_PASS></SHADER>"
    "<SHADER><PLABEL>Both</PLABEL><FILTER_LOAD><FILTER>OutGame</FILTER><FILTER>AlwaysLoad</FILTER></FILTER_LOAD>"
    "<GFX_RESOURCE>Lit_Tex_Rsm</GFX_RESOURCE><RENDER_PASS><RENDERER>None</RENDERER></RENDER_PASS></SHADER>"
    "<SHADER><PLABEL>Kit</PLABEL><FILTER_LOAD><FILTER>AlwaysLoad</FILTER></FILTER_LOAD>"
    "<GFX_RESOURCE>Lit_Tex_2Pass_Rsm</GFX_RESOURCE>"
    "<RENDER_PASS><TEXTURE><SYMBOLIC_FILE>a</SYMBOLIC_FILE></TEXTURE></RENDER_PASS>"
    "<RENDER_PASS><TEXTURE><SYMBOLIC_FILE>b</SYMBOLIC_FILE></TEXTURE><ALPHA_BLEND>"
    "<FORMULA>Cv = (( Cs - Cd ) * As ) + Cd</FORMULA></ALPHA_BLEND></RENDER_PASS></SHADER>"
    "<SHADER><PLABEL>KitAlias</PLABEL><ALIAS_SHADER>Kit</ALIAS_SHADER></SHADER>"
    "<SHADER><PLABEL>Outer</PLABEL><ALIAS_SHADER>Middle</ALIAS_SHADER></SHADER>"
    "<SHADER><PLABEL>Middle</PLABEL><ALIAS_SHADER>Both</ALIAS_SHADER></SHADER>";

// Loads one library under two filters. A shader is compiled if one of its FILTER entries is the
// phase asked for or AlwaysLoad. Kit has SYMBOLIC_FILE textures, so it is kept as a definition and
// not as a drawable shader.
TEST_F(ShaderTest, FiltersCountersAliasesAndResourceKinds) {
    // Other tests may have moved the counter already and nothing sets it back, so the checks are
    // relative to its value here.
    const uint16_t counter = ShaderManager::LoadCounter();
    Load(kLibrary, "InGame");
    EXPECT_NE(ShaderManager::ResolveShaderRef("Pitch"), nullptr);
    EXPECT_EQ(ShaderManager::ResolveShaderRef("Menu"), nullptr);  // skipped
    ASSERT_NE(ShaderManager::ResolveShaderRef("Both"), nullptr);
    EXPECT_EQ(ShaderManager::ResolveShaderRef("Both")->number, counter + 1);  // the skipped one used no number
    EXPECT_EQ(ShaderManager::DefinitionCount(), 1);
    // Pitch, Both and Kit took a number each. Definitions use numbers too, while Menu, which was
    // skipped, and the three aliases do not.
    EXPECT_EQ(ShaderManager::LoadCounter(), counter + 3);
    EXPECT_EQ(ShaderManager::AliasCount(), 3);
    // One level only: Outer gives Middle, which names no compiled shader.
    EXPECT_STREQ(ShaderManager::ResolveAlias("Outer"), "Middle");
    EXPECT_EQ(ShaderManager::ResolveShaderRef("Outer"), nullptr);
    EXPECT_EQ(ShaderManager::ResolveShaderRef("Middle"), ShaderManager::ResolveShaderRef("Both"));
    EXPECT_EQ(ShaderManager::GetShaderResourceKind("KitAlias"), 8);  // a definition, through the alias
    EXPECT_EQ(ShaderManager::GetShaderResourceKind("Both"), 6);
    EXPECT_EQ(ShaderManager::GetShaderResourceKind("Pitch"), 0);
    // The answer comes from the name alone; neither of these names is in the library.
    EXPECT_TRUE(ShaderManager::IsTwoRgbaShader("Player_2RGBA_Skin"));
    EXPECT_FALSE(ShaderManager::IsTwoRgbaShader("Player_RGBA"));
    // Aliases and definitions go with the documents. Compiled shaders stay until ReleaseShaders,
    // so both calls are needed before the library is loaded a second time.
    ShaderManager::ReleaseDocuments();
    EXPECT_EQ(ShaderManager::AliasCount(), 0);
    EXPECT_EQ(ShaderManager::DefinitionCount(), 0);
    ShaderManager::ReleaseShaders();
    Load(kLibrary, "OutGame");
    EXPECT_EQ(ShaderManager::ResolveShaderRef("Pitch"), nullptr);
    EXPECT_NE(ShaderManager::ResolveShaderRef("Menu"), nullptr);
    // Three more numbers were used, by Menu, Both and Kit.
    EXPECT_EQ(ShaderManager::LoadCounter(), counter + 6);  // never reset
}

// An instance is a definition with its SYMBOLIC_FILE places filled, one texture name to a pass.
// The same definition, group and textures give back the same pointer; a difference in the group or
// in a texture makes a new instance with the next Ti number.
TEST_F(ShaderTest, ObtainShaderMakesAndReusesInstances) {
    const uint16_t counter = ShaderManager::LoadCounter();
    Load(kLibrary, "InGame");
    // The alias is followed first, so the instance is named after Kit and a later request for Kit
    // itself finds it.
    Shader* a = ShaderManager::ObtainShader("KitAlias", "resources\\", {"grass.pim", "glass.pim"}, 0);
    EXPECT_EQ(a->name, "Ti1_Kit");
    EXPECT_STREQ(a->PassAt(1)->texture->Name(), "glass.pim");
    // The instance carries the number its definition was given at load time: Pitch has counter,
    // Both counter + 1 and Kit counter + 2.
    EXPECT_EQ(a->number, counter + 2);
    EXPECT_EQ(ShaderManager::ObtainShader("Kit", "resources\\", {"grass.pim", "glass.pim"}, 0), a);
    EXPECT_EQ(ShaderManager::ObtainShader("Kit", "resources\\", {"", "glass.pim"}, 0), a);  // empty matches
    // Textures are compared after their aliases are followed: window.pim now leads to glass.pim,
    // so the request below matches the first instance although the names differ.
    ASSERT_GE(TexManager::SetTextureAlias("glass.pim", "window.pim"), 0);
    EXPECT_EQ(ShaderManager::ObtainShader("Kit", "resources\\", {"grass.pim", "window.pim"}, 0), a);
    Shader* b = ShaderManager::ObtainShader("Kit", "resources\\", {"crest.pim", "glass.pim"}, 0);
    EXPECT_EQ(b->name, "Ti2_Kit");
    Shader* c = ShaderManager::ObtainShader("Kit", "resources\\", {"grass.pim", "glass.pim"}, 1);
    EXPECT_EQ(c->name, "Ti3_Kit");
    EXPECT_EQ(c->group, 1);
    EXPECT_EQ(ShaderManager::ResolveShaderRef("Ti2_Kit"), b);
    // A definition cannot be drawn, so its plain label finds no shader. Its instances are found
    // under their Ti names.
    EXPECT_EQ(ShaderManager::ResolveShaderRef("Kit"), nullptr);
}

// The names of all stages go into one flat list in document order, three here from two stages.
// "Default" becomes the mesh's own texture, passed as the second argument, and "None" becomes an
// empty name.
TEST_F(ShaderTest, ReadShaderRefFillsTheTextureNames) {
    auto doc = Document(
        "<M><SHADER_REF><SHADER_NAME>Kit</SHADER_NAME><SHADER_GROUP>2</SHADER_GROUP>"
        "<RENDER_STAGE><TEX_REF><FILENAME>Default</FILENAME></TEX_REF><TEX_REF><FILENAME>None</FILENAME></TEX_REF>"
        "</RENDER_STAGE><RENDER_STAGE><TEX_REF><FILENAME>crest.pim</FILENAME></TEX_REF></RENDER_STAGE></SHADER_REF>"
        "<SHADER_REF><SHADER_NAME>Pitch</SHADER_NAME></SHADER_REF></M>",
        "mesh.xml");
    std::string name;
    // The old entry shows that the list is replaced and not added to.
    std::vector<std::string> textures{"stale"};
    int group = -1;
    const XmlNode* first = doc->RootNode()->SelectSingleNode("SHADER_REF");
    EXPECT_TRUE(ShaderManager::ReadShaderRef(first, "mesh.pim", &name, &textures, &group, "mesh.xml"));
    EXPECT_EQ(name, "Kit");
    EXPECT_EQ(group, 2);
    EXPECT_EQ(textures, (std::vector<std::string>{"mesh.pim", "", "crest.pim"}));
    // The result is false for a reference without texture names, yet the outputs are still
    // written: the name is read, the group falls back to 0 and the list is emptied.
    EXPECT_FALSE(ShaderManager::ReadShaderRef(first->NextSibling(), "mesh.pim", &name, &textures, &group, "mesh.xml"));
    EXPECT_EQ(name, "Pitch");
    EXPECT_EQ(group, 0);
    EXPECT_TRUE(textures.empty());
}

// The shaders are loaded out of order on purpose. The group weighs most, then untextured comes
// before textured, then opaque before semi-transparent before fully transparent. G1 is loaded
// first and still ends last, because its group is 1.
TEST_F(ShaderTest, GenerateIdsOrdersByGroupTextureAndTranslucency) {
    const std::string tr = "<TRANSLUCENCY><TYPE>SemiTrans</TYPE></TRANSLUCENCY>";
    const std::string ft = "<TRANSLUCENCY><TYPE>FullyTrans</TYPE></TRANSLUCENCY>";
    const std::string tex = "<TEXTURE><LOAD_FILE>grass.pim</LOAD_FILE></TEXTURE>";
    auto shader = [](const std::string& name, const std::string& group, const std::string& pass) {
        return "<SHADER><PLABEL>" + name + "</PLABEL><FILTER_LOAD/>" + group + "<RENDER_PASS>" + pass +
               "</RENDER_PASS></SHADER>";
    };
    Load(shader("G1", "<GROUP>1</GROUP>", "") + shader("TexSemi", "", tex + tr) + shader("TexOpaque", "", tex) +
         shader("Plain", "", "") + shader("Glass", "", tex + "<TEXTURE><LOAD_FILE>glass.pim</LOAD_FILE></TEXTURE>") +
         shader("PlainFully", "", ft) + shader("Plain2", "", ""));
    ShaderManager::GenerateIds();
    EXPECT_EQ(ShaderManager::ShaderCount(), 7);
    // Plain and Plain2 are alike on all three counts and come out in the order they were loaded.
    // PlainFully was loaded between them but follows both, because it is fully transparent.
    const char* order[] = {"Plain", "Plain2", "PlainFully", "TexOpaque", "Glass", "TexSemi", "G1"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(ShaderManager::ResolveShaderRef(order[i])->sortId, i) << order[i];
    ShaderManager::ReleaseShaders();
    EXPECT_EQ(ShaderManager::ShaderCount(), 0);
}

// The sample disc's documents as the two programs load them.
TEST_F(ShaderTest, TheSampleDocumentsLoadForBothPhases) {
    test::SampleDisc::Mount();
    ShaderManager::LoadShaders("globalshaders.xml", "resources\\", "InGame");
    // The sort numbers cover what is loaded at this point, and the count is taken here too. The
    // instances obtained further down come later and do not alter inGame.
    ShaderManager::GenerateIds();
    const int inGame = ShaderManager::ShaderCount();
    // The grass layers' shader and the particles' sprite are in both; the
    // rain's background, the crowd's people, the stadium's shadow, the two
    // shadow-map shaders and the ground's opaque state only in the match.
    EXPECT_EQ(inGame, 24);
    // The crowd's, the players' three (their alpha hair's too), the
    // stadium's three meshes', the ground's, the clouds', the
    // vertex-animated props', the lens flares', the pitch's stripes, wear
    // and markings, and the four trophies' metals.
    EXPECT_EQ(ShaderManager::DefinitionCount(), 18);
    EXPECT_EQ(ShaderManager::AliasCount(), 2);
    // The grass layers' blades stream through the first ring: the match's
    // permanent room is full.
    const Shader* layers = ShaderManager::ResolveShaderRef("GrassLayersShader");
    ASSERT_NE(layers, nullptr);
    ASSERT_NE(layers->FirstPass()->texture, nullptr);
    EXPECT_EQ(layers->FirstPass()->texture->m_texelClass, Texture::kPath3);
    for (const char* name : {"PreLit_Tex_NoSphereCulling", "CameraFlashShader",
                             "PlayerShadow", "DefaultMesh"})
        EXPECT_NE(ShaderManager::ResolveShaderRef(name), nullptr) << name;
    EXPECT_EQ(ShaderManager::ResolveShaderRef("MenuPanel"), nullptr);
    // The override texture, streamed on path 3 whatever the document says.
    const Texture* override = ShaderManager::ResolveShaderRef("PreLit_Tex_NoSphereCulling")->FirstPass()->texture;
    ASSERT_NE(override, nullptr);
    EXPECT_STREQ(override->Name(), "ShaderOverrideTex.pim");
    EXPECT_EQ(override->m_texelClass, Texture::kPath3);
    // PlayerKit is an alias, and the instance is named after the definition behind it.
    Shader* kit = ShaderManager::ObtainShader("PlayerKit", "resources\\shaders\\", {"stand.pim"}, 0);
    EXPECT_EQ(kit->name, "Ti1_PlayerMaterial");
    // Effects (group 1) draw after the group-0 meshes.
    EXPECT_EQ(ShaderManager::ResolveShaderRef("ParticleSprite")->sortId, inGame - 3);
    // The rain over the pitch starts with the lightest of its pictures.
    const Shader* rain = ShaderManager::ResolveShaderRef("RainBackgroundShader");
    ASSERT_NE(rain, nullptr);
    ASSERT_NE(rain->FirstPass()->texture, nullptr);
    EXPECT_STREQ(rain->FirstPass()->texture->Name(), "rain0.pim");
    // The lens flares take their template's texture, streamed: the
    // permanent room is full.
    ASSERT_TRUE(ShaderManager::IsDefinition("LensFlares"));
    Shader* flare = ShaderManager::ObtainShader("LensFlares", "resources\\global\\lensflare\\", {"flare_ring.pim"}, 1);
    ASSERT_NE(flare->FirstPass()->texture, nullptr);
    EXPECT_STREQ(flare->FirstPass()->texture->Name(), "flare_ring.pim");
    EXPECT_EQ(flare->FirstPass()->texture->m_texelClass, Texture::kPath3);
    // A trophy at the match's ceremony takes its difficulty's metal and the
    // shared environment map, both streamed through the second ring; an
    // unknown difficulty keeps the mesh's own shader.
    test::Document prim("<PRIM_MESH/>");
    // The mesh is empty; it only supplies the shader that a difficulty outside the range falls
    // back to. OverrideShader reports such a difficulty, here 4 and -1, with a null pointer.
    RigidMesh trophyMesh(prim.Root(), nullptr);
    for (int d = 0; d < Trophy::kDifficulties; ++d) {
        Shader* s = Trophy::OverrideShader(trophyMesh, d);
        ASSERT_NE(s, nullptr) << d;
        ASSERT_EQ(s->PassCount(), 2);
        EXPECT_STREQ(s->PassAt(0)->texture->Name(), Trophy::TextureName(d));
        EXPECT_STREQ(s->PassAt(1)->texture->Name(), Trophy::kEnvironmentMap);
        for (int k = 0; k < 2; ++k) EXPECT_EQ(s->PassAt(k)->texture->m_ringClass, 1);
    }
    EXPECT_EQ(Trophy::OverrideShader(trophyMesh, 4), nullptr);
    EXPECT_EQ(Trophy::OverrideShader(trophyMesh, -1), nullptr);
    // Passes hold pointers to textures, so the shaders are released before the textures are
    // removed. The second phase then starts from empty managers.
    ShaderManager::ReleaseDocuments();
    ShaderManager::ReleaseShaders();
    TexManager::RemoveAllTextures();

    ShaderManager::LoadShaders("globalshaders.xml", "resources\\", "OutGame");
    EXPECT_EQ(ShaderManager::ResolveShaderRef("GrassLayersShader"), nullptr);
    // The menus' 3D players find their two shaders by name.
    EXPECT_NE(ShaderManager::ResolveShaderRef("MenuPlayerShader"), nullptr);
    EXPECT_NE(ShaderManager::ResolveShaderRef("MenuPlayerSemiTrans"), nullptr);
    // Releases just the documents, so the shaders compiled from globalshaders.xml are still there
    // when the menus' own file is loaded on top of them.
    ShaderManager::ReleaseDocuments();
    ShaderManager::LoadShaders("menushaders.xml", "resources\\", "OutGame");
    ShaderManager::GenerateIds();
    const Shader* trophy = ShaderManager::ResolveShaderRef("TrophyShine");
    ASSERT_NE(trophy, nullptr);
    ASSERT_EQ(trophy->PassCount(), 3);
    EXPECT_NE(trophy->stages[0]->restorePass, nullptr);
    EXPECT_NE(ShaderManager::ResolveShaderRef("PreLit"), nullptr);  // the shared shaders stay compiled
}

using ShaderDeathTest = ShaderTest;

// Each bad text has to end the program with exit code 1 and a message that names the document, the
// shader and, for most faults inside a pass, the pass counted from 1. The suite's name ends in
// DeathTest so that Google Test runs it ahead of the others.
TEST_F(ShaderDeathTest, BadDocumentsStopNamingTheDocumentAndTheShader) {
    struct Case {
        std::string shaders;
        const char* message;
    } cases[] = {
        {"<SHADER><FILTER_LOAD/></SHADER>", "bad.xml: a SHADER has no PLABEL"},
        {"<SHADER><PLABEL>X</PLABEL></SHADER>", "bad.xml: shader X has no FILTER_LOAD"},
        {"<SHADER><ALIAS_SHADER>X</ALIAS_SHADER></SHADER>", "bad.xml: an alias of X has no PLABEL"},
        {"<SHADER><PLABEL>X</PLABEL><FILTER_LOAD/><RENDER_PASS><ALPHA_BLEND><FORMULA>Cs-Cd</FORMULA></ALPHA_BLEND>"
         "</RENDER_PASS></SHADER>",
         "bad.xml: shader X: RENDER_PASS 1: FORMULA \"Cs-Cd\" is not of the form"},
        {"<SHADER><PLABEL>X</PLABEL><FILTER_LOAD/><RENDER_PASS/><RENDER_PASS><ALPHA_BLEND/></RENDER_PASS></SHADER>",
         "bad.xml: shader X: RENDER_PASS 2: ALPHA_BLEND has no FORMULA"},
        {"<SHADER><PLABEL>X</PLABEL><FILTER_LOAD/><RENDER_PASS><FRAME_BUFFER_MASK>0, ff, 0</FRAME_BUFFER_MASK>"
         "</RENDER_PASS></SHADER>",
         "bad.xml: shader X: RENDER_PASS 1: FRAME_BUFFER_MASK \"0, ff, 0\" is not four bytes"},
        {"<SHADER><PLABEL>X</PLABEL><FILTER_LOAD/><RENDER_PASS><ALPHA_TEST><STATE>On</STATE><ATST>Less</ATST>"
         "</ALPHA_TEST></RENDER_PASS></SHADER>",
         "bad.xml: shader X: RENDER_PASS 1: ALPHA_TEST \"On\" needs ATST, AREF and AFAIL"},
        {"<SHADER><PLABEL>X</PLABEL><FILTER_LOAD/><RENDER_PASS><CLAMP><WMS>Region_Clamp</WMS><MIN_U>1</MIN_U>"
         "</CLAMP></RENDER_PASS></SHADER>",
         "bad.xml: shader X: RENDER_PASS 1: CLAMP with a region mode has no MAX_U"},
        {"<SHADER><PLABEL>X</PLABEL><FILTER_LOAD/><RENDER_PASS><TEXTURE/></RENDER_PASS></SHADER>",
         "bad.xml: shader X: TEXTURE has neither LOAD_FILE nor a texture name given"},
        {"<SHADER><PLABEL>X</PLABEL><FILTER_LOAD/><RENDER_PASS><DEST_ALPHA_TEST><STATE>On</STATE>"
         "</DEST_ALPHA_TEST></RENDER_PASS></SHADER>",
         "bad.xml: shader X: RENDER_PASS 1: DEST_ALPHA_TEST \"On\" has no MODE"},
        {"<SHADER><PLABEL>ANameThatIsLongerThanThirtyOneChars</PLABEL><FILTER_LOAD/><RENDER_PASS><TEXTURE>"
         "<SYMBOLIC_FILE/></TEXTURE></RENDER_PASS></SHADER>",
         "bad.xml: shader ANameThatIsLongerThanThirtyOneChars: a texture-parameterised shader's name is at most 31"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // EXPECT_EXIT runs the load in a child process, so the parent's managers stay untouched
        // and nothing is released between cases. The message is matched as a regular expression
        // and only needs to occur somewhere in the child's error output.
        EXPECT_EXIT(Load(c.shaders, nullptr, "bad.xml"), testing::ExitedWithCode(1), c.message);
    }
    std::string aliases;
    // A0 to A15 fill the sixteen places, and A16, the seventeenth alias, is the one named in the
    // message.
    for (int i = 0; i < 17; ++i)
        aliases += "<SHADER><PLABEL>A" + std::to_string(i) + "</PLABEL><ALIAS_SHADER>B</ALIAS_SHADER></SHADER>";
    EXPECT_EXIT(Load(aliases, nullptr, "bad.xml"), testing::ExitedWithCode(1),
                "bad.xml: alias A16: more than 16 aliases");
    // Loaded in the parent, so both children below start with the library in place. Pitch was
    // compiled as an ordinary shader, and Kit has two passes but is given one name.
    Load(kLibrary, "InGame");
    EXPECT_EXIT(ShaderManager::ObtainShader("Pitch", "resources\\", {"grass.pim"}, 0), testing::ExitedWithCode(1),
                "Shader Pitch is no texture-parameterised shader");
    EXPECT_EXIT(ShaderManager::ObtainShader("Kit", "resources\\", {"grass.pim"}, 0), testing::ExitedWithCode(1),
                "test.xml: shader Kit has 2 passes but 1 texture names were given");
}

// ---------------------------------------------------------------- draw-time state

class ShaderStateTest : public ShaderTest {
protected:
    // Opens an empty list in a known state. Test and ZBUF values composed for a pass start from
    // the list's m_test and m_zbuf, so the tests below depend on these two numbers: alpha test
    // enabled, depth always, ZBUF with its write mask (bit 32) set.
    void SetUp() override {
        ShaderTest::SetUp();
        list.Open(memory.Alloc(0x2000, 16), nullptr, 0x2000);
        list.m_cursor = list.m_start;
        list.m_test = 0x30001;  // what the render graph's pass packet set
        list.m_zbuf = 0x100000008ull;
    }
    uint32_t Used() const { return list.BytesUsed(); }
    // W reads one 32-bit word and D one 64-bit half of quadword qw, counted from the start of the
    // list. In a tag's quadword, words 2 and 3 are the VIF codes.
    uint32_t W(uint32_t qw, int word) const { return ReadU32LE(list.m_start + 16 * qw + 4 * word); }
    uint64_t D(uint32_t qw, int half) const { return ReadU64LE(list.m_start + 16 * qw + 8 * half); }
    DrawList list;
};

TEST_F(ShaderStateTest, NothingOrOnlyTheReference) {
    // A pass without register writes, test settings or a frame mask adds nothing to the list in
    // any of the three calls.
    Shader* s = One(Pass("<RENDERER>None</RENDERER>"));
    AddShaderTestState(*s->FirstPass(), list);
    AddShaderFogState(*s->FirstPass(), list);
    AddShaderRegisterBlock(*s->FirstPass(), list);
    EXPECT_EQ(Used(), 0u);
    ShaderManager::ReleaseDocuments();
    ShaderManager::ReleaseShaders();

    // A packet alone: its reference, then a block that only closes the GIF
    // packet (the pass packet has no end of packet, and an open one would
    // keep the vector unit's path off the chip).
    s = One(Pass("<FBA>On</FBA>"));
    const ShaderPass& p = *s->FirstPass();
    AddShaderTestState(p, list);
    ASSERT_EQ(Used(), 16u * 3);
    // The tag refers to the shader's packet in place, and the list holds no copy of it. The shader
    // must therefore stay alive until the list has been sent.
    EXPECT_EQ(D(0, 0), uint64_t(p.packetQwords) | 0x30000000u | uint64_t(DmaAddress(p.packet)) << 32);
    EXPECT_EQ(D(0, 1), 0u);
    EXPECT_EQ(W(1, 0), kDmaTagCnt | 1);
    EXPECT_EQ(W(1, 2), 0u);  // the packet brought its own FLUSH
    EXPECT_EQ(W(1, 3), 0x50000001u);
    // 0x8000 is a GIF tag with no data and the end-of-packet bit set.
    EXPECT_EQ(D(2, 0), 0x8000u);
    AddShaderFogState(p, list);
    // FBA is no concern of the state that follows the geometry; it is left for the restore pass to
    // undo.
    EXPECT_EQ(Used(), 16u * 3);
    // The restore pass: the same form.
    AddShaderRegisterBlock(*s->stages[0]->restorePass, list);
    ASSERT_EQ(Used(), 16u * 6);
    EXPECT_EQ(W(3, 1), DmaAddress(s->stages[0]->restorePass->packet));
    EXPECT_EQ(D(5, 0), 0x8000u);
}

TEST_F(ShaderStateTest, FrameMaskBeforeAndUnmaskedFrameAfter) {
    Shader* s = One(Pass("<FRAME_BUFFER_MASK>0, 0, 0, ff</FRAME_BUFFER_MASK>"));
    const uint64_t frame = View::m_instance.Frame(View::m_instance.CurrentBuffer());
    AddShaderTestState(*s->FirstPass(), list);
    // Four quadwords: the DMA tag, the GIF tag, the FRAME_1 write and the closing tag.
    ASSERT_EQ(Used(), 16u * 4);
    EXPECT_EQ(W(0, 0), kDmaTagCnt | 3);
    EXPECT_EQ(W(0, 2), 0x11000000u);  // no packet: the block brings the FLUSH
    EXPECT_EQ(W(0, 3), 0x50000003u);
    EXPECT_EQ(D(1, 0), 1 | uint64_t(1) << 60);
    // FRAME_1 has its mask in the upper 32 bits, so the lower half comes from the view's current
    // buffer and the upper half from the pass.
    EXPECT_EQ(D(2, 0), (frame & 0xFFFFFFFF) | uint64_t(0xff000000) << 32);
    EXPECT_EQ(D(2, 1), kGsRegFrame1);
    EXPECT_EQ(D(3, 0), 0x8000u);
    EXPECT_EQ(list.m_openTag, nullptr);
    // After the geometry the same block is written with the view's own FRAME value. Without it the
    // mask would stay in force for whatever is drawn next.
    AddShaderFogState(*s->FirstPass(), list);
    ASSERT_EQ(Used(), 16u * 8);
    EXPECT_EQ(D(6, 0), frame);
}

TEST_F(ShaderStateTest, TestAndZbufComposition) {
    // Opaque and semi-transparent: split at alpha 0x60 whatever the pass
    // says, the list's ZBUF kept.
    Shader* s = One(Pass("<DEPTH_TEST>GreaterZWriteOff</DEPTH_TEST><TRANSLUCENCY><TYPE>Opaque</TYPE>"
                         "<TYPE>SemiTrans</TYPE></TRANSLUCENCY>"));
    ShaderTestValues v = ComposeShaderTest(*s->FirstPass(), list);
    // 0x5060B is alpha test on, GreaterEqual (5), reference 0x60, depth test enabled, depth
    // GreaterEqual (2). The pass's GreaterZWriteOff is not used.
    EXPECT_EQ(v.test, 0x5060Bu);
    EXPECT_EQ(v.zbuf, list.m_zbuf);
    list.m_depthMasked = 1;
    // With the list's depth writes masked, the other side of the split is drawn: the comparison
    // becomes Less (2) and the rest stays, so a texel passes in one of the two states and never in
    // both.
    EXPECT_EQ(ComposeShaderTest(*s->FirstPass(), list).test, 0x50605u);
    list.m_depthMasked = 0;
    ShaderManager::ReleaseDocuments();
    ShaderManager::ReleaseShaders();

    s = One(Pass("<DEST_ALPHA_TEST><STATE>On</STATE><MODE>Pass1</MODE></DEST_ALPHA_TEST>"));
    v = ComposeShaderTest(*s->FirstPass(), list);
    // Bits 14 and 15 switch the destination alpha test on and have it pass where the alpha bit is
    // 1. They are added to the list's own test value.
    EXPECT_EQ(v.test, 0x30001u | 0xC000u);
    EXPECT_EQ(v.zbuf, list.m_zbuf);
    // 48 bytes are the GIF tag and the two writes, TEST_1 and then ZBUF_1.
    EXPECT_EQ(AddShaderTestRegisters(*s->FirstPass(), list), 48u);
    EXPECT_EQ(D(1, 0), 0x30001u | 0xC000u);
    EXPECT_EQ(D(1, 1), kGsRegTest1);
    EXPECT_EQ(D(2, 1), kGsRegZbuf1);
    ShaderManager::ReleaseDocuments();
    ShaderManager::ReleaseShaders();

    s = One(Pass("<DEPTH_TEST>AlwaysZWriteOff</DEPTH_TEST>"));
    v = ComposeShaderTest(*s->FirstPass(), list);
    EXPECT_EQ(v.test, 0x00001u | 0x30000u);
    EXPECT_EQ(v.zbuf, 0x100000008ull);
    // The list's ZBUF already had its write mask set, so the check above could not show where the
    // bit came from. Starting from 0x8 shows that the pass adds it.
    list.m_zbuf = 0x8;
    EXPECT_EQ(ComposeShaderTest(*s->FirstPass(), list).zbuf, 0x100000008ull);
}

// Here the same state goes into vector unit memory instead of straight to the GIF. The returned
// sizes count the bytes placed in that memory, without the DMA tag.
TEST_F(ShaderStateTest, VectorUnitForms) {
    SetFogColour(1, 2, 3);
    Shader* s = One(Pass("<DEPTH_CUE><FAR_COLOUR>1.0, 0.0, 0.0</FAR_COLOUR></DEPTH_CUE>"));
    const ShaderPass& p = *s->FirstPass();
    EXPECT_EQ(AddShaderFogStateToVu(p, list, 40, false), 32u);
    EXPECT_EQ(W(0, 0), kDmaTagCnt | 2);
    // STCYCL with both cycles at 1, so that the UNPACK after it writes consecutive quadwords: the
    // GIF tag to 40 and the FOGCOL write to 41.
    EXPECT_EQ(W(0, 2), 0x01000101u);
    EXPECT_EQ(W(0, 3), 0x6C000000u | 2u << 16 | 40);
    // The scene's fog colour, put back because the pass's depth cue changed FOGCOL.
    EXPECT_EQ(D(2, 0), 0x030201u);
    const uint32_t before = Used();
    // The packet's GIF tag onwards by reference, then the closing tag.
    EXPECT_EQ(AddShaderTestStateToVu(p, list, 50, true), 16u * 3);
    EXPECT_EQ(W(before / 16, 0), kDmaTagRef | 2);
    // The reference starts 16 bytes into the packet, past its FLUSH and DIRECT codes, as only the
    // GIF data belongs in vector unit memory. It fills 50 and 51, and the closing tag goes to 52.
    EXPECT_EQ(W(before / 16, 1), DmaAddress(p.packet + 16));
    EXPECT_EQ(W(before / 16, 3), 0x6C000000u | 2u << 16 | 50);
    EXPECT_EQ(W(before / 16 + 1, 3), 0x6C000000u | 1u << 16 | 52);
}

// ---------------------------------------------------------------- drawing

// Sprites through the chip and the reference: a striped backdrop, then a
// three-pass shader (a blend split at alpha 0x60, an additive half-strength
// pass, a pass that keeps green out of the frame) over two strips, one of
// alpha 0x40 and one of 0x80.
TEST_F(ShaderTest, AThreePassShaderDrawsAsTheReferenceDoes) {
    Shader* s = One(Pass("<ALPHA_BLEND><FORMULA>Cv = (( Cs - Cd ) * As ) + Cd</FORMULA></ALPHA_BLEND>"
                         "<TRANSLUCENCY><TYPE>Opaque</TYPE><TYPE>SemiTrans</TYPE></TRANSLUCENCY>") +
                    Pass("<ALPHA_BLEND><FORMULA>Cv = (( Cs - 0 ) * Fix ) + Cd</FORMULA><FIX>0.5</FIX></ALPHA_BLEND>") +
                    Pass("<FRAME_BUFFER_MASK>0, ff, 0, 0</FRAME_BUFFER_MASK><FBA>On</FBA>"));
    ASSERT_EQ(s->PassCount(), 3);
    const uint64_t frame = View::m_instance.Frame(View::m_instance.CurrentBuffer());
    // Depth writes start unmasked here whatever the view's own value says.
    const uint64_t zbuf = View::m_instance.Zbuf() & ~(uint64_t(1) << 32);
    DrawList list;
    list.OpenOnPacketHeap();
    list.m_test = 0x30000;  // depth always
    list.m_zbuf = zbuf;
    // Writes one complete GIF packet: a tag that counts the writes, the writes themselves as value
    // and register address, and an empty tag with the end-of-packet bit. The count comes from the
    // list's size, so the two cannot disagree.
    auto ad = [&](std::initializer_list<std::pair<uint64_t, uint64_t>> writes) {
        list.OpenDirect();
        list.AppendQuad(uint32_t(writes.size()), 0x10000000u, 0xE, 0);  // A+D, NREG 1
        for (const auto& [reg, value] : writes)
            list.AppendQuad(uint32_t(value), uint32_t(value >> 32), uint32_t(reg), 0);
        list.AppendQuad(0x8000, 0, 0, 0);
        list.CloseDirect();
    };
    // PRIM comes first, because writing it starts a new primitive; the second XYZ2 write then
    // completes the sprite. Positions are whole pixels times sixteen, and `rgba` has red in its
    // lowest byte.
    auto sprite = [&](uint64_t prim, uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1, uint32_t rgba) {
        ad({{0x00, prim},
            {0x01, test::GsRgbaqValue(rgba & 0xFF, rgba >> 8 & 0xFF, rgba >> 16 & 0xFF, rgba >> 24)},
            {0x05, test::GsXyzValue(x0 * 16, y0 * 16, 0)},
            {0x05, test::GsXyzValue(x1 * 16, y1 * 16, 0)}});
    };
    // Everything the drawing depends on is set here, because the chip is reset before the list is
    // sent. The drawing offset is 0, so sprite positions are frame buffer pixels directly.
    ad({{0x1A, 1}, {0x46, 1}, {0x4C, frame}, {0x4E, zbuf}, {0x18, 0}, {0x40, test::GsScissorValue(0, 639, 0, 511)},
        {0x47, list.m_test}, {0x42, kDefaultAlpha1}, {0x4A, 0}, {0x08, 0}});
    // Backdrop: vertical stripes of 8 pixels, dark blue and light grey.
    for (uint32_t x = 0; x < 64; x += 8)
        sprite(6, x, x + 8, 0, 32, (x / 8) % 2 ? 0x80C0C0C0u : 0x80600000u);
    for (int k = 0; k < 3; ++k) {
        const ShaderPass& p = *s->PassAt(k);
        // The order matters: the pass's state, then its geometry, then AddShaderFogState, which
        // puts the unmasked frame back.
        AddShaderTestState(p, list);
        // The pass's blend bit on a flat sprite; no texture, no fog.
        const uint64_t prim = 6 | (p.primFlags & (1u << 6));
        sprite(prim, 0, 64, 0, 16, 0x40204080u);
        sprite(prim, 0, 64, 16, 32, 0x80204080u);
        AddShaderFogState(p, list);
    }
    ASSERT_NE(s->stages[0]->restorePass, nullptr);
    AddShaderRegisterBlock(*s->stages[0]->restorePass, list);

    platform::Gs().Reset();
    platform::Gs().Memory().Clear();
    // The tee passes the same data to the chip and to the recorder, so the reference later draws
    // from the very list the chip received.
    platform::DmaRecorderSink recorder;
    platform::TeeDmaSink both(platform::GsSink(), recorder);
    platform::SetDmaSink(&both);
    SendRenderLists(list.Close(), nullptr, true);
    // `both` and `recorder` are locals, so the global sink must not point at them once the test
    // ends.
    platform::SetDmaSink(&platform::GsSink());

    // By hand, pixel (0, 20) over dark blue (0, 0, 0x60) with the strip of
    // alpha 0x80, colour (0x80, 0x40, 0x20): pass 1 passes the split and
    // replaces the colour; pass 2 adds half the source; pass 3 replaces red
    // and blue but leaves green as pass 2 left it.
    const uint32_t fbp = uint32_t(frame & 0x1FF), fbw = uint32_t(frame >> 16 & 0x3F);
    const uint32_t lower = platform::Gs().Memory().ReadPixel(platform::kPsmCt32, fbp * 32, fbw, 0, 20);
    // Pass 2 had raised red to 0x80 + 0x40 = 0xC0. Pass 3's packet has put ALPHA_1 back to (Cs -
    // Cd) * As + Cd, and alpha 0x80 counts as 1.0, so the source replaces it with 0x80 again.
    EXPECT_EQ(lower & 0xFF, 0x80u);
    EXPECT_EQ(lower >> 8 & 0xFF, 0x40u + 0x20u);
    EXPECT_EQ(lower >> 16 & 0xFF, 0x20u);
    EXPECT_EQ(lower >> 24, 0x80u);  // FBA sets the top bit of the alpha written
    // Every pass of a shader both opaque and semi-transparent splits at
    // 0x60: the alpha-0x40 strip leaves the dark blue stripe as it was.
    const uint32_t upper = platform::Gs().Memory().ReadPixel(platform::kPsmCt32, fbp * 32, fbw, 0, 4);
    EXPECT_EQ(upper & 0xFFFFFF, 0x600000u);
    const test::ChipAgainstReference cmp = test::DrawBothAndCompare(recorder.Take(), 0, 0, 0, 64, 32, 0, true);
    EXPECT_EQ(cmp.difference.overTolerance, 0u) << test::DescribeDifference(cmp.difference);
    // The restore pass left FBA_1 at its default again.
    EXPECT_EQ(platform::Gs().Register(0x4A), 0u);
}

}  // namespace shader_test
