// The action chooser: the knowledge map and files, the module "ac" loaded
// as the match loads it, the calls around every frame and the chosen-action
// bridge, driven by scripted knowledge.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ai/framework/AcKnowledge.h"
#include "ai/framework/ActionChooser.h"
#include "ai/framework/ChosenActionRecord.h"
#include "ai/framework/MemMngr.h"
#include "ai/framework/StandInTeamSide.h"
#include "app/CommandLine.h"
#include "app/Log.h"
#include "core/DllManager.h"
#include "core/FileSystem.h"
#include "platform/ByteOrder.h"
#include "platform/Trace.h"
#include "tests/app/ScratchDisc.h"
#include "tests/common/TestPaths.h"

namespace {

using Info = ZELACHighLevelActionInfo;

// Lays words out little-endian, as the map file holds them: team id in the high half, knowledge
// file number in the low half. Trailing bytes keep the 0xAB fill, which makes an incomplete last
// word.
std::vector<uint8_t> MapBytes(const std::vector<uint32_t>& words, int trailing = 0) {
    std::vector<uint8_t> bytes(words.size() * 4 + size_t(trailing), 0xAB);
    for (size_t i = 0; i < words.size(); ++i) platform::WriteU32LE(&bytes[i * 4], words[i]);
    return bytes;
}

std::vector<uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

// Reads a file from the build's staged disc, which must exist before the tests run. A file that
// cannot be opened yields an empty vector, not an error, so a missing module shows up only later,
// when it is loaded.
std::vector<uint8_t> StagedBytes(const std::string& path) {
    std::ifstream in(test::BuildDir() + "/disc-stage/" + path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> ModuleBytes() { return StagedBytes("dll/ac.rel"); }
std::vector<uint8_t> ModuleDigest() { return StagedBytes("dll/ac.rel.md5"); }

std::string Name(uint16_t number) {
    char name[Ai::AcKnowledge::kNameBytes];
    Ai::AcKnowledge::MakeKnowledgeFileName(number, name);
    return name;
}

TEST(AcKnowledge, FileNamesAreFourUpperCaseHexDigits) {
    EXPECT_EQ(Name(0x00AF), "Ai/Ac/Knowledge/ackn00AF.ack2");
    EXPECT_EQ(Name(0x1A2B), "Ai/Ac/Knowledge/ackn1A2B.ack2");
    EXPECT_EQ(Name(0xFFFF), "Ai/Ac/Knowledge/acknFFFF.ack2");
    EXPECT_EQ(Name(0), "Ai/Ac/Knowledge/ackn0000.ack2");
}

// Both sides are compared with each word, and a match overwrites an earlier one. With id 7 on both
// sides the first word already makes two assignments, so the walk ends with 3 for both and never
// reaches 4. An id of -1 matches a high half of 0xFFFF, and a side without a match keeps 0xFFFF.
TEST(AcKnowledge, MapWalk) {
    const struct {
        const char* name;
        std::vector<uint8_t> map;
        int16_t home, away;
        uint16_t expectHome, expectAway;
    } cases[] = {
        {"empty map", {}, 5, 6, 0xFFFF, 0xFFFF},
        {"both listed", MapBytes({0x00060002, 0x00050001}), 5, 6, 0x0001, 0x0002},
        // 4n + 2 bytes: the partial word is ignored even where it would match.
        {"trailing bytes", MapBytes({0x00050001}, 2), 5, 6, 0x0001, 0xFFFF},
        {"one id for both", MapBytes({0x00070003, 0x00070004}), 7, 7, 0x0003, 0x0003},
        // Two assignments end the walk: a later word for the away side is not read.
        {"stops after two", MapBytes({0x00050001, 0x00050002, 0x00060009}), 5, 6, 0x0002, 0xFFFF},
        {"team id in the high half", MapBytes({0x00010005}), 5, 1, 0xFFFF, 0x0005},
        {"negative ids", MapBytes({0xFFFF0042}), -1, 3, 0x0042, 0xFFFF},
    };
    for (const auto& c : cases) {
        uint16_t numbers[2];
        Ai::AcKnowledge::FindKnowledgeNumbers(c.map.data(), int(c.map.size()), c.home, c.away, numbers);
        EXPECT_EQ(numbers[0], c.expectHome) << c.name;
        EXPECT_EQ(numbers[1], c.expectAway) << c.name;
    }
}

// Completion callback for the filler read, whose outcome does not matter to the test.
void Ignore(void*, const char*, int) {}

// Turns a side's knowledge into a string that can be compared. Any return but 1 becomes "(none)",
// and then data and size are not looked at.
std::string Contents(const Ai::AcKnowledge& k, int side) {
    void* data = nullptr;
    int size = -1;
    if (k.GetAcKnowledge(side, data, size) != 1) return "(none)";
    return std::string(static_cast<const char*>(data), size_t(size));
}

// Reads complete in pack order, not in the order they were queued: each
// side must still get its own file, and a missing file none.
TEST(AcKnowledge, EachSideGetsItsOwnFileWhateverTheReadOrder) {
    // Team 5 plays at home and team 6 away, so the word 0x00050002 gives the home side file 2.
    // File 7 is never put on the disc, which makes the home file missing.
    const struct {
        const char* name;
        std::vector<uint32_t> map;
        const char* home;
        const char* away;
        bool awayFirst;
    } cases[] = {
        // The away file lies earlier in the pack and another read is
        // queued, so the away read completes first.
        {"away first", {0x00050002, 0x00060001}, "home knowledge", "away knowledge", true},
        {"home file missing", {0x00050007, 0x00060001}, "(none)", "away knowledge", true},
        {"one file for both", {0x00050001, 0x00060001}, "away knowledge", "away knowledge", false},
        {"neither listed: acknFFFF", {}, "(none)", "(none)", false},
    };
    for (const auto& c : cases) {
        ScratchDisc disc;
        disc.Add("filler.bin", std::vector<uint8_t>(5000, 1));
        disc.Add(Name(1), Text("away knowledge"));
        disc.Add(Name(2), Text("home knowledge"));
        disc.Add(Ai::AcKnowledge::kMapPath, MapBytes(c.map));
        disc.Mount();
        // Static, so the buffer stays valid for as long as the queued read may write to it.
        alignas(64) static uint8_t filler[5120];
        ASSERT_EQ(FileSystem::ReadAsync("filler.bin", filler, &Ignore), 1);
        Ai::AcKnowledge knowledge;
        knowledge.LoadKnowledgeMap(5, 6);
        // Loading the map only queues the two knowledge reads; they complete in FileSystem::Update
        // or WaitForRequests.
        EXPECT_FALSE(knowledge.IsLoaded(0) || knowledge.IsLoaded(1)) << c.name << ": nothing waited for yet";
        // Step the reads until the away side's is in: the home side's, later
        // in the pack or missing, must not count as read.
        while (!knowledge.IsLoaded(1) && FileSystem::RequestCount() > 0) FileSystem::Update();
        if (c.awayFirst) {
            EXPECT_FALSE(knowledge.IsLoaded(0)) << c.name;
        }
        // Drains whatever the stepping loop left, so both sides are final before their contents
        // are compared.
        FileSystem::WaitForRequests();
        EXPECT_EQ(Contents(knowledge, 0), c.home) << c.name;
        EXPECT_EQ(Contents(knowledge, 1), c.away) << c.name;
        // Marker values that no successful lookup would leave, so a write on the failing path is
        // noticed.
        void* data = &disc;
        int size = 77;
        if (std::string(c.home) == "(none)") {
            EXPECT_EQ(Ai::AcKnowledge::GetCurrentAcKnowledge(0, data, size), 0) << c.name;
            EXPECT_EQ(data, &disc) << c.name << ": left untouched";
            EXPECT_EQ(size, 77) << c.name;
        }
        knowledge.FreeBuffers();
        EXPECT_EQ(Contents(knowledge, 1), "(none)") << c.name;
    }
}

// ---------------------------------------------------------------------------
// With the module loaded

// A side of the bridge with a player list of its own.
class FakeSide : public Ai::ChosenActionSide {
public:
    // Stands for one team side. The index is the side number, and players is the length of the
    // list that target indices are checked against.
    FakeSide(int index, bool human, int players) : m_index(index), m_human(human), m_players(players) {}
    ~FakeSide() override { delete m_record; }
    // The record keeps a pointer to this side and the side deletes it, so make it once per side
    // and don't move the side afterwards.
    void MakeRecord() { m_record = new Ai::ChosenActionRecord(this); }

    bool HasHumanController() const override { return m_human; }
    bool WantsChosenAction() const override { return m_wants; }
    int GetPlayerCount() const override { return m_players; }
    // Each player is just the address of a tag byte, good for comparing and never to be
    // dereferenced. The index isn't checked here, and the sixteen tags cover the largest side
    // used, eleven players.
    Ai::Player* GetPlayer(int index) const override {
        return reinterpret_cast<Ai::Player*>(const_cast<char*>(&m_playerTags[index]));
    }
    // Only the first tag counts as this side's character; anything else, null included, counts as
    // a touch by the opponents.
    bool OwnsCharacter(const Ai::Character* c) const override {
        return c == reinterpret_cast<const Ai::Character*>(&m_playerTags[0]);
    }
    Ai::ChosenActionRecord* GetChosenActionRecord() const override { return m_record; }

    Ai::Character* OwnCharacter() { return reinterpret_cast<Ai::Character*>(&m_playerTags[0]); }

    int m_index;
    bool m_human;
    int m_players;
    bool m_wants = true;
    char m_playerTags[16] = {};
    Ai::ChosenActionRecord* m_record = nullptr;
};

// The number after "at" is the frame from which an action is due. Two actions are due at frame 3,
// but kind 5 stays in the record until it is reset, so kind 9 has to wait. The target line means
// player 3, x 16 and z -8 in eighths of a metre, and z is negated on the way out: the place is (2,
// 1).
constexpr const char* kScript =
    "# a scripted side\n"
    "mode scripted\n"
    "at 2 kind 1 speed 100\n"
    "at 3 kind 5 dir 4096 0 4096 target 3 16 -8 speed 101 strength 2048 option 0x1234\n"
    "at 3 kind 9 speed 50   # waits for the record to be reset\n";

class ModuleTest : public testing::Test {
public:
    void SetUp() override {
        // Backs the memory manager. The array is allocated with 128-byte alignment, so TearDown
        // has to pass the same alignment when it deletes it.
        m_heap = static_cast<uint8_t*>(::operator new[](kHeapBytes, std::align_val_t(128)));
        Ai::MemMngr::Create(m_heap, kHeapBytes);
        m_savedLevel = gLogLevel;
    }
    void TearDown() override {
        // The order matters: the sides delete their records first, then the module goes, then the
        // memory manager, and its backing memory last. The unload also runs after a test that has
        // already unloaded the module itself.
        m_home.reset();
        m_away.reset();
        DllManager::UnloadDll(DllManager::kAc);
        Ai::MemMngr::Destroy();
        ::operator delete[](m_heap, std::align_val_t(128));
        gLogLevel = m_savedLevel;
    }

    // A disc with the module and a map giving team 5 (home) file 1 and
    // team 6 (away) file 2.
    void MountDisc(const std::string& homeFile, const std::string& awayFile) {
        // An empty string leaves that side's file off the disc while the map still lists it, which
        // is how a missing file is set up. The disc must be mounted before LoadDll, as the module
        // is read from it.
        m_disc.Add("dll/ac.rel", ModuleBytes());
        m_disc.Add("dll/ac.rel.md5", ModuleDigest());
        m_disc.Add(Ai::AcKnowledge::kMapPath, MapBytes({0x00050001, 0x00060002}));
        if (!homeFile.empty()) m_disc.Add(Name(1), Text(homeFile));
        if (!awayFile.empty()) m_disc.Add(Name(2), Text(awayFile));
        m_disc.Mount();
        DllManager::LoadDll(DllManager::kAc);
    }

    void StartMatch(int restart = 0) {
        // A restart passes the knowledge object as it stands, its buffers already freed after the
        // first Init.
        if (restart == 0) m_knowledge.LoadKnowledgeMap(5, 6);
        Ai::StartActionChooser(m_knowledge, restart);
    }

    // One frame as the frame loop and the AI update run it.
    void Frame() {
        // The controllers count frames here, so after a fresh start the Nth call of Frame is frame
        // N of a script. Actions are applied between the two calls, once the count has moved on.
        Ai::OnFrameStart();
        Ai::ApplyChosenActions(m_home.get(), m_away.get());
        Ai::OnFrameEnd();
    }

    // The module's per-frame lines are the chooser's trace.
    static std::string Capture(void (*run)(ModuleTest*), ModuleTest* self) {
        // Takes a plain function pointer, so the lambdas passed in can't capture and get the test
        // through self. Afterwards the topics are cleared and the level is left at quiet rather
        // than put back; TearDown restores the saved level. Captures can't be nested, as gtest
        // permits one at a time.
        gLogLevel = kLogSteps;
        platform::SetTraceTopics(1u << platform::kTraceChooser);
        testing::internal::CaptureStdout();
        run(self);
        std::string out = testing::internal::GetCapturedStdout();
        platform::SetTraceTopics(0);
        gLogLevel = kLogQuiet;
        return out;
    }

    // Counts plain substrings, so "frame start 1" would also match "frame start 10"; keep captured
    // runs short or the search text exact.
    static int Count(const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

    static constexpr uint32_t kHeapBytes = 64 * 1024;
    uint8_t* m_heap = nullptr;
    int m_savedLevel = kLogInfo;
    ScratchDisc m_disc;
    Ai::AcKnowledge m_knowledge;
    std::unique_ptr<FakeSide> m_home, m_away;
};

TEST_F(ModuleTest, EveryForwarderFindsItsOperation) {
    MountDisc("mode idle\n", "mode idle\n");
    // The names are mangled symbols such as _ZN15ZELAC2ControlZv4InitEv, so changing an
    // operation's name or parameters in the module means changing this table too.
    for (int i = 0; i < Ai::Ac::kSymbolCount; ++i)
        EXPECT_NE(DllManager::Function(DllManager::kAc, Ai::Ac::kSymbols[i]), nullptr) << Ai::Ac::kSymbols[i];
}

TEST_F(ModuleTest, InitOncePerMatchAndDoneOnlyAtARealEnd) {
    MountDisc(kScript, "mode idle\n");
    std::string out = Capture(
        [](ModuleTest* t) {
            t->StartMatch();
            // A nonzero argument keeps the controllers for the restart; only the call with 0 lets
            // Done run.
            Ai::EndActionChooser(1);  // the same match is set up again
            t->StartMatch(1);
            Ai::OnFrameStart();
            Ai::EndActionChooser(0);
        },
        this);
    EXPECT_EQ(Count(out, "ZELAC2Config::GetInstance"), 2);
    // The count of three is the number of "at" lines in kScript.
    EXPECT_EQ(Count(out, "ac: Init: side 0 knowledge Ai/Ac/Knowledge/ackn0001.ack2 (scripted, 3 actions)"), 1);
    EXPECT_EQ(Count(out, "ac: Init: side 1 knowledge Ai/Ac/Knowledge/ackn0002.ack2 (drive nothing, 0 actions)"), 1);
    EXPECT_EQ(Count(out, "ac: Done"), 1);
    // The controllers lived on across the restart.
    EXPECT_EQ(Count(out, "frame start 1"), 2);
    // The frame run after the restart comes before Done, so the first end call can't have shut the
    // controllers down.
    EXPECT_LT(out.find("frame start 1"), out.find("ac: Done"));
    // The knowledge buffers went right after Init.
    EXPECT_FALSE(m_knowledge.IsLoaded(0));
    EXPECT_FALSE(Ai::Ac::InstanceExists(0));
}

TEST_F(ModuleTest, FrameCallsForBothSidesWhileLoadedAndNotHeld) {
    MountDisc(kScript, "");  // the away file is missing: the side still has a controller
    StartMatch();
    std::string out = Capture(
        [](ModuleTest*) {
            Ai::OnFrameStart();
            Ai::OnFrameEnd();
            Ai::HoldChooserFrames(true);  // the AI is paused
            Ai::OnFrameStart();
            Ai::OnFrameEnd();
            Ai::HoldChooserFrames(false);
            Ai::OnFrameStart();
        },
        this);
    // Two of the three frame starts are not held, and each reaches both sides: four lines. One of
    // the two frame ends is held, which leaves two.
    EXPECT_EQ(Count(out, "frame start"), 4);
    EXPECT_EQ(Count(out, "frame end"), 2);
    // Fixes the order of calls: side 0 is started completely before side 1 is looked up, and each
    // side is checked for existence before its controller is fetched.
    EXPECT_NE(out.find("ac: side 0 frame start 1\nac: InstanceExists(1): 1\nac: ZELAC2ControlZv::GetInstance(1)\n"
                       "ac: side 1 frame start 1\n"),
              std::string::npos)
        << out;
    // The held frame isn't counted, so the third call is frame 2.
    EXPECT_NE(out.find("side 1 frame start 2"), std::string::npos);
    // The controllers are ended while their module is still there; only then is it unloaded.
    Ai::EndActionChooser(0);
    DllManager::UnloadDll(DllManager::kAc);
    out = Capture([](ModuleTest*) { Ai::OnFrameStart(); }, this);
    EXPECT_EQ(out, "");  // not loaded: nothing is called
}

TEST_F(ModuleTest, ScriptedSideGetsItsActionsFrameByFrame) {
    MountDisc("mode idle\n", kScript);
    StartMatch();
    m_home = std::make_unique<FakeSide>(0, false, 11);
    m_away = std::make_unique<FakeSide>(1, false, 11);
    m_away->MakeRecord();
    Ai::ChosenActionRecord& r = *m_away->m_record;

    gLogLevel = kLogQuiet;
    Frame();  // frame 1: nothing due
    EXPECT_EQ(r.GetKind(), 1);
    // Kind 1 alone doesn't say whether anything was chosen. The flag does: 1 when no action came,
    // 0 when the script itself asked for kind 1.
    EXPECT_EQ(r.GetNoActionFlag(), 1);
    Frame();  // frame 2: an idle action asking for speed 100
    EXPECT_EQ(r.GetKind(), 1);
    EXPECT_EQ(r.GetNoActionFlag(), 0);
    EXPECT_FLOAT_EQ(r.GetSpeedFactor(), 0.65f);
    Frame();  // frame 3: the pass
    EXPECT_EQ(r.GetKind(), 5);
    EXPECT_FLOAT_EQ(r.GetSpeedFactor(), 1.0f);
    // Strength and direction are fixed point with 4096 as one, so 2048 is a half.
    EXPECT_NEAR(r.GetStrength(), 0.5f, 1e-5f);
    EXPECT_EQ(r.GetInfo().Word(Info::kOption), 0x1234);
    // Direction (x, y, -z), normalised.
    EXPECT_NEAR(r.GetDirection().x, 0.70710678f, 1e-6f);
    EXPECT_NEAR(r.GetDirection().z, -0.70710678f, 1e-6f);
    EXPECT_EQ(r.GetDirection().w, 1.0f);
    EXPECT_EQ(r.GetTargetPlayer(), m_away->GetPlayer(3));
    EXPECT_EQ(r.GetTargetPosition().x, 2.0f);
    EXPECT_EQ(r.GetTargetPosition().z, 1.0f);
    EXPECT_EQ(r.GetTargetPosition().w, 1.0f);
    // While the pass runs nothing new is asked for.
    std::string out = Capture([](ModuleTest* t) { t->Frame(); }, this);
    // The script still has kind 9 due since frame 3. The running kind 5 holds it back, and the
    // module is only told the actor type.
    EXPECT_EQ(Count(out, "GetAction"), 0);
    EXPECT_EQ(Count(out, "side 1 UpdateActorType(1, no action 0)"), 1);
    EXPECT_EQ(r.GetKind(), 5);
    // A touch by the side's own player keeps it; an opponent's resets it.
    r.OnBallTouched(m_away->OwnCharacter());
    EXPECT_EQ(r.GetKind(), 5);
    // Null isn't the side's own character, so this counts as the opponents' touch and frees the
    // record for the waiting action.
    r.OnBallTouched(nullptr);
    EXPECT_EQ(r.GetKind(), 1);
    Frame();
    EXPECT_EQ(r.GetKind(), 9);
    // Kind 9 was the script's last action, and with no touch or reset the record keeps it.
    Frame();
    EXPECT_EQ(r.GetKind(), 9);
    // The human-free home side has no record and the idle module never acts for it.
    EXPECT_EQ(m_home->m_record, nullptr);
}

TEST_F(ModuleTest, TheSameScriptGivesTheSameRecordsEveryRun) {
    MountDisc(kScript, kScript);
    std::vector<std::vector<int32_t>> runs;
    for (int run = 0; run < 2; ++run) {
        // Starts afresh in each run, matched by the real end at the bottom of the loop, so the
        // second run gets new controllers and counts its frames from 1 again.
        StartMatch();
        m_home = std::make_unique<FakeSide>(0, false, 4);
        m_away = std::make_unique<FakeSide>(1, false, 4);
        m_home->MakeRecord();
        m_away->MakeRecord();
        std::vector<int32_t> trace;
        for (int frame = 0; frame < 8; ++frame) {
            Frame();
            // Falls in the sixth frame, after its actions are applied, so that frame is recorded
            // as reset and the next one takes kind 9.
            if (frame == 5) m_home->m_record->Reset();
            for (FakeSide* s : {m_home.get(), m_away.get()}) {
                const Ai::ChosenActionRecord& r = *s->m_record;
                trace.push_back(r.GetKind());
                trace.push_back(static_cast<int32_t>(r.GetSpeedFactor() * 100));
                trace.push_back(r.GetInfo().Word(Info::kTarget));
                // Stored as a flag because the sides are allocated anew for each run and the
                // pointers could differ between equal runs.
                trace.push_back(r.GetTargetPlayer() != nullptr);
            }
        }
        runs.push_back(trace);
        Ai::EndActionChooser(0);
    }
    EXPECT_EQ(runs[0], runs[1]);
    // Each frame adds four values per side, eight in all, so this index is the home side's kind in
    // the last frame.
    EXPECT_EQ(runs[0][runs[0].size() - 8], 9);  // the home side took its held action after the reset
}

TEST_F(ModuleTest, HumanOrIdleOrUninterestedSidesAreNeverAsked) {
    MountDisc(kScript, "mode idle\n");
    StartMatch();
    // Its file is the full script, so only the human controller keeps it from being asked.
    m_home = std::make_unique<FakeSide>(0, true, 11);  // a human plays it
    m_home->MakeRecord();
    m_away = std::make_unique<FakeSide>(1, false, 11);
    m_away->MakeRecord();
    std::string out = Capture(
        [](ModuleTest* t) {
            for (int i = 0; i < 4; ++i) t->Frame();
        },
        this);
    EXPECT_EQ(Count(out, "side 0 UpdateActorType"), 0);
    EXPECT_EQ(Count(out, "side 0 IsActing"), 0);
    EXPECT_EQ(Count(out, "side 1 IsActing: 0"), 4);  // idle: asked whether it acts, nothing more
    EXPECT_EQ(Count(out, "side 1 UpdateActorType"), 0);
    EXPECT_EQ(m_home->m_record->GetKind(), 1);
    // Neither in possession nor a receiver: not even the controller is asked for.
    m_home->m_human = false;
    m_home->m_wants = false;
    out = Capture([](ModuleTest* t) { t->Frame(); }, this);
    EXPECT_EQ(Count(out, "GetInstance(0)"), 2);  // the frame start and end only
}

// Until teams exist: a side keeps a record only while the module's
// controller for it acts and no human plays it.
TEST_F(ModuleTest, StandInSidesHoldARecordOnlyForADrivenComputerSide) {
    // Both sides have the same script, so the human flag alone separates them.
    MountDisc(kScript, kScript);
    Ai::StandInTeamSide before(1, false);
    before.RefreshChosenActionRecord();  // the module has no controller yet
    EXPECT_EQ(before.GetChosenActionRecord(), nullptr);
    StartMatch();
    Ai::StandInTeamSide human(0, true), computer(1, false);
    human.RefreshChosenActionRecord();
    computer.RefreshChosenActionRecord();
    EXPECT_EQ(human.GetChosenActionRecord(), nullptr);
    ASSERT_NE(computer.GetChosenActionRecord(), nullptr);
    EXPECT_EQ(computer.GetChosenActionRecord()->GetKind(), 1);
    Ai::EndActionChooser(0);
    // Refreshing also takes a record away, so a side must be refreshed after the chooser ends or
    // it goes on holding one.
    computer.RefreshChosenActionRecord();  // the controller has gone
    EXPECT_EQ(computer.GetChosenActionRecord(), nullptr);
}

TEST_F(ModuleTest, BadKnowledgeIsReportedAndDrivesNothing) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"mode scripted\nat 4 kind 5 target 16 0 0\n", "ackn0001.ack2 line 2: target INDEX X Z"},
        {"mode sometimes\n", "ackn0001.ack2 line 1: mode is idle, scripted or heuristic"},
        {"mode heuristic\nweight loss\n", "ackn0001.ack2 line 2: weight NAME VALUE"},
        {"mode heuristic\nweight speed 2\n", "ackn0001.ack2 line 2: weight NAME VALUE"},
        {"mode heuristic\nweight loss 1.5x\n", "ackn0001.ack2 line 2: weight NAME VALUE"},
        {"at 1 kind 5\n", "ackn0001.ack2 line 1: an action before the mode"},
        {"# nothing\n", "ackn0001.ack2 line 1: no mode line"},
        {"mode scripted\nat 4 speed 3\n", "ackn0001.ack2 line 2: an action needs its kind"},
        {"mode scripted\nat 9 kind 1\nat 4 kind 1\n", "line 3: actions go in frame order"},
        {"mode scripted\nat 1 kind 1 word 6 1\n", "line 2: word OFFSET N"},
    };
    // Loads the module once for the whole table. Each case then mounts a disc of its own with a
    // different file 1.
    MountDisc("", "");
    for (const auto& c : cases) {
        ScratchDisc disc;
        disc.Add("dll/ac.rel", ModuleBytes());
        disc.Add("dll/ac.rel.md5", ModuleDigest());
        disc.Add(Ai::AcKnowledge::kMapPath, MapBytes({0x00050001}));
        disc.Add(Name(1), Text(c.text));
        disc.Mount();
        Ai::AcKnowledge knowledge;
        knowledge.LoadKnowledgeMap(5, 6);
        // The reports come out at the ordinary info level, so the chooser's trace isn't needed and
        // Capture isn't used.
        gLogLevel = kLogInfo;
        testing::internal::CaptureStdout();
        Ai::StartActionChooser(knowledge, 0);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.message), std::string::npos) << c.text << out;
        EXPECT_NE(out.find("the side drives nothing"), std::string::npos) << out;
        // The controller exists even after bad knowledge; it just doesn't act.
        EXPECT_EQ(Ai::Ac::IsActing(Ai::Ac::GetInstance(0)), 0) << c.text;
        // A real end, so that the next case runs Init again and reads its own text.
        Ai::EndActionChooser(0);
        gLogLevel = kLogQuiet;
    }
}

