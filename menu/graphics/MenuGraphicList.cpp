/*
 * Holds graphics as a tree of groups, passing state changes down to the members and drawing them
 * in list order. Groups are filled from XML through Read and ReadShape, which recurse into nested
 * groups, or from parsed SWF shapes through CreateList. Each member points back to its group
 * through Link, and Draw depends on that link to turn relative positions into absolute ones. Prune
 * later flattens groups that do not animate. DrawGraphics is the entry for a whole tree: it sets
 * up the renderer, draws, and queues the finished list on the viewport.
 */
#include "menu/graphics/MenuGraphicList.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/FrameHeaps.h"
#include "core/Xml.h"
#include "menu/Menu.h"
#include "menu/graphics/MenuAnim.h"
#include "menu/graphics/CInputScript.h"
#include "menu/graphics/MenuBitmap.h"
#include "menu/graphics/MenuEdgeList.h"
#include "menu/graphics/MenuGraphicInstance.h"
#include "menu/graphics/MenuShapes.h"
#include "menu/graphics/MenuString.h"
#include "menu/graphics/ShapeNodes.h"
#include "render/DrawList.h"
#include "render/ScreenPrimitives.h"
#include "render/ViewPort.h"

// Compared with the SKU numbers in the XML while a group is read, so it has to be set before then
// to have an effect.
int MenuGraphicList::ms_runningSku = 0;
// While true, Draw writes group positions straight into the field instead of going through SetXY.
bool MenuGraphicList::ms_inMatch = false;

namespace {

// The order must follow ShapeType, because ShapeTypeFromName casts the index found here to the
// enum.
constexpr const char* kShapeNames[MenuGraphicList::kShapeTypeCount] = {
    "NONE",  "POINT", "LINE",       "TLINE",       "POLYLINE", "POLYFILL",     "RECT",        "BITMAP",
    "BITMAPANIM", "GROUP", "EDGE", "CURVEDEDGE", "EDGELIST", "EDGELISTLINE", "INSTANCE",
};

}  // namespace

MenuGraphicList::ShapeType MenuGraphicList::ShapeTypeFromName(const char* name) {
    for (int i = 0; i < kShapeTypeCount; ++i)
        if (std::strcmp(name, kShapeNames[i]) == 0) return static_cast<ShapeType>(i);
    return kNone;
}

MenuGraphicList::MenuGraphicList() {
    SetGraphicInfo(menu_graphic_id::kMenuGraphicList);
    m_flags |= kOwnsMembers | kFramesToMembers;
}

MenuGraphicList::~MenuGraphicList() {
    if (HasFlag(kOwnsMembers)) DeleteList();
}

// Reaches the whole subtree. Code that means the group alone, such as the constructor, changes
// m_flags directly.
void MenuGraphicList::SetFlag(uint32_t mask) {
    MenuGraphic::SetFlag(mask);
    for (MenuGraphic* g : m_members) g->SetFlag(mask);
}

void MenuGraphicList::RemoveFlag(uint32_t mask) {
    MenuGraphic::RemoveFlag(mask);
    for (MenuGraphic* g : m_members) g->RemoveFlag(mask);
}

void MenuGraphicList::SetFromFrame(unsigned n) {
    if (HasFlag(kFramesToMembers))
        for (MenuGraphic* g : m_members) g->SetFromFrame(n);
    MenuGraphic::SetFromFrame(n);
}

// Members get SetupFrame and not SetFromFrame, so an instance with its own sprite keeps its own
// frame while the rest follow n.
void MenuGraphicList::SetupFrame(unsigned n) {
    if (HasFlag(kFramesToMembers))
        for (MenuGraphic* g : m_members) g->SetupFrame(n);
    MenuGraphic::SetFromFrame(n);
}

// Members that are not owned are merely unlisted; deleting them stays with whoever owns them.
void MenuGraphicList::Reset() {
    if (m_members.empty()) return;
    if (HasFlag(kOwnsMembers)) {
        DeleteList();
    } else {
        m_members.clear();
    }
}

void MenuGraphicList::ResetAttributes() {
    MenuGraphic::ResetAttributes();
    for (MenuGraphic* g : m_members) g->ResetAttributes();
}

void MenuGraphicList::Localise() {
    MenuGraphic::Localise();
    for (MenuGraphic* g : m_members) g->Localise();
}

