/*
 * Loads symbol lists from memory or from disc; both loaders end in Register, which prunes the
 * list, makes it findable by name and hands it to the manager.
 */
#include "menu/graphics/MenuObjectManager.h"

#include <string>

#include "menu/Menu.h"
#include "menu/graphics/CInputScript.h"

namespace {

MenuGraphicList* Register(MenuObjectManager& manager, MenuGraphicList* list, const char* name) {
    list->PruneChildren();
    Menu::mMenuReferences.AddLabel(name, list);
    list->SetLabel(name);
    manager.Add(list);
    return list;
}

}  // namespace

MenuGraphicList* LoadSymbolChunk(MenuObjectManager& manager, const void* data, int size, const char* name) {
    auto* list = new MenuGraphicList();
    list->Reset();
    // A negative size counts as zero, since the cast alone would turn -1 into 4294967295.
    ParseSwfFromChunk(*list, data, size > 0 ? uint32_t(size) : 0u, name);
    return Register(manager, list, name);
}

MenuGraphicList* LoadSymbolFile(MenuObjectManager& manager, const char* name) {
    auto* list = new MenuGraphicList();
    list->ReadSwf("menus/symbols/", (std::string(name) + ".swf").c_str(), name);
    return Register(manager, list, name);
}

void ReleaseSymbols(MenuObjectManager& manager) {
    // The labels go first, while the symbols still exist, so that no name leads to a deleted list.
    for (MenuGraphic* symbol : manager.GetMembers()) Menu::mMenuReferences.RemoveLabelToAddress(symbol);
    manager.DeleteObjects();
}
