/*
 * Runs one supporter's animation: picks a clip, fades it in over the last one and hands the result
 * to the skeleton. SetState moves the current card into the previous slot and starts a new one;
 * Advance moves time and fade on and poses the skeleton; TestAnimationEnd reads what Advance left
 * on the card and asks SetState for the next general clip. A card in the previous slot means a
 * fade is running, and no new clip starts until Advance has cleared it. RecordState and PlayState
 * carry the same fields to and from a record.
 */
#include "scene/crowd/CrowdPersonEntity.h"

#include <cmath>
#include <cstring>

#include "anim/layer/AnimPack.h"
#include "anim/layer/AnimatedSkeleton.h"
#include "anim/layer/FrameCard.h"
#include "anim/layer/QuatAnimationCard.h"
#include "core/MathUtil.h"
#include "core/VuProgramManager.h"
#include "scene/crowd/CrowdAnimTable.h"
#include "platform/ByteOrder.h"

namespace {

// Every person stands in the row along x facing +z, where the crowd camera
// films the row from.
constexpr float kHeading = 0.0f;

bool Loops(const CrowdAnim* anim) { return anim != nullptr && anim->animation != nullptr && anim->animation->loopFlag != 0; }

}  // namespace

CrowdPersonEntity::CrowdPersonEntity(int32_t group, int32_t index, int32_t side, const XmlNode* description,
                                     SkeletonHierarchy* hierarchy, float xCm)
    : AnimEntity(description, hierarchy), m_group(group), m_index(index), m_side(side), m_xCm(xCm) {
    // Never culled: the crowd manager gives him his level when it films
    // him, always counted.
    SetMinimumLodLevel(0);
    SetVisible(true);
    // Without the pool m_pBlend stays null: the person still animates, but GetSkeletonCard then
    // gives the new card at once instead of a blend.
    if (IAL0_BlendCard::g_Pool != nullptr) {
        m_pBlend = new IAL0_BlendCard(0.0f);
        m_pBlend->weight = 0.0f;
    }
    if (IAL0_AnimatedSkeleton* s = GetSkeleton()) {
        Matrix44& world = s->worldMatrix;
        const float c = std::cos(kHeading), n = std::sin(kHeading), k = GetScale();
        world.SetRow(0, {c, 0.0f, -n, 0.0f});
        world.SetRow(1, {0.0f, 1.0f, 0.0f, 0.0f});
        world.SetRow(2, {n, 0.0f, c, 0.0f});
        // The position is brought to the skeleton's scale while the rotation rows stay unscaled:
        // at a scale of 100, 50 cm becomes 5000.
        world.SetRow(3, {xCm * k, 0.0f, 0.0f, 1.0f});
    }
}

CrowdPersonEntity::~CrowdPersonEntity() {
    // The skeleton lets go first, since the card or blend it points to is deleted next.
    if (IAL0_AnimatedSkeleton* s = GetSkeleton()) s->SetCard(nullptr);
    ReleaseCards();
    if (m_pBlend != nullptr && IAL0_BlendCard::g_Pool != nullptr) delete m_pBlend;
}

void CrowdPersonEntity::ReleaseCards() {
    // The pools may have gone with the program before the crowd.
    const bool live = AL0_QuatAnimationCard::g_Pool != nullptr;
    if (m_pBlend != nullptr) m_pBlend->childA = m_pBlend->childB = nullptr;
    // With the pool gone the cards are not deleted, but the pointers are still cleared below.
    if (live) {
        delete m_pCurrent;
        delete m_pPrevious;
    }
    m_pCurrent = m_pPrevious = nullptr;
    m_pCurrentAnim = m_pPreviousAnim = nullptr;
    m_fade = 0.0f;
}

AL0_QuatAnimationCard* CrowdPersonEntity::StartCard(const CrowdAnim* anim, float timeMs) {
    if (AL0_QuatAnimationCard::g_Pool == nullptr) return nullptr;
    // A scale of 0 or less is replaced by 100.
    AL0_QuatAnimationCard* card = AL0_QuatAnimationCard::Create(anim->animation, GetScale() > 0.0f ? GetScale() : 100.0f);
    card->mirrored = anim->mirrored;
    if (timeMs != 0.0f) card->SetParameter(0, timeMs);
    return card;
}

IAL0_FrameCard* CrowdPersonEntity::GetSkeletonCard() const {
    if (m_pPrevious != nullptr && m_pBlend != nullptr) return m_pBlend;
    return m_pCurrent;
}

float CrowdPersonEntity::GetTime() const { return m_pCurrent != nullptr ? m_pCurrent->time : 0.0f; }

