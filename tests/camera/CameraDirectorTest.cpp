/*
 * Drives CameraDirector frame by frame against a fake match and a fake camera manager, and checks
 * which camera state it picks. A Fixture installs the fakes behind the global access points, gives
 * the states cameras with known ids and counts change events. A case then sets plain fields on the
 * match and calls Frame(), which runs one Update and returns the current state index. Effects are
 * read back from the fakes: cameras selected, shots applied, close-up details written, and the
 * mode of the shared target. Because these access points are global, each Fixture must undo what
 * it installed before the next case runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "camera/CameraControl.h"
#include "camera/CameraDirector.h"
#include "camera/CameraShotChooser.h"
#include "camera/GameCamera.h"
#include "camera/camera/CameraTarget.h"
#include "camera/camera/CameraWorld.h"
#include "camera/camera/ManualInput.h"
#include "core/EventManager.h"
#include "core/MathUtil.h"
#include "scene/SquadSceneCalls.h"
#include "tests/common/CompiledDocument.h"

namespace camera_director_test {

// The match as the director reads it, set by each case.
class FakeMatch : public CameraWorld {
public:
    // State 12 with nothing else set is normal play, so an untouched match leads the director to
    // open play. Cases change only the fields they are about.
    int32_t state = 12, next = 0, cutscene = 0, fps = 50, pad = -1;
    bool ready = false, kicking = false, acting = false, kickLive = false, inAir = false, threatening = false,
         zip = false, human = false, wide = false;
    // The sign of z picks the side of the pitch: z = 100 gives the near corner or throw-in, and
    // the cases that set z = -100 get the far one.
    Vector3 ball{100.0f, 11.0f, 100.0f, 1.0f};
    AiAnimEntity* key = nullptr;
    AiAnimEntity* keeper = nullptr;
    // One entry per SetCloseUpDetail call, in call order, so a case can also prove that no further
    // write happened.
    std::vector<std::pair<const AiAnimEntity*, int32_t>> details;

    int32_t GameStateId() const override { return state; }
    int32_t NextGameStateId() const override { return next; }
    int32_t CutsceneState() const override { return cutscene; }
    int32_t FramesPerSecond() const override { return fps; }
    bool IsSetPieceTakerReady() const override { return ready; }
    bool IsSetPieceTakerKicking() const override { return kicking; }
    bool IsSetPieceTakerActing() const override { return acting; }
    bool IsSetPieceKickLive() const override { return kickLive; }
    bool IsBallInAir() const override { return inAir; }
    bool IsThreateningFreeKick() const override { return threatening; }
    bool IsInZipMode() const override { return zip; }
    bool IsSetPieceTakerHuman() const override { return human; }
    bool IsWideScreen() const override { return wide; }
    int32_t SetPieceTakerPad() const override { return pad; }
    Vector3 BallPosition() const override { return ball; }
    AiAnimEntity* KeyPlayer() const override { return key; }
    AiAnimEntity* SetPieceKeeper() const override { return keeper; }
    // Only side 1 with player 7 resolves to an entity. Any other pair gives null, which is how a
    // case names a player the cameras do not know.
    AiAnimEntity* PlayerEntityOf(int32_t side, int32_t playerId) const override {
        return side == 1 && playerId == 7 ? key : nullptr;
    }
    // The entity pointer is compared with null but never dereferenced, so cases may pass invented
    // addresses. Every non-null entity stands at the same spot, with all joints 130 units up.
    bool GetSubject(const AiAnimEntity* e, Subject* out) const override {
        if (e == nullptr) return false;
        *out = Subject();
        out->position = Vector3(500.0f, 0.0f, 500.0f, 1.0f);
        for (Vector3& j : out->joints) j = Vector3(500.0f, 130.0f, 500.0f, 1.0f);
        return true;
    }
    void SetCloseUpDetail(AiAnimEntity* e, int32_t v) override { details.emplace_back(e, v); }
};

// The manager as the states use it: cameras by id, selections recorded.
class FakeManager : public CameraControl {
public:
    // Registering in the constructor and clearing in the destructor ties the global pointer to
    // this object's lifetime, so only one fake manager should exist at a time.
    FakeManager() { CameraControl::Set(this); }
    ~FakeManager() override { CameraControl::Set(nullptr); }
    // The request is recorded even when no camera has that id; the current camera then stays as it
    // was.
    void SelectCamera(int32_t id) override {
        selected.push_back(id);
        if (GameCamera* c = FindCamera(id)) current = c;
    }
    // Shots carry an unsigned camera id, hence the cast before the lookup. They are kept apart
    // from plain selections, so a case can tell which of the two ways a camera was chosen.
    void ApplyShot(const CameraShotKey& key) override {
        shots.push_back(key);
        if (GameCamera* c = FindCamera(int32_t(key.cameraId))) current = c;
    }
    void ResetCameras(bool) override { ++resets; }
    // Returns a borrowed pointer; the vector keeps ownership, so the result is valid only while
    // this manager lives.
    GameCamera* FindCamera(int32_t id) const override {
        for (const auto& c : cameras)
            if (c->GetId() == id) return c.get();
        return nullptr;
    }
    GameCamera* GetCurrentCamera() const override { return current; }
    void Add(int32_t id) {
        // The smallest camera these cases need: a crane with one fixed position. The name
        // attribute is the id written as text, and FindCamera later matches it through GetId.
        test::Document doc("<Camera name=\"" + std::to_string(id) +
                           "\"><Dynamics><Crane><FixedPos><Pos><X>0</X><Y>1500</Y><Z>-3000</Z></Pos></FixedPos></Crane>"
                           "</Dynamics></Camera>");
        cameras.push_back(GameCamera::Read(CameraContext(), *doc.Root(), "test.xml"));
    }
    std::vector<std::unique_ptr<GameCamera>> cameras;
    GameCamera* current = nullptr;
    std::vector<int32_t> selected;
    std::vector<CameraShotKey> shots;
    int resets = 0;
};

// Global because the event handler is a free function with no object to count in. Each Fixture
// sets it back to zero.
int gChanges = 0;
void OnChanged(const CameraChangedEvent&) { ++gChanges; }

// A director with every state given camera 10 + its index, and the user's
// camera 9 in open play and at kick-offs.
struct Fixture {
    // The members are already built when this body runs. The world, target and chooser are
    // installed before any case can call Update, which works through them.
    Fixture() {
        CameraWorld::Set(&match);
        CameraTarget::SetInstance(&target);
        CameraShotChooser::Create();
        // Offsetting the ids by 10 lets a camera id name its state: camera 10 + i can only have
        // come from state i. It also keeps 9 free for the user's camera.
        for (int32_t i = 0; i < kCameraStateCount; ++i) {
            manager.Add(10 + i);
            director.AddCameraToState(10 + i, CameraState::Name(i));
        }
        manager.Add(9);
        // Lower case on purpose: state names are matched without regard to case, so this reaches
        // the same state as the upper-case spelling.
        director.AddCameraToState(9, "cam_state_open_play");
        director.AddCameraToState(9, "CAM_STATE_KICK_OFF");
        // Must follow the two additions above, since choosing a camera only affects states that
        // already have it in their ring.
        director.SelectCamera(9);
        EventManager::ms_instance.Connect(&OnChanged);
        gChanges = 0;
    }
    // Runs before the members are destroyed, so the global pointers are cleared while the objects
    // they name still exist. The input source is global too and would otherwise carry a pad into
    // the next case.
    ~Fixture() {
        EventManager::ms_instance.Disconnect(&OnChanged);
        CameraShotChooser::Destroy();
        CameraTarget::SetInstance(nullptr);
        CameraWorld::Set(nullptr);
        SetCameraInputNone();
    }
    int32_t Frame() {
        director.Update();
        return director.GetCurrentIndex();
    }
    // Declaration order matters: destruction runs backwards, so the director goes first, while the
    // manager, target and match are still there.
    FakeMatch match;
    CameraTarget target;
    FakeManager manager;
    CameraDirector director;
};

TEST(CameraDirector, TheTableOfStates) {
    EXPECT_EQ(CameraDirector::GetStateIndex("cam_state_goal_kick"), CAM_STATE_GOAL_KICK);
    EXPECT_EQ(CameraDirector::GetStateIndex("CAM_STATE_NOWHERE"), -1);
    const struct {
        int32_t index;
        int32_t mode, category;
        bool input, transition;
    } kStates[] = {{CAM_STATE_OPEN_PLAY, 3, 2, false, false},  {CAM_STATE_NEAR_CORNER, 0, 2, true, false},
                   {CAM_STATE_KICK_OFF, 3, 1, false, false},   {CAM_STATE_ESTABLISHING, 0, 0, false, false},
                   {CAM_STATE_SP_TRANSITION_CORNER, 2, 0, false, true}, {CAM_STATE_CS_TRANSITION_END_OF_PERIOD, 1, 0, false, false},
                   {CAM_STATE_GOAL_KICK_CPU_CLOSE_UP, 1, 1, true, false}, {CAM_STATE_CUTSCENE, 4, 0, false, false}};
    for (const auto& k : kStates) {
        // States can be made without a director, so their fixed properties are checked with no
        // match or manager installed.
        auto s = CameraDirector::CreateState(k.index);
        EXPECT_EQ(s->GetMode(), k.mode) << k.index;
        EXPECT_EQ(s->GetCategory(), k.category) << k.index;
        EXPECT_EQ(s->HasSetPieceInput(), k.input) << k.index;
        EXPECT_EQ(s->IsTransition(), k.transition) << k.index;
    }
    // An index outside the samples above, showing the plain values: mode 0 and category 2.
    auto plain = CameraDirector::CreateState(31);
    EXPECT_EQ(plain->GetMode(), 0);
    EXPECT_EQ(plain->GetCategory(), 2);
}

TEST(CameraDirector, TheRulesChooseTheStates) {
    struct Case {
        const char* what;
        int32_t state, cutscene;
        // A plain function pointer is enough because the lambdas capture nothing; they change the
        // match only through their argument.
        void (*set)(FakeMatch&);
        int32_t expected;
    };
    auto none = [](FakeMatch&) {};
    // Each row is one match situation and the state expected after a single frame. The cut-scene
    // number matters as much as the match state: a substitution (19) gives establishing at 1, the
    // cut-scene at 5 and open play at 6. Among free kicks, a kick being taken wins over the
    // set-piece view, and threatening wins over zonal when both could apply. An expected -1 means
    // no state is entered at all.
    const Case kCases[] = {
        {"kick-off", 23, 0, none, CAM_STATE_KICK_OFF},
        {"penalty", 24, 0, none, CAM_STATE_PENALTY},
        {"shoot-out", 29, 0, none, CAM_STATE_PENALTY},
        {"goal kick", 25, 0, none, CAM_STATE_GOAL_KICK},
        {"free kick", 26, 0, none, CAM_STATE_FREE_KICK},
        {"free kick taken", 26, 0, [](FakeMatch& m) { m.kicking = true; }, CAM_STATE_OPEN_PLAY},
        {"free kick under way", 26, 0, [](FakeMatch& m) { m.acting = true; }, CAM_STATE_OPEN_PLAY},
        {"threatening free kick", 26, 0, [](FakeMatch& m) { m.threatening = m.zip = true; }, CAM_STATE_THREATENING_FREE_KICK},
        {"zonal free kick", 26, 0, [](FakeMatch& m) { m.zip = true; }, CAM_STATE_FREE_KICK_ZONAL},
        {"near corner", 27, 0, none, CAM_STATE_NEAR_CORNER},
        {"far corner", 27, 0, [](FakeMatch& m) { m.ball.z = -100.0f; }, CAM_STATE_FAR_CORNER},
        {"far corner wide", 27, 0, [](FakeMatch& m) { m.ball.z = -100.0f, m.wide = true; }, CAM_STATE_FAR_CORNER_WIDE_SCREEN},
        {"near throw-in", 28, 0, none, CAM_STATE_NEAR_THROW_IN},
        {"far throw-in", 28, 0, [](FakeMatch& m) { m.ball.z = -100.0f; }, CAM_STATE_FAR_THROW_IN},
        {"start of match", 14, 0, none, CAM_STATE_OPEN_PLAY},
        {"start of match playing", 14, 5, none, CAM_STATE_CUTSCENE},
        {"start of match further", 14, 6, none, CAM_STATE_CUTSCENE},
        {"start of period", 15, 5, none, CAM_STATE_ESTABLISHING},
        {"end of period idle", 16, 0, none, CAM_STATE_ESTABLISHING},
        {"end of period playing", 16, 5, none, CAM_STATE_CUTSCENE},
        {"end of match loaded", 17, 4, none, CAM_STATE_OPEN_PLAY},
        {"goal playing", 18, 5, none, CAM_STATE_CUTSCENE},
        {"goal loaded", 18, 4, none, CAM_STATE_OPEN_PLAY},
        {"booking playing", 20, 5, none, CAM_STATE_CUTSCENE},
        {"substitution loading", 19, 1, none, CAM_STATE_ESTABLISHING},
        {"substitution playing", 19, 5, none, CAM_STATE_CUTSCENE},
        {"substitution further", 19, 6, none, CAM_STATE_OPEN_PLAY},
        {"shoot-out cut-scene", 21, 5, none, CAM_STATE_OPEN_PLAY},
        {"normal play", 12, 0, none, CAM_STATE_OPEN_PLAY},
        {"dead ball", 30, 0, none, CAM_STATE_OPEN_PLAY},
        {"dead ball before the shoot-out", 30, 0, [](FakeMatch& m) { m.next = 29; }, CAM_STATE_PENALTY_TAKEN_IN_SHOOTOUT},
        {"player swap", 31, 0, none, CAM_STATE_ESTABLISHING},
        {"automatic replay", 32, 0, none, -1},
    };
    for (const Case& c : kCases) {
        // A new Fixture per row, so no earlier state can influence the choice; some rules, such as
        // the goal-kick close-ups, depend on the state already showing.
        Fixture f;
        f.match.state = c.state;
        f.match.cutscene = c.cutscene;
        c.set(f.match);
        EXPECT_EQ(f.Frame(), c.expected) << c.what;
    }
}

TEST(CameraDirector, GoalKickCloseUpsOnlyFollowTheGoalKicksOwnView) {
    {
        Fixture f;  // ready while open play shows: kept
        EXPECT_EQ(f.Frame(), CAM_STATE_OPEN_PLAY);
        f.match.state = 25;
        f.match.ready = true;
        // The match is already in a goal kick, but the goal kick's own view was never shown, so no
        // close-up may follow and open play stays.
        EXPECT_EQ(f.Frame(), CAM_STATE_OPEN_PLAY);
    }
    {
        Fixture f;
        f.match.state = 25;
        EXPECT_EQ(f.Frame(), CAM_STATE_GOAL_KICK);
        f.match.ready = f.match.human = true;
        EXPECT_EQ(f.Frame(), CAM_STATE_GOAL_KICK_HUMAN_CLOSE_UP);
    }
    // A computer taker: one in three to the taker's close-up, else the keeper's.
    int cpu = 0, keeper = 0;
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        Fixture f;
        f.match.state = 25;
        // This frame brings up the goal kick's own view, which the close-up needs as its
        // predecessor.
        f.Frame();
        f.match.ready = true;
        // Seeded after the first frame and right before the deciding one, so nothing drawn during
        // setup can shift the result and each seed gives a repeatable choice.
        MathUtil::SeedIntFastRand(seed);
        const int32_t s = f.Frame();
        cpu += s == CAM_STATE_GOAL_KICK_CPU_CLOSE_UP;
        keeper += s == CAM_STATE_GOAL_KICK_CPU_CLOSE_UP_GOALIE;
    }
    // The two counts must add up to every seed tried, which proves that no third state was chosen.
    // The next two checks pin only the tendency, not an exact one in three.
    EXPECT_EQ(cpu + keeper, 30);
    EXPECT_GT(cpu, 0);
    EXPECT_GT(keeper, cpu);
}

TEST(CameraDirector, TheFreeKickInTheAirLingers) {
    for (int32_t fps : {50, 60}) {
        Fixture f;
        f.match.fps = fps;
        // Entered directly, since the match is still in normal play and only the rule for leaving
        // this state is under test.
        f.director.EnterState(CAM_STATE_FREE_KICK_IN_AIR);
        f.match.inAir = true;
        f.match.kickLive = true;  // the kick's action still runs: held
        EXPECT_EQ(f.Frame(), CAM_STATE_FREE_KICK_IN_AIR);
        // The linger count does not start while the kick's action runs; otherwise a long action
        // would use up the delay before it is needed.
        EXPECT_EQ(f.director.GetLinger(), 0);
        f.match.kickLive = false;
        // Starts at 1 so that the frame which leaves the state is counted too. At 50 Hz, 15 frames
        // still show the state and the 16th returns open play, giving 50 / 3 = 16 in whole
        // numbers. The limit of 100 ends the loop if the state never leaves.
        int frames = 1;
        while (f.Frame() == CAM_STATE_FREE_KICK_IN_AIR && frames < 100) ++frames;
        EXPECT_EQ(frames, fps / 3) << fps;  // 16 at 50 Hz, 20 at 60
    }
    Fixture f;  // the ball down: open play at once
    f.director.EnterState(CAM_STATE_FREE_KICK_IN_AIR);
    EXPECT_EQ(f.Frame(), CAM_STATE_OPEN_PLAY);
}

TEST(CameraDirector, ThePenaltyStaysWhileTheKickIsLive) {
    Fixture f;
    f.match.state = 24;
    EXPECT_EQ(f.Frame(), CAM_STATE_PENALTY);
    EXPECT_EQ(f.target.GetMode(), CameraTarget::kGoal);
    // The match has moved on to normal play, so only the live kick can be holding the penalty
    // view. Two held frames show that it does not give way after one.
    f.match.state = 12;
    f.match.kickLive = true;
    EXPECT_EQ(f.Frame(), CAM_STATE_PENALTY);
    EXPECT_EQ(f.Frame(), CAM_STATE_PENALTY);
    f.match.kickLive = false;
    EXPECT_EQ(f.Frame(), CAM_STATE_OPEN_PLAY);
}

TEST(CameraDirector, SuspendAndResume) {
    Fixture f;
    EXPECT_EQ(f.Frame(), CAM_STATE_OPEN_PLAY);
    EXPECT_EQ(gChanges, 1);  // one event per entry
    f.Frame();
    EXPECT_EQ(gChanges, 1);
    f.director.Suspend();
    EXPECT_TRUE(f.director.IsSuspended());
    EXPECT_EQ(f.director.GetCurrentIndex(), -1);
    f.Frame();  // nothing while suspended
    EXPECT_EQ(gChanges, 1);
    // Resumed into the same state: resumed, not entered.
    f.director.Resume();
    // Read without another Update: Resume picks the state itself.
    EXPECT_EQ(f.director.GetCurrentIndex(), CAM_STATE_OPEN_PLAY);
    // Into another: the old state left once, the new entered once.
    f.director.Suspend();
    f.match.state = 31;
    // Taken after suspending, so the checks below count only what the resume, and later the reset,
    // bring about.
    const int before = gChanges;
    f.director.Resume();
    EXPECT_EQ(f.director.GetCurrentIndex(), CAM_STATE_ESTABLISHING);
    EXPECT_EQ(gChanges, before + 1);
    f.Frame();
    EXPECT_EQ(gChanges, before + 1);
    // Reset forgets the state without leaving it; the next update enters.
    f.director.Reset();
    EXPECT_EQ(f.Frame(), CAM_STATE_ESTABLISHING);
    EXPECT_EQ(gChanges, before + 2);
}

TEST(CameraDirector, TheUsersCameraAndEmptyRings) {
    Fixture f;
    EXPECT_EQ(f.Frame(), CAM_STATE_OPEN_PLAY);
    // Open play also holds its own camera 10; 9 shows because the Fixture selected it as the
    // user's choice.
    EXPECT_EQ(f.manager.GetCurrentCamera()->GetId(), 9);
    f.director.SelectCamera(10);  // open play's own camera
    EXPECT_EQ(f.director.GetState(CAM_STATE_OPEN_PLAY)->GetCurrentCameraId(), 10);
    EXPECT_EQ(f.director.GetState(CAM_STATE_KICK_OFF)->GetCurrentCameraId(), 9);  // not in its ring
    // The goal kick was never entered and neither selected id is in its ring, so it has no current
    // camera yet.
    EXPECT_EQ(f.director.GetState(CAM_STATE_GOAL_KICK)->GetCurrentCameraId(), -1);
    // A state without cameras keeps the camera showing.
    f.director.GetState(CAM_STATE_ESTABLISHING)->ClearRing();
    f.match.state = 31;
    // Counted before the frame, so an unchanged size proves the empty state requested no camera
    // rather than the same one again.
    const size_t selections = f.manager.selected.size();
    EXPECT_EQ(f.Frame(), CAM_STATE_ESTABLISHING);
    EXPECT_EQ(f.manager.selected.size(), selections);
    EXPECT_EQ(f.manager.GetCurrentCamera()->GetId(), 9);
    // An unknown state name adds nothing.
    f.director.AddCameraToState(77, "CAM_STATE_NOWHERE");
    for (int32_t i = 0; i < kCameraStateCount; ++i)
        for (int32_t id : f.director.GetState(i)->GetRing()) EXPECT_NE(id, 77);
}

TEST(CameraDirector, SetPiecesPlaceTheTargetAndHandTheTakersPad) {
    Fixture f;
    f.match.state = 27;
    f.match.pad = 3;
    f.match.ball = Vector3(-5200.0f, 11.0f, 3350.0f, 1.0f);
    EXPECT_EQ(f.Frame(), CAM_STATE_NEAR_CORNER);
    EXPECT_EQ(GetCameraInputSource(), kCameraInputPad);
    EXPECT_EQ(GetCameraInputPad(), 3);
    ASSERT_FALSE(f.manager.shots.empty());
    // The camera arrives as an applied shot, not as a plain selection, and its id shows that it
    // belongs to the near corner state.
    EXPECT_EQ(f.manager.shots.back().cameraId, uint32_t(10 + CAM_STATE_NEAR_CORNER));
    EXPECT_EQ(f.manager.shots.back().position, 1);  // the ball's end x < 0
    f.match.state = 12;
    EXPECT_EQ(f.Frame(), CAM_STATE_OPEN_PLAY);
    // Leaving the set piece must give the input back, or the taker's pad would go on steering the
    // camera in open play.
    EXPECT_EQ(GetCameraInputSource(), kCameraInputDefault);

    // A throw-in: the target stands off the ball along the set piece's line.
    f.match.state = 28;
    f.match.ball = Vector3(1000.0f, 11.0f, 3400.0f, 1.0f);
    EXPECT_EQ(f.Frame(), CAM_STATE_NEAR_THROW_IN);
    // The cast is unchecked; it holds only because the director builds this state as a
    // SetPieceCameraState.
    auto* throwIn = static_cast<SetPieceCameraState*>(f.director.GetState(CAM_STATE_NEAR_THROW_IN));
    // Compared without sign because -180 and 180 degrees are the same heading, and rounding may
    // give either.
    EXPECT_NEAR(std::fabs(throwIn->GetYaw()), 180.0f, 1e-3f);  // direction +x: a - 180
    EXPECT_EQ(f.target.GetMode(), CameraTarget::kFixed);
    EXPECT_NEAR(f.target.GetFocus().x, 2000.0f, 1e-2f);  // 1000 units behind, yaw -180
}

TEST(CameraDirector, CloseUpsMarkTheirSubjectAndForgetALeavingOne) {
    Fixture f;
    // An invented address, used only as an identity. The fakes never look behind it.
    AiAnimEntity* const player = reinterpret_cast<AiAnimEntity*>(0x1000);
    f.match.key = player;
    f.match.state = 30;
    f.match.next = 29;
    EXPECT_EQ(f.Frame(), CAM_STATE_PENALTY_TAKEN_IN_SHOOTOUT);
    auto* closeUp = static_cast<CloseUpCameraState*>(f.director.GetState(CAM_STATE_PENALTY_TAKEN_IN_SHOOTOUT));
    EXPECT_EQ(closeUp->GetSubject(), player);
    EXPECT_EQ(f.target.GetMode(), CameraTarget::kSubject);
    // Exactly one write, made on entering; the later check relies on this count staying at 1.
    ASSERT_EQ(f.match.details.size(), 1u);
    EXPECT_EQ(f.match.details[0].second, 0);
    EXPECT_EQ(f.manager.GetCurrentCamera()->GetId(), 10 + CAM_STATE_PENALTY_TAKEN_IN_SHOOTOUT);
    f.director.ForgetEntity(player);
    EXPECT_EQ(closeUp->GetSubject(), nullptr);
    f.match.next = 0;
    EXPECT_EQ(f.Frame(), CAM_STATE_OPEN_PLAY);
    EXPECT_EQ(f.match.details.size(), 1u);  // forgotten: nothing written on leaving

    // The keeper's close-up without a keeper: no subject, the target on the ball.
    f.director.EnterState(CAM_STATE_GOAL_KICK_CPU_CLOSE_UP_GOALIE);
    EXPECT_EQ(static_cast<CloseUpCameraState*>(f.director.GetState(CAM_STATE_GOAL_KICK_CPU_CLOSE_UP_GOALIE))->GetSubject(),
              nullptr);
    EXPECT_EQ(f.target.GetMode(), CameraTarget::kBall);
}

// A player leaving the match (the squads' call) is dropped by the target
// and by the close-up showing him.
TEST(CameraDirector, ALeavingPlayerIsFollowedNoMore) {
    Fixture f;
    AiAnimEntity* const player = reinterpret_cast<AiAnimEntity*>(0x2000);
    f.match.key = player;
    f.director.EnterState(CAM_STATE_THROW_IN_CLOSE_UP);
    auto* closeUp = static_cast<CloseUpCameraState*>(f.director.GetState(CAM_STATE_THROW_IN_CLOSE_UP));
    ASSERT_EQ(closeUp->GetSubject(), player);
    ASSERT_EQ(f.target.GetSubjectCount(), 1);
    // The Fixture's director is an ordinary member, not the shared instance, so this must be null.
    // It is checked at the end, after the instance has been destroyed.
    CameraDirector* const before = CameraDirector::Get();
    SquadScene::RemoveCameraTarget(0, 7);  // someone else: nothing
    EXPECT_EQ(f.target.GetSubjectCount(), 1);
    // The squads reach the director through its one instance.
    CameraDirector::Create();
    // The shared director needs its own close-up on the player, because the removal call reaches
    // that director and not the Fixture's.
    CameraDirector::Get()->EnterState(CAM_STATE_THROW_IN_CLOSE_UP);
    SquadScene::RemoveCameraTarget(1, 7);
    EXPECT_EQ(f.target.GetSubjectCount(), 0);
    EXPECT_EQ(f.target.GetMode(), CameraTarget::kBall);
    EXPECT_EQ(static_cast<CloseUpCameraState*>(CameraDirector::Get()->GetState(CAM_STATE_THROW_IN_CLOSE_UP))->GetSubject(),
              nullptr);
    // Destroyed here because a later case expects to start with no shared director.
    CameraDirector::Destroy();
    EXPECT_EQ(before, nullptr);
    EXPECT_FALSE(SquadScene::Calls().empty());
    // The record of squad calls is shared, so it is emptied for the cases that follow.
    SquadScene::ClearCalls();
}

TEST(CameraDirector, PlayAndTransitionQueries) {
    EXPECT_TRUE(CameraDirector::IsPlayState());  // no director: play
    CameraDirector::Create();
    CameraDirector* d = CameraDirector::Get();
    // A director with no state yet answers no to both questions, unlike having no director, which
    // counts as play.
    EXPECT_FALSE(CameraDirector::IsPlayState());  // no state yet
    EXPECT_FALSE(CameraDirector::IsNonTransitionState());
    d->EnterState(CAM_STATE_KICK_OFF);
    EXPECT_FALSE(CameraDirector::IsPlayState());
    EXPECT_TRUE(CameraDirector::IsNonTransitionState());
    d->EnterState(CAM_STATE_OPEN_PLAY);
    EXPECT_TRUE(CameraDirector::IsPlayState());
    d->EnterState(CAM_STATE_ESTABLISHING);
    // Establishing counts as a transition for this query although its own IsTransition flag is
    // false, so the two must not be swapped for each other.
    EXPECT_FALSE(CameraDirector::IsNonTransitionState());
    // Cleared first, so the true value below can only come from entering or updating the
    // transition state.
    gCameraCut = false;
    d->EnterState(CAM_STATE_SP_TRANSITION_CORNER);
    d->GetState(CAM_STATE_SP_TRANSITION_CORNER)->Update();
    EXPECT_TRUE(gCameraCut);
    gCameraCut = false;
    CameraDirector::Destroy();
}

}  // namespace camera_director_test
