/*
 * Checks the set-piece classes one by one: game states, team roles, taker roles and the
 * goalkeeper's actions. Most objects come from Ai::CreateById, which takes a class id and an
 * owner: the game for a state, a team for a team role, a player for a taker or an action. It hands
 * back a plain Ai::Object that the test casts, questions and deletes itself. Others are built
 * directly on the stack where setters or constructor arguments matter. The last test goes further
 * and places players and ball, then switches a taker's selection mode and reads the targets it
 * offers.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ai/framework/AiGame.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/GsSetPiece.h"
#include "ai/setpieces/KeeperActions.h"
#include "ai/setpieces/Corner.h"
#include "ai/setpieces/FreeKickTaker.h"
#include "ai/setpieces/SetPieceTakers.h"
#include "ai/setpieces/ThrowInTaker.h"
#include "tests/common/MatchHarness.h"

namespace {

// GoogleTest builds a new fixture for each test, so players moved or a ball placed in one test do
// not carry over to the next.
class SetPieceClasses : public testing::Test {
protected:
    void SetUp() override { m_match.StartMatch(); }
    Ai::Game& Game() { return m_match.GameRef(); }

    test::MatchHarness m_match;
};

TEST_F(SetPieceClasses, OnlyTheCornerAndTheFreeKickHaveZoneFiles) {
    for (int32_t id : {Ai::CLASS_GSKICKOFF, Ai::CLASS_GSPENALTY, Ai::CLASS_GSGOALKICK, Ai::CLASS_GSCORNER,
                       Ai::CLASS_GSFREEKICK, Ai::CLASS_GSTHROWIN, Ai::CLASS_GSPENALTYSHOOTOUT}) {
        Ai::Object* made = Ai::CreateById(id, &Game());
        ASSERT_NE(made, nullptr) << id;
        // The cast is unchecked, so an id added to this list must belong to a class derived from
        // GsSetPiece.
        const char* zones = static_cast<Ai::GsSetPiece*>(made)->GetZoneFileName();
        // The names are compared character by character, so the doubled slash and the letter case
        // both count. A state without zones answers null, not an empty string.
        if (id == Ai::CLASS_GSCORNER)
            EXPECT_STREQ(zones, "ai//cornerzones.cml");
        else if (id == Ai::CLASS_GSFREEKICK)
            EXPECT_STREQ(zones, "Ai/FreeKickZipZones.xml");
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
        // Make also accepts the base id CLASS_TRSETPIECE, which CreateById refuses for a team.
        Ai::TrSetPiece* role = Ai::TrSetPiece::Make(team, c.teamRole);
        EXPECT_EQ(role->GetClassRecord().GetId(), c.teamRole);
        EXPECT_EQ(role->GetInvolvedRoleId(), c.involved) << c.teamRole;
        // The spot starts with known values to show that a false answer leaves the caller's x as
        // it was.
        Vector3 spot(1.0f, 2.0f, 3.0f, 1.0f);
        EXPECT_FALSE(role->GetSpotPosition(team->GetPlayer(1), spot));
        EXPECT_EQ(spot.x, 1.0f);
        // Made, a role has no phase and no taker until it is entered.
        EXPECT_EQ(role->GetPhase(), -1);
        EXPECT_EQ(role->GetSetPieceTaker(), nullptr);
        delete role;
    }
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
        // Both sides are booleans: for the corner taker a record must exist (true, true), for the
        // kick-off taker it must not (false, false).
        EXPECT_EQ(taker->GetAimRecord() != nullptr, id != Ai::CLASS_PRKICKOFFTAKER) << id;
        delete made;
    }
    // The base taker id serves IsA checks but has nothing to create.
    EXPECT_EQ(Ai::CreateById(Ai::CLASS_PRSETPIECETAKER, player), nullptr);
}

TEST_F(SetPieceClasses, TeamRolesAreMadeByTheirIds) {
    Ai::Team* team = Game().GetTeam(1);
    // The loop counts on the team role ids being consecutive; an id placed between these two must
    // be creatable for a team as well.
    for (int32_t id = Ai::CLASS_TRKICKOFF; id <= Ai::CLASS_TRPENALTYSHOOTOUT; ++id) {
        Ai::Object* made = Ai::CreateById(id, team);
        ASSERT_NE(made, nullptr) << id;
        EXPECT_EQ(made->GetClassRecord().GetId(), id);
        auto* role = static_cast<Ai::TrSetPiece*>(made);
        EXPECT_TRUE(role->IsA(Ai::CLASS_TRSETPIECE));
        EXPECT_EQ(role->GetTeam(), team);
        EXPECT_EQ(role->GetSetPieceTaker(), nullptr);
        delete made;
    }
    EXPECT_EQ(Ai::CreateById(Ai::CLASS_TRSETPIECE, team), nullptr);
}

// The goalkeeper's actions: each by its id and parent, with what its maker
// fills.
TEST_F(SetPieceClasses, KeeperActionsByTheirIdsAndParents) {
    Ai::Player* keeper = Game().GetTeam(0)->GetPlayer(0);
    struct Case {
        int32_t id, parent;
    };
    const Case cases[] = {{Ai::CLASS_PAKEEPERSAVE, Ai::CLASS_PAONETIME},
                          {Ai::CLASS_PAKEEPERBLOCK, Ai::CLASS_PAONETIME},
                          {Ai::CLASS_PAKEEPERMISS, Ai::CLASS_PAONETIME},
                          {Ai::CLASS_PAKEEPERCROSSPUNCH, Ai::CLASS_PAKEEPERCROSS},
                          {Ai::CLASS_PAKEEPERCROSSCATCH, Ai::CLASS_PAKEEPERCROSS}};
    for (const Case& c : cases) {
        Ai::Object* made = Ai::CreateById(c.id, keeper);
        ASSERT_NE(made, nullptr) << c.id;
        EXPECT_EQ(made->GetClassRecord().GetId(), c.id);
        // GetParentId gives the direct parent, while IsA climbs the whole chain: a punch has the
        // cross as its parent and still is a one-time action.
        EXPECT_EQ(made->GetClassRecord().GetParentId(), c.parent);
        EXPECT_TRUE(made->IsA(Ai::CLASS_PAONETIME));
        EXPECT_EQ(static_cast<Ai::PaOneTime*>(made)->GetPlayer(), keeper);
        delete made;
    }
    // The cross base is made only through the punch and the catch.
    EXPECT_EQ(Ai::CreateById(Ai::CLASS_PAKEEPERCROSS, keeper), nullptr);

    // A new save already counts as a parry before any kind is set.
    Ai::PaKeeperSave save(keeper);
    EXPECT_TRUE(save.IsParry());
    save.SetSaveKind(Ai::PaKeeperSave::kCatch);
    EXPECT_FALSE(save.IsParry());
    save.SetSaveKind(Ai::PaKeeperSave::kUncertainParry);
    EXPECT_TRUE(save.IsParry());

    // The keeper is placed before the block is made, because the block's start position is
    // expected to match his.
    keeper->SetPosition(Vector3(-50.0f, 0.0f, 1.5f, 1.0f));
    Ai::PaKeeperBlock block(keeper);
    EXPECT_EQ(block.GetBlockKind(), -1);
    EXPECT_FLOAT_EQ(block.GetStartPosition().x, -50.0f);
    EXPECT_FLOAT_EQ(block.GetStartPosition().z, 1.5f);

    // A new miss holds values that mean nothing is set yet: -1 for kind and time, and a point far
    // off any pitch.
    Ai::PaKeeperMiss miss(keeper);
    EXPECT_EQ(miss.GetMissKind(), -1);
    EXPECT_EQ(miss.GetMissTime(), -1.0f);
    EXPECT_EQ(miss.GetMissPoint().x, 9e20f);

    Ai::PaKeeperCrossPunch punch(keeper, true);
    Ai::PaKeeperCrossCatch catcher(keeper);
    EXPECT_EQ(punch.GetContactKind(), 16);
    EXPECT_EQ(catcher.GetContactKind(), 9);
    EXPECT_TRUE(punch.IsFullSpeed());
    EXPECT_FALSE(catcher.IsFullSpeed());
    EXPECT_FALSE(punch.IsFeasible());
}

// The targets a taker offers come from its icon selector: team-mates on the
// team-mate icons, the shown zones' centres on the others; none without a
// selector or with the arrow. Only the zone takers mark them, and only while
// they choose by icons, when the arrow's aim is hidden.
TEST_F(SetPieceClasses, TakersOfferTheirTargets) {
    Ai::Team* team = Game().GetTeam(0);
    Ai::Player* taker = team->GetPlayer(6);
    // Pitch end 0 attacks positive x. Multiplying x by this sign keeps the layout valid for either
    // end.
    const float forward = team->GetPitchEnd() == 0 ? 1.0f : -1.0f;
    // Player i stands i metres behind the halfway line, so player 10 is at -10 along the attack.
    // Starting at 1 leaves the keeper where he is.
    for (int32_t i = 1; i < team->GetPlayerCount(); ++i)
        team->GetPlayer(i)->SetPosition(Vector3(-forward * float(i), 0.0f, 30.0f, 1.0f));
    // This must follow the loop, which has just put the taker 6 metres back.
    taker->SetPosition(Vector3(0.0f, 0.0f, 30.0f, 1.0f));
    Game().GetBall().PlaceAt(Vector3(forward * 45.0f, 0.108f, 30.0f, 1.0f));

    // A wide free kick near goal: two team-mate icons, two zones of set 3.
    Ai::PrFreeKickTaker freeKick(taker);
    // No selection mode is set yet, so there is no selector and a refresh leaves all four slots
    // unused.
    freeKick.RefreshTargets();
    for (int32_t slot = 0; slot < 4; ++slot) EXPECT_EQ(freeKick.GetTarget(slot).used, 0) << slot;
    // Setting the mode creates the selector and fills the targets, with no separate refresh.
    freeKick.SetSelectionMode(1);
    ASSERT_NE(freeKick.GetSelector(), nullptr);
    for (int32_t slot = 0; slot < 2; ++slot) {
        const Ai::SetPieceTarget& target = freeKick.GetTarget(slot);
        EXPECT_EQ(target.used, 1);
        ASSERT_NE(target.player, nullptr);
        EXPECT_NE(target.player, taker);
        EXPECT_FALSE(target.player->IsKeeper());
    }
    EXPECT_NE(freeKick.GetTarget(0).player, freeKick.GetTarget(1).player);
    // Index 2 is set 3. Slots 2 and 3 need a zone each, so with fewer than two zones in the table
    // both are expected unused.
    const bool zonesRead = Ai::PrFreeKickTaker::GetZoneTable().sets[2].count >= 2;
    for (int32_t slot = 2; slot < 4; ++slot) {
        const Ai::SetPieceTarget& target = freeKick.GetTarget(slot);
        EXPECT_EQ(target.used, zonesRead ? 1 : 0) << slot;
        if (!zonesRead) continue;
        EXPECT_EQ(target.player, nullptr);
        // The zone centres must lie towards the attacked goal: when attacking negative x, a centre
        // at -40 gives 40 here.
        EXPECT_GT(forward * target.position.x, 30.0f);
    }
    EXPECT_EQ(freeKick.MarksTargets(), 1);
    EXPECT_EQ(freeKick.GetAimRecord()->flag, 1);
    freeKick.SetSelectionMode(0);
    EXPECT_EQ(freeKick.MarksTargets(), 0);
    EXPECT_EQ(freeKick.GetAimRecord()->flag, 0);
    // Back in mode 0, the refresh clears the team-mate that slot 0 held.
    freeKick.RefreshTargets();
    EXPECT_EQ(freeKick.GetTarget(0).used, 0);

    // One team-mate at a corner, on its icon.
    Ai::PrCornerTaker corner(taker);
    // The ball is moved before the mode is set, since that call picks the targets.
    Game().GetBall().PlaceAt(Vector3(-forward * 52.0f, 0.108f, -33.5f, 1.0f));
    corner.SetSelectionMode(1);
    EXPECT_NE(corner.GetTarget(0).player, nullptr);
    // Only the player is checked, as these slots may still hold zones.
    for (int32_t slot = 1; slot < 4; ++slot) EXPECT_EQ(corner.GetTarget(slot).player, nullptr) << slot;
    // The takers without zones never mark targets.
    Ai::PrThrowInTaker throwIn(taker);
    throwIn.SetZoneSelectionMode(true);
    EXPECT_EQ(throwIn.MarksTargets(), 0);
}

}  // namespace
