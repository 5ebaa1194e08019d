#pragma once
// Class records of the menu objects: an id and a parent record, so that an
// object's kind can be asked without run-time type information. MenuBase is
// the part of an object that points at its record; every menu entry holds it
// as a shared base, so a menu that is also an item still has one record.
#include <cstdint>

class MenuInfo {
public:
    using Id = uint32_t;

    constexpr MenuInfo(Id id, const MenuInfo* parent) : m_classId(id), m_parent(parent) {}
    constexpr virtual ~MenuInfo() = default;
    MenuInfo(const MenuInfo&) = delete;
    MenuInfo& operator=(const MenuInfo&) = delete;

    Id GetClassId() const { return m_classId; }
    const MenuInfo* GetParent() const { return m_parent; }
    // The record's own id.
    bool Is(Id id) const { return m_classId == id; }
    // True when a strict ancestor of this record has the id; the record's
    // own id is not compared.
    bool IsDerivedFrom(Id id) const;
    // The id itself or one of its ancestors: the kind test.
    bool IsA(Id id) const { return Is(id) || IsDerivedFrom(id); }

private:
    Id m_classId;
    const MenuInfo* m_parent;
};

class MenuBase {
public:
    MenuBase() = default;
    explicit MenuBase(const MenuInfo* info) : m_info(info) {}
    virtual ~MenuBase() = default;
    MenuBase(const MenuBase&) = delete;
    MenuBase& operator=(const MenuBase&) = delete;

    const MenuInfo* GetMenuInfo() const { return m_info; }

private:
    const MenuInfo* m_info = nullptr;
};

// True when the object is of the record's class or of one derived from it
// (its record's id equals the class's id or an ancestor has it). A null
// object, or one without a record, is of no class.
bool IsKindOf(const MenuBase* object, const MenuInfo& record);

// The records of the menu framework's classes and of the screens built on
// it, made before any menu exists. Ids need not be unique: the two
// team-management menus share 167 and only their parents tell them apart.
// A class reaches its own as `<Class>::m_Info`.
namespace menu_records {
extern const MenuInfo MenuItem;
extern const MenuInfo DumbItem;
extern const MenuInfo SelectionBase;
extern const MenuInfo SelectionItem;
extern const MenuInfo CurrencySelectionItem;
extern const MenuInfo PopupMenuSelectionItem;
extern const MenuInfo DateSelectionItem;
extern const MenuInfo TimeSelectionItem;
extern const MenuInfo CompetitionResultsItem;
extern const MenuInfo FunctionItem;
extern const MenuInfo Slider;
extern const MenuInfo StatSlider;
extern const MenuInfo TableMenuItem;
extern const MenuInfo TextItem;
extern const MenuInfo PlayerComparisonMenuItem;
extern const MenuInfo PlayerMenuItem;
extern const MenuInfo Menu;
extern const MenuInfo PopupMenu;
extern const MenuInfo TablePopupMenu;
extern const MenuInfo SortableTablePopupMenu;
extern const MenuInfo PlayerListPopupMenu;
extern const MenuInfo StartingLineupPopupMenu;
extern const MenuInfo PlayerSelectPopupMenu;
extern const MenuInfo TablePopupMenuWithScrollBar;
extern const MenuInfo SimpleTablePopupMenuWithScrollBar;
extern const MenuInfo ConfirmPopup;
extern const MenuInfo NonconfirmBoxPopup;
extern const MenuInfo PlayerComparisonPopupMenu;
extern const MenuInfo MultiLineEditableTextPopupMenuWithCursor;
extern const MenuInfo TextEntryPopupMenu;
extern const MenuInfo TwinMenu;
extern const MenuInfo TextEntryMenu;
extern const MenuInfo CentreScreen;
extern const MenuInfo TeamManagementMenu;
extern const MenuInfo TeamManagementTwinMenu;
extern const MenuInfo CameraMenu;
extern const MenuInfo KzVisualMenu;
extern const MenuInfo KzAudioMenu;
extern const MenuInfo KeyboardMenu;
extern const MenuInfo ChallengeHighScoreMenu;
extern const MenuInfo InGameMenu;
extern const MenuInfo PauseMenu;
extern const MenuInfo GameStatsPanelMenu;
extern const MenuInfo KzChallengeResultMenu;
extern const MenuInfo PadMenu;
}  // namespace menu_records
