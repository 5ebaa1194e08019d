/*
 * Decides which team-mates of the player on the ball take up supporting roles, and where. Tables
 * built at start-up pair each position with a test of candidate and holder; AbilityRotation scores
 * the players and orders who is asked first. Update clears departed players, offers the one-two
 * run and, at random intervals while the team attacks, compares the occupants with a fill sequence
 * for strategy and ball area, then adds or drops at most one. A role is created, bound to its
 * entry and then assigned; AddMember and RemoveMember keep the books. Init must build the entries
 * before anything is filled.
 */
#include "ai/teamplay/SupportPlanner.h"

#include <cmath>

#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/MotionHistory.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerRole.h"
#include "ai/framework/Team.h"
#include "ai/teamplay/FormationQueries.h"
#include "ai/teamplay/OneTwoTracker.h"
#include "ai/teamplay/TeamFormation.h"
#include "ai/teamplay/TeamPhase.h"
#include "platform/Print.h"

namespace Ai {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;
constexpr float kDegrees = 0.01745329f;
constexpr int32_t kMaxFree = 9;
// A player chosen by the rotation this recently counts as recent.
constexpr float kRecentWindow = 1.5f;
// Defenders wait this long after the phase turned before they may support.
constexpr float kDefenderDelay = 2.0f;

// Without a binder TryEntries and GiveOneTwoRun delete each role they create, so nobody is given
// support until SetRoleBinder has been called.
SupportPlanner::RoleBinder gRoleBinder = nullptr;

float Wrap(float angle) {
    // fmod keeps the sign of its input, so a heading of -90 degrees stays negative and needs a
    // full turn added to become 270, the form the sector limits use.
    angle = std::fmod(angle, kTwoPi);
    return angle < 0.0f ? angle + kTwoPi : angle;
}

float Clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

// +1 when the team attacks towards positive x.
float AttackSign(const Team* team) { return team ? team->GetDefendingSign() : 1.0f; }

const FormationPosition* PositionOf(const Player& player) { return player.GetFormationPos(); }

int32_t DefaultThird(const Player& player) {
    const FormationPosition* position = PositionOf(player);
    return position ? position->GetDefaultThird() : -1;
}

Vector3 FormationTarget(const Player& player) {
    const FormationPosition* position = PositionOf(player);
    return position && position->GetTarget().x > -1e20f ? position->GetTarget() : player.GetPosition();
}

// The ball's second holder, else its holder.
const Character* BallController() {
    const Game* game = Game::m_pInstance;
    if (!game) return nullptr;
    const Character* character = game->GetBall().GetSecondHolder();
    return character ? character : game->GetBall().GetHolder();
}

Vector3 SampleAgo(const Player& player, float seconds) {
    const MotionHistory* history = player.GetMotionHistory();
    return history ? history->GetPositionAgo(seconds, GetAiTime()) : player.GetPosition();
}

// A point in normalised pitch coordinates (±1 at the goal lines and
// touchlines), turned for a team attacking towards negative x.
Vector3 Normalise(const Vector3& p, bool mirrored) {
    const float sx = 2.0f / formation::PitchLength(), sz = 2.0f / formation::PitchWidth();
    // Both axes change sign together, a half turn and not a reflection, so left and right of the
    // attack keep their meaning. Sector adds half a circle to the heading for the same reason.
    const float m = mirrored ? -1.0f : 1.0f;
    return Vector3(m * p.x * sx, 0.0f, m * p.z * sz, 1.0f);
}

// Mode 2 gives the candidate relative to the holder. Normalised, such a difference can reach 2 in
// size, from one touchline to the other, which is why the relative boxes have limits of 2.
Vector3 ReferencePoint(int32_t mode, const Player& candidate, const Player& holder) {
    switch (mode) {
        case 0: return holder.GetPosition();
        case 1: return candidate.GetPosition();
        default: return candidate.GetPosition() - holder.GetPosition();
    }
}

// ---- The ten tests -----------------------------------------------------------

class AllOf final : public SupportTest {
public:
    AllOf(const SupportTest* a, const SupportTest* b, const SupportTest* c = nullptr, const SupportTest* d = nullptr)
        : m_tests{a, b, c, d} {}
    bool Test(const Player& candidate, const Player& holder, bool mirrored) const override {
        for (const SupportTest* test : m_tests)
            if (test && !test->Test(candidate, holder, mirrored)) return false;
        return true;
    }

private:
    const SupportTest* m_tests[4];
};

// The heading from the holder to the candidate within an arc, and the
// distance within (min, max]; only while the holder controls the ball.
class Sector final : public SupportTest {
public:
    Sector(float minDistance, float maxDistance, float startDegrees, float endDegrees)
        : m_min(minDistance), m_max(maxDistance), m_start(startDegrees * kDegrees), m_end(endDegrees * kDegrees) {}
    bool Test(const Player& candidate, const Player& holder, bool mirrored) const override {
        // When nobody holds the ball the reference player may be the reception winner. This check
        // then fails, so the close positions, which all include a Sector, wait until he has the
        // ball.
        if (BallController() != &holder) return false;
        const Vector3 d = candidate.GetPosition() - holder.GetPosition();
        const float heading = Wrap(std::atan2(d.z, d.x) + (mirrored ? kPi : 0.0f));
        // An arc whose start is greater than its end runs through zero: from 288 to 36 degrees,
        // 300 and 20 pass while 100 fails.
        const bool inArc = m_start <= m_end ? heading >= m_start && heading <= m_end
                                            : heading >= m_start || heading <= m_end;
        const float distance = std::sqrt(d.x * d.x + d.z * d.z);
        return inArc && distance > m_min && distance <= m_max;
    }

private:
    float m_min, m_max, m_start, m_end;
};

// The candidate's formation target near the spot at (distance, angle) from
// where the holder was 0.1 s ago.
class NearSpot final : public SupportTest {
public:
    NearSpot(float distance, float angleDegrees, float radiusSq)
        : m_distance(distance), m_angle(angleDegrees * kDegrees), m_radiusSq(radiusSq) {}
    bool Test(const Player& candidate, const Player& holder, bool mirrored) const override {
        const float s = mirrored ? -1.0f : 1.0f;
        // For 12.5 at 288 degrees the spot lies about 3.9 ahead of the holder and 11.9 to the
        // negative z side; a mirrored team gets both signs turned. The formation target is
        // compared, not the candidate's present position, so he may still be on his way.
        const Vector3 spot = SampleAgo(holder, 0.1f) + Vector3(s * m_distance * std::cos(m_angle), 0.0f,
                                                                s * m_distance * std::sin(m_angle), 0.0f);
        const Vector3 d = FormationTarget(candidate) - spot;
        return d.x * d.x + d.z * d.z < m_radiusSq;
    }

private:
    float m_distance, m_angle, m_radiusSq;
};

// The candidate faces the holder within the cone.
class Facing final : public SupportTest {
public:
    explicit Facing(float cosine) : m_cosine(cosine) {}
    bool Test(const Player& candidate, const Player& holder, bool) const override {
        Vector3 to = holder.GetPosition() - candidate.GetPosition();
        to.y = 0.0f;
        if (to.LengthSquared() <= 0.0f) return false;
        return to.Normalised().Dot(candidate.GetOrientation()) > m_cosine;
    }

private:
    float m_cosine;
};

class InBox final : public SupportTest {
public:
    InBox(int32_t mode, float x0, float x1, float z0, float z1) : m_mode(mode), m_x0(x0), m_x1(x1), m_z0(z0), m_z1(z1) {}
    bool Test(const Player& candidate, const Player& holder, bool mirrored) const override {
        const Vector3 p = Normalise(ReferencePoint(m_mode, candidate, holder), mirrored);
        return p.x >= m_x0 && p.x <= m_x1 && p.z >= m_z0 && p.z <= m_z1;
    }

private:
    int32_t m_mode;
    float m_x0, m_x1, m_z0, m_z1;
};

// Within radius x half the pitch length of a normalised point.
class NearPoint final : public SupportTest {
public:
    NearPoint(int32_t mode, float x, float z, float radius) : m_mode(mode), m_x(x), m_z(z), m_radius(radius) {}
    bool Test(const Player& candidate, const Player& holder, bool mirrored) const override {
        const float m = mirrored ? -1.0f : 1.0f;
        const Vector3 point(m * m_x * 0.5f * formation::PitchLength(), 0.0f, m * m_z * 0.5f * formation::PitchWidth(),
                            1.0f);
        const Vector3 d = ReferencePoint(m_mode, candidate, holder) - point;
        // The point is scaled back to pitch units before measuring, so the area is a true circle:
        // 0.3 on a pitch of 105 reaches 15.75 in every direction.
        const float reach = m_radius * 0.5f * formation::PitchLength();
        return d.x * d.x + d.z * d.z <= reach * reach;
    }

private:
    int32_t m_mode;
    float m_x, m_z, m_radius;
};

class RotationAbove final : public SupportTest {
public:
    explicit RotationAbove(float minimum) : m_minimum(minimum) {}
    bool Test(const Player& candidate, const Player&, bool) const override {
        return const_cast<Player&>(candidate).GetRotationRecord().m_fScore > m_minimum;
    }

private:
    float m_minimum;
};

// The default formation third of the holder (or the candidate) above or
// below a third; a keeper holder fails.
class Depth final : public SupportTest {
public:
    Depth(bool ofHolder, bool greater, int32_t third) : m_ofHolder(ofHolder), m_greater(greater), m_third(third) {}
    bool Test(const Player& candidate, const Player& holder, bool) const override {
        if (holder.IsKeeper()) return false;
        const int32_t third = DefaultThird(m_ofHolder ? holder : candidate);
        // A player without a formation position reports -1, which would otherwise pass a
        // below-a-third comparison.
        if (third < 0) return false;
        return m_greater ? third > m_third : third < m_third;
    }

private:
    bool m_ofHolder, m_greater;
    int32_t m_third;
};

// Chosen by the rotation less than 1.5 s ago, near the holder, and not
// exactly in line between the holder and the goal.
class Recent final : public SupportTest {
public:
    Recent(float radiusSq, float cosine) : m_radiusSq(radiusSq), m_cosine(cosine) {}
    bool Test(const Player& candidate, const Player& holder, bool mirrored) const override {
        const float now = formation::MatchNow();
        // EvaluatePlayer renews the selected time while the player controls the ball, and Reset
        // sets it for the whole team. In open play the test therefore asks whether he had the ball
        // less than 1.5 s ago.
        if (!(now - const_cast<Player&>(candidate).GetRotationRecord().m_fSelectedTime < kRecentWindow)) return false;
        Vector3 fromHolder = candidate.GetPosition() - holder.GetPosition();
        fromHolder.y = 0.0f;
        if (fromHolder.LengthSquared() > m_radiusSq) return false;
        const float goalX = (mirrored ? -0.5f : 0.5f) * formation::PitchLength();
        Vector3 toGoal = Vector3(goalX, 0.0f, 0.0f, 1.0f) - candidate.GetPosition();
        toGoal.y = 0.0f;
        if (fromHolder.LengthSquared() <= 0.0f || toGoal.LengthSquared() <= 0.0f) return false;
        // The two directions agree, with cosine 1, when the candidate stands exactly on the way
        // from the holder to the goal centre. With a limit of 1 only that exact case fails.
        return fromHolder.Normalised().Dot(toGoal.Normalised()) < m_cosine;
    }

private:
    float m_radiusSq, m_cosine;
};

// How many of the candidate's team-mates (not him, nor the holder) stand
// level with or ahead of the holder, compared with a number.
class Count final : public SupportTest {
public:
    enum : int32_t { kFewer, kAtMost, kExactly, kAtLeast, kMore };
    Count(int32_t comparison, bool behind, int32_t number) : m_comparison(comparison), m_behind(behind), m_number(number) {}
    bool Test(const Player& candidate, const Player& holder, bool mirrored) const override {
        const Team* team = candidate.GetTeam();
        if (!team) return false;
        // Mirroring and counting behind each flip the comparison, so both together leave it as it
        // was. Players level with the holder are counted in either direction.
        const float s = (mirrored ? -1.0f : 1.0f) * (m_behind ? -1.0f : 1.0f);
        int32_t n = 0;
        for (int32_t i = 0; i < team->GetPlayerCount(); ++i) {
            const Player* p = team->GetPlayer(i);
            if (p == &candidate || p == &holder) continue;
            if (p->GetPosition().x * s >= holder.GetPosition().x * s) ++n;
        }
        switch (m_comparison) {
            case kFewer: return n < m_number;
            case kAtMost: return n <= m_number;
            case kExactly: return n == m_number;
            case kAtLeast: return n >= m_number;
            default: return n > m_number;
        }
    }

private:
    int32_t m_comparison;
    bool m_behind;
    int32_t m_number;
};

// ---- The support positions, built at start-up ------------------------------------

const Facing kFacesHolder(0.0f);
const Depth kHolderOutsideDefence(true, true, 0);

struct CloseRow {
    int8_t n0, n1;
    float distance, angle, sectorMin, sectorMax, sectorStart, sectorEnd;
};
// Each entry's two neighbours are the next positions round a ring about the holder, in the order
// 0, 4, 5, 1, 3, 2, and the links run both ways: entry 0 names 4 and 4 names 0. Changing one row's
// neighbours needs the matching change in the other row.
constexpr CloseRow kCloseRows[6] = {
    {4, 2, 12.5f, 288.0f, 0.0f, 20.0f, 216.0f, 306.0f}, {5, 3, 12.5f, 72.0f, 0.0f, 20.0f, 54.0f, 144.0f},
    {3, 0, 15.0f, 324.0f, 5.0f, 15.0f, 288.0f, 36.0f},  {2, 1, 15.0f, 36.0f, 5.0f, 15.0f, 324.0f, 72.0f},
    {5, 0, 10.0f, 234.0f, 0.0f, 15.0f, 144.0f, 252.0f}, {4, 1, 10.0f, 126.0f, 0.0f, 15.0f, 108.0f, 216.0f},
};

// The AllOf keeps the addresses of this object's own spot and sector. An element must therefore be
// built in place in the table; a copy would go on pointing at the tests of the object it came
// from.
struct CloseTests {
    NearSpot spot;
    Sector sector;
    AllOf all;
    explicit CloseTests(const CloseRow& r)
        : spot(r.distance, r.angle, 100.0f), sector(r.sectorMin, r.sectorMax, r.sectorStart, r.sectorEnd),
          all(&spot, &sector, &kFacesHolder) {}
};
const CloseTests kCloseTests[6] = {CloseTests(kCloseRows[0]), CloseTests(kCloseRows[1]), CloseTests(kCloseRows[2]),
                                   CloseTests(kCloseRows[3]), CloseTests(kCloseRows[4]), CloseTests(kCloseRows[5])};

struct BoxRow {
    int8_t neighbour;
    float ax0, ax1, az0, az1, bx0, bx1, bz0, bz1;
};
constexpr BoxRow kWingRows[6] = {
    {2, -0.8f, 0.1f, -1.0f, 0.0f, -0.3f, 0.2f, -2.0f, -0.2f}, {3, -0.8f, 0.1f, 0.0f, 1.0f, -0.3f, 0.2f, 0.2f, 2.0f},
    {0, 0.1f, 0.6f, -0.7f, 0.0f, -0.5f, 0.1f, -2.0f, -0.2f},  {1, 0.1f, 0.6f, 0.0f, 0.7f, -0.5f, 0.1f, 0.2f, 2.0f},
    {-1, -0.3f, 0.4f, 0.0f, 0.5f, -0.4f, 0.1f, -2.0f, -0.5f}, {-1, -0.3f, 0.4f, -0.5f, 0.0f, -0.4f, 0.1f, 0.5f, 2.0f},
};
const RotationAbove kWellRotated(0.5f);

struct WingTests {
    InBox holderBox, relativeBox;
    AllOf all;
    WingTests(const BoxRow& r, bool rotated)
        : holderBox(0, r.ax0, r.ax1, r.az0, r.az1), relativeBox(2, r.bx0, r.bx1, r.bz0, r.bz1),
          all(&holderBox, &relativeBox, rotated ? &kWellRotated : nullptr) {}
};
const WingTests kWingTests[6] = {WingTests(kWingRows[0], false), WingTests(kWingRows[1], false),
                                 WingTests(kWingRows[2], false), WingTests(kWingRows[3], false),
                                 WingTests(kWingRows[4], true),  WingTests(kWingRows[5], true)};

// Running entries 0 to 7: the holder's box, then the candidate near a point
// (entries 0 and 1) or in a box relative to the holder.
struct RunRow {
    int8_t neighbour;
    float hx0, hx1, hz0, hz1;
    bool nearPoint;
    float a, b, c, d;  // point x, z, radius; or relative box x0, x1, z0, z1
    float fraction, spread;
};
constexpr RunRow kRunRows[8] = {
    {-1, -0.4f, 0.1f, -1.0f, 0.0f, true, 0.1f, 0.4f, 0.3f, 0.0f, 0.2f, 0.3f},
    {-1, -0.4f, 0.1f, 0.0f, 1.0f, true, 0.1f, -0.4f, 0.3f, 0.0f, -0.2f, 0.3f},
    {4, 0.0f, 0.6f, -0.6f, 0.1f, false, -0.4f, 0.1f, 0.0f, 1.0f, 0.4f, 0.2f},
    {6, 0.0f, 0.6f, -0.1f, 0.6f, false, -0.4f, 0.1f, -1.0f, 0.0f, -0.4f, 0.2f},
    {2, 0.0f, 1.0f, -1.0f, -0.4f, false, -0.4f, 0.1f, 1.0f, 2.0f, 0.25f, 0.2f},
    {7, 0.0f, 1.0f, -1.0f, -0.4f, false, -0.4f, 0.1f, 0.0f, 1.0f, -0.05f, 0.2f},
    {3, 0.0f, 1.0f, 0.4f, 1.0f, false, -0.4f, 0.1f, -2.0f, -1.0f, -0.25f, 0.2f},
    {5, 0.0f, 1.0f, 0.4f, 1.0f, false, -0.4f, 0.1f, -1.0f, 0.0f, 0.05f, 0.2f},
};

// Both shapes are built from the same four numbers, but only the one the row asks for joins the
// AllOf. For entry 0 that is a circle of radius 0.3 about (0.1, 0.4) for the candidate himself;
// for entry 2 it is a box of -0.4 to 0.1 by 0 to 1 relative to the holder.
struct RunTests {
    InBox holderBox;
    NearPoint near;
    InBox relativeBox;
    AllOf all;
    explicit RunTests(const RunRow& r)
        : holderBox(0, r.hx0, r.hx1, r.hz0, r.hz1), near(1, r.a, r.b, r.c), relativeBox(2, r.a, r.b, r.c, r.d),
          all(&kHolderOutsideDefence, &holderBox, r.nearPoint ? static_cast<const SupportTest*>(&near) : &relativeBox) {}
};
const RunTests kRunTests[8] = {RunTests(kRunRows[0]), RunTests(kRunRows[1]), RunTests(kRunRows[2]),
                               RunTests(kRunRows[3]), RunTests(kRunRows[4]), RunTests(kRunRows[5]),
                               RunTests(kRunRows[6]), RunTests(kRunRows[7])};

// Entry 8, the one-two run: a recently chosen player near the holder while
// fewer than three others stand level with or ahead of the holder.
const Recent kRecentNearHolder(12.5f * 12.5f, 1.0f);
const Count kFewAhead(Count::kFewer, false, 3);
const AllOf kOneTwoTest(&kHolderOutsideDefence, &kRecentNearHolder, &kFewAhead);
constexpr float kOneTwoDistance = 20.0f;

constexpr float kWingSpot = 0.925f;
constexpr float kWingSpread = 0.05f;

// Built during static initialisation from the rows and tests above it, in that order, so Init must
// not run from a static object in another source file, when these may still be empty. The entries
// point at tests that live as long as the program.
struct PositionTables {
    SupportPosition close[6];
    SupportPosition wing[6];
    SupportPosition running[9];
    PositionTables() {
        for (int32_t i = 0; i < 6; ++i) {
            SupportPosition& p = close[i];
            p.neighbours[0] = kCloseRows[i].n0;
            p.neighbours[1] = kCloseRows[i].n1;
            p.neighbourCount = 2;
            p.roleClassId = CLASS_PRCLOSESUPPORT;
            p.test = &kCloseTests[i].all;
            p.spot.distance = kCloseRows[i].distance;
            p.spot.angle = kCloseRows[i].angle * kDegrees;
        }
        for (int32_t i = 0; i < 6; ++i) {
            SupportPosition& p = wing[i];
            p.neighbours[0] = kWingRows[i].neighbour;
            p.neighbourCount = kWingRows[i].neighbour >= 0 ? 1 : 0;
            p.roleClassId = CLASS_PRRUNNINGSUPPORT;
            p.test = &kWingTests[i].all;
            // Even entries have the candidate on the negative z side of the holder and odd ones on
            // the positive side, and the sign of the spot follows.
            p.spot.fraction = (i & 1) ? kWingSpot : -kWingSpot;
            p.spot.spread = kWingSpread;
        }
        for (int32_t i = 0; i < 8; ++i) {
            SupportPosition& p = running[i];
            p.neighbours[0] = kRunRows[i].neighbour;
            p.neighbourCount = kRunRows[i].neighbour >= 0 ? 1 : 0;
            p.roleClassId = CLASS_PRRUNNINGSUPPORT;
            p.test = &kRunTests[i].all;
            p.spot.fraction = kRunRows[i].fraction;
            p.spot.spread = kRunRows[i].spread;
        }
        // The ninth running entry has no row. It can be filled through its test like the others,
        // or directly by GiveOneTwoRun.
        SupportPosition& oneTwo = running[8];
        oneTwo.roleClassId = CLASS_PRONETWOSUPPORT;
        oneTwo.test = &kOneTwoTest;
        oneTwo.spot.distance = kOneTwoDistance;
    }
};
const PositionTables kPositions;

// ---- The fill order ------------------------------------------------------------------

// [strategy][length band][lateral band]: C Close, W Wing, R Running.
constexpr const char* kFillOrder[6][4][2] = {
    {{"CCW", "WCC"}, {"CRCW", "WCRC"}, {"RCWR", "RCRW"}, {"RRWCC", "RRCRC"}},
    {{"WCW", "WCC"}, {"WCRC", "WCWC"}, {"WRCR", "WWRCR"}, {"RWRCW", "RRWCR"}},
    {{"CCR", "CCR"}, {"CRCC", "RCRC"}, {"CRRW", "RCRW"}, {"RRCRC", "RRRCC"}},
    {{"WRR", "RWR"}, {"RWRW", "RRWR"}, {"CWRRC", "CRRWC"}, {"RRWCCW", "RRCRCR"}},
    {{"WRRCW", "RWRCW"}, {"RWRWC", "RRWRC"}, {"RWRRWC", "RRRWRR"}, {"RRWRRC", "RRRRRR"}},
    {{"CCW", "CWC"}, {"CCWC", "CCCW"}, {"CCWC", "CCCW"}, {"CCWW", "CCRCW"}},
};

// The letters give both number and order: RCWR wants four supporters, two of them running, and
// tries running first. Any letter other than C or W becomes running, and a text longer than
// kMaxSequence is cut.
struct FillTable {
    int8_t kinds[6][4][2][SupportPlanner::kMaxSequence] = {};
    int32_t lengths[6][4][2] = {};
    FillTable() {
        for (int32_t s = 0; s < 6; ++s)
            for (int32_t b = 0; b < 4; ++b)
                for (int32_t l = 0; l < 2; ++l) {
                    int32_t n = 0;
                    for (const char* c = kFillOrder[s][b][l]; *c && n < SupportPlanner::kMaxSequence; ++c)
                        kinds[s][b][l][n++] = int8_t(*c == 'C' ? SupportSlot::kClose
                                                     : *c == 'W' ? SupportSlot::kWing
                                                                 : SupportSlot::kRunning);
                    lengths[s][b][l] = n;
                }
    }
};
const FillTable kFillTable;

const char* KindName(int32_t kind) { return kind == 0 ? "close" : kind == 1 ? "wing" : "running"; }

}  // namespace

