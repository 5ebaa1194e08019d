// The match commentary: the phrase-bank tool, the speech director, the
// commentary module on the sample disc, the match queries and the triggers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "ai/ballplay/BallPlayEvents.h"
#include "ai/framework/MatchEvents.h"
#include "ai/teamplay/TackleEvent.h"
#include "camera/CutsceneManager.h"
#include "core/EventManager.h"
#include "data/MatchData.h"
#include "manage/match/MatchAdmin.h"
#include "manage/match/MatchManager.h"
#include "manage/season/SeasonAdmin.h"
#include "platform/SoundBank.h"
#include "platform/SoundDriverHost.h"
#include "render/View.h"
#include "scene/crowd/CrowdManager.h"
#include "scene/crowd/CrowdAi.h"
#include "sound/SoundEvent.h"
#include "sound/SoundInterface.h"
#include "sound/SoundModule.h"
#include "sound/StreamPolicies.h"
#include "sound/commentary/Commentary.h"
#include "sound/commentary/CommentaryDirector.h"
#include "sound/commentary/CommentaryModule.h"
#include "sound/commentary/CommentaryTriggers.h"
#include "tests/common/CompiledDocument.h"
#include "tests/common/SampleDisc.h"
#include "tests/common/TestPaths.h"
#include "tests/data/StatsWorldFixture.h"
#include "tools/mkcommentary/CommentaryMaker.h"

namespace commentary_test {

using Asked = CommentaryDirector::Asked;
using Asks = std::vector<Asked>;

// Every event type the commentary hears takes its id before the first test
// (a type first seen after the event manager is opened again would share an
// id with an older one).
const bool kEventIds = [] {
    EventManager& e = EventManager::ms_instance;
    e.IdOf<Sound::Event>();
    e.IdOf<Sound::LostStreamChannel>();
    e.IdOf<BallKickedEvent>();
    e.IdOf<PlayerStrikeEvent>();
    e.IdOf<RefereeIncidentEvent>();
    e.IdOf<BallControlEvent>();
    e.IdOf<ShotEvent>();
    e.IdOf<MatchPhaseEvent>();
    e.IdOf<CutsceneEvent>();
    e.IdOf<SpecialMoveEvent>();
    e.IdOf<TackleEvent>();
    e.IdOf<SubstitutionEvent>();
    e.IdOf<KeeperActionEvent>();
    e.IdOf<SquadChangeEvent>();
    e.IdOf<AttackKindEvent>();
    return true;
}();

// Speaks every text as its length in bytes 1, 2, 3...: a bank whose bytes
// a test can write down.
class CountingVoice : public mkcommentary::Voice {
public:
    bool Speak(const std::string& text, std::vector<int8_t>* out, std::string*) override {
        out->clear();
        for (size_t i = 0; i < text.size() % 5 + 1; ++i) out->push_back(static_cast<int8_t>(i + 1));
        return true;
    }
    std::string Version() override { return "counting"; }
};

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24;
}

