/*
 * Plays menu animations by stepping a MenuAnimManager one Update at a time and comparing what a
 * graphic, a list or a queue of requests shows after the steps. The manager owns the anims handed
 * to it, and deleting one can still have effects, such as giving back a lent stream or sending a
 * pending request. Probe stands in for a real graphic and records the key frames it is given. Key
 * frames come from a static pool, so every stream made here has to be freed for the pool test to
 * find it empty.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <memory>
#include <vector>

#include "core/EventManager.h"
#include "menu/Menu.h"
#include "menu/graphics/MenuAnim.h"
#include "menu/graphics/MenuAnimStream.h"
#include "menu/graphics/MenuGraphic.h"
#include "menu/graphics/MenuGraphicInstance.h"
#include "menu/graphics/MenuGraphicList.h"
#include "sound/SoundEvent.h"

namespace menu_anim_test {

// A graphic that records the key frames applied to it and its deletion.
class Probe : public MenuGraphic {
public:
    // The counter is optional, and it must outlive the probe because the destructor writes to it.
    explicit Probe(int* deleted = nullptr) : m_deleted(deleted) {}
    ~Probe() override {
        if (m_deleted != nullptr) ++*m_deleted;
    }
    void Draw(ViewPort*, DrawList&, TextureList*) override {}
    void SetFromFrame(unsigned n) override {
        // The frame is noted first and then passed to the base class, which applies it. Without
        // that call the position would not follow the stream.
        frames.push_back(int(n));
        MenuGraphic::SetFromFrame(n);
    }
    std::vector<int> frames;

private:
    int* m_deleted;
};

// Frame i puts the graphic at x = 0.1 * i, so the position tells which frame was applied last. The
// caller must free the stream or give it to a graphic that will.
MenuAnimStream* StreamOf(unsigned frames) {
    auto* stream = new MenuAnimStream(frames);
    for (unsigned i = 0; i < frames; ++i) {
        MenuAnimFrame* f = MenuAnimStream::NewFrame();
        f->SetPosition(0.1f * float(i), 0.0f);
        stream->AddFrame(f);
    }
    return stream;
}

// Steps the manager `updates` times and gives back what `read` saw after each.
template <class F>
std::vector<float> Step(MenuAnimManager& manager, int updates, F read) {
    std::vector<float> seen;
    for (int i = 0; i < updates; ++i) {
        manager.Update();
        seen.push_back(read());
    }
    return seen;
}

// The frame shown is the number of updates less the delay. With a delay of 2 the first update
// shows nothing, the second shows frame 0 and the fifth shows frame 3, where the anim ends and
// leaves the manager. The null stream means that the graphic plays its own.
TEST(MenuAnim, TriggerWaitsItsDelayThenPlaysEveryFrameAndEnds) {
    Probe g;
    g.SetAnimStream(StreamOf(4));
    MenuAnimManager manager;
    manager.Add(new MenuTriggerAnim(&g, 2, 3, nullptr));
    std::vector<int> counts;
    for (int i = 0; i < 5; ++i) {
        manager.Update();
        counts.push_back(manager.Count());
    }
    EXPECT_EQ(g.frames, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(counts, (std::vector<int>{1, 1, 1, 1, 0}));
    EXPECT_FLOAT_EQ(g.m_position.x, 0.3f);
}

TEST(MenuAnim, InterpolatingKindsFollowTheirCurves) {
    struct Case {
        const char* name;
        std::function<MenuAnim*(MenuGraphic*)> make;
        std::function<float(const MenuGraphic&)> read;
        int updates;
        std::vector<float> expect;
    };
    auto x = [](const MenuGraphic& g) { return g.m_position.x; };
    auto y = [](const MenuGraphic& g) { return g.m_position.y; };
    auto alpha = [](const MenuGraphic& g) { return float(g.GetColourCXF().aMul); };
    // The eased move follows (1 - cos(pi * t)) / 2, so a quarter of the way gives 0.1464. The
    // Bezier's middle is 2 * 0.5 * 0.5 * 1 = 0.5, from its control point alone, since both ends
    // are 0. The ping-pong alpha climbs to 128 in four steps of 32, returns the same way and
    // starts again.
    const Case cases[] = {
        {"eased move", [](MenuGraphic* g) { return new MenuMoveAnim(g, 0, 4, {0, 0}, {1, 0}); }, x, 4,
         {0.1464f, 0.5f, 0.8536f, 1.0f}},
        {"move waits its delay", [](MenuGraphic* g) { return new MenuMoveAnim(g, 1, 2, {0.5f, 0}, {1, 0}); }, x, 3,
         {-1.0f, 0.75f, 1.0f}},
        {"bezier is linear in t", [](MenuGraphic* g) { return new MenuQBMoveAnim(g, 0, 2, {0, 0}, {0, 1}, {0, 0}); },
         y, 2, {0.5f, 0.0f}},
        {"wobble", [](MenuGraphic* g) { return new MenuWobbleAnim(g, 0, 2, 1.0f, 2.0f); },
         [](const MenuGraphic& g) { return g.m_scale; }, 2, {1.5f, 2.0f}},
        {"ping-pong alpha",
         [](MenuGraphic* g) {
             auto* a = new MenuAlphaAnim(g, 0, 4, 0, 128, MenuAnim::kPriorityLow);
             a->SetFlags(kMenuAnimPingPong);
             return a;
         },
         alpha, 10, {32, 64, 96, 128, 96, 64, 32, 0, 32, 64}},
        {"pulse", [](MenuGraphic* g) { return new MenuPulseAnim(g, 0, 20, 2, MenuAnim::kPriorityLow); }, alpha, 20,
         {}},
    };
    for (const Case& c : cases) {
        Probe g;
        g.m_position.x = -1.0f;  // untouched during a delay
        // Declared after the graphic so that it is destroyed first. Anims still running then, such
        // as the ping-pong one, can write to their graphic as they are deleted.
        MenuAnimManager manager;
        manager.Add(c.make(&g));
        const std::vector<float> seen = Step(manager, c.updates, [&] { return c.read(g); });
        if (c.expect.empty()) {  // the pulse: two fades out and in over 20 frames
            // Two pulses over 20 updates take 10 each: down to 0 at the fifth update, index 4, and
            // back to 255 at the tenth.
            EXPECT_EQ(seen[4], 0.0f);
            EXPECT_EQ(seen[14], 0.0f);
            EXPECT_EQ(seen[9], 255.0f);
            EXPECT_EQ(seen[19], 255.0f);
            continue;
        }
        ASSERT_EQ(seen.size(), c.expect.size()) << c.name;
        for (size_t i = 0; i < seen.size(); ++i) EXPECT_NEAR(seen[i], c.expect[i], 1e-4f) << c.name << " update " << i;
        if (std::string(c.name) == "ping-pong alpha") {
            EXPECT_EQ(manager.Count(), 1) << "ping-pong never ends";
        }
    }
}

TEST(MenuAnim, AlphaKindsMarkTheirGraphicWhileTheyLive) {
    Probe g;
    {
        MenuAnimManager manager;
        manager.Add(new MenuPulseAnim(&g, 0, 5, 1, MenuAnim::kPriorityLow));
        // The mark is there before any Update, so it is set when the anim is made or added. It
        // goes when the manager's destruction deletes the anim, though none of its 5 frames was
        // played.
        EXPECT_TRUE(g.HasFlag(0x1));
        EXPECT_TRUE(manager.IsGraphicAnimating(&g));
    }
    EXPECT_FALSE(g.HasFlag(0x1));
}

TEST(MenuAnim, TriggerObeysStopAndGoToActions) {
    struct Case {
        MenuFrameAction action;
        std::vector<int> shown;
    };
    // An action holds its kind, the frame it acts on and a target frame, which only "go to" uses.
    // The frame that carries the action is still shown: going from 1 to 5 gives 0, 1, 5.
    const Case cases[] = {
        {{2, 3, 0}, {0, 1, 2, 3, 3, 3, 3}},  // stop at 3 stays there
        {{3, 1, 5}, {0, 1, 5, 6, 7, 8, 9}},  // go to 5 shows 5 next
        {{1, 2, 0}, {0, 1, 2, 3, 4, 5, 6}},  // play changes nothing
    };
    for (const Case& c : cases) {
        Probe g;
        g.SetAnimStream(StreamOf(8));
        MenuAnimManager manager;
        // With a delay of 1 the first update shows frame 0, so seven updates give seven entries
        // and end before the length of 8 runs out. A stopped anim goes on applying its frame at
        // each update.
        auto* anim = new MenuTriggerAnim(&g, 1, 8, nullptr);
        anim->AddFrameAction(c.action);
        manager.Add(anim);
        for (size_t i = 0; i < c.shown.size(); ++i) manager.Update();
        EXPECT_EQ(g.frames, c.shown) << "action kind " << c.action.kind;
    }
}

TEST(MenuAnim, LentStreamGoesBackWithItsOwnership) {
    for (bool borrowedBefore : {false, true}) {
        Probe g;
        MenuAnimStream* own = StreamOf(2);
        // A graphic marked as borrowing does not free its stream, so in that case the test must
        // hold it. In the other case the graphic frees it, and a second owner here would delete it
        // twice.
        std::unique_ptr<MenuAnimStream> keep(borrowedBefore ? own : nullptr);
        g.SetAnimStream(own);
        if (borrowedBefore) g.SetFlag(MenuGraphic::kBorrowedStream);
        std::unique_ptr<MenuAnimStream> lent(StreamOf(3));
        {
            MenuAnimManager manager;
            // The lent stream belongs to the test, so the graphic has to be marked as borrowing
            // while the anim lives, or it would free a stream that is not its own.
            manager.Add(new MenuTriggerAnim(&g, 0, 3, lent.get()));
            EXPECT_EQ(g.GetAnimStream(), lent.get());
            EXPECT_TRUE(g.HasFlag(MenuGraphic::kBorrowedStream));
            manager.Update();
            // With no delay the first update already shows frame 1, and frame 0 is skipped.
            EXPECT_EQ(g.frames, std::vector<int>{1});
        }
        // The manager went away after one update of three, so the stream is given back by the
        // anim's deletion and not by reaching the end.
        EXPECT_EQ(g.GetAnimStream(), own);
        // Without its flag back the graphic's own stream would leak.
        EXPECT_EQ(g.HasFlag(MenuGraphic::kBorrowedStream), borrowedBefore);
    }
}

TEST(MenuAnim, SequencedAnimsPlayHighestPriorityFirstThenTheNext) {
    Probe low, high;
    MenuAnimManager manager;
    auto* a = new MenuAlphaAnim(&low, 0, 2, 0, 100, MenuAnim::kPriorityLow);
    auto* b = new MenuAlphaAnim(&high, 0, 3, 0, 90, MenuAnim::kPriorityHigh);
    manager.AddSequenced(a);
    // Added second but placed in front, because the order goes by priority.
    manager.AddSequenced(b);
    EXPECT_EQ(manager.Anims().front(), b);
    std::vector<int> lowSeen, highSeen;
    for (int i = 0; i < 5; ++i) {
        manager.Update();
        lowSeen.push_back(low.GetColourCXF().aMul);
        highSeen.push_back(high.GetColourCXF().aMul);
    }
    EXPECT_EQ(highSeen, (std::vector<int>{30, 60, 90, 90, 90}));
    // The low anim leaves its graphic at the starting 255 while it waits. The high one ends on
    // update 3, and update 4 already shows the first half of the next, 50 of 100.
    EXPECT_EQ(lowSeen, (std::vector<int>{255, 255, 255, 50, 100}));
    EXPECT_EQ(manager.Count(), 0);
}

TEST(MenuAnim, ManagerRemovesByMenuAndByGraphic) {
    Probe g1, g2;
    Menu menu;
    MenuAnimManager manager;
    auto* keep = new MenuWobbleAnim(&g1, 0, 9, 1, 2);
    manager.Add(new MenuWobbleAnim(&g1, 0, 9, 1, 2));
    manager.Add(keep);
    manager.Add(new MenuWobbleAnim(&g2, 0, 9, 1, 2));
    manager.Add(new MenuControlAnim(&menu, 0, 9, MenuControlAnim::kOpen));
    // Removes the anims of g1 except the one passed as second argument, leaving three of four.
    // With null, as below, none is spared, and keep then points to a deleted anim.
    manager.Remove(&g1, keep);
    EXPECT_EQ(manager.Count(), 3);
    EXPECT_TRUE(manager.IsGraphicAnimating(&g1));
    manager.Remove(&menu);
    EXPECT_EQ(manager.Count(), 2);
    manager.Remove(&g1, nullptr);
    EXPECT_FALSE(manager.IsGraphicAnimating(&g1));
    EXPECT_TRUE(manager.IsGraphicAnimating(&g2));
    manager.KillAll();
    EXPECT_EQ(manager.Count(), 0);
}

TEST(MenuAnim, ControlActionsRunOnTheirFrame) {
    using Request = MenuCommandSeam::Request;
    // The commands are only recorded here: no menu stack runs them.
    MenuCommandSeam::Instance().SetHandler(nullptr);
    Menu menu;
    struct Case {
        int action;
        unsigned delay, length;
        int updates;
        std::vector<std::vector<int>> perUpdate;  // actions requested after each update
    };
    // Each list is the whole queue so far, since it is cleared only between cases. Opening asks
    // once, on its last frame, and the cursor update once, on its first. The step after a close
    // asks on every frame past its delay, so its second request makes {12, 12}.
    const Case cases[] = {
        {MenuControlAnim::kOpen, 0, 3, 3, {{}, {}, {4}}},
        {MenuControlAnim::kUpdateCursor, 0, 3, 3, {{3}, {3}, {3}}},
        {MenuControlAnim::kAfterCloseTransition, 1, 2, 3, {{}, {12}, {12, 12}}},
        {MenuControlAnim::kLowerPanelCount, 0, 2, 2, {{}, {13}}},
        {MenuControlAnim::kNothing, 0, 1, 1, {{}}},
    };
    for (const Case& c : cases) {
        // The queue is a single shared object, so requests of the case before would otherwise be
        // counted again.
        MenuCommandSeam::Instance().Clear();
        MenuAnimManager manager;
        manager.Add(new MenuControlAnim(&menu, c.delay, c.length, c.action));
        for (int i = 0; i < c.updates; ++i) {
            manager.Update();
            std::vector<Request> expect;
            for (int action : c.perUpdate[size_t(i)]) expect.push_back({&menu, action});
            EXPECT_EQ(MenuCommandSeam::Instance().Requests(), expect) << "action " << c.action << " update " << i;
        }
    }
    // A pending panel count is lowered when its anim is destroyed early; a
    // close queued after an open leaves the open in place.
    MenuCommandSeam::Instance().Clear();
    {
        MenuAnimManager manager;
        // Its length of 5 is not reached in two updates, so request 13 can only come from the
        // manager's destruction, after the 4 and 5 sent in the order the anims were added.
        manager.Add(new MenuControlAnim(&menu, 0, 5, MenuControlAnim::kLowerPanelCount));
        manager.Add(new MenuControlAnim(&menu, 0, 2, MenuControlAnim::kOpen));
        manager.Add(new MenuControlAnim(&menu, 0, 2, MenuControlAnim::kClose));
        manager.Update();
        manager.Update();
    }
    EXPECT_EQ(MenuCommandSeam::Instance().Requests(),
              (std::vector<Request>{{&menu, 4}, {&menu, 5}, {&menu, 13}}));
    // The requests hold the address of a menu that ends with this test, so they are not left
    // behind.
    MenuCommandSeam::Instance().Clear();
}

// The listener is a plain function and cannot capture a local vector, so it reaches the list
// through this pointer. It is set only while the listener is connected.
std::vector<int32_t>* gCues = nullptr;
void RecordCue(const Sound::MenuEvent& e) { gCues->push_back(e.cue); }

TEST(MenuAnim, SoundTypesSendTheirCues) {
    std::vector<int32_t> cues;
    gCues = &cues;
    EventManager::ms_instance.Connect(&RecordCue);
    // Pairs a sound type with the cue it sends, where -1 means that nothing is sent, as for types
    // 0 and 19.
    const std::pair<int, int> table[] = {{0, -1}, {1, 2},  {2, 2},   {3, 1},   {4, 3},  {5, 0},
                                         {6, 5},  {7, 6},  {8, 9},   {12, 13}, {18, 19}, {19, -1}};
    for (const auto& [type, cue] : table) {
        cues.clear();
        MenuAnimManager manager;
        manager.Add(new MenuSFX(0, 1, type));
        manager.Update();
        // A second update after the one-frame anim has played shows that the cue is sent once and
        // not at every update.
        manager.Update();
        EXPECT_EQ(cues, cue < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{cue}) << "type " << type;
    }
    // Disconnecting comes before the pointer is cleared, or a later menu sound would make
    // RecordCue write through null.
    EventManager::ms_instance.Disconnect(&RecordCue);
    gCues = nullptr;
}

TEST(MenuAnim, ExistAnimKeepsItsGraphicListedThenDeletesIt) {
    int deleted = 0;
    MenuGraphicList list;
    MenuAnimManager manager;
    auto* g = new Probe(&deleted);
    manager.Add(new MenuExistAnim(g, 2, 2, &list, MenuAnim::kPriorityLow));
    std::vector<int> counts;
    for (int i = 0; i < 4; ++i) {
        manager.Update();
        counts.push_back(list.Count());
        while (list.Count() > 0) list.RemoveLast();  // the owner empties it every frame
    }
    // With a delay of 2 and a length of 2 the graphic is listed on updates 2 and 3. The anim puts
    // it in again each time, and update 4 deletes both the graphic and the anim.
    EXPECT_EQ(counts, (std::vector<int>{0, 1, 1, 0}));
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(manager.Count(), 0);
    // Removed before its end, the anim still deletes what it owns.
    manager.Add(new MenuExistAnim(new Probe(&deleted), 0, 9, &list, MenuAnim::kPriorityLow));
    manager.KillAll();
    EXPECT_EQ(deleted, 2);
}

TEST(MenuAnim, InstanceTriggerReplacesItsAnimsAndCarriesItsActions) {
    Menu menu;
    Probe symbol;
    symbol.SetAnimStream(StreamOf(6));
    MenuGraphicInstance instance;
    instance.SetGraphic(&symbol);
    instance.SetFlag(MenuGraphic::kOwnSprite);
    // The instance holds the action by pointer and the test frees it at the end, after KillAll has
    // removed the anim that carries it.
    instance.AddFrameAction(new MenuFrameAction{2, 2, 0});
    EXPECT_NE(instance.Trigger(&menu, 0), nullptr);
    EXPECT_NE(instance.Trigger(&menu, 0), nullptr);
    EXPECT_EQ(menu.m_AnimManager.Count(), 1);
    // The replaced anim gives its lent stream back before the new one lends it.
    EXPECT_EQ(instance.GetAnimStream(), symbol.GetAnimStream());
    // Five updates would bring the six-frame stream to its last frames, but the action of kind 2
    // holds it at frame 2.
    for (int i = 0; i < 5; ++i) menu.m_AnimManager.Update();
    EXPECT_EQ(instance.Frame(), 2u);  // stopped by its action
    menu.m_AnimManager.KillAll();
    EXPECT_EQ(instance.GetAnimStream(), nullptr);
    for (MenuFrameAction* a : instance.FrameActions()) delete a;
    Probe bare;
    // A graphic without a stream has nothing to play, so Trigger returns null and callers must
    // expect that.
    EXPECT_EQ(bare.Trigger(&menu, 0), nullptr);
}

TEST(MenuAnimFramePool, ServesItsSizeThenStopsNamingIt) {
    struct Case {
        bool outGame;
        unsigned size;
    };
    // The counts below hold only if no stream made earlier still has its key frames.
    ASSERT_EQ(MenuAnimStream::FramesInUse(), 0u);
    const bool saved = Menu::m_IsOutGame;
    for (const Case& c : {Case{true, 3830}, Case{false, 2800}}) {
        // The flag picks the size of the pool, 3830 key frames or 2800. It is switched only while
        // no frame is taken.
        Menu::m_IsOutGame = c.outGame;
        std::vector<MenuAnimFrame*> frames;
        for (unsigned i = 0; i < c.size; ++i) frames.push_back(MenuAnimStream::NewFrame());
        EXPECT_EQ(MenuAnimStream::FramesInUse(), c.size);
        EXPECT_EQ(frames.back()->present, 0);
        // The extra request stops the program in a child process, so the count here stays at the
        // pool's size and releasing every frame brings it back to 0.
        EXPECT_DEATH(MenuAnimStream::NewFrame(),
                     "MenuAnimFrame pool: all " + std::to_string(c.size) + " key frames are taken");
        for (MenuAnimFrame* f : frames) MenuAnimStream::ReleaseFrame(f);
        EXPECT_EQ(MenuAnimStream::FramesInUse(), 0u);
    }
    Menu::m_IsOutGame = saved;
}

}  // namespace menu_anim_test