// ---- Player rotation ---------------------------------------------------------------

float AbilityRotation::AbilityScore(const Player& player) {
    const AbilityBlock* abilities = player.GetAbilities();
    if (!abilities) return 0.0f;
    return 0.3f * GetAbility(*abilities, kAttackingMindedness) + 0.33f * GetAbility(*abilities, kOffensivePositioning) +
           0.37f * GetAbility(*abilities, kWorkRate);
}

// The score falls as time passes: 1 at the moment of selection, 0.5 after 2.5 s and 0 from 5 s on,
// so a player who has just had the ball is preferred for support.
float AbilityRotation::RecencyScore(float sinceSelected) { return 1.0f - 0.2f * Clamp(sinceSelected, 0.0f, 5.0f); }

// Full score up to 5 from the formation target, 0.5 at 15 and nothing from 25 on.
float AbilityRotation::DistanceScore(float distance) { return 1.0f - 0.05f * (Clamp(distance, 5.0f, 25.0f) - 5.0f); }

float AbilityRotation::Total(float ability, float role, float recency, float distance) {
    // The weights add up to 1, with nearness to the formation target the heaviest. Ability 0.6,
    // role 0.2, recency 1 and distance 0.5 give 0.09 + 0.03 + 0.25 + 0.225 = 0.595.
    return 0.15f * ability + 0.15f * role + 0.25f * recency + 0.45f * distance;
}

