/*
 * Draws light flares as a row of camera-facing sprites per source, from recipes read from XML. The
 * templates are loaded first; CreateLensFlares then sorts the locators by template and makes one
 * flare for each template in use, kept in the module's list until UnloadLensFlares. A flare
 * prepares its sources' DMA packet once, and Draw sends the shared constants, fills in the
 * program's address and copies the packet into the list. DrawSource, the routine registered for
 * that program, turns the uploaded quadwords into sprites, so it has to agree with the layouts
 * that Draw and the constructor write.
 */
#include "render/LensFlare.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "camera/camera/CameraGraphics.h"
#include "core/CrashScreen.h"
#include "core/DmaStream.h"
#include "core/MemPool.h"
#include "core/VuProgramManager.h"
#include "core/Xml.h"
#include "gfx/Texture.h"
#include "platform/ByteOrder.h"
#include "platform/Vu.h"
#include "render/Locator.h"
#include "render/Shader.h"
#include "render/ShaderManager.h"
#include "render/ShaderState.h"
#include "render/VuHostDraw.h"

using platform::ReadF32LE;
using platform::ReadU32LE;
using platform::WriteF32LE;
using platform::WriteU32LE;
using platform::WriteU64LE;

namespace {

constexpr const char* kDefaultPath = "resources/global/lensflare/LensFlareTemplates.xml";
constexpr const char* kShaderName = "LensFlares";
constexpr const char* kTextureFolder = "resources\\global\\lensflare\\";
constexpr uint32_t kVifNop = 0, kVifStcycl11 = 0x01000101u, kVifMscal = 0x14000000u;
constexpr uint32_t kVifUnpackV4_32 = 0x6c000000u;
constexpr uint64_t kGifEop = 1ull << 15, kGifPre = 1ull << 46;
constexpr uint32_t kPrimSprite = 6, kPrimTme = 1u << 4, kPrimAbe = 1u << 6;
// Quadwords a source takes in the prebuilt packet: the upload's tag, its
// three quadwords and the program's start.
constexpr uint32_t kSourceQwords = 5;

struct Module {
    std::vector<LensFlareTemplate> templates;
    std::vector<LensFlare*> flares;
};
Module& M() {
    static Module module;
    return module;
}

uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

void AppendMatrix(DrawList& list, const Matrix44& m) {
    uint8_t* p = list.Reserve(64);
    for (int i = 0; i < 16; ++i) WriteF32LE(p + 4 * i, m.m[i / 4][i % 4]);
}

void AppendFloats(DrawList& list, const float v[4]) { list.AppendQuad(Bits(v[0]), Bits(v[1]), Bits(v[2]), Bits(v[3])); }

const XmlNode* NeedChild(const XmlNode* e, const char* key, const char* path, int index) {
    const XmlNode* n = e->SelectSingleNode(key);
    if (n == nullptr) FatalErrorf("%s: TEMPLATE %d has no %s", path, index, key);
    return n;
}

// A named attribute as a number; a missing or malformed one stops naming
// the file.
float NeedFloat(const XmlNode* n, const char* attribute, const char* path, int index) {
    const XmlNode* a = n->GetAttribute(attribute);
    float v = 0.0f;
    char tail = 0;
    // The %c catches anything behind the number: "1.5 " converts one item and passes, "1.5x"
    // converts two and is refused, as is an empty text.
    if (a == nullptr || a->AttributeValue() == nullptr || std::sscanf(a->AttributeValue(), " %f %c", &v, &tail) != 1)
        FatalErrorf("%s: TEMPLATE %d: %s has no number %s", path, index, n->NodeName(), attribute);
    return v;
}

void ReadColour(const XmlNode* n, float out[4], const char* path, int index) {
    static const char* const kChannels[4] = {"R", "G", "B", "A"};
    for (int c = 0; c < 4; ++c) out[c] = NeedFloat(n, kChannels[c], path, index);
}

LensFlareTemplate ReadTemplate(const XmlNode* e, const char* path, int index) {
    LensFlareTemplate t;
    const XmlNode* levels = NeedChild(e, "LEVELS", path, index);
    const float count = NeedFloat(levels, "Num", path, index);
    // The last test also refuses NaN, which passes both range tests. A count of at least 1 is what
    // lets Draw divide by it.
    if (count < 1.0f || count > float(lens_flare_vu::kMaxLevels) || count != std::floor(count))
        FatalErrorf("%s: TEMPLATE %d: LEVELS Num %g is not a whole number from 1 to %u", path, index, count,
                    lens_flare_vu::kMaxLevels);
    t.levelCount = uint16_t(count);
    t.distance = NeedFloat(levels, "Distance", path, index);
    ReadColour(NeedChild(e, "START_COLOUR", path, index), t.startColour, path, index);
    float end[4];
    ReadColour(NeedChild(e, "END_COLOUR", path, index), end, path, index);
    // Kept as a difference so that the program blends with start + change * mix: 100 to 40 gives
    // -60, and a mix of 0.5 then gives 70.
    for (int c = 0; c < 4; ++c) t.colourChange[c] = end[c] - t.startColour[c];
    const XmlNode* size = NeedChild(e, "SIZE", path, index);
    t.size[0] = NeedFloat(size, "WidthAndHeight", path, index);
    t.size[1] = NeedFloat(size, "Growth", path, index);
    t.sharpness = NeedFloat(NeedChild(e, "SHARPNESS", path, index), "Value", path, index);
    t.minimumFlare = NeedFloat(NeedChild(e, "MIN_FLARE", path, index), "Value", path, index);
    t.fadeFactor = int32_t(NeedFloat(NeedChild(e, "FADE_FACTOR", path, index), "Value", path, index));
    const XmlNode* texture = NeedChild(e, "TEXTURE", path, index);
    const XmlNode* name = texture->GetAttribute("Name");
    if (name == nullptr || name->AttributeValue() == nullptr || name->AttributeValue()[0] == 0)
        FatalErrorf("%s: TEMPLATE %d: TEXTURE has no Name", path, index);
    std::snprintf(t.texture, sizeof t.texture, "%s", name->AttributeValue());
    return t;
}

}  // namespace