TEST(CommentaryTool, PhraseListsAreCheckedLineByLine) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"- hello\n", "1: a phrase outside a list"},
        {"list 0 1\n", "1: want list NUMBER KIND (1..2000, 0..4)"},
        {"list 3 5\n", "1: want list NUMBER KIND (1..2000, 0..4)"},
        {"list 3 1\n- @x hi\n", "2: want - @ID TEXT"},
        {"list 3 1\n- -dash\n", "2: a phrase wants a text that does not start with '-'"},
        {"list 3 1\nlist 3 0\n", "list 3 given twice"},
        {"list 3 1\n- @7 a\nlist 4 1\n- @7 b\n", "phrase id 7 used twice"},
        {"list 3 1\n- a\ngroup 3 9\n", "3: group names list 9, which is not given"},
        {"shout 3\n", "1: unknown statement \"shout\""},
        {"team 12\n", "1: want team ID NAME"},
        {"names 5-3\n", "1: want names TEAM|FIRST-LAST ..."},
        {"teams 160 3 Go on\n", "1: want teams NUMBER KIND TEMPLATE with {team}"},
        {"teams 3 3 {team}\nlist 3 1\n", "list 3 given twice"},
        {"scores big\n", "1: want scores small, large or named"},
        {"voice -v\n", "1: want voice NAME (letters, digits and dashes)"},
        {"voice fr fr\n", "1: want voice NAME (letters, digits and dashes)"},
        {"words\n", "1: want words W0 W1 ..."},
        {"say score {h} zu\n", "1: say score wants {a} in its text"},
        {"say draw zu\n", "1: say draw wants {n} in its text"},
        {"say against gegen\n", "1: say against wants {team} in its text"},
        {"say hello there\n", "1: want say nil|score|draw|nildraw|against TEXT"},
        {"say nil\n", "1: want say nil|score|draw|nildraw|against TEXT"},
        // A saying ends the list before it, wherever it stands.
        {"list 3 1\nvoice de\n- hallo\n", "3: a phrase outside a list"},
    };
    for (const auto& c : cases) {
        mkcommentary::PhraseText text;
        std::string error;
        EXPECT_FALSE(mkcommentary::ParsePhraseText(c.text, &text, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

// A tiny bank to the byte, and its document read back by the director.
TEST(CommentaryTool, ATinyBankAndItsDocumentRoundTrip) {
    mkcommentary::PhraseText text;
    std::string error;
    ASSERT_TRUE(mkcommentary::ParsePhraseText("list 5 1\n- Goal!\n- @77 Over the bar\n"
                                              "numbers 9 3 2 3 number {n}\n"
                                              "group 5\nteam 12 Rovers\nplayer 301 Smithson\n",
                                              &text, &error))
        << error;
    CountingVoice voice;
    mkcommentary::Made made;
    ASSERT_TRUE(mkcommentary::MakeCommentary(text, "english", "TINY.BNK", voice, &made, &error)) << error;
    // Header, 7 directory entries, then a 16-byte-aligned block a text:
    // "Goal!" speaks 1 sample, "Over the bar" 3, "number two" 1, "number
    // three" 3, then the team's name (said in three kinds), "against" it and
    // the player's name (both forms) as their lengths. A text said twice is
    // stored once.
    ASSERT_GE(made.bank.size(), 16u + 7u * 32u);
    EXPECT_EQ(std::string(made.bank.begin(), made.bank.begin() + 4), "SBNK");
    EXPECT_EQ(Le32(made.bank, 8), made.bank.size());
    const uint32_t first = 16 + 7 * 32;
    EXPECT_EQ(Le32(made.bank, 16 + 24), first);
    EXPECT_EQ(Le32(made.bank, 16 + 28), 16u + 1u);
    const std::vector<uint8_t> block(made.bank.begin() + first, made.bank.begin() + first + 17);
    const std::vector<uint8_t> expected = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(block, expected);
    const uint32_t second = Le32(made.bank, 16 + 32 + 24);
    EXPECT_EQ(second, first + 32u);
    EXPECT_EQ(made.bank[second + 16 + 2], 3);

    test::Document doc(made.document, "sound/englishCommentary.xml");
    CommentaryDirector& d = CommentaryDirector::GetInstance();
    d.Load(doc.Root(), "sound/englishCommentary.xml");
    ASSERT_EQ(d.GetPhraseCount(), 10);
    EXPECT_EQ(d.Phrase(0).id, mkcommentary::kFirstFreeId);
    EXPECT_EQ(d.Phrase(1).id, 77);
    // Phrase i lies in block kBlock[i].
    const int kBlock[10] = {0, 1, 2, 3, 4, 4, 4, 5, 6, 6};
    for (int i = 0; i < d.GetPhraseCount(); ++i) {
        EXPECT_EQ(d.Phrase(i).offset, Le32(made.bank, 16 + 32 * kBlock[i] + 24)) << i;
        EXPECT_EQ(d.Phrase(i).size, Le32(made.bank, 16 + 32 * kBlock[i] + 28)) << i;
    }
    ASSERT_NE(d.GetList(5), nullptr);
    EXPECT_EQ(d.GetList(5)->Count(), 2);
    EXPECT_EQ(d.GetList(5)->Kind(), 1);
    EXPECT_EQ(d.GetList(9)->Kind(), 3);
    EXPECT_EQ(d.GetList(9)->first, 2);
    EXPECT_EQ(d.GetList(6), nullptr);
    ASSERT_EQ(d.GetGroupCount(), 1);
    EXPECT_EQ(d.Group(0).phrases.size(), 2u);
    const int16_t players[] = {301, -1};
    d.SetNames(1, 12, players, 2);
    ASSERT_NE(d.TeamName(1, 3), nullptr);
    EXPECT_EQ(d.TeamName(1, 3), &d.Phrase(7));
    EXPECT_EQ(d.PlayerName(1, 0).forms[1], &d.Phrase(9));
    EXPECT_EQ(d.TeamName(0, 0), nullptr);
    d.Clear();
}

// Speaks nothing and remembers every text it was given.
class ListeningVoice : public mkcommentary::Voice {
public:
    bool Speak(const std::string& text, std::vector<int8_t>* out, std::string*) override {
        heard.push_back(text);
        out->assign(1, 1);
        return true;
    }
    std::string Version() override { return "listening"; }
    std::vector<std::string> heard;
};

// A language says the numbers, scorelines and a team's "against" form in
// its own words, wherever its sayings stand in the text; a number past its
// words is written in digits for the voice; a text without sayings is
// English.
TEST(CommentaryTool, ALanguageSaysItsOwnNumbersAndScores) {
    const struct {
        const char* sayings;
        const char* voice;
        std::vector<std::string> said;
    } cases[] = {
        {"words null eins zwei drei vier fünf\nsay nil null\nsay score {h} zu {a}\nsay draw {n} zu {n}\n"
         "say nildraw null zu null\nsay against gegen {team}\nvoice de\n",
         "de",
         {"Nummer eins", "Nummer 7", "null zu null", "zwei zu zwei", "zwei zu eins", "null zu fünf",
          "drei zu eins", "gegen Rovers", "null.", "fünf"}},
        {"",
         "en-gb",
         {"Nummer one", "Nummer seven", "nil nil", "two all", "two one", "nil five", "three one", "against Rovers",
          "nil.", "five"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.voice);
        mkcommentary::PhraseText text;
        std::string error;
        // The numbers and scores come before the sayings that word them.
        ASSERT_TRUE(mkcommentary::ParsePhraseText(std::string("numbers 279 3 1 7 Nummer {n}\nscores small\n"
                                                              "scores named\nteam 12 Rovers\n") +
                                                      c.sayings,
                                                  &text, &error))
            << error;
        EXPECT_EQ(text.sayings.voice, c.voice);
        ListeningVoice voice;
        mkcommentary::Made made;
        ASSERT_TRUE(mkcommentary::MakeCommentary(text, "test", "TEST.BNK", voice, &made, &error)) << error;
        for (const std::string& phrase : c.said)
            EXPECT_NE(std::find(voice.heard.begin(), voice.heard.end(), phrase), voice.heard.end()) << phrase;
    }
}

// Names given a voice of their own: that voice says only the names, the
// language's voice the words around them, and a phrase that names a team
// is its words, a short gap and the name.
TEST(CommentaryTool, NamesCanHaveAVoiceOfTheirOwn) {
    mkcommentary::PhraseText text;
    std::string error;
    ASSERT_TRUE(mkcommentary::ParsePhraseText("namevoice en-gb\nteams 160 3 {team} が リード\nteam 12 Rovers\n"
                                              "player 301 Smithson\n",
                                              &text, &error))
        << error;
    EXPECT_EQ(text.sayings.nameVoice, "en-gb");
    ListeningVoice voice, names;
    mkcommentary::Made made;
    ASSERT_TRUE(mkcommentary::MakeCommentary(text, "japanese", "J.BNK", voice, &made, &error, &names)) << error;
    EXPECT_EQ(voice.heard, (std::vector<std::string>{"が リード", "against"}));
    EXPECT_EQ(names.heard, (std::vector<std::string>{"Rovers", "Smithson"}));
    // The team list's phrase is the first block: the words (one sample),
    // the gap, the name (one sample).
    const uint32_t size = Le32(made.bank, 16 + 28);
    EXPECT_EQ(size, 16u + 2u + static_cast<uint32_t>(mkcommentary::kBankRate * 0.08));
}

// A batch of phrases parts at its long breaks only: a phrase's own short
// pause stays inside it, and the quiet before the first phrase and after
// the last makes no part.
TEST(CommentaryTool, ABatchPartsAtItsBreaks) {
    constexpr int kRate = 1000;
    std::vector<int16_t> samples;
    auto add = [&](double seconds, int16_t level) {
        for (int i = 0; i < int(seconds * kRate); ++i) samples.push_back(i % 2 ? level : int16_t(-level));
    };
    add(0.3, 0);     // the lead-in
    add(0.5, 5000);  // the first phrase: a word, a short pause, a word
    add(0.4, 100);
    add(0.5, 5000);
    add(2.0, 0);     // a break
    add(0.2, 5000);  // the second phrase
    add(2.0, 10);    // a break, then the end
    const std::vector<std::vector<int16_t>> parts = mkcommentary::PartAtBreaks(samples, kRate);
    ASSERT_EQ(parts.size(), 2u);
    // The first part ends, and the second begins, in the middle of the break.
    EXPECT_EQ(parts[0].size(), size_t(300 + 500 + 400 + 500 + 1000));
    EXPECT_EQ(parts[1].size(), samples.size() - parts[0].size());
    EXPECT_TRUE(mkcommentary::PartAtBreaks(std::vector<int16_t>(5000, 0), kRate).empty());
}

// The names of a generated world's teams and squads, the lists that name
// teams in the name table's order, and the goals said after a team's name.
TEST(CommentaryTool, NamesComeFromTheStatsDatabase) {
    MemoryFileSource files;
    files.files = GenerateSmallWorld();
    mkcommentary::PhraseText text;
    std::string error;
    ASSERT_TRUE(mkcommentary::ParsePhraseText("names 1 0-1\nteams 160 3 Up {team}!\nscores named\n", &text, &error))
        << error;
    ASSERT_TRUE(mkcommentary::AddNamesFromStats(files, &text, &error)) << error;
    ASSERT_EQ(text.teams.size(), 2u);
    EXPECT_EQ(text.teams[0].id, 1);
    EXPECT_EQ(text.teams[0].name, "Second City");
    EXPECT_EQ(text.teams[1].name, "Test Athletic");
    // Each squad player once, by his surname.
    LoadedWorld world;
    world.source.files = files.files;
    world.db->SetFileSource(&world.source);
    world.db->SelectDataSet(0, 1);
    world.db->LoadDataForOutgame();
    const TeamStats second = world.db->GetTeamStats(1);
    size_t squad = 0;
    for (int16_t id : second.squad) squad += id >= 0;
    ASSERT_GE(text.players.size(), squad);
    EXPECT_EQ(text.players[0].id, second.squad[0]);
    EXPECT_EQ(text.players[0].name, world.db->GetPlayerSurname(second.squad[0]).Ascii());
    EXPECT_NE(mkcommentary::NamesAsText(text).find("team 1 Second City\nteam 0 Test Athletic\nplayer "),
              std::string::npos);

    CountingVoice voice;
    mkcommentary::Made made;
    ASSERT_TRUE(mkcommentary::MakeCommentary(text, "english", "NAMES.BNK", voice, &made, &error)) << error;
    test::Document doc(made.document, "sound/englishCommentary.xml");
    CommentaryDirector& d = CommentaryDirector::GetInstance();
    d.Load(doc.Root(), "sound/englishCommentary.xml");
    const int16_t players[] = {second.squad[0], -1};
    d.SetNames(0, 0, players, 2);
    d.SetNames(1, 1, players, 2);
    EXPECT_EQ(d.GetTeamNameIndex(0), 1);
    EXPECT_EQ(d.GetTeamNameIndex(1), 0);
    ASSERT_NE(d.GetList(160), nullptr);
    EXPECT_EQ(d.GetList(160)->Count(), 2);
    ASSERT_NE(d.PlayerName(0, 0).forms[0], nullptr);
    // Both forms of a name, and the three plain kinds of a team's, are one
    // recording.
    EXPECT_EQ(d.PlayerName(0, 0).forms[0]->offset, d.PlayerName(0, 0).forms[1]->offset);
    EXPECT_EQ(d.TeamName(0, 0)->offset, d.TeamName(0, 2)->offset);
    EXPECT_NE(d.TeamName(0, 0)->offset, d.TeamName(0, 3)->offset);
    // Away goals: index g at full time, 80 - g at half time.
    ASSERT_NE(d.GetList(523), nullptr);
    ASSERT_EQ(d.GetList(523)->Count(), 81);
    const int away = d.GetList(523)->first;
    EXPECT_EQ(d.Phrase(away + 79).offset, d.Phrase(away + 1).offset);
    EXPECT_EQ(d.GetList(522)->Count(), 11);
    d.Clear();

    // A team the database does not hold is named in the refusal.
    mkcommentary::PhraseText missing;
    ASSERT_TRUE(mkcommentary::ParsePhraseText("names 900\n", &missing, &error));
    EXPECT_FALSE(mkcommentary::AddNamesFromStats(files, &missing, &error));
    EXPECT_NE(error.find("no team 900"), std::string::npos) << error;
}

TEST(CommentaryTool, TheSynthesisersWavIsReadToItsEndAndResampled) {
    // A WAV as the synthesiser writes it to a pipe: its sizes unknown.
    std::vector<uint8_t> wav = {'R', 'I', 'F', 'F', 0x24, 0xF0, 0xFF, 0x7F, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                16, 0, 0, 0, 1, 0, 1, 0, 0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 16, 0,
                                'd', 'a', 't', 'a', 0x00, 0xF0, 0xFF, 0x7F};
    for (int i = 0; i < 22050; ++i) {
        const int16_t v = static_cast<int16_t>(i % 50 < 25 ? 8000 : -8000);
        wav.push_back(static_cast<uint8_t>(v & 0xFF));
        wav.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    }
    std::vector<int16_t> samples;
    int rate = 0;
    std::string error;
    ASSERT_TRUE(mkcommentary::ReadWav(wav, &samples, &rate, &error)) << error;
    EXPECT_EQ(rate, 22050);
    EXPECT_EQ(samples.size(), 22050u);
    const std::vector<int8_t> out = mkcommentary::ToBankSamples(samples, rate);
    // One second at the bank's 12,595.2 samples a second, peak 110.
    EXPECT_NEAR(static_cast<double>(out.size()), 12595.0, 2.0);
    int peak = 0;
    for (int8_t v : out) peak = std::max(peak, std::abs(int(v)));
    EXPECT_EQ(peak, 110);
    wav[20] = 3;  // not PCM
    EXPECT_FALSE(mkcommentary::ReadWav(wav, &samples, &rate, &error));
}

// ---- The director ----

float gNow = 0.0f;
float Now() { return gNow; }

class Director : public ::testing::Test {
protected:
    void SetUp() override {
        d.Clear();
        d.SetClock(&Now);
        gNow = 10.0f;
        d.Seed(7);
    }
    void TearDown() override {
        d.SetClock(nullptr);
        d.Clear();
    }
    int Next() {
        const CommentaryPhrase* p = d.NextSpeech();
        return p ? p->id : -1;
    }
    CommentaryDirector& d = CommentaryDirector::GetInstance();
};

TEST_F(Director, StaleRequestsGoWithTheirSentences) {
    d.AddList(1, 0, {10});
    d.AddList(2, 0, {20});
    d.AddList(3, 0, {30});
    // Two expiring requests: the first goes stale as the second waits.
    d.Say(1, -1, 1);
    d.Say(2, -1, 1);
    EXPECT_EQ(Next(), 20);
    EXPECT_EQ(Next(), -1);
    // A 2-second request taken 2.5 seconds later goes, with the sentence it
    // starts; what follows the sentence is spoken.
    d.SetMode(0, 2.0f);
    d.StartSentence();
    d.Say(1, -1, 0);
    d.Say(2, -1, 0);
    d.EndSentences();
    d.Say(3, -1, 0);
    gNow += 2.5f;
    EXPECT_EQ(Next(), 30);
    EXPECT_EQ(d.GetQueue().count, 0);
}

TEST_F(Director, BlocksAndListKinds) {
    d.AddList(1, 1, {11, 12, 13});
    d.AddList(2, 4, {21, 22});
    d.AddList(3, 3, {31});
    // Kind 1 with three phrases: the one said rests for five choices.
    d.Say(1, -1, 0);
    const int first = Next();
    int at = d.FindInList(1, first);
    ASSERT_GE(at, 0);
    EXPECT_EQ(d.Phrase(at).repeatBlock, 5);
    d.Say(1, -1, 0);
    d.Say(1, -1, 0);
    const int second = Next(), third = Next();
    EXPECT_NE(second, first);
    EXPECT_NE(third, first);
    EXPECT_NE(third, second);
    // All three rest: a choice finds nothing and lowers every block.
    EXPECT_FALSE(d.IsListAvailable(1));
    const uint16_t before = d.Phrase(at).repeatBlock;
    d.Say(1, -1, 0);
    EXPECT_EQ(Next(), -1);
    EXPECT_EQ(d.Phrase(at).repeatBlock, before - 1);
    // Kind 4 speaks all the same; kind 3 never rests.
    for (int i = 0; i < 4; ++i) {
        d.Say(2, -1, 0);
        EXPECT_NE(Next(), -1) << i;
        d.Say(3, -1, 0);
        EXPECT_EQ(Next(), 31) << i;
    }
    EXPECT_TRUE(d.IsListAvailable(3));
    EXPECT_EQ(d.Phrase(d.FindInList(3, 31)).repeatBlock, 0);
}

TEST_F(Director, GroupsAndAFullRing) {
    d.AddList(1, 0, {11});
    d.AddList(2, 0, {21});
    d.AddGroup({0, 1});
    d.Say(1, -1, 0);
    EXPECT_EQ(Next(), 11);
    // Its group partner rests too.
    EXPECT_EQ(d.Phrase(1).groupBlock, 5);
    EXPECT_FALSE(d.IsListAvailable(2));
    // The 17th lasting request with no sentence under way empties the ring.
    d.ResetQueue();
    for (int i = 0; i < 17; ++i) d.Say(1, -1, 2);
    EXPECT_EQ(d.GetQueue().count, 1);
    // In expire mode a full ring drops the newcomer instead.
    d.ResetQueue();
    d.SetMode(1, 100.0f);
    for (int i = 0; i < 17; ++i) d.Say(1, -1, 0);
    EXPECT_EQ(d.GetQueue().count, 16);
}

TEST_F(Director, TheCommentarysOwnDrawNeverGivesTheTop) {
    int counts[5] = {};
    for (int i = 0; i < 20000; ++i) {
        const int r = CommentaryDirector::Random(5);
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 3);
        ++counts[r];
    }
    EXPECT_EQ(counts[4], 0);
    // 0 takes the draws that fall below 1 as well: about twice as likely.
    EXPECT_GT(counts[0], counts[1] * 3 / 2);
}

// ---- The module on the sample disc ----

class Module : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test::SampleDisc::Mount();
        View::SetFramePacing(false);
        EventManager::ms_instance.Open();
        SoundModuleList::Instance().ResetForTests();
        StreamPolicies::ResetForTests();
        Sound::Interface::ResetForTests();
        platform::ResetSoundDriver();
        Sound::InitModules();
        Sound::Interface::LoadMatchBanks();
        Sound::Interface::StartMatchSound();
    }
    // The suite leaves no started modules behind for the suites after it.
    static void TearDownTestSuite() {
        Sound::Interface::EndMatchSound();
        SoundModuleList::Instance().ResetForTests();
        StreamPolicies::ResetForTests();
    }
};

TEST_F(Module, ThePhrasesOfTheDiscsBankPlayOnAKeptChannel) {
    CommentaryModule* m = CommentaryModule::GetInstance();
    ASSERT_NE(m, nullptr);
    CommentaryDirector& d = CommentaryDirector::GetInstance();
    ASSERT_GT(d.GetPhraseCount(), 100);
    ASSERT_GT(m->GetBank().GetBankSize(), 0u);
    EXPECT_GE(m->GetFader(), 0);
    // Every phrase lies in the bank; the scorelines are where the director
    // looks for them.
    for (int i = 0; i < d.GetPhraseCount(); ++i)
        ASSERT_LE(uint64_t{d.Phrase(i).offset} + d.Phrase(i).size, m->GetBank().GetBankSize()) << i;
    EXPECT_GE(d.FindInList(572, 2463 + 6 * 2 + 1), 0);
    EXPECT_GE(d.FindInList(603, 2521 + 11 * 7 + 3), 0);
    ASSERT_NE(m->GetChannelRecord(), nullptr);
    const int channel = m->GetChannel();
    // A phrase ending at the bank's end plays; one byte more does not.
    const uint32_t size = m->GetBank().GetBankSize();
    // The phrase that ends furthest in (phrases of one text share a block).
    int last = 0;
    for (int i = 0; i < d.GetPhraseCount(); ++i)
        if (d.Phrase(i).offset + d.Phrase(i).size > d.Phrase(last).offset + d.Phrase(last).size) last = i;
    CommentaryPhrase phrase = d.Phrase(last);
    ASSERT_EQ(phrase.offset + phrase.size, size);
    ++phrase.size;
    m->PlaySpeech(phrase);
    EXPECT_FALSE(m->IsSpeaking());
    // An offset that wraps a 32-bit sum into the bank is refused too.
    phrase.offset = 0xFFFFFF00u;
    phrase.size = 0x200u;
    m->PlaySpeech(phrase);
    EXPECT_FALSE(m->IsSpeaking());
    --phrase.size;
    phrase = d.Phrase(last);
    m->PlaySpeech(phrase);
    EXPECT_TRUE(m->IsSpeaking());
    // Code 12 keeps the held channel and only resets the levels.
    m->SetPan(50.0f, 20.0f);
    EXPECT_FLOAT_EQ(m->GetLevels().left, 0.5f);
    EventManager::ms_instance.Emit(Sound::Event{12});
    EXPECT_EQ(m->GetChannel(), channel);
    EXPECT_FLOAT_EQ(m->GetLevels().left, 1.0f);
    // A lost channel of another index under our name still drops the record.
    EventManager::ms_instance.Emit(Sound::LostStreamChannel{channel + 1, CommentaryModule::kModuleName});
    EXPECT_EQ(m->GetChannelRecord(), nullptr);
}

// Every language the launcher can choose finds its own bank and tables on
// the disc (the regional editions' folders their language's), and a folder
// the document does not name stays silent.
TEST_F(Module, EveryLauncherLanguageHasItsBank) {
    CommentaryModule* m = CommentaryModule::GetInstance();
    ASSERT_NE(m, nullptr);
    CommentaryDirector& d = CommentaryDirector::GetInstance();
    static const char* gLabel = "english";
    static int gVersion = 0;
    Commentary::SetSettingsReader([](int* version, int*, const char** label) {
        *version = gVersion;
        *label = gLabel;
    });
    const struct {
        int version;
        const char* label;
        const char* bank;  // null: silent
    } cases[] = {
        {0, "french", "FRENCH.BNK"},     {0, "german", "GERMAN.BNK"},       {0, "spanish", "SPANISH.BNK"},
        {0, "italian", "ITALIAN.BNK"},   {0, "dutch", "DUTCH.BNK"},         {0, "portuguese", "PORTUGUESE.BNK"},
        {0, "japanese", "JAPANESE.BNK"}, {12, "swedish", "SWEDISH.BNK"},    {12, "danish", "DANISH.BNK"},
        {12, "norwegian", "NORWEGIAN.BNK"}, {12, "finnish", "FINNISH.BNK"}, {0, "korean", "KOREAN.BNK"},
        {3, "french", "FRENCH.BNK"},     {3, "dutch", "DUTCH.BNK"},         {8, "english", nullptr},
        {0, "english", "ENGLISH.BNK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + " " + c.label);
        gVersion = c.version;
        gLabel = c.label;
        m->Configure();
        if (c.bank == nullptr) {
            EXPECT_EQ(m->GetBank().GetBankSize(), 0u);
            EXPECT_EQ(d.GetPhraseCount(), 0);
            continue;
        }
        std::ifstream bank(test::BuildDir() + "/iop-stage/" + c.bank, std::ios::binary | std::ios::ate);
        ASSERT_TRUE(bank.good());
        EXPECT_EQ(m->GetBank().GetBankSize(), static_cast<uint64_t>(bank.tellg()));
        // The same lists in every language: the scorelines where the
        // director looks for them, and every phrase inside the bank.
        ASSERT_GT(d.GetPhraseCount(), 1000);
        EXPECT_GE(d.FindInList(572, 2463 + 6 * 2 + 1), 0);
        EXPECT_NE(d.GetList(508), nullptr);
        for (int i = 0; i < d.GetPhraseCount(); ++i)
            ASSERT_LE(uint64_t{d.Phrase(i).offset} + d.Phrase(i).size, m->GetBank().GetBankSize()) << i;
    }
    Commentary::SetSettingsReader(nullptr);
    m->Configure();
}

TEST(CommentaryModule, TheLanguageFolderByGameVersion) {
    const struct {
        int version;
        const char* label;
        const char* folder;
    } cases[] = {{2, "german", "english"}, {3, "english", "benglish"}, {3, "french", "bfrench"},
                 {8, "english", "arabic"}, {0, "spanish", "spanish"}};
    for (const auto& c : cases) {
        char folder[32];
        CommentaryModule::FolderName(c.version, c.label, folder, sizeof folder);
        EXPECT_STREQ(folder, c.folder) << c.version << " " << c.label;
    }
}

// ---- Queries ----

void PlainMatch();

class Queries : public ::testing::Test {
protected:
    void SetUp() override { PlainMatch(); }
    void TearDown() override { PlainMatch(); }
};

TEST_F(Queries, CompletionsAndTackleSuccessWithoutADivisionByNought) {
    EXPECT_EQ(Commentary::GetTeamPassCompletion(0), -1);
    EXPECT_EQ(Commentary::GetTackleSuccess(1), -1);
    PlayerMatchStats* p = gMatchAdmin.AddPlayerMatchStats(40, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Commentary::GetPlayerPassCompletion(0, 40), -1);
    EXPECT_EQ(Commentary::GetTeamPassCompletion(0), -1);
    p->SetStat(PlayerMatchStats::kGoodPasses, 3);
    p->SetStat(PlayerMatchStats::kBadPasses, 1);
    EXPECT_EQ(Commentary::GetPlayerPassCompletion(0, 40), 75);
    EXPECT_EQ(Commentary::GetTeamPassCompletion(0), 75);
    EXPECT_EQ(Commentary::GetPlayerPassCompletion(0, 41), -1);
    // A player named in the second form is not in the first form's memory.
    Commentary::ForgetPlayers();
    Commentary::RememberPlayer(40, 0);
    Commentary::RememberPlayer(41, 1);
    EXPECT_TRUE(Commentary::WasRecentlyNamed(41, 1));
    EXPECT_FALSE(Commentary::WasRecentlyNamed(41, 0));
    Commentary::ForgetPlayers();
}

TEST_F(Queries, TheScorelineComesFromItsTable) {
    CommentaryDirector& d = CommentaryDirector::GetInstance();
    d.Clear();
    std::vector<int> small, large;
    for (int h = 0; h <= 10; ++h)
        for (int a = 0; a <= 10; ++a) {
            if (h <= 5 && a <= 5 && h != a) small.push_back(2463 + 6 * h + a);
            if (h != a) large.push_back(2521 + 11 * h + a);
        }
    for (int n = 0; n <= 5; ++n) d.AddList(566 + n, 3, {100 + n});
    d.AddList(572, 3, small);
    d.AddList(583, 3, {90});
    for (int n = 0; n <= 10; ++n) d.AddList(602 + 12 * n, 3, {200 + n});
    d.AddList(603, 3, large);
    const struct {
        int h, a;
        bool large;
        int id;  // the phrase said, -1 none
    } cases[] = {{0, 0, false, 100}, {5, 5, false, 105}, {3, 1, false, 90}, {3, 2, false, -1},
                 {2, 1, false, 2476}, {0, 4, false, 2467}, {6, 0, false, -1}, {4, 4, true, 204},
                 {10, 2, true, 2633}, {11, 0, true, -1}};
    for (const auto& c : cases) {
        d.ResetQueue();
        gMatchAdmin.m_homeGoals = static_cast<uint8_t>(c.h);
        gMatchAdmin.m_awayGoals = static_cast<uint8_t>(c.a);
        Commentary::SayScore(c.large);
        const CommentaryPhrase* p = d.NextSpeech();
        EXPECT_EQ(p ? p->id : -1, c.id) << c.h << "-" << c.a;
    }
    d.Clear();
}

// ---- Triggers ----

int gMinute = 30;
int Minute() { return gMinute; }

// A friendly's administration: no goals, the default phase and rules.
void PlainMatch() {
    gMatchAdmin.ResetMatchState();
    gMatchAdmin.m_homeGoals = gMatchAdmin.m_awayGoals = 0;
    gMatchAdmin.m_roundPhase = 13;
    gMatchAdmin.m_compId = 255;
    gMatchAdmin.m_gameEndRule = 1;
    gMatchAdmin.m_twoLegged = 0;
}

class Triggers : public ::testing::Test {
protected:
    void SetUp() override {
        PlainMatch();
        d.Clear();
        // Every list the triggers may ask for, one phrase each.
        for (int n = 1; n <= 1010; ++n) d.AddList(n, 0, {n});
        std::vector<int> small, large;
        for (int h = 0; h <= 10; ++h)
            for (int a = 0; a <= 10; ++a) {
                if (h <= 5 && a <= 5 && h != a) small.push_back(2463 + 6 * h + a);
                if (h != a) large.push_back(2521 + 11 * h + a);
            }
        d.AddList(572, 3, small);
        d.AddList(603, 3, large);
        d.SetRecorder(&asked);
        d.SetClock(&Now);
        gNow = 100.0f;
        gMinute = 30;
        Commentary::SetClockForTests(&Minute, &Now);
        d.Seed(3);
    }
    void TearDown() override {
        d.SetRecorder(nullptr);
        d.SetClock(nullptr);
        Commentary::SetClockForTests(nullptr, nullptr);
        d.Clear();
        PlainMatch();
    }
    static ShotEvent Shot(int outcome, int side = 0) {
        ShotEvent e{};
        e.playerId = 9;
        e.side = side;
        e.outcome = outcome;
        return e;
    }
    CommentaryDirector& d = CommentaryDirector::GetInstance();
    CommentaryTriggers t;
    Asks asked;
};

TEST_F(Triggers, GoalsBookingsAndTheHalves) {
    // The kick-off of the match, a goal, and the goal flag that keeps the
    // referee's incident (the goal's decision) quiet until the next kick.
    t.OnMatchPhase(MatchPhaseEvent{0});
    EXPECT_EQ(asked, (Asks{{300, 0}}));
    asked.clear();
    t.OnShot(Shot(9));
    // The scorer has no place in a match AI here: the goal remark, then the
    // lead.
    EXPECT_EQ(asked, (Asks{{297, 121}, {495, 947}}));
    EXPECT_TRUE(t.GetGoalFlag());
    asked.clear();
    t.OnRefereeIncident(RefereeIncidentEvent{9, 0, 7, 10, 0, 0});
    EXPECT_TRUE(asked.empty());
    t.OnCutscene(CutsceneEvent{-1, -1, CutsceneEvent::kOver});
    EXPECT_FALSE(t.GetGoalFlag());
    // A booking for a tackle foul: the card remark at once, the booking
    // itself when the decision's cut-scene ends.
    asked.clear();
    t.OnRefereeIncident(RefereeIncidentEvent{14, 1, 4, 3, 0, 7});
    ASSERT_FALSE(asked.empty());
    EXPECT_TRUE(asked[0].list == 314 || asked[0].list == 460) << asked[0].list;
    asked.clear();
    t.OnCutscene(CutsceneEvent{-1, -1, CutsceneEvent::kOver});
    EXPECT_EQ(asked, (Asks{{168, 188}}));
    // Half time: the whistle, the half's summary and the score (1-0).
    asked.clear();
    gMatchAdmin.m_homeGoals = 1;
    t.OnMatchPhase(MatchPhaseEvent{1});
    EXPECT_EQ(asked, (Asks{{301, 0}, {440, 0}, {572, 2463 + 6}}));
    gMatchAdmin.m_gameEndRule = 3;
    // No ball-control remark between the periods until play restarts.
    gMinute = 46;
    asked.clear();
    for (int touch = 0; touch < 3; ++touch) t.OnBallControl(BallControlEvent{4, 0, 5, 0});
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(t.IsBetweenPeriods());
    t.OnMatchPhase(MatchPhaseEvent{2});
    EXPECT_EQ(asked, (Asks{{448, 0}}));
    EXPECT_FALSE(t.IsBetweenPeriods());
    // Full time: the whistle, the result and the final score.
    asked.clear();
    gMinute = 90;
    t.OnMatchPhase(MatchPhaseEvent{14});
    ASSERT_GE(asked.size(), 3u);
    EXPECT_TRUE(asked[0].list == 303 || asked[0].list == 809);
    EXPECT_EQ(asked[1], (Asked{395, 394}));
    EXPECT_EQ(asked[2], (Asked{603, 2521 + 11}));
}

// An own goal's remark outlives the goal's own decision, which follows it
// in the same frame: the decision is quiet as for any goal, and the remark
// is what the director says next.
TEST_F(Triggers, AnOwnGoalsRemarkIsHeardThroughItsDecision) {
    t.OnShot(Shot(1));
    EXPECT_EQ(asked, (Asks{{127, 0}}));
    EXPECT_TRUE(t.GetGoalFlag());
    asked.clear();
    t.OnRefereeIncident(RefereeIncidentEvent{9, 1, 7, 10, 0, 0});
    EXPECT_TRUE(asked.empty());
    const CommentaryPhrase* next = d.NextSpeech();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->id, 127);
}

// Every goal by a player on the pitch is announced, the late equaliser too:
// it only set its note for the result's remark, and a first goal of a
// player with no notice that levels the score says nothing after it, so an
// equaliser at minute 88 went by in silence. An earlier equaliser and a late
// winner keep their phrases.
TEST_F(Triggers, EveryGoalOfAPlayerOnThePitchIsAnnounced) {
    Commentary::SetInMatchForTests([](int, int) { return 2; });
    struct Case {
        int minute, homeGoals;  // the away side scores
        int firstList;
    };
    const Case cases[] = {
        {88, 1, 292},  // late, levels
        {88, 0, 121},  // late, goes ahead
        {40, 1, 121},  // levels before the end
    };
    for (const Case& c : cases) {
        gMinute = c.minute;
        gMatchAdmin.m_homeGoals = c.homeGoals;
        asked.clear();
        t.OnShot(Shot(9, 1));
        ASSERT_FALSE(asked.empty()) << "minute " << c.minute << ", home goals " << c.homeGoals;
        EXPECT_EQ(asked.front().list, c.firstList) << "minute " << c.minute << ", home goals " << c.homeGoals;
        t.OnCutscene(CutsceneEvent{-1, -1, CutsceneEvent::kOver});
    }
    Commentary::SetInMatchForTests(nullptr);
}

// The team-name lists by the side's place in the name table, the crowd's
// excitement at the break and its size in the introduction.
TEST_F(Triggers, TeamNameListsAndTheCrowd) {
    d.AddTeam(70);
    d.AddTeam(80);
    for (int list : {160, 161, 325, 335}) d.AddList(list, 3, {list * 10, list * 10 + 1});
    const int16_t nobody[] = {-1};
    d.SetNames(0, 80, nobody, 1);
    d.SetNames(1, 99, nobody, 1);
    EXPECT_EQ(Commentary::GetTeamNameIndex(0), 1);
    EXPECT_EQ(Commentary::GetTeamNameIndex(1), -1);
    auto said = [&](int list, int id) { return std::find(asked.begin(), asked.end(), Asked{list, id}) != asked.end(); };
    // A home goal to 1-0 names the home team's line after the lead; an away
    // goal to 1-2 has no line of its team.
    t.OnShot(Shot(9));
    EXPECT_TRUE(said(160, 1601));
    t.OnCutscene(CutsceneEvent{-1, -1, CutsceneEvent::kOver});
    gMatchAdmin.m_homeGoals = 2;
    asked.clear();
    t.OnShot(Shot(9, 1));
    EXPECT_TRUE(said(496, 949));
    EXPECT_FALSE(said(161, 1610) || said(161, 1611));
    t.OnCutscene(CutsceneEvent{-1, -1, CutsceneEvent::kOver});
    // A free kick against the away side (sub-kind 4, kind 2): the home
    // team's line of 335; a penalty against it: now and then 325 by name.
    asked.clear();
    t.OnRefereeIncident(RefereeIncidentEvent{14, 1, 4, 2, 0, 7});
    EXPECT_EQ(asked.front(), (Asked{335, 3351}));
    int named = 0, plain = 0;
    for (int i = 0; i < 40; ++i) {
        asked.clear();
        t.OnRefereeIncident(RefereeIncidentEvent{14, 1, 4, 2, 1, 7});
        named += said(325, 3251);
        plain += said(327, 0);
    }
    EXPECT_GT(named, 0);
    EXPECT_GT(plain, named);
    // The crowd: at reset each side's excitement is 10, enough for the
    // leader's remark at half time; a frame's decay takes it below.
    test::Document variables("<V/>", "CrowdAiVariables.xml");
    test::Document walla("<WallaModule/>", "WallaModule.xml");
    CrowdManager crowd{new CrowdAi(variables.Root(), walla.Root())};
    gMatchAdmin.m_homeGoals = 1;
    gMatchAdmin.m_awayGoals = 0;
    asked.clear();
    t.OnMatchPhase(MatchPhaseEvent{1});
    EXPECT_TRUE(said(360, 0));
    crowd.Update();
    asked.clear();
    t.OnMatchPhase(MatchPhaseEvent{1});
    EXPECT_FALSE(said(360, 0));
    // The introduction's crowd remark by the two ends' figures (a language
    // of the short introduction: always).
    const struct {
        uint8_t home, away;
        int list;
    } fills[] = {{95, 90, 421}, {100, 81, 421}, {75, 75, 0}, {25, 24, 422}, {25, 25, 0}};
    for (const auto& f : fills) {
        crowd.fills[0] = f.home;
        crowd.fills[1] = f.away;
        asked.clear();
        t.OnCutscene(CutsceneEvent{-1, -1, 1});
        EXPECT_EQ(said(421, 0), f.list == 421) << f.home + f.away;
        EXPECT_EQ(said(422, 0), f.list == 422) << f.home + f.away;
    }
}

TEST_F(Triggers, TheShootoutsDecidingKickInAFinal) {
    gMatchAdmin.m_roundPhase = 10;
    gMatchAdmin.m_shootoutGoals[0] = 3;
    gMatchAdmin.m_shootoutGoals[1] = 2;
    gMatchAdmin.m_shootoutRound = 4;
    gMatchAdmin.m_kickingSide = 0;
    gMatchAdmin.m_shootoutFirstSide = 0;
    t.OnMatchPhase(MatchPhaseEvent{8});
    asked.clear();
    t.OnShot(Shot(9, 0));
    EXPECT_EQ(asked, (Asks{{811, 309}}));
    // Not deciding: the kick is in, and the shoot-out goes on.
    gMatchAdmin.m_shootoutGoals[0] = 1;
    asked.clear();
    t.OnShot(Shot(9, 0));
    EXPECT_EQ(asked, (Asks{{124, 328}}));
}

// At the final whistle the leading team is now and then named; a draw names
// nobody.
TEST_F(Triggers, TheWinnersNameAtTheEnd) {
    d.AddTeam(70);
    d.AddList(411, 3, {4110});
    const int16_t nobody[] = {-1};
    d.SetNames(1, 70, nobody, 1);
    for (int away : {2, 0}) {
        gMatchAdmin.m_awayGoals = static_cast<uint8_t>(away);
        int named = 0;
        for (int i = 0; i < 40; ++i) {
            asked.clear();
            t.OnMatchPhase(MatchPhaseEvent{14});
            named += std::count(asked.begin(), asked.end(), Asked{411, 4110}) > 0;
        }
        if (away == 2) {
            EXPECT_GT(named, 0);
            EXPECT_LT(named, 40);
        } else {
            EXPECT_EQ(named, 0);
        }
    }
}

// The introduction's last words in a season with one human team: where the
// season stands for it, then the competition's stage.
TEST_F(Triggers, TheSeasonAroundTheIntroduction) {
    constexpr uint16_t kHuman = 40, kOther = 41;
    gpSeason->SetHumanTeams({kHuman});
    gMatchData.Team(0).teamId = kHuman;
    gMatchData.Team(1).teamId = kOther;
    // The lists the season context may say, in the order the cases expect.
    const std::vector<int> kContext = {350, 551, 961, 353, 962, 967, 966, 829, 830,
                                       838, 837, 831, 832, 834, 833, 937, 936, 939};
    // f: flags as (result, kind) pairs set for the human team's side.
    const struct {
        int stage, band, humanSide, phase;
        std::vector<std::pair<int, int>> flags;
        std::vector<int> said;
    } cases[] = {
        {1, 2, 0, 13, {}, {350}},
        {2, 1, 0, 13, {}, {551}},
        {2, 3, 1, 8, {}, {961, 937}},
        {2, 2, 0, 9, {}, {936}},
        {3, 2, 0, 13, {{2, 1}}, {967}},
        {3, 2, 1, 13, {{2, 1}, {1, 1}}, {966}},
        {3, 2, 0, 13, {{2, 1}, {1, 1}, {0, 1}}, {830}},
        {3, 1, 0, 13, {{2, 0}}, {829}},
        {3, 1, 1, 13, {{0, 2}, {0, 3}}, {838}},
        {3, 1, 0, 4, {{0, 3}}, {837, 939}},
        {3, 1, 0, 13, {}, {831}},
        {3, 2, 0, 13, {}, {832}},
        {3, 3, 0, 13, {}, {834}},
        {3, 3, 1, 13, {}, {}},
        {3, 0, 0, 13, {}, {833}},
        {0, 1, 0, 13, {}, {}},
    };
    for (const auto& c : cases) {
        gMatchData.Team(c.humanSide).teamId = kHuman;
        gMatchData.Team(1 - c.humanSide).teamId = kOther;
        gMatchAdmin.m_seasonStage = c.stage;
        gMatchAdmin.m_tableBand = c.band;
        gMatchAdmin.m_roundPhase = c.phase;
        std::memset(gMatchAdmin.m_outcomeFlags, 0, sizeof gMatchAdmin.m_outcomeFlags);
        for (const auto& [result, kind] : c.flags) gMatchAdmin.m_outcomeFlags[c.humanSide][result][kind] = 1;
        asked.clear();
        t.OnCutscene(CutsceneEvent{-1, -1, 1});
        std::vector<int> said;
        for (const Asked& a : asked)
            if (std::find(kContext.begin(), kContext.end(), a.list) != kContext.end()) said.push_back(a.list);
        EXPECT_EQ(said, c.said) << "stage " << c.stage << " band " << c.band << " side " << c.humanSide;
    }
    // Stage 2 with the human team not playing: the table's other remarks.
    gMatchData.Team(0).teamId = kOther;
    gMatchAdmin.m_seasonStage = 2;
    gMatchAdmin.m_tableBand = 1;
    asked.clear();
    t.OnCutscene(CutsceneEvent{-1, -1, 1});
    EXPECT_NE(std::find(asked.begin(), asked.end(), Asked{353, 0}), asked.end());
    // Two human teams: no season context.
    gpSeason->SetHumanTeams({kHuman, kOther});
    gMatchAdmin.m_seasonStage = 1;
    asked.clear();
    t.OnCutscene(CutsceneEvent{-1, -1, 1});
    EXPECT_EQ(std::find(asked.begin(), asked.end(), Asked{350, 0}), asked.end());
    gpSeason->SetHumanTeams({});
    gMatchData.Team(0).teamId = gMatchData.Team(1).teamId = 0;
}

// The shoot-out's next taker at his set piece: the captain, the penalty
// taker, a kick that could decide it, or his shirt.
int gTaker = -1;
int Taker(int) { return gTaker; }

TEST_F(Triggers, TheShootoutsNextTaker) {
    Commentary::SetShootoutForTests(&Taker);
    const StaticTeamData saved = gMatchData.Team(1);
    for (int n = 0; n < kNumSquadSlots; ++n) {
        gMatchData.Team(1).players[n].playerId = static_cast<int16_t>(100 + n);
        gMatchData.Team(1).players[n].shirtNumber = static_cast<uint8_t>(n + 1);
    }
    std::vector<int> shirts;
    for (int i = 0; i < 11; ++i) shirts.push_back(2790 + i);
    d.AddList(279, 3, shirts);
    TeamManager& team = gMatchManager.GetTeamManager(1);
    ASSERT_TRUE(team.SetCaptain(107));
    ASSERT_TRUE(team.SetPenaltyTaker(108));
    gMatchAdmin.m_kickingSide = 1;
    gMatchAdmin.m_shootoutFirstSide = 0;
    const struct {
        int taker, round, home, away;
        std::vector<int> lists;  // the lists one of which is said; index lists by their index
    } cases[] = {
        {104, 0, 0, 0, {279}},    // shirt 5, the first round: always his number
        {100, 3, 0, 0, {456}},    // shirt 1 (the keeper): no number remark
        {-1, 0, 0, 0, {456}},     // nobody to take it
        {104, 4, 3, 4, {459}},    // scoring wins it: the away side is ahead after 4 rounds
        {104, 4, 4, 3, {511}},    // as it stands it is lost unless he scores
    };
    for (const auto& c : cases) {
        gTaker = c.taker;
        gMatchAdmin.m_shootoutRound = static_cast<int16_t>(c.round);
        gMatchAdmin.m_shootoutGoals[0] = static_cast<uint8_t>(c.home);
        gMatchAdmin.m_shootoutGoals[1] = static_cast<uint8_t>(c.away);
        asked.clear();
        t.OnCutscene(CutsceneEvent{-1, -1, 7});
        ASSERT_EQ(asked.size(), 1u) << c.taker << " in round " << c.round;
        EXPECT_EQ(asked[0].list, c.lists[0]) << c.taker << " in round " << c.round;
        if (c.lists[0] == 279) {
            EXPECT_EQ(asked[0].alternative, 2794) << "shirt 5 is index 4";
        }
    }
    // The captain and the penalty taker: 289.
    for (int who : {107, 108}) {
        gTaker = who;
        gMatchAdmin.m_shootoutRound = 1;
        gMatchAdmin.m_shootoutGoals[0] = gMatchAdmin.m_shootoutGoals[1] = 1;
        asked.clear();
        t.OnCutscene(CutsceneEvent{-1, -1, 7});
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].list, 289) << who;
    }
    Commentary::SetShootoutForTests(nullptr);
    gMatchData.Team(1) = saved;
    gMatchAdmin.m_shootoutGoals[0] = gMatchAdmin.m_shootoutGoals[1] = 0;
}

