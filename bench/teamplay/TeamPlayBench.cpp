// The team shape's cost, in one run inside a harness match in normal play
// with 22 players: a whole AI frame (update and post-update) against the
// same frame without both teams' formation and situation work (the frame's
// time less the time of that work measured alone: the formation's frame
// start and update, the situation's rebuild and first question, the
// opponent distance table), and the AI heap's high-water mark after ten
// minutes of play. Then marking: the same frame with and without marking,
// and the defending team's marking update with its eleven covers alone.
// Then frames with two tackles in their contact phase against the same
// frames without them. Then the 22 players' tackle decisions (brain, assist,
// shot reactions) with the ball carried by each team in turn, against the
// same frames with the decisions skipped. Then the movement requests of the 20 outfield
// players with team-mate avoidance against the same requests without it,
// and both teams' support work with a decision due (the rotation's step,
// the situation and one fill).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "ai/framework/AiGame.h"
#include "ai/framework/GameState.h"
#include "ai/framework/MemMngr.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/teamplay/DefensiveCover.h"
#include "ai/teamplay/TackleBrain.h"
#include "ai/teamplay/FormationQueries.h"
#include "ai/teamplay/SupportPlanner.h"
#include "ai/teamplay/TeamMateAvoid.h"
#include "ai/teamplay/TeamMarking.h"
#include "ai/teamplay/Tackles.h"
#include "ai/teamplay/TeamFormation.h"
#include "ai/teamplay/TeamSituation.h"
#include "bench/RatioReporter.h"
#include "tests/common/MatchHarness.h"