void AbilityRotation::Evaluate() {
    if (!m_pTeam || m_pTeam->GetPlayerCount() <= 0) return;
    // One player is scored per call, so a team of eleven takes eleven calls for a full round and
    // the other scores are older. The index is checked first because the team may have shrunk
    // since the last call.
    if (m_next >= m_pTeam->GetPlayerCount()) m_next = 0;
    if (Player* player = m_pTeam->GetPlayer(m_next)) EvaluatePlayer(*player, formation::MatchNow());
    m_next = (m_next + 1) % m_pTeam->GetPlayerCount();
}

void AbilityRotation::EvaluatePlayer(Player& player, float now) {
    PlayerRotationRecord& record = player.GetRotationRecord();
    const Character* controller = BallController();
    if (controller == &player) record.m_fSelectedTime = now;
    // The team's keeper with the ball in his hands: nobody is asked.
    if (controller && controller->IsA(CLASS_PLAYER)) {
        const Player* holder = static_cast<const Player*>(controller);
        if (holder->GetTeam() == m_pTeam && holder->IsKeeper() && holder->HasBall()) {
            // The mark is per player: as Evaluate visits them one by one, each team-mate is scored
            // out only at his own turn, and scored in again the same way once the keeper has
            // released the ball. FillSlots skips a player with this score.
            record.m_fAbilityScore = record.m_fRoleValue = record.m_fRecency = record.m_fDistanceScore = kUnset;
            record.m_fScore = kUnset;
            return;
        }
    }
    record.m_fAbilityScore = AbilityScore(player);
    const PlayerRole* role = player.GetCurrentRole();
    record.m_fRoleValue = role ? role->GetRotationValue() : 0.0f;
    record.m_fRecency = RecencyScore(now - record.m_fSelectedTime);
    const Vector3 d = FormationTarget(player) - player.GetPosition();
    record.m_fDistanceScore = DistanceScore(std::sqrt(d.x * d.x + d.z * d.z));
    record.m_fScore = Total(record.m_fAbilityScore, record.m_fRoleValue, record.m_fRecency, record.m_fDistanceScore);
}

