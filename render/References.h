#pragma once
// The global label table: objects found by name and reference type (1 mesh
// groups, 2 locators, 3 light sets, 4 volumes, 6 render-graph nodes, 7
// entities, 8 layer files). A label is unique within its type.
#include <cstdint>
#include <string>
#include <vector>

class References {
public:
    static constexpr int kMeshGroup = 1;
    static constexpr int kLocator = 2;
    static constexpr int kLightSet = 3;
    static constexpr int kVolume = 4;
    static constexpr int kRenderGraphNode = 6;
    static constexpr int kEntity = 7;
    static constexpr int kLayerFile = 8;

    // Adds or replaces the label's address.
    static void AddLabel(const char* label, int type, void* address);
    // The labelled address, or null.
    static void* ResolveReference(const char* label, int type);
    static void* ResolvePossiblyNullReference(const char* label, int type) { return ResolveReference(label, type); }
    // False when there was no such label.
    static bool DeleteLabel(const char* label, int type);
    static void ClearLabels();
    static int Count();
};

// A label table of its own, for objects one owner looks up by name (the
// menus' shared symbols). Labels are unique; the addresses are not owned.
class PrivateReferences {
public:
    // Adds or replaces the label's address.
    void AddLabel(const char* label, void* address);
    // The labelled address, or null (also for a null label).
    void* ResolveReference(const char* label) const;
    bool DeleteLabel(const char* label);
    void ClearLabels() { m_labels.clear(); }
    int Count() const { return static_cast<int>(m_labels.size()); }

private:
    struct Label {
        std::string name;
        void* address;
    };
    std::vector<Label> m_labels;
};
