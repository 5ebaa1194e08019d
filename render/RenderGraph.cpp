/*
 * Files render instances into a tree of leaves and draws the tree twice, first with depth writes
 * on and then with them masked. AddToRenderGraph hands an instance to its leaf, Render emits the
 * pass state and walks the children in document order, and ClearInstances empties the leaves for
 * the next filing. Plain leaves may sort a linked list, while fast leaves use the shader id as a
 * bucket index. Sorting, bucketing and the leaves' pass tests read values cached in the instance,
 * so these must be refreshed before filing when a renderer changes.
 */
#include "render/RenderGraph.h"

#include <cstdio>
#include <cstring>

#include "core/CrashScreen.h"
#include "core/SmallBlockAllocator.h"
#include "core/Xml.h"
#include "platform/Print.h"
#include "render/FrameBuffer.h"
#include "render/References.h"
#include "render/ShaderManager.h"
#include "render/View.h"

namespace {

// The DMA tag id and the VIF commands sit in the top byte of their words, which leaves the low 16
// bits free for a quadword count to be ORed in.
constexpr uint32_t kDmaTagCnt = 0x10000000u;
constexpr uint32_t kVifFlush = 0x11000000u;
constexpr uint32_t kVifDirect = 0x50000000u;
constexpr uint32_t kGsZbuf1 = 0x4E, kGsZbuf2 = 0x4F, kGsTest1 = 0x47, kGsTest2 = 0x48;

// A null element gives null just as a missing child does, and Register takes null as "no label".
const char* ChildText(const XmlNode* element, const char* name) {
    const XmlNode* child = element != nullptr ? element->SelectSingleNode(name) : nullptr;
    return child != nullptr ? child->NodeValue() : nullptr;
}

// One A+D quadword for the GS: the 64-bit value with its low word first, then the register number.
void PutAd(DrawList& list, uint32_t reg, uint64_t value) {
    list.AppendQuad(uint32_t(value), uint32_t(value >> 32), reg, 0);
}

// Emits one packet that sets the depth test and the depth write mask for both GS contexts, then
// mirrors them in the list's own fields. The leaves read m_depthMasked from there to tell the
// passes apart, so packet and fields must change together.
void AddPassState(DrawList& list, const FrameBuffer* frameBuffer, uint64_t test, bool masked) {
    const FrameBuffer& target = frameBuffer != nullptr ? *frameBuffer : View::m_instance;
    // The view always has its depth buffer written; a target of its own
    // only when it has one.
    const bool withDepth = frameBuffer == nullptr || frameBuffer->HasDepth();
    // The mask bit is cleared whatever the target's own value holds, so only the masked argument
    // decides it.
    uint64_t z = target.Zbuf() & ~gsword::kZbufZmsk;
    if (masked) z |= gsword::kZbufZmsk;
    // Quadwords after the DMA tag: one GIF tag plus its register writes, so 1 + 4 = 5 with depth
    // and 1 + 2 = 3 without. The DMA tag and the DIRECT code both carry this count and must agree,
    // and the GIF tag's loop count is one less.
    const uint32_t qwc = withDepth ? 5 : 3;
    // The flush waits for the running vector-unit program and its transfers to end, so that
    // geometry sent earlier is still drawn with the old state.
    list.AppendQuad(kDmaTagCnt | qwc, 0, kVifFlush, kVifDirect | qwc);
    // NLOOP, EOP; NREG 1 of A+D.
    list.AppendQuad((withDepth ? 4u : 2u) | 0x8000u, 0x10000000u, 0xE, 0);
    if (withDepth) {
        PutAd(list, kGsZbuf1, z);
        PutAd(list, kGsZbuf2, z);
    }
    PutAd(list, kGsTest1, test);
    PutAd(list, kGsTest2, test);
    list.m_test = test;
    // Without a depth buffer nothing changed the chip's ZBUF: the list keeps
    // the record it had.
    if (withDepth) list.m_zbuf = z;
    list.m_depthMasked = masked ? 1 : 0;
}

}  // namespace

