#pragma once
// The set-piece takers' target selectors. A taker owns one while it chooses
// what to do with the ball: the icon selector shows team-mates and target
// zones on the four face buttons, the arrow selector turns an aiming arrow
// between two limits and lets the user pick the kind of kick. Both turn the
// choice into a ready set-piece action (ground pass, air pass, throw, shot);
// a computer taker calls the same selector with its own choice.
#include <cstdint>
#include <vector>

#include "ai/setpieces/ZoneReaders.h"
#include "core/Vector3.h"

namespace Ai {

class Player;
class PlayerAction;
class PrSetPieceTaker;

class SetPieceTargetSelector {
public:
    enum Mode : int32_t { kArrowMode = 0, kIconMode = 1 };
    // The arrow's choices.
    enum Choice : int32_t {
        kGroundPass = 0,
        kAirPass = 1,
        kThroughBall = 2,
        kShot = 3,
        kOtherGroundPass = 4,
        kThrow = 5,
    };

    SetPieceTargetSelector(PrSetPieceTaker* owner, int32_t mode);
    virtual ~SetPieceTargetSelector() = default;
    SetPieceTargetSelector(const SetPieceTargetSelector&) = delete;
    SetPieceTargetSelector& operator=(const SetPieceTargetSelector&) = delete;

    virtual void Start() {}
    // While fixed: the time since fixed follows the AI clock.
    virtual void Update();
    // The controller's stick (x across, z along) for this frame.
    virtual void ApplyInput(float stickX, float stickZ) = 0;
    virtual void Select(int32_t choice) = 0;
    // The ready action for the choice made, null when the pass refuses its
    // receiver, target or window. aim: the stick (x, z) with the press.
    virtual PlayerAction* MakeAction(const Vector3& aim) = 0;
    virtual void Cycle() {}

    int32_t GetMode() const { return m_mode; }
    bool IsFixed() const { return m_fixed != 0; }
    int32_t GetChoice() const { return m_choice; }
    float GetTimeSinceFixed() const { return m_timeSinceFixed; }
    float GetChargeLimit() const { return m_chargeLimit; }
    // The time since fixed over the charge limit, at most 1; 0 unfixed.
    float GetCharge() const;
    Player* GetTargetPlayer() const { return m_pTargetPlayer; }
    PrSetPieceTaker* GetOwner() const { return m_pOwner; }
    Player* GetTaker() const { return m_pTaker; }

protected:
    void Fix(int32_t choice);

    PrSetPieceTaker* m_pOwner;
    Player* m_pTaker;
    Player* m_pTargetPlayer = nullptr;
    int32_t m_mode;
    uint8_t m_fixed = 0;
    float m_timeSinceFixed = 0.0f;
    float m_fixedAt = 0.0f;
    int32_t m_choice = -1;
    float m_chargeLimit = 0.0f;
};

class IconTargetSelector : public SetPieceTargetSelector {
public:
    static constexpr int32_t kButtons = 4;
    // Icon players beyond this distance from the ball are called in to it
    // and cannot be chosen until they are within it (metres).
    static constexpr float kSelectableDistance = 23.0f;
    static constexpr float kCallInDistance = 21.0f;
    static constexpr float kHideTime = 2.0f;

    struct IconSlot {
        Player* player = nullptr;
        int32_t shown = 0;
        float hideTimer = 0.0f;
    };
    struct ZoneCandidate {
        float lowZ = 0.0f;
        float highZ = 0.0f;
        float highX = 0.0f;
        float lowX = 0.0f;
        int32_t page = -1;
        Player* runner = nullptr;
    };

    explicit IconTargetSelector(PrSetPieceTaker* owner);

    void Start() override;
    // Free kicks only: icon players off screen hide, and drop off after 2 s.
    void Update() override;
    void ApplyInput(float stickX, float stickZ) override { (void)stickX, (void)stickZ; }
    void Select(int32_t choice) override;
    PlayerAction* MakeAction(const Vector3& aim) override;
    // The next page of zones on the zone buttons, the icons refilled and
    // every shown zone given a runner. Stops once every candidate has been
    // shown, so that a file with fewer zones than buttons cannot hang it.
    void Cycle() override;

