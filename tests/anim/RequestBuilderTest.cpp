/*
 * Checks how the builders turn a plan record into a request. A test fills the plan's numbered
 * integer, float and vector parameters, passes it with the hand-over record to a builder, and
 * reads back the group, criteria and reference of the first proposition. The plan needs its
 * profile and groups before it is built from; the fixture's own plan has them, and plans made
 * inside a test set them by hand. Built requests go through w.Keep, which releases the one before,
 * so a request, or a proposition taken from it, must be read before the next Keep. The
 * missing-group and stage tests go on to select from what was built.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "anim/motion/AnimationRequest.h"
#include "anim/motion/AnimationSelection.h"
#include "anim/motion/MotionState.h"
#include "anim/motion/MotionTrack.h"
#include "anim/motion/MotionGroups.h"
#include "anim/motion/ParamProposition.h"
#include "anim/motion/Quantisers.h"
#include "tests/anim/QueryPlanFixture.h"

using namespace MotionUnit;

namespace {

// One expected criterion. The place in the list counts too, because CheckCriteria compares index
// by index. Integers are held in the float value and cast back, which is exact for the small
// numbers used here.
struct Expect {
    int32_t id;
    int32_t flags;
    int32_t combine;
    float value;  // floats compared as floats, integer criteria as integers
    bool integer;
};

// The count is asserted first so that no index runs past either list. A failed ASSERT leaves this
// helper but not the calling test, which is why each message carries the name of its case.
void CheckCriteria(const CParamIdProposition& p, const std::vector<Expect>& expected, const char* what) {
    ASSERT_EQ(p.GetCount(), static_cast<int32_t>(expected.size())) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        const SParamId& c = *p.Criterion(static_cast<int32_t>(i));
        const Expect& e = expected[i];
        EXPECT_EQ(c.id, e.id) << what << " #" << i;
        EXPECT_EQ(c.flags, e.flags) << what << " id " << e.id;
        EXPECT_EQ(c.combine, e.combine) << what << " id " << e.id;
        // A raw word has no type of its own. An integer 1 read as a float is about 1.4e-45, so a
        // wrong flag in the table would compare nonsense.
        if (e.integer)
            EXPECT_EQ(static_cast<int32_t>(c.raw), static_cast<int32_t>(e.value)) << what << " id " << e.id;
        else
            EXPECT_NEAR(WordFloat(c.raw), e.value, 1e-5f) << what << " id " << e.id;
    }
}

class RequestBuilderTest : public testing::Test {
protected:
    // googletest makes a new fixture for each test, so the groups, the plan and the missing-group
    // log start fresh every time.
    test::QueryWorld w;
    // Bound to a member of w, so it has to stay declared after it: members are initialised in the
    // order of declaration.
    CQueryPlanRecord& plan = w.plan;
};

// The ground sub-builder's criteria, values, flags and combine modes for a
// pass, a shot and a placement.
TEST_F(RequestBuilderTest, GroundStrikeCriteria) {
    {  // A pass to a target, with a foot detail, a timed same request and a side.
        // The reference avoids a copy: this case fills the fixture's plan, while the two below
        // shadow the name with plans of their own.
        CQueryPlanRecord& p = plan;
        p.SetInt(0, 1), p.SetInt(1, 2), p.SetInt(19, 1), p.SetInt(10, 1), p.SetInt(2, 3);
        p.SetFloat(40, 0.5f), p.SetFloat(44, -0.3f), p.SetFloat(42, 0.5f);
        p.sameRequest = 1;
        p.SetVector(25, 0.0f, 0.0f, 0.0f);
        p.SetVector(29, 3.0f, 0.0f, 4.0f);  // ground (4, 3): length 5
        CParamIdList* r = w.Keep(BuildStrikeRequest(p, w.handOver));
        ASSERT_NE(r, nullptr);
        const CParamIdProposition& prop = *r->GetProposition(0);
        EXPECT_EQ(prop.GetGroup(), FindMotionGroup("ACTION_PASS_GROUND"));
        EXPECT_EQ(r->timing, 0);
        // The ground x axis is the pitch's z and the ground y axis its x, so the vector (3, 0, 4)
        // has length 5 for criterion 31 and heading atan2(3, 4), about 0.64 rad, for criterion 19.
        CheckCriteria(prop,
                      {{15, 1, 2, 0.5f, false},
                       {32, 0, 2, static_cast<float>(LookupC(1)), true},
                       {22, 0, 0, 1.0f, true},
                       {31, 0, 0, 5.0f, false},
                       {34, 4, 0, 4.0f, true},
                       {19, 1, 3, std::atan2(3.0f, 4.0f), false},
                       {7, 0, 0, 0.0f, false}},
                      "pass");
        // The reference is an index into the criteria, not an id: 6 is the last of the seven, the
        // one with id 7.
        EXPECT_EQ(prop.GetReference(), 6);
    }
    {  // A shot: no motion id, no timing, the approach heading as reference.
        // A fresh record, so nothing set for the pass can leak into the shot.
        CQueryPlanRecord p;
        p.profile = w.profile, p.groups = &w.db;
        p.SetInt(0, 2), p.SetInt(1, 2), p.SetInt(19, 3), p.SetFloat(42, 1.3f);
        p.approachHeading = 0.7f;
        p.SetVector(25, 1.0f, 0.0f, 1.0f);
        p.SetVector(29, 1.0f, 0.0f, 11.0f);
        CParamIdList* r = w.Keep(BuildStrikeRequest(p, w.handOver));
        const CParamIdProposition& prop = *r->GetProposition(0);
        EXPECT_EQ(prop.GetGroup(), FindMotionGroup("ACTION_SHOT_GROUND"));
        EXPECT_EQ(r->timing, 1);
        // Parameter 29 less parameter 25 is (0, 0, 10), hence length 10 and heading 0. Criterion 7
        // carries the approach heading 0.7 unchanged.
        CheckCriteria(prop,
                      {{32, 4, 2, static_cast<float>(LookupC(5)), true},
                       {31, 0, 0, 10.0f, false},
                       {19, 1, 0, 0.0f, false},
                       {35, 0, 0, 9.0f, true},
                       {7, 0, 0, 0.7f, false}},
                      "shot");
    }
    {  // A placement: no heading and no reference; the side quantiser taken.
        // Parameter 26 takes the place of parameter 25 as the point subtracted: (2, 0, 0) less (2,
        // 0, 2) is (0, 0, -2), so criterion 31 is 2.
        CQueryPlanRecord p;
        p.profile = w.profile, p.groups = &w.db;
        p.SetInt(0, 3), p.SetInt(1, 2), p.SetInt(19, 1), p.SetInt(10, 7), p.SetFloat(42, 0.2f);
        p.SetVector(26, 2.0f, 0.0f, 2.0f);
        p.SetVector(29, 2.0f, 0.0f, 0.0f);
        CParamIdList* r = w.Keep(BuildStrikeRequest(p, w.handOver));
        const CParamIdProposition& prop = *r->GetProposition(0);
        EXPECT_EQ(prop.GetGroup(), FindMotionGroup("ACTION_PASS_GROUND"));
        CheckCriteria(prop,
                      {{32, 0, 2, static_cast<float>(LookupC(7)), true},
                       {31, 0, 0, 2.0f, false},
                       {35, 0, 0, 1.0f, true}},
                      "placement");
        // With no criterion 7 in the list there is nothing to refer to, which is written as -1.
        EXPECT_EQ(prop.GetReference(), -1);
    }
}

// An absent parameter 57 and a 0 give the plain group and 1 the urgent one. The case with 200
// shows that 2 is not matched exactly: a larger value also means close.
TEST_F(RequestBuilderTest, Parameter57ChoosesTheUrgentAndCloseGroups) {
    const struct {
        int32_t p57;  // -1: absent
        const char* group;
    } cases[] = {{-1, "ACTION_PASS_GROUND"}, {0, "ACTION_PASS_GROUND"}, {1, "ACTION_PASS_GROUND_URGENT"},
                 {2, "ACTION_PASS_GROUND_CLOSE"}, {200, "ACTION_PASS_GROUND_CLOSE"}};
    for (const auto& c : cases) {
        CQueryPlanRecord p;
        p.profile = w.profile, p.groups = &w.db;
        p.SetInt(0, 1), p.SetInt(1, 2), p.SetInt(19, 1);
        // Set just for the real values, so that an absent parameter is tested apart from a stored
        // 0.
        if (c.p57 >= 0) p.SetInt(57, c.p57);
        p.SetVector(29, 0.0f, 0.0f, 5.0f);
        CParamIdList* r = w.Keep(BuildStrikeRequest(p, w.handOver));
        EXPECT_EQ(r->GetProposition(0)->GetGroup(), FindMotionGroup(c.group)) << c.p57;
    }
}

// The builder writes the strike vector to parameter 28 as parameter 29 less an origin. The origin
// is parameter 26 for a placement, parameter 25 for a target, and otherwise the hand-over
// position, moved along z by 1.4 times the body scale.
TEST_F(RequestBuilderTest, StrikeVectorForAPlacementATargetAndNeither) {
    struct Case {
        const char* name;
        bool placement, target;
        float expect[3];
    };
    // The hand-over stands at pitch (x 1, z 2); the body scale is 1.1.
    w.handOver.position = MotionVector(2.0f, 1.0f, 0.0f, 0.0f);
    // With neither point given, x is 4 - 1 = 3 and z is 6 - 2 + 1.54 = 5.54, which makes criterion
    // 31 about 6.30. The placement gives (3.5, 5) and the target (1, 3).
    const Case cases[] = {
        {"placement", true, false, {4.0f - 0.5f, 0.0f, 6.0f - 1.0f}},
        {"target", false, true, {4.0f - 3.0f, 0.0f, 6.0f - 3.0f}},
        {"neither", false, false, {4.0f - 1.0f, 0.0f, 6.0f - 2.0f + 1.4f * 1.1f}},
    };
    for (const Case& c : cases) {
        CQueryPlanRecord p;
        p.profile = w.profile, p.groups = &w.db;
        p.SetInt(0, 1), p.SetInt(1, 2), p.SetInt(19, 1);
        // The height of 1 is there to be dropped: y is expected as 0 in the three cases.
        p.SetVector(29, 4.0f, 1.0f, 6.0f);
        if (c.placement) p.SetVector(26, 0.5f, 0.0f, 1.0f);
        if (c.target) p.SetVector(25, 3.0f, 0.0f, 3.0f);
        CParamIdList* r = w.Keep(BuildStrikeRequest(p, w.handOver));
        // Read after the build, because building is what fills parameter 28.
        const float* s = p.VectorParam(28);
        for (int32_t i = 0; i < 3; ++i) EXPECT_NEAR(s[i], c.expect[i], 1e-5f) << c.name << " " << i;
        EXPECT_EQ(s[3], 1.0f);
        EXPECT_EQ(r->targetCount, c.target ? 1 : 0) << c.name;
        // The addresses are compared: the request points at the plan's own vector instead of a
        // copy, so the plan has to outlive any later reading of the targets.
        if (c.target) { EXPECT_EQ(r->targetSources[0], p.VectorParam(25)); }
        const float length = std::hypot(c.expect[0], c.expect[2]);
        // Without the optional criteria of a fuller pass, the length stands second, after
        // criterion 32.
        EXPECT_NEAR(WordFloat(r->GetProposition(0)->Criterion(1)->raw), length, 1e-4f) << c.name;
    }
    // Without parameter 29 its vector is zero before the subtraction.
    CQueryPlanRecord p;
    p.profile = w.profile, p.groups = &w.db;
    p.SetInt(0, 1), p.SetInt(1, 2), p.SetInt(19, 1);
    // Writes the storage without marking the parameter as set. The 99 must not reach the result,
    // so x comes out as 0 - 3 = -3 and not 96.
    p.VectorParam(29)[0] = 99.0f;
    p.SetVector(25, 3.0f, 0.0f, 4.0f);
    w.Keep(BuildStrikeRequest(p, w.handOver));
    EXPECT_NEAR(p.VectorParam(28)[0], -3.0f, 1e-5f);
    EXPECT_NEAR(p.VectorParam(28)[2], -4.0f, 1e-5f);
}

// Parameters 0, 1, 19 and 10 together decide which sub-builder runs. The number of criteria is
// checked with the group because it tells the forms apart.
TEST_F(RequestBuilderTest, StrikeDecisionPicksTheSubBuilder) {
    const struct {
        int32_t type, action, detail, motion;  // -1: absent
        int32_t group;                         // expected, -1 none
        int32_t count;
    } cases[] = {
        {1, 2, 2, -1, 35, 4},   // long pass: 32, 31, 19, ref 7
        {1, 2, 0, -1, 9, 3},    // caller's group (ACTION_PASS_AIR given), six-criterion form
        {2, 2, 2, -1, 38, 4},   // a shot with any detail: ground
        {1, -1, 1, 11, 36, 1},  // throw-in
        {1, 2, 1, 4, 86, 1},    // keeper pass
        {1, 4, 1, -1, -1, 0},   // kind 4: nothing
        {1, 9, 1, -1, -1, 0},   // kind 7 and above: nothing
    };
    // The same plan is built for each row with 9 passed as the caller's group. Just the second row
    // ends up with it; the others get a group of their own or none.
    for (const auto& c : cases) {
        CQueryPlanRecord p;
        p.profile = w.profile, p.groups = &w.db;
        p.SetInt(0, c.type);
        if (c.action >= 0) p.SetInt(1, c.action);
        if (c.detail >= 0) p.SetInt(19, c.detail);
        if (c.motion >= 0) p.SetInt(10, c.motion);
        p.SetVector(29, 0.0f, 0.0f, 5.0f);
        CParamIdList* r = w.Keep(BuildStrikeRequest(p, w.handOver, 9));
        // A strike that fits no sub-builder still yields a request, whose proposition has group -1
        // and no criteria. Callers can't take a null result as the sign of it.
        EXPECT_EQ(r->GetProposition(0)->GetGroup(), c.group) << c.type << "/" << c.action << "/" << c.detail;
        EXPECT_EQ(r->GetProposition(0)->GetCount(), c.count) << c.type << "/" << c.action << "/" << c.detail;
    }
}

// The motion id picks the stand group, but some ids need more: 4 also looks at parameter 53, 6
// needs another character's position, and 10 and 25 are paired here with variations that give the
// set-piece group. Motions without a match fall back to ACTION_STAND.
TEST_F(RequestBuilderTest, StandGroupsByMotionId) {
    // Declared outside the loop because the plan stores a pointer to it.
    const float other[4] = {1.0f, 0.0f, 1.0f, 1.0f};
    const struct {
        int32_t motion;  // -1 absent
        int32_t variation, p53;
        bool other;
        const char* group;
    } cases[] = {
        {-1, 0, 0, false, "ACTION_STAND"},         {0, 0, 0, false, "ACTION_STAND"},
        {4, 0, 0, false, "ACTION_STAND_KEEPER"},   {4, 0, 1, false, "ACTION_STAND_KEEPER_CPU"},
        {10, 30, 0, false, "ACTION_STAND_SET_PIECE"}, {13, 31, 0, false, "ACTION_STAND"},
        {25, 9990, 0, false, "ACTION_STAND_SET_PIECE"}, {17, 5, 0, false, "ACTION_STAND"},
        {11, 0, 0, false, "ACTION_STAND_BALL"},    {18, 0, 0, false, "ACTION_STAND_WALL"},
        {15, 0, 0, false, "ACTION_STAND_LINESMAN"}, {16, 0, 0, false, "ACTION_STAND_LINESMAN"},
        {6, 0, 0, true, "ACTION_STAND_RECEIVER"},  {6, 0, 0, false, "ACTION_STAND"},
    };
    for (const auto& c : cases) {
        CQueryPlanRecord p;
        p.profile = w.profile, p.groups = &w.db;
        p.SetInt(0, 8);
        if (c.motion >= 0) p.SetInt(10, c.motion);
        if (c.p53 != 0) p.SetInt(53, c.p53);
        p.variation = c.variation;
        // The comma keeps both steps under the one condition: parameter 34 is marked as present
        // together with the position it stands for.
        if (c.other) p.Mark(34), p.characterPositions[1] = other;
        CParamIdList* r = w.Keep(BuildOneOffRequest(p, w.handOver));
        const CParamIdProposition& prop = *r->GetProposition(0);
        EXPECT_EQ(prop.GetGroup(), FindMotionGroup(c.group)) << c.motion << " " << c.variation;
        if (c.motion == 6 && c.other) {
            EXPECT_EQ(prop.GetCount(), 3);
            EXPECT_EQ(prop.Criterion(0)->id, 41);
            // This criterion holds the address of the request's word for target 1 in place of a
            // value, so it is tied to this request.
            EXPECT_EQ(prop.Criterion(0)->pointer, r->TargetValueWord(1));
            EXPECT_EQ(prop.GetReference(), 2);
        }
    }
}

// The signal kind is read from parameter 6 for type 26 and from parameter 7 for type 27. Kinds 4,
// 16 and 17 have groups of their own and need no criteria; the others share a signal group and are
// told apart by criterion 63.
TEST_F(RequestBuilderTest, SignalsTakeTheirKindsFromParameters6And7) {
    const struct {
        int32_t type, kind;
        const char* group;
        int32_t count;
    } cases[] = {
        {26, 4, "ACTION_REFEREE_PLAY_ON", 0},      {26, 17, "ACTION_REFEREE_WHISTLE_SHORT", 0},
        {26, 16, "ACTION_REFEREE_CHECK_WATCH", 0}, {26, 13, "ACTION_REFEREE_SIGNAL", 3},
        {26, 3, "ACTION_REFEREE_SIGNAL", 3},       {27, 1, "ACTION_LINESMAN_SIGNAL", 3},
    };
    for (const auto& c : cases) {
        CQueryPlanRecord p;
        p.profile = w.profile, p.groups = &w.db;
        p.SetInt(0, c.type);
        p.SetInt(c.type == 27 ? 7 : 6, c.kind);
        p.SetVector(28, 1.0f, 0.0f, 0.0f);
        const char* name = nullptr;
        CParamIdList* r = w.Keep(BuildRequestForPlan(p, w.handOver, name));
        ASSERT_NE(r, nullptr);
        const CParamIdProposition& prop = *r->GetProposition(0);
        EXPECT_EQ(prop.GetGroup(), FindMotionGroup(c.group)) << c.kind;
        EXPECT_EQ(prop.GetCount(), c.count) << c.kind;
        if (c.count == 3) {
            EXPECT_EQ(prop.Criterion(0)->id, 63);
            // The kind becomes a single bit: kind 13 gives 8192, kind 3 gives 8 and kind 1 gives
            // 2.
            EXPECT_EQ(prop.Criterion(0)->raw, 1u << c.kind);
            EXPECT_EQ(prop.Criterion(2)->id, c.type == 27 ? 8 : 7);
        }
    }
}

TEST_F(RequestBuilderTest, TackleReactionAndKeeperBlockGroups) {
    CQueryPlanRecord p;
    p.profile = w.profile, p.groups = &w.db;
    p.SetInt(0, 11), p.SetInt(1, 26);
    p.SetVector(25, 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(w.Keep(BuildTackleRequest(p, w.handOver))->GetProposition(0)->GetGroup(),
              FindMotionGroup("ACTION_TACKLE_SLIDE"));
    p.Clear(25);
    // Called without Keep, as there is no request to hold. Unlike an unmatched strike, a tackle
    // without its target gives null.
    EXPECT_EQ(BuildTackleRequest(p, w.handOver), nullptr);  // no target: the plan does not fit

    CQueryPlanRecord q;
    q.profile = w.profile, q.groups = &w.db;
    q.SetInt(0, 15), q.SetInt(1, 46);
    // Refers into the request w holds, so it must be checked before the keeper block below is kept
    // in its place.
    const CParamIdProposition& dive = *w.Keep(BuildReactionRequest(q, w.handOver))->GetProposition(0);
    EXPECT_EQ(dive.GetGroup(), FindMotionGroup("ACTION_DELIBERATE_DIVE"));
    EXPECT_EQ(dive.GetCount(), 0);

    CQueryPlanRecord k;
    k.profile = w.profile, k.groups = &w.db;
    k.SetInt(0, 21), k.SetInt(14, 0), k.SetInt(15, 2), k.SetInt(16, 1);
    const CParamIdProposition& block = *w.Keep(BuildKeeperBlockRequest(k, w.handOver))->GetProposition(0);
    EXPECT_EQ(block.GetGroup(), FindMotionGroup("ACTION_KEEPER_BLOCK"));
    CheckCriteria(block, {{44, 0, 0, 3.0f, true}, {42, 0, 0, 2.0f, true}, {43, 0, 0, 1.0f, true}}, "block");
}

// A group the disc lacks is told once, and its request selects nothing.
TEST_F(RequestBuilderTest, MissingGroupsAreLoggedOnceAndSelectNothing) {
    CQueryPlanRecord p;
    p.profile = w.profile, p.groups = &w.db;
    p.SetInt(0, 1), p.SetInt(1, 2), p.SetInt(19, 2);
    p.SetVector(29, 0.0f, 0.0f, 5.0f);
    // Three builds ask for the same absent group, yet the count below stays at 1. The fixture's
    // constructor reset the log, so no other test adds to it.
    for (int32_t i = 0; i < 3; ++i) {
        CParamIdList* r = w.Keep(BuildStrikeRequest(p, w.handOver));
        EXPECT_EQ(r->SelectFromGroup(0), 0);
        EXPECT_EQ(r->selectedEntry, nullptr);
    }
    EXPECT_EQ(MissingGroupsLogged(), 1);
    // With an entry the same request selects it.
    CSelectTemplate& e = w.Entry(35, w.Clip(1.0f));
    // The plan is unchanged; the new entry in group 35 alone turns the result from 0 to 1.
    CParamIdList* r = w.Keep(BuildStrikeRequest(p, w.handOver));
    EXPECT_EQ(r->SelectFromGroup(0), 1);
    EXPECT_EQ(r->selectedEntry, &e);
}

// The character kind comes before the motion: motion 11 means the dribbler group for an outfield
// player but the ball group for a keeper. For an outfield player with no special motion, gait 4 is
// fast and gaits 1 and 2 are slow.
TEST_F(RequestBuilderTest, MovementGroupsByCharacterGaitAndMotion) {
    const struct {
        int32_t kind, gait, motion, facing, form;  // -1 absent
        const char* group;
    } cases[] = {
        {IQueryPlan::kOutfield, 4, -1, -1, kMoveDynamic, "ACTION_MOVE_DYN_NORMAL_FAST"},
        {IQueryPlan::kOutfield, 1, -1, -1, kMoveDynamic, "ACTION_MOVE_DYN_NORMAL_SLOW"},
        {IQueryPlan::kOutfield, 4, -1, 1, kMoveDynamic, "ACTION_MOVE_DYN_DEFENCE_FAST"},
        {IQueryPlan::kOutfield, 2, -1, 0, kMoveDynamic, "ACTION_MOVE_DYN_DEFENCE_SLOW"},
        {IQueryPlan::kOutfield, 1, -1, 2, kMoveDynamic, "ACTION_MOVE_DYN_DEFENCE_SLOW"},
        {IQueryPlan::kOutfield, 4, 11, -1, kMoveDynamic, "ACTION_MOVE_DYN_DRIBBLER"},
        {IQueryPlan::kOutfield, 4, 21, -1, kMoveDynamic, "ACTION_MOVE_DYN_INJURED"},
        {IQueryPlan::kOutfield, 2, 18, -1, kMoveDynamic, "ACTION_MOVE_DYN_WALL"},
        {IQueryPlan::kKeeper, 4, -1, -1, kMoveDynamic, "ACTION_MOVE_DYN_KEEPER_RUSH"},
        {IQueryPlan::kKeeper, 2, 11, -1, kMoveDynamic, "ACTION_MOVE_DYN_KEEPER_BALL"},
        {IQueryPlan::kLinesman, 2, -1, -1, kMoveDynamic, "ACTION_MOVE_DYN_LINESMAN"},
        {IQueryPlan::kReferee, 1, -1, -1, kMoveStep, "ACTION_MOVE"},
        {IQueryPlan::kLinesman, 1, -1, -1, kMoveLinesmanStand, "ACTION_STAND_LINESMAN"},
        {IQueryPlan::kOutfield, 1, -1, -1, kMoveTurn, "ACTION_MOVE_TURN"},
    };
    for (const auto& c : cases) {
        CQueryPlanRecord p;
        p.profile = w.profile, p.groups = &w.db;
        p.characterKind = c.kind;
        p.SetInt(0, 5), p.SetInt(22, c.gait);
        if (c.motion >= 0) p.SetInt(10, c.motion);
        // A facing of 0 is a real value and must be stored: its row expects the defence group,
        // while an absent parameter 5 gives the normal one.
        if (c.facing >= 0) p.SetInt(5, c.facing);
        p.SetVector(25, 5.0f, 0.0f, 5.0f);
        CParamIdList* r = w.Keep(BuildMovementRequest(p, w.handOver, c.form));
        EXPECT_EQ(r->GetProposition(0)->GetGroup(), FindMotionGroup(c.group)) << c.group;
    }
}

// The collision request's re-selection takes its second proposition once
// the running impact selection has passed its contact.
TEST_F(RequestBuilderTest, ReselectionByStage) {
    // Gives the collision request something to select, as the loop below expects a selection at
    // either stage.
    w.Entry(56, w.Clip(1.0f));
    SMotionRecord record = w.handOver;
    CMotionTrack track;
    track.SetPlanRecord(&record);
    CRootMotionState* state = CRootMotionState::Create();
    track.SetCurrentState(state);
    SSelectionSlot slot;
    slot.selection = CSelectAnimImpact::Create();
    // Contact lies at 0.3 s, so state times of 0.1 and 0.2 come before it and 0.5 comes after it.
    static_cast<CSelectAnimImpact*>(slot.selection)->timeToContact = 0.3f;
    track.AddSelectionSlot(&slot);
    CParamIdList* r = w.Keep(BuildCollisionRequest(plan, w.handOver));
    ASSERT_EQ(r->propositionCount, 2);
    // The last pair goes back in time: the stage is worked out anew on each call, so proposition 0
    // is taken again after proposition 1.
    for (const auto& c : {std::pair<float, int32_t>{0.1f, 0}, {0.5f, 1}, {0.2f, 0}}) {
        track.stateTime = c.first;
        EXPECT_EQ(ReselectByStage(r, state), 1) << c.first;
        EXPECT_EQ(r->GetCurrentProposition(), r->GetProposition(c.second)) << c.first;
        r->selectedEntry = nullptr;  // chosen again next time
    }
}

}  // namespace
