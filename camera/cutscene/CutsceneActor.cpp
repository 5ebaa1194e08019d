/*
 * Casts the characters of a cut-scene part and drives them frame by frame. CastActors binds the
 * part's actors to scene characters first; Start then reveals and poses a bound character, Update
 * moves it on, and Stop releases and hides it. The body's motion and the timed events both follow
 * the owner's current frame. What has to last from one part to the next, namely the character, its
 * light and its blink timer, is kept in the manager's actor slots. An actor left without a
 * character does nothing in Start, Update and Stop.
 */
#include "camera/cutscene/CutsceneActor.h"

#include <cmath>

#include "anim/curves/AnimCurvePlayer.h"
#include "anim/layer/AnimPack.h"
#include "anim/layer/JointTransform.h"
#include "anim/layer/QuatAnimationCard.h"
#include "camera/CutsceneManager.h"
#include "camera/cutscene/CutsceneClipPlayer.h"
#include "camera/cutscene/CutsceneRoles.h"
#include "camera/cutscene/CutsceneWorld.h"
#include "core/MathUtil.h"
#include "core/Xml.h"
#include "platform/ByteOrder.h"

// A later element of a slot wins.
const Actor::CurveDescriptor Actor::kCurveDescriptors[5] = {{"FACESCRIPT", 17, Actor::kFace, 6},
                                                            {"LEFTHANDMIDSCRIPT", 4, Actor::kLeftHand, 1},
                                                            {"LEFTHANDHIGHSCRIPT", 12, Actor::kLeftHand, 0},
                                                            {"RIGHTHANDMIDSCRIPT", 4, Actor::kRightHand, 4},
                                                            {"RIGHTHANDHIGHSCRIPT", 12, Actor::kRightHand, 3}};

namespace {

// An animation of the owner's pack by name, or null.
IAL0_Animation* LoadAnimation(const CutsceneClipPlayer& owner, const char* name) {
    if (owner.GetPack() == nullptr || name == nullptr) return nullptr;
    IAL0_Animation* animation = IAL0_Animation::Allocate();
    // On success the caller owns the animation; the actor frees it in its destructor. A failed
    // load frees the allocation here, so callers only have null to test for.
    if (AnimPack::LoadAnimationByName(*owner.GetPack(), animation, name)) return animation;
    IAL0_Animation::Free(animation);
    return nullptr;
}

// A script's value block (a byte count, then the little-endian words) as
// words; none for a block too short for its count.
std::vector<uint32_t> ScriptWords(const XmlNode& element) {
    std::vector<uint32_t> words;
    const auto* block = static_cast<const uint8_t*>(element.NodeBlobValue());
    if (block == nullptr) return words;
    const uint32_t bytes = platform::ReadU32LE(block);
    // The count is in bytes and the division rounds down: a count of 10 gives two words and the
    // last two bytes are dropped. The words start four bytes into the block, after the count
    // itself.
    words.resize(bytes / 4);
    for (size_t i = 0; i < words.size(); ++i) words[i] = platform::ReadU32LE(block + 4 + 4 * i);
    return words;
}

}  // namespace

float Actor::BlinkPulse(float t) {
    if (t < 0.0f) return 0.0f;
    if (t < 0.125f) return 8.0f * t;
    if (t <= 0.25f) return 1.0f - 8.0f * (t - 0.125f);
    return 0.0f;
}

