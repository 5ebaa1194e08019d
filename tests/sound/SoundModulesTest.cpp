// The sound modules on the sample disc (sample packs, stream channels, game
// effects, menu music) and the bank tool that makes their banks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ai/ballplay/BallPlayEvents.h"
#include "ai/framework/MatchEvents.h"
#include "ball/BallEnvironment.h"
#include "core/EventManager.h"
#include "core/FrameCount.h"
#include "core/MathUtil.h"
#include "platform/SoundBank.h"
#include "platform/SoundDriverHost.h"
#include "platform/SoundHost.h"
#include "platform/Trace.h"
#include "render/View.h"
#include "manage/match/MatchAdmin.h"
#include "scene/crowd/CrowdManager.h"
#include "sound/SoundDriver.h"
#include "sound/SoundEvent.h"
#include "sound/SoundInterface.h"
#include "sound/SoundModule.h"
#include "sound/StreamPolicies.h"
#include "sound/modules/GameSfxModule.h"
#include "sound/modules/MenuMusicModule.h"
#include "sound/modules/MiniPakManager.h"
#include "sound/modules/WallaModule.h"
#include "tests/common/CompiledDocument.h"
#include "tests/common/SampleDisc.h"
#include "tools/soundbank/SoundBankTool.h"

namespace {

using test::Document;

// The event manager's Reset (each facade test opens it again) restarts its id
// counter but leaves the ids types already hold, so a type first seen after a
// Reset would share an id with an older one. Every event type of this
// executable takes its id before the first test.
const bool kEventIds = [] {
    // The initialiser runs while the program's globals are set up, before main and so before a
    // test can open or reset the manager. An event type added to a test of this executable belongs
    // in this list too, or its first use could come after a Reset.
    EventManager& e = EventManager::ms_instance;
    e.IdOf<Sound::Event>();
    e.IdOf<Sound::MenuEvent>();
    e.IdOf<Sound::LostStreamChannel>();
    e.IdOf<WhistleEvent>();
    e.IdOf<MatchPhaseEvent>();
    e.IdOf<BallKickedEvent>();
    e.IdOf<BallContactEvent>();
    e.IdOf<RefereeIncidentEvent>();
    e.IdOf<ShotEvent>();
    // The value carries no information; it lets the lambda initialise a namespace constant, which
    // is what makes it run.
    return true;
}();

// Start-up on the sample disc, once for the suite's process.
class SoundModules : public ::testing::Test {
protected:
    // The tests share the modules started here, with no fresh start between them. A test that
    // starts a match, holds a stream channel, changes the output mode or moves a global therefore
    // has to put it back before it ends, or the next test starts from the wrong state.
    static void SetUpTestSuite() {
        test::SampleDisc::Mount();
        // No view runs its frame counter here: uploads wait on the blank itself.
        View::SetFramePacing(false);
        // The manager is opened before the resets and the start-up because opening drops the
        // connections made so far. Policies left by an earlier suite would otherwise count as set
        // up while no longer hearing events, so they are reset after this and made anew by
        // InitModules.
        EventManager::ms_instance.Open();
        SoundModuleList::Instance().ResetForTests();
        StreamPolicies::ResetForTests();
        Sound::Interface::ResetForTests();
        platform::ResetSoundDriver();
        Sound::InitModules();
    }
    // The list's module of a kind (the list grows as modules land).
    template <typename M>
    static M* Module() {
        // The first module whose dynamic type is M or derives from it is taken, so the lookup does
        // not depend on the order in which modules register.
        for (int i = 0; i < SoundModuleList::Instance().GetCount(); ++i)
            if (M* m = dynamic_cast<M*>(SoundModuleList::Instance().At(i))) return m;
        // Null means that no module of this kind was registered; the callers in this suite use the
        // pointer directly and so rely on the start-up having made it.
        return nullptr;
    }
    static GameSfxModule* Effects() { return Module<GameSfxModule>(); }
    static MenuMusicModule* Music() { return Module<MenuMusicModule>(); }