// ---------------------------------------------------------------------------
// The record on its own (the target's position goes through the module).

class RecordTest : public ModuleTest {
public:
    // Loads the module but starts no match: there are no controllers, and the tests hand actions
    // to the away side's record themselves.
    void SetUp() override {
        ModuleTest::SetUp();
        MountDisc("mode idle\n", "mode idle\n");
        gLogLevel = kLogQuiet;
        m_away = std::make_unique<FakeSide>(1, false, 4);
        m_away->MakeRecord();
    }
    // Fills in the defaults first, so the words not set here hold the program's values. A target
    // of -1 means none.
    static Info Action(int32_t kind, int32_t speed = 0, int32_t target = -1) {
        Info info;
        Ai::FillDefaultActionInfo(info);
        info.SetWord(Info::kKind, kind);
        info.SetWord(Info::kSpeed, speed);
        info.SetWord(Info::kTarget, target);
        return info;
    }
};

TEST_F(RecordTest, PackedTargets) {
    // The player index takes bits 0 to 3, x bits 4 to 17 and z bits 18 to 31, the last two signed.
    // Player 3 at (2, 2) is 3 + 32 + 524288 = 524323.
    const int32_t packed322 = 3 | (2 << 4) | (2 << 18);
    EXPECT_EQ(Ai::ChosenActionRecord::TargetIndex(packed322), 3);
    EXPECT_EQ(Ai::ChosenActionRecord::TargetX(packed322), 2);
    EXPECT_EQ(Ai::ChosenActionRecord::TargetZ(packed322), 2);
    EXPECT_EQ(Ai::ChosenActionRecord::TargetX(0x3FFF << 4), -1);
    // Only the sign bit of the 14-bit field is set, giving its lowest value. The shift is done
    // unsigned because the result doesn't fit a positive int.
    EXPECT_EQ(Ai::ChosenActionRecord::TargetZ(static_cast<int32_t>(0x2000u << 18)), -8192);

    // A target word of -1 would unpack to index 15 and x and z of -1, but it is taken as no
    // target, so the place stays unset.
    const struct {
        const char* name;
        int32_t kind, target;
        int player;  // -1 none
        float x, z;
    } cases[] = {
        {"player 3 at (2, 2) eighths", 5, packed322, 3, 0.25f, -0.25f},
        {"x of 0x3FFF is -1", 5, 1 | (0x3FFF << 4), 1, -0.125f, 0.0f},
        // Past the side's four players: no player, the place still holds.
        {"index beyond the list", 5, 9 | (8 << 4), -1, 1.0f, 0.0f},
        {"no target", 5, -1, -1, Ai::ChosenActionRecord::kUnset, Ai::ChosenActionRecord::kUnset},
        {"a cross aims at no player", 63, packed322, -1, Ai::ChosenActionRecord::kUnset,
         Ai::ChosenActionRecord::kUnset},
    };
    for (const auto& c : cases) {
        Ai::ChosenActionRecord& r = *m_away->m_record;
        // Clears the player and place of the case before, which could otherwise pass for this
        // one's result.
        r.Reset();
        r.Apply(Action(c.kind, 0, c.target));
        EXPECT_EQ(r.GetTargetPlayer(), c.player < 0 ? nullptr : m_away->GetPlayer(c.player)) << c.name;
        // Exact comparison holds because eighths of a metre have exact float values.
        EXPECT_EQ(r.GetTargetPosition().x, c.x) << c.name;
        EXPECT_EQ(r.GetTargetPosition().z, c.z) << c.name;
    }
}