// Reads what the element describes but touches no character yet. The owner must already have its
// pack, since both animations are looked up in it by name, and its manager's frame rate, which
// sets the step of the curve scripts.
Actor::Actor(const XmlNode& element, CutsceneClipPlayer& owner) : m_owner(owner) {
    if (const XmlNode* type = element.SelectSingleNode("TYPE")) m_role = CutsceneRoles::Find(type->NodeValue());
    if (const XmlNode* name = element.SelectSingleNode("ANIMATIONNAME")) m_animation = LoadAnimation(owner, name->NodeValue());
    CutsceneTimedEvent::Read(element.SelectSingleNode("SCRIPT"), m_events);
    // The look-at: one joint whose turn the head takes on the body's pose.
    if (const XmlNode* name = element.SelectSingleNode("LOOKATANIM")) {
        m_lookAtAnimation = LoadAnimation(owner, name->NodeValue());
        if (m_lookAtAnimation) m_lookAtCard = AL0_QuatAnimationCard::Create(m_lookAtAnimation, 1.0f);
    }
    const float secondsPerFrame = 1.0f / float(owner.GetManager().GetFramesPerSecond());
    // The table lists a hand's MID element before its HIGH one and both share a slot, so when an
    // element has both, the second Init and SetScript replace the first. The descriptor is
    // replaced along with the script, because capacity and part differ between the two.
    for (const CurveDescriptor& descriptor : kCurveDescriptors) {
        const XmlNode* script = element.SelectSingleNode(descriptor.element);
        if (script == nullptr) continue;
        Curve& curve = m_curves[descriptor.slot];
        curve.script.Init(descriptor.capacity, secondsPerFrame);
        const std::vector<uint32_t> words = ScriptWords(*script);
        // A script whose points run past its block plays nothing.
        curve.descriptor = curve.script.SetScript(words.data(), words.size()) ? &descriptor : nullptr;
    }
}

Actor::~Actor() {
    // Stop comes first because it hands m_card to the world for release. The cards go next, and
    // the animations they were created from last.
    Stop();
    if (m_card) delete m_card;
    if (m_lookAtCard) delete m_lookAtCard;
    if (m_animation) IAL0_Animation::Free(m_animation);
    if (m_lookAtAnimation) IAL0_Animation::Free(m_lookAtAnimation);
}

void Actor::CastActors(CutsceneClipPlayer& player) {
    CutsceneManager& manager = player.GetManager();
    const auto& actors = player.GetActors();
    // Only the clip's first part chooses characters. It empties the world's cast and the slots
    // beforehand, so nothing of an earlier clip is picked up. Actors past the last slot stay
    // unbound.
    if (player.GetPartNumber() == 0) {
        manager.GetWorld().ClearCutsceneActors();
        manager.ClearActorSlots();
        for (size_t i = 0; i < actors.size() && i < size_t(CutsceneManager::kActorSlots); ++i) {
            actors[i]->CastActor(int32_t(i));
            manager.Slot(int32_t(i)).entity = actors[i]->m_entity;
        }
        return;
    }
    // The same characters go on across the parts of one clip.
    for (size_t i = 0; i < actors.size() && i < size_t(CutsceneManager::kActorSlots); ++i) {
        Actor& actor = *actors[i];
        // Slots are matched by position alone: actor 2 of this part takes over the character that
        // actor 2 of the first part was cast with, so the parts of a clip must list their actors
        // in the same order.
        const CutsceneManager::ActorSlot& slot = manager.Slot(int32_t(i));
        actor.m_actorSlot = int32_t(i);
        actor.m_entity = slot.entity;
        // The light carries over too, so that a flash light still on at the cut is recognised by
        // Update and switched back to the default.
        if (slot.entity) actor.m_lightType = slot.lightType;
    }
}

