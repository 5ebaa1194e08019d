#pragma once
// A model carried in a character's hand: in a match each linesman's flag, a
// cloth streamer pinned along its pole edge that follows a hand joint of
// its holder's skeleton every frame. The flag changes hands when the
// holder's animation fires the swap event (131) or when the motion unit
// reports a hand; the hand is recorded for replays (16 bytes a frame). The
// flag's pole mesh is not drawn until the disc has one: only the cloth is.
//
// The two hand mappings run in opposite senses and both are kept: the
// motion unit's hand value 0 takes joint 18 and 1 joint 12; the swap
// event's value (inverted when the holder plays a mirrored animation) takes
// joint 18 when nonzero, else 12.
#include <cstdint>
#include <memory>
#include <vector>

#include "camera/replay/ReplayRecordable.h"
#include "core/Matrix44.h"
#include "scene/entity/ZelEntity.h"

class AiAnimEntity;
class ClothStreamer;
class IAL0_AnimatedSkeleton;
class IAL0_EventStruct;
class IAL0_FrameCard;
class RenderInstance;

namespace MotionUnit {
struct SMotionUnitEvent;
}

class HeldModelEntity : public ZelEntity, public ReplayRecordable {
public:
    // The share of the match's wind a flag in a hand feels.
    static constexpr float kWindShare = 0.15f;
    static constexpr int32_t kPriority = 22;  // the held models' type
    static constexpr int32_t kSwapHandsEvent = 131;
    static constexpr int32_t kFirstHand = 18, kSecondHand = 12;
    static constexpr uint32_t kRecordBytes = 16;
    static constexpr int32_t kFlagPictures = 6;  // "FLAG0.pim" .. "FLAG5.pim"
    static constexpr uint16_t kNodes = 5;          // a 5 x 5 grid
    static constexpr float kNodeSpacing = 0.076f;  // metres
    static constexpr int32_t kLinesmen = 2;

    // The flag of linesman 0 or 1 in the holder's hand (first hand 18),
    // its cloth on the flag picture `picture` (0-5, the caller's draw).
    // Without a holder there is no cloth and the entity is never seen.
    HeldModelEntity(int32_t linesman, const AiAnimEntity* holder, int32_t picture);
    ~HeldModelEntity() override;

    // The flag pictures' cloth shaders, made while the match's shaders load
    // (the flags are made when the linesmen are).
    static void PrepareFlagPictures();

    void Update() override;
    int CullTest(ViewPort& viewport, CameraGraphics& camera) override;
    void SubmitRenderInstances() override;
    void UpdateCachedValues() override;

    void RecordState(uint32_t* record) override;
    void PlaybackState(const uint32_t* previous, const uint32_t* next, float weight, float seconds) override;

    // The swap event's handler on a holder's skeleton (user: the entity).
    static void SwapHandsHandler(IAL0_AnimatedSkeleton* skeleton, IAL0_FrameCard* card, IAL0_EventStruct& event,
                                 void* user);
    // The swap for a hand value, mirrored or not.
    void SwapHands(int32_t hand, bool mirrored);
    // The motion unit's hand report for a holder.
    void OnMotionUnitEvent(const MotionUnit::SMotionUnitEvent& event);
    // Connects the swap handler on every flag's holder and forgets them.
    static void ConnectAnimEvents(HeldModelEntity* const flags[kLinesmen]);
    static void DisconnectAnimEvents();

    // Lays the cloth out again at the flag's place (after a jump).
    void ReInit();
    // Replaces the local offset of a hand (0 joint 18, 1 the other) for the
    // flag or, with `cloth`, for its cloth.
    void SetHandOffset(int32_t hand, const Matrix44& offset, bool cloth = false);

    int32_t GetHandJoint() const { return m_handJoint; }
    // Shown by the last update: a live, posed holder not hidden.
    bool IsVisible() const { return m_visible; }
    int32_t GetLinesman() const { return m_linesman; }
    const Matrix44& GetFlagTransform() const { return m_flag; }
    const Matrix44& GetClothTransform() const { return m_clothPlace; }
    ClothStreamer* GetCloth() const { return m_cloth.get(); }
    const AiAnimEntity* GetHolder() const { return m_holder; }

private:
    // The flag's and the cloth's places from the hand joint's matrix.
    void Place();

    int32_t m_linesman;
    const AiAnimEntity* m_holder;
    int32_t m_handJoint = kFirstHand;
    Matrix44 m_flag, m_clothPlace, m_hand;
    Matrix44 m_offsets[2], m_clothOffsets[2];
    std::unique_ptr<ClothStreamer> m_cloth;
    std::vector<std::unique_ptr<RenderInstance>> m_instances;
    bool m_visible = false;
    bool m_placed = false;
};