    // The effects the module plays while `work` runs, by name.
    template <typename Work>
    static std::vector<std::string> Played(Work work) {
        // The sound module has no list of what it played, so the names are read back from its
        // trace: the topic is switched on, stdout is captured while the work runs, and the lines
        // are searched afterwards. Work that captures stdout itself cannot be nested in here.
        platform::SetTraceTopics(1u << platform::kTraceSound);
        ::testing::internal::CaptureStdout();
        work();
        const std::string out = ::testing::internal::GetCapturedStdout();
        // Topics go back to none, so that later tests do not print trace lines.
        platform::SetTraceTopics(0);
        std::vector<std::string> names;
        // The marker is 14 characters long, so the name starts at at + 14 and runs to the next
        // space. From "sound: effect MENUBACK ..." this cuts "MENUBACK". Names keep the order of
        // the plays, and repeats stay in the list.
        for (size_t at = out.find("sound: effect "); at != std::string::npos; at = out.find("sound: effect ", at + 1))
            names.push_back(out.substr(at + 14, out.find(' ', at + 14) - at - 14));
        return names;
    }
};

using Names = std::vector<std::string>;

TEST_F(SoundModules, StartUpLoadsTheEffectsPackAndTheFrontEndSetAndDefinesTheFrontEndSamples) {
    const MiniPakManager* packs = MiniPakManager::Instance();
    ASSERT_NE(packs, nullptr);
    EXPECT_EQ(packs->GetAlwaysCount(), 1);
    EXPECT_EQ(packs->GetCurrentSet(), MiniPakManager::kFrontEnd);
    ASSERT_EQ(packs->GetSetCount(), 1);
    ASSERT_NE(packs->Find(0), nullptr);
    // The size the driver holds for the pack's slot is compared with the size the manager read,
    // which shows that the bank really reached the driver and was not merely listed.
    EXPECT_EQ(platform::SoundDriverBankSize(packs->Find(0)->slot), packs->Find(0)->size);
    // Slots 56 to 70 are the ones the front end needs. Slot 29 is the counterpart used throughout
    // this suite: it is filled by the match banks and must be empty outside a match.
    for (int slot = 56; slot <= 70; ++slot) EXPECT_TRUE(Effects()->IsLoaded(slot)) << GameSfxModule::SlotName(slot);
    EXPECT_FALSE(Effects()->IsLoaded(29));
    // Every upload gave its channel back.
    EXPECT_TRUE(StreamPolicies::Instance()->AllChannelsFree());
}

TEST_F(SoundModules, BankSetsFollowTheStadiumAndTheCrowdRewards) {
    using M = MiniPakManager;
    // The rows fix the precedence where several inputs apply. For the bank set comedy beats farm
    // and farm beats toilet, while for the style farm beats comedy. With farm and comedy both set
    // in game type 1, the banks are the circus ones and the style is farm.
    const struct {
        int kind;
        bool municipal;
        int gameType;
        bool comedy, farm, toilet;
        int set, style;
    } cases[] = {
        // A school keeps its normal style, though the rewards choose its banks.
        {0, false, 1, true, true, true, M::kCircus, GameSfxModule::kNormal},
        {0, false, 2, true, true, true, M::kSchool, GameSfxModule::kNormal},
        {1, false, 2, false, false, false, M::kMuniciple, GameSfxModule::kNormal},
        {4, true, 2, false, false, false, M::kMuniciple, GameSfxModule::kNormal},
        {2, false, 1, false, false, false, M::kJungle, GameSfxModule::kNormal},
        {4, false, 1, false, false, false, M::kNormal, GameSfxModule::kNormal},
        {4, false, 2, true, false, false, M::kNormal, GameSfxModule::kNormal},  // rewards only in game type 1
        {4, false, 1, true, true, false, M::kCircus, GameSfxModule::kFarm},     // farm and comedy: the style is farm
        {4, false, 1, false, true, true, M::kFarm, GameSfxModule::kFarm},
        {4, false, 1, false, false, true, M::kToilet, GameSfxModule::kToilet},
    };
    for (const auto& c : cases) {
        // The set's number is attached to a failure message; several rows share a set, so the
        // values printed with it are needed to tell them apart.
        SCOPED_TRACE(c.set);
        EXPECT_EQ(M::ChooseMatchSet(c.kind, c.municipal, c.gameType, c.comedy, c.farm, c.toilet), c.set);
        // The two functions take the rewards in different orders: comedy, farm, toilet above, but
        // farm, comedy, toilet here. All are bools, so the compiler would accept a swapped pair
        // without a word.
        EXPECT_EQ(GameSfxModule::ChooseStyle(c.kind, c.gameType, c.farm, c.comedy, c.toilet), c.style);
    }
}

TEST_F(SoundModules, WhistlesFollowTheMatchPhasesAndTheSingleAfterADoubleIsSwallowed) {
    // The banks come before the start, because the whistles can sound only once the match samples
    // are defined; the assertion on slot 29 stops the test early if they are not.
    Sound::Interface::LoadMatchBanks();
    Sound::Interface::StartMatchSound();
    ASSERT_TRUE(Effects()->IsLoaded(29));
    // Seven phases go out and four names come back. Comparing the whole list checks the order of
    // the whistles and the silent phases at once.
    const Names played = Played([] {
        for (int kind : {0, 1, 2, 12, 2, 14, 0}) EventManager::ms_instance.Emit(MatchPhaseEvent{kind});
    });
    EXPECT_EQ(played, (Names{"WHISTLEONCE", "WHISTLETWICE", "WHISTLEONCE", "WHISTLETHREETIMES"}));
    // Ball contacts: at speed 1 nothing, at 2 the strength is raised to a half.
    const Names contacts = Played([] {
        // The first contact keeps the event's default kind and stays silent at speed 1. The second
        // is a copy with speed 2 and the goal post as its kind, and it is the one that gives the
        // single expected name.
        BallContactEvent soft;
        soft.speed = 1.0f;
        BallContactEvent firm = soft;
        firm.speed = 2.0f;
        firm.kind = BallContactEvent::kGoalPost;
        EventManager::ms_instance.Emit(soft);
        EventManager::ms_instance.Emit(firm);
    });
    EXPECT_EQ(contacts, (Names{"BALLHITGOAL"}));
    // Ending the match also brings the front-end set back for the tests that follow. The phase
    // emitted afterwards, which gave a whistle during the match, must now be silent.
    Sound::Interface::EndMatchSound();
    EXPECT_EQ(Played([] { EventManager::ms_instance.Emit(MatchPhaseEvent{0}); }), Names{});
}

TEST_F(SoundModules, TheFrontEndKeepsItsLateSoundsAfterAMatch) {
    // A whole match cycle is run, because the front-end samples are replaced by the match's and
    // must be defined again at the end. Slots 66 to 70 are the last of the front end's range, so a
    // reload that stops early would show here.
    Sound::Interface::LoadMatchBanks();
    Sound::Interface::StartMatchSound();
    Sound::Interface::EndMatchSound();
    EXPECT_EQ(MiniPakManager::Instance()->GetCurrentSet(), MiniPakManager::kFrontEnd);
    for (int slot = 66; slot <= 70; ++slot) EXPECT_TRUE(Effects()->IsLoaded(slot)) << GameSfxModule::SlotName(slot);
    EXPECT_FALSE(Effects()->IsLoaded(29));
}

TEST_F(SoundModules, MenuCuesCloserThanTheGapAreDropped) {
    // The frame counter is a global that other code reads, so it is saved here and restored below.
    // The fixed start of 1000 makes the gaps between the cues exact.
    const uint32_t saved = gFrameNum;
    gFrameNum = 1000;
    // The cues fall on frames 1000, 1007, 1008, 1016 and 1017. The one at 1008 plays, so the
    // dropped cue at 1007 did not restart the gap. The music cue at 1016 did restart it: cue 3
    // comes 1 frame later and is dropped, though it is 9 frames after MENUMOVE.
    const Names played = Played([] {
        Sound::Interface::PlayMenuSound(0);  // MENUBACK
        gFrameNum += 7;
        Sound::Interface::PlayMenuSound(2);  // dropped: 7 frames after
        gFrameNum += 1;
        Sound::Interface::PlayMenuSound(2);  // MENUMOVE, 8 after the first
        gFrameNum += 8;
        Sound::Interface::PlayMenuSound(7);  // music: nothing, but it counts
        gFrameNum += 1;
        Sound::Interface::PlayMenuSound(3);
    });
    gFrameNum = saved;
    EXPECT_EQ(played, (Names{"MENUBACK", "MENUMOVE"}));
}

TEST_F(SoundModules, MusicLoopsLastTheirBeatsAndAlternateTheSections) {
    // A loop lasts beats x 60 / BPM seconds, times the frame rate: 8 beats at 120 last 4 seconds,
    // or 200 frames at 50 a second; 4 beats at 90 last 2.67 seconds, or 160 frames at 60.
    EXPECT_EQ(MenuMusicTrack::LoopFrames(50, 8, 120), 200u);
    EXPECT_EQ(MenuMusicTrack::LoopFrames(60, 4, 90), 160u);
    const Document effects(
        "<GameSfx><Categories><Category Name=\"MenuMusic03\"><Sample Id=\"1\"/><Sample Id=\"2\"/></Category>"
        "</Categories></GameSfx>",
        "effects.xml");
    // The low playlist stands first in the document and holds loops 3, 4 and 5, while the high one
    // holds 1 and 2. The expected order thus shows that playing starts with the high section,
    // whatever the order in the file.
    const Document music(
        "<Track Name=\"T\"><Index><Loop Index=\"1\" Id=\"1\" BPM=\"120\" NUMBEATS=\"8\"/>"
        "<Loop Index=\"2\" Id=\"2\" BPM=\"120\"/><Loop Index=\"3\" Id=\"1\" BPM=\"60\"/>"
        "<Loop Index=\"4\" Id=\"2\" BPM=\"60\"/><Loop Index=\"5\" Id=\"1\" BPM=\"60\"/></Index>"
        "<PlaylistLow><Loop Index=\"3\"/><Loop Index=\"4\"/><Loop Index=\"5\"/></PlaylistLow>"
        "<PlaylistHigh><Loop Index=\"1\"/><Loop Index=\"2\"/></PlaylistHigh></Track>",
        "music.xml");
    const XmlNode* category = effects.Root()->SelectSingleNode("Categories")->SelectSingleNode("Category");
    MenuMusicTrack track;
    track.Read(music.Root(), category, nullptr, 0, "music.xml");
    track.Start();
    // GetCurrentLoop counts from 0 and the document's Index from 1, hence the + 1. The loop chosen
    // by Start is recorded first, so five steps give six entries: 1 2 from the high section, 3 4 5
    // from the low one, then 1 as the high section comes round again.
    std::vector<int> order = {track.GetCurrentLoop() + 1};
    for (int i = 0; i < 5; ++i) {
        track.PlayNext();
        order.push_back(track.GetCurrentLoop() + 1);
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5, 1}));
    // An Index of 65 must end the program. The message carries the path handed to Read, not the
    // name "bad.xml" the document was compiled under.
    const Document bad("<Track><Index><Loop Index=\"65\" Id=\"1\" BPM=\"120\"/></Index></Track>", "bad.xml");
    EXPECT_DEATH(MenuMusicTrack().Read(bad.Root(), category, nullptr, 0, "/sound/MenuMusic.xml"),
                 "/sound/MenuMusic.xml: a Loop Index of 65");
}

