// Ball play's part in the match: the receiver core, the trajectory cache and
// the tactics, registered with the AI's core before main.
#include <new>

#include "ai/ballplay/BallTrajectory.h"
#include "ai/ballplay/BallTrajectoryCache.h"
#include "ai/ballplay/PaBallCollision.h"
#include "ai/ballplay/BallUserTactics.h"
#include "ai/ballplay/PaControl.h"
#include "ai/ballplay/PaOneTime.h"
#include "ai/ballplay/ReceiverCore.h"
#include "ai/ballplay/TouchError.h"
#include "platform/Print.h"
#include "ai/ballplay/BallPlayEvents.h"
#include "ai/framework/Character.h"
#include "ai/framework/Player.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/MemMngr.h"
#include "ai/framework/TuningFiles.h"
#include "core/EventManager.h"

namespace Ai {

// The only pointer to the core, null until Create and again after Destroy; the link's methods
// below test it before each use, so a call with no core gets a neutral answer.
ReceiverCore* ReceiverCore::m_pInstance = nullptr;
ReceiverCore* ReceiverCore::Instance() { return m_pInstance; }
// Allocation and release go as a pair to the AI heap; changing one alone would hand a block to the
// wrong heap.
void* ReceiverCore::operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
void ReceiverCore::operator delete(void* p) { FreeOnAiHeap(p); }
void ReceiverCore::Create() {
    // Clearing first keeps at most one core alive: a second Create replaces the old one instead of
    // leaking it.
    Destroy();
    m_pInstance = new ReceiverPrivateCore;
}
void ReceiverCore::Destroy() {
    // Deleting null does nothing, so Destroy may be called repeatedly; nulling the pointer
    // afterwards is what makes the tests elsewhere work.
    delete m_pInstance;
    m_pInstance = nullptr;
}

namespace {

// Forwards the match's calls to the receiver core, the tactics and the trajectory classes, so that
// its callers need only the BallPlayServices interface. Without a receiver core, orders to it are
// dropped and questions answer false, 0, null or a far-off time.
class BallPlayLink : public BallPlayServices {
public:
    BallUserContext* CreateBallUserContext(Player* player) override { return BallUserTactics::Create(player); }
    BallUserContext* RemakeBallUserContext(Player* player, BallUserContext& old) override {
        // The cast is unchecked: old must be a context that BallUserTactics made, as
        // CreateBallUserContext does.
        return BallUserTactics::Remake(player, static_cast<BallUserTactics&>(old));
    }
    void StartUpTactics() override { BallUserTactics::StaticInit(); }
    void ShutDownTactics() override { BallUserTactics::StaticShutdown(); }
    void CreateTrajectoryCache() override { BallTrajectoryCache::Create(); }
    void DestroyTrajectoryCache() override { BallTrajectoryCache::Destroy(); }
    void InvalidateTrajectories() override { BallTrajectoryCache::InvalidateAll(); }
    void CreateReceiverCore() override { ReceiverCore::Create(); }
    void DestroyReceiverCore() override {
        // The counts belong to the core, so they are printed before Destroy deletes it; with no
        // core nothing is printed.
        if (const ReceiverCore* core = ReceiverCore::m_pInstance)
            for (int32_t side = 0; side < 2; ++side) {
                const ReceiverCore::SideCounts& counts = core->GetSideCounts(side);
                platform::Printf("AI: receptions side %d: won %d, let run out %d, won from the other side %d\n",
                                 int(side), int(counts.won), int(counts.letRunOut), int(counts.wonFromOther));
            }
        ReceiverCore::Destroy();
    }
    void ResetReceiverCore() override {
        if (ReceiverCore::m_pInstance) ReceiverCore::m_pInstance->Reset();
    }
    void ReportShotOutcome(int32_t outcome, Player* player, bool ownGoal, const Vector3& position,
                           float speed) override {
        // The qualifier matters: the bare name would find this method first and call itself
        // without end.
        Ai::ReportShotOutcome(outcome, player, ownGoal, position, speed);
    }
    void UpdateReceiverCore() override {
        // An inactive core is left alone here, whereas ResetReceiverCore reaches it whether active
        // or not.
        if (ReceiverCore::m_pInstance && ReceiverCore::m_pInstance->IsActive()) ReceiverCore::m_pInstance->Update();
    }
    Character* GetReceiver(int32_t side) override {
        return ReceiverCore::m_pInstance ? ReceiverCore::m_pInstance->GetReceiver(side) : nullptr;
    }
    bool GetControlTouch(const PlayerAction* action, int32_t& touchKind, bool& requested, bool& forced,
                         bool& hurried) override {
        // On false the four outputs keep whatever the caller had in them, so they may be read only
        // after true.
        if (!action || !action->IsA(CLASS_PACONTROL)) return false;
        const auto* control = static_cast<const PaControl*>(action);
        touchKind = control->GetTouchKind();
        requested = control->IsRequested();
        forced = control->IsForced();
        hurried = control->IsHurried();
        return true;
    }
    bool IsContestedControl(const PlayerAction* action) override {
        if (!action || !action->IsA(CLASS_PACONTROL)) return false;
        // A negative handedHeight means the control is not contested; 0 already counts as
        // contested.
        return static_cast<const PaControl*>(action)->GetReceptionHints().handedHeight >= 0.0f;
    }
    bool GetPassTarget(const PlayerAction* action, Player*& receiver, Vector3& target) override {
        // The class id is tested first and the dynamic cast confirms the real type; if either
        // fails the outputs stay unwritten.
        const auto* pass = action && action->IsA(CLASS_PAPASS) ? dynamic_cast<const PaPass*>(action) : nullptr;
        if (!pass) return false;
        receiver = pass->GetReceiver();
        target = pass->GetTarget();
        return true;
    }
    Character* GetReceptionWinner() override {
        return ReceiverCore::m_pInstance ? ReceiverCore::m_pInstance->GetWinner() : nullptr;
    }
    int32_t GetPredictedInterceptPos(Vector3& position) override {
        // With no core the answer is 0 and position is not written, so the caller must test the
        // answer first.
        return ReceiverCore::m_pInstance ? ReceiverCore::m_pInstance->GetPredictedInterceptPos(position) : 0;
    }
    int32_t IsReceiver(const Character* character) override {
        return ReceiverCore::m_pInstance ? ReceiverCore::m_pInstance->IsReceiver(character) : 0;
    }
    void ReleaseReceiver(Character* character, int32_t flag) override {
        if (ReceiverCore::m_pInstance) ReceiverCore::m_pInstance->Release(character, flag);
    }
    int32_t TestReceiverPair(const Character* mover, const Character* other) override {
        return ReceiverCore::m_pInstance ? ReceiverCore::m_pInstance->TestPair(mover, other) : 0;
    }
    void StartReception() override {
        if (ReceiverCore::m_pInstance) ReceiverCore::m_pInstance->Start();
    }
    void StopReception() override {
        if (ReceiverCore::m_pInstance) ReceiverCore::m_pInstance->Stop();
    }
    void NoteReceptionTouch(Character* character) override {
        if (ReceiverCore::m_pInstance) ReceiverCore::m_pInstance->NoteReceptionTouch(character);
    }
    bool IsReceptionActive() override { return ReceiverCore::m_pInstance && ReceiverCore::m_pInstance->IsActive(); }
    float GetReceptionSuspension() override {
        // With no core the time lies so far ahead that a caller comparing it with the clock finds
        // it still to come.
        return ReceiverCore::m_pInstance ? ReceiverCore::m_pInstance->GetSuspensionTime() : 9e20f;
    }
    void SetReceptionSuspension(float until) override {
        if (ReceiverCore::m_pInstance) ReceiverCore::m_pInstance->SetSuspensionTime(until);
    }
    void OnBallPlayed(Character* character, bool flag) override {
        if (ReceiverCore::m_pInstance) ReceiverCore::m_pInstance->OnBallPlayed(character, flag);
    }
    BallTrajectory* MakeBallTrajectory(Ball& ball) override {
        // The ball's own trajectory keeps a wider spacing than the shared ones.
        BallTrajectory* trajectory = new BallTrajectory(ball);
        trajectory->SetSpacing(1.33f, 3.0f);
        // This reference belongs to the caller, who gives it back through ReleaseBallTrajectory;
        // no delete is needed besides.
        trajectory->AddReference();
        return trajectory;
    }
    void RefreshBallTrajectory(BallTrajectory* trajectory, float horizon) override {
        if (!trajectory) return;
        // Reset empties the height list, which makes Compute take spaced samples. The times must
        // be in place before Compute, since the selection reads them.
        trajectory->Reset();
        trajectory->SetTimes(0.0f, horizon);
        trajectory->Compute(Trajectory::kUnset, Trajectory::kNever);
    }
    void ReleaseBallTrajectory(BallTrajectory* trajectory) override {
        // Drops one reference only: the object lives on while someone else holds another.
        if (trajectory) trajectory->ReleaseReference();
    }
    bool GetCollisionBallVelocity(const PlayerAction* action, Vector3& velocity) override {
        const auto* collision =
            action && action->IsA(CLASS_PABALLCOLLISION) ? dynamic_cast<const PaBallCollision*>(action) : nullptr;
        if (!collision) return false;
        velocity = collision->GetBallVelocity();
        return true;
    }
};

// Has to stay above gRegistration: objects in one source file are constructed in the order of
// their definition, and the registration hands out this one's address.
BallPlayLink gBallPlayLink;

// Its constructor does the work while static objects are set up, so nobody has to call it. Each
// tuning reader is filed under its string, which must stay the same as the name it is looked up
// by.
struct Registration {
    Registration() {
        GameServices::Register(&gBallPlayLink);
        RegisterTuningReader("BallUserTactics", &BallUserTactics::ReadSection);
        RegisterTuningReader("FirstTouchError", &ReadTouchErrorSection);
    }
} gRegistration;

}  // namespace

}  // namespace Ai
