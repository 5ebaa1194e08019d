/*
 * Builds and lays out a row of button hints. Add creates an item, whose Set picks the text and the
 * button symbol and whose Setup measures them and links them as list members. Reset then walks the
 * items and places each one after the width of those before it. An item whose draw type changes
 * calls back into its legend's Reset, so hiding one closes the gap.
 */
#include "menu/graphics/MenuGraphicLegend.h"

#include "menu/Menu.h"
#include "menu/graphics/MenuObjectManager.h"
#include "menu/text/Fonts.h"

MenuString MenuGraphicLegend::m_LegendFormat;

MenuObjectManager& MenuGraphicLegend::ObjectManager() {
    static MenuObjectManager manager;
    return manager;
}

namespace {

struct ButtonSymbol {
    uint32_t mask;
    const char* label;
};

constexpr ButtonSymbol kButtonSymbols[] = {
    {0x1, "L2"},          {0x2, "R2"},          {0x4, "L1"},
    {0x8, "R1"},          {0x10, "triangle"},   {0x20, "circle"},
    {0x40, "cross"},      {0x80, "square"},     {0x100, "select"},
    {0x800, "start"},     {0x1000, "updown"},   {0x4000, "updown"},
    {0x2000, "leftright"}, {0x8000, "leftright"}, {0x10000, "tm_l1"},
    {0x20000, "tm_r1"},   {0x40000, "tm_r2"},   {0x80000, "tm_l2"},
    {0x100000, "tm_select"}, {0x200000, "ft_marker_red"}, {0x400000, "ft_marker_yellow"},
    {0x800000, "ft_marker_green"}, {0x1000000, "ft_marker_white"}, {0x2000000, "heartbeateh"},
    {0x4000000, "heartbeatel"},
};

}  // namespace

// Compares the whole mask, so 0x10 gives "triangle" but 0x30, triangle and circle together, gives
// null. Two masks may share a label, as 0x1000 and 0x4000 do.
const char* MenuGraphicLegendItem::SymbolLabel(uint32_t buttons) {
    for (const ButtonSymbol& entry : kButtonSymbols)
        if (entry.mask == buttons) return entry.label;
    return nullptr;
}

MenuGraphicLegendItem::MenuGraphicLegendItem() {
    SetGraphicInfo(menu_graphic_id::kMenuGraphicLegendItem);
    // The text and the button are the item's own parts, not owned members.
    RemoveFlag(kOwnsMembers);
}

// The list's destructor runs after m_text and m_button are gone, so it must find no pointers to
// them.
MenuGraphicLegendItem::~MenuGraphicLegendItem() { m_members.clear(); }

void MenuGraphicLegendItem::Set(TextID text, uint32_t buttons, MenuString& format, Menu* menu) {
    m_text.SetText(text);
    m_text.m_font = 0;
    m_text.Format(format);
    // Bits from earlier calls stay. Setting 0x10 and then 0x20 leaves 0x30, which has no symbol,
    // and the button graphic becomes null.
    m_buttons |= buttons;
    const char* label = SymbolLabel(m_buttons);
    m_button.SetGraphic(label != nullptr ? static_cast<MenuGraphic*>(Menu::mMenuReferences.ResolveReference(label))
                                         : nullptr);
    if (menu != nullptr) m_legend = &menu->m_legend;
}

void MenuGraphicLegendItem::Setup() {
    const FontManager* fm = GetFontManager() != nullptr ? GetFontManager() : &FontManager::m_fm;
    m_spacing = fm->GetLetterWidth(0);
    m_text.Setup();
    m_button.Setup();
    // Emptied first so that a second Setup does not list the two parts twice.
    m_members.clear();
    Add(&m_text);
    Add(&m_button);
}

float MenuGraphicLegendItem::GetItemWidth() {
    if (m_drawType == kHidden) return 0.0f;
    return m_text.Width() + m_button.Width() + m_spacing;
}

// Places the item in the row and its parts relative to it, since drawing adds the parent's
// position. The button sits at the item's origin and the text starts two pixels after it; on a
// display 640 wide that gap is 2/640, or 0.003125.
void MenuGraphicLegendItem::SetPosition(float x, float y) {
    MenuGraphic::SetPosition(x, y);
    m_flags |= kPlacementChanged;
    m_button.MenuGraphic::SetPosition(0.0f, 0.0f);
    m_button.SetFlag(kPlacementChanged);
    const float pixelX = ms_displayWidth > 0 ? 1.0f / float(ms_displayWidth) : 0.0f;
    const float textX = m_button.Width() + 2.0f * pixelX;
    const float textY = m_text.m_textScale * 18.98734f * pixelY + m_text.Height() * 0.5f;
    m_text.MenuGraphic::SetPosition(textX, textY);
    m_text.SetFlag(kPlacementChanged);
}

void MenuGraphicLegendItem::SetDrawType(DrawType type) {
    m_drawType = type;
    // This is the legend's own Reset, which lays out again and deletes nothing.
    if (m_legend != nullptr) m_legend->Reset();
}

void MenuGraphicLegendItem::Draw(ViewPort* viewPort, DrawList& list, TextureList* textures) {
    if (m_drawType >= kHidden) return;
    const unsigned char alpha = m_drawType == kNormal ? 128 : 64;
    SetAlpha(alpha);
    m_text.SetAlpha(alpha);
    m_button.SetAlpha(alpha);
    MenuGraphicList::Draw(viewPort, list, textures);
}

MenuGraphicLegend::MenuGraphicLegend() {
    SetGraphicInfo(menu_graphic_id::kMenuGraphicLegend);
    // Copied at construction, so a later change to the format's position does not move a legend
    // that already exists.
    m_start = m_LegendFormat.m_position;
}

void MenuGraphicLegend::Add(TextID text, uint32_t buttons) {
    auto* item = new MenuGraphicLegendItem();
    item->Set(text, buttons, m_LegendFormat, m_menu);
    // Set takes the legend from the menu; without a menu the item reports to this one.
    if (item->m_legend == nullptr) item->m_legend = this;
    item->Setup();
    MenuGraphicList::Add(item);
}

MenuGraphicLegendItem* MenuGraphicLegend::FindItem(TextID text) const {
    for (MenuGraphic* member : m_members) {
        // The cast is unchecked, here and in Reset, so the list must hold nothing but legend
        // items.
        auto* item = static_cast<MenuGraphicLegendItem*>(member);
        if (item->m_text.m_textId == text) return item;
    }
    return nullptr;
}

// Unlike the list's Reset, this keeps the entries. With a start of 0.1 and widths 0.2, 0 (hidden)
// and 0.15, the items land at 0.1, 0.3 and 0.3.
void MenuGraphicLegend::Reset() {
    float x = m_start.x;
    for (MenuGraphic* member : m_members) {
        auto* item = static_cast<MenuGraphicLegendItem*>(member);
        item->m_button.SetFromFrame(0);
        const float width = item->GetItemWidth();
        item->SetPosition(x, m_start.y);
        x += width;
    }
}

void MenuGraphicLegend::Draw(ViewPort* viewPort, DrawList& list, TextureList* textures) {
    if (HasFlag(kHidden)) return;
    MenuGraphicList::Draw(viewPort, list, textures);
    // The list's draw leaves stored text pending for a simple in-game graphic, so it is flushed
    // here as well.
    MenuString::DrawStoredStrings(viewPort, list, textures);
}