TEST_F(SoundModules, ASampleRunningPastItsPackStopsTheProgram) {
    const MiniPak* pack = MiniPakManager::Instance()->Find(0);
    ASSERT_NE(pack, nullptr);
    // Starts inside the pack, ends outside it.
    const Document sample("<Sample MiniPak=\"0\" Offset=\"" + std::to_string(pack->size - 16) + "\" Size=\"64\"/>",
                          "sample.xml");
    // The sample begins 16 bytes before the end of the pack and is 64 long, so it runs 48 bytes
    // over; a check of the start offset alone would let it through. The check belongs to the
    // constructor, since nothing else is called.
    EXPECT_DEATH(ResidentSample(sample.Root(), nullptr), "lies outside the pack");
}

TEST_F(SoundModules, ASetOfElevenPacksLoadsNothingAndAnUploadWithoutAChannelStops) {
    std::string packs;
    // The packs get the IDs 20 to 30, which makes Find(20) below a test for the first of them:
    // null there means that the set is refused as a whole, not cut down to what fits.
    for (int i = 0; i < 11; ++i) packs += "<MiniPak Name=\"MATCH.BNK\" ID=\"" + std::to_string(20 + i) + "\"/>";
    const Document document("<MiniPaks><GameMode Name=\"Normal\">" + packs + "</GameMode></MiniPaks>", "packs.xml");
    // In a child: the failed flag stays set.
    EXPECT_EXIT(
        {
            MiniPakManager::Instance()->SelectBankSetFrom(document.Root(), MiniPakManager::kNormal);
            const bool none = MiniPakManager::Instance()->GetSetCount() == 0 && MiniPakManager::Instance()->Find(20) == nullptr;
            // _Exit: the child leaves without the leak check of a normal exit.
            std::_Exit(none && Sound::Interface::HasFailed() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // "PACMAN" at its limit of one channel: its upload is never carried.
    EXPECT_DEATH(
        {
            StreamChannel* held = nullptr;
            StreamPolicies::Instance()->RequestChannel("PACMAN", &held, 0);
            MiniPak pack = *MiniPakManager::Instance()->Find(0);
            MiniPakManager::Instance()->Upload(pack, "EFFECTS.BNK");
        },
        "the upload of the pack EFFECTS.BNK found no stream channel");
}

TEST_F(SoundModules, ChannelsGoByPriorityAndTheLimit) {
    StreamPolicies& p = *StreamPolicies::Instance();
    // The list is static because a local class's member function cannot reach the automatic
    // variables of the enclosing test, and the event manager is given a plain function to call.
    static std::vector<std::string> losers;
    struct Listen {
        static void Lost(const Sound::LostStreamChannel& l) { losers.push_back(l.holder); }
    };
    EventManager::ms_instance.Connect(&Listen::Lost);
    StreamChannel* channel = nullptr;
    // Walla 4, chants 3, crowd reactions 2, commentary 1: nine channels.
    std::vector<int> got;
    // The nine requests fill the nine channels in order, so nothing has to be taken from a holder
    // yet.
    for (const char* m : {"WALLA_MODULE", "WALLA_MODULE", "CHANT_MODULE", "CHANT_MODULE", "CROWDREACTION_MODULE",
                          "CROWDREACTION_MODULE", "CROWDREACTION_MODULE", "COMMENTARY_MODULE", "COMMENTARY_MODULE"})
        got.push_back(p.RequestChannel(m, &channel, 0));
    EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(p.RequestChannel("CROWDREACTION_MODULE", &channel, 0), -1);  // at its limit
    EXPECT_EQ(p.RequestChannel("NOBODY", &channel, 0), -1);
    // The pack manager wins the first channel of the largest number, but
    // never one being uploaded.
    p.Channel(0).Upload(9999);
    // Channels 0 and 1 both belong to the walla, which has the largest number, 4. Channel 0 has an
    // upload under way and is passed over, so channel 1 is taken and its holder is told of the
    // loss once.
    EXPECT_EQ(p.RequestChannel("PACMAN", &channel, 0), 1);
    EXPECT_EQ(losers, (std::vector<std::string>{"WALLA_MODULE"}));
    for (int i = 0; i < StreamPolicies::kChannels; ++i) p.ReleaseChannel(i);
    p.SetChannelLimit(5);
    got.clear();
    // With the limit at five, three crowd reactions and two chants fill it. The sixth request, a
    // chant, gets -1: a channel is taken from a holder with a larger number, and no holder here
    // has one above the chants' 3.
    for (int i = 0; i < 6; ++i) got.push_back(p.RequestChannel(i < 3 ? "CROWDREACTION_MODULE" : "CHANT_MODULE", &channel, 0));
    EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 3, 4, -1}));
    // The policies are shared with the later tests, so the limit goes back to nine and the
    // channels are released; the listener is removed for the same reason.
    p.SetChannelLimit(9);
    for (int i = 0; i < StreamPolicies::kChannels; ++i) p.ReleaseChannel(i);
    EventManager::ms_instance.Disconnect(&Listen::Lost);
}

