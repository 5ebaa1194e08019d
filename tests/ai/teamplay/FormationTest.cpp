// The team formation: its lines and slots, the line heights and the
// players' formation targets, mostly inside a match of the sample disc.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/framework/AiGame.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/framework/TeamRole.h"
#include "ai/framework/TuningFiles.h"
#include "ai/teamplay/FormationCatalogue.h"
#include "ai/teamplay/LineHeights.h"
#include "ai/teamplay/TeamFormation.h"
#include "tests/common/MatchHarness.h"
#include "tests/manage/ManageFixture.h"

namespace {

// Three levels of checks share this code. Slot patterns and position codes are tried as plain
// functions, the XML readers are fed documents built in the test, and the last group drives a
// harness match frame by frame and then reads line depths, seats and targets. The line tables, the
// pitch, the formation catalogue and the variation switch are global, so fixtures set them up
// before a test and tidy them up afterwards. Several match tests first run to a given game state,
// because the targets they compare depend on it.
constexpr float kLength = 103.8037f;
// Expected distances are worked out from these two sizes in metres, so they have to agree with the
// pitch that Pitch::Create(1.0f) and the match set up.
constexpr float kWidth = 72.2712f;

// Height is left out on purpose: two points above one another count as being in the same place.
float GroundDistance(const Vector3& a, const Vector3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// ---- Slot patterns ----

TEST(FormationLine, SlotPatterns) {
    // The row index is the number of players in the line and the entries are slots 0 to 8 across
    // the pitch. Each row mirrors about slot 4: with five players, 1 pairs with 7 and 2 with 6.
    // Odd counts use slot 4 and even counts leave it empty.
    const std::vector<std::vector<int32_t>> expected = {
        {},
        {4},
        {3, 5},
        {2, 4, 6},
        {1, 3, 5, 7},
        {1, 2, 4, 6, 7},
        {1, 2, 3, 5, 6, 7},
        {1, 2, 3, 4, 5, 6, 7},
        {0, 1, 2, 3, 5, 6, 7, 8},
        {0, 1, 2, 3, 4, 5, 6, 7, 8},
    };
    for (int32_t n = 0; n <= 9; ++n) {
        // Nine entries are enough for the fullest line. For n = 0 the count is 0, so the vector is
        // built from an empty range and the unset array is not read.
        int32_t slots[9];
        const int32_t count = Ai::FormationLine::GetSlotPattern(n, slots);
        EXPECT_EQ(std::vector<int32_t>(slots, slots + count), expected[n]) << n;
    }
}

// The rejected codes each break one limit: 3 * 16 + 1 = 49 has third 3, 16 + 9 = 25 has slot 9, 15
// has slot 15 in third 0, and -1 is negative.
TEST(FormationLine, PositionCodes) {
    // The code is third * 16 + slot, so 2 * 16 + 5 = 37, and the two readers below take it apart
    // again.
    EXPECT_EQ(Ai::MakePositionCode(2, 5), 37);
    EXPECT_EQ(Ai::PositionCodeThird(37), 2);
    EXPECT_EQ(Ai::PositionCodeSlot(37), 5);
    // A third above 2 or a slot above 8 is no code.
    for (int32_t code : {-1, 3 * 16 + 1, 16 + 9, 15})
        EXPECT_EQ(Ai::PositionCodeThird(code), -1) << code;
}

// ---- The defence-line tables ----

std::string DefensiveLineSection(float zone2Balanced) {
    // Each of the three strategy tables has a defending and an attacking half, and the reader
    // wants every key of all six sets.
    static const char* const kSuffixes[6] = {"Defend_Balanced",     "Attack_Balanced",     "Defend_AllOutAttack",
                                             "Attack_AllOutAttack", "Defend_AllOutDefend", "Attack_AllOutDefend"};
    std::string text = "<DefensiveLineUtil>";
    for (const char* suffix : kSuffixes) {
        const bool balanced = std::string(suffix).find("_Balanced") != std::string::npos;
        // DefLine0 to DefLine4 get 0.1 to 0.5, different for each line, so a test can tell from
        // the distance which line was used.
        for (int i = 0; i < 5; ++i)
            text += "<DefLine" + std::to_string(i) + "_" + suffix + ">" + std::to_string(0.1 * (i + 1)) + "</DefLine" +
                    std::to_string(i) + "_" + suffix + ">";
        // Only the balanced sets take the caller's second bound. Passing 0.25 makes it coincide
        // with the first bound while the other sets keep evenly spaced zones.
        const float zones[3] = {0.25f, balanced ? zone2Balanced : 0.5f, 0.75f};
        for (int i = 1; i <= 3; ++i)
            text += "<ZoneLine" + std::to_string(i) + "_" + suffix + ">" + std::to_string(zones[i - 1]) +
                    "</ZoneLine" + std::to_string(i) + "_" + suffix + ">";
    }
    return text + "</DefensiveLineUtil>";
}

// The defence line comes out as a distance on the pitch, a fraction times its length, so a pitch
// has to exist in each test even though no match is running.
class DefensiveLine : public testing::Test {
protected:
    void SetUp() override { Ai::Pitch::Create(1.0f); }
    void TearDown() override {
        Ai::ReadDefensiveLineUtil(nullptr, "DefensiveLineUtil");
        Ai::Pitch::Destroy();
    }
};

TEST_F(DefensiveLine, BallClampedByTheWidthAndZoneBoundsInclusive) {
    const test::Document doc(DefensiveLineSection(0.5f));
    Ai::ReadDefensiveLineUtil(doc.Root(), "DefensiveLineUtil");
    // The side under test defends the negative end, so its ball distances are measured from x =
    // -51.90.
    const float goal = -kLength / 2;
    // The ball on the own goal line gives the line of a ball half a width
    // from halfway in the own half.
    const float onLine = Ai::DefenceLineDistance(Vector3(goal, 0, 0, 1), goal, 0, 0);
    // The clamped ball at x = -36.14 is 15.77 m from the goal line, a fraction of 0.152 and so
    // still below the first bound of 0.25. The z of 10 shows that the ball's sideways position has
    // no effect.
    EXPECT_NEAR(onLine, Ai::DefenceLineDistance(Vector3(-kWidth / 2, 0, 10, 1), goal, 0, 0), 1e-4f);
    // A fraction exactly on a zone bound belongs to that zone: DefLine1.
    const float bound = goal + 0.25f * kLength;
    // DefLine1 is 0.2, which gives 0.2 * 103.80 = 20.76 m.
    EXPECT_NEAR(Ai::DefenceLineDistance(Vector3(bound, 0, 0, 1), goal, 0, 0), 0.2f * kLength, 1e-3f);
    // Strategies 4 and 5 have their own tables; the others share one.
    EXPECT_EQ(Ai::DefensiveLineStrategyIndex(4), 1);
    EXPECT_EQ(Ai::DefensiveLineStrategyIndex(5), 2);
    EXPECT_EQ(Ai::DefensiveLineStrategyIndex(3), 0);
}

TEST_F(DefensiveLine, ZeroWidthZoneStaysWithinItsDefLines) {
    // Zones 1 and 2 of the balanced tables are both bounded at 0.25.
    const test::Document doc(DefensiveLineSection(0.25f));
    Ai::ReadDefensiveLineUtil(doc.Root(), "DefensiveLineUtil");
    // The zone between the two equal bounds is 0.25 - 0.25 = 0 wide. Its reciprocal is stored as
    // the finite 9e20, since an infinity multiplied by a zero offset would give NaN.
    EXPECT_EQ(Ai::GetDefensiveLineTables().reciprocal[0][0][1], 9e20f);
    const float goal = -kLength / 2;
    const float d = Ai::DefenceLineDistance(Vector3(goal + 0.25f * kLength, 0, 0, 1), goal, 0, 0);
    // With no width there is no single right value to interpolate, so the test accepts anything
    // from DefLine0 to DefLine2, that is 10.38 m to 31.14 m.
    EXPECT_GE(d, 0.1f * kLength - 1e-3f);
    EXPECT_LE(d, 0.3f * kLength + 1e-3f);
    EXPECT_TRUE(std::isfinite(d));
}

// A broken section stops naming the document it came from, whichever of the
// newer readers (and the response curves the assessments read) finds it.
TEST_F(DefensiveLine, BrokenSectionsStopNamingTheirDocument) {
    struct Case {
        const char* section;
        const char* message;
    };
    // EXPECT_DEATH treats each message as a regular expression searched for in the error output,
    // so new text with brackets, stars or plus signs needs escaping.
    const Case cases[] = {
        {"<DefensiveLineUtil/>", "Ai/Defending.xml: AI tuning section \"DefensiveLineUtil\" has no DefLine0"},
        {"<ShowASide><fWidthFactorOfDeadZone>2</fWidthFactorOfDeadZone></ShowASide>",
         "Ai/Defending.xml: AI tuning section \"ShowASide\": fWidthFactorOfDeadZone is not within 0..1"},
        {"<TeamMateAvoid/>", "Ai/Defending.xml: AI tuning section \"TeamMateAvoid\" has no NoPriority"},
        {"<FirstTouchError/>", "Ai/Defending.xml: AI tuning section \"FirstTouchError\" has no ChanceLevel0"},
        {"<FirstTouchError><ChanceLevel0>1.5</ChanceLevel0></FirstTouchError>",
         "Ai/Defending.xml: AI tuning section \"FirstTouchError\": ChanceLevel0 is not within 0..1"},
        {"<CoverAssessment><RatingRanges><C type=\"Transparent\"/></RatingRanges></CoverAssessment>",
         "Ai/Defending.xml: AI response curve <C> of type \"Transparent\" has no attribute \"imp\""},
        {"<PaHookTackle><MaxTimeAfterReceiver VarForMinSkill=\"1\"/></PaHookTackle>",
         "Ai/Defending.xml: AI skill variance <MaxTimeAfterReceiver> has no attribute \"VarForMaxSkill\""},
        {"<AiAbilityStats><A><Stamina imp=\"1\"/><LongDistancePassing imp=\"1\" comb=\"Add\"/></A><B><Stamina imp=\"1\"/>"
         "<CopingWithMarker imp=\"1\" comb=\"Add\"/></B></AiAbilityStats>",
         "Ai/Defending.xml: AI tuning \"AiAbilityStats\": the recipe of \"CopingWithMarker\" refers back to itself"},
    };
    // The names run parallel to the roots array below: entry i names the document whose root is
    // entry i.
    const char* files[] = {"Ai/Defending.xml"};
    for (const Case& c : cases) {
        const test::Document doc(std::string("<AiTuning>") + c.section + "</AiTuning>", "Ai/Defending.xml");
        XmlNode* roots[] = {doc.Root()};
        // The statement runs in a child process, so one loop can go through several fatal cases
        // and nothing a reader changed before stopping reaches this process.
        EXPECT_DEATH(Ai::ReadTuningSections(roots, 1, files), c.message) << c.section;
    }
}

// DefLine0 is given and everything after it is absent, so the message has to name the next key,
// not the section alone.
TEST_F(DefensiveLine, MissingKeyStopsNamingIt) {
    const test::Document doc("<DefensiveLineUtil><DefLine0_Defend_Balanced>0.1</DefLine0_Defend_Balanced>"
                             "</DefensiveLineUtil>");
    EXPECT_DEATH(Ai::ReadDefensiveLineUtil(doc.Root(), "DefensiveLineUtil"), "DefLine1_Defend_Balanced");
}

// ---- The formation files ----

std::string SubFormations(const std::string& elements) { return "<SUBFORMATIONS>" + elements + "</SUBFORMATIONS>"; }

class FormationReaders : public testing::Test {
protected:
    // The disc's catalogue again for the tests that follow.
    void TearDown() override {
        // The tests replace the single global catalogue with made-up entries. The disc has to be
        // mounted before the call without arguments can read the real files back in.
        test::SampleDisc::Mount();
        ReadFormations();
    }
};

// A start without an end is discarded, while an end without a start is kept. The order of the
// elements matters: a reader that failed to reset its values would give the second layout the
// first one's end of 3, and the third an earlier start.
TEST_F(FormationReaders, StackValuesNeedAStackEndAndDoNotCarryOver) {
    const test::Document formations(
        "<FORMATIONS><FORMATION><DEFENCE>4</DEFENCE><MIDFIELD>4</MIDFIELD><ATTACK>2</ATTACK></FORMATION></FORMATIONS>");
    const test::Document subs(SubFormations(
        "<SUBFORMATION><THIRD>1</THIRD><SIZE>4</SIZE><STACKSTART>1</STACKSTART><STACKEND>3</STACKEND></SUBFORMATION>"
        "<SUBFORMATION><THIRD>1</THIRD><SIZE>4</SIZE><STACKSTART>2</STACKSTART></SUBFORMATION>"
        "<SUBFORMATION><THIRD>1</THIRD><SIZE>4</SIZE><STACKEND>2</STACKEND></SUBFORMATION>"
        "<SUBFORMATION><THIRD>0</THIRD><SIZE>4</SIZE><FLAGS><FLAG>0</FLAG><FLAG>1</FLAG><FLAG>2</FLAG>"
        "<FLAG>1</FLAG><FLAG>0</FLAG><FLAG>2</FLAG></FLAGS></SUBFORMATION>"));
    ReadFormations(formations.Root(), subs.Root(), "test formations");
    // Layouts 0 to 3 are indexed below, so a short count ends the test here.
    ASSERT_EQ(gFormationCatalogue.GetLineLayoutCount(), 4);
    struct Case {
        int32_t start, end;
    };
    const Case cases[3] = {{1, 3}, {-1, -1}, {-1, 2}};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(gFormationCatalogue.GetLineLayout(i).stackStart, cases[i].start) << i;
        EXPECT_EQ(gFormationCatalogue.GetLineLayout(i).stackEnd, cases[i].end) << i;
        // None of these three elements has FLAGS, and their first flag then reads -1, not 0, which
        // is itself a valid flag value.
        EXPECT_EQ(gFormationCatalogue.GetLineLayout(i).flags.flags[0], -1) << i;
    }
    // A sixth flag is dropped; the first five are kept.
    const ThirdFlags& flags = gFormationCatalogue.GetLineLayout(3).flags;
    EXPECT_EQ(std::vector<int>(flags.flags, flags.flags + 5), (std::vector<int>{0, 1, 2, 1, 0}));
}

// Nine entries are 4-4-2 and only the tenth is 4-5-1. Failing to find 4-5-1 shows that the surplus
// is cut from the end and that earlier entries are not overwritten.
TEST_F(FormationReaders, SurplusFormationsAndSubFormationsAreDropped) {
    std::string formations = "<FORMATIONS>";
    for (int i = 0; i < 10; ++i)
        formations += "<FORMATION><DEFENCE>4</DEFENCE><MIDFIELD>" + std::to_string(i < 9 ? 4 : 5) +
                      "</MIDFIELD><ATTACK>" + std::to_string(i < 9 ? 2 : 1) + "</ATTACK></FORMATION>";
    std::string subs;
    // The elements are identical and still have to fill the catalogue to its limit, so repeats are
    // stored separately and not merged.
    for (int i = 0; i < 46; ++i) subs += "<SUBFORMATION><THIRD>2</THIRD><SIZE>2</SIZE></SUBFORMATION>";
    const test::Document f(formations + "</FORMATIONS>");
    const test::Document s(SubFormations(subs));
    ReadFormations(f.Root(), s.Root(), "test formations");
    EXPECT_EQ(gFormationCatalogue.GetFormationCount(), FormationCatalogue::kMaxFormations);
    EXPECT_EQ(gFormationCatalogue.FindFormation(4, 5, 1), nullptr);
    EXPECT_EQ(gFormationCatalogue.GetLineLayoutCount(), FormationCatalogue::kMaxLineLayouts);
}

// ---- In a match ----

class FormationInMatch : public testing::Test {
protected:
    void SetUp() override {
        m_match.StartMatch();
        // The program plays the opening cut-scene as the match appears.
        CutsceneManager::Instance().Play();
    }
    // The switch is static and shared by all positions. Restoring it here also covers a test that
    // a fatal assertion ends early.
    void TearDown() override { Ai::FormationPosition::ms_variation = true; }