bool Actor::CastActor(int32_t index) {
    CutsceneManager& manager = m_owner.GetManager();
    CutsceneWorld& world = manager.GetWorld();
    // The timer is drawn per slot at casting, so the characters do not blink in step. A draw below
    // zero is replaced at the first PlayCurves.
    manager.Slot(index).blinkTimer = MathUtil::FastGaussRand(3.0f, 2.0f);
    m_actorSlot = index;
    m_entity = nullptr;
    int32_t team = 0;
    // The counters come from the owner rather than from this actor, so they are common to the
    // part's cast. The team is filled in but not needed here.
    int32_t type = CutsceneRoles::GetCutsceneEntityType(world, m_role, m_owner.GetFeaturedChoice(),
                                                        m_owner.Counters(), team);
    // No cut-scene entity type for the role: match characters and officials are bound directly to
    // their entity, while the remaining cases only find a type and leave the lookup to the end.
    if (type < 0) {
        if (CutsceneRoles::IsMatchCharacterRole(m_role)) {
            m_entity = world.SelectCutsceneActorEntity(m_role);
        } else if (m_role == CutsceneRoles::kReferee) {
            m_entity = world.OfficialEntity(0);
        } else if (m_role == 60) {
            m_entity = world.OfficialEntity(1);
        } else if (m_role == 61 || m_role == CutsceneRoles::kFourthOfficial) {
            m_entity = world.OfficialEntity(2);
        } else if (m_role >= 68 && m_role <= 79) {
            // Twelve consecutive roles map onto types 23 to 34; role 70, for example, gives 23 + 2
            // = 25.
            type = 23 + (m_role - 68);
        } else if (m_role == CutsceneRoles::kSubOffGoalie || m_role == CutsceneRoles::kSubOnForInjured) {
            type = world.SubstitutionEntityType(m_role);
        } else if (m_role == CutsceneRoles::kTrophyPresenter) {
            type = 22;
        }
    }
    // m_entityType is set only on this path. Characters bound directly above keep -1.
    if (type >= 0) {
        m_entityType = type;
        m_entity = world.GetCutsceneEntity(type);
    }
    return m_entity != nullptr;
}

void Actor::Start() {
    if (m_entity == nullptr) return;
    CutsceneWorld& world = m_owner.GetManager().GetWorld();
    world.SetCharacterAiState(m_entity, 1);
    world.SetCharacterHidden(m_entity, false);
    if (m_animation) {
        // The card is made at the first start and kept until the destructor, so a restart reuses
        // it and only refreshes the mirroring and the time.
        if (m_card == nullptr) m_card = AL0_QuatAnimationCard::Create(m_animation, 1.0f);
        // A mirrored part plays the body's motion mirrored too.
        m_card->mirrored = m_owner.IsMirrored() ? 1 : 0;
        m_card->SetParameter(0, AnimationSeconds() * 1000.0f);
    }
    if (m_lookAtCard) m_lookAtCard->mirrored = m_owner.IsMirrored() ? 1 : 0;
    // Events of the starting frame are applied after the character is unhidden, so a hide event on
    // that frame takes effect.
    ApplyEvents(m_owner.GetCurrentFrame());
    // Posed at once: the frame drawn before the part's first step shows the
    // character where the part has him, not where the match left him.
    Place();
    // Stop acts only when this is set, which keeps it from releasing a character that this actor
    // never started.
    m_started = true;
}

Vector3 Actor::LookAtRotation() const {
    if (m_lookAtCard == nullptr || m_lookAtAnimation == nullptr) return Vector3(0.0f, 0.0f, 0.0f, 1.0f);
    float frame = AnimationSeconds() * m_lookAtAnimation->framesPerSecond;
    const float last = m_lookAtAnimation->frameCount > 0 ? float(m_lookAtAnimation->frameCount - 1) : 0.0f;
    // A part longer than the look-at holds its last frame. With 40 frames the highest index is 39;
    // an empty animation samples frame 0.
    if (frame > last) frame = last;
    Vector3 q = m_lookAtCard->SampleRoot(frame).rotation;
    // Mirrored across x: the turns about y and z go the other way.
    if (m_owner.IsMirrored()) q = Vector3(q.x, -q.y, -q.z, q.w);
    return q;
}

