#pragma once
// The defenders' reactions to a strike. When a shot or a pass is struck,
// computer defenders of the other side may throw themselves in the way (the
// shot block) or turn their back to it (the shot protect). The reaction is
// decided at the strike, falls due after a short random delay and is started
// by the player's tackle update ahead of any tackle. Both reactions are
// actions on the tackle base.
#include <cstdint>

#include "ai/teamplay/Tackles.h"

class XmlNode;

namespace MotionUnit {
class CServerSidePlan;
}

namespace Ai {

class Player;
class PlayerAction;

enum ShotReactionIndex : int32_t { kShotReactionBlock = 0, kShotReactionProtect = 1, kShotReactionCount = 2 };

// One reaction's tuning ("CpuShotReaction": "ShotBlock", "ShotProtect").
struct ShotReactionTuning {
    float modifier = 0.0f;    // the chance's scale
    float minDelay = 0.0f;    // seconds after the strike at the earliest
    float delayRange = 0.0f;  // MaxDelay - MinDelay
    int32_t skillRelated = 0; // the chance also scaled by TACKLING
    int32_t cpuOnly = 0;      // never for a side with a human controller
    int32_t oppOnly = 0;      // only against a striker of the other side
    int32_t notForGround = 0; // never against a ground pass
    int32_t notUserControlled = 0;
};

class CpuShotReaction {
public:
    static ShotReactionTuning& GetTuning(int32_t index);
    // Reads "ShotBlock" and "ShotProtect"; a flag is set exactly when its
    // text is "Yes"; an absent key leaves its value.
    static void ReadSection(XmlNode* section, const char* name);

    // A pass or a shot was struck: every player of the other side may get
    // a shot block, failing that a shot protect.
    static void NotifyShot(Player* striker);
    // Schedules the reaction for the player when it passes its rules, its
    // chance and its geometry.
    static bool TryTrigger(Player* player, int32_t index, Player* striker);
    // Whether the player stands where the reaction of the index fits the
    // strike under way.
    static bool CheckGeometry(Player* player, int32_t index);
    // The player's reaction once due, made and taken off his schedule;
    // null otherwise. The caller starts it.
    static PlayerAction* PopDueReaction(Player* player);
    // The reaction of the index for the player (null for another index).
    static PaTackle* Create(int32_t index, Player* player);
};

// A defender throwing himself in the way of a shot, or shielding from it.
// The reaction plays its own motion plan and never plays for the ball.
class PaShotReaction : public PaTackle {
public:
    // Not a tackle motion: no variant, no tackle category.
    explicit PaShotReaction(Player* player, int32_t classId = CLASS_PASHOTREACTION) : PaTackle(player, classId) {
        SetVariant(-1);
    }
    // Asks for the reaction's motion, then the tackle base's entry.
    void Enter() override;
    void Strike() override {}
    // Done once the strike frame has passed.
    int32_t HasContactFailed() override { return IsPostContactFrame(); }
    float GetMaxTimeAfterReceiver() const override { return 0.0f; }
    bool IsShotReaction() const override { return true; }
    void CountAttempt() override {}
    // The reaction's own part of its motion plan.
    virtual void FillMotionRequest(MotionUnit::CServerSidePlan& plan) = 0;
};

class PaShotBlock : public PaShotReaction {
public:
    explicit PaShotBlock(Player* player) : PaShotReaction(player, CLASS_PASHOTBLOCK) {}
    void FillMotionRequest(MotionUnit::CServerSidePlan& plan) override;
};

class PaShotProtect : public PaShotReaction {
public:
    explicit PaShotProtect(Player* player) : PaShotReaction(player, CLASS_PASHOTPROTECT) {}
    void FillMotionRequest(MotionUnit::CServerSidePlan& plan) override;
};

}  // namespace Ai
