// The menus' looks: the menu documents and what a menu reads from its own,
// the standard colours of the options document, and the registries of the
// documents and pictures that the menu chunks bring.
#include <cstdio>
#include <vector>

#include "core/CrashScreen.h"
#include "core/Xml.h"
#include "menu/Menu.h"
#include "menu/XmlStore.h"
#include "menu/graphics/BitMapStore.h"
#include "menu/graphics/MenuObjectManager.h"

namespace {

// Owns the documents: whatever is in here is deleted by FreeMenuDocuments. Being a local static,
// the list is built on first use, whatever the order in which other files' globals are
// constructed.
std::vector<XmlStore*>& Documents() {
    static std::vector<XmlStore*> documents;
    return documents;
}

// Owns the picture stores in the same way; FreeMenuPictures deletes them all, ClearBitmapsWithId
// those of one group.
std::vector<BitMapStore*>& Stores() {
    static std::vector<BitMapStore*> stores;
    return stores;
}

}  // namespace

MenuObjectManager& Menu::GeneralObjects() {
    static MenuObjectManager manager;
    return manager;
}

void Menu::ReadXml(const char* document) {
    if (document == nullptr) return;
    // The cast is unchecked, and picture stores are labelled in the same table, so the name must
    // belong to a menu document. An unknown name or a document without a root returns before the
    // resets, leaving the menu's present symbols and graphics alone.
    auto* store = static_cast<XmlStore*>(mMenuReferences.ResolveReference(document));
    if (store == nullptr || store->RootNode() == nullptr) return;
    XmlNode* root = store->RootNode();
    m_symbols.Reset();
    m_graphicList.Reset();
    XmlNode* defaults = root->SelectSingleNode("DEFAULTVALUES");
    // Every menu document has its default values; one without is refused
    // rather than read from nothing.
    if (defaults == nullptr) FatalErrorf("menu document \"%s\" has no DEFAULTVALUES", document);
    ReadDefaultValues(defaults);
    m_cursor.Set(m_cursorName);
    ReadList(m_symbols, root->SelectSingleNode("SYMBOLS"));
}

// A menu on stream 0 copies the shared title format, so ReadFormats must have run before;
// SetupOutGame does that ahead of creating the main menu. Menus on other streams must bring their
// own title position.
void Menu::ReadDefaultValues(XmlNode* node) {
    if (m_stream != 0) {
        XmlNode* title = node->SelectSingleNode("TITLEPOSITION");
        if (title == nullptr)
            FatalErrorf("menu document \"%s\" has no TITLEPOSITION", m_documentName != nullptr ? m_documentName : "");
        m_menuTitleString.Read(title);
    } else {
        // The main screens' titles share one look and place.
        m_menuTitleString.Format(mTitleFormatString);
        m_menuTitleString.m_position = mTitleFormatString.m_position;
        m_menuTitleString.SetFlag(MenuGraphic::kPlacementChanged);
    }
    XmlNode* start = node->SelectSingleNode("START");
    if (start == nullptr) FatalErrorf("menu document \"%s\" has no START", m_documentName != nullptr ? m_documentName : "");
    m_itemFormat.Read(start);
    // The point is reset before each lookup because one variable serves all three elements;
    // otherwise a missing one would inherit the values of the element read before it.
    auto readPoint = [&](const char* name, NDCPoint& point) {
        XmlNode* child = node->SelectSingleNode(name);
        point = NDCPoint{0.0f, 0.0f, 0.5f, 1.0f};
        if (child == nullptr) return false;
        point.Read(child);
        return true;
    };
    NDCPoint point;
    readPoint("SPACING", point);
    // SPACING holds a position, not a distance, so START must be read first. A start y of 0.30 and
    // a SPACING y of 0.35 give a line spacing of 0.05.
    m_lineSpacing = point.y - m_itemFormat.m_position.y;
    m_valueColumnWidth = readPoint("SELECTIONWIDTH", point) ? point.x : 0.0f;
    m_fitValues = readPoint("RIGHTSELECTIONARROWPOS", point);
    m_rightEdge = m_fitValues ? point.x : 0.0f;
    if (XmlNode* confirm = node->SelectSingleNode("CONFIRMPOS")) {
        m_confirmString.Read(confirm);
        m_stateFlags = uint16_t(m_stateFlags | 0x20);
    } else {
        m_confirmString.Format(m_itemFormat);
        m_confirmString.m_position = m_itemFormat.m_position;
    }
    if (XmlNode* info = node->SelectSingleNode("INFOSTRING")) {
        m_infoString.Read(info);
    } else {
        // By default the info text sits one line spacing before the first item: a start y of 0.30
        // and a spacing of 0.05 put it at 0.25. It therefore depends on m_lineSpacing being set
        // above.
        m_infoString.SetXY(m_itemFormat.m_position.x, m_itemFormat.m_position.y - m_lineSpacing);
        m_infoString.SetFlag(MenuGraphic::kPlacementChanged);
    }
}

