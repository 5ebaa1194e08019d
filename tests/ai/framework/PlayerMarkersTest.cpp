#include <gtest/gtest.h>

#include <string>

#include "ai/framework/AiController.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiInterface.h"
#include "ai/framework/GameState.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerMarkers.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/GsSetPiece.h"
#include "ai/setpieces/MatchStartOptions.h"
#include "ai/setpieces/SetPieceTakers.h"
#include "ai/setpieces/TargetSelectors.h"
#include "data/MatchData.h"
#include "platform/Pad.h"
#include "screens/OnScreenDisplay.h"
#include "tests/common/MatchHarness.h"
#include "tests/core/PadFixture.h"

namespace {

TEST(PlayerMarkers, ControllerColours) {
    const uint8_t expected[8][3] = {{0, 204, 255},  {246, 246, 100}, {188, 130, 209}, {152, 250, 100},
                                    {247, 148, 29}, {27, 84, 178},   {217, 53, 33},   {255, 102, 204}};
    for (int32_t i = 0; i < 8; ++i) {
        uint8_t r = 1, g = 1, b = 1;
        Ai::GetControllerColour(i, &r, &g, &b);
        EXPECT_EQ(r, expected[i][0]) << i;
        EXPECT_EQ(g, expected[i][1]) << i;
        EXPECT_EQ(b, expected[i][2]) << i;
        EXPECT_EQ(Ai::gControllerColourTable[i][3], 0);
    }
}

TEST(PlayerMarkers, LandingSample) {
    struct Case {
        int32_t bounce, current, last;
        bool drawn;
        int32_t sample, left;
    };
    const Case cases[] = {
        {100, 10, 400, true, 100, 80},  // lands at the bounce; at most 80 samples left
        {100, 60, 400, true, 100, 40},
        {100, 10, 50, true, 50, 80},    // the prediction ends before the bounce
        {100, 10, 0, true, 100, 80},    // no valid last sample: the bounce
        {100, 100, 400, false, 0, 0},   // past the bounce
        {100, 120, 400, false, 0, 0},
    };
    for (const Case& c : cases) {
        int32_t sample = -1, left = -1;
        EXPECT_EQ(Ai::ChooseLandingSample(c.bounce, c.current, c.last, &sample, &left), c.drawn) << c.current;
        if (!c.drawn) continue;
        EXPECT_EQ(sample, c.sample);
        EXPECT_EQ(left, c.left);
    }
}

class MarkersInMatch : public testing::Test {
protected:
    void SetUp() override {
        Ai::ResetPlayerMarkers();
        m_match.StartMatch();
        m_saved = Ai::ControllerManager::m_controllers[0];
        m_pad = new Ai::Controller(0);
        Home().AddController(m_pad);
        // The presentation's team role hands out no players: give it one.
        if (!m_pad->GetPlayer()) Home().GetPlayer(8)->AttachController(m_pad);
        Ai::ControllerManager::m_controllers[0] = m_pad;
        OSD::Instance().Reset();
    }
    void TearDown() override {
        Ai::ControllerManager::m_controllers[0] = m_saved;
        Home().RemoveController(m_pad);
        delete m_pad;
        OSD::Instance().Reset();
    }
    Ai::Game& Game() { return m_match.GameRef(); }
    Ai::Team& Home() { return *Game().GetTeam(0); }
    void Enter(int32_t stateId) {
        auto* state = static_cast<Ai::GameState*>(Ai::CreateById(stateId, &Game()));
        ASSERT_NE(state, nullptr);
        if (stateId >= Ai::CLASS_GSKICKOFF && stateId <= Ai::CLASS_GSPENALTYSHOOTOUT)
            static_cast<Ai::GsSetPiece*>(state)->SetIncident(&Home());
        state->Activate();
        ASSERT_TRUE(Game().GetCurrentState()->IsA(stateId));
    }
    int32_t Marks(int32_t type) const {
        int32_t count = 0;
        const OSD& display = OSD::Instance();
        for (int32_t i = 0; i < display.GetFrameMarkCount(); ++i) count += display.GetFrameMark(i).type == type;
        return count;
    }
    void Frame(int32_t mode = 0) { DrawOsdMarkers(mode); }
    void Possess(int32_t side) {
        Home().SetPossessionState(side == 0 ? Ai::Team::kInPossession : Ai::Team::kDefending);
        Game().GetTeam(1)->SetPossessionState(side == 1 ? Ai::Team::kInPossession : Ai::Team::kDefending);
    }

