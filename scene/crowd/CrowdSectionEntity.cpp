/*
 * Builds the blocks of supporters from XML or plain boxes and answers questions about them by
 * position. The element constructor reads the type and popularity, then the rows, then the box,
 * and lastly makes one renderer and render instance for each picture in use. Fills, picture counts
 * and the neutral side are shared by all sections and are used while a section is built, so they
 * have to be set before loading; later changes do not re-split its rows. Each section lists itself
 * in All() for its lifetime, while Owned() holds those that were loaded or added.
 */
#include "scene/crowd/CrowdSectionEntity.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/CrashScreen.h"
#include "core/FileSystem.h"
#include "core/MathUtil.h"
#include "core/Xml.h"
#include "render/References.h"
#include "render/RenderGraph.h"
#include "render/Renderer.h"
#include "render/ShaderManager.h"
#include "render/XmlValues.h"
#include "scene/crowd/CrowdRsm.h"

namespace {

constexpr float kSectionHeight = 3.0f;

// Reads a 0-1 colour channel from an attribute, else from a child element of the same name, and
// rounds it to a byte: 0.5 becomes 128. A missing channel gives 0, and found tells that apart from
// a written 0.
uint8_t Byte(const XmlNode* rgb, const char* name, bool* found = nullptr) {
    const XmlNode* a = rgb ? rgb->GetAttribute(name) : nullptr;
    const XmlNode* c = a == nullptr && rgb ? rgb->SelectSingleNode(name) : nullptr;
    if (found != nullptr) *found = a != nullptr || c != nullptr;
    float v = a ? a->AttributeFloatValue() : c ? c->NodeFloatValue() : 0.0f;
    // The negated test turns a NaN into 0 as well, which keeps the conversion to a byte defined.
    if (!(v > 0.0f)) v = 0.0f;
    if (v > 1.0f) v = 1.0f;
    return uint8_t(v * 255.0f + 0.5f);
}

// With an x attribute the attributes are used and a missing y or z counts as 0; otherwise the node
// is read as a vector. Attribute values that are not finite are refused.
bool ReadPosition(const XmlNode* pos, Vector3* out) {
    if (pos == nullptr) return false;
    if (pos->GetAttribute("x") != nullptr) {
        *out = Vector3(pos->GetAttribute("x")->AttributeFloatValue(),
                       pos->GetAttribute("y") ? pos->GetAttribute("y")->AttributeFloatValue() : 0.0f,
                       pos->GetAttribute("z") ? pos->GetAttribute("z")->AttributeFloatValue() : 0.0f, 1.0f);
        return std::isfinite(out->x) && std::isfinite(out->y) && std::isfinite(out->z);
    }
    return ReadXmlVector3(pos, out);
}

}  // namespace

std::vector<CrowdSectionEntity*>& CrowdSectionEntity::All() {
    // Never destroyed: owned sections leave it from their destructors, the
    // last ones when the program's statics go.
    static auto* all = new std::vector<CrowdSectionEntity*>;
    return *all;
}

std::vector<std::unique_ptr<CrowdSectionEntity>>& CrowdSectionEntity::Owned() {
    static std::vector<std::unique_ptr<CrowdSectionEntity>> owned;
    return owned;
}

std::vector<Vector3>& CrowdSectionEntity::Boundary() {
    static std::vector<Vector3> points;
    return points;
}

int32_t CrowdSectionEntity::TypeOf(const XmlNode* element) {
    // The attribute wins outright: with an unknown type the section is neutral even if it has an
    // END child.
    if (const XmlNode* type = element->GetAttribute("type")) {
        const char* name = type->AttributeValue();
        if (name != nullptr && std::strcmp(name, "home") == 0) return kHome;
        if (name != nullptr && std::strcmp(name, "away") == 0) return kAway;
        return kNeutral;
    }
    if (const XmlNode* end = element->SelectSingleNode("END")) return end->NodeIntValue() == 1 ? kAway : kHome;
    return kNeutral;
}