TEST_F(SoundModules, ResidentPlaysSendNothingWithoutOutputAndOneRecordDrawsNoNumber) {
    // The effects pack's first sample block (after the header and 18 entries).
    const Document doc("<C><Sample MiniPak=\"0\" Offset=\"592\" Size=\"16\"/></C>", "one.xml");
    ResidentSampleSet set;
    set.Read(doc.Root(), nullptr);
    ASSERT_EQ(set.GetCount(), 1);
    SoundDriver& driver = SoundDriver::Instance();
    Sound::SetOutputMode(0);
    // The queue is emptied first, so that the command count below shows what Play alone adds.
    driver.SendCommands(0);
    EXPECT_EQ(ResidentManager::Instance()->Play(set, 30, Sound::Interface::FullPan(), 0), -1);
    EXPECT_EQ(driver.GetCommandCount(), 0);
    Sound::SetOutputMode(2);
    driver.SendCommands(0);
    // After the play, the next draw is compared with the first draw from the same seed. They can
    // agree only if Play left the generator alone; one draw inside it would make next the second
    // number of the sequence.
    MathUtil::SeedIntFastRand(77);
    EXPECT_EQ(ResidentManager::Instance()->Play(set, 30, Sound::Interface::FullPan(), 0), 0);
    EXPECT_EQ(driver.GetCommandCount(), 1);
    const unsigned next = MathUtil::IntFastRand(1000);
    MathUtil::SeedIntFastRand(77);
    EXPECT_EQ(MathUtil::IntFastRand(1000), next);
    // The queued play is sent off, leaving no command behind for the next test.
    driver.SendCommands(0);
}

