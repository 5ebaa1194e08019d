/*
 * Checks how input documents become sets of events that call handlers on a behaviour. The fixture
 * reads a master document, which declares classes, groups and events, then clones the result and
 * reads a configuration into the clone, which adds the triggers. Tests inspect these two, or
 * create a chain of sets from the clone for a class and its ancestors, bind handlers and feed it
 * frames of a fake pad. The name table, trigger pools and configuration table are global: they are
 * set up before the documents are read and torn down in reverse order. The last test loads the
 * sample disc's files instead of the fixture's texts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/framework/ClassRegistry.h"
#include "ai/framework/InputConfig.h"
#include "ai/framework/InputTrigger.h"
#include "ai/framework/Object.h"
#include "core/Controller.h"
#include "tests/ai/framework/InputDocs.h"

namespace {

using Ai::InputConfig;
using Ai::InputSet;
using Ai::InputTrigger;

// Good entries are mixed with ones the reader has to drop: an unknown class, an activity with no
// events, an unnamed event, an unnamed group and an empty group. The tests count what is left, so
// an entry added here changes the expected sizes.
const char* const kMaster = R"(<InputEvents>
  <Activity><Name>PLAYERROLE</Name>
    <Event><Name>SPRINT</Name></Event>
    <Group><Name>ICONSELECTION</Name><Event><Name>CYCLEICONS</Name></Event></Group>
  </Activity>
  <Activity><Name>PRSETPIECETAKER</Name>
    <Group><Name>ICONSELECTION</Name><Event><Name>SELECTICON1</Name></Event></Group>
  </Activity>
  <Activity><Name>PRFREEKICKTAKER</Name>
    <Event><Name>SHOT</Name><Exclusions>PRTHROWINTAKER, NOTACLASS PRFREEKICKTAKER</Exclusions>
      <Arbitration>FIRSTSERVED</Arbitration></Event>
    <Event><Name>PASS</Name><Exclusions>PRSETPIECETAKER</Exclusions></Event>
    <Event><Name>LOB</Name><Arbitration>SOMETIMES</Arbitration></Event>
    <Event><Name>MANY</Name><Exclusions>PLAYERROLE PRKEEPER PRDEFAULT PRDEFAULTDEF PRDEFAULTATT PRMARKER
      PRPWBMARKER PRSUPPORTINFO PRCUTSCENE PRBOOKING PREFFECT PRBALLUSER PRRECEIVER PRPOSSESSOR</Exclusions></Event>
    <Event><Exclusions>PRKEEPER</Exclusions></Event>
    <Group><Name>ICONSELECTION</Name><Event><Name>SELECTICON2</Name></Event></Group>
    <Group><Name>EMPTY</Name></Group>
    <Group><Event><Name>NONAME</Name></Event></Group>
  </Activity>
  <Activity><Name>NOSUCHCLASS</Name><Event><Name>A</Name></Event></Activity>
  <Activity><Name>PRKEEPER</Name></Activity>
  <Activity><Name>PRDEFAULTDEF</Name><Group><Name>DEFENSE</Name><Event><Name>BLOCKTACKLE</Name></Event></Group></Activity>
</InputEvents>)";

// SHOT, PASS and CYCLEICONS all start on CROSS, so one press can reach several events and the
// order of the search shows. LOB's second trigger lacks its type, and PRDEFAULT is a class the
// master has no set for.
const char* const kConfig = R"(<InputConfig><Name>CONFIG_X</Name>
  <Activity><Name>PRFREEKICKTAKER</Name>
    <Input><Name>SHOT</Name><Trigger><Type>BUTTON</Type><Stages>ONSTART</Stages><Button>CROSS</Button></Trigger></Input>
    <Input><Name>LOB</Name>
      <Trigger><Type>BUTTON</Type><Stages>ONSTOP</Stages><Button>CROSS</Button></Trigger>
      <Trigger><Stages>ONSTOP</Stages><Button>CROSS</Button></Trigger>
    </Input>
    <Input><Name>PASS</Name><Trigger><Type>BUTTON</Type><Stages>ONSTART</Stages><Button>CROSS</Button></Trigger></Input>
  </Activity>
  <Activity><Name>PLAYERROLE</Name>
    <Input><Name>SPRINT</Name><Trigger><Type>BUTTON</Type><Stages>ONREPEAT</Stages><Button>R1</Button></Trigger></Input>
    <Input><Name>CYCLEICONS</Name><Trigger><Type>BUTTON</Type><Stages>ONSTART</Stages><Button>CROSS</Button></Trigger></Input>
  </Activity>
  <Activity><Name>PRDEFAULT</Name>
    <Input><Name>SPRINT</Name><Trigger><Type>BUTTON</Type><Stages>ONSTART</Stages><Button>L1</Button></Trigger></Input>
  </Activity>
</InputConfig>)";

// A behaviour of a chosen class that records which of its handlers ran.
class Binder : public Ai::Object {
public:
    // Takes on the class record of the given id, so that exclusions are judged as if this object
    // were a real behaviour of that class.
    explicit Binder(int32_t id) { SetClassRecord(*Ai::GetClassRecord(id)); }
    void Enter() override {}
    void Exit() override {}
    int32_t OnShot(InputTrigger*) { return Log("SHOT"); }
    int32_t OnPass(InputTrigger*) { return Log("PASS"); }
    int32_t OnCycle(InputTrigger*) { return Log("CYCLEICONS"); }
    // The handlers share one answer: with accept at 1 the event is taken and the search ends, with
    // 0 it is refused and the search goes on. The order of names in ran is the order of the calls.
    int32_t Log(const char* name) {
        ran.push_back(name);
        return accept;
    }
    std::vector<std::string> ran;
    int32_t accept = 1;
};

class InputConfigTest : public testing::Test {
protected:
    void SetUp() override {
        Ai::BuildClassAncestry();
        Ai::CreateInputNameTable();
        InputTrigger::CreatePools();
        Ai::CreateInputConfigTable();
        m_master = new InputConfig(InputConfig::kMaster, "MASTER");
        // The compiled document is a local that dies with SetUp, while the configurations live
        // until TearDown. A failed ASSERT here leaves SetUp early; the test body is then skipped,
        // but TearDown still runs.
        auto master = CompileSource(kMaster);
        ASSERT_TRUE(m_master->ReadMaster(*master->file.RootNode()));
        Ai::AddInputConfig(m_master);
        // The clone has to be made after the master is read, because it starts from the master's
        // sets and events; the configuration then fills in triggers for events that already exist.
        m_config = m_master->Clone();
        auto config = CompileSource(kConfig);
        // The malformed LOB trigger makes the reader print a message. It is captured here and
        // kept, so that a test can look for it later.
        testing::internal::CaptureStdout();
        EXPECT_TRUE(m_config->ReadConfiguration(*config->file.RootNode()));
        m_configOutput = testing::internal::GetCapturedStdout();
        Ai::AddInputConfig(m_config);
    }
    void TearDown() override {
        Ai::DestroyInputConfigTable();
        InputTrigger::DestroyPools();
        Ai::DestroyInputNameTable();
    }
    // One frame of the fake pad, then the set's test.
    int32_t Frame(InputSet& set, float now, uint16_t held) {
        // The pad's words must be set before the test, since presses and releases are worked out
        // from the change against the previous frame.
        FakePadFrame{m_pad}.Hold(held);
        return set.Test(now);
    }

    InputConfig* m_master = nullptr;
    InputConfig* m_config = nullptr;
    std::string m_configOutput;
    Ai::Controller m_pad{0};
};

TEST_F(InputConfigTest, TheMasterKeepsKnownClassesAndNamedEventsAndGroups) {
    // The four are PLAYERROLE, PRSETPIECETAKER, PRFREEKICKTAKER and PRDEFAULTDEF. NOSUCHCLASS is
    // not a known class and PRKEEPER has no events, so neither gets a set.
    ASSERT_EQ(m_master->Sets().size(), 4u);
    const InputSet* kick = m_master->FindOwnSet(Ai::CLASS_PRFREEKICKTAKER);
    ASSERT_NE(kick, nullptr);
    // Events outside a group are gathered in DEFAULT, which comes first. EMPTY and the group
    // without a name leave nothing behind.
    ASSERT_EQ(kick->Groups().size(), 2u);
    EXPECT_STREQ(kick->Groups()[0]->GetName(), "DEFAULT");
    EXPECT_TRUE(kick->Groups()[0]->IsDefault());
    EXPECT_STREQ(kick->Groups()[1]->GetName(), "ICONSELECTION");
    EXPECT_EQ(kick->Groups()[0]->Events().size(), 4u);  // the unnamed event is dropped
    const Ai::InputEventInfo& shot = kick->FindEvent("SHOT")->GetInfo();
    ASSERT_EQ(shot.exclusionCount, 1);  // reading stops at the unknown name
    EXPECT_EQ(shot.exclusions[0], Ai::CLASS_PRTHROWINTAKER);
    EXPECT_EQ(shot.arbitration, Ai::InputEventInfo::kFirstServed);
    // SOMETIMES is not a known arbitration, so the event gets the exclusive one.
    EXPECT_EQ(kick->FindEvent("LOB")->GetInfo().arbitration, Ai::InputEventInfo::kExclusive);
    // A list longer than the deepest ancestry loses the excess.
    EXPECT_EQ(kick->FindEvent("MANY")->GetInfo().exclusionCount, Ai::GetMaxClassDepth());
    // Links: nearest ancestor with a set, and same-named groups along them.
    EXPECT_EQ(kick->GetParent(), m_master->FindOwnSet(Ai::CLASS_PRSETPIECETAKER));
    // PRSETPIECETAKER has no events outside a group and so no DEFAULT group; its ICONSELECTION is
    // at index 0, while the free kick taker's is at 1.
    EXPECT_EQ(kick->Groups()[1]->GetParent(), kick->GetParent()->Groups()[0]);
    EXPECT_EQ(m_master->FindOwnSet(Ai::CLASS_PRDEFAULTDEF)->GetParent(), m_master->FindOwnSet(Ai::CLASS_PLAYERROLE));
    // Interning the same text again gives the value stored in the event, so names can be compared
    // without comparing their characters.
    EXPECT_EQ(Ai::InternInputName("SHOT"), shot.name);
}

TEST_F(InputConfigTest, AMasterWithoutActivitiesIsDiscarded) {
    InputConfig empty(InputConfig::kMaster, "MASTER");
    auto doc = CompileSource("<InputEvents><Activity><Name>NOSUCHCLASS</Name></Activity></InputEvents>");
    // The one activity names an unknown class, so no set remains and the read fails. The second
    // document names a known class but fails on its root element.
    EXPECT_FALSE(empty.ReadMaster(*doc->file.RootNode()));
    auto wrong = CompileSource("<InputConfig><Activity><Name>PLAYERROLE</Name></Activity></InputConfig>");
    EXPECT_FALSE(empty.ReadMaster(*wrong->file.RootNode()));
}

TEST_F(InputConfigTest, ConfigurationGivesTriggersAndOrdersReleasesFirst) {
    EXPECT_STREQ(m_config->GetName(), "CONFIG_X");
    EXPECT_EQ(InputConfig::FindConfig("CONFIG_X"), m_config);
    EXPECT_EQ(InputConfig::FindConfig("CONFIG_P"), nullptr);
    EXPECT_NE(m_configOutput.find("\"LOB\""), std::string::npos) << "the malformed trigger is reported";
    const InputSet* kick = m_config->FindOwnSet(Ai::CLASS_PRFREEKICKTAKER);
    const auto& events = kick->Groups()[0]->Events();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_STREQ(events[0]->GetName(), "LOB");
    // Events are sorted by falling priority: LOB acts on release and gets 20, MANY has no triggers
    // and gets 0, and the last event acts on a press and gets -5. A release is therefore looked at
    // before a press of the same button.
    EXPECT_EQ(events[0]->GetPriority(), 20);
    // The trigger without a type is refused on its own; the good one before it stays.
    EXPECT_EQ(events[0]->GetTriggerCount(), 1);
    EXPECT_STREQ(events[1]->GetName(), "MANY");  // no triggers: priority 0
    EXPECT_EQ(events[3]->GetPriority(), -5);
    // The master holds no triggers; the PRDEFAULT activity has no set of its own.
    EXPECT_EQ(m_master->FindOwnSet(Ai::CLASS_PRFREEKICKTAKER)->FindEvent("SHOT")->GetTriggerCount(), 0);
    // The count would be 2 if PRDEFAULT's SPRINT on L1 had been handed up to the PLAYERROLE set.
    EXPECT_EQ(m_config->FindOwnSet(Ai::CLASS_PLAYERROLE)->FindEvent("SPRINT")->GetTriggerCount(), 1);
}

TEST_F(InputConfigTest, InstancesCopyTheChainAndLinkOnlyTheFirstCopysGroups) {
    const int32_t freeBefore = InputTrigger::GetFreeButtonTriggers();
    InputSet* set = m_config->CreateInputSet(Ai::CLASS_PRFREEKICKTAKER);
    ASSERT_NE(set, nullptr);
    // Creating a set copies the triggers of the whole chain: one each for SHOT, LOB and PASS from
    // the free kick taker, none from PRSETPIECETAKER, and one each for SPRINT and CYCLEICONS from
    // PLAYERROLE, 5 in all.
    EXPECT_EQ(InputTrigger::GetFreeButtonTriggers(), freeBefore - 5);
    ASSERT_NE(set->GetParent(), nullptr);
    InputSet* taker = set->GetParent();
    InputSet* role = taker->GetParent();
    ASSERT_NE(role, nullptr);
    EXPECT_EQ(role->GetClassId(), Ai::CLASS_PLAYERROLE);
    // "SPRINT" comes from the base activity.
    EXPECT_EQ(set->FindEvent("SPRINT"), role->FindEvent("SPRINT"));
    // Switching the group reaches the nearest ancestor's group, no further.
    set->FindGroup("ICONSELECTION")->SetEnabled(false);
    EXPECT_FALSE(set->FindOwnGroup("ICONSELECTION")->IsEnabled());
    EXPECT_FALSE(taker->FindOwnGroup("ICONSELECTION")->IsEnabled());
    EXPECT_TRUE(role->FindOwnGroup("ICONSELECTION")->IsEnabled());
    // Resetting also switches the groups back on, and it reaches the parent's group just as the
    // switching off did.
    set->ResetInputs();
    EXPECT_TRUE(taker->FindOwnGroup("ICONSELECTION")->IsEnabled());
    // A class without a set of its own takes its nearest ancestor's.
    InputSet* defender = m_config->CreateInputSet(Ai::CLASS_PRDEFAULTDEF);
    ASSERT_NE(defender, nullptr);
    EXPECT_NE(defender->FindGroup("DEFENSE"), nullptr);
    EXPECT_EQ(defender->FindGroup("DEFENCE"), nullptr);  // the free kick's spelling
    // The master has no set for this class or for an ancestor of it, so there is nothing to copy
    // and the result is null.
    EXPECT_EQ(m_config->CreateInputSet(Ai::CLASS_TEAMROLE), nullptr);
    InputSet::DestroyChain(defender);
    InputSet::DestroyChain(set);
    // Destroying a chain frees its parents' triggers too. This has to happen before TearDown
    // destroys the pools.
    EXPECT_EQ(InputTrigger::GetFreeButtonTriggers(), freeBefore);
}

TEST_F(InputConfigTest, TheFirstAcceptedEventEndsTheFrameAndExcludedEventsAreNeverTested) {
    InputSet* set = m_config->CreateInputSet(Ai::CLASS_PRFREEKICKTAKER);
    for (InputSet* s = set; s; s = s->GetParent()) s->SetController(&m_pad);
    Binder taker(Ai::CLASS_PRFREEKICKTAKER);
    set->Bind("SHOT", &taker, &Binder::OnShot);
    set->Bind("PASS", &taker, &Binder::OnPass);  // excluded for set-piece takers
    // CYCLEICONS belongs to the PLAYERROLE set at the end of the chain; binding through the first
    // set finds it there.
    set->Bind("CYCLEICONS", &taker, &Binder::OnCycle);
    set->Bind("NOSUCHEVENT", &taker, &Binder::OnCycle);
    // PASS excludes PRSETPIECETAKER, and the binder's class descends from it, so the exclusion
    // covers it. SHOT stays enabled because the reading of its exclusions stopped before
    // PRFREEKICKTAKER.
    EXPECT_FALSE(set->FindEvent("PASS")->IsEnabled());
    EXPECT_TRUE(set->FindEvent("SHOT")->IsEnabled());
    EXPECT_EQ(Frame(*set, 0.0f, 0), 0);
    EXPECT_EQ(Frame(*set, 0.1f, kPadCross), 1);
    // CYCLEICONS starts on the same press, but SHOT is in the first set and accepts, so the search
    // never gets that far.
    EXPECT_EQ(taker.ran, std::vector<std::string>({"SHOT"}));
    // A refusal lets the search go on to the next group and set.
    taker.ran.clear();
    taker.accept = 0;
    set->ResetInputs();
    // CROSS is still down from the frame at 0.1; without this released frame the next one would
    // hold no new press.
    Frame(*set, 0.2f, 0);
    EXPECT_EQ(Frame(*set, 0.3f, kPadCross), 0);
    EXPECT_EQ(taker.ran, std::vector<std::string>({"SHOT", "CYCLEICONS"}));
    // The excluded event's trigger never saw a press.
    EXPECT_EQ(set->FindEvent("PASS")->GetTrigger(0)->GetStartTime(), -1.0f);
    InputSet::DestroyChain(set);
}

TEST(InputFilesTest, TheSampleDiscHasFourConfigurationsWithinThePools) {
    test::SampleDisc::Mount();
    Ai::BuildClassAncestry();
    testing::internal::CaptureStdout();
    Ai::CreateInputNameTable();
    InputTrigger::CreatePools();
    Ai::CreateInputConfigTable();
    Ai::LoadInputFiles();
    const std::string out = testing::internal::GetCapturedStdout();
    // The loader's messages contain this text, so its absence means that the files were read
    // without a complaint.
    EXPECT_EQ(out.find("AI input"), std::string::npos) << out;
    ASSERT_EQ(Ai::GetInputConfigCount(), 4);
    EXPECT_STREQ(Ai::GetInputConfig(0)->GetName(), "MASTER");
    for (const char* name : {"CONFIG_T", "CONFIG_P", "CONFIG_A"}) EXPECT_NE(InputConfig::FindConfig(name), nullptr);
    // Every event the binders use exists in the master.
    const InputConfig* master = Ai::GetInputConfig(0);
    EXPECT_NE(master->FindOwnSet(Ai::CLASS_TRCUTSCENE)->FindEvent("SKIP"), nullptr);
    EXPECT_NE(master->FindOwnSet(Ai::CLASS_TRFREEKICK)->FindGroup("DEFENCE"), nullptr);
    EXPECT_NE(master->FindOwnSet(Ai::CLASS_PRDEFAULTDEF)->FindGroup("DEFENSE"), nullptr);
    // The three copies leave most of each pool for the instantiated sets.
    EXPECT_GT(InputTrigger::GetFreeButtonTriggers(), 160);
    EXPECT_GT(InputTrigger::GetFreeStickTriggers(), 240);
    Ai::DestroyInputConfigTable();
    InputTrigger::DestroyPools();
    Ai::DestroyInputNameTable();
    EXPECT_EQ(Ai::GetInputNameCount(), 0);
}

}  // namespace
