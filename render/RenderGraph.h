#pragma once
// The render graph: a tree read from a document whose leaves are labelled
// buckets into which the scene files drawable instances every frame.
// Drawing walks the tree in document order, sorts each leaf as the document
// asks, and draws every instance in two passes: depth writes on with an
// alpha test keeping the opaque texels, then depth writes masked with the
// complementary test for the translucent ones. The leaves' document order
// is the frame's draw order.
//
// Leaves only link to instances (one small block per filing); they never own
// or destroy them. Node labels are registered as reference type 6 and taken
// out again when their node goes, so that nothing resolves to a dead node.
#include <cstdint>
#include <string>
#include <vector>

#include "render/Renderer.h"

class CameraGraphics;
class DrawList;
class FrameBuffer;
class XmlNode;

// What the leaves below a node filed and drew; summed over a graph for the
// match's end.
struct RenderGraphCounts {
    uint64_t filed = 0;     // instances filed in leaves
    uint64_t refused = 0;   // fast-leaf filings without a bucket
    uint64_t drawn = 0;     // instance draws, both passes
    uint64_t sorts = 0;     // leaf sorts (one per leaf per frame that holds more than one instance)
    uint64_t leafDraws = 0; // leaf visits of the depth-write pass
    RenderGraphCounts& operator+=(const RenderGraphCounts& o);
};

class RenderGraphNode {
public:
    // Registers the element's "PLABEL" text, when there is one.
    explicit RenderGraphNode(const XmlNode* element);
    // Registers the label unless it is null.
    explicit RenderGraphNode(const char* label);
    virtual ~RenderGraphNode();
    RenderGraphNode(const RenderGraphNode&) = delete;
    RenderGraphNode& operator=(const RenderGraphNode&) = delete;

    // pass 0: the depth-write pass; 1: the depth-masked pass; any other
    // value draws nothing.
    virtual void Draw(CameraGraphics& camera, DrawList& list, TextureList* textures, int pass) = 0;
    virtual void AddInstance(RenderInstance* instance) = 0;
    virtual void ClearInstances() = 0;
    virtual void UpdateCachedValues() = 0;
    // Adds this node's and its descendants' counts.
    virtual void AddCounts(RenderGraphCounts& counts) const = 0;
    // Calls fn on this node and every node below, in document order.
    virtual void Visit(void (*fn)(const RenderGraphNode&, void*), void* user) const { fn(*this, user); }

    const std::string& Label() const { return m_label; }

private:
    void Register(const char* label);
    std::string m_label;
};

class RenderGraphBranch : public RenderGraphNode {
public:
    // A branch of a document: its "BRANCH" and "LEAF" children, in order.
    // document names the file in messages.
    RenderGraphBranch(const XmlNode* element, const char* document);
    ~RenderGraphBranch() override;

    void Draw(CameraGraphics& camera, DrawList& list, TextureList* textures, int pass) override;
    // Instances are filed only in leaves.
    void AddInstance(RenderInstance*) override {}
    void ClearInstances() override;
    void UpdateCachedValues() override;
    void AddCounts(RenderGraphCounts& counts) const override;
    void Visit(void (*fn)(const RenderGraphNode&, void*), void* user) const override;

    const std::vector<RenderGraphNode*>& Children() const { return m_children; }
    int32_t ChildCount() const { return static_cast<int32_t>(m_children.size()); }
    // A node made after the document was read goes last, owned as the
    // document's are (the crowd pictures' leaves).
    void AddChild(RenderGraphNode* child) { Append(child); }

protected:
    // A graph: no label of its own.
    RenderGraphBranch();
    void Append(RenderGraphNode* child) { m_children.push_back(child); }
    std::vector<RenderGraphNode*> m_children;
};

// A linked list of filed instances, its cells small blocks. Cleared cells
// are kept for the next frame's filings, so that a frame like the last one
// allocates nothing.
class RenderInstanceList {
public:
    RenderInstanceList() = default;
    ~RenderInstanceList();
    RenderInstanceList(const RenderInstanceList&) = delete;
    RenderInstanceList& operator=(const RenderInstanceList&) = delete;

    void Append(RenderInstance* instance);
    void Clear();
    bool Empty() const { return m_head == nullptr; }
    bool HasMoreThanOne() const { return m_head != nullptr && m_head->next != nullptr; }
    // A stable merge sort by the cached shader id (signed) or instance id
    // (unsigned); equal keys keep their filing order.
    void SortByShaderId();
    void SortByInstanceId();

