#include <gtest/gtest.h>

#include <cstring>

#include "ai/framework/AiGame.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/GsSetPiece.h"
#include "ai/setpieces/SetPieceTakers.h"
#include "tests/common/MatchHarness.h"

namespace {

class SetPieceClasses : public testing::Test {
protected:
    void SetUp() override { m_match.StartMatch(); }
    Ai::Game& Game() { return m_match.GameRef(); }

    test::MatchHarness m_match;
};

TEST_F(SetPieceClasses, OnlyTheCornerHasAZoneFile) {
    for (int32_t id : {Ai::CLASS_GSKICKOFF, Ai::CLASS_GSPENALTY, Ai::CLASS_GSGOALKICK, Ai::CLASS_GSCORNER,
                       Ai::CLASS_GSTHROWIN, Ai::CLASS_GSPENALTYSHOOTOUT}) {
        Ai::Object* made = Ai::CreateById(id, &Game());
        ASSERT_NE(made, nullptr) << id;
        const char* zones = static_cast<Ai::GsSetPiece*>(made)->GetZoneFileName();
        if (id == Ai::CLASS_GSCORNER)
            EXPECT_STREQ(zones, "ai//cornerzones.cml");
        else
            EXPECT_EQ(zones, nullptr) << id;
        delete made;
    }
}

TEST_F(SetPieceClasses, TeamRolesNameTheirInvolvedRole) {
    struct Case {
        int32_t teamRole;
        int32_t involved;
    };
    const Case cases[] = {
        {Ai::CLASS_TRSETPIECE, Ai::CLASS_PRSETPEICEINVOLVED},  {Ai::CLASS_TRKICKOFF, Ai::CLASS_PRSETPEICEINVOLVED},
        {Ai::CLASS_TRGOALKICK, Ai::CLASS_PRSETPEICEINVOLVED},  {Ai::CLASS_TRTHROWIN, Ai::CLASS_PRSETPEICEINVOLVED},
        {Ai::CLASS_TRPENALTYSHOOTOUT, Ai::CLASS_PRSETPEICEINVOLVED}, {Ai::CLASS_TRCORNER, Ai::CLASS_PRCORNERINVOLVED},
    };
    Ai::Team* team = Game().GetTeam(0);
    for (const Case& c : cases) {
        Ai::TrSetPiece* role = Ai::TrSetPiece::Make(team, c.teamRole, true);
        EXPECT_EQ(role->GetClassRecord().GetId(), c.teamRole);
        EXPECT_EQ(role->GetInvolvedRoleId(), c.involved) << c.teamRole;
        Vector3 spot(1.0f, 2.0f, 3.0f, 1.0f);
        EXPECT_EQ(role->GetSpotPosition(team->GetPlayer(1), spot), 0);
        EXPECT_EQ(spot.x, 1.0f);
        // The awarded side's first outfield player takes it; the other side
        // has no taker.
        Ai::Player* taker = role->GetSetPieceTaker();
        ASSERT_NE(taker, nullptr);
        EXPECT_FALSE(taker->IsKeeper());
        delete role;
    }
    Ai::TrSetPiece* defending = Ai::TrSetPiece::Make(Game().GetTeam(1), Ai::CLASS_TRCORNER, false);
    EXPECT_EQ(defending->GetSetPieceTaker(), nullptr);
    delete defending;
}

TEST_F(SetPieceClasses, TakersAnswerTheirConstantsAndAim) {
    Ai::Player* player = Game().GetTeam(0)->GetPlayer(6);
    Ai::PrKickOffTaker kickOff(player);
    EXPECT_EQ(kickOff.IsReadyToKick(), 0);
    EXPECT_EQ(kickOff.GetKickDelay(), 0.0f);
    EXPECT_EQ(kickOff.GetAimRecord(), nullptr);
    EXPECT_TRUE(kickOff.IsA(Ai::CLASS_PRSETPIECETAKER));
    for (int32_t id : {Ai::CLASS_PRKICKOFFTAKER, Ai::CLASS_PRFREEKICKTAKER, Ai::CLASS_PRTHROWINTAKER,
                       Ai::CLASS_PRCORNERTAKER, Ai::CLASS_PRGOALKICKTAKER}) {
        Ai::Object* made = Ai::CreateById(id, player);
        ASSERT_NE(made, nullptr) << id;
        EXPECT_EQ(made->GetClassRecord().GetId(), id);
        auto* taker = static_cast<Ai::PrSetPieceTaker*>(made);
        EXPECT_EQ(taker->GetAimRecord() != nullptr, id != Ai::CLASS_PRKICKOFFTAKER) << id;
        delete made;
    }
    EXPECT_EQ(Ai::CreateById(Ai::CLASS_PRSETPIECETAKER, player), nullptr);
}

}  // namespace
