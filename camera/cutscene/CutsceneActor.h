#pragma once
// One character of a cut-scene part: the role it plays, its animation in the
// part's pack, its timed events. Casting binds it to a scene character (a
// match player or official the AI's cut-scene state chooses, or a cut-scene
// person); while the part plays the actor drives that character: placed
// along its animation's root path from the cut-scene's origin, turned by the
// path's heading, the body posed by the animation (mirrored with the part),
// and sets its light, its level of detail and whether it shows. Its curve
// scripts move the face's and hands' expressions along their tracks (the
// face blinking at random), and a look-at animation turns the head on the
// body's pose.
#include <cstdint>
#include <memory>
#include <vector>

#include "anim/curves/AnimCurveScript.h"

#include "camera/cutscene/CutsceneEvents.h"

class AnimEntity;
class AL0_QuatAnimationCard;
class CutsceneClipPlayer;
class IAL0_Animation;
class XmlNode;
struct Vector3;

class Actor {
public:
    enum LightType : int32_t { kDefaultLight = 0, kCrowdLight = 1, kTunnelLight = 2, kFlashLight = 3 };
    // Curve-script slots: the face and the two hands.
    enum Slot : int32_t { kFace = 0, kLeftHand = 1, kRightHand = 2, kSlots = 3 };
    // A curve-script element: the tracks it drives, its slot and the part of
    // the character's skeleton whose curves it plays.
    struct CurveDescriptor {
        const char* element;
        int32_t capacity;
        int32_t slot;
        int32_t partId;
    };
    static const CurveDescriptor kCurveDescriptors[5];
    // The face curves' blink: expression 0, closed at curve time 0.1 s.
    static constexpr int32_t kBlinkExpression = 0;
    static constexpr float kBlinkClosedTime = 0.1f;
    // The blink pulse at t seconds into a blink: up over 1/8 s, down over
    // the next 1/8 s, then open.
    static float BlinkPulse(float t);

    Actor(const XmlNode& element, CutsceneClipPlayer& owner);
    ~Actor();
    Actor(const Actor&) = delete;
    Actor& operator=(const Actor&) = delete;

    // Binds every actor of the part: afresh for a clip's first part, from
    // the manager's slots for a later one.
    static void CastActors(CutsceneClipPlayer& player);
    // Binds actor i; whether a character was found.
    bool CastActor(int32_t index);

    void Start();
    void Update();
    void Stop();

    void Show();
    void Hide();
    void ForceLod(int32_t level);
    void Flash();
    void SetLightType(int32_t type);
    // A timed event of the actor's own or of the master locator.
    void ApplyEvent(int32_t code);

    int32_t GetRole() const { return m_role; }
    int32_t GetCutsceneEntityType() const { return m_entityType; }
    AnimEntity* GetEntity() const { return m_entity; }
    int32_t GetLightType() const { return m_lightType; }
    int32_t GetActorSlot() const { return m_actorSlot; }
    bool HasAnimation() const { return m_animation != nullptr; }
    bool HasCurveScript(int32_t slot) const { return m_curves[slot].descriptor != nullptr; }
    // The descriptor a slot plays (the later element of a hand wins); null
    // without a script.
    const CurveDescriptor* GetCurveDescriptor(int32_t slot) const { return m_curves[slot].descriptor; }
    const AnimCurveScript& GetCurveScript(int32_t slot) const { return m_curves[slot].script; }
    bool HasLookAt() const { return m_lookAtCard != nullptr; }
    // The look-at joint's turn at the part's current frame (a quaternion,
    // mirrored with the part); identity without a look-at.
    Vector3 LookAtRotation() const;
    bool IsStarted() const { return m_started; }

private:
    void ApplyEvents(int32_t frame);
    void Place();
    // The scripts move their parts' expressions a frame on; the face blinks.
    void PlayCurves();
    // The part's current frame as time into the actor's animation.
    float AnimationSeconds() const;

    CutsceneClipPlayer& m_owner;
    std::vector<CutsceneTimedEvent> m_events;
    AnimEntity* m_entity = nullptr;
    IAL0_Animation* m_animation = nullptr;
    AL0_QuatAnimationCard* m_card = nullptr;
    IAL0_Animation* m_lookAtAnimation = nullptr;
    AL0_QuatAnimationCard* m_lookAtCard = nullptr;
    struct Curve {
        const CurveDescriptor* descriptor = nullptr;
        AnimCurveScript script;
    };
    Curve m_curves[kSlots];
    int32_t m_role = 0;
    int32_t m_entityType = -1;
    int32_t m_lightType = kDefaultLight;
    int32_t m_actorSlot = -1;
    bool m_started = false;
    bool m_updated = false;
};
