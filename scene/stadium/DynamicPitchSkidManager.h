#pragma once
// The skid marks a sliding player leaves: the slide's start and end frame
// events (126, 127) of every player's skeleton, one slide tracked at a time.
// A slide lays a strip from where the foot started to where it is now into
// the decal entity's 25 slots and throws up a burst of mud at the foot. The
// marks are copied aside before an automatic replay and put back after any
// replay, so the replay's own slides do not stay on the pitch.
//
// The textures come from "\resources\global\skids\skid.xml": the first
// STADIUM whose TYPE is the stadium's type, its WEATHER "Default" images or
// those of the match's weather (SKID and SKID_DUST, IMAGE_NAME each).
#include <cstdint>
#include <memory>
#include <string>

#include "core/Vector3.h"

class AiAnimEntity;
class IAL0_AnimatedSkeleton;
class IAL0_FrameCard;
class IAL0_EventStruct;
class SkidDecalEntity;
class SkidMudEntity;
class Texture;
class XmlNode;
struct ParticleSysTemplate;

class DynamicPitchSkidManager {
public:
    static constexpr int32_t kStartSkidEvent = 126;
    static constexpr int32_t kEndSkidEvent = 127;
    static constexpr const char* kDirectory = "resources/global/skids/";
    static constexpr const char* kConfiguration = "skid.xml";
    static constexpr float kStartWidth = 70.0f;  // centimetres of texture
    static constexpr float kResetWidth = 100.0f;
    // No slide carries a foot further (centimetres): a foot that has gone
    // further from where it began is running, and its slide's end was lost
    // (a tackle may end before its clip starts the slide), so it ends there.
    static constexpr float kLongestSlide = 400.0f;

    static inline DynamicPitchSkidManager* m_instance = nullptr;

    // The images of a stadium type and weather name from the configuration's
    // root (case-blind types; the weather's own images, else "Default").
    struct Images {
        std::string skid, dust;
    };
    static Images ChooseImages(const XmlNode* root, const char* stadiumType, const char* weatherName);
    // The stadium type's and the weather's names as the configuration
    // spells them.
    static const char* StadiumTypeName(int32_t region);
    // The other foot's joint of a foot joint (19-21 <-> 23-25); any other
    // joint as it is.
    static int32_t MirroredFootJoint(int32_t joint);
    static const char* WeatherName(int32_t weather);

    // The decal with the skid texture (null: untextured), the mud from its
    // template (null: no mud); both join the scene graph when there is one.
    DynamicPitchSkidManager(Texture* skidTexture, const ParticleSysTemplate* mud);
    ~DynamicPitchSkidManager();
    DynamicPitchSkidManager(const DynamicPitchSkidManager&) = delete;
    DynamicPitchSkidManager& operator=(const DynamicPitchSkidManager&) = delete;

    // Frame-event handlers; the user pointer is the player's entity.
    static void StartSkidHandler(IAL0_AnimatedSkeleton* skeleton, IAL0_FrameCard* card, IAL0_EventStruct& event,
                                 void* user);
    static void EndSkidHandler(IAL0_AnimatedSkeleton* skeleton, IAL0_FrameCard* card, IAL0_EventStruct& event,
                               void* user);
    // Both handlers on a player's skeleton, and off again.
    static void RegisterSkidHandlers(IAL0_AnimatedSkeleton& skeleton, void* user);
    static void UnregisterSkidHandlers(IAL0_AnimatedSkeleton& skeleton);

    // A slide starts on the entity's joint (the event's parameter less one,
    // the other foot's when the entity plays its clip mirrored); ignored
    // while one is tracked. A joint that is not one of the six of the feet
    // leaves no mark.
    void StartSkid(AiAnimEntity* entity, int32_t joint);
    void EndSkidOf(const AiAnimEntity* entity);
    // The tackle of the player (his player id) ended.
    void EndSkid(int16_t playerId);
    // Once a match frame: the tracked foot's strip and mud.
    void UpdatePitchMarkings();
    void ResetAll();
    // Any replay's start keeps the marks aside; its end puts back those kept
    // at its own start (none kept: the marks stay as they are).
    void SaveDataPreReplay();
    void RestoreDataPostReplay();
    void EraseLastSkid();

    // The joint's world position in centimetres (metres from the entity);
    // replaceable for the tests.
    using JointReader = bool (*)(const AiAnimEntity& entity, int32_t joint, Vector3& out);
    void SetJointReader(JointReader reader) { m_readJoint = reader; }

    bool IsSliding() const { return m_active != 0; }
    int16_t GetSlot() const { return m_slot; }
    int8_t GetParticleIndex() const { return m_particle; }
    float GetWidth() const { return m_width; }
    SkidDecalEntity& Decal() { return *m_decal; }
    SkidMudEntity& Mud() { return *m_mud; }
    int32_t GetStarted() const { return m_started; }
    int32_t GetEnded() const { return m_ended; }

private:
    void ResetRecord();
    bool JointPosition(int32_t joint, Vector3& out) const;

    // The tracked slide.
    AiAnimEntity* m_entity = nullptr;
    int8_t m_particle = -1;
    int32_t m_active = 0;
    float m_width = kResetWidth;
    int16_t m_slot = -1;
    uint8_t m_joint = 0;
    int32_t m_stripStarted = 0;

    std::unique_ptr<SkidMudEntity> m_mud;
    std::unique_ptr<SkidDecalEntity> m_decal;
    bool m_inGraph = false;
    // A backup of the marks was taken for the replay now playing.
    bool m_saved = false;
    JointReader m_readJoint = nullptr;
    int32_t m_started = 0;
    int32_t m_ended = 0;
};
