#include "scene/character/AiAnimEntity.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "anim/layer/AnimatedSkeleton.h"
#include "anim/layer/BlendTreeLimiter.h"
#include "anim/layer/FrameCard.h"
#include "anim/layer/PoseProgram.h"
#include "anim/layer/SkeletonHierarchy.h"
#include "anim/motion/AnimationSelection.h"
#include "anim/motion/MotionTrack.h"
#include "anim/motion/PlanManager.h"
#include "camera/GameCamera.h"
#include "core/FileSystem.h"
#include "core/VuProgramManager.h"
#include "platform/Print.h"
#include "scene/CharacterModels.h"
#include "scene/GenericHeadTables.h"

namespace {
// The live entities, oldest first.
AiAnimEntity* gFirst = nullptr;
AiAnimEntity* gLast = nullptr;
int32_t gMotionUnitEvents = 0;
// Entities whose characters the AI destroyed, oldest first.
std::vector<AiAnimEntity*> gDeferred;
}  // namespace

AiAnimEntity::AiAnimEntity(SkeletonHierarchy* hierarchy, const XmlNode* description)
    : AnimEntity(description, hierarchy) {
    m_pPrevious = gLast;
    if (gLast != nullptr)
        gLast->m_pNext = this;
    else
        gFirst = this;
    gLast = this;
}

AiAnimEntity::~AiAnimEntity() {
    // The models read the skeleton's joints: they go first.
    Dress(nullptr);
    m_poseBuffer = -1;
    LeaveDeferredList();
    if (m_pPrevious != nullptr)
        m_pPrevious->m_pNext = m_pNext;
    else
        gFirst = m_pNext;
    if (m_pNext != nullptr)
        m_pNext->m_pPrevious = m_pPrevious;
    else
        gLast = m_pPrevious;
}


void AiAnimEntity::SetSubject(const Subject* subject) {
    // The card tree is the old subject's motion track's, freed with it (a
    // substituted player): the skeleton must not keep it for the replay
    // recorder or the next evaluation.
    if (subject != m_pSubject) DropSkeletonCards();
    m_pSubject = subject;
    if (subject != nullptr) m_aiState = subject->IsSentOff() ? kOffPitch : kAiDriven;
}

void AiAnimEntity::Shutdown() {
    m_pSubject = nullptr;
    if (m_deferred != 0) return;
    m_deferred = 1;
    gDeferred.push_back(this);
}

void AiAnimEntity::LeaveDeferredList() {
    if (m_deferred == 0) return;
    m_deferred = 0;
    gDeferred.erase(std::find(gDeferred.begin(), gDeferred.end(), this));
}

int32_t AiAnimEntity::GetDeferredCount() { return int32_t(gDeferred.size()); }

void AiAnimEntity::Destroy() {
    for (AiAnimEntity* e : gDeferred) e->m_deferred = 0;
    gDeferred.clear();
    FreeResources();
}

bool AiAnimEntity::IsPlayingMirroredAnim() const {
    if (m_pSubject == nullptr || m_pSubject->IsAiPaused()) return false;
    return m_mirrored != 0;
}

bool AiAnimEntity::HasUniqueHead(int32_t headNumber) {
    if (headNumber <= 0) return false;
    char path[64];
    std::snprintf(path, sizeof path, "%s%de.hsm2", kUniqueHeadDirectory, int(headNumber));
    return FileSystem::GetFileSize(path, 1) > 0;
}

namespace {

// A mesh for a part when the disc has it; the log names one it lacks.
bool MeshOnDisc(const std::string& path) {
    if (FileSystem::FileExists(path.c_str())) return true;
    platform::Printf("Scene: the part mesh %s is not on the disc: left off\n", path.c_str());
    return false;
}

}  // namespace

void AiAnimEntity::InitHeadModel(const GenericHeadInfo* info) {
    using T = GenericHeadTables;
    const char* const skeletons[2] = {kHighHeadSkeleton, kMidHeadSkeleton};
    for (int32_t level = 0; level < 2 && level < GetLodCount(); ++level) {
        if (FindSkeletonPart(level, kHeadPart) != nullptr || !FileSystem::FileExists(skeletons[level])) continue;
        if (level == 0 && !FileSystem::FileExists(kFaceCurves)) continue;
        SkeletonPart* part = AddSkeletonPart(level, skeletons[level], kNeckJoint, kHeadPart);
        if (part != nullptr && level == 0) AddAnimCurvesToPart(part, kFaceCurves);
        if (part == nullptr || info == nullptr) continue;
        // The nearest level's soft head and hair, the next level's hard ones.
        const bool soft = level == 0;
        char head[96], hair[96];
        if (!T::GetGenericHeadModelFilenames(*info, T::kHeadModel, soft ? T::kSoftHead : T::kHardHead, head,
                                             sizeof head, false))
            continue;
        const std::string headPath = std::string(kGenericHeadDirectory) + head;
        if (!MeshOnDisc(headPath)) continue;
        AddMeshToPart(part, headPath);
        if (T::GetGenericHeadModelFilenames(*info, T::kHairModel, soft ? T::kSoftHair : T::kHardHair, hair,
                                            sizeof hair, false)) {
            const std::string hairPath = std::string(kGenericHeadDirectory) + hair;
            if (MeshOnDisc(hairPath)) AddMeshToPart(part, hairPath);
        }
    }
}