// ---------------------------------------------------------------- catalogue

int32_t LoadLensFlareTemplates(const char* path) {
    if (path == nullptr) path = kDefaultPath;
    XmlFile doc(path);
    return LoadLensFlareTemplates(doc.RootNode(), path);
}

// Replaces the whole catalogue, so pointers from GetLensFlareTemplate end here, and a null root
// leaves it empty. Elements of other names are skipped without being counted, which keeps index
// equal to the template's place in the catalogue.
int32_t LoadLensFlareTemplates(const XmlNode* root, const char* document) {
    Module& m = M();
    m.templates.clear();
    int index = 0;
    for (const XmlNode* e = root != nullptr ? root->FirstChild() : nullptr; e != nullptr; e = e->NextSibling()) {
        if (std::strcmp(e->NodeName(), "TEMPLATE") != 0) continue;
        if (m.templates.size() >= LensFlareTemplate::kMaxTemplates) {
            // The count is a byte: the rest would wrap it.
            std::fprintf(stderr, "%s: more than %u lens-flare templates; TEMPLATE %d on are refused\n", document,
                         LensFlareTemplate::kMaxTemplates, index);
            break;
        }
        m.templates.push_back(ReadTemplate(e, document, index));
        ++index;
    }
    return int32_t(m.templates.size());
}

const LensFlareTemplate* GetLensFlareTemplate(int32_t index) {
    const Module& m = M();
    if (index == -1) index = 0;
    return index >= 0 && size_t(index) < m.templates.size() ? &m.templates[size_t(index)] : nullptr;
}

int32_t LensFlareTemplateCount() { return int32_t(M().templates.size()); }

int32_t LensFlareTemplateFor(float word, int32_t count) {
    // The range is tested before the conversion, since a float too large for int32_t has no
    // defined result, and the negated form sends NaN to 0 as well. With 3 templates, 2.9 gives 2
    // and 3.0 gives 0, while -1.5 is cut to -1 and then gives 0.
    if (!(word > -2.0f) || !(word < float(count))) return 0;
    const int32_t t = int32_t(word);
    return t >= 0 && t < count ? t : 0;
}