RenderGraphCounts& RenderGraphCounts::operator+=(const RenderGraphCounts& o) {
    filed += o.filed;
    refused += o.refused;
    drawn += o.drawn;
    sorts += o.sorts;
    leafDraws += o.leafDraws;
    return *this;
}

// ---- RenderInstance ----

RenderInstance::RenderInstance(ZelEntity* owner, RenderGraphNode* node, Renderer* renderer, void* data)
    : m_owner(owner), m_renderer(renderer), m_node(node), m_data(data) {
    // Fills the cache at once, so a new instance can be filed without a separate refresh.
    UpdateCachedValues();
}

// The last argument is ignored: the renderer gets the m_data given at construction, whatever the
// caller passes.
void RenderInstance::Draw(CameraGraphics& camera, DrawList& list, TextureList* textures, void*) {
    m_renderer->Draw(camera, list, textures, m_data);
}

// An instance without a node is skipped silently and no leaf counts it.
void RenderInstance::AddToRenderGraph() {
    if (m_node != nullptr) m_node->AddInstance(this);
}

// Takes a snapshot of the ids and pass flags. Later changes in the renderer stay unseen by the
// graph until this runs again.
void RenderInstance::UpdateCachedValues() {
    m_instanceId = GetInstanceId();
    m_shaderId = GetShaderId();
    m_firstPass = IsFirstPass() ? 1 : 0;
    m_secondPass = IsSecondPass() ? 1 : 0;
}

void UpdateRenderInstanceList(const std::vector<RenderInstance*>& instances) {
    for (RenderInstance* instance : instances) instance->UpdateCachedValues();
}

// ---- RenderGraphNode ----

RenderGraphNode::RenderGraphNode(const XmlNode* element) { Register(ChildText(element, "PLABEL")); }

RenderGraphNode::RenderGraphNode(const char* label) { Register(label); }

// With a null label the node stays out of the registry and can be reached only through its parent
// or a direct pointer.
void RenderGraphNode::Register(const char* label) {
    if (label == nullptr) return;
    m_label = label;
    References::AddLabel(label, References::REF_RENDER_NODE, this);
}

RenderGraphNode::~RenderGraphNode() {
    if (!m_label.empty()) References::DeleteLabelToAddress(m_label.c_str(), References::REF_RENDER_NODE, this);
}

// ---- RenderInstanceList ----

RenderInstanceList::~RenderInstanceList() {
    // Moves the filed cells onto the spare chain, so the one loop below frees every cell. The
    // instances are not owned and stay alive.
    Clear();
    for (Cell* c = m_spare; c != nullptr;) {
        // The link is read before the cell is freed, since its memory may be reused at once.
        Cell* next = c->next;
        SmallBlockAllocator::Free(c, sizeof(Cell));
        c = next;
    }
}

// Takes a cell from the spare chain before asking the allocator, so refilling a cleared list to
// its former size allocates nothing. Adding at the tail keeps the filing order.
void RenderInstanceList::Append(RenderInstance* instance) {
    Cell* cell = m_spare;
    if (cell != nullptr)
        m_spare = cell->next;
    else
        cell = static_cast<Cell*>(SmallBlockAllocator::Alloc(sizeof(Cell)));
    cell->instance = instance;
    cell->next = nullptr;
    if (m_tail != nullptr)
        m_tail->next = cell;
    else
        m_head = cell;
    m_tail = cell;
}

void RenderInstanceList::Clear() {
    if (m_head == nullptr) return;
    // Splices the whole chain onto the spare cells in constant time. This relies on m_tail being
    // the true last cell; a stale tail would lose cells or corrupt the spare chain.
    m_tail->next = m_spare;
    m_spare = m_head;
    m_head = m_tail = nullptr;
}