// The walla's mood entries from a side's happiness (A), excitement (B) and
// anger (C); a goal's entry by the lead after it and the other crowd; the
// stadium's offset into the mood table.
TEST_F(SoundModules, WallaMoodEntriesGoalEntriesAndStadiumOffsets) {
    // The results fit one layout: one entry for each full ten of happiness, six for each full ten
    // of excitement, and 30 more when angry. So 37 and 12 give 3 + 6 = 9, and with anger 1 they
    // give 39; an anger of 0.5 does not count yet. Negative values end at entry 0.
    const struct {
        float a, b, c;
        int mood;
    } moods[] = {{37, 12, 0, 9}, {37, 12, 1, 39}, {37, 12, 0.5f, 9}, {-4, -1, 0, 0}, {50, 40, 10, 59}, {9.9f, 10, 0, 6}};
    for (const auto& m : moods) EXPECT_EQ(WallaModule::MoodCategory(m.a, m.b, m.c), m.mood) << m.a << " " << m.b << " " << m.c;
    // With the other crowd calm, a lead of up to 1 gives 70, of 2 or 3 gives 71 and of 4 gives 72.
    // Otherwise the entries start at 73, and a lead of 2 gives 74.
    const struct {
        int lead;
        bool calm;
        int mood;
    } goals[] = {{3, true, 71}, {2, true, 71}, {4, true, 72}, {1, true, 70}, {-1, true, 70},
                 {2, false, 74}, {1, false, 73}, {0, false, 73}};
    for (const auto& g : goals) EXPECT_EQ(WallaModule::GoalCategory(g.lead, g.calm), g.mood) << g.lead << " " << g.calm;
    // The stadium kind is looked at before the flags: kind 1 gives 500 although municipal and farm
    // are set, and kind 2 gives 100 despite the farm. For kind 4, id 19 gives 500, and the farm's
    // 200 applies in game type 1 but not in 2.
    const struct {
        int kind, id;
        bool municipal, farm;
        int gameType, offset;
    } offsets[] = {{0, 3, false, false, 1, 500}, {1, 3, true, true, 1, 500}, {4, 19, false, false, 1, 500},
                   {4, 3, true, false, 1, 300},  {2, 3, false, true, 1, 100}, {4, 3, false, true, 1, 200},
                   {4, 3, false, true, 2, 0},    {5, 3, false, false, 1, 0}};
    for (const auto& o : offsets)
        EXPECT_EQ(WallaModule::MoodOffset(o.kind, o.id, o.municipal, o.farm, o.gameType), o.offset) << o.kind;
}