TEST_F(RecordTest, SpeedBandsAndHeldKinds) {
    Ai::ChosenActionRecord& r = *m_away->m_record;
    // Speed is a band, not a scale: zero or less stands still, 1 to 100 gives 0.65 and anything
    // above gives 1.
    const struct {
        int32_t speed;
        float factor;
    } bands[] = {{-3, 0.0f}, {0, 0.0f}, {1, 0.65f}, {100, 0.65f}, {101, 1.0f}};
    for (const auto& b : bands) {
        r.Apply(Action(1, b.speed));
        EXPECT_EQ(r.GetSpeedFactor(), b.factor) << b.speed;
        EXPECT_EQ(r.GetKind(), 1);
    }
    // Once one of these kinds is in the record, later actions can't replace it, not even kind 1;
    // only a reset lets go.
    for (int held : {9, 59, 60}) {
        r.Apply(Action(held));
        for (int kind : {5, 20, 62, 1}) r.Apply(Action(kind, 101));
        EXPECT_EQ(r.GetKind(), held);
        EXPECT_EQ(r.GetSpeedFactor(), 1.0f);  // the copied words still come through
        r.Reset();
        EXPECT_EQ(r.GetKind(), 1);
        EXPECT_EQ(r.GetInfo().Word(Info::kTarget), -1);
    }
    // A new record: idle, the program's defaults.
    Ai::ChosenActionRecord fresh(m_away.get());
    EXPECT_EQ(fresh.GetKind(), 1);
    EXPECT_EQ(fresh.GetInfo().Word(Info::kUnread68), 6);
    EXPECT_EQ(fresh.GetTargetPosition().x, Ai::ChosenActionRecord::kUnset);
}

using ActionChooserDeathTest = ModuleTest;

TEST_F(ActionChooserDeathTest, OperationsNeedTheModuleLoaded) {
    // No disc is mounted here, so the module was never loaded. An operation then ends the program
    // with code 1 and names its symbol; the death test runs it in a separate process.
    EXPECT_EXIT(Ai::Ac::Init(), testing::ExitedWithCode(1),
                "ac: _ZN15ZELAC2ControlZv4InitEv called while the module is not loaded");
    // The two lookups answer "nothing there" instead of exiting, so callers can ask before they
    // know whether the module is loaded.
    EXPECT_FALSE(Ai::Ac::InstanceExists(0));
    EXPECT_EQ(Ai::Ac::GetInstance(1), nullptr);
}

}  // namespace
