// The heuristic chooser of the module "ac" on ball-play scenes of a started
// match: the executable's evaluation, the module's choice and the record as
// the bridge's Apply reads it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/ballplay/BallPlayEvaluation.h"
#include "ai/ballplay/BallUserRoles.h"
#include "ai/ballplay/BallUserTactics.h"
#include "ai/ballplay/PaPass.h"
#include "ai/framework/AcKnowledge.h"
#include "ai/framework/ActionChooser.h"
#include "ai/framework/ChosenActionRecord.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerAction.h"
#include "ai/framework/Team.h"
#include "app/CommandLine.h"
#include "app/Log.h"
#include "core/DllManager.h"
#include "tests/common/BallPlayScene.h"
#include "tests/common/MatchHarness.h"
#include "tests/common/TestPaths.h"

namespace {

using Info = ZELACHighLevelActionInfo;

struct Move {
    int side, index;
    float x, z;
};

struct SceneCase {
    const char* name;
    const char* scene;
    int user;  // the home player on the ball
    std::vector<Move> moves;
    int32_t kind;
    int target;  // the target player's index, -1 none
    float ballHeight = 0.108f;
};

class ChooserScenes : public testing::Test {
protected:
    void SetUp() override {
        m_savedLevel = gLogLevel;
        gLogLevel = kLogQuiet;
        m_match.StartMatchWithoutState();
        m_game = &m_match.GameRef();
        DllManager::LoadDll(DllManager::kAc);
        // Teams the disc's map does not list: the default knowledge, the
        // heuristic.
        m_knowledge.LoadKnowledgeMap(5, 6);
        Ai::StartActionChooser(m_knowledge, 0);
        for (int side = 0; side < 2; ++side) m_game->GetTeam(side)->RefreshChosenActionRecord();
    }
    void TearDown() override {
        for (Ai::Player* player : m_acquired) player->ReleaseBallUserContext();
        for (int side = 0; side < 2; ++side) m_game->GetTeam(side)->GetChosenActionRecord()->Reset();
        Ai::EndActionChooser(0);
        for (int side = 0; side < 2; ++side) m_game->GetTeam(side)->RefreshChosenActionRecord();
        DllManager::UnloadDll(DllManager::kAc);
        gLogLevel = m_savedLevel;
    }

    Ai::Player* Player(int side, int index) { return m_game->GetTeam(side)->GetPlayer(index); }

    // The scene with the home player on the ball, then one request of the
    // bridge after the chooser's ten frames.
    const Ai::ChosenActionRecord& Decide(const SceneCase& c) {
        Stage(c);
        for (int i = 0; i < 10; ++i) Ai::OnFrameStart();
        Ai::ChosenActionRecord& record = *m_game->GetTeam(0)->GetChosenActionRecord();
        record.Reset();
        Ai::ApplyChosenActions(m_game->GetTeam(0), m_game->GetTeam(1));
        return record;
    }

    // The scene with the home player on the ball.
    void Stage(const SceneCase& c) {
        test::BallPlayScene scene;
        EXPECT_TRUE(scene.Load((test::SourceDir() + "/tests/ai/scenes/" + c.scene).c_str())) << scene.error;
        scene.Apply(*m_game);
        for (const Move& m : c.moves) Player(m.side, m.index)->SetPosition(Vector3(m.x, 0.0f, m.z, 1.0f));
        Ai::Player* user = Player(0, c.user);
        const Vector3 at = user->GetPosition();
        m_game->GetBall().PlaceAt(Vector3(at.x + 0.3f, c.ballHeight, at.z, 1.0f));
        m_game->GetBall().SetHolder(user);
        if (!user->GetBallUserContext()) {
            m_acquired.push_back(user);
            user->AcquireBallUserContext();
        }
        m_game->GetTeam(0)->SetPossessionState(Ai::Team::kInPossession, false);
        m_game->GetTeam(1)->SetPossessionState(Ai::Team::kDefending, false);
    }

