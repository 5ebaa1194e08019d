#pragma once
// The thrower: stands at the ball facing into the pitch, takes the ball into
// his hands once his throw-in motion runs, and throws. A human thrower aims
// with the arrow between two limits and throws with the pass buttons; a
// computer thrower waits 1.5 s, picks a team-mate by the throw-in pass
// assessment with a skill-dependent random bonus, and throws to his feet or
// into the space ahead of him, chosen by the into-space assessment sampled
// in eleven directions.
#include <cstdint>

#include "ai/framework/Assessment.h"
#include "ai/setpieces/SetPieceTakers.h"
#include "core/Vector3.h"

namespace Ai {

class InputTrigger;

// Rates a team-mate as the receiver of a throw: his distance to the nearest
// opponent, how far ahead of the thrower he stands and how far away (curve
// 2 multiplies the pair of the first two).
class ThrowInPassAssessment : public Assessment {
public:
    static constexpr int32_t kCurveCount = 3;
    // The thrower is the taker of the subject's team role unless given.
    explicit ThrowInPassAssessment(Player* subject, Player* thrower = nullptr);
    ResponseCurve* const* GetCurves() const override;
    float GetInput(int32_t index) const override;
    float GetVarianceFactor(int32_t index) const override;
    float GetRating() const;
    static void ReadSection(XmlNode* section, const char* name, const char* file = nullptr);

private:
    Player* m_pSubject;
    Player* m_pThrower;
};

// Rates a point as the target of a throw into space for a team-mate.
class ThruThrowInPassAssessment : public Assessment {
public:
    static constexpr int32_t kCurveCount = 3;
    ThruThrowInPassAssessment(Player* subject, const Vector3& point, Player* thrower = nullptr);
    ResponseCurve* const* GetCurves() const override;
    float GetInput(int32_t index) const override;
    float GetVarianceFactor(int32_t index) const override;
    float GetRating() const;
    static void ReadSection(XmlNode* section, const char* name, const char* file = nullptr);

private:
    Player* m_pSubject;
    Player* m_pThrower;
    Vector3 m_point;
};

// How far ahead of his receiver a computer's throw into space lands: what a
// player getting going from a stand makes over the throw's flight
// ("RunPace" m/s), at most "LeadMost" m (section "ThrowIntoSpace").
struct ThrowIntoSpaceTuning {
    float runPace = 3.0f;
    float leadMost = 5.0f;
};
const ThrowIntoSpaceTuning& GetThrowIntoSpaceTuning();
void SetThrowIntoSpaceTuning(const ThrowIntoSpaceTuning& tuning);

class PrThrowInTaker : public PrAimedTaker {
public:
    static constexpr int32_t kThrowMotion = 11;
    static constexpr float kComputerThrow = 1.5f;
    // The arrow's reach; the limits keep its end on the pitch.
    static constexpr float kArrowReach = 11.52f;
    static constexpr int32_t kThrowChoice = 5;
    static constexpr int32_t kSamples = 11;
    static constexpr float kSampleStep = 0.6283185f;
    static constexpr float kSampleDistance = 5.0f;

    explicit PrThrowInTaker(Player* player);
    void Enter() override;
    void Exit() override;
    int32_t UpdateUserControlled() override;
    void Update() override;
    int32_t OnMotionEnded() override;
    int32_t OnTeamRoleChange(TeamRole* teamRole) override;
    int32_t GetChoiceCount() const override { return 4; }
    // Choice 5 (the throw): 0.4 + 0.2 of the passing accuracy.
    float GetKickSkill(int32_t choice) const override;
    void StartRunUp() override;
    void TakeKick(int32_t computer) override;
    void RegisterInputHandlers(InputSet& set) override;
    // "GROUNDPASS" and "THROUGHBALL" throw at once; "AIRPASS" arms on a
    // fresh press and throws on release or at full charge.
    int32_t OnGroundPassThrow(InputTrigger* trigger);
    int32_t OnThroughBallThrow(InputTrigger* trigger);
    int32_t OnAirPassThrow(InputTrigger* trigger);

    // The thrower stands at the ball.
    Vector3 GetTargetPosition() const;
    bool CanRun(Player* player) const override;
    // -1 below 2 m and from 30 m; else nearer scores higher, with a random
    // bonus below 0.3.
    float ScoreTeamMate(const Player* player) const override;
    static float ScoreByDistance(float distance, float draw);
    // The arrow's limits for a thrower at ball, pulled in near a goal line.
    static void ArrowLimits(const Vector3& ball, float length, Vector3& left, Vector3& right);
    void GetArrowLimits(Vector3& left, Vector3& right) const override;

    // The computer's throw: true when a throw was started.
    bool ChooseCpuThrow();
    // Whether to throw into space ahead of the receiver; the direction when
    // so.
    bool FindThrowIntoSpace(Player* receiver, Vector3& direction) const;
    // The draw over the eleven weights: the sample k chosen (see
    // FindThrowIntoSpace) for a draw v below their sum.
    static int32_t DrawSample(const float weights[kSamples], float v);
    static Vector3 SampleDirection(int32_t i);
    // The lead of a throw from `from` to a receiver at `receiver` running
    // along the ground unit `run`: the run over the flight to the point
    // it gives (four steps settle it to a centimetre), within the tuning's most.
    static float LeadAlongRun(const Vector3& from, const Vector3& receiver, const Vector3& run,
                              const ThrowIntoSpaceTuning& tuning);

    bool IsHoldPending() const { return m_holdPending != 0; }
    bool IsQuickThrow() const { return m_quickThrow != 0; }
    bool HasThrown() const { return m_thrown != 0; }

private:
    Vector3 IntoPitch() const;
    void PutBallInHands();
    // The selector's throw now (the computer's choice without a selector).
    int32_t ThrowNow();

    int32_t m_holdPending = 1;
    int32_t m_quickThrow = 0;
    int32_t m_thrown = 0;
    int32_t m_armed = 0;
};

// Registers the two assessments' tuning sections (the set pieces' start-up).
void RegisterThrowInReaders();

}  // namespace Ai
