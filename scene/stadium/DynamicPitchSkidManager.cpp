/*
 * Turns slide events from players' animations into a skid strip and a mud burst, tracking a single
 * slide at a time. The static event handlers reach the current manager through m_instance;
 * StartSkid fills the record of entity, joint, slot and burst, UpdatePitchMarkings follows the
 * foot and lays the strip, and ResetRecord closes the slide. Foot positions are handled in
 * centimetres for the decal and divided back into metres for the mud. The code also picks the
 * texture names from the configuration and keeps the marks aside around replays.
 */
#include "scene/stadium/DynamicPitchSkidManager.h"

#include <cstring>
#include <strings.h>

#include "anim/layer/AnimatedSkeleton.h"
#include "anim/layer/FrameEvents.h"
#include "core/Xml.h"
#include "platform/Print.h"
#include "scene/AiAnimEntity.h"
#include "scene/ParticleEntity.h"
#include "scene/PlayerEntity.h"
#include "scene/SceneGraph.h"
#include "scene/stadium/SkidDecalEntity.h"
#include "scene/stadium/SkidMudEntity.h"

namespace {

constexpr uint32_t kPriority = 8;
constexpr float kCentimetresPerMetre = 100.0f;
// The feet's joints, left and right of each pair.
constexpr int32_t kFootPairs[3][2] = {{19, 23}, {20, 24}, {21, 25}};

bool IsFootJoint(int32_t joint) {
    for (const auto& pair : kFootPairs)
        if (joint == pair[0] || joint == pair[1]) return true;
    return false;
}

// The event's parameter: a little-endian word at the payload's start; 0
// (no foot) without one.
int32_t EventParameter(const IAL0_EventStruct& event) {
    if (event.payload == nullptr || event.payloadSize < 4) return 0;
    const uint8_t* b = event.payload;
    // Assembled byte by byte, so neither alignment nor the machine's byte order matters: the bytes
    // 14 00 00 00 in hex read as 20, which StartSkidHandler turns into joint 19.
    return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

void LogSkid(const char* what, const AiAnimEntity* entity) {
    const auto* player = dynamic_cast<const PlayerEntity*>(entity);
    platform::Printf("Scene: skid %s, side %d player %d\n", what, player != nullptr ? player->GetSide() : -1,
                     player != nullptr ? player->GetIndex() : -1);
}

bool ReadJoint(const AiAnimEntity& entity, int32_t joint, Vector3& out) {
    Vector3 metres;
    if (!entity.GetJointPosition(joint, metres)) return false;
    out = Vector3(metres.x * kCentimetresPerMetre, metres.y * kCentimetresPerMetre, metres.z * kCentimetresPerMetre,
                  1.0f);
    return true;
}

// Gives an empty string for a missing attribute or value, so callers can compare or copy the
// result without a null check.
const char* Text(const XmlNode* attribute) {
    const char* v = attribute != nullptr ? attribute->AttributeValue() : nullptr;
    return v != nullptr ? v : "";
}

DynamicPitchSkidManager::Images ImagesOf(const XmlNode* weather) {
    DynamicPitchSkidManager::Images images;
    if (const XmlNode* skid = weather->SelectSingleNode("SKID")) images.skid = Text(skid->GetAttribute("IMAGE_NAME"));
    if (const XmlNode* dust = weather->SelectSingleNode("SKID_DUST"))
        images.dust = Text(dust->GetAttribute("IMAGE_NAME"));
    return images;
}

}  // namespace

int32_t DynamicPitchSkidManager::MirroredFootJoint(int32_t joint) {
    for (const auto& pair : kFootPairs) {
        if (joint == pair[0]) return pair[1];
        if (joint == pair[1]) return pair[0];
    }
    return joint;
}

DynamicPitchSkidManager::Images DynamicPitchSkidManager::ChooseImages(const XmlNode* root, const char* stadiumType,
                                                                      const char* weatherName) {
    Images chosen, fallback;
    if (root == nullptr) return chosen;
    XmlNodeList stadiums;
    root->SelectNodes("STADIUM", stadiums);
    const XmlNode* stadium = nullptr;
    while (const XmlNode* s = stadiums.NextNode())
        if (strcasecmp(Text(s->GetAttribute("TYPE")), stadiumType) == 0) {
            stadium = s;
            break;
        }
    if (stadium == nullptr) return chosen;
    XmlNodeList weathers;
    stadium->SelectNodes("WEATHER", weathers);
    bool found = false;
    while (const XmlNode* w = weathers.NextNode()) {
        const char* condition = Text(w->GetAttribute("CONDITION"));
        if (std::strcmp(condition, "Default") == 0) fallback = ImagesOf(w);
        if (std::strcmp(condition, weatherName) == 0) {
            chosen = ImagesOf(w);  // the last such element wins
            found = true;
        }
    }
    // The choice is between whole pairs: a matching weather that names only a skid image leaves
    // the dust empty, even when Default has one.
    return found ? chosen : fallback;
}

const char* DynamicPitchSkidManager::StadiumTypeName(int32_t region) {
    static const char* const kNames[] = {"SCHOOL", "AMATEUR", "JUNGLE",        "ASIA",
                                         "EUROPE", "AMERICAS", "SOUTHAMERICAS", "OCEANIA"};
    return region >= 0 && region < 8 ? kNames[region] : "";
}

const char* DynamicPitchSkidManager::WeatherName(int32_t weather) {
    static const char* const kNames[] = {"Clear", "Overcast", "Rain", "Snow"};
    return weather >= 0 && weather < 4 ? kNames[weather] : "";
}

DynamicPitchSkidManager::DynamicPitchSkidManager(Texture* skidTexture, const ParticleSysTemplate* mud)
    : m_mud(std::make_unique<SkidMudEntity>(mud)),
      m_decal(std::make_unique<SkidDecalEntity>(skidTexture)),
      m_readJoint(ReadJoint) {
    // The newest manager takes over the events; the destructor clears the pointer only if it is
    // still its own.
    m_instance = this;
    if (SceneGraph* graph = SceneGraph::m_pInstance) {
        graph->AddEntity(m_mud.get(), kPriority);
        graph->AddEntity(m_decal.get(), kPriority);
        m_inGraph = true;
    }
}

DynamicPitchSkidManager::~DynamicPitchSkidManager() {
    // Both entities leave the graph here because the unique_ptrs free them as soon as this body
    // ends.
    if (m_inGraph)
        if (SceneGraph* graph = SceneGraph::m_pInstance) {
            graph->RemoveEntity(m_mud.get());
            graph->RemoveEntity(m_decal.get());
        }
    if (m_instance == this) m_instance = nullptr;
}

void DynamicPitchSkidManager::StartSkidHandler(IAL0_AnimatedSkeleton* skeleton, IAL0_FrameCard*,
                                               IAL0_EventStruct& event, void* user) {
    if (skeleton == nullptr) return;  // a blend's merge notice
    // One is taken off the parameter to get the joint, so a missing parameter becomes -1, which
    // StartSkid rejects as no foot. The cast from void* adjusts nothing, so the user pointer
    // registered must have been an AiAnimEntity pointer.
    if (m_instance != nullptr) m_instance->StartSkid(static_cast<AiAnimEntity*>(user), EventParameter(event) - 1);
}

void DynamicPitchSkidManager::EndSkidHandler(IAL0_AnimatedSkeleton* skeleton, IAL0_FrameCard* card,
                                             IAL0_EventStruct&, void* user) {
    if (skeleton == nullptr || card == nullptr) return;
    if (m_instance != nullptr) m_instance->EndSkidOf(static_cast<const AiAnimEntity*>(user));
}

void DynamicPitchSkidManager::RegisterSkidHandlers(IAL0_AnimatedSkeleton& skeleton, void* user) {
    // Once a skeleton, however often the player's events are enabled.
    UnregisterSkidHandlers(skeleton);
    skeleton.AddEventHandler(kStartSkidEvent, &StartSkidHandler, user);
    skeleton.AddEventHandler(kEndSkidEvent, &EndSkidHandler, user);
}

void DynamicPitchSkidManager::UnregisterSkidHandlers(IAL0_AnimatedSkeleton& skeleton) {
    skeleton.RemoveEventHandler(kStartSkidEvent, &StartSkidHandler);
    skeleton.RemoveEventHandler(kEndSkidEvent, &EndSkidHandler);
}

void DynamicPitchSkidManager::StartSkid(AiAnimEntity* entity, int32_t joint) {
    if (m_active != 0 || entity == nullptr) return;
    // Set first because JointPosition reads the foot through m_entity. The early return below
    // counts neither a start nor an end, since slot and burst are still -1 when ResetRecord runs.
    m_entity = entity;
    m_active = 1;
    if (!IsFootJoint(joint)) {
        platform::Printf("Scene: skid start on joint %d ignored: not a foot's\n", joint);
        ResetRecord();
        return;
    }
    // A mirrored clip slides the other foot than the one it names.
    if (entity->IsPlayingMirroredAnim()) joint = MirroredFootJoint(joint);
    m_joint = uint8_t(joint);
    m_particle = -1;
    m_width = kStartWidth;
    // The strip itself begins later, in the first UpdatePitchMarkings that can read the foot.
    m_slot = m_decal->NextSlot();
    ++m_started;
    Vector3 foot;
    // If the joint cannot be read, m_particle stays -1 and the slide goes on without mud.
    if (JointPosition(m_joint, foot)) {
        m_particle = m_mud->StartMud(Vector3(foot.x / kCentimetresPerMetre, foot.y / kCentimetresPerMetre,
                                             foot.z / kCentimetresPerMetre, 1.0f),
                                     Vector3());
    }
    LogSkid("starts", entity);
    platform::Printf("Scene: skid mark in slot %d, mud burst %d\n", m_slot, m_particle);
}

void DynamicPitchSkidManager::EndSkidOf(const AiAnimEntity* entity) {
    // An end event from any other entity is ignored, so one player's clip cannot cut short
    // another's slide.
    if (m_active == 0 || entity != m_entity) return;
    LogSkid("ends", entity);
    ResetRecord();
}

void DynamicPitchSkidManager::EndSkid(int16_t playerId) {
    if (m_active == 0) return;
    const auto* player = dynamic_cast<const PlayerEntity*>(m_entity);
    if (player == nullptr || player->GetPlayerId() != playerId) return;
    // Logged before the reset, which clears m_entity.
    LogSkid("ends (tackle over)", m_entity);
    ResetRecord();
}

void DynamicPitchSkidManager::ResetRecord() {
    // A slide counts as ended once, whether it had mud or only a slot. With both at -1, as on a
    // reset with nothing tracked, the count stays as it is.
    if (m_particle != -1) {
        if (ParticleEntity* mud = m_mud->GetParticleEntity()) mud->EndEmission(false);
        m_mud->Record().index = -1;
        ++m_ended;
    } else if (m_slot != -1) {
        ++m_ended;
    }
    m_decal->EndStrip();
    m_entity = nullptr;
    m_active = 0;
    m_stripStarted = 0;
    m_particle = -1;
    m_slot = -1;
    m_width = kResetWidth;
}

bool DynamicPitchSkidManager::JointPosition(int32_t joint, Vector3& out) const {
    return m_entity != nullptr && m_readJoint != nullptr && m_readJoint(*m_entity, joint, out);
}

void DynamicPitchSkidManager::UpdatePitchMarkings() {
    if (m_active == 0 || m_slot < 0) return;
    Vector3 p;
    // A frame without a joint position is skipped; the slide stays active and tries again on the
    // next call.
    if (!JointPosition(m_joint, p)) return;
    // The first readable frame only sets the strip's start and moves the emitter to the foot;
    // extending begins with the next one.
    if (m_stripStarted == 0) {
        m_decal->SetStart(m_slot, p);
        m_stripStarted = 1;
        if (m_particle != -1) {
            const Vector3& start = m_decal->GetStart(m_slot);
            const Vector3 metres(p.x / kCentimetresPerMetre, p.y / kCentimetresPerMetre, p.z / kCentimetresPerMetre,
                                 1.0f);
            const Vector3 direction(p.x - start.x, 1.0f, p.z - start.z, 0.0f);
            SkidMudEntity::MudRecord& mud = m_mud->Record();
            mud.position = metres;
            mud.direction = direction;
            if (ParticleEntity* particles = m_mud->GetParticleEntity()) {
                particles->SetEmitterPosition(metres);
                particles->SetEmitterDirection(direction);
            }
        }
        return;
    }
    const Vector3& start = m_decal->GetStart(m_slot);
    const float dx = p.x - start.x, dz = p.z - start.z;
    // Compares squares to avoid a root and ignores height: 300 cm along x and 300 cm along z give
    // 180000, over the limit of 160000, so the slide ends. With the record cleared, a late end
    // event does nothing unless a new slide has begun.
    if (dx * dx + dz * dz > kLongestSlide * kLongestSlide) {
        LogSkid("ends (the foot ran on)", m_entity);
        ResetRecord();
        return;
    }
    m_decal->ExtendStrip(m_slot, p, m_width);
}

void DynamicPitchSkidManager::ResetAll() {
    // Ends the tracked slide before the marks are cleared, so later updates do not go on extending
    // its strip.
    ResetRecord();
    m_decal->ClearAll();
}

void DynamicPitchSkidManager::SaveDataPreReplay() {
    m_mud->SaveMudState();
    m_decal->SaveBackup();
    m_saved = true;
}

void DynamicPitchSkidManager::RestoreDataPostReplay() {
    m_mud->RestoreMudState();
    // Only the marks kept at this replay's start come back: a backup of an
    // earlier replay would wipe every mark made since.
    if (m_saved) m_decal->RestoreBackup();
    // A second restore without a new save then leaves the marks alone.
    m_saved = false;
    platform::Printf("Scene: skid marks after the replay: %d\n", m_decal->CountMarks());
}

void DynamicPitchSkidManager::EraseLastSkid() { m_decal->EraseLast(); }
