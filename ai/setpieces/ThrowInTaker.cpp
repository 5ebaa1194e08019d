/*
 * Runs the player who takes a throw-in, from standing at the ball with it in his hands to the
 * throw itself, for human and computer alike. The button handlers throw through the target
 * selector. The computer's throw starts from the timed update, rates the team-mates and sets up a
 * pass action to the receiver's feet or into space near him. Two rating classes feed that choice
 * from response curves in file-wide tables, which the tuning readers registered at the end have to
 * fill first. A flag set by both paths keeps a second throw from starting.
 */
#include "ai/setpieces/ThrowInTaker.h"

#include <algorithm>
#include <cmath>

#include "ai/ballplay/PaPass.h"
#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/InputConfig.h"
#include "ai/framework/InputTrigger.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/framework/TuningFiles.h"
#include "ai/setpieces/RestartGeometry.h"
#include "ai/setpieces/TargetSelectors.h"
#include "ai/setpieces/ThrowIn.h"
#include "core/CrashScreen.h"
#include "core/Xml.h"
#include "platform/Print.h"
#include "screens/ScreenWipe.h"

namespace Ai {

namespace {

// Shared by every ThrowInPassAssessment; the pointers are null until the tuning section has been
// read.
ResponseCurve* gThrowInCurves[ThrowInPassAssessment::kCurveCount] = {};
ResponseCurve* gThruThrowInCurves[ThruThrowInPassAssessment::kCurveCount] = {};
ThrowIntoSpaceTuning gThrowIntoSpace;

// The fixed length stands in while there is no pitch, so the arrow limits can still be worked out.
float PitchLength() { return Pitch::m_pInstance ? Pitch::m_pInstance->GetLength() : 103.8037f; }

// The taker is found through the subject's team role. The cast holds only after the IsA test; a
// team in another kind of role gives null, which the helpers below accept.
Player* ThrowerOf(const Player* subject) {
    TeamRole* role = subject ? subject->GetTeamRole() : nullptr;
    return role && role->IsA(CLASS_TRSETPIECE) ? static_cast<TrSetPiece*>(role)->GetSetPieceTaker() : nullptr;
}

// Squared distances are compared and one root is taken at the end. Without a subject, a team or
// opponents the start value survives and 1000 m is returned, so missing opposition counts as very
// far away.
float NearestOpponentDistance(const Player* subject, const Vector3& point) {
    const Team* team = subject ? subject->GetTeam() : nullptr;
    const Team* other = team ? team->GetOpponent() : nullptr;
    float best = 9e20f;
    for (int32_t i = 0; other && i < other->GetPlayerCount(); ++i)
        if (const Player* opponent = other->GetPlayer(i))
            best = std::min(best, Restart::GroundDistanceSquared(opponent->GetPosition(), point));
    return best < 9e20f ? std::sqrt(best) : 1000.0f;
}

// How far the point lies ahead of the thrower towards the opponents' goal.
float AheadOfThrower(const Player* subject, const Player* thrower, const Vector3& point) {
    const Team* team = subject ? subject->GetTeam() : nullptr;
    // Without a thrower the point is measured against itself, giving 0. A team with pitch end 1
    // plays towards negative x, so the sign turns: thrower at x = 10 and point at x = 4 give -6,
    // returned as 6 m ahead.
    const float ahead = point.x - (thrower ? thrower->GetPosition().x : point.x);
    return team && team->GetPitchEnd() == 1 ? -ahead : ahead;
}

float ThrowSkill(const Player* thrower) {
    const AbilityBlock* block = thrower ? thrower->GetAbilities() : nullptr;
    return block ? GetDerivedAbility(*block, kThrowInPassing) : 0.5f;
}

void ReadCurves(XmlNode* section, ResponseCurve** curves, int32_t count, const char* file) {
    // A missing section leaves the curves as they were, unlike the ThrowIntoSpace reader, which
    // goes back to its defaults.
    if (section) Assessment::ReadRatingRanges(section->SelectSingleNode("RatingRanges"), curves, count, file);
}

// The section must not be null; the caller checks that. The use of node further down relies on
// FatalErrorf not returning.
float ReadIntoSpaceValue(XmlNode* section, const char* key, float low, float high, const char* file) {
    const XmlNode* node = section->SelectSingleNode(key);
    if (!node) FatalErrorf("%s: AI tuning section \"ThrowIntoSpace\" has no %s", TuningFileName(file), key);
    const float value = node->NodeFloatValue();
    // The range test is negated as a whole so that a NaN fails it too. Both ends are allowed.
    if (!(value >= low && value <= high))
        FatalErrorf("%s: AI tuning section \"ThrowIntoSpace\": %s is not within %g..%g", TuningFileName(file), key,
                    double(low), double(high));
    return value;
}

void ReadThrowIntoSpace(XmlNode* section, const char*, const char* file) {
    // Defaults come first, so a read without the section also drops values left from an earlier
    // read.
    gThrowIntoSpace = ThrowIntoSpaceTuning{};
    if (!section) return;
    gThrowIntoSpace.runPace = ReadIntoSpaceValue(section, "RunPace", 0.0f, 12.0f, file);
    // The upper bound is the distance at which FindThrowIntoSpace samples its points, so a lead
    // read from the file cannot carry the ball further ahead of the receiver than the spot that
    // was rated.
    gThrowIntoSpace.leadMost = ReadIntoSpaceValue(section, "LeadMost", 0.0f, PrThrowInTaker::kSampleDistance, file);
}

}  // namespace

const ThrowIntoSpaceTuning& GetThrowIntoSpaceTuning() { return gThrowIntoSpace; }
void SetThrowIntoSpaceTuning(const ThrowIntoSpaceTuning& tuning) { gThrowIntoSpace = tuning; }

// ---- The assessments ----

ThrowInPassAssessment::ThrowInPassAssessment(Player* subject, Player* thrower)
    : m_pSubject(subject), m_pThrower(thrower ? thrower : ThrowerOf(subject)) {}

ResponseCurve* const* ThrowInPassAssessment::GetCurves() const { return gThrowInCurves; }

// Measured from where the subject stands now, so a rating holds only for the moment it is asked
// for. Without a thrower, inputs 1 and 2 are both 0.
float ThrowInPassAssessment::GetInput(int32_t index) const {
    if (!m_pSubject) return 0.0f;
    const Vector3 at = m_pSubject->GetPosition();
    switch (index) {
        case 0: return NearestOpponentDistance(m_pSubject, at);
        case 1: return AheadOfThrower(m_pSubject, m_pThrower, at);
        case 2: return m_pThrower ? std::sqrt(Restart::GroundDistanceSquared(m_pThrower->GetPosition(), at)) : 0.0f;
        default: return 0.0f;
    }
}

float ThrowInPassAssessment::GetVarianceFactor(int32_t index) const {
    (void)index;
    return ThrowSkill(m_pThrower);
}

float ThrowInPassAssessment::GetRating() const {
    float rating = GetPairRating(0, 1);
    return MultiplyRating(rating, 2);
}

void ThrowInPassAssessment::ReadSection(XmlNode* section, const char*, const char* file) {
    ReadCurves(section, gThrowInCurves, kCurveCount, file);
}

ThruThrowInPassAssessment::ThruThrowInPassAssessment(Player* subject, const Vector3& point, Player* thrower)
    : m_pSubject(subject), m_pThrower(thrower ? thrower : ThrowerOf(subject)), m_point(point) {}

ResponseCurve* const* ThruThrowInPassAssessment::GetCurves() const { return gThruThrowInCurves; }

float ThruThrowInPassAssessment::GetInput(int32_t index) const {
    switch (index) {
        // The opponent's distance is to the point, not to the subject, who only tells whose
        // opponents to search.
        case 0: return NearestOpponentDistance(m_pSubject, m_point);
        case 1: return AheadOfThrower(m_pSubject, m_pThrower, m_point);
        default: return 0.0f;
    }
}

float ThruThrowInPassAssessment::GetVarianceFactor(int32_t index) const {
    (void)index;
    return ThrowSkill(m_pThrower);
}

float ThruThrowInPassAssessment::GetRating() const { return GetPairRating(0, 1); }

void ThruThrowInPassAssessment::ReadSection(XmlNode* section, const char*, const char* file) {
    ReadCurves(section, gThruThrowInCurves, kCurveCount, file);
}

// ---- The thrower ----

PrThrowInTaker::PrThrowInTaker(Player* player) : PrAimedTaker(player, CLASS_PRTHROWINTAKER) {}

Vector3 PrThrowInTaker::GetTargetPosition() const { return Restart::BallOnGround(); }

Vector3 PrThrowInTaker::IntoPitch() const {
    // The touch lines run along x, so straight in is along z, away from the ball's side: a ball at
    // z = 34 gives (0, 0, -1).
    return Vector3(0.0f, 0.0f, Restart::BallOnGround().z > 0.0f ? -1.0f : 1.0f, 0.0f);
}

void PrThrowInTaker::Enter() {
    PrAimedTaker::Enter();
    SetDefaultChoice(kThrowChoice);
    m_quickThrow = 0;
    m_thrown = 0;
    Player* player = GetPlayer();
    if (player) {
        // Paired with DisableAnimEvents in Exit.
        player->EnableAnimEvents();
        player->PlaceWithMotion(GetTargetPosition(), IntoPitch(), kThrowMotion);
    }
    // Only the motion has been asked for here. The ball goes into his hands on the first later
    // update that finds the motion running.
    m_holdPending = 1;
}

void PrThrowInTaker::Exit() {
    if (Player* player = GetPlayer()) player->DisableAnimEvents();
    PrAimedTaker::Exit();
}

int32_t PrThrowInTaker::OnMotionEnded() {
    // Asks for the same motion again so that the thrower stays in it while he waits;
    // PutBallInHands needs it running.
    if (Player* player = GetPlayer()) player->RequestFacingMotion(kThrowMotion, IntoPitch(), 2);
    return 1;
}

int32_t PrThrowInTaker::OnTeamRoleChange(TeamRole* teamRole) {
    return teamRole && teamRole->IsA(CLASS_TRTHROWIN) ? 1 : 0;
}

void PrThrowInTaker::PutBallInHands() {
    Player* player = GetPlayer();
    // Tried on each update but done once: the flag drops only after HoldBall, so updates before
    // the motion runs simply try again.
    if (!m_holdPending || !player || !player->IsPlayingMotion(kThrowMotion)) return;
    player->HoldBall();
    m_holdPending = 0;
}

int32_t PrThrowInTaker::UpdateUserControlled() {
    const TrSetPiece* role = GetSetPieceRole();
    // In phase 2 the ball, the turning and the base class's update are all left alone.
    if (role && role->GetPhase() == 2) return 1;
    PutBallInHands();
    // The thrower turns with the arrow, every second frame.
    Player* player = GetPlayer();
    const GsSetPiece* setPiece = role ? role->GetSetPiece() : nullptr;
    const float frame = GameServices::Program().GetSecondsPerFrame();
    // The frame number comes from the elapsed time, so no counter is kept: at 1/60 s a frame,
    // 0.055 s is 3.3 frames, cut to 3, which is odd and allows a turn. A frame time of zero gives
    // 0 and no turn.
    const int32_t frames = frame > 0.0f ? int32_t(GetElapsedTime(GetAiTime()) / frame) : 0;
    const SetPieceTargetSelector* selector = GetSelector();
    const bool arrow = selector && selector->GetMode() == SetPieceTargetSelector::kArrowMode;
    // Once AIRPASS has armed the throw, the thrower stops following the arrow.
    if (player && setPiece && arrow && !m_armed && (frames & 1)) {
        const Vector3 aim = setPiece->GetDirection();
        const Vector3 facing = player->GetOrientation();
        // Signed ground angle from facing to aim, from the cross and dot products, so neither
        // vector has to be a unit. Turns within 0.01 rad, about 0.6 degrees, do not ask for the
        // motion again.
        const float turn = std::atan2(facing.x * aim.z - facing.z * aim.x, facing.x * aim.x + facing.z * aim.z);
        if (std::fabs(turn) > 0.01f) player->RequestFacingMotion(kThrowMotion, aim, 2);
    }
    PrAimedTaker::UpdateUserControlled();
    return 1;
}

void PrThrowInTaker::Update() {
    if (EndsFrameEarly()) return;
    PutBallInHands();
    PrAimedTaker::Update();
    // The throw also waits for the screen wipe to end. Without the m_thrown test StartRunUp would
    // be called again on every update after the 1.5 s.
    if (!m_thrown && IsStarted() && GetElapsedTime(GetAiTime()) > kComputerThrow && ScreenWipe::Instance().IsOver())
        StartRunUp();
}

void PrThrowInTaker::StartRunUp() {
    if (m_thrown) {
        PrAimedTaker::StartRunUp();
        return;
    }
    // Set before the base class's run-up and the choice, so a further call goes to the base class
    // alone and picks no second receiver.
    m_thrown = 1;
    PrAimedTaker::StartRunUp();
    ChooseCpuThrow();
}

void PrThrowInTaker::TakeKick(int32_t computer) {
    (void)computer;
    // The argument is not used; whether the player has a controller decides if the arrow comes up.
    const Player* player = GetPlayer();
    if (player && player->GetController()) SetSelectionMode(SetPieceTargetSelector::kArrowMode);
}

float PrThrowInTaker::GetKickSkill(int32_t choice) const {
    if (choice == kThrowChoice) return 0.4f + 0.2f * GetBaseAbility(GetPlayer(), kPassingAccuracy, 0.5f);
    return PrAimedTaker::GetKickSkill(choice);
}

bool PrThrowInTaker::CanRun(Player* player) const {
    return player && !player->IsHurt() && !player->IsInOffsidePosition();
}

float PrThrowInTaker::ScoreByDistance(float distance, float draw) {
    // The range includes 2 m and leaves out 30 m. At 2 m the score is 1 plus the draw, at 16 m 0.5
    // plus the draw, so a draw of 0.25 lifts a man at 16 m (0.75) over one at 10 m with no draw
    // (0.71).
    if (distance < 2.0f || distance >= 30.0f) return -1.0f;
    return 1.0f - (distance - 2.0f) / 28.0f + draw;
}

float PrThrowInTaker::ScoreTeamMate(const Player* player) const {
    const Player* thrower = GetPlayer();
    if (!player || !thrower) return -1.0f;
    const float d = std::sqrt(Restart::GroundDistanceSquared(player->GetPosition(), thrower->GetPosition()));
    // Tested here as well as in ScoreByDistance so that no random number is used up on a man out
    // of range.
    if (d < 2.0f || d >= 30.0f) return -1.0f;
    return ScoreByDistance(d, Random::FloatGenerator().GetFloat(0.3f));
}

void PrThrowInTaker::ArrowLimits(const Vector3& ball, float length, Vector3& left, Vector3& right) {
    float side;
    // Both limits start 60 degrees either side of straight in. The left one points to positive x
    // for a ball at positive z and to negative x otherwise, and side carries that sign into the
    // goal line's x below.
    if (ball.z >= 0.0f) {
        left = Vector3(std::sin(2.094593f), 0.0f, std::cos(2.094593f), 1.0f);
        right = Vector3(std::sin(4.188593f), 0.0f, std::cos(4.188593f), 1.0f);
        side = 1.0f;
    } else {
        left = Vector3(std::sin(-1.047f), 0.0f, std::cos(-1.047f), 1.0f);
        right = Vector3(std::sin(1.047f), 0.0f, std::cos(1.047f), 1.0f);
        side = -1.0f;
    }
    const float half = 0.5f * length;
    const float room = half - std::fabs(ball.x);
    const float reach2 = kArrowReach * kArrowReach;
    // With at least the arrow's full reach of room, no direction can cross the goal line.
    if (room * room >= reach2) return;
    // Where the circle of the arrow's reach cuts the goal line. With 5 m of room that is
    // sqrt(132.7 - 25) = 10.4 m in from the ball, so the limit on that side closes from 60 degrees
    // to about 26.
    const float z = ball.z - side * std::sqrt(reach2 - room * room);
    // At 60 degrees the arrow covers 0.866 * 11.52 = 9.98 m along x, so room between that and
    // 11.52 m changes neither limit.
    if (std::fabs(ball.x + kArrowReach * left.x) > half) {
        left = Restart::GroundDirection(ball, Vector3(side * half, 0.0f, z, 1.0f));
        left.w = 1.0f;
    } else if (std::fabs(ball.x + kArrowReach * right.x) > half) {
        right = Restart::GroundDirection(ball, Vector3(-side * half, 0.0f, z, 1.0f));
        right.w = 1.0f;
    }
}

void PrThrowInTaker::GetArrowLimits(Vector3& left, Vector3& right) const {
    ArrowLimits(Restart::BallOnGround(), PitchLength(), left, right);
}

Vector3 PrThrowInTaker::SampleDirection(int32_t i) {
    // The step is a tenth of a full turn: sample 0 points to negative x, sample 5 to positive x,
    // and sample 10 comes round to sample 0's direction.
    return Restart::TurnAboutVertical(Vector3(-1.0f, 0.0f, 0.0f, 0.0f), float(i) * kSampleStep);
}

// Walks the weights until the draw is used up and returns the heaviest sample passed on the way,
// not the one it stopped at. With weights 0.2, 0.5, 0.3 a draw of 0.1 stops at once and gives 0,
// while 0.9 walks to the third and still gives 1. Equal weights keep the earlier sample.
int32_t PrThrowInTaker::DrawSample(const float weights[kSamples], float v) {
    int32_t best = 0;
    for (int32_t i = 0; i < kSamples; ++i) {
        if (weights[i] > weights[best]) best = i;
        v -= weights[i];
        if (v < 0.0f) break;
    }
    return best;
}

bool PrThrowInTaker::FindThrowIntoSpace(Player* receiver, Vector3& direction) const {
    if (!receiver) return false;
    Player* thrower = GetPlayer();
    const Pitch* pitch = Pitch::m_pInstance;
    const Vector3 from = receiver->GetPosition();
    float weights[kSamples] = {};
    float sum = 0.0f;
    for (int32_t i = 0; i < kSamples; ++i) {
        const Vector3 d = SampleDirection(i);
        const Vector3 point(from.x + kSampleDistance * d.x, 0.0f, from.z + kSampleDistance * d.z, 1.0f);
        // A point off the pitch keeps weight 0 and adds nothing to the sum.
        if (pitch && !pitch->Contains(point, 0.0f, true)) continue;
        weights[i] = ThruThrowInPassAssessment(receiver, point, thrower).GetRating();
        sum += weights[i];
    }
    const int32_t k = DrawSample(weights, Random::FloatGenerator().GetFloat(sum));
    const float own = ThruThrowInPassAssessment(receiver, Vector3(from.x, 0.0f, from.z, 1.0f), thrower).GetRating();
    // The receiver's own spot is rated by the same assessment. If it beats the drawn point the
    // answer is no and the caller tries his feet; a tie goes into space.
    if (weights[k] < own) return false;
    direction = SampleDirection(k);
    return true;
}

float PrThrowInTaker::LeadAlongRun(const Vector3& from, const Vector3& receiver, const Vector3& run,
                                   const ThrowIntoSpaceTuning& tuning) {
    // The lead depends on the flight time and the flight time on the lead, so it starts from the
    // most allowed and is worked out again each step. At a pace of 3 m/s a flight of 1 s gives 3
    // m; 2 s would give 6 m and is cut to a leadMost of 5.
    float lead = tuning.leadMost;
    for (int32_t step = 0; step < 4; ++step) {
        const Vector3 point(receiver.x + lead * run.x, 0.0f, receiver.z + lead * run.z, 1.0f);
        const float flight = ThrowInFlightTime(std::sqrt(Restart::GroundDistanceSquared(from, point)), false);
        lead = std::min(tuning.leadMost, tuning.runPace * flight);
    }
    return lead;
}

bool PrThrowInTaker::ChooseCpuThrow() {
    Player* thrower = GetPlayer();
    Team* team = thrower ? thrower->GetTeam() : nullptr;
    if (!team) return false;
    const float vision = GetBaseAbility(thrower, kPassingVision, 0.5f);
    Player* receiver = nullptr;
    float best = -1.0f;
    for (int32_t i = 0; i < team->GetPlayerCount(); ++i) {
        Player* mate = team->GetPlayer(i);
        if (!mate || mate == thrower) continue;
        const float rating = ThrowInPassAssessment(mate, thrower).GetRating();
        if (rating < 0.01f) continue;
        // Poorer vision blurs the choice: vision 0.25 allows a bonus of up to 0.15, so a man rated
        // 0.5 can be picked over one rated 0.6. At vision 1 the best rating wins and nothing is
        // drawn.
        const float bonus = 0.2f * (1.0f - vision);
        const float score = rating + (bonus > 0.0f ? Random::FloatGenerator().GetFloat(bonus) : 0.0f);
        if (score > best) best = score, receiver = mate;
    }
    // Nobody rated 0.01 or more, so the nearest team-mate takes it whatever his rating.
    if (!receiver) {
        float nearest = 9e20f;
        for (int32_t i = 0; i < team->GetPlayerCount(); ++i) {
            Player* mate = team->GetPlayer(i);
            if (!mate || mate == thrower) continue;
            const float d = Restart::GroundDistanceSquared(mate->GetPosition(), thrower->GetPosition());
            if (d < nearest) nearest = d, receiver = mate;
        }
    }
    if (!receiver) return false;
    Vector3 direction;
    const bool intoSpace = FindThrowIntoSpace(receiver, direction);
    auto* th = new PaThrowIn(thrower);
    // Starting from 0 for a throw into space skips the throw to feet and leads to the set-up along
    // the run below.
    int32_t accepted = intoSpace ? 0 : th->SetUpToReceiver(receiver, 1.0f);
    if (!accepted) {
        // Into the space along the sampled direction; a throw to his feet
        // that is refused goes on along the way from the thrower to him.
        // He starts from a stand: a ball that lands further ahead than he
        // can run in its flight skips on past him or falls to his marker.
        const Vector3 run = intoSpace ? direction : Restart::GroundDirection(thrower->GetPosition(), receiver->GetPosition());
        const float lead = LeadAlongRun(thrower->GetPosition(), receiver->GetPosition(), run, gThrowIntoSpace);
        accepted = th->SetUpToReceiverAlong(receiver, run, lead, 1.0f);
    }
    if (!accepted) {
        platform::Printf("AI: throw-in: player %d found no throw to player %d\n", int(thrower->GetPlayerId()),
                         int(receiver->GetPlayerId()));
        // The action was made here and is deleted here when no set-up was accepted; once started
        // it is left alone.
        delete th;
        return false;
    }
    platform::Printf("AI: throw-in: player %d throws %s player %d\n", int(thrower->GetPlayerId()),
                     th->IsAlongRun() ? (intoSpace ? "into space for" : "along the way for") : "to",
                     int(receiver->GetPlayerId()));
    // The team role is told the receiver before the throw starts.
    if (TrThrowIn* role = TrThrowIn::OfTakingTeam(thrower)) role->SetThrowReceiver(receiver);
    th->Start();
    return true;
}

// ---- The pass buttons ----

void PrThrowInTaker::RegisterInputHandlers(InputSet& set) {
    PrAimedTaker::RegisterInputHandlers(set);
    // The thrower's own pass buttons replace the taker's.
    set.Bind("GROUNDPASS", this, &PrThrowInTaker::OnGroundPassThrow);
    set.Bind("THROUGHBALL", this, &PrThrowInTaker::OnThroughBallThrow);
    set.Bind("AIRPASS", this, &PrThrowInTaker::OnAirPassThrow);
}

int32_t PrThrowInTaker::ThrowNow() {
    if (m_thrown) return 0;
    const Vector3 none(0.0f, 0.0f, 0.0f, 1.0f);
    if (!GetSelector()) {
        // No selector to throw with: the computer's choice.
        StartRunUp();
        return 1;
    }
    Choose(kThrowChoice, false, none);
    // A refused throw leaves m_thrown at 0, so the player can press again.
    if (!Choose(kThrowChoice, true, none)) return 0;
    m_thrown = 1;
    return 1;
}

int32_t PrThrowInTaker::OnGroundPassThrow(InputTrigger* trigger) {
    (void)trigger;
    if (!IsStarted()) return 0;
    m_quickThrow = 1;
    return ThrowNow();
}

// Can share the ground pass handler because that one does not look at the trigger.
int32_t PrThrowInTaker::OnThroughBallThrow(InputTrigger* trigger) { return OnGroundPassThrow(trigger); }

int32_t PrThrowInTaker::OnAirPassThrow(InputTrigger* trigger) {
    if (!IsStarted() || !trigger || m_thrown) return 0;
    const Vector3 none(0.0f, 0.0f, 0.0f, 1.0f);
    const int32_t stage = trigger->GetCurrentStage();
    if (stage & kStageOnStart) {
        // A fresh press arms and selects the throw.
        m_armed = 1;
        Choose(kThrowChoice, false, none);
        return 1;
    }
    // Without a press seen by this role, a release or a held button does nothing.
    if (!m_armed) return 0;
    const SetPieceTargetSelector* selector = GetSelector();
    if (!selector) return (stage & kStageOnStop) ? ThrowNow() : 0;
    // At full charge the throw goes while the button is still held; otherwise it waits for the
    // release.
    const bool full = selector->IsFixed() && selector->GetCharge() >= 1.0f;
    if (!(stage & kStageOnStop) && !full) return 0;
    if (!Choose(kThrowChoice, true, none)) return 0;
    m_thrown = 1;
    return 1;
}

namespace {

// The owner must really be a Player, since a cast from void* is not checked.
template <typename T>
Object* Make(void* owner) {
    return new T(static_cast<Player*>(owner));
}

ClassRecord gThrowInTakerRecord(CLASS_PRTHROWINTAKER, &Make<PrThrowInTaker>);

}  // namespace

// The names have to match the tuning sections' names, or their readers are not found.
void RegisterThrowInReaders() {
    RegisterTuningReader("ThrowInPassAssessment", &ThrowInPassAssessment::ReadSection);
    RegisterTuningReader("ThruThrowInPassAssessment", &ThruThrowInPassAssessment::ReadSection);
    RegisterTuningReader("ThrowIntoSpace", &ReadThrowIntoSpace);
}

}  // namespace Ai
