// The defenders' shot reactions (ShotReactions.h).
#include "ai/teamplay/ShotReactions.h"

#include <cmath>
#include <cstring>

#include "ai/ballplay/PaPass.h"
#include "ai/ballplay/PaShot.h"
#include "ai/ballplay/PlanValues.h"
#include "ai/ballplay/ReceiverCore.h"
#include "ai/ballplay/ReceptionSupport.h"
#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/teamplay/TackleSupport.h"
#include "anim/motion/ServerSidePlan.h"
#include "core/Xml.h"

namespace Ai {

namespace {

constexpr float kNoTime = -9e20f;
// The height band in which the ball passing the player can be blocked.
constexpr float kLowestBlock = 0.5f;
constexpr float kHighestBlock = 2.0f;
// Nearer than this (squared metres) a player stands on the ball's line.
constexpr float kOnTheLineSq = 0.01f;
// The motion unit's detail word that picks the shot block's lunge.
constexpr int32_t kShotBlockDetail = 3;
// The action kind of the protecting turn away from the ball.
constexpr int32_t kShotProtectKind = 30;

ShotReactionTuning gTuning[kShotReactionCount];

constexpr const char* kChildren[kShotReactionCount] = {"ShotBlock", "ShotProtect"};

// An attribute or a child element of that name.
XmlNode* FindKey(XmlNode* element, const char* key) {
    if (XmlNode* attribute = element->GetAttribute(key)) return attribute;
    return element->SelectSingleNode(key);
}

float ReadFloat(XmlNode* element, const char* key, float fallback) {
    if (XmlNode* attribute = element->GetAttribute(key)) return attribute->AttributeFloatValue();
    if (XmlNode* child = element->SelectSingleNode(key)) return child->NodeFloatValue();
    return fallback;
}

int32_t ReadFlag(XmlNode* element, const char* key, int32_t fallback) {
    XmlNode* node = FindKey(element, key);
    if (!node) return fallback;
    const char* text = node == element->GetAttribute(key) ? node->AttributeValue() : node->NodeValue();
    return text && std::strcmp(text, "Yes") == 0 ? 1 : 0;
}

Player* AsPlayer(Character* character) {
    return character && character->IsA(CLASS_PLAYER) ? static_cast<Player*>(character) : nullptr;
}

bool IsStrike(const PlayerAction* action) {
    return action && (action->IsA(CLASS_PASHOT) || action->IsA(CLASS_PAAIRPASS));
}

// The strike under way: the action of the ball's holder, else its second
// holder, else the reception's winner. Once the ball has left the foot
// nobody holds it: then the ball's newest touch, the strike itself, whose
// flight is the path the defenders judge.
PlayerAction* CurrentStrike() {
    Ball* ball = reception::GetBall();
    if (!ball) return nullptr;
    Player* striker = AsPlayer(ball->GetHolder());
    if (!striker) striker = AsPlayer(ball->GetSecondHolder());
    if (!striker && ReceiverCore::m_pInstance) striker = AsPlayer(ReceiverCore::m_pInstance->GetWinner());
    PlayerAction* action = striker ? striker->GetCurrentAction() : nullptr;
    if (IsStrike(action)) return action;
    PlayerAction* newest = reception::NewestTouch();
    return IsStrike(newest) ? newest : action;
}

bool IsGroundPassStrike(const Player* striker) {
    const PlayerAction* action = striker ? striker->GetCurrentAction() : nullptr;
    return action && action->IsA(CLASS_PAGROUNDPASS);
}

// Where the ball's planned path, still ahead of it, passes nearest the
// point; false when it has already gone by.
bool NearestPathPoint(const Vector3& point, Vector3& out) {
    Ball* ball = reception::GetBall();
    if (!ball) return false;
    const BallPhysics& physics = ball->GetPhysics();
    int32_t sample = -1;
    float distance = 0.0f;
    physics.FindClosestSample(BallVec(point.x, point.y, point.z, 1.0f), &sample, &distance, true);
    if (sample < physics.CurrentSample() || sample > physics.LastValidSample()) return false;
    out = reception::SamplePoint(sample);
    return true;
}

// Whether the ball's planned path passes the point at a blockable height.
bool PathPassesAtBlockHeight(const Vector3& point) {
    Vector3 passing;
    return NearestPathPoint(point, passing) && passing.y >= kLowestBlock && passing.y <= kHighestBlock;
}

}  // namespace

// ---- Tuning ----------------------------------------------------------------------

ShotReactionTuning& CpuShotReaction::GetTuning(int32_t index) { return gTuning[index ? 1 : 0]; }

void CpuShotReaction::ReadSection(XmlNode* section, const char* name) {
    (void)name;
    if (!section) return;
    for (int32_t i = 0; i < kShotReactionCount; ++i) {
        XmlNode* element = section->SelectSingleNode(kChildren[i]);
        if (!element) continue;
        ShotReactionTuning& t = gTuning[i];
        t.modifier = ReadFloat(element, "Modifier", t.modifier);
        t.minDelay = ReadFloat(element, "MinDelay", t.minDelay);
        t.delayRange = ReadFloat(element, "MaxDelay", t.minDelay + t.delayRange) - t.minDelay;
        t.skillRelated = ReadFlag(element, "SkillRelated", t.skillRelated);
        t.cpuOnly = ReadFlag(element, "CpuOnly", t.cpuOnly);
        t.oppOnly = ReadFlag(element, "OppOnly", t.oppOnly);
        t.notForGround = ReadFlag(element, "NotForGround", t.notForGround);
        t.notUserControlled = ReadFlag(element, "NotUserControlled", t.notUserControlled);
    }
}

// ---- Deciding --------------------------------------------------------------------

void CpuShotReaction::NotifyShot(Player* striker) {
    Team* team = striker ? striker->GetTeam() : nullptr;
    Team* opponents = team ? team->GetOpponent() : nullptr;
    if (!opponents) return;
    for (int32_t i = 0; i < opponents->GetPlayerCount(); ++i) {
        Player* player = opponents->GetPlayer(i);
        if (!player) continue;
        if (!TryTrigger(player, kShotReactionBlock, striker)) TryTrigger(player, kShotReactionProtect, striker);
    }
}

bool CpuShotReaction::TryTrigger(Player* player, int32_t index, Player* striker) {
    if (!player) return false;
    ShotReactionSchedule& schedule = player->GetShotReactionSchedule();
    const ShotReactionTuning& t = GetTuning(index);
    if (player->IsKeeper() || player->GetCurrentAction() || schedule.index >= 0) return false;
    if (ReceiverCore::m_pInstance && ReceiverCore::m_pInstance->IsReceiver(player)) return false;
    const Team* team = player->GetTeam();
    if (t.cpuOnly && team && team->HasHumanControllers()) return false;
    if (t.oppOnly && striker && striker->GetTeam() == team) return false;
    if (t.notForGround && IsGroundPassStrike(striker)) return false;
    if (t.notUserControlled && player->GetController()) return false;
    const float chance = t.modifier * (t.skillRelated ? GetBaseAbility(player, kTackling, 0.5f) : 1.0f);
    if (Random::FloatGenerator().GetFloat01() > chance) return false;
    if (!CheckGeometry(player, index)) return false;
    schedule.index = index;
    schedule.due = GetAiTime() + t.minDelay + Random::FloatGenerator().GetFloat(t.delayRange);
    return true;
}

bool CpuShotReaction::CheckGeometry(Player* player, int32_t index) {
    if (!player) return false;
    const PlayerAction* strike = CurrentStrike();
    if (!strike) return false;
    Vector3 target;
    if (strike->IsA(CLASS_PASHOT)) {
        const auto* shot = static_cast<const PaShot*>(strike);
        if (shot->GetContactKind() == 0 || shot->GetContactKind() == 5) return false;
        if (!PathPassesAtBlockHeight(player->GetPosition())) return false;
        target = shot->GetAim().x > kNoTime * 0.5f ? shot->GetAim() : shot->GetTarget();
    } else if (strike->IsA(CLASS_PAAIRPASS)) {
        const auto* pass = static_cast<const PaOneTime*>(strike);
        if (pass->GetContactKind() == 0 || pass->GetContactKind() == 5) return false;
        target = pass->GetTarget();
    } else {
        return false;
    }
    const Player* striker = strike->GetPlayer();
    const Vector3 direction = reception::GroundUnit(target - striker->GetPosition());
    if (direction.LengthSquared() <= 0.0f) return false;
    const ShotReactionBounds& bounds = GetShotReactionBounds(index);
    const Vector3 ball = reception::BallPosition();
    const Vector3 here = player->GetPosition();
    const Vector3 toPlayer = reception::Ground(here - ball);
    const float d = toPlayer.Length();
    if (d < bounds.minDistFromBall || d > bounds.maxDistFromBall) return false;
    const float cosine = d > 0.0f ? direction.Dot(toPlayer) / d : 1.0f;
    if (cosine < bounds.ballDirCosine) return false;
    const Vector3 nearest = reception::Ground(ball) + direction * (cosine * d);
    const Vector3 toNearest = nearest - reception::Ground(here);
    const float sq = toNearest.LengthSquared();
    if (sq < bounds.minDistFromTargetSq || sq > bounds.maxDistFromTargetSq) return false;
    const Vector3 facing = reception::GroundUnit(player->GetOrientation());
    // A player standing on the line itself has no direction to it: he
    // must face the ball instead.
    const Vector3 toLine = reception::GroundUnit(sq > kOnTheLineSq ? toNearest : reception::Ground(ball - here));
    return facing.Dot(toLine) >= bounds.blockerOrCosine;
}

PaTackle* CpuShotReaction::Create(int32_t index, Player* player) {
    if (!player) return nullptr;
    if (index == kShotReactionBlock) return new PaShotBlock(player);
    if (index == kShotReactionProtect) return new PaShotProtect(player);
    return nullptr;
}

PlayerAction* CpuShotReaction::PopDueReaction(Player* player) {
    if (!player) return nullptr;
    ShotReactionSchedule& schedule = player->GetShotReactionSchedule();
    if (schedule.index < 0 || GetAiTime() < schedule.due) return nullptr;
    PaTackle* reaction = Create(schedule.index, player);
    schedule = ShotReactionSchedule{};
    return reaction;
}

// ---- The reactions -----------------------------------------------------------------

void PaShotReaction::Enter() {
    Player* player = GetPlayer();
    bool accepted = false;
    if (MotionUnit::CServerSidePlan* plan = player ? CreatePlan(player) : nullptr) {
        plan->AddReference();
        FillMotionRequest(*plan);
        if (!player->GetController()) SetPlanValue(*plan, kPlanValueComputerTackle, 1);
        // Accepted means a motion was chosen for it: a plan handed over
        // unplanned became the player's plan with nothing to play.
        accepted = ValidatePlan(*plan) && SubmitPlan(*plan);
        if (accepted) {
            KeepPlanRef(plan);
            // Submitted here: the one-shot entry below must not submit it a
            // second time (the plan would keep a pending reference for good).
            m_bPlanSubmitted = 1;
            // It never plays for the ball. Only the flag: an interruption
            // also stands the player still, and that stand would replace the
            // motion just asked for.
            m_bInterrupted = 1;
        }
        plan->Release();
    }
    PaTackle::Enter();
    // Without its motion the reaction has nothing to play: it ends at its
    // first update rather than standing the player still for good.
    if (!accepted) Lock();
}

void PaShotBlock::FillMotionRequest(MotionUnit::CServerSidePlan& plan) {
    SetPlanValue(plan, kPlanValueType, kBallPlayPlanShotBlock);
    SetPlanValue(plan, kPlanValueSetPieceDetail, kShotBlockDetail);
    plan.SetCharacterParam(MotionUnit::kParamCharacter, GetPlayer());
    // Where the ball will pass him: the motion unit stretches the leg on
    // that side.
    Vector3 passing;
    if (NearestPathPoint(GetPlayer()->GetPosition(), passing)) SetPlanBallPoint(plan, passing);
}

void PaShotProtect::FillMotionRequest(MotionUnit::CServerSidePlan& plan) {
    Player* player = GetPlayer();
    Ball* ball = reception::GetBall();
    Character* striker = ball ? ball->GetLastPlayedBy() : nullptr;
    SetPlanValue(plan, kPlanValueType, kBallPlayPlanShotProtect);
    SetPlanValue(plan, kPlanValueSelection, kShotProtectKind);
    plan.SetCharacterParam(MotionUnit::kParamCharacter, player);
    SetPlanTargetCharacter(plan, striker ? striker : player);
    SetPlanValue(plan, kPlanValueSkill, player->RollSkillLevel(kTackling));
    SetPlanPoint(plan, striker ? striker->GetPosition() : player->GetPosition());
    SetPlanBallPoint(plan, reception::BallPosition());
}

}  // namespace Ai
