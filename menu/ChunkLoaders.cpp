#include "menu/ChunkLoaders.h"

#include <string>

#include "core/CrashScreen.h"
#include "gfx/BitMap.h"
#include "gfx/TexManager.h"
#include "menu/Menu.h"
#include "menu/XmlStore.h"
#include "menu/graphics/BitMapStore.h"
#include "menu/graphics/MenuCursor.h"
#include "menu/graphics/MenuGraphicLegend.h"
#include "menu/graphics/MenuObjectManager.h"

namespace {

void CheckEntry(const void* data, int size, const char* entry) {
    if (data == nullptr || size <= 0) FatalErrorf("menu chunk entry \"%s\" is empty", entry != nullptr ? entry : "");
}

}  // namespace

void LoadMenuXmlChunk(void* data, const char* entry, int size, const FileTypeHandler*) {
    CheckEntry(data, size, entry);
    Menu::AddMenuDocument(data, uint32_t(size), entry);
}

void LoadMenuPimChunk(void* data, const char* entry, int size, const FileTypeHandler*) {
    CheckEntry(data, size, entry);
    const std::string label = std::string(entry) + "pim";
    // A picture already known by its name is not loaded again.
    if (TexManager::GetPotentiallyNullNamedTexture(entry) != nullptr) return;
    auto* bitmap = new BitMap();
    bitmap->InitPim(data, uint32_t(size), label.c_str());
    TexManager::AddTex(bitmap, label.c_str(), Texture::kPath3, Texture::kPath3, nullptr, false);
    auto* store = new BitMapStore();
    store->m_texture = TexManager::GetNamedTexture(label.c_str());
    Menu::AddBitmapStore(store, label.c_str());
}

void LoadMenuCursorChunk(void* data, const char* entry, int size, const FileTypeHandler*) {
    CheckEntry(data, size, entry);
    // A cursor is a document whose TAIL is its look, or a vector symbol (our
    // symbol compiler's movies) that is all tail.
    const auto* bytes = static_cast<const uint8_t*>(data);
    const bool movie = size >= 3 && bytes[0] == 'F' && bytes[1] == 'W' && bytes[2] == 'S';
    // One entry, read into both players' cursors.
    XmlStore* document = movie ? nullptr : Menu::AddMenuDocument(data, uint32_t(size), entry);
    const std::string second = std::string(entry) + "p2";
    for (const char* name : {entry, second.c_str()}) {
        auto* cursor = new MenuCursor();
        if (movie) {
            cursor->ReadMovie(data, uint32_t(size), entry);
        } else {
            cursor->Read(document->RootNode());
        }
        cursor->SetLabel(name);
        Menu::mMenuReferences.AddLabel(name, cursor);
        Menu::GeneralObjects().Add(cursor);
    }
    // The cursors are read: the document's name stays free for a look.
    if (document != nullptr) Menu::mMenuReferences.RemoveLabelToAddress(document);
}

void LoadLegendSymbolChunk(void* data, const char* entry, int size, const FileTypeHandler*) {
    CheckEntry(data, size, entry);
    LoadSymbolChunk(MenuGraphicLegend::ObjectManager(), data, size, entry);
}

void LoadMenuSymbolChunk(void* data, const char* entry, int size, const FileTypeHandler*) {
    CheckEntry(data, size, entry);
    LoadSymbolChunk(Menu::GeneralObjects(), data, size, entry);
}
