/*
 * Shows a shared cursor symbol on menu items and animates it as the selection changes. A control
 * unlinks its cursor copy, places it on the new item, starts a replay or a fade, and links it
 * again; fades run as anims in the menu's manager. SetParent has to come before the updates,
 * because replays and fades use the menu it stores. The groups here do not own their members,
 * which are embedded objects.
 */
#include "menu/graphics/MenuCursor.h"

#include "core/Xml.h"
#include "menu/Menu.h"
#include "menu/MenuItem.h"
#include "menu/graphics/CInputScript.h"

namespace {

constexpr unsigned kMoveFrames = 8;
constexpr unsigned kFadeOutFrames = 16;
constexpr unsigned kFadeInFrames = 8;
constexpr uint16_t kLooping = 0x1;

}  // namespace

MenuCursorTail::MenuCursorTail() { SetGraphicInfo(menu_graphic_id::kMenuCursorTail); }

MenuCursor::MenuCursor() {
    SetGraphicInfo(menu_graphic_id::kMenuCursor);
    // The tail is embedded: the cursor never deletes it.
    MenuGraphic::RemoveFlag(kOwnsMembers);
    Add(&m_tail);
}

void MenuCursor::Read(XmlNode* node) {
    if (node == nullptr) return;
    MenuGraphic::Read(node);
    m_tail.Read(node->SelectSingleNode("TAIL"));
    // The base Reset only relinks here; this class's own Reset would also clear the tail that was
    // just read.
    MenuGraphicList::Reset();
    Add(&m_tail);
}

void MenuCursor::ReadMovie(const void* data, uint32_t size, const char* name) {
    // Emptied first so that shapes from an earlier read do not mix with the movie's.
    m_tail.Reset();
    ParseSwfFromChunk(m_tail, data, size, name);
    m_tail.PruneChildren();
    MenuGraphicList::Reset();
    Add(&m_tail);
}

void MenuCursor::Reset() {
    m_tail.Reset();
    MenuGraphicList::Reset();
    Add(&m_tail);
}

MenuCursorInstance::MenuCursorInstance() {
    SetGraphicInfo(menu_graphic_id::kMenuCursorInstance);
    MenuGraphic::RemoveFlag(kOwnsMembers);
}

MenuCursorInstance::~MenuCursorInstance() {
    // Anims of the menu's that still fade this copy end with it.
    if (m_menu != nullptr) m_menu->m_AnimManager.Remove(this, nullptr);
    // Unlinks the embedded symbol instance while it still exists, since members are destroyed
    // before the base list is.
    MenuGraphicList::Reset();
}

void MenuCursorInstance::Set(const char* label) {
    // Emptied before the lookup, so an unknown label, or one of another kind of graphic, leaves
    // nothing to show. The kind is checked before the downcast to MenuCursor.
    Reset();
    auto* cursor = static_cast<MenuGraphic*>(Menu::mMenuReferences.ResolveReference(label));
    if (cursor == nullptr || !cursor->Is(menu_graphic_id::kMenuCursor)) return;
    m_symbolInstance.SetGraphic(&static_cast<MenuCursor*>(cursor)->Tail());
    Add(&m_symbolInstance);
}

void MenuCursorInstance::Draw(ViewPort* viewPort, DrawList& list, TextureList* textures) {
    if (HasFlag(kHidden)) return;
    MenuGraphicList::Draw(viewPort, list, textures);
}

void MenuCursorInstance::PlaceOnItem() {
    if (m_item == nullptr) return;
    m_position = {m_item->m_x, m_item->m_y, 0.5f, 1.0f};
}

// Unlike Move, this also puts the symbol's colour transform back to identity before the replay.
void MenuCursorInstance::Appear() {
    PlaceOnItem();
    CXFORM identity = CXFORM::Identity();
    m_symbolInstance.SetColourCXF(&identity);
    m_symbolInstance.Trigger(m_menu, 0);
}

// A wrapping move behaves as any other.
void MenuCursorInstance::Move() {
    PlaceOnItem();
    m_symbolInstance.Trigger(m_menu, 0);
}

void MenuCursorInstance::Fade(unsigned delay, unsigned length, uint8_t from, uint8_t to) {
    // Without a menu there is no manager to run the anim. The manager takes ownership of it, and
    // the destructor removes those still running.
    if (m_menu == nullptr) return;
    m_menu->m_AnimManager.Add(new MenuAlphaAnim(this, delay, length, from, to, MenuAnim::kPriorityLow));
}

void MenuCursorInstance::FadeOut(unsigned length) { Fade(0, length, 255, 0); }
void MenuCursorInstance::FadeOutLater(unsigned delay, unsigned length) { Fade(delay, length, 255, 0); }
void MenuCursorInstance::FadeIn(unsigned delay, unsigned length) { Fade(delay, length, 0, 255); }

MenuCursorControl::MenuCursorControl() {
    SetGraphicInfo(menu_graphic_id::kMenuCursorControl);
    MenuGraphic::RemoveFlag(kOwnsMembers);
}