// A group lasts as long as its longest part: its own length or that of any member.
unsigned MenuGraphicList::AnimLen() {
    unsigned length = MenuGraphic::AnimLen();
    for (MenuGraphic* g : m_members) length = std::max(length, g->AnimLen());
    return length;
}

// Takes the largest member in each direction and ignores where members lie. Two members 0.2 and
// 0.5 wide give 0.5, even side by side. An empty group measures 0.
void MenuGraphicList::CalcWH() {
    m_width = m_height = 0.0f;
    for (MenuGraphic* g : m_members) {
        g->CalcWH();
        m_width = std::max(m_width, g->Width());
        m_height = std::max(m_height, g->Height());
    }
}

// Placement changes reach the members only; the group's own values stay.
void MenuGraphicList::SetDepth(float z) {
    for (MenuGraphic* g : m_members) g->SetDepth(z);
}

void MenuGraphicList::SetScale(float s) {
    for (MenuGraphic* g : m_members) g->SetScale(s);
}

void MenuGraphicList::SetSR(Matrix22& m) {
    for (MenuGraphic* g : m_members) g->SetSR(m);
}

void MenuGraphicList::ConcatSR(Matrix22& m) {
    for (MenuGraphic* g : m_members) g->ConcatSR(m);
}

void MenuGraphicList::SetRotation(float radians) {
    for (MenuGraphic* g : m_members) g->SetRotation(radians);
}

void MenuGraphicList::SetColourCXF(CXFORM* c) {
    MenuGraphic::SetColourCXF(c);
    for (MenuGraphic* g : m_members) g->SetColourCXF(c);
}

void MenuGraphicList::CombineCXF(CXFORM* c) {
    MenuGraphic::CombineCXF(c);
    for (MenuGraphic* g : m_members) g->CombineCXF(c);
}

void MenuGraphicList::SetAlpha(unsigned char a) {
    MenuGraphic::SetAlpha(a);
    for (MenuGraphic* g : m_members) g->SetAlpha(a);
}

void MenuGraphicList::SetSimpleInGameMenu(bool simple) {
    MenuGraphic::SetSimpleInGameMenu(simple);
    for (MenuGraphic* g : m_members) g->SetSimpleInGameMenu(simple);
}

bool MenuGraphicList::HoldsSprite() {
    for (MenuGraphic* g : m_members)
        if (g->HoldsSprite()) return true;
    return false;
}

// A node without children leaves the group as it was. Otherwise shapes are appended to the members
// already present.
void MenuGraphicList::Read(XmlNode* node) {
    if (node == nullptr || !node->HasChildNodes()) return;
    // Members made below come from new, so the group must own them.
    m_flags |= kOwnsMembers;
    MenuGraphic::Read(node);
    XmlNode* shapes = node->SelectSingleNode("SHAPES");
    if (shapes == nullptr) return;
    for (XmlNode* child = shapes->FirstChild(); child != nullptr; child = child->NextSibling()) {
        if (std::strcmp(child->NodeName(), "SKU_ALTERATION") == 0) {
            ReadSkuAlteration(child);
        } else if (MenuGraphic* graphic = ReadShape(child)) {
            Add(graphic);
        }
    }
}

// Adds each shape marked with the running SKU and falls back to a shape marked 0 when there is
// none. With SKU 2 running and shapes marked 0, 2 and 3, just the one marked 2 is read. Shapes
// without a SKU element are skipped, and of several marked 0 the last is the fallback.
void MenuGraphicList::ReadSkuAlteration(XmlNode* alteration) {
    bool matched = false;
    XmlNode* fallback = nullptr;
    for (XmlNode* shape = alteration->FirstChild(); shape != nullptr; shape = shape->NextSibling()) {
        XmlNode* sku = shape->SelectSingleNode("SKU");
        if (sku == nullptr) continue;
        const int number = sku->NodeIntValue();
        if (number == ms_runningSku) {
            matched = true;
            if (MenuGraphic* graphic = ReadShape(shape)) Add(graphic);
        } else if (number == 0) {
            fallback = shape;
        }
    }
    if (!matched && fallback != nullptr)
        if (MenuGraphic* graphic = ReadShape(fallback)) Add(graphic);
}

