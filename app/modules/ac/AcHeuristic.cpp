#include "app/modules/ac/AcHeuristic.h"

#include <cmath>

#include "platform/Trace.h"

namespace ac {

namespace {

using Eval = Ai::BallPlayEvaluation;
using Info = ZELACHighLevelActionInfo;

constexpr double kPi = 3.14159265358979;
constexpr double kDegree = kPi / 180.0;
// The packed target's index for no player: past any side's list.
constexpr int32_t kNoPlayer = 15;

constexpr double kNone = -1e30;
constexpr double kNoReach = 1e30;
// m beyond each post that a pass along his own goal line still counts as
// going in.
constexpr double kOwnGoalMargin = 0.5;
// The penalty area: m from the goal line, and across from the long axis.
constexpr double kAreaDepth = 16.5;
constexpr double kAreaHalfWidth = 20.16;

struct Candidate {
    int32_t kind = 0;
    double score = kNone;
    double x = 0.0, z = 0.0;  // the end point
    int32_t target = kNoPlayer;
    double distance = 0.0;    // from the ball-use point
    double chance = 0.0;      // of coming off, as weighed
    const Ai::BallPlayPassOption* pass = nullptr;  // the pass option weighed, if a pass
};

struct Named {
    const char* name;
    double Weights::*field;
};
constexpr Named kNames[] = {
    {"advance", &Weights::advance},
    {"mouth", &Weights::mouth},
    {"mouthFull", &Weights::mouthFull},
    {"loss", &Weights::loss},
    {"passMargin", &Weights::passMargin},
    {"throughMargin", &Weights::throughMargin},
    {"airMargin", &Weights::airMargin},
    {"passDecay", &Weights::passDecay},
    {"leadFull", &Weights::leadFull},
    {"leadEdge", &Weights::leadEdge},
    {"runPace", &Weights::runPace},
    {"goalValue", &Weights::goalValue},
    {"shotRange", &Weights::shotRange},
    {"shotFarFrom", &Weights::shotFarFrom},
    {"shotFarOpen", &Weights::shotFarOpen},
    {"offsideSeen", &Weights::offsideSeen},
    {"keeperShare", &Weights::keeperShare},
    {"arcFull", &Weights::arcFull},
    {"opponentFull", &Weights::opponentFull},
    {"dribbleLength", &Weights::dribbleLength},
    {"dribbleEdge", &Weights::dribbleEdge},
    {"clearance", &Weights::clearance},
    {"clearanceDepth", &Weights::clearanceDepth},
    {"clearanceNear", &Weights::clearanceNear},
    {"crossPerMate", &Weights::crossPerMate},
    {"crossMax", &Weights::crossMax},
    {"crossFrom", &Weights::crossFrom},
    {"crossWide", &Weights::crossWide},
    {"decideFrames", &Weights::decideFrames},
    {"sprintFree", &Weights::sprintFree},
    {"trickNear", &Weights::trickNear},
    {"knockAheadFree", &Weights::knockAheadFree},
    {"shotStrength", &Weights::shotStrength},
    {"shotAim", &Weights::shotAim},
    {"shotLift", &Weights::shotLift},
    {"throwShort", &Weights::throwShort},
    {"throwLong", &Weights::throwLong},
    {"dropFree", &Weights::dropFree},
    {"dropFromLine", &Weights::dropFromLine},
    {"touchReach", &Weights::touchReach},
};

class Scorer {
public:
    Scorer(const Eval& e, const Weights& w, const State& state) : m_e(e), m_w(w), m_state(state) {}

