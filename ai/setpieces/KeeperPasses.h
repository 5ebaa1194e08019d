#pragma once
// The goalkeeper's releases from his hands: the air release (a throw, a punt
// or a drop to his feet) and the throw along the ground. They are the air and
// ground passes with the ball kept in his hands until the strike, a keeper's
// release motion, a fixed flight-time curve for the air releases and, for a
// drop, a ball put down at his feet. His possession role makes them and fills
// in the distance range and the distribution kind.
#include <cstdint>

#include "ai/ballplay/PaPass.h"

namespace Ai {

// The distribution kinds, kept in the pass as its kicked kind.
enum KeeperDistribution : int32_t {
    kDistributionAirThrow = 4,
    kDistributionGroundThrow = 5,
    kDistributionPunt = 6,
    kDistributionDrop = 7,
};

// The air releases' flight time for a horizontal distance in metres: 2.5 s
// from 40 m, d / 25 + 0.4 s from 20 m, else d / 25 + 0.6 s.
float KeeperReleaseFlightTime(float distance);

// Both releases: the range and the kicked kind the possession role gives.
class KeeperRelease {
public:
    // A drop's target lies this far under the ground, and its set-up plans
    // a flight this long; the ball itself falls from his hands in its own
    // time (DropFallTime).
    static constexpr float kDropDepth = -0.2f;
    static constexpr float kDropTime = 0.1f;
    // A maximum distance below this marks a drop.
    static constexpr float kDropRangeLimit = 2.0f;
    // How far in front of his feet a dropped ball lands.
    static constexpr float kDropAhead = 0.6f;
    // The seconds a ball let go at `height` metres takes to fall to the
    // ground (its centre one radius up).
    static float DropFallTime(float height);
};

// What both releases share, over the air or the ground pass they are: the
// ball stays in his hands until the strike, the distribution's range and
// kind, and the keeper's release motion.
template <class Pass>
class PaKeeperRelease : public Pass {
public:
    PaKeeperRelease(Player* player, int32_t classId);

    void Enter() override;
    int32_t UpdateUserControlled() override;
    void Update() override;

    // The distribution's range and kind (4 throw, 5 ground throw, 6 punt,
    // 7 drop).
    void SetDistribution(int32_t kind, DistanceRange range);
    bool IsDrop() const { return this->m_ranges[0].max < KeeperRelease::kDropRangeLimit; }
    int32_t GetDistributionKind() const { return this->m_eventKind; }

protected:
    // The release motion towards the pass's target, the strike at its
    // contact time, with the ball's spin about the vertical when given; 0
    // when the motion unit cannot play it.
    int32_t StartReleaseMotion(int32_t detail, int32_t selection, const float* spin);

private:
    // While the ball is not struck he holds it.
    void KeepBallInHands();
};

class PaKeeperAirPass : public PaKeeperRelease<PaAirPass> {
public:
    explicit PaKeeperAirPass(Player* player);

    // The air release's style for the keeper: 11 (underarm) when his
    // footedness flag is set, else 10 (overarm).
    static int32_t ReleaseDetail(const Player* keeper);

    int32_t StartPassMotion() override;
    void CheckPassLane() override;
    void OnStrike() override;
    // The fixed curve instead of the kicked air pass's.
    float SetUpLaunch(float distance) override;
    // The ranges are the possession role's: the contact kind leaves them.
    void SetRanges() override {}
    // The range the distribution asked for stays as it is.
    void TailorRange(float strength) override { (void)strength; }
};

class PaKeeperGroundPass : public PaKeeperRelease<PaSetPieceGroundPass> {
public:
    explicit PaKeeperGroundPass(Player* player);

    int32_t StartPassMotion() override;
    void CheckPassLane() override;
    void OnStrike() override;
    float SetUpLaunch(float distance) override;

    // The roll's flight time at the strike.
    static constexpr float kRollTime = 0.7f;
};

extern template class PaKeeperRelease<PaAirPass>;
extern template class PaKeeperRelease<PaSetPieceGroundPass>;

}  // namespace Ai
