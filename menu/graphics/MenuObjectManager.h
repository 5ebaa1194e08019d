#pragma once
// The owner of loaded menu symbols: a graphic list that owns what is added
// to it (the symbol lists and cursors the loaders make), with a second list
// beside it that the menus leave empty. Symbols are found by label through
// Menu::mMenuReferences, not through the manager.
#include "menu/graphics/MenuGraphicList.h"

class MenuObjectManager : public MenuGraphicList {
public:
    MenuObjectManager() { SetFlag(kOwnsMembers); }
    // Deletes every symbol held.
    void DeleteObjects() { DeleteList(); }

    MenuGraphicList m_Second;
};

// A symbol movie lying in memory (a chunk's entry): a new list read from it
// (ParseSwfFromChunk), its children pruned, registered in
// Menu::mMenuReferences under the name, labelled with it and added to the
// manager. Gives the list.
MenuGraphicList* LoadSymbolChunk(MenuObjectManager& manager, const void* data, int size, const char* name);

// The same for a symbol file of the disc, loaded whole and let go after:
// "menus/symbols/NAME.swf".
MenuGraphicList* LoadSymbolFile(MenuObjectManager& manager, const char* name);

// Takes the manager's symbols out of Menu::mMenuReferences and deletes them.
void ReleaseSymbols(MenuObjectManager& manager);
