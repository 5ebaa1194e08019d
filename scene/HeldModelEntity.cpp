#include "scene/HeldModelEntity.h"

#include <cstdio>

#include "anim/layer/AnimatedSkeleton.h"
#include "anim/motion/PlanManager.h"
#include "camera/replay/ReplayRecorder.h"
#include "core/EventManager.h"
#include "core/FileSystem.h"
#include "render/ClothMesh.h"
#include "render/References.h"
#include "render/RenderGraph.h"
#include "scene/AiAnimEntity.h"
#include "scene/MatchWeather.h"

namespace {

constexpr const char* kDirectory = "\\resources\\global\\linesman_flag_1\\";
constexpr const char* kPhysics = "FlagPhysics.xml";

// The flags whose holders' skeletons carry the swap handler.
HeldModelEntity* gConnected[HeldModelEntity::kLinesmen] = {};

// The cloth laid out with its pinned edge along the hand's up axis (y) and
// trailing behind it (-z), the edge's middle 0.15 m above the hand.
Matrix44 DefaultClothOffset() {
    Matrix44 m;
    m.m[1][1] = 0.0f, m.m[1][2] = -1.0f;
    m.m[2][1] = 1.0f, m.m[2][2] = 0.0f;
    m.m[3][1] = 0.15f;
    return m;
}

Matrix44 Multiply(const Matrix44& a, const Matrix44& b) { return a * b; }

// The holder's skeleton while the holder lives: at the match's end the
// officials' entities (and their skeletons with the handlers) may go first.
IAL0_AnimatedSkeleton* LiveSkeleton(const AiAnimEntity* holder) {
    for (const AiAnimEntity* e = AiAnimEntity::First(); e != nullptr && holder != nullptr; e = e->Next())
        if (e == holder) return holder->GetSkeleton();
    return nullptr;
}

}  // namespace

void HeldModelEntity::PrepareFlagPictures() {
    for (int32_t i = 0; i < kFlagPictures; ++i) {
        char texture[16];
        std::snprintf(texture, sizeof texture, "FLAG%i.pim", int(i));
        ClothMesh::PrepareShader(texture, kDirectory);
    }
}

HeldModelEntity::HeldModelEntity(int32_t linesman, const AiAnimEntity* holder, int32_t picture)
    : ZelEntity(kUpdateEveryFrame), ReplayRecordable(kRecordBytes), m_linesman(linesman), m_holder(holder) {
    for (int i = 0; i < 2; ++i) m_clothOffsets[i] = DefaultClothOffset();
    if (holder == nullptr) return;
    char texture[16];
    std::snprintf(texture, sizeof texture, "FLAG%i.pim", int(picture >= 0 && picture < kFlagPictures ? picture : 0));
    m_cloth = std::make_unique<ClothStreamer>(texture, kDirectory, kNodes, kNodes, nullptr, nullptr, kNodeSpacing,
                                              kNodeSpacing);
    if (FileSystem::FileExists("Physics/FlagPhysics.xml")) m_cloth->LoadPhysics(kPhysics);
    // The first column is the pole's edge.
    for (uint16_t row = 0; row < kNodes; ++row) m_cloth->PinNode(row, 0);
    m_cloth->LayOutNodes(true, false);
    m_cloth->SetHolder(&m_clothPlace);
    // The flag's yellow, over the picture.
    m_cloth->SetBaseColour(230, 200, 40);
    m_cloth->enabled = false;
    if (auto* node = static_cast<RenderGraphNode*>(
            References::ResolvePossiblyNullReference("EntityNode", References::kRenderGraphNode)))
        m_instances.push_back(std::make_unique<RenderInstance>(this, node, m_cloth.get(), nullptr));
    EventManager::ms_instance.Connect(this, &HeldModelEntity::OnMotionUnitEvent);
}

HeldModelEntity::~HeldModelEntity() {
    for (HeldModelEntity*& flag : gConnected)
        if (flag == this) {
            if (IAL0_AnimatedSkeleton* skeleton = LiveSkeleton(m_holder))
                skeleton->RemoveEventHandler(kSwapHandsEvent, &SwapHandsHandler);
            flag = nullptr;
        }
    if (m_cloth != nullptr) EventManager::ms_instance.Disconnect(this, &HeldModelEntity::OnMotionUnitEvent);
    m_instances.clear();
}

void HeldModelEntity::SetHandOffset(int32_t hand, const Matrix44& offset, bool cloth) {
    if (hand < 0 || hand > 1) return;
    (cloth ? m_clothOffsets : m_offsets)[hand] = offset;
}