void Actor::PlayCurves() {
    CutsceneManager& manager = m_owner.GetManager();
    if (manager.GetState() == CutsceneManager::kStopped) return;
    CutsceneWorld& world = manager.GetWorld();
    for (Curve& curve : m_curves) {
        if (curve.descriptor == nullptr) continue;
        AnimCurvePlayer* player = world.CharacterCurvePlayer(m_entity, curve.descriptor->partId);
        if (player == nullptr) continue;
        // The script plays before the blink is set, so on the face the blink has the last word on
        // its expression.
        curve.script.Play(*player);
        if (curve.descriptor->slot != kFace || m_actorSlot < 0) continue;
        // The eyelids: a blink at random intervals (at least half a second).
        CutsceneManager::ActorSlot& slot = manager.Slot(m_actorSlot);
        slot.blinkTimer -= 1.0f / float(manager.GetFramesPerSecond());
        if (slot.blinkTimer < 0.0f) {
            slot.blinkTimer = MathUtil::FastGaussRand(3.0f, 2.0f);
            // Half a second is more than the quarter second of the pulse, so the eyes stay open
            // for a while after a new draw. With the timer at 0.5, t is -0.25 and the pulse 0.
            if (slot.blinkTimer < 0.5f) slot.blinkTimer = 0.5f;
        }
        // The pulse runs over the timer's last quarter second.
        const float t = 0.25f - slot.blinkTimer;
        if (player->GetExpressionCount() > kBlinkExpression)
            player->SetTime(kBlinkExpression, kBlinkClosedTime * BlinkPulse(t));
    }
}

// Without an animation the character stands on the cut-scene's origin with heading 0, and the
// world gets a null card.
void Actor::Place() {
    CutsceneManager& manager = m_owner.GetManager();
    Vector3 position = manager.GetCurrentOrigin();
    float heading = 0.0f;
    if (m_card && m_animation) {
        // The animation's own frame at this part frame: the part runs at the
        // video mode's rate, the animation at its own.
        const float seconds = AnimationSeconds();
        m_card->SetParameter(0, seconds * 1000.0f);
        // At 25 part frames a second, part frame 30 is 1.2 s, which is frame 36 of an animation
        // running at 30. Past the end the last frame's root is held, so the character stays where
        // the path ends.
        float frame = seconds * m_animation->framesPerSecond;
        const float last = m_animation->frameCount > 0 ? float(m_animation->frameCount - 1) : 0.0f;
        if (frame > last) frame = last;
        const JointTransform root = m_card->SampleRoot(frame);
        // The root path is in skeleton units (1/10000 m); the scene in
        // centimetres.
        constexpr float kCentimetresPerUnit = 0.01f;
        float x = root.translation.x * kCentimetresPerUnit;
        heading = JointTransform::GetYaw(root);
        if (m_owner.IsMirrored()) {
            // The flip comes before the origin is added: the path is mirrored about the
            // cut-scene's own origin, not about the middle of the scene. Height and z stay as they
            // are.
            x = -x;
            heading = -heading;
        }
        position.x += x;
        position.y += root.translation.y * kCentimetresPerUnit;
        position.z += root.translation.z * kCentimetresPerUnit;
    }
    manager.GetWorld().PlaceCharacter(m_entity, position, heading, m_card);
}

float Actor::AnimationSeconds() const {
    return float(m_owner.GetCurrentFrame()) / float(m_owner.GetManager().GetFramesPerSecond());
}

void Actor::Update() {
    if (m_entity == nullptr) return;
    CutsceneManager& manager = m_owner.GetManager();
    CutsceneWorld& world = manager.GetWorld();
    CutsceneManager::ActorSlot& slot = manager.Slot(m_actorSlot);
    if (slot.flashFrames > 0) {
        const int32_t set = manager.GetCurrentFlashSet();
        world.SetCharacterLight(m_entity, set < 0 ? kDefaultLight : kFlashLight + set);
        // The plain flash value is remembered whichever flash set is showing, even none, so the
        // branch below can tell that a flash has just ended and restore the default light.
        m_lightType = kFlashLight;
        --slot.flashFrames;
    } else if (m_lightType == kFlashLight) {
        world.SetCharacterLight(m_entity, kDefaultLight);
        m_lightType = kDefaultLight;
    }
    slot.lightType = int16_t(m_lightType);
    // The expressions are set before the pose: placing the character plays
    // its parts' curves.
    PlayCurves();
    Place();
    // The head turn goes on top of the body's pose, so it has to follow Place.
    if (m_lookAtCard) world.TurnCharacterHead(m_entity, LookAtRotation());
    ApplyEvents(m_owner.GetCurrentFrame());
    m_updated = true;
}