    double Score(double chance, double x, double z, double value) const {
        const double theirs = PlaceValue(m_e, m_w, -m_e.attackSign, x, z);
        return chance * value - (1.0 - chance) * m_w.loss * theirs;
    }
    double Score(double chance, double x, double z) const {
        return Score(chance, x, z, PlaceValue(m_e, m_w, m_e.attackSign, x, z));
    }
    // A pass that nobody meets runs on along its line: one whose line goes
    // into his own goal hands the opponents a goal when it fails.
    double PassScore(double chance, double x, double z) const {
        const double ours = PlaceValue(m_e, m_w, m_e.attackSign, x, z);
        if (!PassLineMeetsOwnGoal(m_e, x, z)) return Score(chance, x, z, ours);
        return chance * ours - (1.0 - chance) * m_w.loss * m_w.goalValue;
    }
    // Keeps the candidate when it scores strictly higher: earlier ones win ties.
    void Offer(Candidate& best, const Candidate& c) const {
        if (c.score > best.score && !m_state.IsExcluded(c.kind, c.target)) best = c;
    }
    Candidate Make(int32_t kind, double chance, double x, double z, int32_t target = kNoPlayer) const {
        Candidate c;
        c.kind = kind;
        c.x = x;
        c.z = z;
        c.target = target;
        c.distance = std::hypot(x - m_e.x, z - m_e.z);
        c.chance = chance;
        // An option that cannot come off is none, whatever it would hand over.
        c.score = chance > 0.0 ? Score(chance, x, z) : kNone;
        return c;
    }