// A shot over the bar: what is said after it goes by the shooter's age.
TEST_F(Triggers, ANearMissRemarkGoesByTheShootersAge) {
    const StaticTeamData saved = gMatchData.Team(0);
    gMatchData.Team(0).players[3].playerId = 9;
    const struct {
        int shooter, age, alternative;
    } cases[] = {
        {9, 20, 577}, {9, 22, 577}, {9, 23, 111}, {9, 30, 111}, {9, 31, 581}, {9, 36, 581},
        {77, 36, 577},  // not in the squad: the young player's remark
    };
    for (const auto& c : cases) {
        gMatchData.Team(0).players[3].ability.age = static_cast<uint8_t>(c.age);
        ShotEvent e = Shot(3);
        e.playerId = static_cast<int16_t>(c.shooter);
        e.overBy = 0.3f;
        e.distanceFactor = 1.0f;
        asked.clear();
        t.OnShot(e);
        EXPECT_EQ(asked, (Asks{{110, c.alternative}})) << "shooter " << c.shooter << " aged " << c.age;
    }
    gMatchData.Team(0) = saved;
}

TEST_F(Triggers, KicksStrikesAndTheirClasses) {
    // Kick kind 8: 0.1 along and 0.1 across; 0.5 straight back; 0.1 along
    // and 0.5 across.
    using T = CommentaryTriggers;
    EXPECT_EQ(T::DirectionClass(8, 0.0f, 0.0f, 0.1f, 0.1f, 0, false), 8);
    EXPECT_EQ(T::DirectionClass(8, 0.0f, 0.0f, -0.5f, 0.0f, 0, false), 1);
    EXPECT_EQ(T::DirectionClass(8, 0.0f, 0.0f, 0.1f, 0.5f, 0, false), 9);
    EXPECT_EQ(T::DirectionClass(2, 0.0f, 0.0f, 0.3f, 0.0f, 0, true), 6);
    // The goal-time lists.
    const int minutes[] = {22, 23, 90, 91, 106, 121};
    const int lists[] = {138, 139, 141, 142, 143, -1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(T::GoalTimeList(minutes[i]), lists[i]) << minutes[i];
    // A kick to oneself says nothing; a strike by way 8 changes nothing.
    BallKickedEvent kick;
    kick.playerId = 5;
    kick.receiverId = 5;
    kick.kickKind = 4;
    t.OnKick(kick);
    EXPECT_TRUE(asked.empty());
    kick.receiverId = 6;
    t.OnKick(kick);
    EXPECT_EQ(asked.size(), 1u);
    const CommentaryTriggers::State before = t.GetState();
    const int queued = d.GetQueue().count;
    t.OnStrike(PlayerStrikeEvent{5, 0, 8, 1, 10, 6, 0});
    EXPECT_EQ(t.GetState().holder, before.holder);
    EXPECT_EQ(d.GetQueue().count, queued);
}

// The attack kinds read from a side's kicks: a counter attack is won deep
// and shot within seconds, pressure kicks from the final third, a move
// passes; a set piece starts a spell won nowhere, the other side's kick
// another; a long spell is said once past 20 passes.
TEST(AttackWatchTest, KindsFromTheSpellsKicks) {
    struct Kick {
        int side;
        float depth, time;
        bool shot = false, setPiece = false;
    };
    struct Case {
        const char* name;
        std::vector<Kick> kicks;
        int kind;  // of the last kick
    };
    const Case cases[] = {
        {"counter", {{0, -0.6f, 0.0f}, {0, 0.1f, 3.0f}, {0, 0.7f, 8.0f, true}}, 2},
        {"counter too slow", {{0, -0.6f, 0.0f}, {0, 0.1f, 3.0f}, {0, 0.7f, 12.0f, true}}, 0},
        {"pressure", {{0, 0.2f, 0.0f}, {0, 0.5f, 4.0f}, {0, 0.4f, 6.0f}, {0, 0.6f, 9.0f}, {0, 0.8f, 11.0f, true}}, 3},
        {"move", {{0, -0.1f, 0}, {0, 0.0f, 2}, {0, 0.1f, 4}, {0, 0.2f, 6}, {0, 0.6f, 8, true}}, 1},
        {"three passes", {{0, -0.1f, 0}, {0, 0.0f, 2}, {0, 0.1f, 4}, {0, 0.6f, 8, true}}, 0},
        {"won back", {{0, -0.1f, 0}, {0, 0.0f, 2}, {0, 0.1f, 4}, {1, -0.2f, 5}, {0, 0.2f, 6}, {0, 0.6f, 8, true}}, 0},
        {"from a corner", {{0, 0.9f, 0, false, true}, {0, 0.7f, 2}, {0, 0.6f, 3}, {0, 0.8f, 4, true}}, 3},
        {"free kick shot", {{0, -0.6f, 0}, {0, 0.7f, 2, true, true}}, 0},
    };
    for (const Case& c : cases) {
        AttackWatch watch;
        AttackKindEvent last{};
        for (const Kick& k : c.kicks) last = watch.OnKick(k.side, k.shot, k.setPiece, k.depth, k.time);
        EXPECT_EQ(last.kind, c.kind) << c.name;
    }
    AttackWatch watch;
    int longSpells = 0, value = 0;
    for (int pass = 0; pass < 30; ++pass) {
        const AttackKindEvent e = watch.OnKick(1, false, false, 0.0f, float(pass));
        if (e.kind == 4) ++longSpells, value = e.value;
    }
    EXPECT_EQ(longSpells, 1);
    EXPECT_EQ(value, 21);
}

// The triggers hear the attack kinds: a move's shot that misses is "the
// move breaks down", a counter attack's goal is announced as one.
TEST_F(Triggers, AttackKindsReachTheirRemarks) {
    Commentary::SetInMatchForTests([](int, int) { return 2; });
    t.Connect();
    BallKickedEvent kick;
    kick.team = 0;
    kick.playerId = 5;
    kick.receiverId = 6;
    kick.kickKind = 4;
    for (int pass = 0; pass < 4; ++pass) EventManager::ms_instance.Emit(kick);
    kick.kickKind = 11;
    kick.receiverId = -1;
    EventManager::ms_instance.Emit(kick);
    EXPECT_EQ(t.GetState().play, CommentaryTriggers::kAttack1);
    ShotEvent miss = Shot(3);
    miss.overBy = 0.3f;
    asked.clear();
    t.OnShot(miss);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front().list, 505);
    EventManager::ms_instance.Emit(AttackKindEvent{2, 3, 0});
    asked.clear();
    t.OnShot(Shot(9));
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front().list, 508);
    t.Disconnect();
    Commentary::SetInMatchForTests(nullptr);
}

TEST_F(Triggers, SubstitutionsAndInjuries) {
    // An injury outside a tackle says nothing; after a tackle it is said.
    t.OnInjury(SquadChangeEvent{4, 1, 1});
    EXPECT_TRUE(asked.empty());
    t.GetState().play = CommentaryTriggers::kTackle;
    t.GetState().tackler = 7;
    t.GetState().tackleResult = 3;
    t.OnInjury(SquadChangeEvent{4, 1, 0});
    EXPECT_TRUE(asked.empty());
    t.OnInjury(SquadChangeEvent{7, 1, 1});
    EXPECT_EQ(asked, (Asks{{191, 0}}));
}

}  // namespace commentary_test