// Returns a new graphic that the caller must add or delete, or null for a name that makes nothing.
// Some names in the table, such as POINT and CURVEDEDGE, also end in null.
MenuGraphic* MenuGraphicList::ReadShape(XmlNode* element) {
    MenuGraphic* graphic = nullptr;
    switch (ShapeTypeFromName(element->NodeName())) {
        case kGroup:
            graphic = new MenuGraphicList();
            break;
        case kInstance:
            graphic = new MenuGraphicInstance();
            break;
        case kLine:
            graphic = new MenuLine();
            break;
        case kTLine:
            graphic = new MenuThickLine();
            break;
        case kPolyLine:
            graphic = new MenuPolyLine();
            break;
        case kPolyFill:
            graphic = new MenuPolyFill();
            break;
        case kRect:
            graphic = new MenuRect();
            break;
        case kBitmap:
            graphic = new MenuBitmap();
            break;
        case kEdgeList:
            graphic = new MenuEdgeList();
            break;
        case kEdgeListLine:
            graphic = new MenuEdgeListLine();
            break;
        default:
            // The rest make nothing.
            return nullptr;
    }
    // Setup has to follow Read: an instance, for example, measures the symbol that Read looked up.
    graphic->Read(element);
    graphic->Setup();
    return graphic;
}

// Collects the nodes with this shape id into a new group, which becomes a member of this one; the
// returned pointer is for use and does not pass ownership. Null comes back just for an empty node
// set, so a key that matches nothing still adds an empty group.
MenuGraphicList* MenuGraphicList::CreateList(shapes& nodes, int key) {
    if (nodes.Count() == 0) return nullptr;
    auto* list = new MenuGraphicList();
    for (const auto& node : nodes.Children()) {
        if (node->ShapeId() != key || std::strcmp(node->Name(), "textmarker__") == 0) continue;
        MenuGraphic* graphic = nullptr;
        switch (ShapeTypeFromName(node->Name())) {
            case kBitmap:
                graphic = new MenuBitmap();
                break;
            case kEdgeList:
                graphic = new MenuEdgeList();
                break;
            case kEdgeListLine:
                graphic = new MenuEdgeListLine();
                break;
            default:
                continue;
        }
        graphic->ReadSwf(node.get());
        graphic->Setup();
        list->Add(graphic);
    }
    Add(list);
    return list;
}

void MenuGraphicList::ReadSwf(const char* directory, const char* file, const char* symbol) {
    // The two parts are joined as they are, so directory must bring its own trailing separator.
    const std::string path = std::string(directory) + file;
    // The old members go before parsing, so they are lost even if the file yields nothing.
    Reset();
    ParseSwfFromFile(*this, path.c_str(), symbol);
}

// Starts an anim for the group itself. The sprites among the members are started separately,
// through TriggerSprites.
MenuTriggerAnim* MenuGraphicList::Trigger(Menu* menu, uint16_t animFlags) {
    if (menu == nullptr) return nullptr;
    MenuTriggerAnim* anim = new MenuTriggerAnim(this, 1, AnimLen(), m_stream);
    anim->SetFlags(animFlags);
    menu->m_AnimManager.Add(anim);
    return anim;
}

void MenuGraphicList::TriggerSprites(Menu* menu, uint16_t animFlags) {
    for (MenuGraphic* g : m_members) g->TriggerSprites(menu, animFlags);
}

// Simple mode is passed on when the group has it, but a group without it does not clear it on the
// new member.
void MenuGraphicList::Link(MenuGraphic* graphic) {
    graphic->SetParent(this);
    if (IsSimpleInGameMenu()) graphic->SetSimpleInGameMenu(true);
}

void MenuGraphicList::Add(MenuGraphic* graphic) {
    Link(graphic);
    m_members.push_back(graphic);
}

// The graphic before must already be a member. If it is not found, the new graphic gets its parent
// set but is not listed.
void MenuGraphicList::AddBefore(MenuGraphic* graphic, MenuGraphic* before) {
    Link(graphic);
    auto it = std::find(m_members.begin(), m_members.end(), before);
    if (it != m_members.end()) m_members.insert(it, graphic);
}

void MenuGraphicList::Prepend(MenuGraphic* graphic) {
    Link(graphic);
    m_members.push_front(graphic);
}

// Unlists without deleting, as RemoveLast does, so the caller becomes responsible for the graphic.
// Its parent pointer is left as it was.
void MenuGraphicList::Remove(MenuGraphic* graphic) { m_members.remove(graphic); }

void MenuGraphicList::RemoveLast() {
    if (!m_members.empty()) m_members.pop_back();
}

