/*
 * Answers whether a menu object is of a given kind by walking a chain of constant records linked
 * from child to parent. IsKindOf takes the object's record and asks it about the wanted record's
 * id; that record compares its own id first, then IsDerivedFrom climbs the parents until one
 * matches or the chain ends. The records never change, so the answers depend on no other state.
 */
#include "menu/MenuInfo.h"

bool MenuInfo::IsDerivedFrom(Id id) const {
    // Starts at the parent, so a record is not its own ancestor: PopupMenu (51) gives false for 51
    // but true for 50 and 1. The links must form no loop, or a failed search would not end.
    for (const MenuInfo* record = m_parent; record != nullptr; record = record->m_parent)
        if (record->m_classId == id) return true;
    return false;
}

bool IsKindOf(const MenuBase* object, const MenuInfo& record) {
    if (object == nullptr || object->GetMenuInfo() == nullptr) return false;
    // Ids are compared, not record addresses, so records that share an id answer alike here.
    return object->GetMenuInfo()->IsA(record.GetClassId());
}

// Constant-initialised, so that their order and the order of the start-up
// initialisers that reach them do not matter.
namespace menu_records {
// The root: its null parent is what stops the climb. The compiler rejects any record here that
// would need start-up code.
constinit const MenuInfo MenuItem(1, nullptr);
constinit const MenuInfo DumbItem(2, &MenuItem);
constinit const MenuInfo SelectionBase(4, &MenuItem);
constinit const MenuInfo SelectionItem(5, &SelectionBase);
constinit const MenuInfo CurrencySelectionItem(13, &SelectionItem);
constinit const MenuInfo PopupMenuSelectionItem(14, &MenuItem);
constinit const MenuInfo DateSelectionItem(15, &SelectionItem);
constinit const MenuInfo TimeSelectionItem(16, &SelectionItem);
constinit const MenuInfo CompetitionResultsItem(25, &MenuItem);
constinit const MenuInfo FunctionItem(26, &MenuItem);
constinit const MenuInfo Slider(28, &MenuItem);
constinit const MenuInfo StatSlider(29, &Slider);
constinit const MenuInfo TableMenuItem(31, &MenuItem);
constinit const MenuInfo TextItem(32, &MenuItem);
constinit const MenuInfo PlayerComparisonMenuItem(40, &MenuItem);
constinit const MenuInfo PlayerMenuItem(41, &MenuItem);
constinit const MenuInfo Menu(50, &MenuItem);
constinit const MenuInfo PopupMenu(51, &Menu);
constinit const MenuInfo TablePopupMenu(54, &PopupMenu);
constinit const MenuInfo SortableTablePopupMenu(64, &TablePopupMenu);
constinit const MenuInfo PlayerListPopupMenu(97, &PopupMenu);
// The chain runs 65, 97, 51, 50, 1: a parent's id may be larger than its child's, so the numbers
// give no order of descent.
constinit const MenuInfo StartingLineupPopupMenu(65, &PlayerListPopupMenu);
constinit const MenuInfo PlayerSelectPopupMenu(68, &PlayerListPopupMenu);
// Hangs from PopupMenu directly, so a test for TablePopupMenu (54) fails on it.
constinit const MenuInfo TablePopupMenuWithScrollBar(76, &PopupMenu);
constinit const MenuInfo SimpleTablePopupMenuWithScrollBar(77, &PopupMenu);
constinit const MenuInfo ConfirmPopup(82, &PopupMenu);
constinit const MenuInfo NonconfirmBoxPopup(89, &PopupMenu);
constinit const MenuInfo PlayerComparisonPopupMenu(95, &PopupMenu);
constinit const MenuInfo MultiLineEditableTextPopupMenuWithCursor(110, &PopupMenu);
constinit const MenuInfo TextEntryPopupMenu(117, &Menu);
constinit const MenuInfo TwinMenu(125, &Menu);
constinit const MenuInfo TextEntryMenu(130, &Menu);
constinit const MenuInfo CentreScreen(143, &Menu);
constinit const MenuInfo TeamManagementMenu(167, &Menu);
// The chain is 167, 125, 50, 1; a test for TwinMenu (125) separates it from the record above.
constinit const MenuInfo TeamManagementTwinMenu(167, &TwinMenu);
constinit const MenuInfo CameraMenu(169, &Menu);
constinit const MenuInfo KzVisualMenu(170, &Menu);
constinit const MenuInfo KzAudioMenu(171, &Menu);
constinit const MenuInfo KeyboardMenu(172, &Menu);
constinit const MenuInfo ChallengeHighScoreMenu(173, &Menu);
constinit const MenuInfo InGameMenu(197, &Menu);
constinit const MenuInfo PauseMenu(198, &InGameMenu);
constinit const MenuInfo GameStatsPanelMenu(210, &Menu);
constinit const MenuInfo KzChallengeResultMenu(174, &Menu);
constinit const MenuInfo PadMenu(201, &Menu);
}  // namespace menu_records