void AiAnimEntity::InitHandModels() {
    struct Hand {
        int32_t level;
        const char* skeleton;
        const char* curves;
        int32_t joint, part;
    };
    static constexpr Hand kHands[4] = {{0, kHighHandSkeleton, kHighHandCurves, kLeftHandJoint, 0},
                                       {0, kHighHandSkeleton, kHighHandCurves, kRightHandJoint, 3},
                                       {1, kMidHandSkeleton, kMidHandCurves, kLeftHandJoint, 1},
                                       {1, kMidHandSkeleton, kMidHandCurves, kRightHandJoint, 4}};
    for (const Hand& h : kHands) {
        if (h.level >= GetLodCount() || FindSkeletonPart(h.level, h.part) != nullptr) continue;
        if (!FileSystem::FileExists(h.skeleton) || !FileSystem::FileExists(h.curves)) continue;
        SkeletonPart* part = AddSkeletonPart(h.level, h.skeleton, h.joint, h.part);
        if (part == nullptr) continue;
        AddAnimCurvesToPart(part, h.curves);
        const char* mesh = h.level == 0 ? kHighHandMesh : kMidHandMesh;
        if (FileSystem::FileExists(mesh)) AddMeshToPart(part, mesh);
    }
}

int32_t AiAnimEntity::CountAtCharacters(int32_t& bound) {
    int32_t at = 0;
    bound = 0;
    for (const AiAnimEntity* e = gFirst; e != nullptr; e = e->m_pNext) {
        if (e->m_pSubject == nullptr || e->m_aiState != kAiDriven || e->IsHidden()) continue;
        ++bound;
        const Vector3 p = e->m_pSubject->GetPosition(), cm = e->GetScenePositionCm();
        at += cm.x == p.x * 100.0f && cm.y == p.y * 100.0f && cm.z == p.z * 100.0f;
    }
    return at;
}

void AiAnimEntity::Update() {
    if (m_aiState != kAiDriven || m_pSubject == nullptr || IsHidden()) return;
    const Vector3 position = m_pSubject->GetPosition();
    m_position = Vector3(position.x, position.y, position.z, 1.0f);
    if (GetSkeleton() == nullptr) return;
    // The skeleton's forward (+z) turns to the facing on the ground; a facing
    // without a ground direction keeps the last one.
    const Vector3 facing = m_pSubject->GetOrientation();
    const float length = std::sqrt(facing.x * facing.x + facing.z * facing.z);
    Matrix44& world = GetSkeleton()->worldMatrix;
    if (length > 1e-6f) {
        const float fx = facing.x / length, fz = facing.z / length;
        world.SetRow(0, {fz, 0.0f, -fx, 0.0f});
        world.SetRow(1, {0.0f, 1.0f, 0.0f, 0.0f});
        world.SetRow(2, {fx, 0.0f, fz, 0.0f});
    }
    world.SetRow(3, {position.x * kUnitsPerMetre, position.y * kUnitsPerMetre, position.z * kUnitsPerMetre, 1.0f});
    // The card tree belongs to the running selection and may change or go
    // from one frame to the next: it is taken afresh every frame.
    MotionUnit::CMotionTrack* track = m_pSubject->GetMotionTrack();
    MotionUnit::CSelectAnim* selection = track != nullptr ? track->GetSelection() : nullptr;
    // Cards are sampled by the vector unit's pose program: without it (a
    // build without the vector-unit library) the skeleton keeps the bind pose.
    IAL0_FrameCard* card = selection != nullptr && gVu0SinglePrograms[0] != nullptr ? selection->GetCard() : nullptr;
    if (track != nullptr) GetSkeleton()->translationScale = track->GetBodyScale();
    EvaluatePose(card);
    m_poseBuffer = GetSkeleton()->bufferIndex;
    // The pose's mirroring is kept with it: the card may be gone by the time
    // the pose is read. A cross-fade plays as its heavier input does.
    m_mirrored = PlaysMirrored(card) ? 1 : 0;
    if (track != nullptr) {
        track->AdjustContactHeight(*GetSkeleton());
        m_lookFlag = track->lookFlag;
        m_lookTarget = track->lookTarget;
    }
    // The head and hands hang on the joints as they finally stand.
    UpdateSkeletonParts();
}

