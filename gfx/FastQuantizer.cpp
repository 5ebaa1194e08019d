/*
 * Builds an octree of a picture's colours, folds it down to a limited number of leaves and maps
 * pixels to the leaves' average colours. Pixels enter through AddColour, which uses one bit of
 * red, green and blue per level, while Promote keeps the per-level lists sorted so that Reduce
 * finds the node to fold at a list's head. The order of calls is ProcessImage, then GetColorTable,
 * which numbers the leaves, then ReduceColours, which reads those numbers.
 */
#include "gfx/FastQuantizer.h"

#include <cstring>

// Inner nodes count the pixels that pass through them, but the colour sums are kept in leaves
// alone. The links serve inner nodes, since leaves are in no list.
struct CFastQuantizer::Node {
    bool leaf = false;
    uint32_t count = 0;
    uint32_t red = 0, green = 0, blue = 0;
    Node* children[8] = {};
    Node* next = nullptr;
    Node* prev = nullptr;
    uint32_t paletteIndex = 0;
};

namespace {

constexpr int kCacheEntries = 32768;

int CacheIndex(uint32_t r5, uint32_t g5, uint32_t b5) { return int(r5 | (g5 << 5) | (b5 << 10)); }

// Takes bit 7 - depth of each channel, red as 4, green as 2 and blue as 1. For (200, 100, 50)
// depth 0 gives 4 and depth 1 gives 4 + 2 = 6.
int ChildIndex(uint8_t r, uint8_t g, uint8_t b, uint32_t depth) {
    const uint32_t mask = 0x80u >> depth;
    return ((r & mask) ? 4 : 0) | ((g & mask) ? 2 : 0) | ((b & mask) ? 1 : 0);
}

}  // namespace

CFastQuantizer::CFastQuantizer(unsigned int maxColours, unsigned int leafDepth)
    : m_maxColours(maxColours), m_leafDepth(leafDepth < 1 ? 1 : leafDepth > 8 ? 8 : leafDepth) {
    m_cache = new int16_t[kCacheEntries];
    for (int i = 0; i < kCacheEntries; ++i) m_cache[i] = -1;
}

CFastQuantizer::~CFastQuantizer() {
    DeleteTree(m_root);
    delete[] m_cache;
}

void CFastQuantizer::DeleteTree(Node* n) {
    if (n == nullptr) return;
    for (Node* c : n->children) DeleteTree(c);
    delete n;
}

CFastQuantizer::Node* CFastQuantizer::NewNode(int depth) {
    Node* n = new Node();
    if (uint32_t(depth) == m_leafDepth) {
        n->leaf = true;
        ++m_leafCount;
        return n;
    }
    // At the head: the fewest pixels.
    n->next = m_head[depth];
    if (m_head[depth] != nullptr) m_head[depth]->prev = n;
    m_head[depth] = n;
    if (m_tail[depth] == nullptr) m_tail[depth] = n;
    if (m_position[depth][0] == nullptr) m_position[depth][0] = n;
    return n;
}

// Does not touch m_position, so a node must not be in that table when it is unlinked; Promote and
// Reduce see to that.
void CFastQuantizer::Unlink(Node* n, int depth) {
    if (n->prev != nullptr) n->prev->next = n->next;
    else m_head[depth] = n->next;
    if (n->next != nullptr) n->next->prev = n->prev;
    else m_tail[depth] = n->prev;
    n->prev = n->next = nullptr;
}

void CFastQuantizer::InsertAfter(Node* n, Node* after, int depth) {
    n->prev = after;
    n->next = after->next;
    if (after->next != nullptr) after->next->prev = n;
    else m_tail[depth] = n;
    after->next = n;
}

// The node's count has just grown to c: it moves past the other nodes of
// count c - 1, to stay in ascending order.
void CFastQuantizer::Promote(Node* n, int depth) {
    const uint32_t c = n->count;
    Node** position = m_position[depth];
    Node* last = nullptr;
    // The table gives the last node of the old count at once; from 65 pixels on the list is walked
    // instead.
    if (c - 1 < uint32_t(kSmallCounts)) {
        last = position[c - 1];
        if (last == n) {
            // The node was itself the last of its old count, so it stays in place and the entry
            // passes to its predecessor if that still has the old count.
            position[c - 1] = n->prev != nullptr && n->prev->count == c - 1 ? n->prev : nullptr;
            last = nullptr;
        }
    } else {
        for (Node* at = n->next; at != nullptr && at->count < c; at = at->next) last = at;
    }
    if (last != nullptr) {
        Unlink(n, depth);
        InsertAfter(n, last, depth);
    }
    if (c < uint32_t(kSmallCounts) && position[c] == nullptr) position[c] = n;
}

