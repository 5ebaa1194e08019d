/*
 * Checks how a program list walks, keeps and frees its children, and how a mode program switches
 * on and off as the mode changes. Probes write their name to a shared log when updated and a "~"
 * entry when destroyed, so one comparison shows both which ran and in what order. The log outlives
 * each test, so tests that read it clear it first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Program.h"
#include "core/SmallBlockAllocator.h"

namespace {

std::vector<std::string> gLog;

class Probe : public Program {
public:
    explicit Probe(std::string name) : m_name(std::move(name)) {}
    ~Probe() override { gLog.push_back("~" + m_name); }
    void Update() override {
        gLog.push_back(m_name);
        // Runs inside the list's own walk, so the victim's flag changes while later children are
        // still to be visited.
        if (m_victim != nullptr) m_victim->Deactivate();
    }
    Program* m_victim = nullptr;

private:
    std::string m_name;
};

class ModeProbe : public ModeProgram {
public:
    ModeProbe(int mode, int mask) : ModeProgram(mode, mask) {}
    void Update() override {}
    // The counters see only calls made after construction: a base constructor cannot reach these
    // overrides, so a program that starts active still counts 0.
    void Activate() override {
        ++activations;
        ModeProgram::Activate();
    }
    void Deactivate() override {
        ++deactivations;
        ModeProgram::Deactivate();
    }
    int activations = 0;
    int deactivations = 0;
};

TEST(ProgramList, UpdatesActiveChildrenInOrderAndOwnsThem) {
    gLog.clear();
    {
        ProgramList list;
        auto* a = new Probe("a");
        auto* b = new Probe("b");
        auto* c = new Probe("c");
        list.Append(a);
        list.Append(b);
        list.Append(c);
        a->m_victim = c;  // deactivated by an earlier child: skipped in the same walk
        b->Deactivate();
        list.Update();
        // b was switched off before the walk and c during it, so only a logs; both keep their
        // place in the list.
        EXPECT_EQ(gLog, (std::vector<std::string>{"a"}));
        EXPECT_EQ(list.Count(), 3);

        // Deactivating the list leaves its own flag: its owner still walks it.
        list.Activate();
        list.Deactivate();
        EXPECT_TRUE(list.IsActive());
        EXPECT_FALSE(a->IsActive() || b->IsActive() || c->IsActive());

        EXPECT_TRUE(list.Remove(b));
        EXPECT_FALSE(list.Remove(b));
        EXPECT_EQ(list.Count(), 2);
        EXPECT_EQ(list.At(1), c);
        // Remove hands the child back without deleting it, so the test frees b and then clears
        // "~b" from the log.
        delete b;
        gLog.clear();
    }
    EXPECT_EQ(gLog, (std::vector<std::string>{"~a", "~c"}));
}

TEST(ModeProgram, ActiveWhileTheModeSharesABitWithTheMask) {
    const struct {
        int mask;
        int mode;
        bool active;
    } cases[] = {
        {9, kModePlay, true},         {9, kModeInstantReplay, false}, {9, kModeInGameMenu, false},
        {-1, kModeInGameMenu, true},  {-1, kModePlay, true},          {2, kModeInstantReplay, true},
        {0x3F, kModeAutoReplay, true}, {0x3F, kModeInGameMenu, false}, {64, kModeInGameMenu, true},
        {0x1F, kModeInGameMenu, false},
    };
    for (const auto& c : cases) {
        ModeProbe constructed(c.mode, c.mask);
        EXPECT_EQ(constructed.IsActive(), c.active) << c.mask << " " << c.mode;
        // Reaching the mode through SetMode gives the same activity, with one
        // call of activate or deactivate only when the activity changes.
        for (int from : {kModePlay, kModeInstantReplay, kModeAutoReplay, kModeInGameMenu}) {
            ModeProbe p(from, c.mask);
            bool before = p.IsActive();
            p.SetMode(c.mode, from);
            EXPECT_EQ(p.IsActive(), c.active);
            // With mask 9, going from instant replay to play gives one activation and no
            // deactivation; play to play gives neither.
            EXPECT_EQ(p.activations, !before && c.active ? 1 : 0);
            EXPECT_EQ(p.deactivations, before && !c.active ? 1 : 0);
        }
    }
}

TEST(ProgramList, NodesAreSmallBlocks) {
    const unsigned int node = 3 * sizeof(void*);
    void* block = SmallBlockAllocator::Alloc(node);
    // Freeing puts this block at the head of its size's free list, so the next node takes it and
    // the list's destruction returns it.
    SmallBlockAllocator::OutlineFree(block, node);
    {
        ProgramList list;
        list.Append(new Probe("a"));
        EXPECT_NE(SmallBlockAllocator::Heap().FreeListHead(node), block);
    }
    EXPECT_EQ(SmallBlockAllocator::Heap().FreeListHead(node), block);
    gLog.clear();
}

}  // namespace