// Both rows stream from the start of the match; a goal puts the scoring row
// on its roar at the next frame and holds it seven seconds (an own goal is
// the other side's), then the mood takes over again.
TEST_F(SoundModules, WallaRowsFollowTheMoodAndAGoalHoldsTheRoarSevenSeconds) {
    WallaModule& walla = *Module<WallaModule>();
    Sound::Interface::LoadMatchBanks();
    ASSERT_TRUE(walla.HasSamples());
    CrowdManager crowd;
    Sound::Interface::StartMatchSound();
    ASSERT_TRUE(CrowdAi::m_instance->IsStarted());
    // One frame of the game as far as sound is concerned: the crowd first, then the sound update
    // that lets the modules act and sends the commands, then the host mixer, which moves the
    // playing streams on.
    auto frame = [&] {
        crowd.Update();
        Sound::Interface::Update();
        platform::MixHostSoundFrame();
    };
    frame();
    for (int row = 0; row < WallaModule::kRows; ++row)
        EXPECT_NE(walla.GetRow(row).slots[WallaModule::kPlaying].channel, nullptr) << row;
    const int fps = View::FramesPerSecond();
    // The row is the side that gains from the goal. In the second case side 1 has outcome 1, an
    // own goal, so row 0 roars; with a score of 2-0 the lead is 2 and the mood 71. In the third
    // the score is level, which gives 70 on row 1.
    const struct {
        int side, outcome, home, away, row, mood;
    } goals[] = {{0, 9, 2, 0, 0, 71}, {1, 1, 2, 0, 0, 71}, {1, 9, 0, 0, 1, 70}};
    for (const auto& g : goals) {
        SCOPED_TRACE(g.outcome);
        // The score is written before the event goes out, because the mood is chosen from the lead
        // as it stands after the goal.
        gMatchAdmin.m_homeGoals = static_cast<uint8_t>(g.home);
        gMatchAdmin.m_awayGoals = static_cast<uint8_t>(g.away);
        EventManager::ms_instance.Emit(ShotEvent{9, g.side, g.outcome, 1, 0});
        const WallaModule::Row& row = walla.GetRow(g.row);
        EXPECT_EQ(row.forced, g.mood);
        EXPECT_EQ(row.hold, 7 * fps);
        // The event itself lets the old stream go and records the forced mood; the roar starts in
        // the next frame's update, so for the moment the row has no channel.
        EXPECT_EQ(row.slots[WallaModule::kPlaying].channel, nullptr);
        frame();
        // A mood holds an index into the categories, whereas a slot holds the category's id, so
        // the expected value is looked up through both.
        const int roar = walla.GetCategory(walla.GetMood(g.mood).category).id;
        EXPECT_EQ(row.slots[WallaModule::kPlaying].category, roar);
        // Counting starts at 1 because one frame has already run above: after 7 x fps frames in
        // all the roar must still be on. Twenty more frames leave time for the mood to take over.
        for (int f = 1; f < 7 * fps; ++f) frame();
        EXPECT_EQ(row.slots[WallaModule::kPlaying].category, roar);
        for (int f = 0; f < 20; ++f) frame();
        EXPECT_NE(row.slots[WallaModule::kPlaying].category, roar);
        EXPECT_NE(row.slots[WallaModule::kPlaying].channel, nullptr);
    }
    // The match record is global, so the score is cleared for the tests after this one.
    gMatchAdmin.m_homeGoals = gMatchAdmin.m_awayGoals = 0;
    Sound::Interface::EndMatchSound();
    EXPECT_FALSE(walla.HasSamples());
    EXPECT_FALSE(CrowdAi::m_instance->IsStarted());
    EXPECT_TRUE(StreamPolicies::Instance()->AllChannelsFree());
}