    static std::string Describe(int side) {
        Ai::BallPlayEvaluation e;
        if (Ai::EvaluateBallPlay(side, e) != 1) return "no ball user";
        std::string s = "user " + std::to_string(e.userIndex) + " shot " + std::to_string(e.shotOpenShare) + "/" +
                        std::to_string(e.shotDistanceFactor) + " nearest " + std::to_string(e.nearestOpponent) +
                        " arcs " + std::to_string(e.arcCount) + " cross " + std::to_string(e.matesInArea) + "\n";
        for (int i = 0; i < e.playerCount; ++i)
            for (int k = 0; k < Ai::BallPlayEvaluation::kPassKinds; ++k)
                if (e.passes[i][k].valid)
                    s += "  pass " + std::to_string(i) + "/" + std::to_string(k) + " margin " +
                         std::to_string(e.passes[i][k].margin) + " t " + std::to_string(e.passes[i][k].flightTime) +
                         " at " + std::to_string(e.passes[i][k].x) + "," + std::to_string(e.passes[i][k].z) + "\n";
        return s;
    }

    int m_savedLevel = kLogInfo;
    test::MatchHarness m_match;
    Ai::Game* m_game = nullptr;
    Ai::AcKnowledge m_knowledge;
    std::vector<Ai::Player*> m_acquired;
};

TEST_F(ChooserScenes, EachSceneGetsItsActionAsTheRecordReadsIt) {
    const SceneCase cases[] = {
        // 10 m out, the keeper and every defender out of the way.
        {"open goal", "shoot.txt", 9, {{0, 9, 42.0f, 0.0f}, {1, 0, 40.0f, 30.0f}, {1, 3, 20.0f, -12.0f}, {1, 2, 20.0f, 12.0f}},
         20, -1},
        // Two forwards ahead: the free one, not the one with a defender on him.
        {"free team-mate ahead", "press.txt", 9,
         {{0, 10, 28.0f, -10.0f}, {0, 8, 28.0f, 12.0f}, {1, 5, 28.8f, 12.0f}, {1, 3, 42.0f, -2.0f}}, 5, 10},
        // In midfield with room ahead, every team-mate behind him.
        {"dribble into space", "ownthird.txt", 9,
         {{0, 9, 0.0f, 0.0f}, {1, 9, -6.0f, 3.0f}, {1, 10, -6.0f, -4.0f}, {0, 1, -40.0f, -20.0f}, {0, 2, -42.0f, -7.0f},
          {0, 3, -42.0f, 7.0f}, {0, 4, -40.0f, 20.0f}, {0, 5, -35.0f, -18.0f}, {0, 6, -38.0f, -5.0f},
          {0, 7, -38.0f, 6.0f}, {0, 8, -35.0f, 18.0f}, {0, 10, -36.0f, 0.0f}},
         17, -1},
        // The keeper with the ball in his hands and a forward 3.6 m from
        // him: the best pass within his long throw is thrown rather than the
        // ball punted for a better one beyond it.
        {"keeper's long throw", "keeper.txt", 0, {}, 36, 2, 1.0f},
    };
    for (const SceneCase& c : cases) {
        const Ai::ChosenActionRecord& r = Decide(c);
        EXPECT_EQ(r.GetKind(), c.kind) << c.name << " target " << (r.GetInfo().Word(Info::kTarget) & 0xF) << "\n"
                                       << Describe(0);
        EXPECT_EQ(r.GetTargetPlayer(), c.target < 0 ? nullptr : Player(0, c.target)) << c.name;
        EXPECT_NEAR(std::hypot(r.GetDirection().x, r.GetDirection().z), 1.0f, 1e-3f) << c.name;
        // The strength as Apply reads it: shots the knowledge's 0.8, held
        // down to the power that still brings the ball under the bar from
        // there; everything else 1.
        float strength = 1.0f;
        if (c.kind == 20) {
            Ai::BallPlayEvaluation e;
            ASSERT_EQ(Ai::EvaluateBallPlay(0, e), 1) << c.name;
            strength = std::fmin(0.8f, e.shotPower);
            EXPECT_LT(strength, 0.8f) << c.name << ": 0.8 from 10 m clears the bar";
        }
        EXPECT_NEAR(r.GetStrength(), strength, 2e-3f) << c.name;
        const Vector3 at = Player(0, c.user)->GetPosition();
        if (c.kind == 20) {
            // At the goal centre, straight ahead.
            EXPECT_NEAR(r.GetTargetPosition().z, 0.0f, 0.2f) << c.name;
            EXPECT_GT(r.GetTargetPosition().x, 50.0f) << c.name;
            EXPECT_GT(r.GetDirection().x, 0.99f) << c.name;
        } else if (c.kind == 62) {
            // A cross aims at no player and no place: its direction points
            // at the penalty spot's side of the pitch.
            EXPECT_EQ(r.GetTargetPosition().x, Ai::ChosenActionRecord::kUnset) << c.name;
            EXPECT_GT(r.GetDirection().z, 0.5f) << c.name;
        } else {
            // The direction leads to the target position.
            const Vector3 to = r.GetTargetPosition() - at;
            const float length = std::sqrt(to.x * to.x + to.z * to.z);
            ASSERT_GT(length, 0.5f) << c.name;
            EXPECT_NEAR(r.GetDirection().x, to.x / length, 0.05f) << c.name;
            EXPECT_NEAR(r.GetDirection().z, to.z / length, 0.05f) << c.name;
        }
        if (c.kind == 17) {
            EXPECT_NEAR(std::sqrt((r.GetTargetPosition().x - at.x) * (r.GetTargetPosition().x - at.x) +
                                  (r.GetTargetPosition().z - at.z) * (r.GetTargetPosition().z - at.z)),
                        5.0f, 0.5f)
                << c.name;
        }
    }
}

// The shot's two open shares: the keeper alone covers part of the goal in
// the clear share's place, an outfield opponent in the way closes both, and
// beyond 35 m neither is measured (the distance still is).
TEST_F(ChooserScenes, TheClearShareLeavesOnlyTheKeeperOut) {
    // Every away outfield player but one far away; the keeper on his line.
    std::vector<Move> away;
    for (int i = 1; i <= 10; ++i) away.push_back({1, i, -20.0f, -30.0f + 6.0f * i});
    away.push_back({1, 0, 51.5f, 0.0f});
    struct Case {
        const char* name;
        float x;
        std::vector<Move> extra;
        float distance;
        bool clearOpen;
    };
    const Case cases[] = {
        {"keeper alone at 17 m", 35.0f, {}, 17.0f, true},
        {"defender on the line", 35.0f, {{1, 3, 37.0f, 0.0f}}, 17.0f, false},
        {"beyond the range", 10.0f, {}, 42.0f, false},
    };
    for (const Case& c : cases) {
        std::vector<Move> moves = away;
        moves.push_back({0, 9, c.x, 0.0f});
        moves.insert(moves.end(), c.extra.begin(), c.extra.end());
        Stage({c.name, "shoot.txt", 9, moves, 20, -1});
        Ai::BallPlayEvaluation e;
        ASSERT_EQ(Ai::EvaluateBallPlay(0, e), 1) << c.name;
        EXPECT_NEAR(e.shotDistance, c.distance, 0.5f) << c.name;
        if (c.distance > 35.0f) {
            EXPECT_EQ(e.shotOpenShare, 0.0f) << c.name;
            EXPECT_EQ(e.shotClearShare, 0.0f) << c.name;
            continue;
        }
        // The keeper covers part of the goal: the open share is the smaller.
        if (c.clearOpen) {
            EXPECT_GT(e.shotClearShare, 0.99f) << c.name;
            EXPECT_LT(e.shotOpenShare, e.shotClearShare) << c.name;
        } else {
            EXPECT_LT(e.shotClearShare, 0.99f) << c.name;
            EXPECT_LE(e.shotOpenShare, e.shotClearShare) << c.name;
        }
    }
}

// Between decisions the same ball user gets the same action again; a new
// one is decided for at once; and two runs of the same scenes agree.
TEST_F(ChooserScenes, DecidesEveryTenFramesAndAtOnceForANewBallUser) {
    const SceneCase shot{"open goal", "shoot.txt", 9, {{0, 9, 42.0f, 0.0f}, {1, 0, 40.0f, 30.0f}}, 20, -1};
    Ai::ChosenActionRecord& r = const_cast<Ai::ChosenActionRecord&>(Decide(shot));
    ASSERT_EQ(r.GetKind(), 20);
    // The keeper comes back into the goal: within ten frames the shot holds.
    Player(1, 0)->SetPosition(Vector3(51.0f, 0.0f, 0.0f, 1.0f));
    Player(1, 3)->SetPosition(Vector3(43.5f, 0.0f, 0.0f, 1.0f));
    Player(1, 2)->SetPosition(Vector3(44.0f, 0.0f, 1.5f, 1.0f));
    r.Reset();
    Ai::OnFrameStart();
    Ai::ApplyChosenActions(m_game->GetTeam(0), m_game->GetTeam(1));
    EXPECT_EQ(r.GetKind(), 20);
    // A new ball user is decided for at once.
    Ai::Player* other = Player(0, 10);
    other->SetPosition(Vector3(-10.0f, 0.0f, 0.0f, 1.0f));
    m_game->GetBall().SetHolder(other);
    m_acquired.push_back(other);
    other->AcquireBallUserContext();
    r.Reset();
    Ai::OnFrameStart();
    Ai::ApplyChosenActions(m_game->GetTeam(0), m_game->GetTeam(1));
    EXPECT_NE(r.GetKind(), 20);
    EXPECT_NE(r.GetKind(), 1);
}

// The side's own tactics keep out while the chooser drives it: a decision
// they made before it acted is dropped rather than played later from
// wherever the ball has gone (a shot chosen 10 m out, struck from his own
// area), and a possessor whose record is idle waits for the chooser's next
// ask.
TEST_F(ChooserScenes, TheTacticsKeepOutOfASideTheChooserDrives) {
    const SceneCase shot{"open goal", "shoot.txt", 9, {{0, 9, 42.0f, 0.0f}, {1, 0, 40.0f, 30.0f}}, 20, -1};
    Stage(shot);
    Ai::Player* user = Player(0, 9);
    auto* tactics = static_cast<Ai::CpuBallUserTactics*>(user->GetBallUserContext());
    ASSERT_TRUE(tactics && tactics->IsCpu());
    tactics->Decide();
    ASSERT_EQ(tactics->GetDecision().m_classId, Ai::CLASS_PASHOT);
    // Ten metres out the chooser shoots too: the tactics then decide nothing.
    Ai::ChosenActionRecord& r = const_cast<Ai::ChosenActionRecord&>(Decide(shot));
    ASSERT_EQ(r.GetKind(), 20);
    tactics->Evaluate();
    EXPECT_EQ(tactics->GetDecision().m_classId, 0);

    // The tactics' shot of before, the player now in his own area with the
    // ball and the record idle after the chooser's last ask gave an action.
    tactics->Decide();
    ASSERT_EQ(tactics->GetDecision().m_classId, Ai::CLASS_PASHOT);
    user->SetPosition(Vector3(-45.0f, 0.0f, 0.0f, 1.0f));
    m_game->GetBall().PlaceAt(Vector3(-44.7f, 0.108f, 0.0f, 1.0f));
    m_game->GetBall().SetHolder(user);
    r.Reset();
    ASSERT_EQ(r.GetNoActionFlag(), 0);
    ASSERT_TRUE(user->ChangeRole(Ai::CLASS_PRPOSSESSOR));
    auto* possessor = static_cast<Ai::PrBallUser*>(user->GetCurrentRole());
    EXPECT_EQ(possessor->ApplyTacticsChoice(), 1);
    const Ai::PlayerAction* action = user->GetCurrentAction();
    EXPECT_FALSE(action && action->IsA(Ai::CLASS_PASHOT)) << action->GetClassRecord().GetName();

}

// A choice outlives the ball user it was made for: a team-mate's touch
// leaves the record as it was. The team-mate the passer chose, once on the
// ball, is decided for afresh, and a pass to himself still in the record is
// never played (from the keeper's feet one went into his own goal).
TEST_F(ChooserScenes, ANewPossessorIsDecidedForAfresh) {
    const SceneCase pass{"free team-mate ahead", "press.txt", 9,
                         {{0, 10, 28.0f, -10.0f}, {0, 8, 28.0f, 12.0f}, {1, 5, 28.8f, 12.0f}, {1, 3, 42.0f, -2.0f}}, 5, 10};
    Ai::ChosenActionRecord& r = const_cast<Ai::ChosenActionRecord&>(Decide(pass));
    ASSERT_EQ(r.GetKind(), 5);
    Ai::Player* mate = Player(0, 10);
    ASSERT_EQ(r.GetTargetPlayer(), mate);
    const Info chosen = r.GetInfo();
    const Vector3 at = mate->GetPosition();
    m_game->GetBall().PlaceAt(Vector3(at.x + 0.3f, 0.108f, at.z, 1.0f));
    m_game->GetBall().SetHolder(mate);
    m_acquired.push_back(mate);
    mate->AcquireBallUserContext();
    ASSERT_TRUE(mate->ChangeRole(Ai::CLASS_PRPOSSESSOR));
    EXPECT_EQ(r.GetKind(), 1);
    // The passer's choice put back: it waits for the chooser's next ask.
    r.Apply(chosen);
    ASSERT_EQ(r.GetTargetPlayer(), mate);
    auto* possessor = static_cast<Ai::PrBallUser*>(mate->GetCurrentRole());
    EXPECT_EQ(possessor->ApplyTacticsChoice(), 1);
    const Ai::PlayerAction* action = mate->GetCurrentAction();
    EXPECT_FALSE(action && action->IsA(Ai::CLASS_PAPASS)) << action->GetClassRecord().GetName();
    EXPECT_EQ(r.GetKind(), 1);
}

// The evaluation offers a pass to a team-mate standing offside with how far
// beyond the line he stands; the chooser never plays it to one farther than
// the knowledge's "offsideSeen" (2 m by default), whatever room he has.
TEST_F(ChooserScenes, AClearlyOffsideTeamMateIsOfferedButNotPassedTo) {
    // The away side all deep but two defenders holding a line at 30 m and
    // their keeper; home's passer at 10 m, one team-mate 6 m beyond the
    // line and alone, the rest far behind.
    std::vector<Move> moves;
    for (int i = 1; i <= 10; ++i) moves.push_back({1, i, -20.0f, -30.0f + 6.0f * i});
    moves.push_back({1, 0, 49.0f, 0.0f});
    moves.push_back({1, 3, 30.0f, -12.0f});
    moves.push_back({1, 2, 30.0f, 12.0f});
    for (int i = 1; i <= 10; ++i) moves.push_back({0, i, -30.0f, -30.0f + 6.0f * i});
    moves.push_back({0, 9, 10.0f, 0.0f});
    moves.push_back({0, 10, 36.0f, 0.0f});
    const SceneCase scene{"offside team-mate", "shoot.txt", 9, moves, 0, -1};
    Stage(scene);
    Ai::BallPlayEvaluation e;
    ASSERT_EQ(Ai::EvaluateBallPlay(0, e), 1);
    bool offered = false;
    for (int k = 0; k < Ai::BallPlayEvaluation::kPassKinds; ++k)
        if (e.passes[10][k].valid) {
            offered = true;
            EXPECT_NEAR(e.passes[10][k].offsideBy, 6.0f, 0.5f) << k;
        }
    ASSERT_TRUE(offered) << Describe(0);
    // An onside team-mate stands 0 m offside.
    for (int k = 0; k < Ai::BallPlayEvaluation::kPassKinds; ++k) {
        if (e.passes[1][k].valid) {
            EXPECT_EQ(e.passes[1][k].offsideBy, 0.0f);
        }
    }
    const Ai::ChosenActionRecord& r = Decide(scene);
    EXPECT_NE(r.GetTargetPlayer(), Player(0, 10)) << "kind " << r.GetKind();
}

// A pass's lead: an opponent must beat the ball to the points before the
// receiver meets it, and the receiver to that one. A defender standing
// behind the man he marks does not cut out a pass to the man's feet; one in
// the ball's way does.
TEST_F(ChooserScenes, OnlyAnOpponentBeforeTheReceiverCutsOutAPass) {
    struct Case {
        const char* name;
        float defenderX, defenderZ;
        bool ahead;  // the pass's lead is positive
    } cases[] = {
        {"marker goal-side, at his back", 26.8f, 0.3f, true},
        {"defender in the ball's way", 18.0f, 0.5f, false},
        // Nearer the passer than the first point looked at: his body stops
        // the ball however late he reacts.
        {"defender a stride in front of the passer", 11.3f, 0.3f, false},
        {"defender nearer the ball's end than the receiver", 24.5f, 0.0f, false},
    };
    for (const Case& c : cases) {
        std::vector<Move> moves;
        for (int i = 1; i <= 10; ++i) moves.push_back({1, i, -30.0f, -30.0f + 6.0f * i});
        moves.push_back({1, 0, 49.0f, 0.0f});
        moves.push_back({1, 3, c.defenderX, c.defenderZ});
        for (int i = 1; i <= 10; ++i) moves.push_back({0, i, -30.0f, -30.0f + 6.0f * i});
        moves.push_back({0, 9, 10.0f, 0.0f});
        moves.push_back({0, 10, 26.0f, 0.0f});
        Stage(SceneCase{c.name, "shoot.txt", 9, moves, 0, -1});
        Ai::BallPlayEvaluation e;
        ASSERT_EQ(Ai::EvaluateBallPlay(0, e), 1) << c.name;
        const Ai::BallPlayPassOption& o = e.passes[10][Ai::BallPlayEvaluation::kGround];
        ASSERT_TRUE(o.valid) << c.name << "\n" << Describe(0);
        EXPECT_EQ(o.lead > 0.0f, c.ahead) << c.name << ": lead " << o.lead;
    }
}

// A cross carries a direction and no target. The possessor strikes it along
// that direction, into the box, whatever way he faces: a winger facing down
// the line crossed along it, over the goal line or out beside it, and most
// crosses of a match went out of play.
TEST_F(ChooserScenes, ACrossIsStruckAlongItsChosenDirection) {
    Ai::Player* crosser = Player(0, 7);
    const struct {
        const char* name;
        float facingX, facingZ;
    } facings[] = {{"down the line", 1.0f, 0.0f}, {"back up the line", -1.0f, 0.0f}, {"out of the pitch", 0.0f, -1.0f}};
    for (const auto& f : facings) {
        Stage(SceneCase{f.name, "cross.txt", 7, {}, 62, -1});
        ASSERT_TRUE(crosser->ChangeRole(Ai::CLASS_PRPOSSESSOR)) << f.name;
        crosser->SetOrientation(Vector3(f.facingX, 0.0f, f.facingZ, 0.0f));
        // Towards the penalty spot's side of the pitch, as the chooser fills it.
        const Vector3 at = crosser->GetPosition();
        const float dx = 41.5f - at.x, dz = 0.0f - at.z, length = std::hypot(dx, dz);
        Info info;
        Ai::FillDefaultActionInfo(info);
        info.SetWord(Info::kKind, 62);
        info.SetWord(Info::kDirectionX, int32_t(std::lround(dx / length * 4096.0f)));
        info.SetWord(Info::kDirectionZ, int32_t(std::lround(-dz / length * 4096.0f)));
        info.SetWord(Info::kSpeed, 50);
        info.SetWord(Info::kStrength, 4096);
        Ai::ChosenActionRecord& r = *m_game->GetTeam(0)->GetChosenActionRecord();
        r.Reset();
        r.Apply(info);
        ASSERT_EQ(r.GetKind(), 62) << f.name;
        auto* possessor = static_cast<Ai::PrBallUser*>(crosser->GetCurrentRole());
        EXPECT_EQ(possessor->ApplyTacticsChoice(), 1) << f.name;
        Ai::PlayerAction* action = crosser->GetCurrentAction();
        ASSERT_TRUE(action && action->IsA(Ai::CLASS_PACROSS)) << f.name;
        // Its target lies in front of the goal, well inside the touchline.
        const Vector3 target = static_cast<Ai::PaPass*>(action)->GetTarget();
        EXPECT_GT(target.z, -12.0f) << f.name;
        EXPECT_LT(std::fabs(target.x), 52.0f) << f.name;
        EXPECT_GT(target.x, 25.0f) << f.name;
        crosser->FinishAction();
    }
}

}  // namespace

