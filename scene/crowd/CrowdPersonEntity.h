#pragma once
// One of the sixteen animated supporters (eight a side) from whom the crowd
// pictures are drawn: an animated entity on the crowd skeleton standing in
// the row in front of the crowd camera, dressed at random for the weather
// and its ethnic group (CrowdAppearance), playing the crowd clips that the
// crowd manager chooses, cross-fading from one to the next over 0.3 s, and
// recording its animation for replays.
//
// The person record (16 bytes; our own layout: the time and fade, then the
// animations as 16-bit indices into the animation table, not pointers):
//   0  float   the current card's time, ms (0 with none)
//   4  float   the fade position, 0-1 (0 when not fading)
//   8  uint16  the current animation's index + 1 (0: none)
//   10 uint16  the previous animation's index + 1 while fading (0: none)
//   12 uint8   the state's row (255: none), 13 the play count,
//   14 uint8   the repeat target (255: none), 15 zero
#include <cstdint>
#include "core/Vector3.h"
#include "scene/character/AnimEntity.h"
#include "scene/crowd/CrowdAppearance.h"

class AL0_QuatAnimationCard;
class CrowdAnimTable;
class IAL0_BlendCard;
class IAL0_FrameCard;
struct CrowdAnim;

class CrowdPersonEntity : public AnimEntity {
public:
    static constexpr int kRecordBytes = 16;
    static constexpr float kFadeSeconds = 0.3f;
    static constexpr float kEndMarginMs = 300.0f;
    static constexpr uint8_t kNone = 255;

    // Person `index` (0-7) of a side, of ethnic group `group`, built from the
    // crowd description's ANIM_ENTITY on its hierarchy (none: no skeleton,
    // the animation still runs), standing at `xCm` in the row.
    CrowdPersonEntity(int32_t group, int32_t index, int32_t side, const XmlNode* description,
                      SkeletonHierarchy* hierarchy, float xCm);
    ~CrowdPersonEntity() override;

    // The state chosen for the category and levels (CrowdAnimTable), with
    // one of its animations at random: nothing while a cross-fade runs, or
    // when no state is a candidate. True when a new animation started.
    bool SetState(const CrowdAnimTable& table, int32_t category, int32_t level1, int32_t level2);
    // The current card moves on by dtMs (the manager gives twice the frame
    // time: each side plays every second frame), a running fade by its part
    // of 0.3 s; then the skeleton is posed. False when the person has no
    // animation (left).
    bool Advance(float dtMs);
    // Whether the animation has run its course (looping: the play count
    // passed the repeat target; once: less than 300 ms left): then a new
    // general state at the levels given. True when it changed.
    bool TestAnimationEnd(const CrowdAnimTable& table, int32_t level1, int32_t level2);

    void RecordState(uint8_t* record) const;
    // Puts the record's animation, time and fade back (a new card when the
    // animation differs). A record naming no animation of the table clears.
    void PlayState(const CrowdAnimTable& table, const uint8_t* record);
    // Live: the record is also kept as the last live one ...
    void RecordLive(uint8_t* record);
    // ... which a replay's end puts back.
    void RestoreState(const CrowdAnimTable& table) { PlayState(table, m_lastLive); }

    int32_t GetSide() const { return m_side; }
    // Where it stands in the row in front of the crowd camera, cm.
    float GetRowXCm() const { return m_xCm; }
    int32_t GetIndex() const { return m_index; }
    int32_t GetEthnicGroup() const { return m_group; }
    uint8_t GetState() const { return m_state; }
    uint8_t GetPlayCount() const { return m_playCount; }
    uint8_t GetRepeatTarget() const { return m_repeatTarget; }
    const CrowdAnim* GetAnim() const { return m_pCurrentAnim; }
    const CrowdAnim* GetPreviousAnim() const { return m_pPreviousAnim; }
    bool IsFading() const { return m_pPrevious != nullptr; }
    float GetFade() const { return m_fade; }
    float GetTime() const;
    // What the skeleton plays: the blend while fading, else the current card.
    IAL0_FrameCard* GetSkeletonCard() const;

    // Dressed at random from the clothing document (none: nothing worn) for
    // the weather (0 clear, 1 overcast, 2 rain, 3 snow).
    void Dress(const XmlNode* clothing, int32_t weather) { m_appearance.Choose(clothing, m_index, m_side, m_group, weather); }
    const CrowdAppearance& GetAppearance() const { return m_appearance; }

protected:
    Vector3 GetScenePositionCm() const override { return Vector3(m_xCm, 0.0f, 0.0f, 1.0f); }

private:
    AL0_QuatAnimationCard* StartCard(const CrowdAnim* anim, float timeMs);
    void ReleaseCards();
    void PoseSkeleton();

    CrowdAppearance m_appearance;
    IAL0_BlendCard* m_pBlend = nullptr;
    float m_fade = 0.0f;
    uint8_t m_lastLive[kRecordBytes] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kNone, 0, kNone, 0};
    AL0_QuatAnimationCard* m_pCurrent = nullptr;
    const CrowdAnim* m_pCurrentAnim = nullptr;
    AL0_QuatAnimationCard* m_pPrevious = nullptr;
    const CrowdAnim* m_pPreviousAnim = nullptr;
    int32_t m_group = 0;
    int32_t m_index = 0;
    int32_t m_side = 0;
    float m_xCm = 0.0f;
    uint8_t m_playCount = 0;
    uint8_t m_state = kNone;
    uint8_t m_repeatTarget = kNone;
};