    Candidate Shot() const {
        Candidate c;
        c.kind = kShot;
        c.x = m_e.attackSign * m_e.halfLength;
        c.z = 0.0;
        c.distance = std::hypot(c.x - m_e.x, m_e.z);
        // The goal the outfield players leave open counts in full where the
        // keeper cannot reach either, and in part where only he can.
        const double clear = std::fmax(m_e.shotClearShare, m_e.shotOpenShare);
        const double open = m_e.shotOpenShare + m_w.keeperShare * (clear - m_e.shotOpenShare);
        // From distance a shot is worth striking only through a clear lane:
        // into a crowd of legs it is blocked, or gives the ball away.
        const bool far = m_w.shotFarFrom > 0.0 && m_e.shotDistance > m_w.shotFarFrom;
        const double chance = m_e.shotDistance > m_w.shotRange || (far && clear < m_w.shotFarOpen)
                                  ? 0.0
                                  : open * (1.0 - m_e.shotDistanceFactor) * (1.0 - m_e.shotPressureFactor / 2.0);
        c.score = chance > 0.0 ? Score(chance, c.x, c.z, m_w.goalValue) : kNone;
        c.chance = chance;
        return c;
    }
    // The best pass of the list into best; with a reach, only passes to
    // points no farther than that from the ball-use point.
    void Passes(Candidate& best, double reach = kNoReach) const {
        static constexpr int32_t kKinds[Eval::kPassKinds] = {kGroundPass, kThroughPass, kAirPass};
        const double margins[Eval::kPassKinds] = {m_w.passMargin, m_w.throughMargin, m_w.airMargin};
        for (int32_t i = 0; i < m_e.playerCount; ++i)
            for (int32_t k = 0; k < Eval::kPassKinds; ++k) {
                const Ai::BallPlayPassOption& o = m_e.passes[i][k];
                // A pass to a team-mate standing clearly offside gives the
                // ball away by a free kick; nearer the line the passer
                // cannot tell, and the linesman decides.
                if (!o.valid || o.offsideBy > m_w.offsideSeen) continue;
                double chance = std::fmin(1.0, o.margin / margins[k]) * std::pow(m_w.passDecay, double(o.flightTime));
                // An opponent who gets to the ball's way before it cuts the
                // pass out whatever room the receiver has; one only just
                // behind it still does now and then.
                chance *= LeadShare(m_w, double(o.lead));
                // A receiver who must run faster than a player gets going
                // from where he stands misses the ball, which runs on past
                // him (near a touchline, out of play).
                if (m_w.runPace > 0.0 && o.reach > 0.0f)
                    chance *= std::fmin(1.0, m_w.runPace * double(o.flightTime) / double(o.reach));
                Candidate c = Make(kKinds[k], chance, o.x, o.z, i);
                c.pass = &o;
                if (chance > 0.0) c.score = PassScore(chance, o.x, o.z);
                if (c.distance > reach) continue;
                Offer(best, c);
            }
    }
    void Cross(Candidate& best) const {
        // Beside the pitch's crossing zone by the goal line, a cross from
        // wide anywhere in the last part of the pitch.
        const bool wide = m_w.crossFrom > 0.0 && m_e.halfLength - m_e.attackSign * m_e.x <= m_w.crossFrom &&
                          std::fabs(m_e.z) >= m_w.crossWide;
        if (!m_e.inCrossingZone && !wide) return;
        // Aimed at the team-mate in the area a ball reaches with the most
        // room (an air ball's point first, else where a pass along the
        // ground meets his run): a cross to the penalty spot whoever stood
        // where reached a team-mate about one time in five. A man arriving in
        // the area counts with those already there: forwards hold the
        // offside line, mostly outside it, until the ball comes in.
        double x = m_e.penaltySpotX, z = 0.0, room = -1.0;
        int32_t arriving = 0;
        for (int32_t i = 0; i < m_e.playerCount; ++i) {
            static constexpr int32_t kOrder[Eval::kPassKinds] = {Eval::kAir, Eval::kThrough, Eval::kGround};
            for (const int32_t k : kOrder) {
                const Ai::BallPlayPassOption& o = m_e.passes[i][k];
                if (!o.valid || o.offsideBy > m_w.offsideSeen || !InTheirArea(o.x, o.z)) continue;
                ++arriving;
                if (o.margin > room) {
                    room = o.margin;
                    x = o.x;
                    z = o.z;
                }
                break;
            }
        }
        const int32_t mates = m_e.matesInArea > arriving ? m_e.matesInArea : arriving;
        if (mates <= 0) return;
        Offer(best, Make(kCross, std::fmin(m_w.crossMax, m_w.crossPerMate * mates), x, z));
    }
    void Dribbles(Candidate& best) const {
        const double near = std::fmin(1.0, m_e.nearestOpponent / m_w.opponentFull);
        for (int32_t a = 0; a < m_e.arcCount; ++a) {
            const double chance = std::fmin(1.0, m_e.arcWidth[a] / (m_w.arcFull * kDegree)) * near;
            double heading = 0.0;
            if (!DribbleHeading(m_e, m_w, m_e.arcHeading[a], m_e.arcWidth[a], heading)) continue;
            const double x = m_e.x + m_w.dribbleLength * std::cos(heading);
            const double z = m_e.z + m_w.dribbleLength * std::sin(heading);
            Offer(best, Make(kRun, chance, x, z));
        }
    }
    void Clearance(Candidate& best) const {
        // A clearance gives the ball away more often than not: it is for a
        // defender pressed near his own goal, not for anybody short of a pass.
        const double fromOwnLine = m_e.halfLength + m_e.attackSign * m_e.x;
        if (m_w.clearanceDepth > 0.0 && fromOwnLine > m_w.clearanceDepth) return;
        if (m_w.clearanceNear > 0.0 && m_e.nearestOpponent > m_w.clearanceNear) return;
        Offer(best, Make(kClearance, m_w.clearance, m_e.clearanceX, m_e.clearanceZ));
    }

private:
    bool InTheirArea(double x, double z) const {
        return m_e.attackSign * x >= m_e.halfLength - kAreaDepth && std::fabs(z) <= kAreaHalfWidth;
    }