    test::MatchHarness m_match;
    Ai::Controller* m_pad = nullptr;
    Ai::Controller* m_saved = nullptr;
};

TEST_F(MarkersInMatch, ControlledPlayerOnlyInPlayAndSetPieces) {
    ASSERT_NE(m_pad->GetPlayer(), nullptr);
    Enter(Ai::CLASS_GSNORMALPLAY);
    Frame();
    ASSERT_EQ(Marks(OSD::kPlayerMark), 1);
    const OSD::Mark& mark = OSD::Instance().GetFrameMark(0);
    EXPECT_EQ(mark.red, 0);
    EXPECT_EQ(mark.green, 204);
    EXPECT_EQ(mark.blue, 255);
    EXPECT_EQ(mark.value, 0);  // not on the ball
    EXPECT_EQ(OSD::Instance().GetCallCount(OSD::kControlledPlayers), 1);

    // Nothing while the instant replay shows.
    Frame(2);
    EXPECT_EQ(OSD::Instance().GetFrameMarkCount(), 0);

    // The holder's marker is highlighted.
    Game().GetBall().SetHolder(m_pad->GetPlayer());
    Frame();
    EXPECT_EQ(OSD::Instance().GetFrameMark(0).value, 1);
    Game().GetBall().SetHolder(nullptr);

    Enter(Ai::CLASS_GSCORNER);
    Frame();
    EXPECT_EQ(Marks(OSD::kPlayerMark), 1);
    EXPECT_EQ(Marks(OSD::kPossessionMark), 0);  // possession only in normal play

    Enter(Ai::CLASS_GSENDOFPERIOD);
    Frame();
    EXPECT_EQ(OSD::Instance().GetFrameMarkCount(), 0);
    EXPECT_EQ(OSD::Instance().GetCallCount(OSD::kControlledPlayers), 5);
}

TEST_F(MarkersInMatch, ASideChangeWithoutAHolderShowsAfterTwentyFrames) {
    Enter(Ai::CLASS_GSNORMALPLAY);
    Ai::MarkerContext& context = Ai::gMarkerContext;
    Ai::Player* home = Home().GetPlayer(7);
    Ai::Player* away = Game().GetTeam(1)->GetPlayer(7);
    // A holder shows at once.
    Possess(0);
    Game().GetBall().SetHolder(home);
    Frame();
    EXPECT_EQ(context.side, 0);
    EXPECT_EQ(context.playerId, home->GetPlayerId());
    Game().GetBall().SetHolder(nullptr);

    Possess(1);
    Game().GetBall().SetFallbackPlayer(away);
    for (int32_t i = 0; i < 20; ++i) {
        Frame();
        EXPECT_EQ(context.side, 0) << i;
    }
    Frame();
    EXPECT_EQ(context.side, 1);
    EXPECT_EQ(context.playerId, away->GetPlayerId());
    // The marker follows the ball when nobody holds it.
    EXPECT_FLOAT_EQ(context.position.x, Game().GetBall().GetPhysics().GetPosition().x);

    // Neither side in possession: nothing.
    Home().SetPossessionState(Ai::Team::kContested);
    Game().GetTeam(1)->SetPossessionState(Ai::Team::kContested);
    Frame();
    EXPECT_EQ(Marks(OSD::kPossessionMark), 0);
    Game().GetBall().SetFallbackPlayer(nullptr);
}

TEST_F(MarkersInMatch, OffsideMarkerBlinksEightAndEight) {
    Ai::Player* runner = Home().GetPlayer(9);
    const float k = runner->GetTeam()->GetPitchEnd() == 0 ? 1.0f : -1.0f;
    Game().GetBall().PlaceAt(Vector3(0.0f, 0.108f, 0.0f, 1.0f));
    runner->SetPosition(Vector3(k * 51.0f, 0.0f, 10.0f, 1.0f));
    Game().GetTeam(1)->GetAttackingness().MarkStale();
    m_match.Run(1);
    runner->SetPosition(Vector3(k * 51.0f, 0.0f, 10.0f, 1.0f));
    if (!runner->IsInOffsidePosition()) GTEST_SKIP() << "the sample line-up leaves nobody offside";
    std::string pattern;
    for (int32_t i = 0; i < 32; ++i) pattern += Ai::IsMarkerLit(Ai::gMarkerContext, runner) ? '1' : '0';
    EXPECT_EQ(pattern, "11111110000000011111111000000001");
    // Onside again: lit at once.
    runner->SetPosition(Vector3(-k * 20.0f, 0.0f, 10.0f, 1.0f));
    m_match.Run(1);
    runner->SetPosition(Vector3(-k * 20.0f, 0.0f, 10.0f, 1.0f));
    EXPECT_EQ(Ai::IsMarkerLit(Ai::gMarkerContext, runner), 1);
}

TEST_F(MarkersInMatch, AimIndicatorOnlyForAHumanTakerAiming) {
    Enter(Ai::CLASS_GSCORNER);
    Frame();
    // The set piece hands its taker his role and the side's pad at once.
    EXPECT_EQ(Marks(OSD::kAimMark), 1);

    auto* front = static_cast<Ai::TrSetPiece*>(Home().GetFrontRole());
    ASSERT_TRUE(front->IsA(Ai::CLASS_TRSETPIECE));
    Ai::Player* taker = front->GetSetPieceTaker();
    ASSERT_NE(taker, nullptr);
    auto* role = static_cast<Ai::PrSetPieceTaker*>(Ai::CreateById(Ai::CLASS_PRCORNERTAKER, taker));
    role->Assign();
    Ai::AimRecord* aim = role->GetAimRecord();
    ASSERT_NE(aim, nullptr);
    aim->direction = Vector3(0.0f, 0.0f, 1.0f, 0.0f);
    aim->value = 0.25f;
    aim->maximum = 0.5f;

    taker->DetachController();
    Frame();
    EXPECT_EQ(Marks(OSD::kAimMark), 0);  // nobody drives him

    taker->AttachController(m_pad);
    Frame();
    ASSERT_EQ(Marks(OSD::kAimMark), 1);
    const OSD::Mark* mark = nullptr;
    for (int32_t i = 0; i < OSD::Instance().GetFrameMarkCount(); ++i)
        if (OSD::Instance().GetFrameMark(i).type == OSD::kAimMark) mark = &OSD::Instance().GetFrameMark(i);
    EXPECT_NEAR(mark->angle, 1.5707963f, 1e-5f);
    EXPECT_FLOAT_EQ(mark->power, 0.5f);
    EXPECT_EQ(mark->value, Ai::CLASS_GSCORNER);

    aim->flag = 1;
    Frame();
    EXPECT_EQ(Marks(OSD::kAimMark), 0);
}

// A human corner taker choosing by icons: his one team-mate (style 0) and
// the zone targets the icon selector shows (style 1) are marked, and the
// arrow's aim is not.
TEST_F(MarkersInMatch, SetPieceTargetsForAHumanTakerChoosingByIcons) {
    Enter(Ai::CLASS_GSCORNER);
    Frame();
    EXPECT_EQ(Marks(OSD::kTargetMark), 0);  // the taker has no taker's role yet

    auto* front = static_cast<Ai::TrSetPiece*>(Home().GetFrontRole());
    Ai::Player* taker = front->GetSetPieceTaker();
    ASSERT_NE(taker, nullptr);
    auto* role = static_cast<Ai::PrSetPieceTaker*>(Ai::CreateById(Ai::CLASS_PRCORNERTAKER, taker));
    role->Assign();
    taker->AttachController(m_pad);
    Frame();
    EXPECT_EQ(Marks(OSD::kTargetMark), 0);  // aiming with the arrow
    EXPECT_EQ(Marks(OSD::kAimMark), 1);
    EXPECT_EQ(Ai::Interface::m_pInstance->IsInZipMode(), 0);

    role->SetSelectionMode(Ai::SetPieceTargetSelector::kIconMode);
    Frame();
    EXPECT_EQ(Ai::Interface::m_pInstance->IsInZipMode(), 1);
    EXPECT_EQ(Marks(OSD::kAimMark), 0);
    int32_t styles[2] = {0, 0};
    const OSD& display = OSD::Instance();
    for (int32_t i = 0; i < display.GetFrameMarkCount(); ++i) {
        const OSD::Mark& mark = display.GetFrameMark(i);
        if (mark.type != OSD::kTargetMark) continue;
        ++styles[mark.value];
        if (mark.value == 0) {
            EXPECT_EQ(mark.position.x, role->GetTarget(0).player->GetPosition().x);
        }
    }
    EXPECT_EQ(styles[0], 1);
    // The zone icons are the selector's: one mark per zone it shows (a zone
    // shows only with a team-mate to run into it).
    int32_t zones = 0;
    for (int32_t slot = 0; slot < Ai::PrSetPieceTaker::kTargetSlots; ++slot)
        if (role->GetTarget(slot).used && !role->GetTarget(slot).player) ++zones;
    EXPECT_EQ(styles[1], zones);

    // Only in set pieces.
    Enter(Ai::CLASS_GSNORMALPLAY);
    Frame();
    EXPECT_EQ(Marks(OSD::kTargetMark), 0);
}

}  // namespace

