/*
 * Places waving flags at locators and keeps them in one function-local static until they are
 * released. InitCrowdFlags finds the mesh and render node, fetches the two textures, then runs
 * PlaceSet over the three locator sets; PlaceSet turns a record into a matrix, speed and phase
 * through the crowd_flags helpers. Section excitement is asked at placement alone, so it has to be
 * decided beforehand. Init appends without clearing, so ReleaseCrowdFlags belongs between two
 * Inits.
 */
#include "scene/CrowdFlags.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/MathUtil.h"
#include "gfx/TexManager.h"
#include "render/Locator.h"
#include "render/References.h"
#include "render/RenderGraph.h"
#include "render/Resource.h"
#include "render/VertexAnimMesh.h"
#include "scene/CrowdFlares.h"
#include "scene/SceneGraph.h"
#include "scene/VertAnimEntity.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr uint32_t kFlagPriority = 27;
constexpr int32_t kNeutralAwayFrom = 90;

struct Flags {
    // One texture each: home, away.
    Texture* textures[2] = {nullptr, nullptr};
    std::vector<std::unique_ptr<VertAnimEntity>> entities;
    // Counted by the texture side, so neutral flags add to the side whose texture they wave.
    int32_t perSide[2] = {0, 0};
    bool inGraph = false;
};
Flags& F() {
    static Flags flags;
    return flags;
}

// Stores the advanced seed back in MathUtil, so a draw here shifts whatever else draws from that
// seed.
float Uniform() {
    MathUtil::gLastSeed = MathUtil::NextSeed(MathUtil::gLastSeed);
    return MathUtil::UniformFromSeed(MathUtil::gLastSeed);
}

float AsFloat(uint32_t word) { return Locator::AsFloat(word); }

void PlaceSet(const char* label, int side, VertexAnimMesh* mesh, RenderGraphNode* node, float length, float width) {
    const auto* locator =
        static_cast<const Locator*>(References::ResolvePossiblyNullReference(label, References::kLocator));
    if (locator == nullptr) return;
    Flags& f = F();
    for (uint32_t i = 0; i < locator->RecordCount(); ++i) {
        const uint32_t* w = locator->Record(i);
        const Vector3 p(AsFloat(w[0]), AsFloat(w[1]), AsFloat(w[2]));
        // Tested before Phase, so a skipped locator uses up no random number.
        if (!CrowdSectionEntity::IsExcitedSectionAt(p)) continue;
        // Unset components default one by one to (0, 1, 0), an upright flag of size 1.
        const Vector3 d(w[4] != Locator::kUnset ? AsFloat(w[4]) : 0.0f, w[5] != Locator::kUnset ? AsFloat(w[5]) : 1.0f,
                        w[6] != Locator::kUnset ? AsFloat(w[6]) : 0.0f);
        const float speed = crowd_flags::Speed(w[3]);
        const float phase = crowd_flags::Phase(w[7], Uniform);
        const Matrix44 world = crowd_flags::Placement(p, d, crowd_flags::Heading(p, length, width));
        // The phase varies each flag's pace about the speed, and where in
        // its wave it starts.
        Texture* const* textures = f.textures[side] != nullptr ? &f.textures[side] : nullptr;
        // It starts inside the mesh's frames (a phase above 1 would start
        // past the last).
        const float frames = float(mesh->FrameCount() > 0 ? mesh->FrameCount() : 1);
        // The wrap keeps the start below the frame count: with 30 frames, phase 1.2 gives 36 and
        // starts at 6, phase 0.8 starts at 24. A negative phase leaves a negative remainder, which
        // the next call turns into 0.
        const float start = std::fmod(phase * frames, frames);
        auto entity = std::make_unique<VertAnimEntity>(mesh, node, world, textures, speed * phase,
                                                       start >= 0.0f ? start : 0.0f, d.Length() * 2.0f + 1.0f);
        if (SceneGraph* graph = SceneGraph::m_pInstance) {
            // The graph gets a raw pointer; ownership stays with the entities vector, whose growth
            // moves the unique_ptrs but not the entities. Without a graph the flag is still kept
            // and counted.
            graph->AddEntity(entity.get(), kFlagPriority);
            f.inGraph = true;
        }
        f.entities.push_back(std::move(entity));
        ++f.perSide[side];
    }
}

}  // namespace