    const Eval& m_e;
    const Weights& m_w;
    const State& m_state;
};

int32_t Round(double v, int32_t low, int32_t high) {
    const double r = std::floor(v + 0.5);
    return r < low ? low : (r > high ? high : int32_t(r));
}

// Direction and target as Apply reads them: z negated in both.
void Fill(const Eval& e, const Candidate& c, int32_t kind, bool sprint, double strength, Info& info) {
    double dx = c.x - e.x, dz = c.z - e.z;
    const double length = std::hypot(dx, dz);
    if (length > 1e-6) {
        dx /= length;
        dz /= length;
    } else {
        dx = e.attackSign;
        dz = 0.0;
    }
    info.SetWord(Info::kKind, kind);
    info.SetWord(Info::kDirectionX, Round(dx * 4096.0, -4096, 4096));
    info.SetWord(Info::kDirectionY, 0);
    info.SetWord(Info::kDirectionZ, Round(-dz * 4096.0, -4096, 4096));
    const uint32_t x = uint32_t(Round(c.x * 8.0, -8192, 8191)) & 0x3FFF;
    const uint32_t z = uint32_t(Round(-c.z * 8.0, -8192, 8191)) & 0x3FFF;
    info.SetWord(Info::kTarget, int32_t(uint32_t(c.target & 0xF) | (x << 4) | (z << 18)));
    info.SetWord(Info::kSpeed, sprint ? 101 : 50);
    info.SetWord(Info::kStrength, Round(strength * 4096.0, 0, 4096));
}

// The target word of a shot aimed across the goal line at z: the strike
// reads its aim from how far the target's direction turns from the goal's
// centre (shotAimSpread metres across a radian), so the target is a point
// along that turned direction.
void AimShot(const Eval& e, double z, Info& info) {
    if (z == 0.0 || e.shotAimSpread <= 0.0f) return;
    const double goalX = e.attackSign * e.halfLength;
    double turn = e.attackSign * z / double(e.shotAimSpread);
    turn = turn < -1.4 ? -1.4 : (turn > 1.4 ? 1.4 : turn);
    const double heading = std::atan2(-e.z, goalX - e.x) + turn;
    constexpr double kReach = 10.0;
    const double x = e.x + kReach * std::cos(heading), tz = e.z + kReach * std::sin(heading);
    const uint32_t px = uint32_t(Round(x * 8.0, -8192, 8191)) & 0x3FFF;
    const uint32_t pz = uint32_t(Round(-tz * 8.0, -8192, 8191)) & 0x3FFF;
    info.SetWord(Info::kTarget, int32_t(uint32_t(kNoPlayer & 0xF) | (px << 4) | (pz << 18)));
}

}  // namespace

double ShotPower(const Eval& e, const Weights& w) {
    const double lift = w.shotLift < 0.0 ? 0.0 : (w.shotLift > 2.0 ? 2.0 : w.shotLift);
    const double sure = e.shotPower;
    const double clean = e.shotPowerClean > e.shotPower ? e.shotPowerClean : e.shotPower;
    if (lift <= 1.0) return sure + lift * (clean - sure);
    const double top = e.shotPowerTop > clean ? e.shotPowerTop : clean;
    return clean + (lift - 1.0) * (top - clean);
}

bool DribbleHeading(const Eval& e, const Weights& w, double middle, double width, double& heading) {
    const auto onPitch = [&](double h) {
        const double x = e.x + w.dribbleLength * std::cos(h), z = e.z + w.dribbleLength * std::sin(h);
        return std::fabs(x) <= e.halfLength - 1.0 && std::fabs(z) <= e.halfWidth - 1.0;
    };
    // The arc's middle, as far from the opponents either side as it gets,
    // while it keeps the ball on the pitch.
    heading = middle;
    if (onPitch(middle) || w.dribbleEdge <= 0.0) return onPitch(middle);
    // Its middle over a line: the free directions he may take, the arc less
    // the edge's angle on either side, an opponent standing at each edge.
    const double half = std::fmax(0.0, width * 0.5 - std::fmin(width * 0.5, w.dribbleEdge * kDegree));
    // Straight up the pitch, as an offset from the middle within -pi..pi.
    double forward = std::atan2(0.0, e.attackSign) - middle;
    forward = std::remainder(forward, 2.0 * kPi);
    // Offsets from the middle, the nearest to straight up the pitch first:
    // a wide man whose free arc opens over the touchline carries the ball
    // forward along the line rather than giving up the dribble.
    constexpr int32_t kSteps = 24;
    bool found = false;
    double bestGap = 0.0;
    for (int32_t i = 0; i <= kSteps; ++i) {
        const double offset = -half + 2.0 * half * double(i) / double(kSteps);
        const double h = middle + offset;
        if (!onPitch(h)) continue;
        const double gap = std::fabs(offset - forward);
        if (!found || gap < bestGap) {
            found = true;
            bestGap = gap;
            heading = h;
        }
    }
    if (found) {
        // The exact forward heading when it lies within the free directions.
        if (std::fabs(forward) <= half && onPitch(middle + forward)) heading = middle + forward;
        return true;
    }
    return false;
}

double ShotAimAcross(const Eval& e, const Weights& w) {
    if (w.shotAim <= 0.0) return 0.0;
    const double goalX = e.attackSign * e.halfLength;
    // Where the keeper stands on the goal line as the shooter sees him:
    // his position carried on from the ball to the line.
    double covered = 0.0;
    const double dx = e.keeperX - e.x;
    if (e.hasKeeper && dx * e.attackSign > 0.1) covered = e.z + (e.keeperZ - e.z) * (goalX - e.x) / dx;
    double side = 0.0;
    if (covered > 0.25)
        side = -1.0;
    else if (covered < -0.25)
        side = 1.0;
    else
        side = e.z > 0.0 ? -1.0 : 1.0;
    const double share = w.shotAim > 1.0 ? 1.0 : w.shotAim;
    return side * share * e.halfGoalWidth;
}

bool SetWeight(Weights& weights, const std::string& name, double value) {
    for (const Named& n : kNames)
        if (name == n.name) {
            weights.*n.field = value;
            return true;
        }
    return false;
}

double PlaceValue(const Eval& e, const Weights& w, double attackSign, double x, double z) {
    const double length = 2.0 * e.halfLength;
    double advance = length > 0.0 ? (attackSign * x + e.halfLength) / length : 0.0;
    advance = advance < 0.0 ? 0.0 : (advance > 1.0 ? 1.0 : advance);
    // The angle the goal mouth fills seen from the point.
    const double goalX = attackSign * e.halfLength;
    const double a = std::atan2(e.halfGoalWidth - z, std::fabs(goalX - x));
    const double b = std::atan2(-e.halfGoalWidth - z, std::fabs(goalX - x));
    const double mouth = std::fabs(a - b);
    return w.advance * advance + w.mouth * std::fmin(1.0, mouth / (w.mouthFull * kDegree));
}

bool PassLineMeetsOwnGoal(const Eval& e, double x, double z) {
    const double ownLine = -e.attackSign * e.halfLength;
    const double dx = x - e.x, dz = z - e.z;
    // Only a pass played towards his own goal line can reach it.
    if (dx * (ownLine - e.x) <= 0.0) return false;
    const double s = (ownLine - e.x) / dx;
    // Between the posts, or within the margin beside them.
    return std::fabs(e.z + s * dz) <= e.halfGoalWidth + kOwnGoalMargin;
}

double LeadShare(const Weights& w, double lead) {
    if (w.leadFull <= 0.0) return 1.0;
    if (lead <= 0.0) return 0.0;
    const double edge = w.leadEdge < 0.0 ? 0.0 : (w.leadEdge > 1.0 ? 1.0 : w.leadEdge);
    return std::fmin(1.0, edge + (1.0 - edge) * lead / w.leadFull);
}

bool IsOneTime(int32_t kind) { return kind > 1 && kind != kRun; }

int32_t DecideFrames(const Weights& w) {
    // A knowledge file may hold any number: between one frame and a minute.
    return w.decideFrames < 1.0 ? 1 : (w.decideFrames > kMaxDecideFrames ? kMaxDecideFrames : int32_t(w.decideFrames));
}

bool Choose(const Eval& e, const Weights& w, State& state, Info& info) {
    const Scorer scorer(e, w, state);
    const bool sprintRoom = e.nearestOpponent >= w.sprintFree;

    if (e.keeperHolding) {
        // The best pass he can throw: a better one beyond his long throw is
        // no reason to punt a nearer one away.
        Candidate pass;
        scorer.Passes(pass, w.throwLong);
        if (pass.score > 0.0) {
            Fill(e, pass, pass.distance <= w.throwShort ? kKeeperThrow : kKeeperLongThrow, false, 1.0, info);
            return false;
        }
        Candidate upfield = scorer.Make(kKeeperPunt, w.clearance, e.clearanceX, e.clearanceZ);
        // The ball dropped falls at his feet: on his own goal line (a catch
        // on the line) the first touch or a bump of his own body puts it
        // in his net, so there he punts.
        const double fromOwnLine = e.halfLength + e.attackSign * e.x;
        const bool drop = e.nearestOpponent >= w.dropFree && fromOwnLine >= w.dropFromLine;
        Fill(e, upfield, drop ? kKeeperDrop : kKeeperPunt, false, 1.0, info);
        return false;
    }

    Candidate best;
    scorer.Offer(best, scorer.Shot());
    scorer.Passes(best);
    if (!e.possessor) {
        // A receiver is left to his reception (kind 1): a run to the
        // picture's ball-use point takes him off the ball's real path, and a
        // first-time strike asked for while the reception's control is on
        // its way displaces the control and is never struck. He is decided
        // for once he has the ball.
        (void)best;
        info.SetWord(Info::kKind, 1);
        return false;
    }
    scorer.Cross(best);
    scorer.Dribbles(best);
    scorer.Clearance(best);

    if (best.score == kNone) {
        // Nothing is left to him: on with the ball towards the goal.
        best = scorer.Make(kRun, 1.0, e.x + e.attackSign * w.dribbleLength, e.z);
    }
    if (best.kind != kRun && e.ballDistance > w.touchReach) {
        double dx = best.x - e.x, dz = best.z - e.z;
        const double length = std::hypot(dx, dz);
        if (length > w.dribbleLength) {
            dx *= w.dribbleLength / length;
            dz *= w.dribbleLength / length;
        }
        const Candidate on = scorer.Make(kRun, 1.0, e.x + dx, e.z + dz);
        Fill(e, on, kRun, false, 1.0, info);
        return true;
    }
    if (best.pass)
        platform::Tracef(platform::kTraceChooser,
                         "ac: side %d chooses kind %d to %d, chance %.2f (margin %.1f, lead %.2f, reach %.1f, flight %.2f)"
                         " from %.1f %.1f to %.1f %.1f\n",
                         e.side, best.kind, best.target, best.chance, double(best.pass->margin), double(best.pass->lead),
                         double(best.pass->reach), double(best.pass->flightTime), double(e.x), double(e.z), best.x,
                         best.z);
    else
        platform::Tracef(platform::kTraceChooser, "ac: side %d chooses kind %d, chance %.2f from %.1f %.1f to %.1f %.1f\n",
                         e.side, best.kind, best.chance, double(e.x), double(e.z), best.x, best.z);
    if (best.kind != kRun) {
        // A shot at no more power than brings it under the bar from here.
        const double power = std::fmin(w.shotStrength, ShotPower(e, w));
        Fill(e, best, best.kind, false, best.kind == kShot ? power : 1.0, info);
        if (best.kind == kShot) AimShot(e, ShotAimAcross(e, w), info);
        return false;
    }
    // A dribble: past a near opponent ahead with a trick, into open space
    // with a knock ahead, else a run with the ball.
    const double ox = e.nearestOpponentX - e.x, oz = e.nearestOpponentZ - e.z;
    const bool ahead = ox * (best.x - e.x) + oz * (best.z - e.z) > 0.0;
    int32_t kind = kRun;
    if (e.nearestOpponent < w.trickNear && ahead) {
        static constexpr int32_t kTricks[3] = {kSpinFeint, kStepOver, kShimmy};
        kind = kTricks[state.trickTurn];
        state.trickTurn = (state.trickTurn + 1) % 3;
    } else if (e.nearestOpponent >= w.knockAheadFree) {
        kind = kKnockAhead;
    }
    Fill(e, best, kind, sprintRoom, 1.0, info);
    return false;
}

}  // namespace ac