MenuCursorControl::~MenuCursorControl() { MenuGraphicList::Reset(); }

void MenuCursorControl::SetParent(Menu* menu) {
    m_menu = menu;
    m_cursor.m_menu = menu;
}

void MenuCursorControl::Set(const char* label) {
    m_cursor.Set(label);
    m_cursor.SetFromFrame(m_cursor.AnimLen());
}

void MenuCursorControl::Reset() { MenuGraphicList::Reset(); }

void MenuCursorControl::Update(MenuItem* from, MenuItem* to) {
    Update(from, to, kUpdateMove);
}

// Reset followed by Add keeps the cursor linked exactly once. Going from none to A appears on A, A
// to B moves, and B to none fades out over 16 frames where the cursor stands, still linked so that
// the fade can be drawn. With kUpdateStay and two items the cursor keeps its item and place, but
// m_lastItem still becomes `to`.
void MenuCursorControl::Update(MenuItem* from, MenuItem* to, UpdateType type) {
    if (from == nullptr && to == nullptr) return;
    Reset();
    if (from == nullptr) {
        m_cursor.m_item = to;
        m_cursor.Appear();
    } else if (to == nullptr) {
        m_cursor.FadeOut(kFadeOutFrames);
    } else if (type == kUpdateMove || type == kUpdateWrap) {
        m_cursor.m_item = to;
        m_cursor.Move();
    }
    m_lastItem = to;
    Add(&m_cursor);
}

// `from` matters only for the test that both are null; the fade in is the same whether or not
// there was an item before.
void MenuCursorControl::UpdateCP(MenuItem* from, MenuItem* to, unsigned int) {
    if (from == nullptr && to == nullptr) return;
    Reset();
    m_cursor.m_item = to;
    m_cursor.PlaceOnItem();
    m_cursor.FadeIn(0, kFadeInFrames);
    m_lastItem = to;
    Add(&m_cursor);
}

void MenuCursorControl::AlphaDown(MenuAnimManager& manager, unsigned int delay, unsigned int length,
                                  unsigned int alpha) {
    // Starts at the current multiplier so the alpha does not jump. The target is cut to eight
    // bits, so it has to be 0 to 255; 256 would become 0.
    manager.Add(new MenuAlphaAnim(&m_cursor, delay, length, m_cursor.GetColourCXF().aMul, uint8_t(alpha),
                                  MenuAnim::kPriorityLow));
}

MenuMarkerCursorControl::MenuMarkerCursorControl() {
    SetGraphicInfo(menu_graphic_id::kMenuMarkerCursorControl);
}

void MenuMarkerCursorControl::SetParent(Menu* menu) {
    MenuCursorControl::SetParent(menu);
    m_marker.m_menu = menu;
}

void MenuMarkerCursorControl::Set(const char* cursor, const char* marker) {
    MenuCursorControl::Set(cursor);
    m_marker.Set(marker);
    m_marker.SetFromFrame(m_marker.AnimLen());
}

void MenuMarkerCursorControl::Update(MenuItem* item) {
    Reset();
    if (item == nullptr) {
        // Both copies stay unlinked and m_markerShown is kept, but the marker returns only after
        // SetMarker names an item again.
        m_cursor.m_item = nullptr;
        m_markerItem = nullptr;
        return;
    }
    // Read before m_item is overwritten. On a first item there is no replay, so the symbol stays
    // at the last frame chosen by Set.
    const bool first = m_cursor.m_item == nullptr;
    m_cursor.m_item = item;
    m_cursor.PlaceOnItem();
    m_cursor.SetFlag(kPlacementChanged);
    if (!first) m_cursor.MenuGraphicList::Trigger(m_menu, 0);
    Add(&m_cursor);
    // A marker whose item was forgotten has nowhere to be.
    if (m_markerShown && m_markerItem != nullptr) {
        m_marker.m_item = m_markerItem;
        m_marker.PlaceOnItem();
        m_marker.SetFlag(kPlacementChanged);
        Add(&m_marker);
    }
}

void MenuMarkerCursorControl::SetMarker(MenuItem* item) {
    m_markerShown = true;
    m_markerItem = item;
    m_marker.m_item = item;
    m_marker.PlaceOnItem();
    m_marker.SetFlag(kPlacementChanged);
    m_marker.FadeIn(0, kFadeInFrames);
    m_marker.MenuGraphicList::Trigger(m_menu, kLooping);
    // Removed before it is added, so marking a second item does not link the marker twice; the
    // cursor's own link is left alone.
    Remove(&m_marker);
    Add(&m_marker);
}

void MenuMarkerCursorControl::HideMarker() {
    // The marker stays linked so its fade can be seen. The next Update leaves it out, which cuts
    // the fade short if it comes within the 8 frames.
    m_markerShown = false;
    m_marker.FadeOut(kFadeInFrames);
}