namespace crowd_flags {

float Speed(uint32_t word) {
    const float s = AsFloat(word);
    return word == Locator::kUnset || s == 0.0f ? 1.0f : s;
}

// A drawn u of 0 gives 0.75, 0.5 gives 1, and values near 1 approach 1.25.
float Phase(uint32_t word, float (*uniform)()) {
    const float k = AsFloat(word);
    if (word != Locator::kUnset && k != 0.0f) return k;
    return 1.0f + (uniform() - 0.5f) / 2.0f;
}

// The x tests come first, so a flag in a corner beyond both lines turns by its end line. The
// comparisons are strict: with a length of 100, x = -50 falls through to the z tests.
float Heading(const Vector3& p, float pitchLength, float pitchWidth) {
    if (p.x < -pitchLength / 2.0f) return 0.0f;
    if (p.x > pitchLength / 2.0f) return kPi;
    if (p.z < -pitchWidth / 2.0f) return kPi / 2.0f;
    if (p.z > pitchWidth / 2.0f) return -kPi / 2.0f;
    return 0.0f;
}

int NeutralSide(int32_t crowdValue) { return crowdValue < kNeutralAwayFrom ? 0 : 1; }

Matrix44 Placement(const Vector3& p, const Vector3& direction, float heading) {
    const float size = direction.Length();
    const Vector3 d = direction.Normalised();
    // Rounding can push d.y just past 1, where acos would return NaN, hence the clamp. Straight up
    // gives tilt 0, level gives pi / 2.
    const float tilt = std::acos(std::fmax(-1.0f, std::fmin(1.0f, d.y)));
    Matrix44 turnX, turnY, scale, m;
    turnX.m[1][1] = std::cos(tilt), turnX.m[1][2] = std::sin(tilt);
    turnX.m[2][1] = -std::sin(tilt), turnX.m[2][2] = std::cos(tilt);
    turnY.m[0][0] = std::cos(heading), turnY.m[0][2] = -std::sin(heading);
    turnY.m[2][0] = std::sin(heading), turnY.m[2][2] = std::cos(heading);
    scale.m[0][0] = scale.m[1][1] = scale.m[2][2] = size;
    // Vectors are rows here (the position goes in row 3), so the product scales first, then tilts,
    // then turns about the vertical. Only the turning elements were written above; the others rely
    // on the default matrix being the identity.
    m = scale * turnX * turnY;
    m.m[3][0] = p.x, m.m[3][1] = p.y, m.m[3][2] = p.z;
    return m;
}

}  // namespace crowd_flags

void InitCrowdFlags(bool enabled, int32_t crowdValue, float pitchLength, float pitchWidth) {
    if (!enabled) return;
    const auto* group =
        static_cast<const MeshGroup*>(References::ResolvePossiblyNullReference("FLAG_ANIM", References::kMeshGroup));
    auto* mesh = group != nullptr && group->Count() > 0 ? dynamic_cast<VertexAnimMesh*>(group->Mesh(0)) : nullptr;
    if (mesh == nullptr) return;
    auto* node = static_cast<RenderGraphNode*>(
        References::ResolvePossiblyNullReference("EntityNode", References::kRenderGraphNode));
    if (node == nullptr) return;
    Flags& f = F();
    // Set before PlaceSet runs, because it checks these slots for null to choose between the
    // side's texture and the mesh's own.
    f.textures[0] = TexManager::GetPotentiallyNullNamedTexture("_FLAGWAVINGH.pim");
    f.textures[1] = TexManager::GetPotentiallyNullNamedTexture("_FLAGWAVINGA.pim");
    PlaceSet("FLAG_HOME", 0, mesh, node, pitchLength, pitchWidth);
    PlaceSet("FLAG_AWAY", 1, mesh, node, pitchLength, pitchWidth);
    PlaceSet("FLAG_NEUTRAL", crowd_flags::NeutralSide(crowdValue), mesh, node, pitchLength, pitchWidth);
}

void ReleaseCrowdFlags() {
    Flags& f = F();
    SceneGraph* graph = SceneGraph::m_pInstance;
    // The graph holds raw pointers, so the flags leave it before clear() destroys them.
    for (auto& e : f.entities)
        if (f.inGraph && graph != nullptr) graph->RemoveEntity(e.get());
    f.entities.clear();
    f.textures[0] = f.textures[1] = nullptr;
    f.perSide[0] = f.perSide[1] = 0;
    f.inGraph = false;
}

int32_t CrowdFlagCount() { return int32_t(F().entities.size()); }
// Any side but 0 or 1 counts 0 instead of reading outside the array.
int32_t CrowdFlagCount(int side) { return side == 0 || side == 1 ? F().perSide[side] : 0; }