bool CrowdPersonEntity::SetState(const CrowdAnimTable& table, int32_t category, int32_t level1, int32_t level2) {
    // There are only two card slots: a third clip now would overwrite m_pPrevious and lose its
    // card.
    if (m_pPrevious != nullptr) return false;
    const int32_t row = table.ChooseState(m_pCurrentAnim, category, level1, level2);
    if (row < 0) return false;
    const CrowdAnimState& state = table.State(row);
    if (state.animations.empty()) return false;
    const CrowdAnim* anim = state.animations[MathUtil::IntFastRand(unsigned(state.animations.size()))];
    // The card is made before any field changes, so a failure here leaves the running clip and its
    // counts as they were.
    AL0_QuatAnimationCard* card = StartCard(anim, 0.0f);
    if (card == nullptr) return false;
    m_state = uint8_t(row);
    m_pPrevious = m_pCurrent;
    m_pPreviousAnim = m_pCurrentAnim;
    m_pCurrent = card;
    m_pCurrentAnim = anim;
    m_playCount = 0;
    // The clip's own frequency comes first: 4 gives a target of 1 to 4. Otherwise a looping clip
    // gets 1 to 3 when general, 10 to 14 for a celebration or chant and 0 to 2 for the rest.
    // TestAnimationEnd uses the target for looping clips only.
    if (anim->frequency > 0) {
        m_repeatTarget = uint8_t(1 + MathUtil::IntFastRand(anim->frequency));
    } else if (Loops(anim)) {
        if (category == CrowdAnimTable::kGeneral)
            m_repeatTarget = uint8_t(1 + MathUtil::IntFastRand(3));
        else if (category == CrowdAnimTable::kCelebration || category == CrowdAnimTable::kChant)
            m_repeatTarget = uint8_t(10 + MathUtil::IntFastRand(5));
        else
            m_repeatTarget = uint8_t(MathUtil::IntFastRand(3));
    } else {
        m_repeatTarget = kNone;
    }
    m_fade = 0.0f;
    if (m_pPrevious != nullptr) {
        if (m_pBlend != nullptr) {
            // The weight follows m_fade from 0, the outgoing card A, towards 1, the new card B.
            m_pBlend->childA = m_pPrevious;
            m_pBlend->childB = m_pCurrent;
            m_pBlend->weight = 0.0f;
        }
    }
    if (IAL0_AnimatedSkeleton* s = GetSkeleton()) s->SetCard(GetSkeletonCard());
    return true;
}

bool CrowdPersonEntity::Advance(float dtMs) {
    if (m_pCurrent == nullptr) return false;
    // Only the current card's time moves on here; the outgoing one keeps the time it had when the
    // fade began.
    m_pCurrent->Advance(dtMs);
    const bool finished = !Loops(m_pCurrentAnim) && (m_pCurrent->status & AL0_QuatAnimationCard::kClamped) != 0 &&
                          m_pCurrent->time >= m_pCurrent->GetDuration();
    if (finished) {
        // No card follows: the person stands without an animation.
        if (IAL0_AnimatedSkeleton* s = GetSkeleton()) s->SetCard(nullptr);
        ReleaseCards();
        m_state = kNone;
        return false;
    }
    if (m_pPrevious != nullptr) {
        // A step of 40 ms adds 0.133, so the fade ends on the eighth step, at 1.067.
        m_fade += dtMs / (kFadeSeconds * 1000.0f);
        if (m_fade >= 1.0f) {
            // The blend drops its children before the card is deleted; PoseSkeleton below then
            // moves the skeleton from the blend to the current card.
            if (m_pBlend != nullptr) m_pBlend->childA = m_pBlend->childB = nullptr;
            delete m_pPrevious;
            m_pPrevious = nullptr;
            m_pPreviousAnim = nullptr;
            m_fade = 0.0f;
        } else if (m_pBlend != nullptr) {
            m_pBlend->weight = m_fade;
        }
    }
    PoseSkeleton();
    return true;
}

void CrowdPersonEntity::PoseSkeleton() {
    IAL0_AnimatedSkeleton* s = GetSkeleton();
    if (s == nullptr) return;
    // Cards are sampled by the vector unit's pose program: without it the
    // skeleton keeps its bind pose.
    IAL0_FrameCard* card = m_pCurrentAnim != nullptr && m_pCurrentAnim->animation != nullptr ? GetSkeletonCard() : nullptr;
    if (gVu0SinglePrograms[0] == nullptr) card = nullptr;
    s->SetCard(card);
    s->Evaluate(IAL0_AnimatedSkeleton::kLocalPose | IAL0_AnimatedSkeleton::kWorldJoints, false);
    UpdateSkeletonParts();
}