template <class Less>
RenderInstanceList::Cell* RenderInstanceList::MergeSort(Cell* head, Less less) {
    // One pass over the list with bins of 1, 2, 4, ... sorted cells: each
    // cell merges up through the bins it fills. Bin runs hold earlier cells
    // than the carry, and a later cell goes first only when strictly less,
    // so equal keys keep their filing order.
    auto merge = [&](Cell* earlier, Cell* later) {
        Cell* out = nullptr;
        // Holds the address of the link to fill next, so the first cell needs no special case.
        Cell** tail = &out;
        while (earlier != nullptr && later != nullptr) {
            if (less(later->instance, earlier->instance)) {
                *tail = later;
                later = later->next;
            } else {
                *tail = earlier;
                earlier = earlier->next;
            }
            tail = &(*tail)->next;
        }
        *tail = earlier != nullptr ? earlier : later;
        return out;
    };
    // Bin i is either empty or holds 2^i sorted cells, so forty bins take up to 2^40 - 1 cells.
    // The variable used is one past the highest bin filled so far.
    Cell* bins[40] = {};
    int used = 0;
    // With cells a, b, c, d of ids 3, 1, 2, 1: a goes to bin 0; b merges with it into b a in bin
    // 1; c goes to bin 0; d merges with c into d c, then with bin 1 into b d c a in bin 2. The
    // equal ids of b and d keep their order.
    while (head != nullptr) {
        Cell* carry = head;
        head = head->next;
        carry->next = nullptr;
        int i = 0;
        // Works like adding one to a binary number: each full bin is merged into the carry and
        // emptied until a free bin is reached.
        for (; i < used && bins[i] != nullptr; ++i) {
            carry = merge(bins[i], carry);
            bins[i] = nullptr;
        }
        bins[i] = carry;
        if (i == used) ++used;
    }
    Cell* result = nullptr;
    // Joins the leftover bins from small to large. The larger bin holds the earlier cells, so it
    // is passed as the first argument to keep equal keys in order.
    for (int i = 0; i < used; ++i)
        if (bins[i] != nullptr) result = result != nullptr ? merge(bins[i], result) : bins[i];
    return result;
}

// The sort relinks the cells without tracking the last one. Append and Clear both write through
// m_tail, so it has to be found again after every sort; an empty list gets a null tail.
void RenderInstanceList::FixTail() {
    m_tail = m_head;
    while (m_tail != nullptr && m_tail->next != nullptr) m_tail = m_tail->next;
}

void RenderInstanceList::SortByShaderId() {
    m_head = MergeSort(m_head, [](const RenderInstance* a, const RenderInstance* b) {
        return a->CachedShaderId() < b->CachedShaderId();
    });
    FixTail();
}

void RenderInstanceList::SortByInstanceId() {
    m_head = MergeSort(m_head, [](const RenderInstance* a, const RenderInstance* b) {
        return a->CachedInstanceId() < b->CachedInstanceId();
    });
    FixTail();
}

// ---- RenderGraphBranch ----

RenderGraphBranch::RenderGraphBranch() : RenderGraphNode(static_cast<const char*>(nullptr)) {}

// Builds the subtree recursively, with the children in document order, which is also their drawing
// order. Elements of other names are passed over, including a LEAF_FAST placed here.
RenderGraphBranch::RenderGraphBranch(const XmlNode* element, const char* document) : RenderGraphNode(element) {
    for (const XmlNode* child = element->FirstChild(); child != nullptr; child = child->NextSibling()) {
        const char* name = child->NodeName();
        // Fast leaves stand at the top only.
        if (std::strcmp(name, "BRANCH") == 0)
            Append(new RenderGraphBranch(child, document));
        else if (std::strcmp(name, "LEAF") == 0)
            Append(new RenderGraphLeaf(child, document));
    }
}

// A branch owns its children, so deleting it deletes the whole subtree.
RenderGraphBranch::~RenderGraphBranch() {
    for (RenderGraphNode* child : m_children) delete child;
}

void RenderGraphBranch::Draw(CameraGraphics& camera, DrawList& list, TextureList* textures, int pass) {
    for (RenderGraphNode* child : m_children) child->Draw(camera, list, textures, pass);
}

void RenderGraphBranch::ClearInstances() {
    for (RenderGraphNode* child : m_children) child->ClearInstances();
}

