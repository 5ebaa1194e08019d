#pragma once
// Class records of the menu graphics: an id and a parent record, so that a
// graphic's kind can be asked without run-time type information. Every
// graphic class reaches its record through the virtual base MenuGraphicBase,
// whose virtual destructor lets any graphic be deleted through any of its
// pointers.
#include <cstdint>

class MenuGraphicInfo {
public:
    using Id = int32_t;

    MenuGraphicInfo(Id id, const MenuGraphicInfo* parent) : m_id(id), m_parent(parent) {}
    virtual ~MenuGraphicInfo() = default;
    MenuGraphicInfo(const MenuGraphicInfo&) = delete;
    MenuGraphicInfo& operator=(const MenuGraphicInfo&) = delete;

    Id GetId() const { return m_id; }
    const MenuGraphicInfo* GetParent() const { return m_parent; }
    // True when a strict ancestor has the id: a class is not derived from
    // itself, so kind tests are Is(id) || IsDerivedFrom(id).
    bool IsDerivedFrom(Id id) const;
    bool Is(Id id) const { return m_id == id; }

    // The start-up record of the id (1 to 67), null for a number no class
    // record has.
    static const MenuGraphicInfo* Record(Id id);

private:
    Id m_id;
    const MenuGraphicInfo* m_parent;
};

// Record ids of the classes built so far.
namespace menu_graphic_id {
constexpr MenuGraphicInfo::Id kMenuGraphic = 1;
constexpr MenuGraphicInfo::Id kMenuString = 2;
constexpr MenuGraphicInfo::Id kMenuRect = 7;
constexpr MenuGraphicInfo::Id kMenuBitmap = 8;
constexpr MenuGraphicInfo::Id kMenuSoftBitmap = 9;
constexpr MenuGraphicInfo::Id kMenuGraphicList = 14;
constexpr MenuGraphicInfo::Id kMenuGraphicLegend = 16;
constexpr MenuGraphicInfo::Id kMenuGraphicLegendItem = 17;
constexpr MenuGraphicInfo::Id kMenuInstanceList = 18;
constexpr MenuGraphicInfo::Id kMenuPitch = 19;
constexpr MenuGraphicInfo::Id kMenuCursorTail = 20;
constexpr MenuGraphicInfo::Id kMenuCursor = 21;
constexpr MenuGraphicInfo::Id kMenuCursorInstance = 22;
constexpr MenuGraphicInfo::Id kMenuCursorControl = 23;
constexpr MenuGraphicInfo::Id kMenuMarkerCursorControl = 24;
constexpr MenuGraphicInfo::Id kMenuEdgeList = 26;
constexpr MenuGraphicInfo::Id kMenuEdgeListLine = 27;
constexpr MenuGraphicInfo::Id kInfoPanel = 28;
constexpr MenuGraphicInfo::Id kTextBox = 33;
constexpr MenuGraphicInfo::Id kBoxedMenuString = 53;
constexpr MenuGraphicInfo::Id kMenuGraphicInstance = 54;
constexpr MenuGraphicInfo::Id kMenuLine = 55;
constexpr MenuGraphicInfo::Id kMenuPlayer = 56;
constexpr MenuGraphicInfo::Id kMenuPointList = 57;
constexpr MenuGraphicInfo::Id kMenuThickLine = 58;
constexpr MenuGraphicInfo::Id kMenuPolyFill = 59;  // and MenuPolyLine
constexpr MenuGraphicInfo::Id kMenuRenderRigidMesh = 61;
constexpr MenuGraphicInfo::Id kBitMapStore = 67;
}  // namespace menu_graphic_id

class MenuGraphicBase {
public:
    virtual ~MenuGraphicBase() = default;
    MenuGraphicBase(const MenuGraphicBase&) = delete;
    MenuGraphicBase& operator=(const MenuGraphicBase&) = delete;

    const MenuGraphicInfo* GetGraphicInfo() const { return m_info; }

protected:
    MenuGraphicBase() = default;
    // Each constructor sets its own class's record; the most-derived one runs
    // last and wins.
    void SetGraphicInfo(MenuGraphicInfo::Id id) { m_info = MenuGraphicInfo::Record(id); }

private:
    const MenuGraphicInfo* m_info = nullptr;
};
