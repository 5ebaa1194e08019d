#pragma once
// The octree colour quantiser: reduces an RGB picture to at most a given
// number of colours, for the small pictures made at run time (64 x 64
// manager faces) that become 8-bit textures with a 256- or 255-colour CLUT.
//
// Each level of the tree keeps its non-leaf nodes in a list in ascending
// order of pixel count, so a reduction folds the least used node of the
// deepest level; a table of the last node of each small count keeps the
// list in order cheaply while pixels are added. Mapping goes through a
// cache of 5:5:5 colours.
#include <cstdint>

struct Rgba32 {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

class CFastQuantizer {
public:
    // The callers use (256, 8) and (255, 8); leaf depth at most 8.
    CFastQuantizer(unsigned int maxColours, unsigned int leafDepth);
    ~CFastQuantizer();
    CFastQuantizer(const CFastQuantizer&) = delete;
    CFastQuantizer& operator=(const CFastQuantizer&) = delete;

    // Adds every pixel (3-byte r, g, b) row by row and reduces the tree to
    // at most the maximum colours.
    void ProcessImage(const uint8_t* rgb, int width, int height);
    int GetColorCount() const { return static_cast<int>(m_leafCount); }
    // One entry per leaf in tree order (alpha 128); each leaf remembers its
    // entry number.
    void GetColorTable(Rgba32* palette);
    // Each pixel's palette index. Nothing is mapped when `expectedColours`
    // is not the colour count. A colour the tree never met (its path ends at
    // a missing child) maps to 0. Returns the colour count.
    int ReduceColours(const uint8_t* rgb, int count, uint8_t* indices, int expectedColours);

private:
    struct Node;
    static constexpr int kLevels = 9;
    static constexpr int kSmallCounts = 64;

    void AddColour(uint8_t r, uint8_t g, uint8_t b);
    Node* NewNode(int depth);
    void Unlink(Node* n, int depth);
    void InsertAfter(Node* n, Node* after, int depth);
    void Promote(Node* n, int depth);
    bool Reduce();
    void DeleteTree(Node* n);
    void NumberLeaves(Node* n, Rgba32* palette, uint32_t& next);

    Node* m_root = nullptr;
    uint32_t m_leafCount = 0;
    Node* m_head[kLevels] = {};
    Node* m_tail[kLevels] = {};
    uint32_t m_maxColours;
    uint32_t m_leafDepth;
    int16_t* m_cache = nullptr;
    // The last node of each level's list with each count below 64.
    Node* m_position[kLevels][kSmallCounts] = {};
};
