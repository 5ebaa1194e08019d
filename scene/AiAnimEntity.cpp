#include "scene/AiAnimEntity.h"

#include <cmath>

#include "anim/layer/AnimatedSkeleton.h"
#include "anim/layer/BlendTreeLimiter.h"
#include "anim/layer/FrameCard.h"
#include "anim/layer/PoseProgram.h"
#include "anim/motion/AnimationSelection.h"
#include "anim/motion/MotionTrack.h"
#include "anim/motion/PlanManager.h"
#include "camera/GameCamera.h"
#include "core/VuProgramManager.h"
#include "platform/Print.h"
#include "scene/CharacterModels.h"

namespace {
// The live entities, oldest first.
AiAnimEntity* gFirst = nullptr;
AiAnimEntity* gLast = nullptr;
int32_t gMotionUnitEvents = 0;
}  // namespace

AiAnimEntity::AiAnimEntity(SkeletonHierarchy* hierarchy) : AnimEntity(static_cast<const XmlNode*>(nullptr)) {
    if (hierarchy != nullptr && IAL0_AnimatedSkeleton::g_Pool != nullptr) {
        m_pSkeleton = new IAL0_AnimatedSkeleton;
        m_pSkeleton->SetHierarchy(hierarchy);
    }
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
    ReleaseSkeleton();
    if (m_pPrevious != nullptr)
        m_pPrevious->m_pNext = m_pNext;
    else
        gFirst = m_pNext;
    if (m_pNext != nullptr)
        m_pNext->m_pPrevious = m_pPrevious;
    else
        gLast = m_pPrevious;
}

void AiAnimEntity::Dress(CharacterModels* models) {
    if (models == m_pModels) return;
    delete m_pModels;
    m_pModels = models;
    if (models != nullptr)
        InitialiseModels();
    else
        MeshAdded();
}

void AiAnimEntity::ReleaseSkeleton() {
    if (m_pSkeleton == nullptr) return;
    // The layer's pools go with the program: once they are gone the skeleton
    // went with them and must not be destroyed again.
    const int32_t id = m_pSkeleton->id;
    if (IAL0_AnimatedSkeleton::g_Pool != nullptr && id >= 0 && id < IAL0_AnimatedSkeleton::kMaxSkeletons &&
        IAL0_AnimatedSkeleton::g_apTable[id] == m_pSkeleton) {
        m_pSkeleton->PopCardOverride();  // the pruned tree is ours
        m_pSkeleton->card = nullptr;     // the motion unit's, not ours
        delete m_pSkeleton;
    }
    m_pSkeleton = nullptr;
    m_poseBuffer = -1;
}

void AiAnimEntity::Update() {
    if (m_pSubject == nullptr || IsHidden()) return;
    const Vector3 position = m_pSubject->GetPosition();
    m_position = Vector3(position.x, position.y, position.z, 1.0f);
    if (m_pSkeleton == nullptr) return;
    // The skeleton's forward (+z) turns to the facing on the ground; a facing
    // without a ground direction keeps the last one.
    const Vector3 facing = m_pSubject->GetOrientation();
    const float length = std::sqrt(facing.x * facing.x + facing.z * facing.z);
    Matrix44& world = m_pSkeleton->worldMatrix;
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
    if (track != nullptr) m_pSkeleton->translationScale = track->GetBodyScale();
    EvaluatePose(card);
    m_poseBuffer = m_pSkeleton->bufferIndex;
    // The pose's mirroring is kept with it: the card may be gone by the time
    // the pose is read. A cross-fade plays as its heavier input does.
    m_mirrored = PlaysMirrored(card) ? 1 : 0;
    if (track == nullptr) return;
    track->AdjustContactHeight(*m_pSkeleton);
    m_lookFlag = track->lookFlag;
    m_lookTarget = track->lookTarget;
}

void AiAnimEntity::EvaluatePose(IAL0_FrameCard* card) {
    // The last frame's pruned tree goes, the motion unit's tree comes back and
    // is pruned afresh; then the local pose (stage 1) and the world joints
    // (stage 2) in one evaluation.
    PrepareSkeletonCards(*m_pSkeleton, card);
    m_pSkeleton->Evaluate(IAL0_AnimatedSkeleton::kLocalPose | IAL0_AnimatedSkeleton::kWorldJoints, true);
}

void AiAnimEntity::OnMotionUnitEvent(const MotionUnit::SMotionUnitEvent& event) {
    ++gMotionUnitEvents;
    platform::Printf("Scene: motion-unit event, flag %d, entity %s\n", event.flag,
                     event.entity != nullptr ? "shown" : "none");
}

int32_t AiAnimEntity::GetMotionUnitEventCount() { return gMotionUnitEvents; }

bool AiAnimEntity::GetJointPosition(int32_t joint, Vector3& out) const {
    if (m_pSkeleton == nullptr || m_poseBuffer < 0) return false;
    // The evaluated pose is the body as it stands: a mirrored card has
    // already put its left foot's motion on the right foot, so the joint is
    // read as asked (callers that name an authored side mirror it first).
    if (joint < 0 || joint >= m_pSkeleton->jointCount) return false;
    // Only the translation row of joint x world is wanted.
    const float* t = m_pSkeleton->matrices[m_poseBuffer * m_pSkeleton->jointCount + joint].m[3];
    const Matrix44& w = m_pSkeleton->worldMatrix;
    float world[3];
    for (int c = 0; c < 3; ++c) world[c] = t[0] * w.m[0][c] + t[1] * w.m[1][c] + t[2] * w.m[2][c] + t[3] * w.m[3][c];
    const float s = 1.0f / kUnitsPerMetre;
    out = Vector3(world[0] * s, world[1] * s, world[2] * s, 1.0f);
    return true;
}

float AiAnimEntity::GetReachRadiusSq() const {
    if (m_pSkeleton == nullptr || m_poseBuffer < 0) return -1.0f;
    const float s = 1.0f / kUnitsPerMetre;
    const float rootX = m_pSkeleton->worldMatrix.m[3][0] * s, rootZ = m_pSkeleton->worldMatrix.m[3][2] * s;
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

void AiAnimEntity::Restart() {
    for (AiAnimEntity* e = gFirst; e != nullptr; e = e->m_pNext)
        if (e->m_pSkeleton != nullptr) {
            e->m_pSkeleton->PopCardOverride();
            e->m_pSkeleton->SetCard(nullptr);
        }
}

int32_t AiAnimEntity::GetLiveCount() {
    int32_t n = 0;
    for (AiAnimEntity* e = gFirst; e != nullptr; e = e->m_pNext) ++n;
    return n;
}

AiAnimEntity* AiAnimEntity::First() { return gFirst; }

int32_t AiAnimEntity::GetSkeletonCount() {
    int32_t n = 0;
    for (AiAnimEntity* e = gFirst; e != nullptr; e = e->m_pNext) n += e->m_pSkeleton != nullptr;
    return n;
}