// A category of one sample replays it without a draw; of two, the draw
// avoids the sample the other row plays. A team linked as "Asian" has its
// row play at pitch 2288, whatever the sample's own pitch.
TEST_F(SoundModules, WallaSamplesDrawnAndTheAsianPitch) {
    WallaModule& walla = *Module<WallaModule>();
    Sound::Interface::LoadMatchBanks();
    Sound::Interface::StartMatchSound();
    // Every stream let go: the rows are started by hand below.
    const auto releaseAll = [] { EventManager::ms_instance.Emit(Sound::Event{11}); };
    releaseAll();
    const Document teams(
        "<T><TeamCats><TeamCat Name=\"Other\"><LinkTeams><Team ID=\"12\"/></LinkTeams></TeamCat>"
        "<TeamCat Name=\"Asian\"><LinkTeams><Team ID=\"30\"/><Team ID=\"12\"/></LinkTeams></TeamCat></TeamCats></T>",
        "Teams.xml");
    // Team 12 stands under "Other" as well as "Asian", so the first link found must not end the
    // search. Team 44 is linked nowhere, and its row keeps -1, which means no override.
    walla.ReadTeamLinks(teams.Root(), 12, 44);
    EXPECT_EQ(walla.GetRow(0).pitchOverride, 2288);
    EXPECT_EQ(walla.GetRow(1).pitchOverride, -1);
    ASSERT_TRUE(walla.HasSamples());
    ASSERT_GE(walla.GetMood(70).category, 0);
    ASSERT_EQ(walla.GetCategory(walla.GetMood(70).category).count, 1);
    walla.ForceMood(0, 70, 0);
    MathUtil::SeedIntFastRand(5);
    // The seed is read back after seeding and compared after the start; a draw in between would
    // have changed it.
    const uint32_t seeded = MathUtil::gLastSeed;
    platform::SetTraceTopics(1u << platform::kTraceCrowd);
    ::testing::internal::CaptureStdout();
    walla.StartWalla(0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    platform::SetTraceTopics(0);
    EXPECT_EQ(MathUtil::gLastSeed, seeded);
    EXPECT_NE(out.find("crowd: walla row 0 mood 70 category 31 (Goal roar) sample 0 on channel "), std::string::npos)
        << out;
    EXPECT_NE(out.find(" at pitch 2288 at sound frame "), std::string::npos) << out;
    releaseAll();
    ASSERT_EQ(walla.GetCategory(walla.GetMood(8).category).count, 2);
    // Two independent draws from two samples would often differ by luck. Eight seeds make it
    // unlikely that a draw without the avoidance passes. The streams are let go after each round,
    // so that both rows start from nothing.
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        walla.ForceMood(0, 8, 0);
        walla.ForceMood(1, 8, 0);
        MathUtil::SeedIntFastRand(seed);
        walla.StartWalla(0);
        walla.StartWalla(1);
        EXPECT_NE(walla.GetRow(0).slots[WallaModule::kPlaying].sample, walla.GetRow(1).slots[WallaModule::kPlaying].sample);
        releaseAll();
    }
    Sound::Interface::EndMatchSound();
}

TEST_F(SoundModules, AWallaCategoryNameOverThirtyOneCharactersStopsTheLoad) {
    // The name has 38 characters, past the limit of 31. The load happens in the child process of
    // the death test, so the shared walla module keeps its configuration.
    const Document bad("<W><WallaCats><WallaCat Name=\"A walla category named at great length\" ID=\"1\"/>"
                       "</WallaCats></W>",
                       "WallaModule.xml");
    EXPECT_DEATH(Module<WallaModule>()->ConfigureFrom(bad.Root()),
                 "/sound/WallaModule.xml: the walla category name \"A walla category named at great length");
}

// A sample's envelope read over the values it holds (a DEFAULT record's,
// copied): a present attribute overrides, an absent one or -1 keeps; the
// envelope's bytes are unsigned, so a spread over 127 stays a spread.
TEST(SampleEnvelope, ReadsOverTheHeldValues) {
    SampleEnvelope e = SampleEnvelope::Plain(1881, 4, 16, 12288);
    // The spread of the volume is set above 255 to show that, unlike the envelope's byte fields,
    // it holds such a value unchanged.
    e.volRand = 300;
    const Document sample("<Sample Pitch=\"2000\" AttackRand=\"200\" Volume=\"-1\" Release=\"7\"/>", "Sample.xml");
    e.Read(sample.Root());
    EXPECT_EQ(e.pitch, 2000);
    EXPECT_EQ(e.pitchRand, 0);
    EXPECT_EQ(e.attack, 4);
    EXPECT_EQ(e.attackRand, 200);
    EXPECT_EQ(e.release, 7);
    EXPECT_EQ(e.volume, 12288);
    EXPECT_EQ(e.volRand, 300);
    // Vary returns at least the base and less than base + spread, so 4 with a spread of 200 gives
    // 4 to 203. Read as a signed byte, 200 would be -56; a result above 131 rules that out. With
    // 2000 draws over 200 values, both ends are all but sure to be reached.
    int lowest = 1000, highest = 0;
    for (int i = 0; i < 2000; ++i) {
        const int attack = SoundSample::Vary(e.attack, e.attackRand);
        lowest = std::min(lowest, attack);
        highest = std::max(highest, attack);
    }
    EXPECT_EQ(lowest, 4);
    EXPECT_GT(highest, 4 + 127);
    EXPECT_LT(highest, 4 + 200);
}