void RenderGraphBranch::UpdateCachedValues() {
    for (RenderGraphNode* child : m_children) child->UpdateCachedValues();
}

void RenderGraphBranch::AddCounts(RenderGraphCounts& counts) const {
    for (const RenderGraphNode* child : m_children) child->AddCounts(counts);
}

// Calls the function for the branch itself before its children, so Describe lists labels in
// document order.
void RenderGraphBranch::Visit(void (*fn)(const RenderGraphNode&, void*), void* user) const {
    fn(*this, user);
    for (const RenderGraphNode* child : m_children) child->Visit(fn, user);
}

// ---- RenderGraphLeaf ----

int RenderGraphLeaf::ParseSortMode(const char* text) {
    // The position in this table becomes the SortMode value by a plain cast in the constructor, so
    // the order here must follow that enum. The comparison is case-sensitive, and null text gives
    // -1.
    static const char* const kNames[4] = {"Unsorted", "Shader", "Microcode", "Instance"};
    for (int i = 0; i < 4; ++i)
        if (text != nullptr && std::strcmp(text, kNames[i]) == 0) return i;
    return -1;
}

RenderGraphLeaf::RenderGraphLeaf(const XmlNode* element, const char* document) : RenderGraphNode(element) {
    const char* text = ChildText(element, "SORT");
    const int mode = ParseSortMode(text);
    // A leaf whose order is unknown would draw in an order nobody chose.
    if (mode < 0) {
        const char* label = ChildText(element, "PLABEL");
        if (text == nullptr)
            FatalErrorf("%s: LEAF %s has no SORT", document, label ? label : "(no PLABEL)");
        FatalErrorf("%s: LEAF %s: SORT \"%s\" is none of Unsorted, Shader, Microcode, Instance", document,
                    label ? label : "(no PLABEL)", text);
    }
    m_sortMode = static_cast<SortMode>(mode);
}

RenderGraphLeaf::RenderGraphLeaf(const char* label, SortMode mode) : RenderGraphNode(label), m_sortMode(mode) {}

void RenderGraphLeaf::AddInstance(RenderInstance* instance) {
    m_instances.Append(instance);
    ++m_counts.filed;
}

void RenderGraphLeaf::Draw(CameraGraphics& camera, DrawList& list, TextureList* textures, int pass) {
    if (pass != 0 && pass != 1) return;
    // The depth-write pass sorts; the masked pass keeps its order.
    if (list.m_depthMasked == 0) {
        // The depth state comes from the list's own record, so AddZBufferEnable or
        // AddZBufferMasked must have run on this list before any leaf draws. One Render therefore
        // adds one to leafDraws for each leaf, although it visits the leaf twice.
        ++m_counts.leafDraws;
        // Only these two modes reorder; a leaf with another mode draws in filing order. The new
        // order stays in the list, so the masked pass that follows uses it too.
        if (m_instances.HasMoreThanOne() && (m_sortMode == kShader || m_sortMode == kInstance)) {
            if (m_sortMode == kShader)
                m_instances.SortByShaderId();
            else
                m_instances.SortByInstanceId();
            ++m_counts.sorts;
        }
    }
    m_instances.ForEach([&](RenderInstance* instance) {
        // An instance with both flags set draws in both passes and adds two to the drawn count.
        if ((pass == 0 ? instance->CachedFirstPass() : instance->CachedSecondPass()) == 0) return;
        instance->Draw(camera, list, textures, instance->GetData());
        ++m_counts.drawn;
    });
}

void RenderGraphLeaf::UpdateCachedValues() {
    m_instances.ForEach([](RenderInstance* instance) { instance->UpdateCachedValues(); });
}

void RenderGraphLeaf::AddCounts(RenderGraphCounts& counts) const { counts += m_counts; }

// ---- RenderGraphFastLeaf ----