void AbilityRotation::Reset() {
    m_next = 0;
    if (!m_pTeam) return;
    const float now = formation::MatchNow();
    for (int32_t i = 0; i < m_pTeam->GetPlayerCount(); ++i) {
        PlayerRotationRecord& record = m_pTeam->GetPlayer(i)->GetRotationRecord();
        // With all scores equal GetOrder gives team order, and everyone counts as just selected,
        // so recency starts at 1 for all.
        record.m_fScore = 0.0f;
        record.m_fSelectedTime = now;
    }
}

int32_t AbilityRotation::GetOrder(Player* out[], int32_t capacity) const {
    if (!m_pTeam) return 0;
    int32_t n = 0;
    // The capacity limits which players are looked at, not which are kept: with room for five, the
    // first five of the team are sorted and a better sixth is left out.
    for (int32_t i = 0; i < m_pTeam->GetPlayerCount() && n < capacity; ++i) {
        Player* player = m_pTeam->GetPlayer(i);
        const float score = player->GetRotationRecord().m_fScore;
        // Insertion by descending score; equal scores keep team order.
        int32_t at = n;
        while (at > 0 && out[at - 1]->GetRotationRecord().m_fScore < score) {
            out[at] = out[at - 1];
            --at;
        }
        out[at] = player;
        ++n;
    }
    return n;
}