CrowdSectionEntity::CrowdSectionEntity(const XmlNode* element, const char* document) : ZelEntity(kDynamic) {
    All().push_back(this);
    m_type = TypeOf(element);
    if (const XmlNode* pop = element->GetAttribute("popularity"))
        m_popularity = pop->AttributeIntValue();
    else if (const XmlNode* n = element->SelectSingleNode("POPULARITY"))
        m_popularity = n->NodeIntValue();
    // Needs the type and popularity already set, since they decide the side and how the rows are
    // split.
    ReadRows(element, document);
    const XmlNode* min = element->SelectSingleNode("MIN");
    const XmlNode* max = element->SelectSingleNode("MAX");
    if (min != nullptr || max != nullptr) {
        // One corner without the other is an error; only when both are absent is the box taken
        // from the rows.
        if (!ReadXmlVector3(min, &m_min) || !ReadXmlVector3(max, &m_max))
            FatalErrorf("%s: a crowd section needs both MIN and MAX corners", document);
    } else if (!m_rows.empty()) {
        // Starts from a real point rather than zero, so the box does not stretch to the origin.
        m_min = m_max = m_rows[0].start;
        for (const Row& r : m_rows)
            for (const Vector3& p : {r.start, r.end}) {
                m_min = Vector3(std::min(m_min.x, p.x), std::min(m_min.y, p.y), std::min(m_min.z, p.z), 1.0f);
                m_max = Vector3(std::max(m_max.x, p.x), std::max(m_max.y, p.y), std::max(m_max.z, p.z), 1.0f);
            }
        m_max.y += kSectionHeight;
    }
    MakeRenderInstances();
}

// Leaves are looked up once, here, so the render graph has to exist before the section is built.
// Rows without a picture (-1) are left out, and a section whose leaves or shader are missing
// simply gets no renderers.
void CrowdSectionEntity::MakeRenderInstances() {
    auto* shared = static_cast<RenderGraphNode*>(
        References::ResolvePossiblyNullReference(CrowdRsm::kNodeName, References::kRenderGraphNode));
    bool used[128] = {};
    for (const Row& row : m_rows)
        if (row.picture >= 0 && row.picture < 128) used[row.picture] = true;
    Shader* shader = nullptr;
    for (int32_t picture = 0; picture < 128; ++picture) {
        if (!used[picture]) continue;
        // Each picture's leaf, else the one crowd leaf.
        auto* node = static_cast<RenderGraphNode*>(References::ResolvePossiblyNullReference(
            CrowdRsm::LeafName(picture, GetSide()).c_str(), References::kRenderGraphNode));
        if (node == nullptr) node = shared;
        if (node == nullptr) continue;
        // Looked up only once a leaf is found, then shared by the section's renderers.
        if (shader == nullptr) shader = ShaderManager::ResolveShaderRef(CrowdRsm::kShaderName);
        if (shader == nullptr) return;
        m_renderers.push_back(std::make_unique<CrowdRsm>(this, picture, GetSide(), shader));
        // The instance is given a plain pointer to the renderer just stored; m_renderers keeps it
        // alive, and growing that vector does not move the renderer itself.
        m_instances.push_back(std::make_unique<RenderInstance>(this, node, m_renderers.back().get(), nullptr));
    }
}

void CrowdSectionEntity::SubmitRenderInstances() {
    for (const auto& instance : m_instances) instance->AddToRenderGraph();
}

void CrowdSectionEntity::UpdateCachedValues() {
    for (const auto& instance : m_instances) instance->UpdateCachedValues();
}

// A box has no rows and so no renderers; it only serves the position queries. Its end is home or
// away, never neutral.
CrowdSectionEntity::CrowdSectionEntity(const Section& box)
    : ZelEntity(kDynamic), m_min(box.min), m_max(box.max), m_type(box.end == 1 ? kAway : kHome),
      m_popularity(box.popularity) {
    All().push_back(this);
}

