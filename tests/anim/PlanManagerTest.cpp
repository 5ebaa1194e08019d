/*
 * Tests motion plans from creation to release, mostly by running whole manager frames. A Figure
 * plays the character, World answers the manager's questions about the game and records contacts,
 * and one Update stands for one 20 ms frame. A plan is created, given parameters, planned and
 * submitted; a later Update starts it and hands it to the character through SetMotionHandle.
 * Queue, manager and character hold references to the same plan objects, so the tests check
 * reference, live and active counts along the way. Further tests cover the character table, its
 * pair test and the lookups by plan type.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "anim/layer/AnimationLayer.h"
#include "anim/motion/MotionDatabase.h"
#include "anim/motion/PlanManager.h"
#include "anim/motion/ServerSidePlan.h"
#include "tests/common/SampleDisc.h"

using namespace MotionUnit;

namespace {

// A character that records what is done to it. The started plans write position and GetAiPosition
// reads it back, so a test can also move the figure by assigning position directly.
class Figure : public CPlanCharacter {
public:
    explicit Figure(float x = 0.0f, float z = 0.0f, int32_t team = 0) : position(x, 0.0f, z, 1.0f), team(team) {
        // The record points back at its character, so figures are used in place: a member-wise
        // copy would still name the original.
        record.owner = this;
    }
    // As the AI's characters do: out of the table and rid of its plan.
    ~Figure() override {
        // Figures local to a test body are destroyed before the fixture deletes the manager, so
        // the table and the plan pools still exist here. Without this step a row would keep
        // pointing at a dead figure.
        UnregisterCharacter(this);
        SetMotionHandle(nullptr);
    }

    void SetMotionResult(const Vector3& p, const Vector3& previous, const Vector3& velocity,
                         const Vector3& facing) override {
        (void)previous, (void)velocity;
        position = p;
        faced = facing;
        ++writes;
    }
    void SetMotionHandle(CServerSidePlan* plan) override {
        // Setting the plan already held must change no count. Otherwise the new plan is referenced
        // and stored before the old one is released, so handle does not point at a plan whose
        // reference is gone. Null simply gives up the held reference.
        if (plan == handle) return;
        if (plan) plan->AddReference();
        CServerSidePlan* old = handle;
        handle = plan;
        if (old) old->Release();
    }
    CServerSidePlan* GetMotionHandle() const override { return handle; }
    // Keeps each flag in order, so a test can tell no end, one end and repeated ends apart.
    void OnMotionEnded(int32_t flag) override { ended.push_back(flag); }
    bool IsMotionLocked() const override { return locked; }
    int32_t GetTeamValue() const override { return team; }
    void GetSpeedValues(float& a, float& b) const override { a = 6.0f, b = 2.5f; }
    AiAnimEntity* GetPlanAnimEntity() const override { return nullptr; }
    int32_t GetCollisionFlag() const override { return 1; }
    int32_t GetAiClassId() const override { return 6; }
    int32_t GetCollisionPriorityCategory() override { return 0; }
    uint32_t GetActivityFlags() const override { return 0; }
    Vector3 GetAiPosition() const override { return position; }
    float GetReachRadiusSq() const override { return reachSq; }
    SMotionRecord* GetMotionRecord() override { return &record; }
    void OnKeepAway() override {}
    void OnKeepOutEdge(int32_t, const SKeepOutEdge[4], int32_t, int32_t) override {}
    void OnContactPlaced(const float[4], float) override {}

    Vector3 position;
    Vector3 faced;
    int32_t team;
    // Squared: the root of 0.13 is about 0.36 m. That is below the 0.4 m each side counts for at
    // least, so two default figures meet within 0.8 m.
    float reachSq = 0.13f;
    bool locked = false;
    int writes = 0;
    std::vector<int32_t> ended;
    CServerSidePlan* handle = nullptr;
    SMotionRecord record;
};

class World : public IPlanWorld {
public:
    Vector3 GetBallPosition() const override { return Vector3(0.0f, 0.0f, 0.0f, 1.0f); }
    float GetAiTime() const override { return 0.0f; }
    // Fixed so that runs repeat: index 1 whenever there is a choice, and 0 when n is 1 and no
    // other index exists.
    int32_t GetRandomInt(int32_t n) override { return n > 1 ? 1 : 0; }
    bool IsReceiver(const CPlanCharacter* c) const override {
        for (const CPlanCharacter* r : receivers)
            if (r == c) return true;
        return false;
    }
    const CPlanCharacter* GetReceiverWinner() const override { return winner; }
    void OnCharacterCollision(CPlanCharacter* a, CPlanCharacter* b) override {
        // Recorded before the hook runs, so a handler can read from the size of contacts which
        // contact it is handling.
        contacts.push_back({a, b});
        if (onContact) onContact();
    }

    std::vector<const CPlanCharacter*> receivers;
    const CPlanCharacter* winner = nullptr;
    std::vector<std::pair<CPlanCharacter*, CPlanCharacter*>> contacts;
    // Runs after each contact is recorded, as a game state's handler may.
    std::function<void()> onContact;
};

// The animation layer, a 50 Hz frame and the manager (with its pools).
struct Plans : ::testing::Test {
    Plans() {
        // Both calls describe the same frame: 1 / 50 Hz is 0.02 s. The tests convert seconds to
        // updates with it, so 0.6 s is 30 updates.
        InitAnimationLayer(0.02f);
        SetMotionFrameRate(50, 0.02f);
        manager = new CPlanManager;
        manager->SetWorld(&world);
    }
    ~Plans() override {
        // Reverse of the constructor: the manager goes while the animation layer it was created on
        // is still up.
        delete manager;
        ShutdownAnimationLayer();
    }

    // The plan comes back without a reference. Unless the test submits it or adds one, the next
    // update frees it and the pointer dangles.
    CServerSidePlan* MakePlan(Figure& f, int32_t type) {
        CServerSidePlan* plan = CreateServerSidePlan(&f);
        plan->SetParam(kParamPlanType, type);
        return plan;
    }
    // Plans and submits; the caller holds no reference.
    CServerSidePlan* Submit(Figure& f, int32_t type, const Vector3* placement = nullptr) {
        CServerSidePlan* plan = MakePlan(f, type);
        if (placement) plan->SetVectorParam(kParamPlacement, *placement);
        // EXPECT and not ASSERT, because ASSERT can only be used in a function returning void. The
        // returned pointer stays good only as long as someone else holds a reference, first of all
        // the submission.
        EXPECT_TRUE(plan->Plan());
        EXPECT_TRUE(plan->Submit());
        return plan;
    }
    // Gives a figure its first plan, which must be a placement because there is no running plan to
    // start from. The position changes in the update that starts the plan, not here, so tests call
    // Update before relying on it.
    void Place(Figure& f, float x, float z) {
        const Vector3 at(x, 0.0f, z, 1.0f);
        Submit(f, kPlanOneOffMotion, &at);
    }

    World world;
    CPlanManager* manager = nullptr;
};

TEST_F(Plans, ParametersAnswerOnlyWhenPresent) {
    Figure f;
    CServerSidePlan* plan = CreateServerSidePlan(&f);
    plan->AddReference();
    // A marker value: a get that finds nothing has to leave it untouched.
    int32_t out = -7;
    EXPECT_FALSE(plan->GetParam(kParamMotionId, out));
    // A direct write without the presence bit still answers nothing.
    plan->Params().words[SPlanParams::WordIndex(kParamMotionId)] = 4;
    EXPECT_FALSE(plan->GetParam(kParamMotionId, out));
    EXPECT_EQ(out, -7);
    // Id 8 has no storage: present, out untouched.
    plan->SetParam(kParamMarker, 99);
    EXPECT_TRUE(plan->GetParam(kParamMarker, out));
    EXPECT_EQ(out, -7);
    // Words keep their value (18, 22 and 24 sit out of order); bytes their low byte.
    const struct {
        int32_t id, value, expected;
    } cases[] = {{kParamMotionId, 6, 6}, {18, -3, -3}, {kParamGait, 5, 5}, {24, 11, 11}, {kParamMoveFlag, 0x1ff, 0xff}};
    for (const auto& c : cases) {
        plan->SetParam(c.id, c.value);
        EXPECT_TRUE(plan->GetParam(c.id, out)) << c.id;
        EXPECT_EQ(out, c.expected) << c.id;
    }
    plan->SetParam(kParamCount, 1);  // 58 and above: nothing
    EXPECT_FALSE(plan->IsParamPresent(kParamCount));
    // The vector, character and float ids are written directly.
    Vector3 v;
    EXPECT_FALSE(plan->GetVectorParam(kParamTarget, v));
    EXPECT_TRUE(plan->SetVector(kParamTarget, Vector3(1.0f, 0.0f, 2.0f, 1.0f)));  // slot 2: no presence
    EXPECT_FALSE(plan->GetVectorParam(kParamTarget, v));
    // This setter refuses the placement id; Submit stores a placement through SetVectorParam
    // instead.
    EXPECT_FALSE(plan->SetVector(kParamPlacement, v));
    plan->SetFloatParam(kParamSpeedFactor, 0.5f);
    float speed = 0.0f;
    EXPECT_TRUE(plan->GetFloatParam(kParamSpeedFactor, speed));
    EXPECT_EQ(speed, 0.5f);
    EXPECT_EQ(plan->GetCharacter(), &f);
    // No plan type was set. The answer is -1 and not 0, because 0 is a plan type of its own.
    EXPECT_EQ(plan->GetType(), -1);
    plan->Release();
}

TEST_F(Plans, CloneCarriesTheRecordButNoRuntimeState) {
    Figure f;
    Place(f, 1.0f, 2.0f);
    manager->Update();
    // Submitted but not started, so the source is pending when it is cloned. A clone that took
    // that flag over would claim to be queued without having been submitted.
    CServerSidePlan* plan = Submit(f, kPlanMovement);
    plan->SetFloatParam(kParamTime, 1.5f);
    CServerSidePlan* copy = plan->Clone();
    copy->AddReference();
    EXPECT_TRUE(copy->IsPlanned());
    EXPECT_EQ(copy->GetType(), kPlanMovement);
    float t = 0.0f;
    EXPECT_TRUE(copy->GetFloatParam(kParamTime, t));
    EXPECT_EQ(t, 1.5f);
    EXPECT_EQ(copy->GetState(), CServerSidePlan::kStateNew);
    EXPECT_EQ(copy->track, nullptr);
    EXPECT_EQ(copy->pending, 0);
    EXPECT_EQ(copy->startRecord.first, nullptr);
    // Reset keeps the parameters but forgets the timing and the plan state.
    plan->Reset(false);
    EXPECT_FALSE(plan->IsParamPresent(kParamTime));
    EXPECT_TRUE(plan->IsParamPresent(kParamPlanType));
    EXPECT_EQ(plan->GetState(), CServerSidePlan::kStateNew);
    copy->Release();
}

// A new plan starts with no reference and is collected by the next update, not at once. That
// leaves the caller the rest of the frame to submit it or to take a reference.
TEST_F(Plans, UnheldPlansGoInTheNextUpdate) {
    Figure f;
    CreateServerSidePlan(&f);
    EXPECT_EQ(CServerSidePlan::LiveCount(), 1);
    manager->Update();
    EXPECT_EQ(CServerSidePlan::LiveCount(), 0);
}

TEST_F(Plans, AFirstPlanStartsOnlyAsAPlacement) {
    Figure f;
    // The same plan type that Place uses; only the placement vector is missing, and that alone
    // makes Plan fail.
    CServerSidePlan* stand = MakePlan(f, kPlanOneOffMotion);
    EXPECT_FALSE(stand->Plan());  // nothing to start from
    Place(f, 3.0f, -2.0f);
    // Submitting only queues the plan; the handle changes when an update starts it.
    EXPECT_EQ(f.handle, nullptr);
    manager->Update();  // a timer of 0 starts in the next update
    ASSERT_NE(f.handle, nullptr);
    EXPECT_NE(f.handle->track, nullptr);
    EXPECT_NEAR(f.position.x, 3.0f, 1e-4f);
    EXPECT_NEAR(f.position.z, -2.0f, 1e-4f);
    EXPECT_EQ(manager->GetActiveCount(), 1);
    // Submit's reference and the handle's.
    EXPECT_EQ(f.handle->GetReferenceCount(), 2);
}

// Runs each plan type on a figure that already stands, then checks whether the plan ends by
// itself. Each round has to clean up after itself, because the live and active counts at the end
// cover all of them.
TEST_F(Plans, OneOffMotionsEndByThemselvesAndMovementsRunOn) {
    const struct {
        int32_t type;
        bool ends;
    } cases[] = {{kPlanOneOffMotion, true}, {kPlanReaction, true},      {kPlanIncidental, true},
                 {kPlanRefereeSignal, true}, {kPlanMovement, false},     {kPlanUserMovement, false}};
    // Movements are planned over the disc's locomotion.
    test::SampleDisc::Mount();
    // Comes after the mount, since the database is read from the disc. The ASSERT below leaves the
    // test before a plan could be made on a null database.
    LoadMotionDatabase();
    ASSERT_NE(gMotionDatabase, nullptr);
    for (const auto& c : cases) {
        Figure f;
        Place(f, 0.0f, 0.0f);
        manager->Update();
        // 30 updates are 0.6 s, longer than the half second the stand takes. Its end is then wiped
        // from the list, so that only the tested plan's end is counted.
        for (int frame = 0; frame < 30; ++frame) manager->Update();  // the placement's own stand ends
        f.ended.clear();
        Submit(f, c.type);
        // The first update starts the plan; the second shows that it does not end straight away.
        manager->Update();
        manager->Update();
        EXPECT_TRUE(f.ended.empty()) << c.type;
        // One-off motions play their clip and end within 5 s; a movement
        // runs on past the half second a stand would take.
        const int frames = c.ends ? 250 : 29;
        for (int frame = 0; frame < frames && f.ended.empty(); ++frame) manager->Update();
        EXPECT_EQ(f.ended, c.ends ? std::vector<int32_t>{0} : std::vector<int32_t>{}) << c.type;
        // The figure's handle still refers to the plan after its end, which is why it can be asked
        // here.
        EXPECT_EQ(f.handle->IsFinished(), c.ends) << c.type;
        f.SetMotionHandle(nullptr);
        manager->CancelPlansOf(&f);
    }
    // Cancelled plans are freed by an update, just as unheld ones are, so the counts are read
    // after one more.
    manager->Update();
    EXPECT_EQ(CServerSidePlan::LiveCount(), 0);
    EXPECT_EQ(manager->GetActiveCount(), 0);
    UnloadMotionDatabase();
}

TEST_F(Plans, TheLastOfTwoSubmitsInOneFrameStarts) {
    Figure f;
    Place(f, 0.0f, 0.0f);
    manager->Update();
    // Movements: the one-off motions' planner needs the disc's groups.
    CServerSidePlan* first = MakePlan(f, kPlanMovement);
    // Held by the test so that the plan can still be inspected after the second submit has pushed
    // it out.
    first->AddReference();
    ASSERT_TRUE(first->Plan());
    first->Submit();
    // The test's reference and the submission's. The second submit takes the submission's away,
    // which leaves 1.
    EXPECT_EQ(first->GetReferenceCount(), 2);
    CServerSidePlan* second = Submit(f, kPlanMovement);
    EXPECT_EQ(first->pending, 0);
    EXPECT_EQ(first->GetReferenceCount(), 1);
    manager->Update();
    EXPECT_EQ(f.handle, second);
    // No track means the replaced plan was not started, not even for a moment before the second
    // one.
    EXPECT_EQ(first->track, nullptr);
    first->Release();
    // Without a current plan the later of two placements wins as well.
    Figure g;
    Place(g, 1.0f, 0.0f);
    Place(g, 5.0f, 0.0f);
    manager->Update();
    EXPECT_NEAR(g.position.x, 5.0f, 1e-4f);
    // One running plan for each figure: the second movement for f and the later placement for g.
    EXPECT_EQ(manager->GetActiveCount(), 2);
}

// Dropping a character's waiting plans: a submitted successor never starts;
// the running plan, a waiting placement, another character's waiting plan
// and the reference the caller holds stay.
TEST_F(Plans, DroppedWaitingPlansNeverStart) {
    Figure f, g;
    Place(f, 0.0f, 0.0f);
    manager->Update();
    CServerSidePlan* running = f.handle;
    ASSERT_NE(running, nullptr);
    CServerSidePlan* waiting = MakePlan(f, kPlanMovement);
    waiting->AddReference();
    ASSERT_TRUE(waiting->Plan());
    waiting->Submit();
    // A waiting plan hangs on the running one as its successor and points back through
    // previousPlan. Dropping it has to cut both ends, or the running plan would still lead to it.
    ASSERT_EQ(running->successor, waiting);
    const Vector3 at(3.0f, 0.0f, 0.0f, 1.0f);
    Submit(g, kPlanOneOffMotion, &at);
    // The result is the number of plans dropped, so asking again, or asking for null, gives 0.
    EXPECT_EQ(DropPendingPlansOf(&f), 1);
    EXPECT_EQ(waiting->pending, 0);
    EXPECT_EQ(waiting->previousPlan, nullptr);
    EXPECT_EQ(running->successor, nullptr);
    EXPECT_EQ(waiting->GetReferenceCount(), 1);
    EXPECT_EQ(DropPendingPlansOf(&f), 0);
    EXPECT_EQ(DropPendingPlansOf(nullptr), 0);
    manager->Update();
    EXPECT_EQ(f.handle, running);
    // The update above had its chance to start the dropped plan; the missing track shows it did
    // not.
    EXPECT_EQ(waiting->track, nullptr);
    EXPECT_NEAR(g.position.x, 3.0f, 1e-4f);
    waiting->Release();
    // A placement waiting, here a character's first plan, is kept: without
    // it he could never start a plan.
    Figure h;
    Place(h, 5.0f, 0.0f);
    EXPECT_EQ(DropPendingPlansOf(&h), 0);
    manager->Update();
    EXPECT_NE(h.handle, nullptr);
    EXPECT_NEAR(h.position.x, 5.0f, 1e-4f);
}

TEST_F(Plans, StartTimersCountInWholeFrames) {
    Figure f;
    Place(f, 0.0f, 0.0f);
    manager->Update();
    CServerSidePlan* whole = Submit(f, kPlanMovement);
    // Counts down 0.04, 0.02, 0 over two updates, and the third finds it at 0 and starts the plan.
    // A timer of 0 therefore starts in the very next update.
    whole->startTimer = 0.04f;  // two frames
    manager->Update();
    manager->Update();
    EXPECT_NE(f.handle, whole);
    manager->Update();
    EXPECT_EQ(f.handle, whole);
    // A timer that is not whole frames never meets the window: it counts on.
    CServerSidePlan* odd = Submit(f, kPlanMovement);
    odd->startTimer = 0.03f;
    for (int frame = 0; frame < 10; ++frame) manager->Update();
    EXPECT_EQ(f.handle, whole);
    EXPECT_EQ(odd->pending, 1);
    // Steps of 0.02 take 0.03 to 0.01 and then to -0.01, passing 0 without coming close enough.
    // After ten updates it stands near 0.03 - 0.2 = -0.17.
    EXPECT_LT(odd->startTimer, -0.1f);
}

TEST_F(Plans, PairTestByReachRadii) {
    Figure a, b;
    // The 5 m reach applies to one side only, the other still counts 0.4 m. The limit is then 5.4
    // m, so 5.35 meets and 5.45 does not.
    const struct {
        float distance;
        int32_t teamB;
        bool receivers;
        bool winnerA;
        bool locked;
        bool contact;
    } cases[] = {
        {0.79f, 0, false, false, false, true},   // 0.4 + 0.4 at least
        {0.81f, 0, false, false, false, false},
        {5.35f, 0, true, true, false, true},     // the winning receiver reaches 5 m
        {5.45f, 0, true, true, false, false},
        {5.35f, 1, true, true, false, false},    // only between team-mates
        {5.35f, 0, true, false, false, false},   // nobody has won the ball
        {0.5f, 0, false, false, true, false},    // a placement this frame
    };
    for (const auto& c : cases) {
        a.position = Vector3(0.0f, 0.0f, 0.0f, 1.0f);
        // 0.6 and 0.8 are the sides of a right triangle with hypotenuse 1, so the ground distance
        // is exactly c.distance. If the metre of height counted, 0.79 would become about 1.27 and
        // miss.
        b.position = Vector3(c.distance * 0.6f, 1.0f, c.distance * 0.8f, 1.0f);  // height ignored
        b.team = c.teamB;
        world.receivers.clear();
        if (c.receivers) world.receivers = {&a, &b};
        world.winner = c.winnerA ? &a : nullptr;
        b.locked = c.locked;
        EXPECT_EQ(TestCharacterPair(a, b, &world), c.contact) << c.distance;
        // The answer must not depend on the order of the two, although only a can be the winner
        // and only b is locked.
        EXPECT_EQ(TestCharacterPair(b, a, &world), c.contact) << c.distance;
    }
    // A large reach counts as it is.
    a.reachSq = 1.0f;
    b.locked = false;
    b.team = 0;
    world.receivers.clear();
    b.position = Vector3(1.35f, 0.0f, 0.0f, 1.0f);
    EXPECT_TRUE(TestCharacterPair(a, b, &world));
}

TEST_F(Plans, EachPairOnceAFrameAndLockedRowsJoinNone) {
    // The first three stand at most about 0.42 m apart, inside the 0.8 m limit, and the fourth is
    // out of reach of them all.
    Figure a(0.0f, 0.0f), b(0.3f, 0.0f), c(0.0f, 0.3f), far(20.0f, 0.0f);
    SCharacterTable& table = manager->GetCharacterTable();
    for (Figure* f : {&a, &b, &c, &far}) RegisterCharacter(f);
    EXPECT_EQ(table.count, 4);
    manager->Update();
    EXPECT_EQ(world.contacts.size(), 3u);  // ab, ac, bc once each
    world.contacts.clear();
    b.locked = true;
    manager->Update();
    ASSERT_EQ(world.contacts.size(), 1u);
    EXPECT_EQ(world.contacts[0].first, &a);
    EXPECT_EQ(world.contacts[0].second, &c);
    // Rows follow the order of registration, so b is row 1, and bit 1 of a's mask (value 2) stands
    // for the pair ab. A locked row has an empty mask and is also missing from the masks of
    // others.
    EXPECT_EQ(table.rows[1].pairMask, 0u);
    EXPECT_EQ(table.rows[0].pairMask & 2u, 0u);
    // Pair testing off: nothing.
    world.contacts.clear();
    manager->SetPairTesting(false);
    manager->Update();
    EXPECT_TRUE(world.contacts.empty());
}

TEST_F(Plans, PairsAfterAHandledContactSeeWhatTheHandlerChanged) {
    // Pairs run ab, ac, bc; the handler of the first contact (ab) changes a
    // character the pass has read already.
    const struct {
        const char* change;
        bool moveB;
        bool lockA;
        bool ac, bc;
    } cases[] = {
        {"b sent far away", true, false, true, false},
        {"a locked", false, true, false, true},
    };
    for (const auto& c : cases) {
        Figure a(0.0f, 0.0f), b(0.3f, 0.0f), cc(0.0f, 0.3f);
        // The figures leave the table in their destructors, so every round starts with an empty
        // one.
        for (Figure* f : {&a, &b, &cc}) RegisterCharacter(f);
        world.contacts.clear();
        world.onContact = [&] {
            // Acts on the first contact only; later contacts change nothing more.
            if (world.contacts.size() != 1) return;
            if (c.moveB) b.position = Vector3(20.0f, 0.0f, 0.0f, 1.0f);
            if (c.lockA) a.locked = true;
        };
        manager->Update();
        // The handler refers to this round's figures, so it has to go before they do.
        world.onContact = nullptr;
        auto met = [&](const Figure& x, const Figure& y) {
            // Compares the pair in order, relying on the character registered earlier being
            // reported first.
            for (const auto& [p, q] : world.contacts)
                if (p == &x && q == &y) return true;
            return false;
        };
        // Holds in both cases, because the contact is recorded before the handler changes
        // anything.
        EXPECT_TRUE(met(a, b)) << c.change;
        EXPECT_EQ(met(a, cc), c.ac) << c.change;
        EXPECT_EQ(met(b, cc), c.bc) << c.change;
    }
}

TEST_F(Plans, UnregisteringKeepsTheOrder) {
    Figure f[5];
    for (Figure& x : f) RegisterCharacter(&x);
    // The destructor unregisters this figure once more, so a character without a row has to be
    // accepted. The rows behind it move up one place, which keeps pairs running in the order of
    // registration.
    UnregisterCharacter(&f[1]);
    SCharacterTable& table = manager->GetCharacterTable();
    ASSERT_EQ(table.count, 4);
    const Figure* expected[] = {&f[0], &f[2], &f[3], &f[4]};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(table.rows[i].character, expected[i]);
    EXPECT_EQ(table.rows[4].character, nullptr);
}

TEST_F(Plans, CancellingTakesTheCharacterOutOfTheActiveList) {
    Figure f;
    Place(f, 0.0f, 0.0f);
    manager->Update();
    Submit(f, kPlanMovement);  // pending
    // The running placement and the waiting movement.
    EXPECT_EQ(CServerSidePlan::LiveCount(), 2);
    manager->CancelPlansOf(&f);
    EXPECT_EQ(f.handle, nullptr);
    // The active list is corrected at once, while the plan objects themselves are freed only by
    // the update below.
    EXPECT_EQ(manager->GetActiveCount(), 0);
    manager->Update();
    EXPECT_EQ(CServerSidePlan::LiveCount(), 0);
}

TEST_F(Plans, ANinthKeepOutRectangleIsRefused) {
    Figure f;
    Place(f, 0.0f, 0.0f);
    manager->Update();
    CServerSidePlan* plan = f.handle;
    const Vector3 a(0.0f, 0.0f, 0.0f, 1.0f), b(1.0f, 0.0f, 1.0f, 1.0f);
    // i & 1 alternates the kinds 0 and 1, so a full track holds four of each. Clearing kind 1
    // makes room for one entry of kind 2, and clearing that leaves the four of kind 0 counted
    // below.
    for (int i = 0; i < CMotionTrack::kMaxKeepOutRects; ++i) EXPECT_TRUE(plan->AddKeepOutRect(a, b, i & 1));
    EXPECT_FALSE(plan->AddKeepOutRect(a, b, 2));
    EXPECT_TRUE(plan->ClearEntriesOfKind(1));
    EXPECT_TRUE(plan->AddKeepOutRect(a, b, 2));
    EXPECT_TRUE(plan->ClearKind2Entries());
    int used = 0;
    for (const SKeepOutRect& r : plan->track->keepOut) used += r.used != 0;
    EXPECT_EQ(used, 4);
    // Without a track the client operations answer false.
    CServerSidePlan* bare = MakePlan(f, kPlanMovement);
    bare->AddReference();
    EXPECT_FALSE(bare->AddKeepOutRect(a, b, 0));
    EXPECT_FALSE(bare->SetBallExclusionRadius(9.144f));
    bare->Release();
}

TEST(PlanTables, CategoriesAndHandOverFlags) {
    const struct {
        // handOver is a set of two bits: 3 has both, 16 has only bit 1, and 10, 15 and 20 have
        // none. Type 28 belongs to no category, -1, yet still answers both bits.
        int32_t type, category;
        uint32_t handOver;
    } cases[] = {{0, 2, 3}, {4, 0, 3}, {5, 1, 3}, {8, 3, 3}, {10, 0, 0}, {12, 1, 3}, {15, 2, 0},
                 {16, 2, 1}, {20, 2, 0}, {21, 4, 3}, {27, 2, 3}, {28, -1, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(PlanCategory(c.type), c.category) << c.type;
        EXPECT_EQ(HandOverFlags(c.type), c.handOver) << c.type;
    }
}

using PlansDeathTest = Plans;

TEST_F(PlansDeathTest, ATwentySixthCharacterStops) {
    // One figure more than the table has rows. The rows are filled in the test's own process, and
    // only the extra registration runs inside EXPECT_DEATH, in a child process whose end does not
    // stop the test run.
    static Figure f[SCharacterTable::kRows + 1];
    for (int i = 0; i < SCharacterTable::kRows; ++i) RegisterCharacter(&f[i]);
    EXPECT_DEATH(RegisterCharacter(&f[SCharacterTable::kRows]), "character table full");
}

}  // namespace