// ---- Slots ---------------------------------------------------------------------------

int32_t SupportSlot::CollectFreeEntries(int32_t out[], float now) const {
    int32_t n = 0;
    for (int32_t i = 0; i < m_count && n < kMaxFree; ++i) {
        const SupportEntry& entry = m_pEntries[i];
        if (!entry.occupant && now - entry.vacatedTime > SupportPlanner::kReuseDelay) out[n++] = i;
    }
    Random& random = Random::IntGenerator();
    // TryEntries takes the first entry whose test passes, so the shuffle is what varies the choice
    // between several that fit. With none or one free, no random number is drawn.
    for (int32_t k = 0; k + 1 < n; ++k) {
        const int32_t a = random.GetInt(n), b = random.GetInt(n);
        const int32_t t = out[a];
        out[a] = out[b];
        out[b] = t;
    }
    return n;
}

// ---- Planner -------------------------------------------------------------------------

void SupportPlanner::SetRoleBinder(RoleBinder binder) { gRoleBinder = binder; }

// Each slot's index is also its kind, which Init relies on when it lines up the tables as close,
// wing, running. The entries do not exist until Init; before that Update and FillSlots return at
// once.
SupportPlanner::SupportPlanner(Team* team) : m_pTeam(team) {
    for (int32_t k = 0; k < SupportSlot::kKinds; ++k) {
        m_slots[k].m_pPlanner = this;
        m_slots[k].m_kind = k;
    }
}

SupportPlanner::~SupportPlanner() { Release(); }