RenderGraphFastLeaf::RenderGraphFastLeaf(const XmlNode* element, uint32_t bucketCount)
    : RenderGraphNode(element), m_bucketCount(bucketCount != 0 ? bucketCount : kDefaultBuckets) {
    // One list for each shader id below the bucket count, which is fixed for the life of the leaf.
    // A count of zero was replaced by the default above.
    m_buckets = new RenderInstanceList[m_bucketCount];
}

RenderGraphFastLeaf::~RenderGraphFastLeaf() { delete[] m_buckets; }

// The smaller of the shader count and the bucket count: 100 shaders with 64 buckets give 64, 20
// shaders give 20, and a count of zero or less gives none. It is asked anew at each call, so the
// answer follows the shader manager.
uint32_t RenderGraphFastLeaf::UsableBuckets() const {
    const int generated = ShaderManager::ShaderCount();
    const uint32_t ids = generated > 0 ? uint32_t(generated) : 0u;
    return ids < m_bucketCount ? ids : m_bucketCount;
}

void RenderGraphFastLeaf::AddInstance(RenderInstance* instance) {
    const int id = instance->CachedShaderId();
    if (id < 0 || uint32_t(id) >= UsableBuckets()) {
        // Filed, it would land outside the buckets or in one that no draw
        // and no clear visits.
        ++m_counts.refused;
        // Reported once per leaf, so that an instance refused again and again does not flood the
        // log; the refused count still grows each time.
        if (!m_reported) {
            m_reported = true;
            platform::Printf("Render graph: fast leaf %s: shader id %d has no bucket (%u usable); not filed\n",
                             Label().empty() ? "(no PLABEL)" : Label().c_str(), id, UsableBuckets());
        }
        return;
    }
    m_buckets[id].Append(instance);
    // One past the highest bucket filed since the last clear: an id of 5 gives 6. Clearing and
    // refreshing stop there instead of walking every bucket.
    if (uint32_t(id) + 1 > m_highWater) m_highWater = uint32_t(id) + 1;
    ++m_counts.filed;
}

void RenderGraphFastLeaf::Draw(CameraGraphics& camera, DrawList& list, TextureList* textures, int pass) {
    if (pass != 0 && pass != 1) return;
    if (list.m_depthMasked == 0) ++m_counts.leafDraws;
    const uint32_t usable = UsableBuckets();
    // Walking the buckets upwards gives shader id order without a sort, and instances of one
    // shader keep their filing order.
    for (uint32_t b = 0; b < usable; ++b)
        m_buckets[b].ForEach([&](RenderInstance* instance) {
            if ((pass == 0 ? instance->CachedFirstPass() : instance->CachedSecondPass()) == 0) return;
            instance->Draw(camera, list, textures, instance->GetData());
            ++m_counts.drawn;
        });
}

void RenderGraphFastLeaf::ClearInstances() {
    // Every bucket filed since the last clear, also one that the usable
    // count has since left behind.
    for (uint32_t b = 0; b < m_highWater; ++b) m_buckets[b].Clear();
    m_highWater = 0;
}

// Refreshes in place without refiling: an instance whose shader id has changed stays in its old
// bucket until it is cleared and added again.
void RenderGraphFastLeaf::UpdateCachedValues() {
    for (uint32_t b = 0; b < m_highWater; ++b)
        m_buckets[b].ForEach([](RenderInstance* instance) { instance->UpdateCachedValues(); });
}

void RenderGraphFastLeaf::AddCounts(RenderGraphCounts& counts) const { counts += m_counts; }

// ---- RenderGraph ----

RenderGraph::RenderGraph(const char* fileName, const char* directory, uint32_t bucketCount) {
    char path[256];
    // The directory is put in front as it stands, so it must end in its own separator. A path
    // longer than 255 characters is cut.
    std::snprintf(path, sizeof path, "%s%s", directory, fileName);
    m_name = path;
    XmlFile document(path);
    // The document is a local that goes away when the constructor returns, so nodes must copy what
    // they need from its elements, as Register does with the label.
    Read(document.RootNode(), bucketCount);
}