void MenuGraphicList::DeleteList() {
    // Unlink first, so that a member's destructor never sees a list that
    // still holds it.
    Members members;
    members.swap(m_members);
    for (MenuGraphic* g : members) delete static_cast<MenuGraphicBase*>(g);
}

// Looks at direct members alone and returns the first match; nested groups are not searched.
MenuAnimStream* MenuGraphicList::FindStreamByDepth(int depth) const {
    for (MenuGraphic* g : m_members)
        if (g->GetAnimStream() != nullptr && g->GetAnimStream()->m_placementDepth == depth) return g->GetAnimStream();
    return nullptr;
}

void MenuGraphicList::PruneChildren() {
    for (auto it = m_members.begin(); it != m_members.end();) {
        MenuGraphic* g = *it;
        // A group pruned here may insert its members into this very list, just before itself. List
        // iterators survive that, and the newcomers lie behind the iterator, so they are not
        // visited again.
        g->Prune();
        if (g->HasFlag(kPruned)) {
            it = m_members.erase(it);
            delete static_cast<MenuGraphicBase*>(g);
        } else {
            ++it;
        }
    }
}

void MenuGraphicList::Prune() {
    PruneChildren();
    // A group that animates keeps its level; any other hands its members up.
    // They take the group's own place in the parent, so that what was drawn
    // between its neighbours still is.
    if (m_stream != nullptr || m_parent == nullptr || !m_parent->Is(menu_graphic_id::kMenuGraphicList)) return;
    MenuGraphicList* parent = static_cast<MenuGraphicList*>(m_parent);
    Members members;
    // Emptying the group first matters: it is deleted once flagged, and would otherwise delete the
    // members it has just handed up.
    members.swap(m_members);
    // Inserting each one before the group keeps their order. From A, G, B with x and y inside G,
    // the parent becomes A, x, y, G, B, and then A, x, y, B once PruneChildren removes G.
    for (MenuGraphic* g : members) parent->AddBefore(g, this);
    // The group cannot delete itself while its own method runs, so the flag asks the parent's
    // PruneChildren to do it.
    m_flags |= kPruned;
}

void MenuGraphicList::Draw(ViewPort* viewPort, DrawList& list, TextureList* textures) {
    if (HasFlag(kHidden)) return;
    const bool direct = IsSimpleInGameMenu() || ms_inMatch;
    // The position is made absolute for the length of the draw, because nested groups add their
    // parent's position to their own. A group at 0.1 under a parent at 0.2 draws at 0.3 and is
    // then put back to 0.1; without the restore it would drift with each draw.
    const NDCPoint saved = m_position;
    if (m_parent != nullptr) {
        const float x = m_position.x + m_parent->m_position.x, y = m_position.y + m_parent->m_position.y;
        if (direct) {
            m_position.x = x;
            m_position.y = y;
        } else {
            SetXY(x, y);
        }
    }
    // Text held back so far is drawn before the band and the members.
    if (!IsSimpleInGameMenu()) MenuString::DrawStoredStrings(viewPort, list, textures);
    const bool clip = !IsSimpleInGameMenu() && HasFlag(kClipToBand) && viewPort != nullptr;
    if (clip) {
        const float h = float(ms_displayHeight);
        list.OpenDirect();
        // The band spans the full display width, from the group's absolute y down by its height.
        // On a display 448 high, y 0.25 and height 0.5 give a band starting at 112 and 224 high.
        viewPort->SubRectangleScissor(list.Reserve(48), 0, static_cast<uint32_t>(m_position.y * h),
                                      uint32_t(ms_displayWidth), static_cast<uint32_t>(m_height * h));
        list.CloseDirect();
    }
    if (m_stream != nullptr && m_stream->m_clipDepth != 0) {
        DrawAsDepthMask(viewPort, list, textures, m_stream->m_clipDepth);
    } else {
        DrawMembers(viewPort, list, textures);
    }
    // Flushed before the scissor is reset, so that the members' stored text is clipped to the band
    // too.
    if (!IsSimpleInGameMenu()) MenuString::DrawStoredStrings(viewPort, list, textures);
    if (clip) {
        list.OpenDirect();
        viewPort->ScissorReset(list.Reserve(48));
        list.CloseDirect();
    }
    if (direct) {
        m_position = saved;
    } else {
        SetXY(saved.x, saved.y);
        // SetXY takes no depth, so z is restored by itself.
        m_position.z = saved.z;
    }
}