void HeldModelEntity::Place() {
    const IAL0_AnimatedSkeleton* skeleton = LiveSkeleton(m_holder);
    if (skeleton == nullptr || !m_holder->HasPose() || m_handJoint >= skeleton->jointCount) return;
    // The joint's matrix in the pose the holder last evaluated, carried by
    // the skeleton's world matrix; its translation from skeleton units into
    // metres, so that the offsets and the cloth are in metres.
    const Matrix44& joint = skeleton->matrices[skeleton->bufferIndex * skeleton->jointCount + m_handJoint];
    m_hand = Multiply(joint, skeleton->worldMatrix);
    for (int c = 0; c < 3; ++c) m_hand.m[3][c] /= AiAnimEntity::kUnitsPerMetre;
    const int hand = m_handJoint == kFirstHand ? 0 : 1;
    m_flag = Multiply(m_offsets[hand], m_hand);
    m_clothPlace = Multiply(m_clothOffsets[hand], m_hand);
    m_placed = true;
}

void HeldModelEntity::Update() {
    const bool shown = m_cloth != nullptr && LiveSkeleton(m_holder) != nullptr && !m_holder->IsHidden() &&
                       m_holder->HasPose();
    if (!shown) {
        m_visible = false;
        if (m_cloth != nullptr) m_cloth->enabled = false;
        return;
    }
    const MatchWeather& weather = MatchWeather::Instance();
    m_cloth->SetWind(weather.GetWindDirection().Normalised() * (weather.GetWindStrength() * kWindShare));
    Place();
    if (!m_visible) ReInit();  // seen again: the cloth starts from the hand
    m_visible = true;
    m_cloth->enabled = true;
}

void HeldModelEntity::ReInit() {
    if (m_cloth == nullptr) return;
    m_cloth->LayOutNodes(true, false);
    m_cloth->TransformNodes(m_clothPlace);
}

int HeldModelEntity::CullTest(ViewPort&, CameraGraphics&) {
    // The frame's update has judged the holder.
    if (!m_visible || m_cloth == nullptr) return kCulled;
    return m_cloth->Cull() != Volume::kCulled ? kVisible : kCulled;
}

void HeldModelEntity::SubmitRenderInstances() {
    if (!m_visible) return;
    for (auto& instance : m_instances) instance->AddToRenderGraph();
}

void HeldModelEntity::UpdateCachedValues() {
    for (auto& instance : m_instances) instance->UpdateCachedValues();
}

void HeldModelEntity::SwapHands(int32_t hand, bool mirrored) {
    const int32_t value = mirrored ? (hand != 0 ? 0 : 1) : hand;
    m_handJoint = value != 0 ? kFirstHand : kSecondHand;
}

void HeldModelEntity::SwapHandsHandler(IAL0_AnimatedSkeleton* skeleton, IAL0_FrameCard*, IAL0_EventStruct& event,
                                       void* user) {
    // A blend's merge notice has no skeleton; only the final dispatch swaps.
    if (skeleton == nullptr || user == nullptr || event.state != 0) return;
    auto* flag = static_cast<HeldModelEntity*>(user);
    int32_t hand = 0;
    if (event.payload != nullptr && event.payloadSize >= 4)
        hand = int32_t(uint32_t(event.payload[0]) | uint32_t(event.payload[1]) << 8 | uint32_t(event.payload[2]) << 16 |
                       uint32_t(event.payload[3]) << 24);
    else if (event.payload != nullptr && event.payloadSize >= 1)
        hand = event.payload[0];
    flag->SwapHands(hand, flag->m_holder != nullptr && flag->m_holder->IsPlayingMirroredAnim());
}

void HeldModelEntity::OnMotionUnitEvent(const MotionUnit::SMotionUnitEvent& event) {
    if (event.entity == nullptr || event.entity != m_holder) return;
    if (event.flag == 0) m_handJoint = kFirstHand;
    else if (event.flag == 1) m_handJoint = kSecondHand;
}

void HeldModelEntity::ConnectAnimEvents(HeldModelEntity* const flags[kLinesmen]) {
    DisconnectAnimEvents();
    for (int i = 0; i < kLinesmen; ++i) {
        HeldModelEntity* flag = flags[i];
        // A flag whose holder is gone waits for its new holder.
        IAL0_AnimatedSkeleton* skeleton = flag != nullptr ? LiveSkeleton(flag->m_holder) : nullptr;
        if (skeleton == nullptr) continue;
        skeleton->AddEventHandler(kSwapHandsEvent, &SwapHandsHandler, flag);
        gConnected[i] = flag;
    }
}

void HeldModelEntity::DisconnectAnimEvents() {
    for (HeldModelEntity*& flag : gConnected) {
        if (flag == nullptr) continue;
        if (IAL0_AnimatedSkeleton* skeleton = LiveSkeleton(flag->m_holder))
            skeleton->RemoveEventHandler(kSwapHandsEvent, &SwapHandsHandler);
        flag = nullptr;
    }
}

void HeldModelEntity::RecordState(uint32_t* record) { record[0] = uint32_t(m_handJoint); }

void HeldModelEntity::PlaybackState(const uint32_t* previous, const uint32_t* next, float weight, float) {
    // The hand of the nearer frame: a hand is never between two.
    const uint32_t joint = weight < 0.5f ? previous[0] : next[0];
    if (joint == uint32_t(kFirstHand) || joint == uint32_t(kSecondHand)) m_handJoint = int32_t(joint);
    Place();
}