    Ai::Game& Game() { return m_match.GameRef(); }
    Ai::Team& Team(int32_t side) { return *Game().GetTeam(side); }
    Ai::TeamFormation& Formation(int32_t side) { return *Team(side).GetFormation(); }
    // Runs frames until normal play (at most 20 s).
    void RunToNormalPlay() {
        // At 60 frames a second, 1200 frames are the 20 s; the limit keeps a match that never
        // reaches normal play from hanging the test.
        for (int frames = 0; frames < 1200 && Game().GetStateId() != Ai::CLASS_GSNORMALPLAY; ++frames) m_match.Run(1);
        // A fatal assertion leaves only this helper, not the test that called it, which is why
        // callers wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(Game().GetStateId(), Ai::CLASS_GSNORMALPLAY);
    }

    // gtest builds a new fixture object for each test, so no match state passes from one test to
    // the next.
    test::MatchHarness m_match;
};

TEST_F(FormationInMatch, ManagementFormationSeatsEveryOutfieldPlayer) {
    for (int32_t side = 0; side < 2; ++side) {
        Ai::TeamFormation& formation = Formation(side);
        int32_t seated = 0;
        for (int32_t line = 0; line < 3; ++line) {
            const Ai::FormationLine& l = formation.GetLine(line);
            EXPECT_EQ(l.GetManagementCount(), l.GetNumPlayers()) << side << " " << line;
            seated += l.GetNumPlayers();
        }
        // One is taken off for the keeper, who has no seat in any of the three lines.
        EXPECT_EQ(seated, Team(side).GetPlayerCount() - 1);
        for (int32_t i = 0; i < Team(side).GetPlayerCount(); ++i) {
            const Ai::Player* player = Team(side).GetPlayer(i);
            const Ai::FormationPosition* position = player->GetFormationPos();
            if (player->IsKeeper()) {
                EXPECT_EQ(position->GetCurrentCode(), -1);
                continue;
            }
            // Seating is checked both ways, from player to code and back. The lookup gives one
            // player for a code, so two men sharing a seat would fail here.
            EXPECT_EQ(formation.GetPlayerAtCode(position->GetCurrentCode()), player) << side << " " << i;
            EXPECT_GE(position->GetDefaultThird(), 0);
        }
    }
}

// The defending width grows linearly from 0.2 of the pitch width on the own goal line to its full
// value at 0.4 of the length, then stays there. The full value is 72.27 * 0.81 = 58.54 m and the
// smallest 14.45 m, so at 0.2 of the length the line is halfway between them, 36.50 m wide.
TEST_F(FormationInMatch, EmptyLineAndDefenceWidthByDepth) {
    Ai::TeamFormation& formation = Formation(0);
    Ai::FormationLine& line = formation.GetLine(0);
    // The sign points towards this side's own goal, so a line d metres from the own goal line has
    // the depth s * (kLength / 2 - d).
    const float s = formation.GetSideSign();
    // Strategy 0: factor 0.9, the defending shape a further 0.9.
    const float full = kWidth * 0.9f * 0.9f;
    struct Case {
        float distance;  // from the own goal line
        float width;
    };
    const Case cases[] = {{0.0f, 0.2f * kWidth}, {0.4f * kLength, full}, {0.45f * kLength, full},
                          {0.2f * kLength, 0.2f * kWidth + 0.5f * (full - 0.2f * kWidth)}};
    for (const Case& c : cases) {
        // The depth is forced first because ComputeGeometry takes the width from the stored depth;
        // the other order would test the previous case's depth.
        formation.GetHeights().SetDepth(0, Ai::kShapeDefending, s * (kLength / 2 - c.distance));
        line.ComputeGeometry();
        EXPECT_NEAR(line.GetWidth(Ai::kShapeDefending), c.width, 1e-3f) << c.distance;
    }
    line.ClearAllSlots();
    line.ComputeGeometry();
    for (int32_t shape = 0; shape < 2; ++shape) {
        // An empty line has nobody to space out, so spacing and slot positions hold the marker
        // value 9e20 while the centre falls back to 0. Code using a slot position has to allow for
        // the marker.
        EXPECT_EQ(line.GetSpacing(shape), 9e20f);
        EXPECT_EQ(line.GetCentre(shape), 0.0f);
        for (int32_t slot = 0; slot < 9; ++slot) EXPECT_EQ(line.GetSlotLateral(slot, shape), 9e20f);
    }
}

TEST_F(FormationInMatch, SecondUpdateInAFrameAndNormalPlayEntryChangeNothing) {
    ASSERT_NO_FATAL_FAILURE(RunToNormalPlay());
    Ai::TeamFormation& formation = Formation(0);
    // BeginFrame opens the frame for one real update. The second Update below comes without
    // another BeginFrame and must leave everything as it is.
    formation.BeginFrame();
    formation.Update();
    const int32_t robin = formation.GetRoundRobinIndex();
    const float depth = formation.GetCurrentLineDepth(1);
    formation.Update();
    EXPECT_EQ(formation.GetRoundRobinIndex(), robin);
    // Exact equality is intended: the depth must be left alone, not worked out again to nearly the
    // same value.
    EXPECT_EQ(formation.GetCurrentLineDepth(1), depth);
    // A normal-play role's entry keeps the seating and the targets.
    std::vector<int32_t> codes;
    std::vector<float> xs;
    for (int32_t i = 0; i < Team(0).GetPlayerCount(); ++i) {
        codes.push_back(Team(0).GetPlayer(i)->GetFormationPos()->GetCurrentCode());
        xs.push_back(Team(0).GetPlayer(i)->GetFormationPos()->GetTarget().x);
    }
    formation.SetUpForTeamRole(Team(0).GetFrontRole());
    // Confirms that the role just passed in was a normal-play one; with another kind the
    // comparisons below would not apply.
    ASSERT_TRUE(Team(0).GetFrontRole()->IsA(Ai::CLASS_TRNORMALPLAY));
    for (int32_t i = 0; i < Team(0).GetPlayerCount(); ++i) {
        EXPECT_EQ(Team(0).GetPlayer(i)->GetFormationPos()->GetCurrentCode(), codes[i]) << i;
        EXPECT_EQ(Team(0).GetPlayer(i)->GetFormationPos()->GetTarget().x, xs[i]) << i;
    }
}

TEST_F(FormationInMatch, KickOffTargetsKeepApartAndOutOfTheCircle) {
    for (int frames = 0; frames < 600 && Game().GetStateId() != Ai::CLASS_GSKICKOFF; ++frames) m_match.Run(1);
    ASSERT_EQ(Game().GetStateId(), Ai::CLASS_GSKICKOFF);
    for (int32_t side = 0; side < 2; ++side) {
        const Ai::Team& team = Team(side);
        // With this sign s * x is positive in the side's own half, so the same checks serve both
        // ends.
        const float s = -team.GetDefendingSign();
        for (int32_t i = 0; i < team.GetPlayerCount(); ++i) {
            const Ai::Player* player = team.GetPlayer(i);
            const Vector3 target = player->GetFormationPos()->GetTarget();
            if (player->IsKeeper()) {
                // 2 m out from the centre of his goal line.
                EXPECT_NEAR(target.x, s * (kLength / 2 - 2.0f), 1e-3f);
                EXPECT_EQ(target.z, 0.0f);
                continue;
            }
            // The kick-off's taker holds the place he was put in, at the ball.
            if (player->GetCurrentRoleId() == Ai::CLASS_PRKICKOFFTAKER) continue;
            // No outfield target may lie within 10 m of the centre spot; the millimetre taken off
            // allows for rounding when a target is pushed out exactly to the limit.
            EXPECT_GE(GroundDistance(target, Vector3(0, 0, 0, 1)), 10.0f - 1e-3f) << side << " " << i;
            EXPECT_GE(s * target.x, 0.0f) << side << " " << i;
            // Checked against every later team-mate's target (the one he
            // might have stood on is pushed away).
            const Ai::Player* next = i + 1 < team.GetPlayerCount() ? team.GetPlayer(i + 1) : nullptr;
            // The last player has no successor, and the keeper and the taker are placed by rules
            // of their own, so the 7.5 m spacing is not asked of them.
            if (!next || next->IsKeeper() || next->GetCurrentRoleId() == Ai::CLASS_PRKICKOFFTAKER) continue;
            EXPECT_GE(GroundDistance(target, next->GetFormationPos()->GetTarget()), 7.5f - 1e-3f) << side << " " << i;
        }
    }
}

TEST_F(FormationInMatch, StackingBehindAttackAndOnsideLimitAndNoVariation) {
    ASSERT_NO_FATAL_FAILURE(RunToNormalPlay());
    // Random offsets would blur the positions compared below, so they are switched off before any
    // target is computed.
    Ai::FormationPosition::ms_variation = false;
    Ai::TeamFormation& formation = Formation(0);
    const float s = formation.GetSideSign();
    // A midfielder seated in the attack line stands behind it.
    Ai::Player* midfielder = formation.GetLine(1).GetOutermostPlayer(0);
    ASSERT_NE(midfielder, nullptr);
    Ai::FormationPosition& position = *midfielder->GetFormationPos();
    // Factors drawn while variation was on would otherwise remain; drawing again with the switch
    // off makes both 0.
    position.RedrawVariation();
    EXPECT_EQ(position.GetVariationFactor(0), 0.0f);
    EXPECT_EQ(position.GetVariationFactor(1), 0.0f);
    position.SetCurrentCode(Ai::MakePositionCode(2, 4));
    const Vector3 target = position.OpenPlayTarget();
    EXPECT_EQ(position.GetChosenStacking(), Ai::FormationPosition::kBehind);
    const int32_t shape = position.GetShape();
    const float h2 = formation.GetLineDepth(2, shape), h1 = formation.GetLineDepth(1, shape);
    // He stands a fifth of the way back from the attack line to the midfield line. With h2 = -10
    // and h1 = 10 that is -10 + 20 * 0.2 = -6.
    const float expected = h2 + (h1 - h2) * 0.2f;
    // The line comes from the opponents' side. Values of -s * x grow towards their goal, so the
    // comparison below holds when the expected place is no further forward than this line.
    const float line = Team(1).GetAttackingness().GetOffsideLine(nullptr);
    // Unless the opponents' offside line holds him back.
    if (-s * expected <= -s * line) {
        EXPECT_NEAR(target.x, expected, 1e-3f);
    }
    // A target 3 m beyond the offside line comes back onto it.
    Vector3 beyond(line - 3.0f * s, 0.0f, 0.0f, 1.0f);
    position.ApplyOnsideLimit(beyond);
    // The limit assigns the line itself, so the result is compared exactly.
    EXPECT_EQ(beyond.x, line);
    // Without variation no offset is added.
    Vector3 plain(1.0f, 0.0f, 2.0f, 1.0f);
    position.ApplyVariation(plain);
    EXPECT_EQ(plain.x, 1.0f);
    EXPECT_EQ(plain.z, 2.0f);
}

TEST_F(FormationInMatch, NormalPlayTargetsStayOnThePitchAndDepthsOrdered) {
    ASSERT_NO_FATAL_FAILURE(RunToNormalPlay());
    // Two more seconds of play let the lines and targets move on from where normal play began.
    m_match.Run(120);
    for (int32_t side = 0; side < 2; ++side) {
        Ai::TeamFormation& formation = Formation(side);
        const float s = formation.GetSideSign();
        for (int32_t shape = 0; shape < 2; ++shape) {
            const float h0 = formation.GetLineDepth(0, shape), h1 = formation.GetLineDepth(1, shape),
                        h2 = formation.GetLineDepth(2, shape);
            // No pitch coordinate comes near -1e20, so such a value means the shape has no depth
            // to put in order.
            if (h0 < -1e20f) continue;
            // Defence deepest, attack most advanced.
            EXPECT_GE(s * h0, s * h1 - 1e-3f) << side << " " << shape;
            EXPECT_GE(s * h1, s * h2 - 1e-3f) << side << " " << shape;
        }
        for (int32_t i = 0; i < Team(side).GetPlayerCount(); ++i) {
            const Vector3 t = Team(side).GetPlayer(i)->GetFormationPos()->GetTarget();
            // The bounds are 51.90 m along and 36.14 m across from the centre, and the keeper is
            // held to them as well.
            EXPECT_LE(std::fabs(t.x), kLength / 2 + 1e-3f) << side << " " << i;
            EXPECT_LE(std::fabs(t.z), kWidth / 2 + 1e-3f) << side << " " << i;
        }
    }
}

}  // namespace