    // The takers' AddZones: one candidate per zone, paged in blocks of the
    // zone buttons for a human taker (no pages otherwise), mirrored in x for
    // a team attacking -x and in z for a spot at negative z, moved towards
    // the attacked goal by shiftX metres.
    void AddZones(const TakerZone* zones, int32_t count, float shiftX = 0.0f);
    void AddCandidate(const ZoneCandidate& zone) { m_candidates.push_back(zone); }

    // A player on an icon slot while shown and within 23 m of the ball;
    // anybody else.
    bool IsSelectable(const Player* player) const;
    // A zone's radius: a quarter of its extents' sum.
    static float ZoneRadius(const ZoneCandidate& zone);

    int32_t GetFixedChoiceCount() const { return m_fixedCount; }
    int32_t GetZoneButtonCount() const { return kButtons - m_fixedCount; }
    int32_t GetPage() const { return m_page; }
    int32_t GetPageCount() const { return m_pageCount; }
    const std::vector<ZoneCandidate>& GetCandidates() const { return m_candidates; }
    const std::vector<int32_t>& GetDisplayedZones() const { return m_displayed; }
    // The button's team-mate (null for a zone button or an empty slot).
    Player* GetIconPlayer(int32_t button) const;
    const IconSlot* GetIconSlot(int32_t button) const;
    // The zone shown on the button, null when none.
    const ZoneCandidate* GetButtonZone(int32_t button) const;
    bool IsZoneButton(int32_t button) const { return button >= m_fixedCount && button < kButtons; }
    const ZoneCandidate* GetSelectedZone() const;
    // Whether any defending wall member stands within 1 m of the line from
    // the ball to the point.
    static bool IsOverWall(const Vector3& ball, const Vector3& point);

private:
    void FillIconSlots();
    void GiveRunner(ZoneCandidate& zone);
    Vector3 RunnerPoint(const ZoneCandidate& zone, const Player* runner) const;

    std::vector<IconSlot> m_slots;
    int16_t m_fixedCount = 0;
    std::vector<ZoneCandidate> m_candidates;
    std::vector<int32_t> m_displayed;
    int16_t m_page = 0;
    int16_t m_pageCount = 0;
    int32_t m_selectedZone = -1;
};

class ArrowTargetSelector : public SetPieceTargetSelector {
public:
    // The aim turns this fast at full stick (radians per second).
    static constexpr float kTurnRate = 1.5707964f;

    explicit ArrowTargetSelector(PrSetPieceTaker* owner);

    // The owner's limits; the aim halfway between them.
    void Start() override;
    void ApplyInput(float stickX, float stickZ) override;
    void Select(int32_t choice) override;
    PlayerAction* MakeAction(const Vector3& aim) override;

    const Vector3& GetAim() const { return m_aim; }
    // A stored aim, clamped between the limits.
    void SetAim(const Vector3& aim);
    const Vector3& GetLeftLimit() const { return m_left; }
    const Vector3& GetRightLimit() const { return m_right; }
    // Turns the aim by the angle (radians of atan2(x, z)), clamped to the
    // limit it passes.
    void TurnAim(float angle);

    // Whether an aim from a ball in the crossing zone counts as forward:
    // within 10 degrees of straight across or 30 degrees of the goal.
    static bool IsForwardAim(const Vector3& ball, const Vector3& aim, const Vector3& goalCentre);

private:
    Vector3 m_left{1.0f, 0.0f, 0.0f, 0.0f};
    Vector3 m_right{1.0f, 0.0f, 0.0f, 0.0f};
    Vector3 m_aim{1.0f, 0.0f, 0.0f, 0.0f};
    Vector3 m_stick{0.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace Ai
