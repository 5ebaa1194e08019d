/*
 * Builds a symbol from its document element or from ready-made panels, and draws it at a time the
 * caller supplies. Panel places stay fractions of the target until Draw multiplies them by its
 * width and height; pixel positions then go through Fixed. For each panel Draw asks PoseAt for the
 * rectangle and alpha, then takes one of three paths: a flat rectangle, a textured sprite, or a
 * strip of two triangles where the texture is turned. Drawing changes nothing in the symbol, so
 * several player states can share one.
 */
#include "render/ResourceSymbol.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/Xml.h"
#include "gfx/TexManager.h"
#include "gfx/Texture.h"
#include "platform/GsRegs.h"
#include "platform/Print.h"
#include "render/DrawList.h"
#include "render/ScreenPrimitives.h"

namespace {

const char* Text(const XmlNode* element, const char* name) {
    const XmlNode* n = element->SelectSingleNode(name);
    return n != nullptr ? n->NodeValue() : nullptr;
}

// Up to `count` comma-separated numbers; answers how many were read.
int ReadNumbers(const char* text, float* out, int count) {
    // Slots past the last number read keep what the caller put there, which is how defaults
    // survive: a FROM of "0,0,1,1" answers 4 and leaves the alpha at 128.
    if (text == nullptr) return 0;
    int read = 0;
    const char* p = text;
    while (read < count) {
        char* end = nullptr;
        const float v = std::strtof(p, &end);
        // strtof leaves end at p when no number starts there, so the end of the text or a stray
        // character stops the loop: "1;2" gives one number.
        if (end == p) break;
        out[read++] = v;
        p = end;
        while (*p == ' ' || *p == ',' || *p == '\t' || *p == '\n') ++p;
    }
    return read;
}

// Smoothstep: the slope is zero at both ends, so 0.25 gives 0.15625 while 0.5 stays 0.5. It
// expects t within 0 to 1, which PoseAt's clamp ensures.
float Ease(float t) { return t * t * (3.0f - 2.0f * t); }

// Clamps first because converting an out-of-range float to an integer is undefined; the fraction
// is dropped.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f)); }

// Four fraction bits: 10.5 pixels become 168. The step through a signed integer is for positions
// left of or above the centre, which are negative.
GsValue Fixed(float pixels) { return static_cast<GsValue>(static_cast<int32_t>(pixels * 16.0f)); }

}  // namespace

ResourceSymbol::ResourceSymbol(int32_t frames, float step, std::vector<SymbolPanel> panels, const char* texture)
    : m_frames(std::max(frames, 1)), m_step(step > 0.0f ? step : 1.0f), m_panels(std::move(panels)) {
    // Assigning a null pointer to a std::string is undefined, hence the test.
    if (texture != nullptr) m_texture = texture;
}

ResourceSymbol::ResourceSymbol(const XmlNode* element, const char* document) {
    const char* frames = Text(element, "FRAMES");
    const char* step = Text(element, "STEP");
    // Text that is not a number reads as 0 and so ends up as one frame.
    m_frames = std::max(frames != nullptr ? std::atoi(frames) : 1, 1);
    float s = step != nullptr ? std::strtof(step, nullptr) : 1.0f;
    m_step = s > 0.0f ? s : 1.0f;
    if (const char* texture = Text(element, "TEXTURE")) m_texture = texture;
    for (const XmlNode* e = element->FirstChild(); e != nullptr; e = e->NextSibling()) {
        if (std::strcmp(e->NodeName(), "PANEL") != 0) continue;
        SymbolPanel panel;
        const char* source = Text(e, "SOURCE");
        if (source != nullptr && std::strcmp(source, "screen") == 0) panel.source = SymbolPanel::kScreen;
        if (source != nullptr && std::strcmp(source, "texture") == 0) panel.source = SymbolPanel::kOwnTexture;
        // A key that holds fewer than the four numbers of a rectangle leaves
        // the panel where it cannot be seen rather than guessing a place.
        if (ReadNumbers(Text(e, "FROM"), panel.from, 5) < 4 || ReadNumbers(Text(e, "TO"), panel.to, 5) < 4) {
            platform::Printf("%s: a symbol's panel without FROM and TO rectangles is skipped\n", document);
            continue;
        }
        // Starts as the whole symbol, so a FRAME_RANGE giving only its first number runs to the
        // end: "5" in a symbol of 20 frames gives 5 to 19.
        float range[2] = {0.0f, float(m_frames - 1)};
        ReadNumbers(Text(e, "FRAME_RANGE"), range, 2);
        panel.first = static_cast<int32_t>(range[0]);
        panel.last = std::max(static_cast<int32_t>(range[1]), panel.first);
        panel.uvGiven = ReadNumbers(Text(e, "UV"), panel.uv, 4) == 4;
        float turn = 0.0f;
        panel.turned = ReadNumbers(Text(e, "TURN"), &turn, 1) == 1 && turn != 0.0f;
        float colour[3] = {128, 128, 128};
        if (ReadNumbers(Text(e, "COLOUR"), colour, 3) == 3)
            for (int i = 0; i < 3; ++i) panel.colour[i] = Byte(colour[i]);
        // Document order is kept here and becomes the order in which Draw adds the panels to the
        // list.
        m_panels.push_back(panel);
    }
}

void ResourceSymbol::TextureCorners(bool turned, float x, float y, float w, float h, float out[8]) {
    const float right = x + w, bottom = y + h;
    const float plain[8] = {x, y, right, y, x, bottom, right, bottom};
    // For a 10 x 4 panel at (0, 0) this gives (10,0), (10,4), (0,0), (0,4): the texture's top edge
    // runs down the panel's right side.
    const float turn[8] = {right, y, right, bottom, x, y, x, bottom};
    std::copy(turned ? turn : plain, (turned ? turn : plain) + 8, out);
}