void SupportPlanner::Init() {
    Release();
    const SupportPosition* tables[SupportSlot::kKinds] = {kPositions.close, kPositions.wing, kPositions.running};
    const int32_t counts[SupportSlot::kKinds] = {6, 6, 9};
    for (int32_t k = 0; k < SupportSlot::kKinds; ++k) {
        SupportSlot& slot = m_slots[k];
        slot.m_count = counts[k];
        slot.m_pEntries = static_cast<SupportEntry*>(AllocateOnAiHeap(sizeof(SupportEntry) * size_t(counts[k])));
        for (int32_t i = 0; i < counts[k]; ++i) {
            // The heap call returns raw memory, so each entry is constructed in place. Release
            // frees the block without running destructors, so SupportEntry must not come to own
            // anything.
            new (&slot.m_pEntries[i]) SupportEntry();
            slot.m_pEntries[i].position = &tables[k][i];
        }
        slot.m_occupied = 0;
    }
    m_lengthBand = m_lateralBand = -1;
    m_fNextDecisionTime = kUnset;
    m_pReference = nullptr;
}

void SupportPlanner::Reset() {
    // The members stay: their roles outlive a change of state (the attacking
    // team role keeps them) and give their entries back as they leave.
    // Forgetting them left supporters the planner no longer counted.
    for (SupportSlot& slot : m_slots)
        for (int32_t i = 0; i < slot.m_count; ++i) {
            SupportEntry& entry = slot.m_pEntries[i];
            // An occupied entry keeps its takenTime, which DropOneOverQuota needs to find the
            // longest-serving player.
            if (!entry.occupant) entry.vacatedTime = entry.takenTime = kUnset;
        }
    // Forgetting the bands lets the next UpdateSituation take the ball's area afresh, without the
    // margins at the borders. Until then GetWantedCount returns 0, while GetFillSequence reads -1
    // as the first length band and the central lateral band.
    m_lengthBand = m_lateralBand = -1;
}

void SupportPlanner::Release() {
    for (SupportSlot& slot : m_slots) {
        if (slot.m_pEntries) FreeOnAiHeap(slot.m_pEntries);
        slot.m_pEntries = nullptr;
        slot.m_count = slot.m_occupied = 0;
    }
}

Player* SupportPlanner::FindReference() const {
    const Game* game = Game::m_pInstance;
    if (!game) return nullptr;
    Character* character = game->GetBall().GetSecondHolder();
    if (!character) character = game->GetBall().GetHolder();
    // With nobody on the ball the reception winner serves as reference, so wing and running
    // supports can be planned while a pass is on its way. He may belong to the other side; Update
    // and FillSlots then stop at IsAttackingFor.
    if (!character) character = GameServices::BallPlay().GetReceptionWinner();
    return character && character->IsA(CLASS_PLAYER) ? static_cast<Player*>(character) : nullptr;
}

bool SupportPlanner::IsAttackingFor(const Player* reference) const {
    if (!m_pTeam || !reference || reference->GetTeam() != m_pTeam) return false;
    const TeamFormation* formation = m_pTeam->GetFormation();
    return formation && formation->IsAttackingPhase();
}

void SupportPlanner::GetDecisionDelay(int32_t strategy, float& lo, float& hi) {
    static constexpr float kLo[6] = {0.35f, 0.35f, 0.35f, 0.25f, 0.1f, 1.0f};
    static constexpr float kHi[6] = {0.65f, 0.65f, 0.65f, 0.5f, 0.25f, 2.0f};
    // Strategies outside 0 to 5 use the nearest end. Strategy 4 decides most often, every 0.1 to
    // 0.25 s, and strategy 5 least, every 1 to 2 s.
    const int32_t s = strategy < 0 ? 0 : strategy > 5 ? 5 : strategy;
    lo = kLo[s];
    hi = kHi[s];
}

const int8_t* SupportPlanner::GetFillSequence(int32_t strategy, int32_t lengthBand, int32_t lateralBand,
                                              int32_t& length) {
    // Each index is brought into range, so the returned pointer leads into the static table and
    // must not be freed. Only a lateral band of exactly 1 counts as wide.
    const int32_t s = strategy < 0 ? 0 : strategy > 5 ? 5 : strategy;
    const int32_t b = lengthBand < 0 ? 0 : lengthBand > 3 ? 3 : lengthBand;
    const int32_t l = lateralBand == 1 ? 1 : 0;
    length = kFillTable.lengths[s][b][l];
    return kFillTable.kinds[s][b][l];
}

void SupportPlanner::UpdateSituation(const Vector3& ball) {
    const float length = formation::PitchLength();
    const float sign = AttackSign(m_pTeam);
    // Along the pitch from the team's own goal line, in quarters.
    const float along = Clamp((sign * ball.x + 0.5f * length) / length, 0.0f, 0.99999f);
    float value = along * 4.0f;
    int32_t band = int32_t(value);
    if (m_lengthBand >= 0 && band != m_lengthBand) {
        // A border is crossed only once the ball is 0.05 of a band past it.
        value += band > m_lengthBand ? -0.05f : 0.05f;
        // Coming from band 2, a value of 3.03 drops to 2.98 and the old band stays; 3.1 drops to
        // 3.05 and band 3 is taken. The ball must thus pass the border by about 1.3 on a pitch of
        // 105.
        if (int32_t(value) != band) band = m_lengthBand;
    }
    m_lengthBand = band;
    const float lateral = std::fabs(ball.z) / (0.5f * formation::PitchWidth());
    // Different limits for going wide and coming back keep the band steady: on a pitch 68 wide the
    // ball must go beyond about 13.9 from the middle to count as wide and come within 8.5 to count
    // as central. The first decision uses 0.33 alone.
    if (m_lateralBand == 0)
        m_lateralBand = lateral > 0.41f ? 1 : 0;
    else if (m_lateralBand == 1)
        m_lateralBand = lateral < 0.25f ? 0 : 1;
    else
        m_lateralBand = lateral > 0.33f ? 1 : 0;
}

int32_t SupportPlanner::GetWantedCount() const {
    if (m_lengthBand < 0) return 0;
    int32_t length = 0;
    GetFillSequence(m_pTeam ? m_pTeam->GetStrategy() : 0, m_lengthBand, m_lateralBand, length);
    return length;
}