// Goes through the locators once for each template; LensFlareTemplateFor answers a valid index
// whatever a locator holds, so each one falls to exactly one template. When there are records the
// points are not looked at. Points, and records whose words are unset, get straight down as
// direction and 0 as template. A second call adds flares to those already there.
void CreateLensFlares(const Locator& locators, std::vector<LensFlare*>* out) {
    Module& m = M();
    const int32_t count = int32_t(m.templates.size());
    if (count == 0) return;
    const bool records = locators.RecordCount() > 0;
    const uint32_t n = records ? locators.RecordCount() : locators.PointCount();
    for (int32_t t = 0; t < count; ++t) {
        std::vector<Vector3> positions, directions;
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t* w = records ? locators.Record(i) : locators.Point(i);
            Vector3 d(0.0f, -1.0f, 0.0f);
            float which = 0.0f;
            if (records && w[4] != Locator::kUnset && w[5] != Locator::kUnset && w[6] != Locator::kUnset)
                d = Vector3(Locator::AsFloat(w[4]), Locator::AsFloat(w[5]), Locator::AsFloat(w[6]));
            if (records && w[7] != Locator::kUnset) which = Locator::AsFloat(w[7]);
            if (LensFlareTemplateFor(which, count) != t) continue;
            positions.emplace_back(Locator::AsFloat(w[0]), Locator::AsFloat(w[1]), Locator::AsFloat(w[2]));
            directions.push_back(d);
        }
        if (positions.empty()) continue;
        auto* flare = new LensFlare(positions, directions, m.templates[size_t(t)], t);
        m.flares.push_back(flare);
        if (out != nullptr) out->push_back(flare);
    }
}

// Deletes the flares themselves, so the pointers that CreateLensFlares put into a caller's list
// have to be dropped by then.
void UnloadLensFlares() {
    Module& m = M();
    for (LensFlare* f : m.flares) delete f;
    m.flares.clear();
    m.templates.clear();
}

int32_t LensFlareCount() { return int32_t(M().flares.size()); }

// ---------------------------------------------------------------- the flare

LensFlare::LensFlare(const std::vector<Vector3>& positions, const std::vector<Vector3>& directions,
                     const LensFlareTemplate& recipe, int templateIndex)
    : m_template(recipe), m_templateIndex(templateIndex) {
    m_sourceCount = uint16_t(std::min<size_t>(positions.size(), 0xFFFF));
    m_strengthFloor = 1.0f - recipe.minimumFlare;
    // Each source takes two neighbouring entries of m_sources: position with sharpness in w, then
    // direction with distance in w, so source i starts at 2i. directions needs at least as many
    // entries as positions.
    for (uint32_t i = 0; i < m_sourceCount; ++i) {
        const Vector3& p = positions[i];
        const Vector3 d = directions[i].Normalised();
        m_sources.emplace_back(p.x, p.y, p.z, recipe.sharpness);
        m_sources.emplace_back(d.x, d.y, d.z, recipe.distance);
    }
    // The template's texture through the flare definition; a plain shader of
    // that name draws with its own.
    if (ShaderManager::IsDefinition(kShaderName))
        m_shader = ShaderManager::ObtainShader(kShaderName, kTextureFolder, {recipe.texture}, 1);
    else
        m_shader = ShaderManager::ResolveShaderRef(kShaderName);
    // Per source: the upload of its header (minimum flare, sharpness, level
    // count, fade factor), position and direction, then the program's start,
    // whose address the draw fills in.
    m_packetQwords = kSourceQwords * m_sourceCount;
    m_packet = static_cast<uint8_t*>(MallocAligned(16, std::max<uint32_t>(16, m_packetQwords * 16)));
    for (uint32_t i = 0; i < m_sourceCount; ++i) {
        // Source i fills bytes 80i to 80i + 79: a tag, the header at 16, position at 32, direction
        // at 48 and the program's start at 64. The UNPACK that takes the three data quadwords
        // rides in the tag's upper half.
        uint8_t* q = m_packet + 16 * kSourceQwords * i;
        WriteU32LE(q, kDmaTagCnt | 3);
        WriteU32LE(q + 4, 0);
        WriteU32LE(q + 8, kVifStcycl11);
        WriteU32LE(q + 12, kVifUnpackV4_32 | (3u << 16) | lens_flare_vu::kSource);
        WriteF32LE(q + 16, recipe.minimumFlare);
        WriteF32LE(q + 20, recipe.sharpness);
        WriteU32LE(q + 24, recipe.levelCount);
        WriteU32LE(q + 28, uint32_t(recipe.fadeFactor));
        const Vector3* s = &m_sources[2 * i];
        for (int k = 0; k < 2; ++k) {
            WriteF32LE(q + 32 + 16 * k, s[k].x);
            WriteF32LE(q + 36 + 16 * k, s[k].y);
            WriteF32LE(q + 40 + 16 * k, s[k].z);
            WriteF32LE(q + 44 + 16 * k, s[k].w);
        }
        // A tag without data: its two VIF words alone start the program, after the source's upload
        // has gone ahead.
        WriteU32LE(q + 64, kDmaTagCnt);
        WriteU32LE(q + 68, 0);
        WriteU32LE(q + 72, kVifNop);
        WriteU32LE(q + 76, kVifMscal);
    }
}

