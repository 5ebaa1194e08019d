/*
 * Exercises the table of AI class records and what rests on it: depth, name lookup, ancestry
 * tests, creation by id and the list of recent actions. The records at namespace scope register
 * themselves before any test runs, two of them with a factory that creation by id then calls. Kind
 * tests need the ancestry sets, so the tests that use them build those first. The last two tests
 * run on the fixture's heap, and the list test also follows reference counts until the heap is one
 * block again.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ai/framework/ActionList.h"
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/PlayerAction.h"
#include "AiHeapFixture.h"

namespace {

// Two actions with factories, registered the way the classes' own code
// registers them: a shot, and a plain incidental action whose constructor
// stores no record of its own.
struct TestAction : Ai::PlayerAction {
    // The owner is only stored, so a test can check that creation by id handed its argument
    // through the factory.
    explicit TestAction(void* owner) : owner(owner) {}
    ~TestAction() override { ++destroyed; }
    void Enter() override {}
    void Exit() override {}
    void* owner;
    // Shared by every action in the process, so a test that counts deaths sets it to zero first.
    static int destroyed;
};
int TestAction::destroyed = 0;

Ai::Object* MakePlainIncidental(void* owner) { return new TestAction(owner); }

// The constructor is only declared here, because its body needs the record, and the record in turn
// needs the factory that constructs this type.
struct TestShot : TestAction {
    explicit TestShot(void* owner);
};
Ai::Object* MakeShot(void* owner) { return new TestShot(owner); }
// Classes the game makes without a factory, so the test's records are the
// only ones at their ids.
Ai::ClassRecord gShotRecord(Ai::CLASS_PASETPIECESHOT, MakeShot);
// Storing the record is what gives the object its kind: without this call it would keep the null
// record and fail each kind test.
TestShot::TestShot(void* owner) : TestAction(owner) { SetClassRecord(gShotRecord); }

struct TestTackle : TestAction {
    explicit TestTackle(void* owner);
};
// The null factory means creation by id yields null for this class, so the list test makes its
// tackles with new.
Ai::ClassRecord gTackleRecord(Ai::CLASS_PAOUTFIELDTACKLE, "PAOUTFIELDTACKLE", Ai::CLASS_PAAIMEDTACKLE, nullptr);
TestTackle::TestTackle(void* owner) : TestAction(owner) { SetClassRecord(gTackleRecord); }

// This record has a factory, yet the object it makes never stores the record, so creation succeeds
// while the object's own kind stays null.
Ai::ClassRecord gIncidentalRecord(Ai::CLASS_PAINCIDENTAL, "PAINCIDENTAL", Ai::CLASS_PLAYERACTION,
                                  MakePlainIncidental);

// Three places are enough for a fourth push to force the oldest action out.
class BallTouches : public Ai::ActionList {
public:
    BallTouches() : ActionList(3) {}
    void Refresh() override {}
};

TEST(AiClassRegistryTest, DepthFollowsParentsWhateverTheirIds) {
    struct Case {
        int32_t id;
        int32_t depth;
    };
    // Depth counts the class itself and its ancestors up to the root, so a root such as CLASS_GAME
    // has 1 and the null class 0. A parent may have a larger id than its child, so one pass in id
    // order would not be enough to work depths out.
    const Case cases[] = {
        {Ai::CLASS_NULL_ID, 0},
        {Ai::CLASS_GAME, 1},
        {Ai::CLASS_PRDEFENSIVEASSISTER, 4},  // PLAYERROLE, PRMARKER, PRPWBMARKER, itself
        {Ai::CLASS_PRKICKOFF, 3},            // parent 86 has the larger id
        {Ai::CLASS_PAKICKOFFPASS, 6},        // 126 under 128 under 124
        {Ai::CLASS_PADELIBERATEFOUL, 6},
    };
    for (const Case& c : cases) EXPECT_EQ(Ai::GetClassRecord(c.id)->GetDepth(), c.depth) << "class " << c.id;
    EXPECT_EQ(Ai::GetMaxClassDepth(), 6);
}

TEST(AiClassRegistryTest, TableHasEveryClassAndOnlyThose) {
    int32_t registered = 0;
    // Ids have gaps, which read as null and are skipped. Looking each name up again and comparing
    // addresses also shows that no two classes share a name, since the lookup could return only
    // one of them.
    for (int32_t id = 0; id < Ai::kClassCount; ++id) {
        const Ai::ClassRecord* record = Ai::GetClassRecord(id);
        if (!record) continue;
        ++registered;
        EXPECT_EQ(record->GetId(), id);
        EXPECT_EQ(&Ai::FindClassByName(record->GetName()), record) << record->GetName();
    }
    EXPECT_EQ(registered, 178);
    for (int32_t id : {63, 134, 170, 175, 180}) EXPECT_EQ(Ai::GetClassRecord(id), nullptr) << id;
}

TEST(AiClassRegistryTest, NamesMatchExactly) {
    struct Case {
        const char* name;
        int32_t id;
    };
    // Case and spelling both count. A name that is not found, the empty one included, gives the
    // null record rather than a null pointer, so callers can use the result directly.
    const Case cases[] = {
        {"REFEREEE", Ai::CLASS_REFEREEE},
        {"REFEREE", Ai::CLASS_NULL_ID},
        {"GsNormalPlay", Ai::CLASS_NULL_ID},
        {"GSNORMALPLAY", Ai::CLASS_GSNORMALPLAY},
        {"PRSETPEICEKEEPER", Ai::CLASS_PRSETPEICEKEEPER},
        {"", Ai::CLASS_NULL_ID},
    };
    for (const Case& c : cases) EXPECT_EQ(Ai::FindClassByName(c.name).GetId(), c.id) << c.name;
}

TEST(AiClassRegistryTest, AncestrySetsHoldTheClassAndItsAncestors) {
    Ai::BuildClassAncestry();
    Ai::BuildClassAncestry();  // a second call changes nothing
    struct Case {
        int32_t id;
        int32_t other;
        bool isA;
    };
    // A class is its own kind as well as each ancestor's, but not a sibling's or a child's. The
    // null class is the exception: it is not even its own kind.
    const Case cases[] = {
        {Ai::CLASS_PRKICKOFF, Ai::CLASS_PRSETPIECE, true},
        {Ai::CLASS_PRKICKOFF, Ai::CLASS_PLAYERROLE, true},
        {Ai::CLASS_PRKICKOFF, Ai::CLASS_PRKICKOFF, true},
        {Ai::CLASS_PRKICKOFF, Ai::CLASS_PRSETPIECETAKER, false},
        {Ai::CLASS_PRKICKOFFTAKER, Ai::CLASS_PRSETPIECETAKER, true},
        {Ai::CLASS_PAKNOCKDOWN, Ai::CLASS_PAGROUNDPASS, true},
        {Ai::CLASS_PAKNOCKDOWN, Ai::CLASS_PAAIRPASS, false},
        {Ai::CLASS_PRSETPIECE, Ai::CLASS_PRKICKOFF, false},
        {Ai::CLASS_GSCORNER, Ai::CLASS_GAMESTATE, true},
        {Ai::CLASS_GSCORNER, Ai::CLASS_NULL_ID, false},
        {Ai::CLASS_NULL_ID, Ai::CLASS_NULL_ID, false},
        {Ai::CLASS_EACOLLISIONRESPONSE, Ai::CLASS_EXTRAACTION, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ai::GetClassRecord(c.id)->IsA(c.other), c.isA) << c.id << " is-a " << c.other;
}

TEST_F(AiHeapTest, CreatedObjectsCarryTheirRecord) {
    Ai::BuildClassAncestry();
    int owner = 0;
    Ai::Object* shot = Ai::CreateById(Ai::CLASS_PASETPIECESHOT, &owner);
    ASSERT_NE(shot, nullptr);
    // The cast is unchecked and holds because the factory for this id makes a TestShot.
    EXPECT_EQ(static_cast<TestAction*>(shot)->owner, &owner);
    EXPECT_TRUE(shot->IsA(Ai::CLASS_PASHOT));
    EXPECT_TRUE(shot->IsA(Ai::CLASS_PLAYERACTION));
    EXPECT_FALSE(shot->IsA(Ai::CLASS_PAPASS));
    EXPECT_TRUE(shot->GetClassRecord() == gShotRecord);
    // The record was built from an id and a factory alone, so its name has to come from the class
    // table.
    EXPECT_STREQ(gShotRecord.GetName(), "PASETPIECESHOT");
    delete shot;

    // A plain incidental action keeps the NULL_ID record: no kind test
    // accepts it, not even the one for player actions.
    Ai::Object* incidental = Ai::CreateById(Ai::CLASS_PAINCNEARMISS, &owner);
    EXPECT_EQ(incidental, nullptr);  // no factory registered for 169 here
    incidental = Ai::CreateById(Ai::CLASS_PAINCIDENTAL, &owner);
    ASSERT_NE(incidental, nullptr);
    EXPECT_EQ(incidental->GetClassRecord().GetId(), Ai::CLASS_NULL_ID);
    // The loop takes in the null id too, so the object matches nothing at all.
    for (int32_t id = 0; id < Ai::kClassCount; ++id) EXPECT_FALSE(incidental->IsA(id)) << id;
    delete incidental;

    EXPECT_EQ(Ai::CreateById(Ai::CLASS_GSAUTOREPLAY, &owner), nullptr);  // no code yet
    EXPECT_EQ(Ai::CreateById(63, &owner), nullptr);                     // no class
    EXPECT_EQ(Ai::CreateById(Ai::CLASS_PAOUTFIELDTACKLE, &owner), nullptr);  // made directly
}

TEST_F(AiHeapTest, ActionListKeepsTheNewestActionsFirst) {
    Ai::BuildClassAncestry();
    TestAction::destroyed = 0;
    // The list is built in a block taken from the heap by hand, so it must be ended by hand as
    // well: destructor first, then the block is freed.
    auto* list = new (Heap().Allocate(sizeof(BallTouches))) BallTouches;
    TestAction* actions[4] = {new TestShot(nullptr), new TestTackle(nullptr), new TestShot(nullptr),
                              new TestTackle(nullptr)};
    // An action starts with no references. This one goes to 1 here, to 2 when pushed, and back to
    // 1 when the fourth push drops it, so it survives.
    actions[0]->AddReference();  // the player running it also holds it
    for (TestAction* action : actions) list->Push(action);

    ASSERT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->GetAt(0), actions[3]);
    EXPECT_EQ(list->GetAt(1), actions[2]);
    EXPECT_EQ(list->GetAt(2), actions[1]);
    EXPECT_EQ(TestAction::destroyed, 0);  // the oldest is still held by its player
    EXPECT_EQ(actions[0]->GetReferenceCount(), 1);

    // The list now reads tackle, shot, tackle, and the search returns the index of the newest
    // match. A miss gives 3, one past the last index.
    EXPECT_EQ(list->FindByClass(Ai::CLASS_PASHOT), 1);
    EXPECT_EQ(list->FindByClass(Ai::CLASS_PATACKLE), 0);
    EXPECT_EQ(list->FindByClass(Ai::CLASS_PLAYERACTION), 0);
    EXPECT_EQ(list->FindByClass(Ai::CLASS_PAPASS), 3);
    EXPECT_EQ(list->FindByClass(Ai::CLASS_GSNORMALPLAY), 3);  // not an action class
    EXPECT_EQ(list->FindByClass(63), 3);

    // The list held actions 3, 2 and 1. Action 1 had no other holder, so losing its place destroys
    // it, while action 0 is back at two references.
    list->Push(actions[0]);  // pushes the oldest held action out: it dies
    EXPECT_EQ(TestAction::destroyed, 1);
    EXPECT_EQ(actions[0]->GetReferenceCount(), 2);
    // Only the list holds action 0 after this, so the list's destructor ends the three remaining
    // actions and brings the count to four.
    actions[0]->ReleaseReference();
    list->~BallTouches();
    Heap().Free(list);
    EXPECT_EQ(TestAction::destroyed, 4);
    // There is room for four entries so that leftover blocks would show in the count; a fully
    // returned heap is a single block.
    std::vector<Ai::MemMngr::BlockInfo> blocks(4);
    EXPECT_EQ(Heap().GetBlocks(blocks.data(), 4), 1);  // everything back
}

}  // namespace