int32_t SupportPlanner::GetCurrentCount() const {
    return m_slots[0].m_occupied + m_slots[1].m_occupied + m_slots[2].m_occupied;
}

void SupportPlanner::FreeDepartedEntries() {
    for (SupportSlot& slot : m_slots)
        for (int32_t e = 0; e < slot.m_count; ++e) {
            // The occupant's pointer is only compared with the team's players and not followed,
            // since he may no longer exist. RemoveMember ignores its player argument and so
            // respects this.
            Player* occupant = slot.m_pEntries[e].occupant;
            if (!occupant) continue;
            bool present = false;
            for (int32_t i = 0; i < m_pTeam->GetPlayerCount() && !present; ++i) present = m_pTeam->GetPlayer(i) == occupant;
            if (!present) RemoveMember(&slot, e, occupant);
        }
}

bool SupportPlanner::ms_enabled = true;

void SupportPlanner::Update() {
    if (!ms_enabled || !m_pTeam || !m_slots[0].m_pEntries) return;
    // A player taken off or sent off leaves his entry without his role's exit.
    FreeDepartedEntries();
    m_pReference = FindReference();
    // Comes ahead of the timer and the attacking check, so a one-two run need not wait for the
    // next decision.
    GiveOneTwoRun();
    const float now = formation::MatchNow();
    // While the team is not attacking the timer is left alone, so the first update back in attack
    // can decide at once if the last delay has run out.
    if (!IsAttackingFor(m_pReference) || !(now > m_fNextDecisionTime)) return;
    float lo = 0.0f, hi = 0.0f;
    GetDecisionDelay(m_pTeam->GetStrategy(), lo, hi);
    // For strategy 3 and a random number of 0.5 the next decision comes after 0.25 + 0.5 × 0.25 =
    // 0.375 s.
    m_fNextDecisionTime = now + lo + Random::FloatGenerator().GetFloat01() * (hi - lo);
    UpdateSituation(formation::BallPosition());
    int32_t length = 0;
    const int8_t* sequence = GetFillSequence(m_pTeam->GetStrategy(), m_lengthBand, m_lateralBand, length);
    const int32_t current = GetCurrentCount();
    // Only totals are compared: when they match, nothing changes even if the mix of kinds differs
    // from the sequence. Each decision concerns at most one player, so the support builds up or
    // thins out over several.
    if (current < length)
        FillSlots(nullptr);
    else if (current > length)
        DropOneOverQuota(sequence, length, now);
}

void SupportPlanner::DropOneOverQuota(const int8_t* sequence, int32_t length, float now) {
    int32_t quota[SupportSlot::kKinds] = {0, 0, 0};
    // As the total is above the sequence's length, at least one kind must be over its quota. With
    // CCW the quotas are 2, 1 and 0; occupants of 2, 1 and 1 make the running player the one to
    // go.
    for (int32_t i = 0; i < length; ++i) ++quota[sequence[i]];
    for (int32_t k = 0; k < SupportSlot::kKinds; ++k) {
        SupportSlot& slot = m_slots[k];
        if (slot.m_occupied <= quota[k]) continue;
        // The longest-serving occupant of the first kind over quota.
        SupportEntry* longest = nullptr;
        for (int32_t e = 0; e < slot.m_count; ++e) {
            SupportEntry& entry = slot.m_pEntries[e];
            if (entry.occupant && (!longest || now - entry.takenTime > now - longest->takenTime)) longest = &entry;
        }
        // The entry is not cleared here; it becomes free when RemoveMember is called for it.
        if (longest) longest->occupant->RefreshRole();
        return;
    }
}

bool SupportPlanner::FillSlots(Player* only) {
    if (!m_pTeam || !m_slots[0].m_pEntries) return false;
    m_pReference = FindReference();
    if (!IsAttackingFor(m_pReference)) return false;
    int32_t length = 0;
    const int8_t* sequence = GetFillSequence(m_pTeam->GetStrategy(), m_lengthBand, m_lateralBand, length);
    bool tried[SupportSlot::kKinds] = {false, false, false};
    int32_t seen[SupportSlot::kKinds] = {0, 0, 0};
    const float now = formation::MatchNow();
    for (int32_t i = 0; i < length; ++i) {
        const int32_t kind = sequence[i];
        // The k-th occurrence of a kind asks for at least k occupants.
        ++seen[kind];
        // For RCWR with one running and one close occupant and no wing, the first R and the C are
        // met, so W is tried; if no player fits, the second R asks for two and running is tried. A
        // kind that failed is not tried again, since the same players and entries would fail once
        // more.
        if (tried[kind] || m_slots[kind].m_occupied >= seen[kind]) continue;
        tried[kind] = true;
        SupportSlot& slot = m_slots[kind];
        int32_t free[kMaxFree];
        const int32_t count = slot.CollectFreeEntries(free, now);
        if (count == 0) continue;
        Player* order[Team::kMaxPlayers];
        int32_t players = 0;
        if (only)
            order[players++] = only;
        else if (const AbilityRotation* rotation = m_pTeam->GetRotation())
            players = rotation->GetOrder(order, Team::kMaxPlayers);
        // Players are the outer loop, so the one with the best score may have any free entry of
        // the kind before the next is asked.
        for (int32_t p = 0; p < players; ++p) {
            // A player the rotation scored out is not asked.
            if (!(order[p]->GetRotationRecord().m_fScore > kUnset)) continue;
            if (IsEligible(slot, *order[p]) && TryEntries(slot, order[p], free, count)) return true;
        }
    }
    return false;
}

// Offers one player a free entry of a given kind, without looking at the fill sequence or the
// attacking phase. It uses the reference from the last search and looks again only if there was
// none.
bool SupportPlanner::TryPlayer(SupportSlot& slot, Player* player) {
    if (!player || !slot.m_pEntries || !IsEligible(slot, *player)) return false;
    if (!m_pReference) m_pReference = FindReference();
    if (!m_pReference) return false;
    int32_t free[kMaxFree];
    const int32_t count = slot.CollectFreeEntries(free, formation::MatchNow());
    return TryEntries(slot, player, free, count);
}