CrowdSectionEntity::~CrowdSectionEntity() {
    // Instances go before the renderers they were given pointers to.
    m_instances.clear();
    m_renderers.clear();
    auto& all = All();
    // Leaves the shared list so that later position queries do not reach a destroyed section.
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void CrowdSectionEntity::SplitRows(int32_t n, int32_t pictures, int32_t q, int32_t* pictureOfRow) {
    for (int32_t r = 0; r < n; ++r) pictureOfRow[r] = -1;
    // With 10 rows, 4 pictures and q = 60, f is -20 and the levels are -20, 30, 80 and 130.
    // Picture 0 is skipped, picture 1 takes rows 0-2, picture 2 rows 3-7, and picture 3, capped at
    // 100, rows 8-9. At q = 0 the first level is already 100, so picture 0 takes all the rows.
    const float f = 100.0f - 0.5f * float(pictures) * float(q);
    int32_t from = 0, last = -1;
    for (int32_t k = 0; k < pictures; ++k) {
        float level = f + 50.0f * float(k);
        if (!(level > 0.0f)) continue;
        if (level > 100.0f || k == pictures - 1) level = 100.0f;
        const int32_t m = int32_t(level * float(n) / 100.0f);
        // A share of under two rows is passed on to the next picture. A section with a single row
        // therefore never gets a picture.
        if (m < 2) continue;
        if (last >= 0 && m <= from) break;
        for (int32_t r = from; r < m && r < n; ++r) pictureOfRow[r] = k;
        from = m;
        last = k;
    }
    if (last >= 0)
        for (int32_t r = from; r < n; ++r) pictureOfRow[r] = last;
}

int32_t CrowdSectionEntity::PeopleInRow(float length) {
    const float people = length / kPersonWidth;
    const float whole = std::floor(people);
    // A row of 10 m comes to 16.67 and holds 17 people; one of 9.8 m comes to 16.33 and holds 16.
    return int32_t(people - whole > 0.5f ? whole + 1.0f : whole);
}

void CrowdSectionEntity::ReadRows(const XmlNode* element, const char* document) {
    const int32_t pictures = GetPictureCount(GetSide());
    for (const XmlNode* c = element->FirstChild(); c != nullptr; c = c->NextSibling()) {
        if (std::strcmp(c->NodeName(), "CROWD_ROW") != 0) continue;
        Row row;
        int v = 0;
        // Stops after two vertices, so further ones are ignored; other children are skipped.
        for (const XmlNode* vertex = c->FirstChild(); vertex != nullptr && v < 2; vertex = vertex->NextSibling()) {
            if (std::strcmp(vertex->NodeName(), "VERTEX") != 0) continue;
            Vector3& p = v == 0 ? row.start : row.end;
            if (!ReadPosition(vertex->SelectSingleNode("POS"), &p))
                FatalErrorf("%s: a crowd row's vertex needs a POS", document);
            const XmlNode* rgb = vertex->SelectSingleNode("RGB");
            bool r2 = false, g2 = false, b2 = false;
            row.colour[v][0] = Byte(rgb, "r");
            row.colour[v][1] = Byte(rgb, "g");
            row.colour[v][2] = Byte(rgb, "b");
            row.colour2[v][0] = Byte(rgb, "r2", &r2);
            row.colour2[v][1] = Byte(rgb, "g2", &g2);
            row.colour2[v][2] = Byte(rgb, "b2", &b2);
            // The first vertex alone decides the mode, and it needs all three second channels.
            if (v == 0) row.colourMode = r2 && g2 && b2 ? 2 : 1;
            ++v;
        }
        if (v < 2) FatalErrorf("%s: a crowd row needs two VERTEX", document);
        m_rows.push_back(row);
    }
    // The farthest rows first (by the nearer end's distance from the centre).
    auto nearer = [](const Row& r) {
        const float a = r.start.x * r.start.x + r.start.y * r.start.y + r.start.z * r.start.z;
        const float b = r.end.x * r.end.x + r.end.y * r.end.y + r.end.z * r.end.z;
        return std::min(a, b);
    };
    // SplitRows hands out pictures by position, so the order has to be settled before it runs.
    // Rows at equal distance keep their document order.
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const Row& a, const Row& b) { return nearer(a) > nearer(b); });
    const int32_t n = int32_t(m_rows.size());
    // The extra entry keeps the array non-empty when the section has no rows.
    std::vector<int32_t> split(size_t(n) + 1);
    // Popularity 75 at a fill of 80 gives 60.
    const int32_t q = int32_t(float(m_popularity) * float(GetFill(GetSide())) / 100.0f);
    SplitRows(n, pictures, q, split.data());
    for (int32_t i = 0; i < n; ++i) {
        Row& row = m_rows[size_t(i)];
        row.picture = split[size_t(i)];
        // Stays at 127 when no row gets a picture.
        if (row.picture >= 0 && row.picture < m_smallestPicture) m_smallestPicture = row.picture;
        const Vector3 d(row.end.x - row.start.x, row.end.y - row.start.y, row.end.z - row.start.z);
        row.people = PeopleInRow(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
        row.startColumn = int32_t(MathUtil::IntFastRand(kPictureColumns));
        // Column 3 with 10 people gives 1536 to 6656; values past 4096 mean the picture repeats.
        row.u0 = row.startColumn * 4096 / kPictureColumns;
        row.u1 = row.u0 + row.people * 4096 / kPictureColumns;
        // Now and then a place along the row where objects are thrown from.
        if (MathUtil::IntFastRand(25) == 0 && int32_t(Boundary().size()) < kMaxBoundaryPoints) {
            // Reserving the full limit up front means later additions do not move the points, so a
            // pointer from BoundaryPoints() stays valid as the list grows.
            Boundary().reserve(kMaxBoundaryPoints);
            const float t = float(MathUtil::IntFastRand(1001)) / 1000.0f;
            Boundary().push_back(Vector3(row.start.x + d.x * t, row.start.y + d.y * t, row.start.z + d.z * t, 1.0f));
        }
    }
}