RenderGraph::RenderGraph(const XmlNode* root, const char* name, uint32_t bucketCount) : m_name(name) {
    Read(root, bucketCount);
}

void RenderGraph::Read(const XmlNode* root, uint32_t bucketCount) {
    // A null root leaves an empty graph, whose Render only emits the pass states.
    if (root == nullptr) return;
    for (const XmlNode* child = root->FirstChild(); child != nullptr; child = child->NextSibling()) {
        const char* name = child->NodeName();
        if (std::strcmp(name, "BRANCH") == 0)
            Append(new RenderGraphBranch(child, m_name.c_str()));
        else if (std::strcmp(name, "LEAF") == 0)
            Append(new RenderGraphLeaf(child, m_name.c_str()));
        else if (std::strcmp(name, "LEAF_FAST") == 0)
            Append(new RenderGraphFastLeaf(child, bucketCount));
    }
}

// Every child finishes pass 0 before any starts pass 1, so the masked drawing meets the complete
// depth of the first pass. The filed instances stay in their leaves afterwards; without
// ClearInstances before the next filing they would be drawn again.
void RenderGraph::Render(CameraGraphics& camera, DrawList& list, TextureList* textures) {
    AddZBufferEnable(list, nullptr);
    for (RenderGraphNode* child : m_children) child->Draw(camera, list, textures, 0);
    AddZBufferMasked(list, nullptr);
    for (RenderGraphNode* child : m_children) child->Draw(camera, list, textures, 1);
    // Later drawing finds depth writes on.
    AddZBufferEnable(list, nullptr);
}

RenderGraphCounts RenderGraph::Counts() const {
    RenderGraphCounts counts;
    AddCounts(counts);
    return counts;
}

std::string RenderGraph::Describe() const {
    struct Tally {
        int nodes = 0, leaves = 0, fast = 0;
        std::string labels;
    } tally;
    // Starts at the children, so the graph itself is not counted as a node.
    for (const RenderGraphNode* child : m_children)
        child->Visit(
            [](const RenderGraphNode& node, void* user) {
                Tally& t = *static_cast<Tally*>(user);
                ++t.nodes;
                if (dynamic_cast<const RenderGraphLeaf*>(&node) != nullptr) ++t.leaves;
                // A fast leaf derives from the node class and not from RenderGraphLeaf, so the
                // test above misses it and it must be added to both totals here.
                if (dynamic_cast<const RenderGraphFastLeaf*>(&node) != nullptr) ++t.leaves, ++t.fast;
                if (!node.Label().empty()) t.labels += " " + node.Label();
            },
            &tally);
    char head[96];
    std::snprintf(head, sizeof head, "%d nodes, %d leaves (%d fast), labels", tally.nodes, tally.leaves, tally.fast);
    return head + (tally.labels.empty() ? std::string(" none") : tally.labels);
}

// ---- Free functions ----

void DrawRenderersTwoPass(CameraGraphics& camera, DrawList& list, TextureList* textures,
                          const std::vector<Renderer*>& renderers, void* data, const FrameBuffer* frameBuffer) {
    // The same two passes as RenderGraph::Render for a plain vector, in its given order. The
    // renderers are asked for their pass flags directly, so no cached values need refreshing.
    AddZBufferEnable(list, frameBuffer);
    for (Renderer* r : renderers)
        if (r->IsFirstPass()) r->Draw(camera, list, textures, data);
    AddZBufferMasked(list, frameBuffer);
    for (Renderer* r : renderers)
        if (r->IsSecondPass()) r->Draw(camera, list, textures, data);
    AddZBufferEnable(list, frameBuffer);
}

void AddZBufferEnable(DrawList& list, const FrameBuffer* frameBuffer) {
    AddPassState(list, frameBuffer, kTestDepthWritePass, false);
}

// The mask stays in force on this list until AddZBufferEnable is called, so a caller must follow
// its masked drawing with that call.
void AddZBufferMasked(DrawList& list, const FrameBuffer* frameBuffer) {
    AddPassState(list, frameBuffer, kTestDepthMaskedPass, true);
}