// The bank tool: the bytes of a small description, read back, and the
// documents' references filled from its map.
TEST(SoundBankTool, BuildsOurBankFormatAndFillsReferences) {
    soundbank::Description d;
    std::string error;
    ASSERT_TRUE(soundbank::ParseDescription("seed 3\nBEEP 100 0 tone freq=150 dur=0.01  # three samples\n"
                                            "HUM 100 1 tone freq=100 dur=0.005\n",
                                            &d, &error))
        << error;
    std::vector<uint8_t> bank, again;
    std::string map, mapAgain;
    ASSERT_TRUE(soundbank::BuildBank(d, "T.BNK", &bank, &map, &error)) << error;
    // Building twice from one description must give the same bytes, since the offsets written into
    // the documents hold only for the bank they were taken from.
    ASSERT_TRUE(soundbank::BuildBank(d, "T.BNK", &again, &mapAgain, &error));
    EXPECT_EQ(bank, again);
    // A map line gives name, offset, size, pitch and loop flag. The first sample starts at 80,
    // after a 16-byte header and two entries of 32 bytes. BEEP ends at 102, and HUM starts at the
    // next multiple of 16, 112.
    EXPECT_EQ(map, "bank T.BNK " + std::to_string(bank.size()) + "\nBEEP 80 22 100 0\nHUM 112 19 100 1\n");
    const std::vector<uint8_t> head(bank.begin(), bank.begin() + 16);
    // The bank is shorter than 256 bytes, so its size fits the low byte of the field and the bytes
    // above it are expected to be 0.
    EXPECT_EQ(head, (std::vector<uint8_t>{'S', 'B', 'N', 'K', 1, 0, 2, 0, static_cast<uint8_t>(bank.size()), 0, 0, 0,
                                          0, 0, 0, 0}));
    platform::SoundBank read;
    ASSERT_TRUE(platform::ReadSoundBank(bank.data(), bank.size(), "T.BNK", &read, &error)) << error;
    ASSERT_EQ(read.samples.size(), 2u);
    EXPECT_EQ(read.samples[0].name, "BEEP");
    EXPECT_EQ(read.samples[0].data.size(), 6u);
    EXPECT_TRUE(read.samples[1].loop);

    soundbank::SampleMap parsed;
    ASSERT_TRUE(soundbank::ParseMap(map, &parsed, &error)) << error;
    const std::string packs = "<MiniPaks><AllModes><MiniPak Name=\"T.BNK\" ID=\"7\"/></AllModes></MiniPaks>";
    std::string out;
    // The pack list is passed twice: as the document to fill, where the entry gains its Size, and
    // as the source of the pack IDs, where T.BNK is 7.
    ASSERT_TRUE(soundbank::FillDocument(packs, packs, {parsed}, &out, &error)) << error;
    EXPECT_NE(out.find("<MiniPak Name=\"T.BNK\" ID=\"7\" Size=\"" + std::to_string(bank.size()) + "\"/>"),
              std::string::npos)
        << out;
    // "T/HUM" names the bank without its extension, then the sample. The reference is replaced by
    // the pack's ID and by the offset and size from the map, while the sample's other attributes
    // stay as written.
    ASSERT_TRUE(soundbank::FillDocument("<C><Sample Ref=\"T/HUM\" Pitch=\"200\"/></C>", packs, {parsed}, &out, &error));
    EXPECT_EQ(out, "<C><Sample MiniPak=\"7\" Offset=\"112\" Size=\"19\" Pitch=\"200\"/></C>");
    EXPECT_FALSE(soundbank::FillDocument("<C><Sample Ref=\"T/NONE\"/></C>", packs, {parsed}, &out, &error));
    EXPECT_EQ(error, "reference \"T/NONE\": no sample NONE in T.BNK");
    // A message begins with the line of the fault, counted from 1: a repeated name is reported at
    // its second use, hence the 2.
    const struct {
        const char* text;
        const char* message;
    } bad[] = {
        {"A 100 0 hiss\n", "1: unknown recipe hiss"},
        {"A 99 0 tone\n", "1: pitch \"99\" is not a whole number from 100 to 16383"},
        {"A 100 0 tone\nA 100 0 tone\n", "2: sample A named twice"},
        {"A 100 2 tone\n", "1: loop flag \"2\" is not 0 or 1"},
    };
    for (const auto& c : bad) {
        soundbank::Description x;
        EXPECT_FALSE(soundbank::ParseDescription(c.text, &x, &error));
        EXPECT_EQ(error, c.message);
    }
}

}  // namespace