bool CrowdPersonEntity::TestAnimationEnd(const CrowdAnimTable& table, int32_t level1, int32_t level2) {
    if (m_pCurrent == nullptr || m_pPrevious != nullptr) return false;
    if (Loops(m_pCurrentAnim)) {
        // The wrapped flag is read but not cleared here, so call this once after each Advance or
        // one wrap may count twice. Wraps during a fade are not counted. With a target of 2 the
        // clip changes at the third counted wrap.
        if (m_pCurrent->status & AL0_QuatAnimationCard::kWrapped) ++m_playCount;
        if (m_repeatTarget == kNone) m_repeatTarget = uint8_t(1 + MathUtil::IntFastRand(3));
        if (m_playCount <= m_repeatTarget) return false;
    } else if (m_pCurrent->GetDuration() - m_pCurrent->time > kEndMarginMs) {
        // A clip of 2000 ms is kept until its time reaches 1700 ms.
        return false;
    }
    // When no state can be started the old clip plays on and the next call tries again.
    return SetState(table, CrowdAnimTable::kGeneral, level1, level2);
}

void CrowdPersonEntity::RecordState(uint8_t* r) const {
    std::memset(r, 0, kRecordBytes);
    platform::WriteF32LE(r + 0, GetTime());
    platform::WriteF32LE(r + 4, m_pPrevious != nullptr ? m_fade : 0.0f);
    platform::WriteU16LE(r + 8, uint16_t(m_pCurrentAnim != nullptr ? m_pCurrentAnim->index + 1 : 0));
    platform::WriteU16LE(r + 10, uint16_t(m_pPreviousAnim != nullptr && m_pPrevious != nullptr ? m_pPreviousAnim->index + 1 : 0));
    r[12] = m_state;
    r[13] = m_playCount;
    r[14] = m_repeatTarget;
}

void CrowdPersonEntity::RecordLive(uint8_t* record) {
    RecordState(m_lastLive);
    std::memcpy(record, m_lastLive, kRecordBytes);
}

void CrowdPersonEntity::PlayState(const CrowdAnimTable& table, const uint8_t* r) {
    const CrowdAnim* current = table.Anim(int32_t(platform::ReadU16LE(r + 8)) - 1);
    const CrowdAnim* previous = table.Anim(int32_t(platform::ReadU16LE(r + 10)) - 1);
    const float time = platform::ReadF32LE(r + 0);
    float fade = platform::ReadF32LE(r + 4);
    // Written as a negated range test so that NaN also becomes 0.
    if (!(fade >= 0.0f && fade < 1.0f)) fade = 0.0f;
    if (current == nullptr) {
        if (IAL0_AnimatedSkeleton* s = GetSkeleton()) s->SetCard(nullptr);
        ReleaseCards();
        m_state = kNone;
        return;
    }
    // A card already playing this animation is kept and only has its time set, so replaying
    // successive records doesn't build a new card for each.
    if (current != m_pCurrentAnim || m_pCurrent == nullptr) {
        delete m_pCurrent;
        m_pCurrent = StartCard(current, 0.0f);
        m_pCurrentAnim = m_pCurrent != nullptr ? current : nullptr;
    }
    // The second test covers an animation that matches but has no card. With no previous animation
    // on either side nothing is done.
    if (previous != m_pPreviousAnim || (previous != nullptr && m_pPrevious == nullptr)) {
        if (m_pBlend != nullptr) m_pBlend->childA = m_pBlend->childB = nullptr;
        delete m_pPrevious;
        m_pPrevious = previous != nullptr ? StartCard(previous, 0.0f) : nullptr;
        m_pPreviousAnim = m_pPrevious != nullptr ? previous : nullptr;
    }
    if (m_pCurrent != nullptr) m_pCurrent->SetParameter(0, time);
    m_fade = m_pPrevious != nullptr ? fade : 0.0f;
    if (m_pBlend != nullptr) {
        m_pBlend->childA = m_pPrevious != nullptr ? m_pPrevious : nullptr;
        m_pBlend->childB = m_pPrevious != nullptr ? m_pCurrent : nullptr;
        m_pBlend->weight = m_fade;
    }
    // A row the table doesn't have becomes kNone, so m_state never names a missing state.
    m_state = r[12] < table.Rows() ? r[12] : kNone;
    m_playCount = r[13];
    m_repeatTarget = r[14];
    if (IAL0_AnimatedSkeleton* s = GetSkeleton()) s->SetCard(GetSkeletonCard());
}