void CFastQuantizer::AddColour(uint8_t r, uint8_t g, uint8_t b) {
    Node** slot = &m_root;
    for (uint32_t depth = 0;; ++depth) {
        if (*slot == nullptr) *slot = NewNode(int(depth));
        Node* n = *slot;
        ++n->count;
        if (n->leaf) {
            n->red += r;
            n->green += g;
            n->blue += b;
            return;
        }
        Promote(n, int(depth));
        slot = &n->children[ChildIndex(r, g, b, depth)];
    }
}

// Folds the children of the least used node into the node itself. The deepest level that has inner
// nodes is taken, so the children are leaves and can be deleted without unlinking. The root is not
// folded: false can come back with up to eight leaves left.
bool CFastQuantizer::Reduce() {
    int depth = int(m_leafDepth) - 1;
    while (depth >= 1 && m_head[depth] == nullptr) --depth;
    if (depth < 1) return false;
    Node* n = m_head[depth];
    if (n->count < uint32_t(kSmallCounts) && m_position[depth][n->count] == n) m_position[depth][n->count] = nullptr;
    Unlink(n, depth);
    int children = 0;
    for (Node*& c : n->children) {
        if (c == nullptr) continue;
        n->red += c->red;
        n->green += c->green;
        n->blue += c->blue;
        ++children;
        DeleteTree(c);
        c = nullptr;
    }
    n->leaf = true;
    // Three children make a net loss of two leaves; a single child changes nothing, which is why
    // the callers loop.
    m_leafCount = m_leafCount + 1 - uint32_t(children);
    return true;
}

void CFastQuantizer::ProcessImage(const uint8_t* rgb, int width, int height) {
    if (rgb == nullptr || width <= 0 || height <= 0) return;
    // With a limit of 255, 256 leaves are still kept while pixels arrive; the last loop makes the
    // final cut once the whole picture has been counted.
    const uint32_t working = m_maxColours > 256 ? m_maxColours : 256;
    const int64_t pixels = int64_t(width) * height;
    for (int64_t i = 0; i < pixels; ++i) {
        AddColour(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
        while (m_leafCount > working && Reduce()) {
        }
    }
    while (m_leafCount > m_maxColours && Reduce()) {
    }
}

void CFastQuantizer::NumberLeaves(Node* n, Rgba32* palette, uint32_t& next) {
    if (n == nullptr) return;
    if (n->leaf) {
        // The palette needs room for GetColorCount() entries. The averages round down.
        Rgba32& e = palette[next];
        e.r = n->count ? uint8_t(n->red / n->count) : 255;
        e.g = n->count ? uint8_t(n->green / n->count) : 255;
        e.b = n->count ? uint8_t(n->blue / n->count) : 255;
        e.a = 128;
        n->paletteIndex = next++;
        return;
    }
    for (Node* c : n->children) NumberLeaves(c, palette, next);
}

void CFastQuantizer::GetColorTable(Rgba32* palette) {
    uint32_t next = 0;
    NumberLeaves(m_root, palette, next);
}

int CFastQuantizer::ReduceColours(const uint8_t* rgb, int count, uint8_t* indices, int expectedColours) {
    if (expectedColours != int(m_leafCount) || rgb == nullptr || indices == nullptr) return int(m_leafCount);
    for (int i = 0; i < count; ++i) {
        const uint8_t r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
        // Colours that agree in the top five bits of each channel share a cache entry, so the
        // first one met decides the index for the others. Entries stay from call to call and hold
        // for the tree as it was numbered then.
        const int key = CacheIndex(r >> 3, g >> 3, b >> 3);
        if (m_cache[key] >= 0) {
            indices[i] = static_cast<uint8_t>(m_cache[key]);
            continue;
        }
        const Node* n = m_root;
        uint32_t depth = 0;
        while (n != nullptr && !n->leaf) n = n->children[ChildIndex(r, g, b, depth++)];
        const int16_t index = n != nullptr ? int16_t(n->paletteIndex) : int16_t(0);
        if (n != nullptr && depth < 5) {
            // The leaf covers a whole cube of cache colours.
            const uint32_t keep = 0xFFu << (8 - depth) & 0xFF;
            // A leaf at depth 3 spans 32 values per channel, or 4 cache steps: red 200 gives r0 =
            // 192 >> 3 = 24, and red steps 24 to 27 are filled.
            const uint32_t side = (1u << (8 - depth)) >> 3;
            const uint32_t r0 = (r & keep) >> 3, g0 = (g & keep) >> 3, b0 = (b & keep) >> 3;
            for (uint32_t bb = 0; bb < side; ++bb)
                for (uint32_t gg = 0; gg < side; ++gg)
                    for (uint32_t rr = 0; rr < side; ++rr) m_cache[CacheIndex(r0 + rr, g0 + gg, b0 + bb)] = index;
        } else {
            m_cache[key] = index;
        }
        indices[i] = static_cast<uint8_t>(index);
    }
    return int(m_leafCount);
}
