/*
 * Tests single input triggers, from their XML text to the stage they report. The fixture builds a
 * trigger from the inner text of an element, then steps it with a fake pad and a clock that the
 * test sets by hand, so the time limits do not depend on real time. A test of a trigger gives 1
 * when a stage is reported, 0 while it is waiting or in progress, and -1 when it is idle, has
 * ended or has failed. Triggers come from fixed pools, which must exist before the first is made
 * and outlive the last.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/framework/InputTrigger.h"
#include "core/Controller.h"
#include "tests/ai/framework/InputDocs.h"

namespace {

using Ai::InputTrigger;

class InputTriggerTest : public testing::Test {
protected:
    void SetUp() override { InputTrigger::CreatePools(); }
    void TearDown() override {
        // The triggers go back to their pools first, while the pools still exist.
        for (InputTrigger* t : m_made) delete t;
        InputTrigger::DestroyPools();
    }
    // A trigger from the inner text of a "Trigger" element; null when it is
    // refused.
    InputTrigger* Make(const std::string& inner) {
        auto doc = CompileSource("<Trigger>" + inner + "</Trigger>");
        InputTrigger* t = InputTrigger::Create(*doc->file.RootNode(), "TEST");
        // Either step can refuse: Create returns null, or Parse returns something other than 1. In
        // the second case the trigger already holds a place in the pool and has to be deleted to
        // give it back.
        if (t && t->Parse(*doc->file.RootNode()) != 1) {
            delete t;
            t = nullptr;
        }
        if (t) m_made.push_back(t);
        return t;
    }
    // One frame: the words, then the test at time now.
    int32_t Step(InputTrigger* t, float now, uint16_t held, float lx = 0, float ly = 0, float rx = 0, float ry = 0) {
        FakePadFrame{m_pad}.Hold(held, lx, ly, rx, ry);
        const int32_t r = t->Test(m_pad, now);
        // Without the reset, a trigger that has ended or failed would carry its old state into the
        // next frame. After a report of 1 nothing is reset, so tests that start over at that point
        // call Reset themselves.
        if (r == -1) t->Reset();  // as the event does
        return r;
    }

    Ai::Controller m_pad{0};
    std::vector<InputTrigger*> m_made;
};

TEST_F(InputTriggerTest, StartAndStopReportPressReleaseThenEnd) {
    InputTrigger* t = Make("<Type>BUTTON</Type><Stages>ONSTART|ONSTOP</Stages><Button>CROSS</Button>");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Step(t, 0.0f, 0), -1);
    EXPECT_EQ(Step(t, 0.1f, kPadCross), 1);
    EXPECT_EQ(t->GetCurrentStage(), Ai::kStageOnStart);
    EXPECT_EQ(Step(t, 0.2f, kPadCross), 0);
    EXPECT_EQ(Step(t, 0.3f, 0), 1);
    EXPECT_EQ(t->GetCurrentStage(), Ai::kStageOnStop);
    // Pressed at 0.1 and released at 0.3, so held for 0.2 s.
    EXPECT_FLOAT_EQ(t->GetHeldTime(0.3f), 0.2f);
    EXPECT_EQ(Step(t, 0.4f, 0), -1);
}

TEST_F(InputTriggerTest, TapWithinTheLimitHoldAfterIt) {
    InputTrigger* t = Make("<Type>BUTTON</Type><Stages>ONTAP ONHOLD</Stages><Button>SQUARE</Button>");
    ASSERT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(static_cast<Ai::ButtonTrigger*>(t)->GetStageLimit(), 0.15f);
    EXPECT_EQ(Step(t, 0.0f, kPadSquare), 0);
    // Released after 0.1 s, inside the limit of 0.15, so it is a tap. In the second round the
    // button is down from 1.0: at 1.14 it has been held for 0.14 s and is still undecided, at 1.2
    // for 0.2 s and it is a hold.
    EXPECT_EQ(Step(t, 0.1f, 0), 1);
    EXPECT_EQ(t->GetCurrentStage(), Ai::kStageOnTap);
    t->Reset();
    EXPECT_EQ(Step(t, 1.0f, kPadSquare), 0);
    EXPECT_EQ(Step(t, 1.1f, kPadSquare), 0);
    EXPECT_EQ(Step(t, 1.14f, kPadSquare), 0);
    EXPECT_EQ(Step(t, 1.2f, kPadSquare), 1);
    EXPECT_EQ(t->GetCurrentStage(), Ai::kStageOnHold);
}

TEST_F(InputTriggerTest, AButtonAlreadyDownNeverStartsUntilPressedAgain) {
    // The button goes down before the trigger exists, so the steps below see it held but never see
    // it go down.
    FakePadFrame{m_pad}.Hold(kPadCross);
    InputTrigger* t = Make("<Type>BUTTON</Type><Stages>ONSTART</Stages><Button>CROSS</Button>");
    ASSERT_NE(t, nullptr);
    for (int i = 1; i < 5; ++i) EXPECT_EQ(Step(t, 0.1f * i, kPadCross), -1);
    EXPECT_EQ(t->GetReleasedBefore(), 0);
    EXPECT_EQ(Step(t, 0.6f, 0), -1);
    EXPECT_EQ(Step(t, 0.7f, kPadCross), 1);
}

TEST_F(InputTriggerTest, CombinationMustCompleteWithinAQuarterSecond) {
    InputTrigger* t = Make("<Type>BUTTON</Type><Stages>ONCOMBO</Stages><Buttons>CROSS, CIRCLE</Buttons>");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Step(t, 0.0f, kPadCross), 0);
    EXPECT_EQ(Step(t, 0.1f, 0), 0);
    // CROSS at 0.0 and CIRCLE at 0.2 are within 0.25 s. CROSS need not still be held when CIRCLE
    // comes.
    EXPECT_EQ(Step(t, 0.2f, kPadCircle), 1);
    EXPECT_EQ(t->GetCurrentStage(), Ai::kStageOnCombo);
    EXPECT_EQ(Step(t, 0.3f, 0), -1);
    // 0.3 s apart: the first test at or after 0.25 s fails.
    EXPECT_EQ(Step(t, 1.0f, kPadCross), 0);
    EXPECT_EQ(Step(t, 1.2f, 0), 0);
    // 1.25 - 1.0 is exactly 0.25 in floating point, so this checks the limit itself: reaching it
    // is already too late.
    EXPECT_EQ(Step(t, 1.25f, 0), -1);
    // The failed attempt was reset, and CIRCLE, the second button, cannot begin a new one.
    EXPECT_EQ(Step(t, 1.3f, kPadCircle), -1);
}

TEST_F(InputTriggerTest, AnyMeansTheFourFaceButtonsOnly) {
    InputTrigger* t = Make("<Type>BUTTON</Type><Stages>ONSTART</Stages><Button>ANY</Button>");
    ASSERT_NE(t, nullptr);
    const uint16_t face[] = {kPadTriangle, kPadCircle, kPadCross, kPadSquare};
    for (uint16_t b : face) {
        EXPECT_EQ(Step(t, 0.0f, b), 1) << b;
        Step(t, 0.1f, 0);
        // The clock goes back to 0 for the next button, so the state left by the report has to be
        // cleared. The loop below needs no such call, because Step resets on -1.
        t->Reset();
    }
    const uint16_t others[] = {kPadL1, kPadR2, kPadStart, kPadUp, kPadL3};
    for (uint16_t b : others) {
        EXPECT_EQ(Step(t, 0.0f, b), -1) << b;
        Step(t, 0.1f, 0);
    }
}

TEST_F(InputTriggerTest, RightStickRepeatsEveryHalfSecondLeftEveryTest) {
    InputTrigger* right = Make("<Type>RSTICK</Type><Stages>ONSTART ONREPEAT</Stages>");
    InputTrigger* left = Make("<Type>LSTICK</Type><Stages>ONREPEAT</Stages>");
    ASSERT_TRUE(right && left);
    int rightReports = 0, leftReports = 0;
    for (int frame = 0; frame <= 60; ++frame) {  // 1.2 s at 50 frames a second
        const float now = frame * 0.02f;
        // The words are set once for both triggers. Calling Step for each would set them twice in
        // a frame, and the second trigger would no longer see its stick leave neutral.
        FakePadFrame{m_pad}.Hold(0, 1.0f, 0.0f, 1.0f, 0.0f);
        rightReports += right->Test(m_pad, now) == 1;
        leftReports += left->Test(m_pad, now) == 1;
    }
    EXPECT_EQ(rightReports, 3);  // the start, then at 0.5 s and 1.0 s
    // Frames 0 to 60 are 61 tests, and the left stick reports at every one, the first included.
    EXPECT_EQ(leftReports, 61);
}

TEST_F(InputTriggerTest, SticksFailWhileAButtonIsHeldUnlessIndependentOrModified) {
    const struct {
        const char* extra;
        uint16_t held;
        int32_t expected;
    } cases[] = {
        {"", kPadCross, -1},
        {"", 0, 1},
        {"<ButtonIndependent>yes</ButtonIndependent>", kPadCross, 1},
        {"<ButtonIndependent>no</ButtonIndependent>", kPadCross, -1},
        {"<Modifier>L2</Modifier>", kPadL2 | kPadCross, 1},
        {"<Modifier>L2</Modifier>", 0, -1},
    };
    for (const auto& c : cases) {
        InputTrigger* t = Make(std::string("<Type>RSTICK</Type><Stages>ONSTART</Stages>") + c.extra);
        ASSERT_NE(t, nullptr);
        // The case before left the stick deflected. A neutral frame is needed so that the next one
        // counts as a start.
        Step(t, 0.0f, 0);
        EXPECT_EQ(Step(t, 0.1f, c.held, 0, 0, 1.0f, 0.0f), c.expected) << c.extra << " held " << c.held;
    }
}

TEST_F(InputTriggerTest, AFlickMustPassFullDeflectionOnTheNextTest) {
    InputTrigger* t = Make("<Type>LSTICK</Type><Stages>ONTAP</Stages>");
    ASSERT_NE(t, nullptr);
    // A trigger waiting for a flick gives 0 at rest, unlike a button waiting for ONSTART, which
    // gives -1.
    EXPECT_EQ(Step(t, 0.00f, 0), 0);
    EXPECT_EQ(Step(t, 0.02f, 0, 0.7f, 0.0f), 0);  // leaves neutral
    EXPECT_EQ(Step(t, 0.04f, 0, 0.8f, 0.0f), -1);  // 0.64 is not past 0.95
    Step(t, 0.06f, 0);
    EXPECT_EQ(Step(t, 0.08f, 0, 0.7f, 0.0f), 0);
    // The limit applies to the squared deflection: 1.0 passes 0.95, while 0.8 gives 0.64 and
    // fails. About 0.975 is the least that will do.
    EXPECT_EQ(Step(t, 0.10f, 0, 1.0f, 0.0f), 0);  // fully deflected
    EXPECT_EQ(Step(t, 0.12f, 0, 0.5f, 0.0f), 1);  // dropped back in time: a flick
    EXPECT_EQ(t->GetCurrentStage(), Ai::kStageOnTap);
}

TEST_F(InputTriggerTest, MalformedTriggersAreRefused) {
    const struct {
        const char* inner;
        bool usable;
    } cases[] = {
        {"<Stages>ONSTART</Stages><Button>CROSS</Button>", false},
        {"<Type>PADDLE</Type><Stages>ONSTART</Stages><Button>CROSS</Button>", false},
        {"<Type>BUTTON</Type><Button>CROSS</Button>", false},
        {"<Type>BUTTON</Type><Stages>ONWHATEVER</Stages><Button>CROSS</Button>", false},
        {"<Type>BUTTON</Type><Stages>ONSTART</Stages>", false},
        {"<Type>BUTTON</Type><Stages>ONCOMBO</Stages><Buttons>CROSS</Buttons>", false},
        {"<Type>RSTICK</Type><Stages>ONCOMBO</Stages><Angles>400, -5, x</Angles>", false},
        {"<Type>RSTICK</Type><Stages>ONCOMBO</Stages><Angles>400 90</Angles>", true},
        {"<Type>BUTTON</Type><Stages>ONCOMBO</Stages><Buttons>L1 CROSS CIRCLE SQUARE</Buttons>", true},
        {"<Type>BUTTON</Type><Stages>ONSTART junk</Stages><Button>L3</Button>", true},
    };
    // One good entry is enough in some lists: 400 is out of range but 90 keeps the angles usable,
    // and an unknown word after ONSTART does no harm. A button combination needs more than one
    // button.
    for (const auto& c : cases) EXPECT_EQ(Make(c.inner) != nullptr, c.usable) << c.inner;
}

TEST_F(InputTriggerTest, ParsedValuesAndDefaults) {
    auto* b = static_cast<Ai::ButtonTrigger*>(
        Make("<Type>BUTTON</Type><Stages>ONTAP</Stages><Mode>PRESSURE</Mode><Button>L3</Button>"
             "<Modifier>R2</Modifier>"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetButton(0), kPadL3);
    EXPECT_EQ(b->GetModifier(), kPadR2);
    // The tap limit is not the same for all triggers: the plain SQUARE trigger above gets 0.15.
    EXPECT_FLOAT_EQ(b->GetStageLimit(), 0.35f);
    EXPECT_EQ(b->GetStickMode(), InputTrigger::kAdjusted);
    auto* s = static_cast<Ai::StickTrigger*>(
        Make("<Type>LSTICK</Type><Stages>ONCOMBO</Stages><StickMode>ADJUSTED</StickMode>"
             "<Angles>0 90 180 270 360 45</Angles>"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetStickMode(), InputTrigger::kPhysical);  // forced for a combination
    // 360 is a valid angle and is kept as written, not turned into 0.
    EXPECT_FLOAT_EQ(s->GetAngleAt(4), 360.0f);
    // A stick combination never reports.
    EXPECT_EQ(Step(s, 0.0f, 0, 1.0f, 0.0f), -1);
    auto* c = static_cast<Ai::ButtonTrigger*>(
        Make("<Type>BUTTON</Type><Stages>ONCOMBO</Stages><Buttons>L1 CROSS CIRCLE SQUARE</Buttons>"));
    EXPECT_EQ(c->GetButton(2), kPadCircle);
}

TEST_F(InputTriggerTest, AnEmptyPoolRefusesTheTriggerInsteadOfStopping) {
    std::vector<InputTrigger*> all;
    while (InputTrigger::GetFreeButtonTriggers() > 0) all.push_back(Ai::ButtonTrigger::Make("FILL"));
    // The fixture has just created the pools, so the whole pool is free when the loop starts.
    EXPECT_EQ(all.size(), size_t(InputTrigger::kPoolSize));
    testing::internal::CaptureStdout();
    EXPECT_EQ(Make("<Type>BUTTON</Type><Stages>ONSTART</Stages><Button>CROSS</Button>"), nullptr);
    // A clone takes its place from the same pool, so it fails in the same way; each message names
    // the event that went without its trigger.
    EXPECT_EQ(all.front()->Clone("SHOT"), nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("\"TEST\""), std::string::npos) << out;
    EXPECT_NE(out.find("\"SHOT\""), std::string::npos) << out;
    // The stick pool is its own.
    EXPECT_NE(Make("<Type>LSTICK</Type><Stages>ONSTART</Stages>"), nullptr);
    // Deleting one trigger frees exactly the place that the next Make needs.
    delete all.back();
    all.pop_back();
    EXPECT_NE(Make("<Type>BUTTON</Type><Stages>ONSTART</Stages><Button>CROSS</Button>"), nullptr);
    // These were made without the fixture's Make, so TearDown does not know them and they are
    // deleted here.
    for (InputTrigger* t : all) delete t;
}

}  // namespace
