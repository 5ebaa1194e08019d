#pragma once
// The program-wide label registry: one list per reference type, each mapping
// a label to an object address. Loaders register what they make; everything
// else finds it by name. Labels are not unique: AddLabel appends, and a
// look-up answers the first entry of the label, so a second registration
// under a label stays hidden until the first is deleted.
#include <cstdint>
#include <string>
#include <vector>

class References {
public:
    enum ReferenceType : int {
        REF_TEXTURE = 0,        // rendered textures and crowd textures
        REF_MESH = 1,           // mesh resources
        REF_LOCATOR = 2,        // locators
        REF_LIGHT_SET = 3,      // light sets
        REF_VOLUME = 4,         // volumes
        REF_MENU_DOCUMENT = 5,  // menu documents
        REF_RENDER_NODE = 6,    // render-graph nodes
        REF_ENTITY = 7,         // scene entities
        REF_DATA = 8,           // loaded data files
    };
    static constexpr int kTypes = 9;
    // Older names of the types, kept for the code that uses them.
    static constexpr ReferenceType kMeshGroup = REF_MESH, kLocator = REF_LOCATOR, kLightSet = REF_LIGHT_SET,
                                   kVolume = REF_VOLUME, kRenderGraphNode = REF_RENDER_NODE, kEntity = REF_ENTITY,
                                   kLayerFile = REF_DATA;

    // Appends {a copy of label, address} to the type's list; a null label is
    // refused.
    static void AddLabel(const char* label, ReferenceType type, void* address);
    // The address of the type's first entry with the label; null for a null
    // or unregistered label.
    static void* ResolvePossiblyNullReference(const char* label, ReferenceType type);
    static void* ResolveReference(const char* label, ReferenceType type) {
        return ResolvePossiblyNullReference(label, type);
    }
    // The address of the type's first entry, or null when it has none.
    static void* GetFirst(ReferenceType type);
    // Removes the type's first entry (nothing when it has none).
    static void ClearFirstLabel(ReferenceType type);
    // Removes the type's first entry with the label; false when there is none.
    static bool DeleteLabel(const char* label, ReferenceType type);
    // Removes the type's first entry with both the label and the address, so
    // that an owner takes back its own registration and never another's of
    // the same label; false when there is none.
    static bool DeleteLabelToAddress(const char* label, ReferenceType type, const void* address);
    // Every entry of every type.
    static void ClearLabels();
    static int Count();
};

// A label registry of its own, for objects one owner looks up by name (the
// menus' shared symbols): appended, answered by first match, as above.
class PrivateReferences {
public:
    // Appends a copied entry; a null label is refused.
    void AddLabel(const char* label, void* address);
    // The first entry's address for the label, or null (also for a null
    // label).
    void* ResolveReference(const char* label) const;
    // Removes the first entry whose address is this one.
    void RemoveLabelToAddress(const void* address);
    void ClearLabels() { m_labels.clear(); }
    int Count() const { return static_cast<int>(m_labels.size()); }

private:
    struct Label {
        std::string name;
        void* address;
    };
    std::vector<Label> m_labels;
};
