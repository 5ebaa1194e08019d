/*
 * Turns a label and two opposite corners into one textured primitive in a draw list. Read or
 * ReadSwf supplies corners and label, Setup looks the label up, and Draw emits the store and then
 * the picture. The label must be set before Setup, and SetStore called after it, since Setup
 * overwrites the store pointer.
 */
#include "menu/graphics/MenuBitmap.h"

#include <cstring>
#include <new>

#include "core/CrashScreen.h"
#include "core/Xml.h"
#include "gfx/TexManager.h"
#include "gfx/Texture.h"
#include "menu/Menu.h"
#include "menu/graphics/BitMapStore.h"
#include "menu/graphics/ShapeNodes.h"
#include "platform/GsRegs.h"
#include "platform/Print.h"
#include "render/DrawList.h"
#include "render/ScreenPrimitives.h"
#include "render/ViewPort.h"

MenuBitmap::MenuBitmap() : MenuRect(0.0f, 0.0f) { SetGraphicInfo(menu_graphic_id::kMenuBitmap); }

void MenuBitmap::SetBitmapLabel(const char* label) {
    const size_t n = std::strlen(label);
    // At most 27 characters fit, as the last byte holds the terminating zero.
    if (n >= kLabelSize) FatalErrorf("Menu bitmap \"%s\": a label has at most %zu characters", label, kLabelSize - 1);
    std::memcpy(m_bitmapLabel, label, n + 1);
}

void MenuBitmap::Read(XmlNode* node) {
    MenuRect::Read(node);
    m_corner0 = {0.0f, 0.0f, 0.5f, 1.0f};
    m_corner1 = {m_width, m_height, 0.5f, 1.0f};
    XmlNode* label = node != nullptr ? node->SelectSingleNode("LABEL") : nullptr;
    if (label != nullptr) SetBitmapLabel(label->NodeValue());
}

void MenuBitmap::ReadSwf(XML_DRAW_SHAPE* shape) {
    auto* box = static_cast<XML_BITMAP*>(shape);
    SetFlag(kOwnsMembers);
    m_position.x = m_position.y = 0.0f;
    m_corner0.x = box->topLeft.x;
    m_corner0.y = box->topLeft.y;
    m_corner1.x = box->bottomRight.x;
    m_corner1.y = box->bottomRight.y;
    SetWH(m_corner1.x - m_corner0.x, m_corner1.y - m_corner0.y);
    // The suffix takes three of the 27 characters, which leaves 24 for the name in the symbol.
    const std::string label = box->label.text + "pim";
    SetBitmapLabel(label.c_str());
}

void MenuBitmap::CalcWH() {
    m_width = m_corner1.x - m_corner0.x;
    m_height = m_corner1.y - m_corner0.y;
}

void MenuBitmap::Setup() {
    m_texId = TexManager::GetTexId(m_bitmapLabel);
    m_store = static_cast<BitMapStore*>(Menu::mMenuReferences.ResolveReference(m_bitmapLabel));
    CalcWH();
    // 128 is unit brightness when the GS modulates a texture; alpha keeps its value.
    m_colour.r = m_colour.g = m_colour.b = 128;
}

void MenuBitmap::Draw(ViewPort* viewPort, DrawList& list, TextureList* textures) {
    if (m_store == nullptr) {
        // The resources should hold every label: say which once.
        if (!m_reported) platform::Printf("menus: bitmap \"%s\" has no picture\n", m_bitmapLabel);
        m_reported = true;
        return;
    }
    m_store->Draw(list, textures);
    DrawPicture(viewPort, list, 0.0f, 0.0f, GetDrawColour().Packed());
}

void MenuBitmap::DrawPicture(ViewPort* viewPort, DrawList& list, float dx, float dy, uint32_t colour) {
    NDCPoint p = m_position;
    p.x += dx;
    p.y += dy;
    // Only the direct parent's position counts here, not its scale or matrix.
    if (m_parent != nullptr) {
        p.x += m_parent->m_position.x;
        p.y += m_parent->m_position.y;
    }
    constexpr float kAspect = 0.7f;
    const float s = m_scale;
    // x and y are fractions of different display lengths, so the terms that carry one axis into
    // the other are corrected by the aspect; without this a rotated picture would be skewed.
    const float m00 = m_matrix.m00 * s, m01 = m_matrix.m01 * s / kAspect;
    const float m10 = m_matrix.m10 * s * kAspect, m11 = m_matrix.m11 * s;
    const int vpW = viewPort != nullptr ? viewPort->m_width : ms_displayWidth;
    const int vpH = viewPort != nullptr ? viewPort->m_height : ms_displayHeight;
    auto corner = [&](float x, float y) {
        const float sx = p.x + x * m00 + y * m10, sy = p.y + x * m01 + y * m11;
        return GsPoint(static_cast<GsValue>(ScreenX(sx, vpW)), static_cast<GsValue>(ScreenY(sy, vpH)));
    };
    const GsPoint a = corner(m_corner0.x, m_corner0.y), b = corner(m_corner1.x, m_corner0.y);
    const GsPoint c = corner(m_corner1.x, m_corner1.y), d = corner(m_corner0.x, m_corner1.y);
    // Depths from -0.5 to 0.5 span the 24-bit z range: 0 gives 8388607, 0.5 gives 16777215.
    const int z = static_cast<int>((0.5f + m_depth) * 16777215.0f);
    list.OpenDirect();
    if (!m_spriteMode) {
        // d goes before c so that the triangles a-b-d and b-d-c fill the rectangle.
        new (list.Reserve(sizeof(TexturedQuad))) TexturedQuad(platform::kGsPrimAbe, colour, a, b, d, c, z);
    } else {
        // A sprite is corner a plus a size, so rotation does not show. Texture coordinates have
        // four fraction bits: 64 texels become 1024. m_store must not be null on this path.
        const Texture* t = m_store->m_texture;
        const GsValue tw = t != nullptr ? static_cast<GsValue>(t->Source().width * 16) : 0;
        const GsValue th = t != nullptr ? static_cast<GsValue>(t->Source().height * 16) : 0;
        new (list.Reserve(sizeof(TileUvColour))) TileUvColour(platform::kGsPrimAbe, colour, a, GsValue(c.x - a.x),
                                                              GsValue(c.y - a.y), z, GsTextureUv(0, 0), tw, th);
    }
    list.CloseDirect();
}
