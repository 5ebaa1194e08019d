// The sound facade's events, the output mode, the faders, the slot-id map
// and the start-up step on the sample disc.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/EventManager.h"
#include "core/MemPool.h"
#include "core/Xml.h"
#include "platform/SoundDriverHost.h"
#include "platform/SoundHost.h"
#include "platform/Trace.h"
#include "render/View.h"
#include "sound/SoundDriver.h"
#include "sound/SoundEvent.h"
#include "sound/SoundInterface.h"
#include "sound/SoundModule.h"
#include "sound/StreamPolicies.h"
#include "sound/commentary/CommentaryModule.h"
#include "tests/common/SampleDisc.h"
#include "tests/common/CompiledDocument.h"
#include "tools/xmlc/XmlCompiler.h"

namespace {

std::vector<int32_t> gCodes;
void Record(const Sound::Event& e) { gCodes.push_back(e.code); }

// The sample-pack manager, once an earlier suite made it, lives to the
// process's end; the facade's own codes are checked without it.
struct PacksAside : SamplePacks {
    static SamplePacks*& Slot() { return ms_instance; }
};

class Facade : public ::testing::Test {
protected:
    // The stream policies go with the rest: opening the event manager drops
    // their connection, and policies an earlier suite created would then be
    // taken as set up, their channels never freed and an upload never ended.
    void SetUp() override {
        m_packs = std::exchange(PacksAside::Slot(), nullptr);
        StreamPolicies::ResetForTests();
        EventManager::ms_instance.Open();
        SoundModuleList::Instance().ResetForTests();
        Sound::Interface::ResetForTests();
        EventManager::ms_instance.Connect(&Record);
        gCodes.clear();
    }
    void TearDown() override {
        SoundModuleList::Instance().ResetForTests();
        StreamPolicies::ResetForTests();
        Sound::Interface::ResetForTests();
        EventManager::ms_instance.Reset();
        PacksAside::Slot() = m_packs;
    }
    SamplePacks* m_packs = nullptr;
};

using test::Document;

using Codes = std::vector<int32_t>;

TEST_F(Facade, OutputModeTransitionsEmitInOrderAndSetTheSidePans) {
    const struct {
        int from, to;
        Codes codes;
        float homeLeft, awayLeft;
    } cases[] = {
        {1, 1, {}, 0.9f, 0.1f},  // the static pans stay until a change
        {1, 2, {10}, 0.7f, 0.3f},
        {2, 1, {10}, 0.5f, 0.5f},
        {2, 0, {10, 11, 13}, 0.7f, 0.3f},
        {0, 2, {12, 10}, 0.7f, 0.3f},
    };
    for (const auto& c : cases) {
        Sound::Interface::ResetForTests();
        Sound::SetOutputMode(c.from);
        gCodes.clear();
        Sound::SetOutputMode(c.to);
        EXPECT_EQ(gCodes, c.codes) << c.from << " to " << c.to;
        EXPECT_EQ(Sound::Interface::GetOutputMode(), c.to);
        EXPECT_FLOAT_EQ(Sound::Interface::HomePan().left, c.homeLeft) << c.from << " to " << c.to;
        EXPECT_FLOAT_EQ(Sound::Interface::AwayPan().left, c.awayLeft) << c.from << " to " << c.to;
    }
}

TEST_F(Facade, MatchOperationsEmitTheirCodesInOrderAndFailureSilencesThem) {
    const struct {
        const char* name;
        void (*operation)();
        Codes codes, whenFailed;
    } cases[] = {
        {"StartMatchSound", Sound::Interface::StartMatchSound, {5, 13}, {}},
        {"EndMatchSound", Sound::Interface::EndMatchSound, {7, 13, 4, 11, 12, 8}, {}},
        {"LoadMatchBanks", Sound::Interface::LoadMatchBanks, {11, 12, 3}, {}},
        {"StopAll", Sound::Interface::StopAll, {6, 13}, {6}},
        {"PauseSound", Sound::Interface::PauseSound, {1}, {}},
        {"ResumeSound", Sound::Interface::ResumeSound, {2}, {}},
        {"NotifyFailure", Sound::Interface::NotifyFailure, {14}, {14}},
        {"Update", Sound::Interface::Update, {13}, {}},
    };
    for (const auto& c : cases) {
        Sound::Interface::ResetForTests();
        gCodes.clear();
        c.operation();
        EXPECT_EQ(gCodes, c.codes) << c.name;
        Sound::Interface::SetFailed();
        gCodes.clear();
        c.operation();
        EXPECT_EQ(gCodes, c.whenFailed) << c.name << " while failed";
    }
    Sound::Interface::ResetForTests();
    Sound::Interface::StartMatchSound();
    Sound::Interface::PauseSound();
    EXPECT_TRUE(Sound::Interface::IsMatchSoundActive());
    EXPECT_TRUE(Sound::Interface::IsPaused());
    Sound::Interface::EndMatchSound();
    EXPECT_FALSE(Sound::Interface::IsMatchSoundActive());
    EXPECT_FALSE(Sound::Interface::IsPaused());
}

TEST_F(Facade, FadersAreFoundByExactNameAndALevelOutsideTheSetStoresNothing) {
    const Document rack("<Rack><FADER Name=\"EFFECTS\" value=\"0.5\"/><FADER Name=\"MENUMUSIC\" value=\"0.25\"/>"
                        "<Other Name=\"X\"/></Rack>",
                        "rack.xml");
    Sound::FaderSet& faders = Sound::FaderSet::Instance();
    faders.Read(rack.Root(), "rack.xml");
    ASSERT_EQ(faders.GetCount(), 2);
    EXPECT_EQ(faders.Find("MENUMUSIC"), 1);
    EXPECT_EQ(faders.Find("menumusic"), -1);
    EXPECT_EQ(faders.Find("COMMENTARY"), -1);
    EXPECT_FLOAT_EQ(faders.GetLevel(1), 0.25f);
    // The front end passes Find's -1 unchecked: nothing is written, the event still goes out.
    faders.SetLevel(faders.Find("COMMENTARY"), 0.9f);
    faders.SetLevel(2, 0.9f);
    faders.SetLevel(0, 0.75f);
    EXPECT_EQ(gCodes, (Codes{10, 10, 10}));
    EXPECT_FLOAT_EQ(faders.GetLevel(0), 0.75f);
    EXPECT_FLOAT_EQ(faders.GetLevel(1), 0.25f);
    const Document empty("<Rack/>", "empty.xml");
    faders.Read(empty.Root(), "empty.xml");
    EXPECT_EQ(faders.Find("EFFECTS"), -1);
}

TEST_F(Facade, AFaderNameOverThirtyOneCharactersStopsNamingTheFile) {
    const Document rack("<Rack><FADER Name=\"" + std::string(32, 'F') + "\" value=\"1\"/></Rack>", "long.xml");
    EXPECT_DEATH(Sound::FaderSet::Instance().Read(rack.Root(), "/sound/long.xml"), "/sound/long.xml: the fader name");
}

TEST(SoundSlots, PeekTakeAndFreeMoveTheMark) {
    SoundSample::ClearSlotIds();
    EXPECT_EQ(SoundSample::PeekFreeSlotId(), 0);
    EXPECT_EQ(SoundSample::PeekFreeSlotId(), 0);  // peeking takes nothing
    for (int id : {0, 1, 2, 3, 4, 6, 7}) SoundSample::TakeSlotId(id);
    EXPECT_EQ(SoundSample::GetSlotIdMark(), 5);
    SoundSample::TakeSlotId(5);
    EXPECT_EQ(SoundSample::GetSlotIdMark(), 8);
    SoundSample::FreeSlotId(3);
    EXPECT_EQ(SoundSample::GetSlotIdMark(), 3);
    EXPECT_EQ(SoundSample::PeekFreeSlotId(), 3);
    // Every id taken: 65535, read as -1 by a record's 16-bit slot id.
    for (int id = 0; id < SoundSample::kNoSlotId; ++id) SoundSample::TakeSlotId(id);
    EXPECT_EQ(SoundSample::PeekFreeSlotId(), SoundSample::kNoSlotId);
    EXPECT_EQ(static_cast<int16_t>(SoundSample::PeekFreeSlotId()), -1);
    SoundSample::ClearSlotIds();
}

TEST(SoundSlots, IntegerAttributesTakeTheDefaultWhenAbsentOrMinusOne) {
    const Document doc("<Sample Pitch=\"-1\" Attack=\"12\" Big=\"70000\"/>", "sample.xml");
    EXPECT_EQ(SoundSample::ReadIntAttribute(doc.Root(), "Pitch", 4000), 4000);
    EXPECT_EQ(SoundSample::ReadIntAttribute(doc.Root(), "Attack", 0), 12);
    EXPECT_EQ(SoundSample::ReadIntAttribute(doc.Root(), "Release", 9), 9);
    EXPECT_EQ(SoundSample::ReadIntAttribute(doc.Root(), "Big", 0), static_cast<int16_t>(70000));
    EXPECT_EQ(SoundSample::Vary(100, 0), 100);
    for (int i = 0; i < 20; ++i) {
        const int v = SoundSample::Vary(100, 3);
        EXPECT_TRUE(v >= 100 && v < 103) << v;
    }
}

// The start-up step on the sample disc: the bind, command 7, two blocking
// sends, the stream set-up, then the effects pack loaded and uploaded (its
// channel watched over two frames) before the front end's set; then each
// update sends once without waiting.
TEST_F(Facade, StartUpBindsInitialisesAndSendsOnceAFrame) {
    // The start-up finds the sample-pack manager an earlier suite made, as
    // the one it would make itself (it is made once a process).
    PacksAside::Slot() = m_packs;
    test::SampleDisc::Mount();
    View::SetFramePacing(false);
    platform::ResetSoundDriver();
    platform::SetTraceTopics(1u << platform::kTraceSound);
    ::testing::internal::CaptureStdout();
    Sound::InitModules();
    m_packs = PacksAside::Slot();  // the manager it made stays for later suites
    const uint32_t sequence = platform::SoundDriverSequence();
    Sound::Interface::Update();
    Sound::Interface::Update();
    const std::string out = ::testing::internal::GetCapturedStdout();
    platform::SetTraceTopics(0);
    EXPECT_NE(Sound::Interface::Instance(), nullptr);
    EXPECT_EQ(Sound::Interface::GetOutputMode(), 2);
    const std::string start =
        "sound: bind server 0x12345: bound\n"
        "sound: send mode 0: 2 commands (7 9), 6 words\n"
        "sound: send mode 0: 1 commands (9), 4 words\n"
        "sound: send mode 0: 3 commands (16 12 9), 12 words\n"
        "sound: send mode 0: 10 commands (13 x9 9), 67 words\n"
        "sound: send mode 0: 2 commands (14 9), 8 words\n"
        "sound: send mode 0: 1 commands (9), 4 words\n"
        "sound: send mode 0: 2 commands (31 9), 16 words\n"
        "sound: driver: bank EFFECTS.BNK in slot 0, 39294 bytes\n"
        "sound: send mode 0: 1 commands (9), 4 words\n"
        "sound: send mode 0: 4 commands (14 1 60 9), 19 words\n"
        "sound: driver: upload of slot 0, 39294 bytes at 515856\n"
        "sound: send mode 1: 1 commands (9), 4 words\n"
        "sound: send mode 1: 1 commands (9), 4 words\n";
    EXPECT_EQ(out.substr(0, start.size()), start);
    // The music's samples of the front-end set are defined with the send
    // that opens the commentary bank's load, the last of the start-up; then
    // each frame sends once.
    const CommentaryBank& bank = CommentaryModule::GetInstance()->GetBank();
    const std::string end =
        "sound: send mode 0: 5 commands (28 x4 9), 24 words\n"
        "sound: send mode 0: 2 commands (31 9), 16 words\n"
        "sound: driver: bank ENGLISH.BNK in slot " + std::to_string(bank.GetSlotId()) + ", " +
        std::to_string(bank.GetBankSize()) + " bytes\n"
        "sound: send mode 0: 1 commands (9), 4 words\n"
        "sound: send mode 1: 1 commands (9), 4 words\n"
        "sound: send mode 1: 1 commands (9), 4 words\n";
    ASSERT_GE(out.size(), end.size());
    EXPECT_EQ(out.substr(out.size() - end.size()), end);
    const Sound::FaderSet& faders = Sound::FaderSet::Instance();
    EXPECT_EQ(faders.Find("EFFECTS"), 0);
    EXPECT_EQ(faders.Find("BALL"), 1);
    EXPECT_GE(faders.Find("COMMENTARY"), 2);
    EXPECT_GE(faders.Find("MENUMUSIC"), 2);
    EXPECT_EQ(platform::SoundDriverSequence(), sequence + 2);
    // The accumulator through the facade: the request's answer comes with the
    // next frame's reply, and reading it clears it.
    Sound::Interface::ResetCodeOnIop();
    Sound::Interface::AddToCodeOnIop(25, 2);
    Sound::Interface::RequestCodeFromIop();
    EXPECT_FALSE(Sound::Interface::IsCodeFromIopReady());
    EXPECT_EQ(Sound::Interface::GetCodeFromIop(), 0u);
    Sound::Interface::Update();
    EXPECT_TRUE(Sound::Interface::IsCodeFromIopReady());
    EXPECT_EQ(Sound::Interface::GetCodeFromIop(), platform::SoundDriverDigest());
    EXPECT_FALSE(Sound::Interface::IsCodeFromIopReady());
    platform::ResetSoundDriver();
}

}  // namespace