LensFlare::~LensFlare() {
    if (m_packet != nullptr) Free(m_packet);
}

int16_t LensFlare::GetShaderId() const { return m_shader != nullptr ? m_shader->sortId : 0; }

void LensFlare::Draw(CameraGraphics& camera, DrawList& list, TextureList*, void*) {
    if (m_shader == nullptr || m_sourceCount == 0) return;
    m_shader->currentPass = 0;
    const ShaderPass* pass = m_shader->FirstPass();
    if (pass == nullptr) return;
    AddShaderTestState(*pass, list);
    if (pass->texture != nullptr) pass->texture->Draw(list, 0);
    // Rows 0 and 1 of this matrix serve as the camera's right and up axes in the world; sprites
    // spanned by them face the camera.
    const Matrix44& toWorld = camera.CameraToWorld();
    const float right[4] = {toWorld.m[0][0], toWorld.m[0][1], toWorld.m[0][2], 0.0f};
    const float up[4] = {toWorld.m[1][0], toWorld.m[1][1], toWorld.m[1][2], 0.0f};
    const Vector3& eye = camera.GetPosition();
    const float eyeQuad[4] = {eye.x, eye.y, eye.z, 1.0f};
    const uint32_t textured = pass->texture != nullptr ? 1u : 0u;
    // 15 quadwords: two matrices of 4, then right, up, eye, start colour, colour change, size and
    // a last one with the textured flag. DrawSource finds them by offset (right at 8, size at 13),
    // so an insertion has to change its offsets and both counts here.
    list.AppendQuad(kDmaTagCnt | 15, 0, kVifStcycl11, kVifUnpackV4_32 | (15u << 16) | lens_flare_vu::kConstants);
    AppendMatrix(list, camera.matrices[CameraGraphics::kWorldToScreen]);
    AppendMatrix(list, camera.matrices[CameraGraphics::kClipTest]);
    AppendFloats(list, right);
    AppendFloats(list, up);
    AppendFloats(list, eyeQuad);
    AppendFloats(list, m_template.startColour);
    AppendFloats(list, m_template.colourChange);
    AppendFloats(list, m_template.size);
    list.AppendQuad(Bits(1.0f / float(m_template.levelCount)), textured, 0, 0);
    if (!gVu1MicroCode->IsEntryResident(lens_flare_vu::kEntry)) gVu1MicroCode->QueueEntry(lens_flare_vu::kEntry, list);
    const uint32_t address = gVu1MicroCode->EntryAddress(lens_flare_vu::kEntry);
    // The address is asked for at each draw and goes into the last word of each source's fifth
    // quadword: for source 1 that is byte 16 * 9 + 12 = 156.
    for (uint32_t i = 0; i < m_sourceCount; ++i)
        WriteU32LE(m_packet + 16 * (kSourceQwords * i + 4) + 12, kVifMscal | address);
    // The list gets a copy, so patching the packet at the next draw cannot alter a list that is
    // still being sent.
    std::memcpy(list.Reserve(m_packetQwords * 16), m_packet, m_packetQwords * 16);
    AddShaderFogState(*pass, list);
    const ShaderStage* stage = m_shader->CurrentStage();
    if (stage != nullptr && stage->restorePass) AddShaderRegisterBlock(*stage->restorePass, list);
}

// ---------------------------------------------------------------- program