void MenuGraphicList::DrawMembers(ViewPort* viewPort, DrawList& list, TextureList* textures) {
    for (MenuGraphic* g : m_members)
        if (!g->HasFlag(kHidden)) g->Draw(viewPort, list, textures);
}

void MenuGraphicList::DrawAsDepthMask(ViewPort* viewPort, DrawList& list, TextureList* textures, unsigned clipDepth) {
    // Lay the mask's depth over the whole coordinate range (the scissor
    // keeps it to the viewport), then draw the members invisibly with depth
    // test "always"; what follows only shows where they wrote.
    const int z = static_cast<int>((float(clipDepth) * 0.001f + 0.5f) * 16777215.0f);
    list.OpenDirect();
    new (list.Reserve(sizeof(CentredRect))) CentredRect(0x40, GsPoint(0x8000, 0x8000), 0xFFF0, 0xFFF0, z, 0, 0, 0, 0);
    list.CloseDirect();
    // A zero alpha multiplier, passed on to the members, makes them invisible while they still
    // write depth.
    m_cxform.aMul = 0;
    SetColourCXF(&m_cxform);
    AddTest1Packet(list, 0x30002);
    DrawMembers(viewPort, list, textures);
    // Ends the "always" test, so that what is drawn next is compared with the mask's depth.
    AddTest1Packet(list, 0x50002);
}

void MenuGraphicList::AddVu1MenuRendererParams(DmaStream& stream, ViewPort* viewPort) {
    // The packet carries raw words, so the float's bit pattern is copied; a plain cast would
    // convert the value to an integer.
    auto bits = [](float f) {
        uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        return u;
    };
    // The viewport's centre is the chip's (2048, 2048): the display's top
    // left lies half the viewport's size before it.
    const float offsetX = float(uint16_t(32768 - ((viewPort->m_width * 8) & 0xFFF0)));
    const float offsetY = float(uint16_t(32768 - ((viewPort->m_height * 8) & 0xFFF0)));
    constexpr uint32_t kUnpackV3To1E = 0x6801001Eu, kUnpackV3To1F = 0x6801001Fu;
    // The 3 in the tag counts the quads that follow, so it must change with the number of
    // AppendQuad calls below.
    stream.AppendQuad(kDmaTagCnt | 3u, 0, 0x11000000u, 0x01000101u);
    stream.AppendQuad(0x03000032u, 0x020000F1u, kUnpackV3To1E, bits(offsetX));
    stream.AppendQuad(bits(offsetY), bits(0.0f), kUnpackV3To1F, bits(float(ms_displayWidth) * 16.0f));
    stream.AppendQuad(bits(float(ms_displayHeight) * 16.0f), bits(16777215.0f), 0, 0);
}

// Builds the draw list in the current half of the packet heap. An empty group queues nothing. The
// viewport must not be null here, although Draw itself accepts that.
void MenuGraphicList::DrawGraphics(ViewPort* viewPort) {
    if (m_members.empty()) return;
    DmaStream stream(gPHeap, PHeapHalfEnd(), &AdvancePHeap);
    DrawList list;
    list.OpenInDmaStream(stream);
    // The renderer's parameters and the depth test go in before any graphic, since the drawing
    // that follows relies on them.
    AddVu1MenuRendererParams(list, viewPort);
    AddTest1Packet(list, 0x30002);
    Draw(viewPort, list, nullptr);
    // Text still held back has to enter the list before it is closed; a simple group's draw does
    // not flush it.
    MenuString::DrawStoredStrings(viewPort, list, nullptr);
    list.CloseInDmaStream();
    viewPort->QueueLists(DmaList(stream.CloseAsDmaList()), DmaList());
}

// Makes an instance of any element without looking at its name, so this kind of list can hold
// nothing else from XML.
MenuGraphic* MenuInstanceList::ReadShape(XmlNode* element) {
    MenuGraphicInstance* instance = new MenuGraphicInstance();
    instance->Read(element);
    instance->Setup();
    return instance;
}

// Counts matches from 1: n = 2 returns the second member with the label. Zero, a negative n or one
// beyond the last match gives null.
MenuGraphic* MenuInstanceList::Get(const char* label, int n) const {
    int seen = 0;
    for (MenuGraphic* g : m_members)
        if (g->HasLabel(label) && ++seen == n) return g;
    return nullptr;
}
