#pragma once
// The global label table: objects found by name and reference type (3 light
// sets, 8 layer files, ...). A label is unique within its type.
#include <cstdint>

class References {
public:
    static constexpr int kLightSet = 3;
    static constexpr int kLayerFile = 8;

    // Adds or replaces the label's address.
    static void AddLabel(const char* label, int type, void* address);
    // The labelled address, or null.
    static void* ResolveReference(const char* label, int type);
    // False when there was no such label.
    static bool DeleteLabel(const char* label, int type);
    static void ClearLabels();
    static int Count();
};
