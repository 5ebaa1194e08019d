#pragma once
// The free-kick taker: stands at a run-up spot chosen by the kick's place and
// his foot, may shoot when the goal is near enough, offers team-mates and
// target zones from three zone sets, and as a computer player decides
// between a direct shot and a pass by distance, angle and his set-piece
// shooting.
#include <cstdint>

#include "ai/setpieces/SetPieceTakers.h"
#include "ai/setpieces/TargetSelectors.h"

class XmlNode;

namespace Ai {

class PaSetPieceShot;
class Random;

class PrFreeKickTaker : public PrZoneTaker {
public:
    // Shooting is allowed this near the attacked goal's centre (metres).
    static constexpr float kShootingRange = 45.0f;
    // "Near" is beyond this x of the taking team's frame.
    static constexpr float kNearX = 25.0f;
    // The computer waits this long before its run-up, and strikes once at
    // the ball or this long after the run-up began.
    static constexpr float kComputerRunUpAfter = 4.0f;
    static constexpr float kRunUpTime = 1.5f;
    // The strike point stands this far behind the ball.
    static constexpr float kStrikeDistance = 0.6f;
    // The arrow's reach near a touch line.
    static constexpr float kArrowReach = 13.0f;
    static constexpr int32_t kZoneSets = 3;

    // The free-kick zone table, one for the whole program: the three sets
    // "ZONESET1".."ZONESET3" of the "PrFreeKickTaker" element of
    // "Ai/FreeKickZipZones.xml".
    struct ZoneTable {
        TakerZoneTable sets[kZoneSets];
    };
    // A null root empties the table.
    static void ReadZones(const XmlNode* root);
    static const ZoneTable& GetZoneTable();

    explicit PrFreeKickTaker(Player* player);

    void Enter() override;
    void Update() override;
    int32_t OnTeamRoleChange(TeamRole* teamRole) override;
    int32_t GetChoiceCount() const override;
    void AddZones(IconTargetSelector& selector) override;
    float ScoreTeamMate(const Player* mate) const override;
    bool CanRun(Player* player) const override;
    void GetArrowLimits(Vector3& left, Vector3& right) const override;
    int32_t OnShot(InputTrigger* trigger) override;
    void StartRunUp() override;
    float GetMinimumWait() const override { return 1.0f; }
    // A human taker gets the arrow; a computer one waits for his run-up.
    void TakeKick(int32_t computer) override;
    // Steps up to the ball from the run-up spot.
    void PrepareKick() override;

    // The run-up spot: away from the aim point, off the line through the
    // ball by an angle that grows with the kick's width.
    Vector3 GetTargetPosition() const;
    bool IsShootingAllowed() const { return m_shootingAllowed != 0; }
    // The computer taker has begun stepping up to the ball.
    bool HasRunUp() const { return m_runUpStarted != 0; }
    // The spot in the taking team's frame (attacking +x).
    Vector3 GetSpotInFrame() const;
    bool IsNear() const;
    bool IsWide() const;

    // The pass-or-shoot chance: P in percent of passing (before the draw).
    static float DirectFreeKickPassChance(float setPieceShooting, const Vector3& spot, const Vector3& goalCentre,
                                          float halfLength);
    // True: a direct shot.
    bool DecideDirectFreeKick();
    void TakeDirectShot();
    Vector3 ChooseShotAim();
    bool FindWallCrossing(const Vector3& aim, float& toLast, float& toFirst) const;
    // The spin of a direct shot for the foot, the crossing distances and the
    // accuracy (draws the jitter and the dip).
    static Vector3 DirectShotSpin(bool rightFoot, bool crossesWall, float toLast, float toFirst, float accuracy,
                                  bool high, Random& random);
    // The launch speed of a direct shot.
    static float DirectShotSpeed(float kickPower) { return 29.0f * (0.875f + 0.125f * kickPower); }
    // The corner weights of ChooseShotAim: w[0..3] for P1..P4, by the
    // keeper's ground distances to P1 and P2 (none: equally far).
    static void CornerWeights(float d1, float d2, int32_t weights[4]);
    // The height moved out of the keeper's reach bands (r0 .. r5).
    static float AvoidReachBands(float y, const float reach[8]);
    // The arrow limits from the spot for a team attacking in sign sigma, in
    // a pitch of half width W.
    static void ArrowLimits(const Vector3& spot, const Vector3& goalCentre, float sigma, float halfWidth,
                            Vector3& left, Vector3& right);

    // Where he strikes from: behind the ball on the line from his run-up
    // spot.
    Vector3 GetStrikePoint() const;

private:
    int32_t m_shootingAllowed = 0;
    uint8_t m_runUpStarted = 0;
    uint8_t m_kickTaken = 0;
    float m_runUpStart = 0.0f;
    Vector3 m_runUpSpot{0.0f, 0.0f, 0.0f, 1.0f};
};

}  // namespace Ai