namespace {

std::unique_ptr<test::MatchHarness>& Harness() {
    static std::unique_ptr<test::MatchHarness> harness;
    if (!harness) {
        harness = std::make_unique<test::MatchHarness>(1.0f / 60.0f);
        harness->StartMatch();
        // Past the kick-off into open play.
        for (int32_t i = 0; i < 600 && harness->GameRef().GetStateId() != Ai::CLASS_GSNORMALPLAY; ++i)
            harness->Run(1);
        if (harness->GameRef().GetStateId() != Ai::CLASS_GSNORMALPLAY)
            static_cast<Ai::GameState*>(Ai::CreateById(Ai::CLASS_GSNORMALPLAY, &harness->GameRef()))->Activate();
        harness->Run(60);
    }
    return harness;
}

void ShapeWork(Ai::Game& game) {
    for (int32_t side = 0; side < 2; ++side) {
        Ai::Team* team = game.GetTeam(side);
        team->GetAttackingness().Rebuild();
        benchmark::DoNotOptimize(team->GetAttackingness().GetOffsideLine());
        if (Ai::TeamFormation* formation = team->GetFormation()) {
            formation->BeginFrame();
            formation->Update();
        }
    }
    if (Ai::OpponentDistanceTable* table = Ai::OpponentDistanceTable::m_pInstance) {
        table->Reset();
        benchmark::DoNotOptimize(table->GetCount());
    }
}

void BM_AiFrame(benchmark::State& state) {
    Ai::Game& game = Harness()->GameRef();
    for (auto _ : state) {
        Ai::Update(game);
        Ai::PostUpdate(game);
    }
}
BENCHMARK(BM_AiFrame);

void BM_TeamShapeWork(benchmark::State& state) {
    Ai::Game& game = Harness()->GameRef();
    for (auto _ : state) ShapeWork(game);
}
BENCHMARK(BM_TeamShapeWork);

void BM_AiFrameWithoutMarking(benchmark::State& state) {
    Ai::Game& game = Harness()->GameRef();
    Ai::TeamMarking::ms_enabled = false;
    for (auto _ : state) {
        Ai::Update(game);
        Ai::PostUpdate(game);
    }
    Ai::TeamMarking::ms_enabled = true;
}
BENCHMARK(BM_AiFrameWithoutMarking);

// The defending side's marking update and its players' covers, every
// cover due as if each marked the key attacker.
void BM_MarkingWork(benchmark::State& state) {
    Ai::Game& game = Harness()->GameRef();
    Ai::Team* team = game.GetTeam(0)->GetPossessionState() == Ai::Team::kDefending ? game.GetTeam(0) : game.GetTeam(1);
    Ai::TeamMarking& marking = *team->GetMarking();
    if (!marking.IsStarted()) marking.Start(false);
    for (auto _ : state) {
        marking.BeginFrame();
        marking.Update();
        for (int32_t i = 0; i < team->GetPlayerCount(); ++i)
            if (Ai::DefensiveCover* cover = team->GetPlayer(i)->GetDefensiveCover())
                benchmark::DoNotOptimize(cover->Update());
    }
}
BENCHMARK(BM_MarkingWork);

// Two hook tackles struck and stepping their contact each frame; one that
// has ended is started again.
void KeepTackling(Ai::Game& game) {
    for (int32_t side = 0; side < 2; ++side) {
        Ai::Player* tackler = game.GetTeam(side)->GetPlayer(6);
        Ai::Player* victim = game.GetTeam(1 - side)->GetPlayer(6);
        Ai::PlayerAction* action = tackler->GetCurrentAction();
        if (action && action->IsA(Ai::CLASS_PATACKLE)) continue;
        auto* tackle = new Ai::PaHookTackle(tackler, victim);
        tackler->StartAction(tackle);
        tackle->SetPostContact(true);
    }
}

void BM_AiFrameWithTackles(benchmark::State& state) {
    Ai::Game& game = Harness()->GameRef();
    for (auto _ : state) {
        KeepTackling(game);
        Ai::Update(game);
        Ai::PostUpdate(game);
    }
    for (int32_t side = 0; side < 2; ++side) game.GetTeam(side)->GetPlayer(6)->FinishAction();
}
BENCHMARK(BM_AiFrameWithTackles);

// Every two seconds the ball goes to the other team's number 9.
void CarryInTurn(Ai::Game& game, int64_t frame) {
    if (frame % 120 != 0) return;
    Ai::Team* team = game.GetTeam(int32_t(frame / 120 % 2));
    Ai::Player* carrier = team->GetPlayer(9);
    game.GetBall().PlaceAt(carrier->GetPosition());
    game.GetBall().SetPossession(1, carrier);
    team->SetPossessionState(Ai::Team::kInPossession, false);
    if (Ai::Team* other = team->GetOpponent()) other->SetPossessionState(Ai::Team::kDefending, false);
}

void CarriedFrames(benchmark::State& state, bool decisions) {
    Ai::Game& game = Harness()->GameRef();
    Ai::TackleBrain::ms_enabled = decisions;
    int64_t frame = 0;
    for (auto _ : state) {
        CarryInTurn(game, frame++);
        Ai::Update(game);
        Ai::PostUpdate(game);
    }
    Ai::TackleBrain::ms_enabled = true;
}
void BM_AiFrameCarriedWithTackleDecisions(benchmark::State& state) { CarriedFrames(state, true); }
void BM_AiFrameCarriedWithoutTackleDecisions(benchmark::State& state) { CarriedFrames(state, false); }
BENCHMARK(BM_AiFrameCarriedWithTackleDecisions);
BENCHMARK(BM_AiFrameCarriedWithoutTackleDecisions);

// The 20 outfield players' movement requests towards their formation
// targets, as their roles make them once a frame.
void RequestOutfieldMovements(Ai::Game& game) {
    for (int32_t side = 0; side < 2; ++side) {
        Ai::Team* team = game.GetTeam(side);
        for (int32_t i = 0; i < team->GetPlayerCount(); ++i) {
            Ai::Player* player = team->GetPlayer(i);
            if (player->IsKeeper()) continue;
            if (const Ai::FormationPosition* position = player->GetFormationPos())
                player->SetTargetPosition(position->GetTarget(), 0.0f);
            player->RequestMovement(1.0f, 0, 0, 0);
        }
    }
}

void BM_MovementRequestsWithAvoidance(benchmark::State& state) {
    Ai::Game& game = Harness()->GameRef();
    for (auto _ : state) RequestOutfieldMovements(game);
}
BENCHMARK(BM_MovementRequestsWithAvoidance);

void BM_MovementRequestsWithoutAvoidance(benchmark::State& state) {
    Ai::Game& game = Harness()->GameRef();
    Ai::TeamMateAvoid::ms_enabled = false;
    for (auto _ : state) RequestOutfieldMovements(game);
    Ai::TeamMateAvoid::ms_enabled = true;
}
BENCHMARK(BM_MovementRequestsWithoutAvoidance);

void BM_SupportPlannerWork(benchmark::State& state) {
    Ai::Game& game = Harness()->GameRef();
    for (auto _ : state)
        for (int32_t side = 0; side < 2; ++side) {
            Ai::Team* team = game.GetTeam(side);
            team->GetRotation()->Evaluate();
            Ai::SupportPlanner& planner = *team->GetSupportPlanner();
            planner.UpdateSituation(Ai::formation::BallPosition());
            benchmark::DoNotOptimize(planner.FillSlots(nullptr));
        }
}
BENCHMARK(BM_SupportPlannerWork);

// Ten minutes of AI time in a fresh match: the heap's high-water mark in
// bytes and the most blocks live at once.
void ReportHeapAfterTenMinutes() {
    Harness().reset();
    test::MatchHarness match(1.0f / 60.0f);
    match.StartMatch();
    Ai::MemMngr& heap = *Ai::MemMngr::m_pInstance;
    int32_t blocks = heap.GetLiveBlockCount();
    constexpr int32_t kFrames = 10 * 60 * 60;
    for (int32_t i = 0; i < kFrames; ++i) {
        match.Run(1);
        if (heap.GetLiveBlockCount() > blocks) blocks = heap.GetLiveBlockCount();
    }
    std::printf("AI heap after 10 minutes: high-water %u of %u bytes, at most %d of %d blocks live\n",
                heap.GetHighWaterBytes(), heap.GetSize(), blocks, Ai::MemMngr::kHeaderCount - 1);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double frame = reporter.Time("BM_AiFrame");
    const double shape = reporter.Time("BM_TeamShapeWork");
    const double without = frame - shape;
    // The reporter's times are nanoseconds per iteration.
    std::printf("AI frame %.3f us with the team shape, %.3f us without (the shape alone %.3f us), ratio %.2f\n",
                frame / 1000.0, without / 1000.0, shape / 1000.0, without > 0.0 ? frame / without : 0.0);
    const double withMarking = reporter.Time("BM_AiFrame");
    const double withoutMarking = reporter.Time("BM_AiFrameWithoutMarking");
    std::printf("AI frame %.3f us with marking, %.3f us without, ratio %.2f; marking update and covers alone %.3f us\n",
                withMarking / 1000.0, withoutMarking / 1000.0,
                withoutMarking > 0.0 ? withMarking / withoutMarking : 0.0, reporter.Time("BM_MarkingWork") / 1000.0);
    const double tackling = reporter.Time("BM_AiFrameWithTackles");
    std::printf("AI frame %.3f us with two tackles in contact, %.3f us without, ratio %.2f\n", tackling / 1000.0,
                frame / 1000.0, frame > 0.0 ? tackling / frame : 0.0);
    const double decisions = reporter.Time("BM_AiFrameCarriedWithTackleDecisions");
    const double skipped = reporter.Time("BM_AiFrameCarriedWithoutTackleDecisions");
    std::printf("AI frame %.3f us with the 22 players' tackle decisions, %.3f us without, ratio %.2f\n",
                decisions / 1000.0, skipped / 1000.0, skipped > 0.0 ? decisions / skipped : 0.0);
    const double avoiding = reporter.Time("BM_MovementRequestsWithAvoidance");
    const double plain = reporter.Time("BM_MovementRequestsWithoutAvoidance");
    std::printf("20 movement requests %.3f us with team-mate avoidance, %.3f us without, ratio %.2f; "
                "support planner and rotation of both teams %.3f us\n",
                avoiding / 1000.0, plain / 1000.0, plain > 0.0 ? avoiding / plain : 0.0,
                reporter.Time("BM_SupportPlannerWork") / 1000.0);
    ReportHeapAfterTenMinutes();
    benchmark::Shutdown();
    return 0;
}
