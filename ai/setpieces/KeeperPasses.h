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
    // A drop's point lies this far under the ground below the ball, reached
    // this soon, so that the ball falls at the keeper's feet.
    static constexpr float kDropDepth = -0.2f;
    static constexpr float kDropTime = 0.1f;
    // A maximum distance below this marks a drop.
    static constexpr float kDropRangeLimit = 2.0f;
};

class PaKeeperAirPass : public PaAirPass {
public:
    explicit PaKeeperAirPass(Player* player);

    void Enter() override;
    int32_t UpdateUserControlled() override;
    void Update() override;
    int32_t StartPassMotion() override;
    void CheckPassLane() override;
    void OnStrike() override;
    // The fixed curve instead of the kicked air pass's.
    float SetUpLaunch(float distance) override;
    // The ranges are the possession role's: the contact kind leaves them.
    void SetRanges() override {}
    // The range the distribution asked for stays as it is.
    void TailorRange(float strength) override { (void)strength; }

    // The distribution's range and kind (4 throw, 6 punt, 7 drop).
    void SetDistribution(int32_t kind, DistanceRange range);
    bool IsDrop() const { return m_ranges[0].max < KeeperRelease::kDropRangeLimit; }
    int32_t GetDistributionKind() const { return m_eventKind; }

private:
    // While the ball is not struck he holds it.
    void KeepBallInHands();
};

class PaKeeperGroundPass : public PaSetPieceGroundPass {
public:
    explicit PaKeeperGroundPass(Player* player);

    void Enter() override;
    int32_t UpdateUserControlled() override;
    void Update() override;
    int32_t StartPassMotion() override;
    void CheckPassLane() override;
    void OnStrike() override;
    float SetUpLaunch(float distance) override;

    void SetDistribution(int32_t kind, DistanceRange range);
    bool IsDrop() const { return m_ranges[0].max < KeeperRelease::kDropRangeLimit; }
    int32_t GetDistributionKind() const { return m_eventKind; }

    // The roll's flight time at the strike.
    static constexpr float kRollTime = 0.7f;

private:
    void KeepBallInHands();
};

}  // namespace Ai