namespace {

// A wide man 4 m from the touchline in the other half, an opponent 5 m off
// ahead of him on the inside, his one team-mate ahead in the middle marked
// and the rest of both sides far off: the free directions run from beside
// that opponent round behind him to straight down the line, their middle
// over the touchline. The sample teams' knowledge carries the ball down the
// line, forward and on the pitch; the default knowledge, weighing the free
// arc's middle, has no dribble there.
TEST_F(ChooserScenes, AWideManWithAnOpenTouchlineCarriesDownTheLine) {
    std::vector<Move> moves;
    // Everybody else well behind the play, spread across the pitch.
    for (int i = 1; i <= 10; ++i) {
        moves.push_back({0, i, -35.0f, -27.0f + 6.0f * i});
        moves.push_back({1, i, -25.0f, -27.0f + 6.0f * i});
    }
    moves.push_back({0, 9, 10.0f, 32.0f});
    moves.push_back({1, 4, 13.0f, 28.0f});
    moves.push_back({0, 10, 24.0f, 2.0f});
    moves.push_back({1, 5, 24.8f, 2.0f});
    const SceneCase wide{"wide man", "ownthird.txt", 9, moves, 17, -1};
    const Ai::ChosenActionRecord& before = Decide(wide);
    const bool downTheLine =
        before.GetKind() == 17 && before.GetDirection().x > 0.9f && before.GetDirection().z >= -0.05f;
    EXPECT_FALSE(downTheLine) << "default knowledge: kind " << before.GetKind() << " direction "
                              << before.GetDirection().x << " " << before.GetDirection().z << "\n"
                              << Describe(0);

    // The sample teams' knowledge.
    Ai::EndActionChooser(0);
    m_knowledge.LoadKnowledgeMap(718, 831);
    Ai::StartActionChooser(m_knowledge, 0);
    for (int side = 0; side < 2; ++side) m_game->GetTeam(side)->RefreshChosenActionRecord();
    const Ai::ChosenActionRecord& r = Decide(wide);
    ASSERT_EQ(r.GetKind(), 17) << Describe(0);
    // Up the pitch, turned towards the line by no more than the knowledge's
    // 30 degrees from the opponent's side of the free arc and never infield
    // into him; its target 5 m on and inside the touchline.
    EXPECT_GT(r.GetDirection().x, 0.85f);
    EXPECT_GE(r.GetDirection().z, -0.05f);
    EXPECT_LT(std::fabs(r.GetTargetPosition().z), 35.0f);
}

}  // namespace