namespace {

using namespace vu_host;

// Handles one source per start, from the flare's shared constants and the source's three
// quadwords. Sprites are written from kOutput + 1 on, because the GIF tag at kOutput needs their
// number, which is known only after the clip tests.
void DrawSource(platform::VuContext& ctx) {
    platform::VuUnit& u = ctx.unit;
    using namespace lens_flare_vu;
    Transform screen, clip;
    screen.Load(u, kConstants);
    clip.Load(u, kConstants + 4);
    const Vector3 right = Quad(u, kConstants + 8), up = Quad(u, kConstants + 9), eye = Quad(u, kConstants + 10);
    const Vector3 start = Quad(u, kConstants + 11), change = Quad(u, kConstants + 12);
    const Vector3 size = Quad(u, kConstants + 13);
    const bool textured = ReadU32LE(u.DataQuad(kConstants + 14) + 4) != 0;
    const float floor = Fv(u, kSource, 0);
    const int32_t sharpness = std::max(1, int32_t(Fv(u, kSource, 1)));
    const uint32_t levels = std::min<uint32_t>(ReadU32LE(u.DataQuad(kSource) + 8), kMaxLevels);
    const int32_t fade = int32_t(ReadU32LE(u.DataQuad(kSource) + 12));
    const Vector3 p = Quad(u, kSource + 1), d = Quad(u, kSource + 2);
    if (levels == 0) return;
    Vector3 toEye = Vector3(eye.x - p.x, eye.y - p.y, eye.z - p.z).Normalised();
    // A light turned away from the camera shows only the floor.
    float c = std::max(0.0f, d.x * toEye.x + d.y * toEye.y + d.z * toEye.z);
    // Each round squares c, so the falloff is c to the power 2^sharpness: 0.9 with sharpness 3
    // goes to 0.81, 0.656 and 0.43. With a floor of 0.2 the strength is then 0.2 + 0.8 * 0.43 =
    // 0.544.
    for (int32_t i = 0; i < sharpness && c > 0.0f; ++i) c *= c;
    const float strength = floor + (1.0f - floor) * c;
    // A fade of 0 gives exponent 1 and an even blend, 1 gives 2 and -1 gives 0.5: at t = 0.5 the
    // mix is 0.5, 0.75 and about 0.29. The clamp keeps the exponent finite and above 0.
    const float exponent = std::ldexp(1.0f, std::clamp(fade, -30, 30));
    const Vector3 step(d.x * d.w, d.y * d.w, d.z * d.w);
    uint32_t out = kOutput + 1, count = 0;
    float along = 0.0f;
    for (uint32_t k = 0; k < levels; ++k) {
        // t stays below 1, so the last sprite stops short of full growth and of the end colour:
        // with 4 levels it has t = 0.75.
        const float t = float(k) / float(levels);
        // Advanced before the clip test, so a dropped sprite does not shift the ones behind it. A
        // distance of 10 puts the centres 0, 10, 30 and 60 along the direction.
        along += float(k);  // 0, 1, 3, 6, 10 ...
        const Vector3 centre(p.x + step.x * along, p.y + step.y * along, p.z + step.z * along);
        const float half = 0.5f * (size.x + size.y * t);
        const float mix = 1.0f - std::pow(1.0f - t, exponent);
        float colour[4] = {start.x + change.x * mix, start.y + change.y * mix, start.z + change.z * mix,
                           std::min(127.0f, (start.w + change.w * mix) * strength)};
        const Vector3 a(centre.x - right.x * half + up.x * half, centre.y - right.y * half + up.y * half,
                        centre.z - right.z * half + up.z * half);
        const Vector3 b(centre.x + right.x * half - up.x * half, centre.y + right.y * half - up.y * half,
                        centre.z + right.z * half - up.z * half);
        float ca[4], cb[4], sa[4], sb[4];
        clip.Apply(a, ca);
        clip.Apply(b, cb);
        // Sprites are not cut at the edge: one with either corner outside is left out whole.
        if (!Inside(ca) || !Inside(cb)) continue;
        screen.Apply(a, sa);
        screen.Apply(b, sb);
        PutSt(u.DataQuad(out), 0.0f, 0.0f);
        PutColour(u.DataQuad(out + 1), colour);
        PutXyz(u.DataQuad(out + 2), sa);
        PutSt(u.DataQuad(out + 3), 1.0f, 1.0f);
        PutXyz(u.DataQuad(out + 4), sb);
        out += 5;
        ++count;
    }
    if (count == 0) return;
    const uint64_t prim = kPrimSprite | (textured ? kPrimTme : 0u) | kPrimAbe;
    // One loop per sprite with 5 registers, low nibble first in 0x42412: ST, colour, position, ST,
    // position. This has to match the five quadwords written for each sprite; the tag and 3
    // sprites fill 16.
    WriteU64LE(u.DataQuad(kOutput), uint64_t(count) | kGifEop | kGifPre | prim << 47 | uint64_t(5) << 60);
    WriteU64LE(u.DataQuad(kOutput) + 8, 0x42412ull);
    ctx.Kick(kOutput);
}

}  // namespace

// The library has to exist before this call, and the routine has to be registered before a flare's
// MSCAL is run.
void RegisterLensFlareProgram() {
    if (gVu1MicroCode == nullptr) FatalErrorScreen("Lens flares: the vector-unit-1 library does not exist yet");
    gVu1MicroCode->RegisterRoutine(lens_flare_vu::kEntry, DrawSource);
}