SymbolPanelPose ResourceSymbol::PoseAt(const SymbolPanel& panel, float time) const {
    // Panels built in code may leave last at -1, which stands for the symbol's final frame.
    const int32_t last = panel.last < 0 ? m_frames - 1 : panel.last;
    float t = 1.0f;
    // Over frames 0 to 19, time 9.5 gives 0.5. A panel of a single frame has no span to divide by,
    // so it jumps from FROM to TO at that frame.
    if (last > panel.first) t = std::clamp((time - float(panel.first)) / float(last - panel.first), 0.0f, 1.0f);
    else if (time < float(panel.first)) t = 0.0f;
    const float e = Ease(t);
    SymbolPanelPose pose;
    for (int i = 0; i < 4; ++i) pose.rect[i] = panel.from[i] + (panel.to[i] - panel.from[i]) * e;
    pose.alpha = panel.from[4] + (panel.to[4] - panel.from[4]) * e;
    return pose;
}

void ResourceSymbol::Draw(DrawList& list, const SymbolPlayerState& state, uint32_t width, uint32_t height,
                          int z) const {
    // Looked up by name at each draw, so the symbol holds no texture pointer that could go stale.
    Texture* own = m_texture.empty() ? nullptr : TexManager::GetPotentiallyNullNamedTexture(m_texture.c_str());
    const Texture* bound = nullptr;
    const float left = -float(width) * 0.5f, top = -float(height) * 0.5f;
    for (const SymbolPanel& panel : m_panels) {
        const SymbolPanelPose pose = PoseAt(panel, state.time);
        // The scales change the size but not the corner, so a panel shrinks towards its top left,
        // not its centre.
        const float w = pose.rect[2] * state.xScale * float(width), h = pose.rect[3] * state.yScale * float(height);
        if (w < 1.0f || h < 1.0f || pose.alpha <= 0.0f) continue;
        const uint8_t alpha = Byte(pose.alpha);
        // Pixels are counted from the target's centre: on a 640 wide target x 0 becomes -320, or
        // -5120 in fixed point, added to the origin. The flat rectangle below is given its place
        // without the origin.
        const GsPoint corner(static_cast<GsValue>(gs::kOrigin.x + Fixed(left + pose.rect[0] * float(width))),
                             static_cast<GsValue>(gs::kOrigin.y + Fixed(top + pose.rect[1] * float(height))));
        if (panel.source == SymbolPanel::kFlat) {
            list.OpenDirect();
            new (list.Reserve(sizeof(CentredRect)))
                CentredRect(0x40, GsPoint(Fixed(left + pose.rect[0] * float(width)),
                                          Fixed(top + pose.rect[1] * float(height))),
                            Fixed(w), Fixed(h), z, panel.colour[0], panel.colour[1], panel.colour[2], alpha);
            list.CloseDirect();
            continue;
        }
        Texture* texture = panel.source == SymbolPanel::kScreen ? state.textureOverride : own;
        if (texture == nullptr) continue;
        // Consecutive panels with the same texture set it up once. This must come before
        // OpenDirect, outside the panel's own transfer.
        if (texture != bound) {
            texture->Draw(list);
            bound = texture;
        }
        // A screen panel shows the part of the picture it first covers, so
        // that it starts exactly over the grabbed scene.
        float uv[4] = {panel.uv[0], panel.uv[1], panel.uv[2], panel.uv[3]};
        if (panel.source == SymbolPanel::kScreen && !panel.uvGiven)
            for (int i = 0; i < 4; ++i) uv[i] = panel.from[i];
        // The sprite takes texture coordinates in fixed-point texels: half of a 256 wide texture
        // is 128 texels, passed as 2048. The turned strip takes the plain fractions instead.
        const float tw = float(texture->m_width), th = float(texture->m_height);
        if (panel.turned) {
            // A sprite cannot turn its texture: a strip of two triangles can.
            float c[8];
            TextureCorners(true, left + pose.rect[0] * float(width), top + pose.rect[1] * float(height), w, h, c);
            GsPoint p[4];
            for (int i = 0; i < 4; ++i)
                p[i] = GsPoint(static_cast<GsValue>(gs::kOrigin.x + Fixed(c[2 * i])),
                               static_cast<GsValue>(gs::kOrigin.y + Fixed(c[2 * i + 1])));
            // Red sits in the lowest byte and alpha in the highest.
            const uint32_t rgba = uint32_t(panel.colour[0]) | uint32_t(panel.colour[1]) << 8 |
                                  uint32_t(panel.colour[2]) << 16 | uint32_t(alpha) << 24;
            list.OpenDirect();
            new (list.Reserve(sizeof(TexturedQuad))) TexturedQuad(
                platform::kGsPrimAbe, rgba, p[0], p[1], p[2], p[3], z, uv[0], uv[0] + uv[2], uv[1], uv[1] + uv[3]);
            list.CloseDirect();
            continue;
        }
        list.OpenDirect();
        new (list.Reserve(sizeof(TileUvRgba)))
            TileUvRgba(corner, Fixed(w), Fixed(h), z, GsTextureUv(Fixed(uv[0] * tw), Fixed(uv[1] * th)),
                       Fixed(uv[2] * tw), Fixed(uv[3] * th), panel.colour[0], panel.colour[1], panel.colour[2], alpha);
        list.CloseDirect();
    }
}