// A missing element is no error; the list is simply left as it was, which after ReadXml's reset
// means without symbols.
void Menu::ReadList(MenuGraphicList& list, XmlNode* node) {
    if (node != nullptr) list.Read(node);
}

// A colour's position in the document is its meaning: the third child becomes index 2, which
// MenuItem uses for highlighted items. Reordering the children recolours the menus, and a shorter
// list leaves the remaining entries unchanged.
void Menu::ReadStandardColours(XmlNode* root) {
    XmlNode* colours = root != nullptr ? root->SelectSingleNode("STANDARDCOLOURS") : nullptr;
    if (colours == nullptr) return;
    constexpr int kCapacity = int(sizeof MenuGraphic::m_StandardColours / sizeof MenuGraphic::m_StandardColours[0]);
    int index = 0;
    for (XmlNode* child = colours->FirstChild(); child != nullptr; child = child->NextSibling()) {
        int r = 0, g = 0, b = 0;
        const char* text = child->NodeValue();
        if (text == nullptr || std::sscanf(text, "%d %d %d", &r, &g, &b) != 3)
            FatalErrorf("STANDARDCOLOURS: colour %d is not \"red green blue\"", index);
        if (index >= kCapacity) FatalErrorf("STANDARDCOLOURS: more than %d colours", kCapacity);
        // The casts keep only the low eight bits, so components must lie within 0 to 255; 300
        // would be stored as 44.
        MenuGraphic::m_StandardColours[index++] = RGBA32{uint8_t(r), uint8_t(g), uint8_t(b), 128};
    }
}

// Each format is optional, and one that the document lacks keeps its earlier look.
void Menu::ReadFormats(XmlNode* root) {
    if (root == nullptr) return;
    if (XmlNode* title = root->SelectSingleNode("TITLEFORMAT")) mTitleFormatString.Read(title);
    if (XmlNode* section = root->SelectSingleNode("SECTIONTITLE")) mSectionTitleString.Read(section);
    if (XmlNode* legend = root->SelectSingleNode("LEGENDFORMAT")) MenuGraphicLegend::m_LegendFormat.Read(legend);
}

// The registry keeps ownership, so the returned pointer is good only until FreeMenuDocuments.
XmlStore* Menu::AddMenuDocument(void* bytes, uint32_t size, const char* name) {
    auto* store = new XmlStore(bytes, size, name);
    Documents().push_back(store);
    mMenuReferences.AddLabel(name, store);
    return store;
}

void Menu::FreeMenuDocuments() {
    for (XmlStore* store : Documents()) {
        // The label goes before the store is deleted, so that the reference table never resolves a
        // name to freed memory.
        mMenuReferences.RemoveLabelToAddress(store);
        delete store;
    }
    Documents().clear();
}

int Menu::MenuDocumentCount() { return static_cast<int>(Documents().size()); }

// Takes ownership of the store. Without a label it cannot be found by name, but it is still listed
// here and freed with the others.
void Menu::AddBitmapStore(BitMapStore* store, const char* label) {
    Stores().push_back(store);
    if (label != nullptr) mMenuReferences.AddLabel(label, store);
}

void Menu::FreeMenuPictures() {
    for (BitMapStore* store : Stores()) {
        mMenuReferences.RemoveLabelToAddress(store);
        delete store;
    }
    Stores().clear();
}

void Menu::ClearBitmapsWithId(int id) {
    std::vector<BitMapStore*>& stores = Stores();
    for (size_t i = 0; i < stores.size();) {
        if (stores[i]->m_groupId == id) {
            mMenuReferences.RemoveLabelToAddress(stores[i]);
            delete stores[i];
            // Erasing moves the next store into slot i, so the index advances only when nothing
            // was removed. Clearing id 0 from groups 0, 0, -1 erases slot 0 twice and leaves just
            // the -1 store; advancing each time would skip the second.
            stores.erase(stores.begin() + long(i));
        } else {
            ++i;
        }
    }
}

int Menu::BitmapStoreCount() { return static_cast<int>(Stores().size()); }