void AiAnimEntity::EvaluatePose(IAL0_FrameCard* card) {
    // The last frame's pruned tree goes, the motion unit's tree comes back and
    // is pruned afresh; then the local pose (stage 1) and the world joints
    // (stage 2) in one evaluation.
    PrepareSkeletonCards(*GetSkeleton(), card);
    GetSkeleton()->Evaluate(IAL0_AnimatedSkeleton::kLocalPose | IAL0_AnimatedSkeleton::kWorldJoints, true);
}

float AiAnimEntity::GetHeading() const {
    if (GetSkeleton() == nullptr) return 0.0f;
    const Matrix44& w = GetSkeleton()->worldMatrix;
    return std::atan2(w.m[2][0], w.m[2][2]);
}

float AiAnimEntity::GetRootJointHeight() const {
    const IAL0_AnimatedSkeleton* s = GetSkeleton();
    if (s == nullptr || m_poseBuffer < 0 || s->jointCount < 2) return 0.0f;
    return s->matrices[m_poseBuffer * s->jointCount + 1].m[3][1];
}

namespace {
uint64_t gPlaybackEvaluations = 0;
}  // namespace

uint64_t AiAnimEntity::GetPlaybackEvaluations() { return gPlaybackEvaluations; }

void AiAnimEntity::PlayRecordedPose(const Vector3& position, float heading, IAL0_FrameCard* card, float rootHeight,
                                    const float* rotation) {
    m_position = Vector3(position.x, position.y, position.z, 1.0f);
    IAL0_AnimatedSkeleton* s = GetSkeleton();
    // Cards are sampled by the vector unit's pose program: without it the
    // skeleton keeps its pose and the tree goes.
    if (card != nullptr && (s == nullptr || gVu0SinglePrograms[0] == nullptr)) {
        card->Destroy();
        card = nullptr;
    }
    if (s == nullptr) return;
    PlaceSkeleton(position * kUnitsPerMetre, heading);
    // No tree in either record: the cards of the last frame play on.
    if (card != nullptr) s->PushCardOverride(card);
    if (rotation != nullptr && s->jointCount > kRecordedJoint) {
        const float x = rotation[0], y = rotation[1], z = rotation[2], w = rotation[3];
        Matrix44 m;
        m.SetRow(0, {1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y), 0.0f});
        m.SetRow(1, {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x), 0.0f});
        m.SetRow(2, {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y), 0.0f});
        const float* rest = s->hierarchy->matrices[kRecordedJoint].m[3];
        const float k = s->translationScale;
        m.SetRow(3, {rest[0] * k, rest[1] * k, rest[2] * k, 1.0f});
        s->SetJointMatrix(kRecordedJoint, m);
    }
    const uint64_t before = IAL0_AnimatedSkeleton::g_nEvaluations;
    s->Evaluate(IAL0_AnimatedSkeleton::kLocalPose | IAL0_AnimatedSkeleton::kWorldJoints, true);
    m_poseBuffer = s->bufferIndex;
    m_mirrored = PlaysMirrored(s->card) ? 1 : 0;
    // Joint 1 stands at the recorded height, the body with it.
    Matrix44* pose = s->matrices + m_poseBuffer * s->jointCount;
    if (s->jointCount > 1) {
        const float shift = rootHeight - pose[1].m[3][1];
        for (int32_t j = 1; j < s->jointCount; ++j) pose[j].m[3][1] += shift;
    }
    UpdateSkeletonParts();
    gPlaybackEvaluations += IAL0_AnimatedSkeleton::g_nEvaluations - before;
}

void AiAnimEntity::PlayCutscenePose(const Vector3& position, float heading, IAL0_FrameCard* card) {
    m_position = Vector3(position.x, position.y, position.z, 1.0f);
    IAL0_AnimatedSkeleton* s = GetSkeleton();
    if (s == nullptr) return;
    PlaceSkeleton(position * kUnitsPerMetre, heading);
    // Cards are sampled by the vector unit's pose program: without it the
    // body keeps the pose it has.
    if (card != nullptr && gVu0SinglePrograms[0] != nullptr) {
        // A replay's override would stand in front of the actor's card.
        s->PopCardOverride();
        s->SetCard(card);
        s->Evaluate(IAL0_AnimatedSkeleton::kLocalPose | IAL0_AnimatedSkeleton::kWorldJoints, true);
        m_poseBuffer = s->bufferIndex;
        m_mirrored = PlaysMirrored(card) ? 1 : 0;
    }
    UpdateSkeletonParts();
}