// A missing document leaves the sections as they are. Loading adds to the owned list without
// clearing it, so loading twice without ClearSections gives every section twice.
void CrowdSectionEntity::LoadSections(const char* path) {
    if (!FileSystem::FileExists(path)) return;
    XmlFile doc(path);
    const XmlNode* root = doc.RootNode();
    for (const XmlNode* e = root != nullptr ? root->FirstChild() : nullptr; e != nullptr; e = e->NextSibling()) {
        if (std::strcmp(e->NodeName(), "SECTION") != 0 && std::strcmp(e->NodeName(), "CROWD_SECTION") != 0) continue;
        Owned().push_back(std::make_unique<CrowdSectionEntity>(e, path));
    }
}

void CrowdSectionEntity::AddSection(const Section& section) {
    Owned().push_back(std::make_unique<CrowdSectionEntity>(section));
}

// Destroying the sections also takes them out of All(). The boundary points their rows added stay
// until CleanupAllStaticDataPostGame.
void CrowdSectionEntity::ClearSections() { Owned().clear(); }

bool CrowdSectionEntity::IsExcitedSectionAt(const Vector3& p) {
    for (const CrowdSectionEntity* s : All()) {
        if (!s->Contains(p)) continue;
        // The first box holding the point decides, even if a later one overlaps it. At a fill of
        // 75, popularity 50 gives 62.5 and is excited, while 40 gives 57.5 and is not. The fill is
        // read at the time of the call, so this follows later changes.
        return 0.5f * float(s->m_popularity) + 0.5f * float(GetFill(s->GetSide())) >= 60.0f;
    }
    return false;
}

bool CrowdSectionEntity::RandomBoundaryPoint(Vector3* out) {
    // Checked first so that a random index is never asked for from an empty list; out is left
    // untouched.
    if (Boundary().empty()) return false;
    *out = Boundary()[MathUtil::IntFastRand(unsigned(Boundary().size()))];
    return true;
}