    template <class Fn>
    void ForEach(Fn fn) const {
        for (const Cell* c = m_head; c != nullptr; c = c->next) fn(c->instance);
    }

private:
    struct Cell {
        RenderInstance* instance;
        Cell* next;
    };
    template <class Less>
    static Cell* MergeSort(Cell* head, Less less);
    void FixTail();
    Cell* m_head = nullptr;
    Cell* m_tail = nullptr;
    Cell* m_spare = nullptr;
};

class RenderGraphLeaf : public RenderGraphNode {
public:
    enum SortMode : int32_t { kUnsorted = 0, kShader = 1, kMicrocode = 2, kInstance = 3 };
    // A "LEAF" element: its "SORT" must name one of the four modes.
    RenderGraphLeaf(const XmlNode* element, const char* document);
    RenderGraphLeaf(const char* label, SortMode mode);

    void Draw(CameraGraphics& camera, DrawList& list, TextureList* textures, int pass) override;
    void AddInstance(RenderInstance* instance) override;
    void ClearInstances() override { m_instances.Clear(); }
    void UpdateCachedValues() override;
    void AddCounts(RenderGraphCounts& counts) const override;

    SortMode GetSortMode() const { return m_sortMode; }
    // The sort-mode text's code, -1 for any other text.
    static int ParseSortMode(const char* text);

private:
    SortMode m_sortMode;
    RenderInstanceList m_instances;
    RenderGraphCounts m_counts;
};

// A leaf that replaces sorting by one bucket per shader id: filing is one
// append, drawing visits the shader ids in ascending order.
class RenderGraphFastLeaf : public RenderGraphNode {
public:
    static constexpr uint32_t kDefaultBuckets = 384;
    // bucketCount 0 means kDefaultBuckets.
    RenderGraphFastLeaf(const XmlNode* element, uint32_t bucketCount);
    ~RenderGraphFastLeaf() override;

    void Draw(CameraGraphics& camera, DrawList& list, TextureList* textures, int pass) override;
    // An instance whose cached shader id has no usable bucket (negative, or
    // not below the smaller of the bucket count and the shader ids
    // generated) is not filed, and the first such filing is reported.
    void AddInstance(RenderInstance* instance) override;
    void ClearInstances() override;
    void UpdateCachedValues() override;
    void AddCounts(RenderGraphCounts& counts) const override;

    uint32_t BucketCount() const { return m_bucketCount; }
    // min(bucket count, shader ids generated).
    uint32_t UsableBuckets() const;

private:
    uint32_t m_bucketCount;
    RenderInstanceList* m_buckets;
    uint32_t m_highWater = 0;  // one past the highest bucket filed since the last clear
    bool m_reported = false;
    RenderGraphCounts m_counts;
};

class RenderGraph : public RenderGraphBranch {
public:
    // Reads directory + fileName; bucketCount 0 gives every "LEAF_FAST" 384
    // buckets. A document whose leaves are malformed stops the program naming
    // it.
    RenderGraph(const char* fileName, const char* directory, uint32_t bucketCount = 0);
    // The same from a parsed document's root (tests, tools); name for messages.
    RenderGraph(const XmlNode* root, const char* name, uint32_t bucketCount = 0);

    // The two-pass draw: enable, every node's pass 0, masked, every node's
    // pass 1, enable again.
    void Render(CameraGraphics& camera, DrawList& list, TextureList* textures);

    RenderGraphCounts Counts() const;
    const std::string& Name() const { return m_name; }
    // "N nodes, L leaves (F fast), labels A B C", for logs.
    std::string Describe() const;

private:
    void Read(const XmlNode* root, uint32_t bucketCount);
    std::string m_name;
};

// The two-pass draw of a plain renderer list, the pass flags asked live;
// frameBuffer null: the view's.
void DrawRenderersTwoPass(CameraGraphics& camera, DrawList& list, TextureList* textures,
                          const std::vector<Renderer*>& renderers, void* data, const FrameBuffer* frameBuffer);

// The pass state packets: a cnt tag with FLUSH and DIRECT, a GIF tag, ZBUF_1
// and ZBUF_2 (left out for a frame buffer without depth), TEST_1 and TEST_2.
// The list records TEST, ZBUF (unchanged when no ZBUF was written) and its
// depth-masked flag.
constexpr uint64_t kTestDepthWritePass = 0x5060B;   // alpha >= 0x60, depth GEQUAL
constexpr uint64_t kTestDepthMaskedPass = 0x50605;  // alpha < 0x60, depth GEQUAL
void AddZBufferEnable(DrawList& list, const FrameBuffer* frameBuffer);
void AddZBufferMasked(DrawList& list, const FrameBuffer* frameBuffer);