bool SupportPlanner::TryEntries(SupportSlot& slot, Player* player, const int32_t free[], int32_t count) {
    const Player* holder = m_pReference;
    if (!holder || holder == player) return false;
    const bool mirrored = AttackSign(holder->GetTeam()) < 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t entry = free[i];
        const SupportPosition& position = slot.GetPosition(entry);
        if (!position.test || !position.test->Test(*player, *holder, mirrored)) continue;
        Object* made = CreateById(position.roleClassId, player);
        if (!made) continue;
        auto* role = static_cast<PlayerRole*>(made);
        // The binder must accept the role before Assign. Until then the role belongs to this
        // function, which deletes it when binding fails and goes on to the next entry. Nothing is
        // written to the SupportEntry here.
        if (!made->IsA(CLASS_PLAYERROLE) || !gRoleBinder || !gRoleBinder(role, &slot, entry)) {
            delete role;
            continue;
        }
        if (GameServices::Program().IsLoggingSteps())
            platform::Printf("AI support: team %d player %d takes %s entry %d (role %d)\n", int(m_pTeam->GetIndex()),
                             int(player->GetIndex()), KindName(slot.m_kind), int(entry), int(position.roleClassId));
        role->Assign();
        return true;
    }
    return false;
}

bool SupportPlanner::IsEligible(const SupportSlot& slot, const Player& player) const {
    if (player.GetDefaultRoleId() == CLASS_PRKEEPER || player.IsKeeper()) return false;
    const FormationPosition* position = PositionOf(player);
    // Players of the rearmost third take no running support, and only slots 0, 1 and 7 upwards of
    // that third may support at all. A player without a formation position skips these rules.
    if (position && position->GetDefaultThird() == 0) {
        if (slot.m_kind == SupportSlot::kRunning) return false;
        const int32_t inThird = position->GetDefaultSlotInThird();
        if (!(inThird == 0 || inThird == 1 || inThird >= 7)) return false;
        const TeamFormation* formation = m_pTeam ? m_pTeam->GetFormation() : nullptr;
        const TeamPhase* phase = formation ? formation->GetPhase() : nullptr;
        if (!phase || !(GetAiTime() - phase->GetGroupChangeTime() >= kDefenderDelay)) return false;
    }
    const int32_t activity = player.GetActivityId();
    return activity == CLASS_PRDEFAULTATT || activity == CLASS_PRTRANSITIONARYSUPPORT;
}

bool SupportPlanner::CanGiveOneTwoRun(const Player& player) const {
    if (player.GetDefaultRoleId() == CLASS_PRKEEPER || player.IsKeeper()) return false;
    const FormationPosition* position = PositionOf(player);
    return !(position && position->GetDefaultThird() == 0);
}

bool SupportPlanner::GiveOneTwoRun() {
    if (!m_pTeam || !m_slots[SupportSlot::kRunning].m_pEntries) return false;
    const OneTwoTracker& tracker = m_pTeam->GetOneTwoTracker();
    Player* runner = tracker.GetRunner();
    // The start time tells one one-two from the next, so each gives a single run. A runner with a
    // controller is left to it.
    if (!tracker.IsActive() || !runner || runner->GetController() || tracker.GetStartTime() == m_fOneTwoRunStart)
        return false;
    SupportSlot& slot = m_slots[SupportSlot::kRunning];
    if (slot.m_count <= kOneTwoEntry || slot.m_pEntries[kOneTwoEntry].occupant) return false;
    // Still striking, or not back in open play yet.
    if (runner->GetCurrentAction() || !CanGiveOneTwoRun(*runner) || !IsEligible(slot, *runner)) return false;
    // Noted only after the checks above, so a runner who is still striking is tried again at the
    // next update, but before the role is made, so a failed creation or binding is not repeated
    // for this one-two. The entry's own test and its reuse delay are not consulted on this path.
    m_fOneTwoRunStart = tracker.GetStartTime();
    Object* made = CreateById(slot.GetPosition(kOneTwoEntry).roleClassId, runner);
    if (!made) return false;
    auto* role = static_cast<PlayerRole*>(made);
    if (!made->IsA(CLASS_PLAYERROLE) || !gRoleBinder || !gRoleBinder(role, &slot, kOneTwoEntry)) {
        delete role;
        return false;
    }
    if (GameServices::Program().IsLoggingSteps())
        platform::Printf("AI one-two: team %d runner %d takes his run\n", int(m_pTeam->GetIndex()),
                         int(runner->GetIndex()));
    role->Assign();
    return true;
}

void SupportPlanner::AddMember(SupportSlot* slot, int32_t entry, Player* player) {
    if (!slot || !slot->m_pEntries || entry < 0 || entry >= slot->m_count) return;
    SupportEntry& e = slot->m_pEntries[entry];
    // The entry must be vacant: an occupied one would be counted a second time, while RemoveMember
    // takes away only one.
    ++slot->m_occupied;
    ++e.blocked;
    e.occupant = player;
    e.takenTime = formation::MatchNow();
    const SupportPosition& position = *e.position;
    // Taking close entry 0 raises blocked on 0 and on its neighbours 4 and 2. RemoveMember walks
    // the same list, so the counts return to where they were; neighbour lists must not change
    // while anyone holds an entry.
    for (int32_t i = 0; i < position.neighbourCount; ++i)
        if (position.neighbours[i] >= 0) ++slot->m_pEntries[position.neighbours[i]].blocked;
}

void SupportPlanner::RemoveMember(SupportSlot* slot, int32_t entry, Player* player) {
    (void)player;
    if (!slot || !slot->m_pEntries || entry < 0 || entry >= slot->m_count) return;
    SupportEntry& e = slot->m_pEntries[entry];
    // A second removal changes nothing while the entry is empty, as when FreeDepartedEntries came
    // first; otherwise the counts would fall below their true values.
    if (!e.occupant) return;
    --slot->m_occupied;
    --e.blocked;
    e.occupant = nullptr;
    // Starts the reuse delay that CollectFreeEntries checks.
    e.vacatedTime = formation::MatchNow();
    const SupportPosition& position = *e.position;
    for (int32_t i = 0; i < position.neighbourCount; ++i)
        if (position.neighbours[i] >= 0) --slot->m_pEntries[position.neighbours[i]].blocked;
}

}  // namespace Ai