void AiAnimEntity::EndCutscenePose(const IAL0_FrameCard* card) {
    IAL0_AnimatedSkeleton* s = GetSkeleton();
    if (s != nullptr && card != nullptr && s->card == card) s->SetCard(nullptr);
}

void AiAnimEntity::EndRecordedPose() {
    if (GetSkeleton() != nullptr) GetSkeleton()->PopCardOverride();
}

void AiAnimEntity::OnMotionUnitEvent(const MotionUnit::SMotionUnitEvent& event) {
    ++gMotionUnitEvents;
    platform::Printf("Scene: motion-unit event, flag %d, entity %s\n", event.flag,
                     event.entity != nullptr ? "shown" : "none");
}

int32_t AiAnimEntity::GetMotionUnitEventCount() { return gMotionUnitEvents; }

bool AiAnimEntity::GetJointPosition(int32_t joint, Vector3& out) const {
    if (GetSkeleton() == nullptr || m_poseBuffer < 0) return false;
    // The evaluated pose is the body as it stands: a mirrored card has
    // already put its left foot's motion on the right foot, so the joint is
    // read as asked (callers that name an authored side mirror it first).
    if (joint < 0 || joint >= GetSkeleton()->jointCount) return false;
    // Only the translation row of joint x world is wanted.
    const float* t = GetSkeleton()->matrices[m_poseBuffer * GetSkeleton()->jointCount + joint].m[3];
    const Matrix44& w = GetSkeleton()->worldMatrix;
    float world[3];
    for (int c = 0; c < 3; ++c) world[c] = t[0] * w.m[0][c] + t[1] * w.m[1][c] + t[2] * w.m[2][c] + t[3] * w.m[3][c];
    const float s = 1.0f / kUnitsPerMetre;
    out = Vector3(world[0] * s, world[1] * s, world[2] * s, 1.0f);
    return true;
}

float AiAnimEntity::GetReachRadiusSq() const {
    if (GetSkeleton() == nullptr || m_poseBuffer < 0) return -1.0f;
    const float s = 1.0f / kUnitsPerMetre;
    const float rootX = GetSkeleton()->worldMatrix.m[3][0] * s, rootZ = GetSkeleton()->worldMatrix.m[3][2] * s;
    float reach = kMinReachSq;
    for (int32_t joint : kReachJoints) {
        Vector3 p;
        if (!GetJointPosition(joint, p)) continue;
        const float dx = p.x - rootX, dz = p.z - rootZ;
        if (dx * dx + dz * dz > reach) reach = dx * dx + dz * dz;
    }
    return reach;
}

void AiAnimEntity::UpdateAll() {
    for (AiAnimEntity* e = gFirst; e != nullptr; e = e->m_pNext) e->Update();
}

void AiAnimEntity::CullTest(const GameCamera& camera) {
    ForgetLevel();
    SetVisible(!IsHidden() && camera.IsBoxInView(m_position + kBodyLow, m_position + kBodyHigh));
    if (IsVisible()) SubmitRenderInstances(camera.GetPosition() * 100.0f, 1.0f);
}

void AiAnimEntity::CullAll(const GameCamera& camera) {
    for (AiAnimEntity* e = gFirst; e != nullptr; e = e->m_pNext) e->CullTest(camera);
}

Vector3 AiAnimEntity::GetScenePositionCm() const {
    return Vector3(m_position.x * 100.0f, m_position.y * 100.0f, m_position.z * 100.0f, 1.0f);
}

void AiAnimEntity::DropSkeletonCards() {
    if (IAL0_AnimatedSkeleton* s = GetSkeleton()) {
        s->PopCardOverride();
        s->SetCard(nullptr);
    }
}

void AiAnimEntity::Restart() {
    for (AiAnimEntity* e = gFirst; e != nullptr; e = e->m_pNext) e->DropSkeletonCards();
}

int32_t AiAnimEntity::GetLiveCount() {
    int32_t n = 0;
    for (AiAnimEntity* e = gFirst; e != nullptr; e = e->m_pNext) ++n;
    return n;
}

bool AiAnimEntity::IsLive(const AiAnimEntity* entity) {
    for (const AiAnimEntity* e = gFirst; e != nullptr; e = e->m_pNext)
        if (e == entity) return true;
    return false;
}

AiAnimEntity* AiAnimEntity::First() { return gFirst; }

int32_t AiAnimEntity::GetSkeletonCount() {
    int32_t n = 0;
    for (AiAnimEntity* e = gFirst; e != nullptr; e = e->m_pNext) n += e->GetSkeleton() != nullptr;
    return n;
}