namespace {

// A whole match start with pad 0 on the home side: the pad's player has his
// marker in every frame of open play and set pieces once the team gave him
// the pad, and nobody has one during the presentations.
TEST(PlayerMarkersHarness, ThePadsPlayerIsMarkedInPlayOnly) {
    ResetPadsForTest();
    const int32_t savedSide = gMatchData.GetControllerSide(0);
    gMatchData.SetControllerSide(0, MatchData::kSideHome);
    std::string error;
    // The pad's player takes the kick-off: CROSS kicks it once his taker's
    // role is on, so it is pressed now and then until it is.
    std::string script = "0 plug 0 analogue\n";
    for (int32_t frame = 30; frame < 300; frame += 40)
        script += std::to_string(frame) + " press 0 CROSS\n" + std::to_string(frame + 2) + " release 0 CROSS\n";
    ASSERT_TRUE(platform::GetPadHost().LoadScriptText(script.c_str(), "test.pads", &error)) << error;
    int32_t markedFrames = 0;
    std::string seen;
    {
        test::MatchHarness match;
        match.RunPadsOnly(2);
        Ai::ResetPlayerMarkers();
        // The match opens with the kick-off behind its dead ball.
        Ai::MatchStartOptions::m_pInstance->SetStateId(Ai::CLASS_GSKICKOFF);
        match.StartMatch();
        OSD& display = OSD::Instance();
        display.Reset();
        for (int32_t frame = 0; frame < 400; ++frame) {
            match.Run(1);
            const Ai::GameState* state = match.GameRef().GetCurrentState();
            EXPECT_EQ(display.GetCallCount(OSD::kControlledPlayers), frame + 1);
            const Ai::Controller* pad = Ai::ControllerManager::m_controllers[0];
            const Ai::Player* player = pad ? pad->GetPlayer() : nullptr;
            int32_t playerMarks = 0;
            for (int32_t i = 0; i < display.GetFrameMarkCount(); ++i)
                playerMarks += display.GetFrameMark(i).type == OSD::kPlayerMark;
            const bool inPlay = state && (state->IsA(Ai::CLASS_GSNORMALPLAY) || state->IsA(Ai::CLASS_GSSETPIECE));
            if (!inPlay) {
                EXPECT_EQ(display.GetFrameMarkCount(), 0) << "frame " << frame;
            } else if (player) {
                ASSERT_EQ(playerMarks, 1) << "frame " << frame;
                const OSD::Mark& mark = display.GetFrameMark(0);
                EXPECT_EQ(mark.green, 204);
                ++markedFrames;
                seen += state->GetClassRecord().GetName();
                seen += ' ';
            }
        }
    }
    gMatchData.SetControllerSide(0, savedSide);
    ReleasePadsAfterTest();
    EXPECT_GT(markedFrames, 0);
    EXPECT_NE(seen.find("GSNORMALPLAY"), std::string::npos) << seen.substr(0, 200);
}

}  // namespace