void Actor::Stop() {
    if (m_entity == nullptr || !m_started) return;
    CutsceneManager& manager = m_owner.GetManager();
    CutsceneWorld& world = manager.GetWorld();
    // The substitutes' roles end in state 2 when sent off and 0 otherwise. While officials are on
    // the pitch, the four roles tested below keep their state.
    if (m_role >= 68 && m_role <= 79) {
        world.SetCharacterAiState(m_entity, world.IsSubstituteSentOff(m_entityType) ? 2 : 0);
    } else if (!world.OfficialsOnPitch()) {
        world.SetCharacterAiState(m_entity, 0);
    } else if (m_role != 59 && m_role != 60 && m_role != 61 && m_role != CutsceneRoles::kFourthOfficial) {
        world.SetCharacterAiState(m_entity, 0);
    }
    world.ReleaseCharacter(m_entity, m_card);
    // A flash cut off by the end of the part must not run on in the next one, which shares the
    // slot.
    if (m_actorSlot >= 0) manager.Slot(m_actorSlot).flashFrames = 0;
    world.SetCharacterHidden(m_entity, true);
    m_started = false;
}

void Actor::Show() {
    if (m_entity) m_owner.GetManager().GetWorld().SetCharacterHidden(m_entity, false);
}

void Actor::Hide() {
    if (m_entity) m_owner.GetManager().GetWorld().SetCharacterHidden(m_entity, true);
}

void Actor::ForceLod(int32_t level) {
    if (m_entity) m_owner.GetManager().GetWorld().ForceCharacterLod(m_entity, level);
}

void Actor::Flash() {
    if (m_entity == nullptr || m_actorSlot < 0) return;
    // Update takes one off per call, so at 25 frames a second the 50 frames last two seconds.
    m_owner.GetManager().Slot(m_actorSlot).flashFrames = int16_t(2 * m_owner.GetManager().GetFramesPerSecond());
}

// Takes effect at once, and the next Update copies it to the slot. The flash light set this way
// lasts only until that Update unless Flash is running as well.
void Actor::SetLightType(int32_t type) {
    if (m_entity == nullptr) return;
    m_lightType = type;
    m_owner.GetManager().GetWorld().SetCharacterLight(m_entity, type);
}

// The detail and flash events also show the character, so a script needs no separate show event
// with them. Unknown codes are ignored.
void Actor::ApplyEvent(int32_t code) {
    switch (code) {
        case CutsceneTimedEvent::kShow: Show(); break;
        case CutsceneTimedEvent::kHide: Hide(); break;
        case CutsceneTimedEvent::kForceMaxLod:
            ForceLod(0);
            Show();
            break;
        case CutsceneTimedEvent::kUseNormalLod:
            ForceLod(-1);
            Show();
            break;
        case CutsceneTimedEvent::kForceMidLod:
            // Level 1 exists only when the character has at least two levels.
            if (m_entity && m_owner.GetManager().GetWorld().CharacterLodLevels(m_entity) > 1) ForceLod(1);
            Show();
            break;
        case CutsceneTimedEvent::kFlashLighting:
            Flash();
            Show();
            break;
        default: break;
    }
}

void Actor::ApplyEvents(int32_t frame) {
    for (const CutsceneTimedEvent& event : m_events)
        if (event.frame == frame) {
            if (CutsceneTimedEvent::IsMatchEvent(event.code)) m_owner.GetManager().ApplyMatchEvent(event.code);
            ApplyEvent(event.code);
        }
}
