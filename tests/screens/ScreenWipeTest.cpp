// The screen wipe's clock, table and depth-blur tables, without drawing;
// the wipes of the sample disc loaded as the match loads them.
#include <gtest/gtest.h>

#include <vector>

#include "core/EventManager.h"
#include "render/ResourceFiles.h"
#include "render/ResourceSymbol.h"
#include "screens/ScreenWipe.h"
#include "sound/SoundEvent.h"
#include "tests/common/SampleDisc.h"

namespace screen_wipe_test {

// RecordCue is a plain function without access to the fixture, so it stores the cues here, in the
// order the events arrive. SetUp empties the list, so a test sees just its own starts.
std::vector<int32_t> gCues;
void RecordCue(const Sound::MenuEvent& e) { gCues.push_back(e.cue); }

// Runs wipes built by hand from a frame count and a step, so their lengths are known without
// loading art. The fixture owns the symbols and the elements point at them. TearDown deletes them
// while the wipe member still exists, so nothing may update the wipe after that.
struct Wipes : ::testing::Test {
    std::vector<ResourceSymbol*> symbols;
    ScreenWipe wipe;

    void SetUp() override {
        gCues.clear();
        EventManager::ms_instance.Connect(&RecordCue);
    }
    void TearDown() override {
        // The event manager outlives the fixture; left connected, the handler would go on
        // recording the cues of later tests.
        EventManager::ms_instance.Disconnect(&RecordCue);
        for (ResourceSymbol* s : symbols) delete s;
    }
    // The symbol gets an empty last argument, as the clock tests need just its length and step.
    // The returned pointer stays good when the vector grows, since the vector holds pointers, not
    // symbols.
    const ResourceSymbol* Symbol(int32_t frames, float step) {
        symbols.push_back(new ResourceSymbol(frames, step, {}));
        return symbols.back();
    }
    // An entry whose elements last the given frames at the given steps.
    void AddEntry(int32_t id, int32_t cue, std::vector<std::pair<int32_t, float>> lengths, bool exactEnd = false) {
        ScreenWipe::WipeEntry entry;
        entry.id = id;
        entry.cue = cue;
        for (auto [frames, step] : lengths) {
            ScreenWipe::WipeElement element;
            element.symbol = Symbol(frames, step);
            element.state.exactEnd = exactEnd ? 1 : 0;
            entry.elements.push_back(element);
        }
        wipe.AddEntry(entry);
    }
    // Updates until the wipe is over; the frames it took (at most 100).
    int FramesToEnd() {
        // The cap keeps a wipe that never ends from hanging the run: the count comes back as 100
        // and the caller's comparison fails.
        int frames = 0;
        while (!wipe.IsOver() && frames < 100) {
            wipe.Update();
            ++frames;
        }
        return frames;
    }
};

TEST_F(Wipes, StartGrabsOnTheNextFrameAndEndsAtOrPastTheLastSymbolFrame) {
    // The grab's update stays on frame 0 and each later one adds the step. Five frames at 1.5 go
    // 0, 1.5, 3, 4.5, which passes the last frame, 4, on the fourth update. A single frame has 0
    // as its last, so the grab's update already ends it. The exact end takes one update more at
    // step 1.
    struct Case {
        int32_t frames;
        float step;
        bool exactEnd;
        int expected;  // updates until over, the grab's included
    };
    // A step of 3 jumps from frame 3 to 6 over the last frame, 4: the end
    // test takes "at or past" so the wipe still ends.
    const Case cases[] = {{5, 1.0f, false, 5}, {5, 1.5f, false, 4}, {5, 3.0f, false, 3},
                          {5, 1.0f, true, 6},  {1, 1.0f, false, 1}, {20, 1.0f, false, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames, step " << c.step << (c.exactEnd ? ", exact" : ""));
        // Each case uses id 1 again and the first entry of an id wins, so without the reset later
        // cases would replay the first symbol.
        wipe.Reset();
        AddEntry(1, 13, {{c.frames, c.step}}, c.exactEnd);
        wipe.Start(1);
        EXPECT_TRUE(wipe.IsGrabRequested());
        EXPECT_FALSE(wipe.IsOver());
        EXPECT_FALSE(wipe.IsRunning());
        wipe.Update();
        EXPECT_TRUE(wipe.GrabDue());
        EXPECT_FALSE(wipe.IsGrabRequested());
        // A wipe of one update is over by now; the longer ones have just begun to run.
        EXPECT_EQ(wipe.IsRunning(), c.expected > 1);
        EXPECT_EQ(FramesToEnd() + 1, c.expected);
        EXPECT_TRUE(wipe.IsFinished());
        EXPECT_EQ(wipe.GetCurrentId(), 1);
    }
    // Six cases, each started once, give six cues of 13.
    EXPECT_EQ(gCues, std::vector<int32_t>(6, 13));
}

TEST_F(Wipes, ElementsOfDifferentLengthsEndWithTheShortest) {
    // Alone they would take 12, 4 and 59 updates; the last needs 58 half steps after the grab to
    // reach frame 29.
    AddEntry(2, 12, {{12, 1.0f}, {4, 1.0f}, {30, 0.5f}});
    wipe.Start(2);
    EXPECT_EQ(FramesToEnd(), 4);
}

TEST_F(Wipes, PausedWipesRunUnseenAndCanEndSo) {
    AddEntry(0, 11, {{6, 1.0f}});
    wipe.Start(0);
    wipe.Update();
    EXPECT_EQ(wipe.ElementsDue(), 1);
    wipe.SetPaused(true);
    // Starts at 1 for the update made before the pause, so the total of 6 shows that pausing costs
    // the clock no frames.
    int frames = 1;
    while (!wipe.IsOver() && frames < 100) {
        wipe.Update();
        EXPECT_EQ(wipe.ElementsDue(), 0);
        ++frames;
    }
    EXPECT_EQ(frames, 6);
    EXPECT_TRUE(wipe.IsFinished());
}

TEST_F(Wipes, TheFirstEntryOfAnIdWinsAndStartRestartsARunningWipe) {
    AddEntry(3, 20, {{8, 1.0f}});
    // Differs in both length and cue, so choosing it by mistake would show in either check below.
    AddEntry(3, 99, {{2, 1.0f}});
    wipe.Start(3);
    EXPECT_EQ(wipe.GetCurrentEntry(), &wipe.Entries()[0]);
    // Five of the eight updates are used up; a restart must count all eight again, not the three
    // left.
    for (int i = 0; i < 5; ++i) wipe.Update();
    wipe.Start(3);
    EXPECT_TRUE(wipe.IsGrabRequested());
    EXPECT_EQ(FramesToEnd(), 8);
    EXPECT_EQ(gCues, (std::vector<int32_t>{20, 20}));
}

TEST_F(Wipes, AnUnknownIdStartsNothingAndEndsARunningWipe) {
    AddEntry(1, 13, {{10, 1.0f}});
    wipe.Start(7);
    EXPECT_TRUE(wipe.IsOver());
    EXPECT_FALSE(wipe.IsGrabRequested());
    EXPECT_EQ(wipe.GetCurrentEntry(), nullptr);
    // The requested id is kept even though no entry matches it.
    EXPECT_EQ(wipe.GetCurrentWipe(), 7);
    EXPECT_TRUE(gCues.empty());

    wipe.Start(1);
    wipe.Update();
    wipe.Update();
    ASSERT_TRUE(wipe.IsRunning());
    // The entry goes at once, but the running state lasts until the next update, which ends the
    // wipe.
    wipe.Start(7);
    EXPECT_EQ(wipe.GetCurrentEntry(), nullptr);
    EXPECT_TRUE(wipe.IsRunning());
    wipe.Update();
    EXPECT_TRUE(wipe.IsOver());
    EXPECT_TRUE(wipe.IsFinished());
    EXPECT_EQ(wipe.ElementsDue(), 0);
    // Still the last wipe that had an entry, unlike GetCurrentWipe, which takes any id asked for.
    EXPECT_EQ(wipe.GetCurrentId(), 1);
    EXPECT_EQ(gCues, std::vector<int32_t>{13});
}

TEST(ScreenWipeTables, DepthBlurRowsRiseFromZeroAndOffsetsStayInTheTable) {
    // The default level: 0, then 1000000 / n for n = 17 down to 3.
    EXPECT_EQ(ScreenWipe::BlurThreshold(5, 0), 0u);
    // The division drops the fraction: 1000000 / 17 is 58823.5. Entry 8 divides by 10 and entry 15
    // by 3.
    EXPECT_EQ(ScreenWipe::BlurThreshold(5, 1), 58823u);
    EXPECT_EQ(ScreenWipe::BlurThreshold(5, 8), 100000u);
    EXPECT_EQ(ScreenWipe::BlurThreshold(5, 15), 333333u);
    EXPECT_EQ(ScreenWipe::BlurThreshold(4, 1), 100000u);
    // Row 6 begins lower, at 1000000 / 31, yet ends on the same 1000000 / 3 as row 5.
    EXPECT_EQ(ScreenWipe::BlurThreshold(6, 1), 32258u);
    EXPECT_EQ(ScreenWipe::BlurThreshold(6, 15), 333333u);
    EXPECT_EQ(ScreenWipe::BlurThreshold(0, 1), 200000u);
    EXPECT_EQ(ScreenWipe::BlurThreshold(2, 1), 200000u);
    EXPECT_EQ(ScreenWipe::BlurThreshold(1, 1), 142857u);
    EXPECT_EQ(ScreenWipe::BlurThreshold(3, 1), 142857u);
    for (int row = 0; row < 8; ++row)
        for (int i = 1; i < 16; ++i)
            EXPECT_GT(ScreenWipe::BlurThreshold(row, i), ScreenWipe::BlurThreshold(row, i - 1)) << row << " " << i;
    // A cut-scene's pass count (a 3-bit value squared) reaches 49: the
    // tables hold their last entries rather than reading past them.
    EXPECT_EQ(ScreenWipe::BlurThreshold(6, 48), ScreenWipe::BlurThreshold(6, 15));
    // Neither value is an expected offset, so one left unwritten would show.
    int dx = -1, dy = -1;
    ScreenWipe::BlurOffset(3, &dx, &dy);
    EXPECT_EQ(dx, 16);
    EXPECT_EQ(dy, 16);
    // Forty-nine passes count from 0 to 48, so this is the highest index asked for.
    ScreenWipe::BlurOffset(48, &dx, &dy);
    EXPECT_EQ(dx, 16);
    EXPECT_EQ(dy, 32);
}

TEST(ScreenWipeTables, TheWipeCameraFollowsTheWideScreenSetting) {
    ScreenWipe wipe;
    const float expected[2] = {4.0f / 3.0f, 16.0f / 9.0f};
    for (int wide : {0, 1}) {
        wipe.SetWideScreen(wide != 0);
        const float* m = wipe.CameraMatrix();
        // Of the entries checked, just this one depends on the setting.
        EXPECT_FLOAT_EQ(m[0], expected[wide]);
        EXPECT_FLOAT_EQ(m[5], 1.0f);
        EXPECT_FLOAT_EQ(m[10], 1.0f);
        EXPECT_FLOAT_EQ(m[14], -146.0f);
        EXPECT_FLOAT_EQ(m[15], 1.0f);
        EXPECT_FLOAT_EQ(m[1] + m[4] + m[12] + m[13], 0.0f);
    }
}

TEST(ScreenWipeDisc, TheMatchWipesLoadInRegistrationOrderWithTheirArt) {
    test::SampleDisc::Mount();
    ScreenWipe wipe;
    wipe.AddWipe(1, "wipes\\upright_wipeCon.xml", 13);
    wipe.AddWipe(2, "wipes\\left_wipeCon.xml", 12);
    wipe.AddWipe(0, "wipes\\bottom_wipeCon.xml", 11);
    wipe.AddWipe(3, "wipes\\fadeCon.xml", 20);
    // AddWipe only notes a definition; LoadWipes turns the definitions into entries and empties
    // that list.
    EXPECT_EQ(wipe.GetDefinitionCount(), 4);
    wipe.LoadWipes();
    EXPECT_EQ(wipe.GetDefinitionCount(), 0);
    EXPECT_TRUE(wipe.IsFinished());
    ASSERT_EQ(wipe.GetEntryTableSize(), 4);
    // Ids 1, 2, 0, 3 are out of numeric order, so a table sorted or indexed by id would fail here.
    const int32_t ids[4] = {1, 2, 0, 3}, cues[4] = {13, 12, 11, 20};
    const size_t elements[4] = {2, 2, 2, 1};
    for (int i = 0; i < 4; ++i) {
        const ScreenWipe::WipeEntry& entry = wipe.Entries()[i];
        EXPECT_EQ(entry.id, ids[i]);
        EXPECT_EQ(entry.cue, cues[i]);
        // Stops the test on a wrong count, because the lines below index the elements.
        ASSERT_EQ(entry.elements.size(), elements[i]) << i;
        EXPECT_TRUE(entry.elements[0].screen);
        if (elements[i] > 1) {
            EXPECT_FALSE(entry.elements[1].screen);
            EXPECT_EQ(entry.elements[1].symbol->TextureName(), "WIPE_SIDE.pim");
            // The slides' upright edges turn the band; the bottom's lies flat.
            EXPECT_EQ(entry.elements[1].symbol->Panels().back().turned, ids[i] != 0) << ids[i];
        }
        EXPECT_GE(entry.elements[0].symbol->FrameCount(), 2);
    }
    // Every wipe the reward's lists can pick loads with art of its own.
    const char* const random[] = {"cardsCon",     "spiralAlphaCon", "spiralTilesCon", "tiles_1Con",
                                  "tiles_alpha_1Con", "tiles_alpha_2Con", "xplodeCon",  "columnsCon",
                                  "flashZelprevCon",  "right_wipeCon",    "rowsCon",    "top_wipeCon",
                                  "triangles_1Con",   "triangles_2Con"};
    ScreenWipe more;
    // All share id 1, which is fine here: the table keeps duplicates and the loop below walks it
    // without starting a wipe.
    for (const char* name : random) more.AddWipe(1, (std::string("wipes\\") + name + ".xml").c_str(), 11);
    more.LoadWipes();
    ASSERT_EQ(more.GetEntryTableSize(), 14);
    for (const ScreenWipe::WipeEntry& entry : more.Entries()) {
        ASSERT_FALSE(entry.elements.empty());
        EXPECT_FALSE(entry.elements[0].symbol->Panels().empty());
    }
    GameResources::RemoveAll();
}

}  // namespace screen_wipe_test

namespace screen_wipe_test {

TEST(ScreenWipeUnloaded, BeforeAnyWipeIsLoadedAStartStandsForTwentyFrames) {
    ScreenWipe wipe;
    // With an empty table the start runs on a fixed count of frames, whereas an unknown id in a
    // filled table is over at once.
    wipe.Start(1);
    EXPECT_FALSE(wipe.IsGrabRequested());
    int frames = 0;
    while (!wipe.IsOver() && frames < 100) {
        wipe.Update();
        ++frames;
    }
    EXPECT_EQ(frames, ScreenWipe::kFrames);
    EXPECT_EQ(wipe.GetCurrentWipe(), 1);
    EXPECT_EQ(wipe.GetStartCount(), 1);
}

}  // namespace screen_wipe_test
