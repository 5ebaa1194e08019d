#pragma once
// A group of graphics drawn in list order with the group's position added:
// a menu's looks, a symbol made of several shapes, a panel, a cursor. It is
// itself a graphic, so groups nest. It reads its members from a looks
// document's SHAPES, passes most attribute changes on to them, and owns them
// while flag 0x4 is set.
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "core/SmallBlockAllocator.h"
#include "menu/graphics/MenuGraphic.h"

class shapes;

class MenuGraphicList : public MenuGraphic {
public:
    using Members = std::list<MenuGraphic*, SmallBlockAllocTemplate<MenuGraphic*>>;

    // The shape elements of a looks document; the type is the name's index.
    enum ShapeType {
        kNone, kPoint, kLine, kTLine, kPolyLine, kPolyFill, kRect, kBitmap, kBitmapAnim,
        kGroup, kEdge, kCurvedEdge, kEdgeList, kEdgeListLine, kInstance, kShapeTypeCount
    };
    // Case-sensitive; a name not in the table is kNone.
    static ShapeType ShapeTypeFromName(const char* name);

    MenuGraphicList();
    ~MenuGraphicList() override;

    void SetFlag(uint32_t mask) override;
    void RemoveFlag(uint32_t mask) override;
    void Draw(ViewPort* viewPort, DrawList& list, TextureList* textures) override;
    void SetFromFrame(unsigned n) override;
    void SetupFrame(unsigned n) override;
    void Reset() override;
    void ResetAttributes() override;
    void Localise() override;
    unsigned AnimLen() override;
    void CalcWH() override;
    void SetDepth(float z) override;
    void SetScale(float s) override;
    void SetSR(Matrix22& m) override;
    void ConcatSR(Matrix22& m) override;
    void SetRotation(float radians) override;
    void SetColourCXF(CXFORM* c) override;
    void CombineCXF(CXFORM* c) override;
    void SetAlpha(unsigned char a) override;
    void SetSimpleInGameMenu(bool simple) override;
    bool HoldsSprite() override;
    void Read(XmlNode* node) override;
    void Prune() override;
    // A trigger of the group's own stream over AnimLen() frames.
    MenuTriggerAnim* Trigger(Menu* menu, uint16_t animFlags) override;
    void TriggerSprites(Menu* menu, uint16_t animFlags) override;

    // Makes, reads and sets up the graphic of one shape element (not yet
    // added); null for an element that makes no graphic.
    virtual MenuGraphic* ReadShape(XmlNode* element);
    virtual void Add(MenuGraphic* graphic);
    // Inserts the graphic before `before`; nothing when that is no member.
    virtual void AddBefore(MenuGraphic* graphic, MenuGraphic* before);
    virtual void Prepend(MenuGraphic* graphic);
    // Unlinks every node holding the graphic; the graphic is not deleted.
    virtual void Remove(MenuGraphic* graphic);
    virtual void RemoveLast();
    // A new member list of the graphics of the symbol shapes made for the
    // shape definition `key` (fills, outlines, bitmap boxes), each read and
    // set up; null when there are no shapes.
    virtual MenuGraphicList* CreateList(shapes& nodes, int key);
    // Empties the list and reads the vector symbol file directory + file
    // into it; `symbol` names its bitmaps.
    void ReadSwf(const char* directory, const char* file, const char* symbol);
    using MenuGraphic::ReadSwf;

    void DeleteList();
    // Keeps a symbol its members draw through instances, to delete it with
    // the list.
    void AdoptSymbol(MenuGraphic* symbol) { m_symbols.emplace_back(symbol); }
    void AddToDrawList(MenuGraphic* graphic) { Add(graphic); }
    MenuGraphic* Front() const { return m_members.front(); }
    MenuGraphic* Back() const { return m_members.empty() ? nullptr : m_members.back(); }
    int Count() const { return static_cast<int>(m_members.size()); }
    const Members& GetMembers() const { return m_members; }
    MenuAnimStream* FindStreamByDepth(int depth) const;
    void AddLabelledFrame(int32_t frame) { m_labelledFrames.push_back(frame); }
    int32_t GetNthLabeledFrame(int n) const { return m_labelledFrames[size_t(n)]; }
    // Prunes every member and deletes those that pruned themselves away.
    void PruneChildren();
    CXFORM GetColourCXF() const { return m_cxform; }

    // One menu frame: opens a stream on the packet heap, writes the menu
    // renderer's parameters and TEST_1, draws the list and queues the chain
    // on the viewport. An empty list writes nothing.
    void DrawGraphics(ViewPort* viewPort);
    // Four quadwords: VU1 double buffers at 0x32 and 0x123, the screen
    // offset at 0x1E and the screen scale at 0x1F.
    static void AddVu1MenuRendererParams(DmaStream& stream, ViewPort* viewPort);

    // The running edition's number, set once at start-up: SKU_ALTERATION
    // picks the shapes made for it.
    static int ms_runningSku;
    // True while the match runs: groups then move themselves by changing
    // their stored position, as in simple mode.
    static bool ms_inMatch;

protected:
    void Link(MenuGraphic* graphic);
    void ReadSkuAlteration(XmlNode* alteration);
    void DrawMembers(ViewPort* viewPort, DrawList& list, TextureList* textures);
    void DrawAsDepthMask(ViewPort* viewPort, DrawList& list, TextureList* textures, unsigned clipDepth);

    Members m_members;
    std::vector<int32_t> m_labelledFrames;
    std::vector<std::unique_ptr<MenuGraphic>> m_symbols;
};

// A list whose shapes are all instances of named symbols, found again by
// label.
class MenuInstanceList : public MenuGraphicList {
public:
    MenuInstanceList() { SetGraphicInfo(menu_graphic_id::kMenuInstanceList); }

    MenuGraphic* ReadShape(XmlNode* element) override;
    // The n-th member (from 1) labelled `label`, or null.
    MenuGraphic* Get(const char* label, int n) const;
};
