// A harness match in normal play with the ball at the centre and a fresh
// reception, for the tests of the receiver core, its planning and its
// serving: the seed and the frames run before the reception begins are the
// test's own.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "ai/ballplay/Receiver.h"
#include "ai/ballplay/ReceiverCore.h"
#include "ai/ballplay/ReceiverRoles.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/GameState.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerAction.h"
#include "ai/framework/Team.h"
#include "ball/BallLaunch.h"
#include "tests/common/MatchHarness.h"

namespace test {

class ReceptionFixture : public testing::Test {
protected:
    // restartCore: stop the reception the frames began before starting one.
    ReceptionFixture(uint32_t seed, int32_t frames, bool restartCore)
        : m_seed(seed), m_frames(frames), m_restartCore(restartCore) {}

    void SetUp() override {
        m_match = std::make_unique<MatchHarness>(1.0f / 60.0f);
        m_match->StartMatchWithoutState();
        Ai::Random::FloatGenerator().Seed(m_seed);
        Ai::Random::IntGenerator().Seed(m_seed);
        static_cast<Ai::GameState*>(Ai::CreateById(Ai::CLASS_GSNORMALPLAY, &Game()))->Activate();
        m_match->Run(m_frames);
        BallRef().PlaceAt(Vector3(0.0f, 0.0f, 0.0f, 1.0f));
        if (m_restartCore) Core().Stop();
        Core().Start();
    }
    void TearDown() override {
        Core().Stop();
        m_match.reset();
    }

    Ai::Game& Game() { return m_match->GameRef(); }
    Ai::Ball& BallRef() { return Game().GetBall(); }
    Ai::ReceiverPrivateCore& Core() {
        return *static_cast<Ai::ReceiverPrivateCore*>(Ai::ReceiverCore::m_pInstance);
    }
    Ai::Player& P(int32_t side, int32_t index) { return *Game().GetTeam(side)->GetPlayer(index); }
    float Now() { return Ai::GetAiTime(); }

    // The ball from the point with the velocity, by the action (none: loose);
    // a new reception begins.
    void Kick(const Vector3& at, const Vector3& velocity, Ai::PlayerAction* action = nullptr) {
        Core().Stop();
        BallRef().PlaceAt(at);
        BallLaunch launch;
        launch.SetupFromVelocity(BallRef().GetPhysics(), BallVec(velocity.x, velocity.y, velocity.z, 0.0f), BallVec());
        BallRef().Kick(action, launch);
        if (action) BallRef().SetLastPlayedBy(action->GetPlayer());
        BallRef().EnsurePrediction();
        Core().Start();
    }
    // An entry of the player in the slot, meeting the ball where he stands.
    Ai::Receiver* AddEntry(int32_t slot, Ai::Player& player, float interceptIn) {
        auto* entry = new Ai::Receiver;
        entry->SetPlayer(&player);
        entry->m_interceptTime = Now() + interceptIn;
        entry->m_interceptPoint = player.GetPosition();
        Core().SetEntry(slot, entry);
        return entry;
    }
    // An entry whose player holds a receiver role linked to it.
    Ai::Receiver* AddServedEntry(int32_t slot, Ai::Player& player, float interceptIn) {
        Ai::Receiver* entry = AddEntry(slot, player, interceptIn);
        auto* role = new Ai::PrReceiver(&player);
        player.SetRole(role);
        role->SetReceiverEntry(entry);
        entry->SetRole(role);
        entry->SetFlag(Ai::Receiver::kPrimary);
        entry->SetFlag(Ai::Receiver::kAttached);
        return entry;
    }

    std::unique_ptr<MatchHarness> m_match;

private:
    uint32_t m_seed;
    int32_t m_frames;
    bool m_restartCore;
};

}  // namespace test
