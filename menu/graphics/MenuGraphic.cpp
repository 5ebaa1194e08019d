/*
 * Holds the state that menu graphics share and the ways it changes: read from XML, set directly,
 * or taken from a key frame. SetFromFrame applies only what a frame carries, and Trigger hands the
 * same stream to an anim in the menu's manager. The colour and its transform stay apart until
 * TransformColour joins them for drawing. The static helpers at the end turn display fractions
 * into the graphics chip's coordinates and write register packets into a DMA stream.
 */
#include "menu/graphics/MenuGraphic.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/DmaStream.h"
#include "core/MathUtil.h"
#include "core/Xml.h"
#include "menu/Menu.h"
#include "menu/graphics/MenuAnim.h"

FontManager* MenuGraphic::ms_fontManager = nullptr;
int MenuGraphic::ms_displayWidth = 640;
int MenuGraphic::ms_displayHeight = 512;
int MenuGraphic::ms_gameVersion = 0;
float MenuGraphic::pixelY = 1.0f / 512.0f;
bool MenuGraphic::mModelTexturesLoaded = false;
RGBA32 MenuGraphic::m_StandardColours[32];

namespace {

uint8_t Clamp255(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

}  // namespace

MenuGraphic::MenuGraphic() { SetGraphicInfo(menu_graphic_id::kMenuGraphic); }

MenuGraphic::~MenuGraphic() {
    // A stream that belongs to someone else needs kBorrowedStream set before the graphic goes, or
    // it would be deleted here under its owner.
    if (!HasFlag(kBorrowedStream)) delete m_stream;
}

void MenuGraphic::SetFromFrame(unsigned n) {
    if (m_stream == nullptr) return;
    MenuAnimFrame* frame = m_stream->GetFrame(n);
    if (frame == nullptr) return;
    if (frame->present & MenuAnimFrame::kHasMatrix) SetSR(frame->matrix);
    // A positioned frame also puts the depth back to the middle.
    if (frame->present & MenuAnimFrame::kHasPosition) SetPosition(NDCPoint{frame->x, frame->y, 0.5f, 1.0f});
    if (frame->present & MenuAnimFrame::kHasColourCXF) {
        // With kAlphaOnlyFrames the frame drives only the alpha pair, so a colour tint set from
        // elsewhere survives the animation.
        if (!HasFlag(kAlphaOnlyFrames)) {
            SetColourCXF(&frame->cxform);
        } else {
            m_cxform.aMul = frame->cxform.aMul;
            m_cxform.aAdd = frame->cxform.aAdd;
        }
    }
}

MenuTriggerAnim* MenuGraphic::Trigger(Menu* menu, uint16_t animFlags) {
    if (m_stream == nullptr || menu == nullptr) return nullptr;
    MenuTriggerAnim* anim = new MenuTriggerAnim(this, 1, m_stream->Size(), m_stream);
    anim->SetFlags(animFlags);
    menu->m_AnimManager.Add(anim);
    return anim;
}

void MenuGraphic::Reset() { m_position.x = m_position.y = 0.0f; }

// Depth, colours, flags and measured size keep their values; only x, y, the matrix, the colour
// transform and the scale go back to neutral.
void MenuGraphic::ResetAttributes() {
    m_position.x = m_position.y = 0.0f;
    m_matrix = Matrix22::Identity();
    m_cxform = CXFORM::Identity();
    m_scale = 1.0f;
}

void MenuGraphic::Localise() {
    if (m_stream != nullptr) m_stream->Localise();
}

unsigned MenuGraphic::AnimLen() { return m_stream != nullptr ? m_stream->Size() : 0; }

void MenuGraphic::SetScale(float s) {
    m_scale = s;
    m_flags |= kPlacementChanged;
}

void MenuGraphic::SetSR(Matrix22& m) {
    m_matrix = m;
    m_flags |= kPlacementChanged;
}

void MenuGraphic::SetPosition(float x, float y) {
    m_position.x = x;
    m_position.y = y;
    m_flags |= kPlacementChanged;
}

void MenuGraphic::SetPosition(NDCPoint p) {
    m_position.x = p.x;
    m_position.y = p.y;
    m_position.z = p.z;
    m_flags |= kPlacementChanged;
}

void MenuGraphic::SetRotation(float radians) {
    const Vector3 cs = MathUtil::VuSinCos(radians);
    // Overwrites the whole matrix, so a scale or earlier rotation held in it is lost. ConcatSR is
    // the call that multiplies onto what is there.
    m_matrix = {cs.x, -cs.y, cs.y, cs.x};
}

void MenuGraphic::Read(XmlNode* node) {
    if (node == nullptr) return;
    if (XmlNode* position = node->SelectSingleNode("POSITION")) {
        // The assignment below overwrites all of the point, so the depth is kept aside and put
        // back: a third number in POSITION has no effect.
        const float depth = m_position.z;
        float x = 0.0f, y = 0.0f, z = 0.0f;
        if (std::sscanf(position->NodeValue(), "%f,%f,%f", &x, &y, &z) >= 2) {
            m_position = {x, y, z, 1.0f};
        }
        m_position.z = depth;
    }
    ReadColour(node);
}

void MenuGraphic::ReadColour(XmlNode* node) {
    XmlNode* colour = node != nullptr ? node->SelectSingleNode("COLOUR") : nullptr;
    if (colour == nullptr) return;
    int r = 0, g = 0, b = 0, a = 0;
    const int count = std::sscanf(colour->NodeValue(), "%d,%d,%d,%d", &r, &g, &b, &a);
    // Fewer than three numbers leave the colour as it was.
    if (count < 3) return;
    // The casts wrap rather than clamp, so 300 becomes 44.
    m_colour = {uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(count == 3 ? 255 : a)};
}

int MenuGraphic::ReadValue(XmlNode* node, const char* name, float& out) {
    XmlNode* child = node != nullptr ? node->SelectSingleNode(name) : nullptr;
    if (child == nullptr) return 0;
    // Text that holds no number leaves out as it was, yet the result is still 1: it tells that the
    // child exists, not that a value was read.
    std::sscanf(child->NodeValue(), "%f", &out);
    return 1;
}

int MenuGraphic::ReadValue(XmlNode* node, const char* name, int& out) {
    XmlNode* child = node != nullptr ? node->SelectSingleNode(name) : nullptr;
    if (child == nullptr) return 0;
    std::sscanf(child->NodeValue(), "%d", &out);
    return 1;
}

int MenuGraphic::ReadValue(XmlNode* node, const char* name, char* out, size_t size) {
    XmlNode* child = node != nullptr ? node->SelectSingleNode(name) : nullptr;
    // A buffer of size 0 has no room even for the terminator, so it is refused before anything is
    // written.
    if (child == nullptr || size == 0) return 0;
    // One word, as "%s" reads it, cut to the buffer.
    const char* text = child->NodeValue();
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r') ++text;
    size_t n = 0;
    // The n + 1 keeps one place for the terminator: a buffer of 4 takes "HEL" from "HELLO".
    while (text[n] != '\0' && text[n] != ' ' && text[n] != '\t' && text[n] != '\n' && text[n] != '\r' && n + 1 < size)
        ++n;
    std::memcpy(out, text, n);
    out[n] = '\0';
    return 1;
}

void MenuGraphic::ReadPosition(XmlNode* node, const char* child) { m_position.Read(node, child); }

void MenuGraphic::SetColourCXF(CXFORM* c) {
    m_cxform = *c;
    m_flags |= kPlacementChanged;
}

// Multipliers combine as fractions of 255, so 255 is neutral and 128 with 128 gives 64. Addends
// are summed and stop at 255, without being scaled by the other transform's multiplier.
void MenuGraphic::CombineCXF(CXFORM* c) {
    auto mul = [](uint8_t a, uint8_t b) { return Clamp255(int(a) * int(b) / 255); };
    auto add = [](uint8_t a, uint8_t b) { return Clamp255(int(a) + int(b)); };
    m_cxform = {mul(m_cxform.aMul, c->aMul), add(m_cxform.aAdd, c->aAdd), mul(m_cxform.rMul, c->rMul),
                add(m_cxform.rAdd, c->rAdd),  mul(m_cxform.gMul, c->gMul), add(m_cxform.gAdd, c->gAdd),
                mul(m_cxform.bMul, c->bMul), add(m_cxform.bAdd, c->bAdd)};
}

RGBA32 MenuGraphic::TransformColour(RGBA32 colour) const {
    auto channel = [](uint8_t c, uint8_t mul, uint8_t add) { return Clamp255(int(add) + int(c) * int(mul) / 255); };
    RGBA32 out;
    out.r = channel(colour.r, m_cxform.rMul, m_cxform.rAdd);
    out.g = channel(colour.g, m_cxform.gMul, m_cxform.gAdd);
    out.b = channel(colour.b, m_cxform.bMul, m_cxform.bAdd);
    // Colours hold alpha on 0..255 or the chip's 0..128; near the top both
    // mean opaque.
    const int v = Clamp255(int(m_cxform.aAdd) + int(colour.a) * int(m_cxform.aMul) * 2 / 255);
    // v is on a doubled scale, so half of it is the chip's alpha. With multiplier 255 and no
    // addend, alpha 64 gives v 128 and comes out as 64, while 128 and 255 both reach the limit and
    // come out as 128.
    out.a = static_cast<uint8_t>(v > 251 ? 128 : v / 2);
    return out;
}

void MenuGraphic::SetLabel(const char* label) {
    if (label == nullptr) return;
    m_label = label;
    m_hasLabel = true;
}

void MenuGraphic::AddRegisterPacket(DmaStream& stream, uint64_t value, uint32_t reg) {
    constexpr uint32_t kVifDirect = 0x50000000u;
    // Both counts are 2, for the GIF tag and the data quad that follow. Appending another quad
    // means raising the DMA count and the DIRECT count together.
    stream.AppendQuad(kDmaTagCnt | 2u, 0, 0, kVifDirect | 2u);
    // NLOOP 1 with EOP, packed, one register: A+D.
    stream.AppendQuad(0x8001u, 0x10000000u, 0xEu, 0);
    stream.AppendQuad(static_cast<uint32_t>(value), static_cast<uint32_t>(value >> 32), reg, 0);
}

// 0x47 is the address of the chip's TEST_1 register, which sets the alpha and depth tests.
void MenuGraphic::AddTest1Packet(DmaStream& stream, uint64_t value) { AddRegisterPacket(stream, value, 0x47); }

// Pixels are measured from the viewport's middle, scaled to sixteenths and moved by 2048 * 16 =
// 32768. With display and viewport both 640 wide, x = 0.5 gives 32768 and x = 0 gives 27648.
uint32_t MenuGraphic::ScreenX(float x, int viewPortX) {
    return static_cast<uint32_t>(static_cast<int>((x * float(ms_displayWidth) - float(viewPortX) / 2.0f) * 16.0f) + 32768);
}

uint32_t MenuGraphic::ScreenY(float y, int viewPortY) {
    return static_cast<uint32_t>(static_cast<int>((y * float(ms_displayHeight) - float(viewPortY) / 2.0f) * 16.0f) + 32768);
}
