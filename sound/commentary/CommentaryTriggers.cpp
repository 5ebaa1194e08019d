/*
 * Turns match events into speech requests. Each handler sets how long requests may wait, usually
 * clears what is still pending, updates the shared state and then queues phrase lists on the
 * director. The state carries the story between events: the current play, the holder, the last
 * kick's ends, the last tackle and the awaited restart, so a later event can be described by what
 * led to it. Remarks on a decision can be held back until the cut-scene that follows it. Handlers
 * save the previous play before overwriting it, because the wording depends on it.
 */
#include "sound/commentary/CommentaryTriggers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "ai/ballplay/BallPlayEvents.h"
#include "ai/framework/MatchEvents.h"
#include "ai/teamplay/TackleEvent.h"
#include "camera/CutsceneManager.h"
#include "core/EventManager.h"
#include "platform/Trace.h"
#include "sound/commentary/Commentary.h"
#include "sound/commentary/CommentaryDirector.h"

namespace {

using namespace Commentary;

// These short forms keep the handlers readable. An alternative of -1 means there is none, and
// Flush leaves the rest of a sentence under way in the ring, unlike the director's Silence.
CommentaryDirector& D() { return CommentaryDirector::GetInstance(); }
void Say(int list, int alternative = -1, int mode = 0) { D().Say(list, alternative, mode); }
void OneOf(std::initializer_list<int> lists) {
    std::vector<int> v(lists);
    D().SayOneOf(static_cast<int>(v.size()), v.data());
}
void Indexed(int list, int index) { D().SayIndexed(list, index, -1); }
void Mode(int expire, float delay) { D().SetMode(expire, delay); }
void Flush() { D().ClearPending(); }

bool In(int value, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), value) != set.end(); }
// The kick kinds treated as set pieces. They get past the early returns of OnKick, and WatchAttack
// splits them again into shots and restarts.
bool SetPieceKick(int kind) { return In(kind, {11, 12, 17, 18, 19, 24, 25}); }
bool ExtraTimeRule(int rule) { return In(rule, {4, 6, 8, 11}); }
int Other(int side) { return side == 1 ? 0 : 1; }
bool Level() { return GetGoals(0) == GetGoals(1); }
// The side's team-name index when the list has a phrase at it, else -1.
int TeamIndexIn(int list, int side) {
    const int index = GetTeamNameIndex(side);
    const PhraseList* l = D().GetList(list);
    return l != nullptr && index >= 0 && index < l->Count() ? index : -1;
}
// The side that leads, -1 when level.
int Leader() { return GetGoals(0) > GetGoals(1) ? 0 : GetGoals(1) > GetGoals(0) ? 1 : -1; }

}  // namespace

CommentaryTriggers::~CommentaryTriggers() { Disconnect(); }

// The flag makes a second Connect do nothing; otherwise a handler could be registered twice and
// queue its remarks twice. Disconnect has to name the same fourteen handlers, and the destructor
// calls it so that the event manager keeps no handler of a dead object.
void CommentaryTriggers::Connect() {
    if (m_Connected) return;
    EventManager& e = EventManager::ms_instance;
    e.Connect(this, &CommentaryTriggers::OnKick);
    e.Connect(this, &CommentaryTriggers::WatchAttack);
    e.Connect(this, &CommentaryTriggers::OnAttackKindEvent);
    e.Connect(this, &CommentaryTriggers::OnStrike);
    e.Connect(this, &CommentaryTriggers::OnRefereeIncident);
    e.Connect(this, &CommentaryTriggers::OnBallControl);
    e.Connect(this, &CommentaryTriggers::OnShot);
    e.Connect(this, &CommentaryTriggers::OnMatchPhase);
    e.Connect(this, &CommentaryTriggers::OnCutscene);
    e.Connect(this, &CommentaryTriggers::OnSpecialMove);
    e.Connect(this, &CommentaryTriggers::OnTackle);
    e.Connect(this, &CommentaryTriggers::OnSubstitution);
    e.Connect(this, &CommentaryTriggers::OnBallOutcome);
    e.Connect(this, &CommentaryTriggers::OnInjury);
    m_Connected = true;
}

void CommentaryTriggers::Disconnect() {
    if (!m_Connected) return;
    EventManager& e = EventManager::ms_instance;
    e.Disconnect(this, &CommentaryTriggers::OnKick);
    e.Disconnect(this, &CommentaryTriggers::WatchAttack);
    e.Disconnect(this, &CommentaryTriggers::OnAttackKindEvent);
    e.Disconnect(this, &CommentaryTriggers::OnStrike);
    e.Disconnect(this, &CommentaryTriggers::OnRefereeIncident);
    e.Disconnect(this, &CommentaryTriggers::OnBallControl);
    e.Disconnect(this, &CommentaryTriggers::OnShot);
    e.Disconnect(this, &CommentaryTriggers::OnMatchPhase);
    e.Disconnect(this, &CommentaryTriggers::OnCutscene);
    e.Disconnect(this, &CommentaryTriggers::OnSpecialMove);
    e.Disconnect(this, &CommentaryTriggers::OnTackle);
    e.Disconnect(this, &CommentaryTriggers::OnSubstitution);
    e.Disconnect(this, &CommentaryTriggers::OnBallOutcome);
    e.Disconnect(this, &CommentaryTriggers::OnInjury);
    m_Connected = false;
}

// Pitch fractions have their zero at the halfway line. A team whose side value is 0 attacks
// towards positive x, the other towards negative x: at x = 0.4 the first is in its attacking half
// and the second in its own.
bool CommentaryTriggers::InAttackingHalf(int side, float x) const { return (x > 0.0f) != (GetTeamSide(side) != 0); }

// ---- Open play ----

int CommentaryTriggers::DirectionClass(int kind, float sx, float sy, float ex, float ey, int teamSide,
                                       bool receiverOut) {
    if (receiverOut) return 6;
    const float along = std::fabs(sx - ex), across = std::fabs(sy - ey);
    // Forward depends on the direction of attack: growing x for side value 0, shrinking x for the
    // other.
    const bool forward = (sx < ex) != (teamSide != 0);
    const bool startInAttack = ((sx > 0.0f) != (teamSide != 0)) && std::fabs(sx) > 0.3f;
    const bool startWide = std::fabs(sy) > 0.6f, endWide = std::fabs(ey) > 0.6f;
    // Kinds 8 and 6 are settled in their own blocks, which are the sources of classes 8 and 9. The
    // tables indexed by class for other kinds can therefore stop at 7.
    if (kind == 8) {
        if (along > 0.15f && across < along && forward) return 4;
        if (along > 0.15f && 2.0f * across < along) return 1;
        if (along < 0.15f && across < 0.15f) return 8;
        if (along > 0.4f || across > 0.4f) return 9;
        return 0;
    }
    if (kind == 6) {
        if (endWide) return 9;
        if (along > 1.2f) return 8;
        return 0;
    }
    if (!startWide && endWide && along < across) return 1;
    if (startInAttack && forward && std::fabs(ex) > 0.45f) return 7;
    // A kick that starts wide is class 3 only when it also ends wide on the opposite flank, as
    // from y = 0.7 to y = -0.7. Staying on the same flank, or coming inside, gives 0.
    if (startWide) return endWide && ((sy > 0.0f && ey < 0.0f) || (sy <= 0.0f && ey >= 0.0f)) ? 3 : 0;
    if (endWide) return 0;
    if (along > 0.2f && across < along) {
        if (forward) return 4;
        return std::fabs(ex) > 0.45f && !startInAttack ? 5 : 0;
    }
    if (along < 0.2f && across > 0.2f) return 2;
    return 0;
}

// Rates where a forward kick comes down; a kick going backwards is 0. For side value 0, a kick
// from x = 0.1 to (0.8, 0.3) is class 1, to (0.7, 0.9) class 2. One from -0.2 to (0.3, 0.1) is
// class 3, as 0.5 along is more than 0.1. The bounds exclude y = 0, so an end exactly on the
// middle line is 0 too.
int CommentaryTriggers::LongBallClass(float sx, float ex, float ey, int teamSide) {
    if ((ex < sx) != (teamSide != 0)) return 0;
    const float x = std::fabs(ex), y = std::fabs(ey);
    if (x > 0.75f && y > 0.0f && y < 0.5f) return 1;
    if ((x > 0.65f && x < 1.0f && y > 0.85f) || (x > 0.77f && x < 1.0f && y > 0.0f && y < 0.9f)) return 2;
    if (x > 0.0f && x < 0.55f && y > 0.0f && y < 0.4f && std::fabs(ex - sx) > std::fabs(ey)) return 3;
    return 0;
}

// Names the striker if he can be named and was not named lately in this form; otherwise says the
// stored fallback list. Callers must set the fallback and nameAfterPass beforehand, and a fallback
// of -1 means the name or nothing.
void CommentaryTriggers::NameRemark() {
    State& s = m_State;
    if (IsInMatch(s.strikerSide, s.striker) != 0 && IsPlayerNameSpeakable(s.strikerSide, s.striker) &&
        !WasRecentlyNamed(s.striker, s.nameAfterPass ? 1 : 0)) {
        const int form = s.nameAfterPass ? 1 : 0;
        // Remembered only after the recency test above, which would otherwise find this very
        // mention.
        RememberPlayer(s.striker, form);
        // The form used after a pass has to be heard at once, so it cuts off the phrase being
        // spoken and empties the ring.
        if (form == 1) D().Silence();
        D().SayPlayerName(s.striker, form);
        return;
    }
    if (s.fallback != -1) {
        RememberPlayer(-1, 0);
        Say(s.fallback, s.fallbackAlternative, s.nameAfterPass ? 2 : 1);
    }
}

// Records the kick in full before any early return that follows the between-periods test, because
// strikes, shots and decisions read these fields even when the kick itself gets no words. After
// that a series of returns decides whether it is worth a remark, and the switch picks the list by
// kick kind and direction class.
void CommentaryTriggers::OnKick(const BallKickedEvent& e) {
    State& s = m_State;
    Mode(1, 100.0f);
    // A new kick ends the protection of the goal remark, even between periods.
    m_Goal = 0;
    if (m_BetweenPeriods) return;
    s.outcomeSixNote = 0;
    s.clearanceNote = 0;
    // The receiver counts as holder from the moment of the kick. OnStrike and OnBallControl
    // correct this when someone else gets to the ball.
    s.holderSide = e.team;
    s.holder = e.receiverId;
    s.touches = 0;
    s.challengers = 0;
    s.challenged = 0;
    s.lastChallenger = -1;
    s.holderSince = GetTime();
    s.striker = e.playerId;
    s.strikerSide = e.team;
    s.lastKickKind = e.kickKind;
    s.play = kKick;
    s.lastKickTime = GetTime();
    ToPitchFractions(e.start.x, e.start.z, &s.kickStartX, &s.kickStartY);
    ToPitchFractions(e.target.x, e.target.z, &s.kickEndX, &s.kickEndY);
    // A decision still waiting for its cut-scene must not be talked over by the kick.
    if (s.incidentPending) return;
    const int kind = e.kickKind;
    if (!SetPieceKick(kind)) {
        if (GetMinute() < 1) return;
        // OnStrike marks a striker it has just named. If that was over a second ago, his following
        // kick clears the mark and passes without words; a quicker kick goes on and leaves the
        // mark set. Set pieces skip this test.
        if (s.strikerNamed && GetTime() - s.strikerNamedTime > 1.0f) {
            s.strikerNamed = 0;
            return;
        }
    }
    // A free kick takes two steps. Its first kick moves the state to awaited, so that a goal in
    // that state is announced as coming straight from the free kick; the next kick clears it.
    if (s.restart == kFreeKick) {
        s.restart = kAwaitedKick;
        if (!SetPieceKick(kind)) return;
    } else if (s.restart == kAwaitedKick) {
        s.restart = kNoRestart;
    }
    Flush();
    if (e.receiverId == e.playerId) return;
    // A receiver of -1 means nobody was meant to get the ball and does not count as out. Only a
    // known receiver with a zero IsInMatch does, and DirectionClass then answers 6 whatever the
    // geometry.
    const bool receiverOut = e.receiverId != -1 && IsInMatch(e.team, e.receiverId) == 0;
    if (s.restart == kGoalKickRestart && receiverOut) {
        s.lastKickKind = 6;
        return;
    }
    if (s.restart == kCornerKick || s.restart == kPenalty) return;
    const int minute = GetMinute();
    // Tried on each kick that gets this far in minutes 88 and 89, with 21 percent, and said once
    // at most because the note stays set.
    if ((minute == 88 || minute == 89) && !s.lateRemark && Chance(20)) {
        s.lateRemark = 1;
        Say(332);
    }
    const int teamSide = GetTeamSide(e.team);
    const int c =
        DirectionClass(kind, s.kickStartX, s.kickStartY, s.kickEndX, s.kickEndY, teamSide, receiverOut);
    s.nameAfterPass = 0;
    // The list is stored as well as said, so that NameRemark has something to fall back on when
    // the striker cannot be named.
    auto store = [&](int list, int alternative) {
        s.fallback = list;
        s.fallbackAlternative = alternative;
    };
    switch (kind) {
        case 0:
        case 26:
        case 27: {
            // Kinds 0, 26 and 27 are judged by where they land instead of by direction. Classes 1,
            // 2 and 3 lead to lists 78, 79 and 80, and 0 to the general list 4; only kind 27 has
            // 77 as its alternative.
            const int longClass = LongBallClass(s.kickStartX, s.kickEndX, s.kickEndY, teamSide);
            if (longClass == 1) {
                Say(78);
                return;
            }
            const int list = longClass == 2 ? 79 : longClass == 3 ? 80 : 4;
            store(list, kind == 27 ? 77 : -1);
            Say(list, kind == 27 ? 77 : -1, 1);
            return;
        }
        case 1:
            Say(91, 90);
            return;
        case 2: {
            static const int kLists[] = {4, 6, 7, 12, 8, 9, 10, 13};
            int list = c >= 0 && c < 8 ? kLists[c] : 4;
            // Class 0 covers short and long kicks alike, so the length along the pitch splits it:
            // 0.35 gives list 5 and 0.2 gives list 4. For the other classes the table decides,
            // class 4 giving list 8.
            if (c == 0) list = std::fabs(s.kickEndX - s.kickStartX) > 0.3f ? 5 : 4;
            store(list, -1);
            Say(list, -1, 1);
            return;
        }
        case 3: {
            const int list = c == 1 ? 17 : c == 2 ? 18 : c == 3 ? 21 : c == 5 ? 20 : c == 7 ? 22 : 16;
            store(list, 16);
            Say(list, 16, 1);
            return;
        }
        case 4:
            Say(c == 1 ? 47 : c == 2 ? 48 : c == 3 ? 50 : c == 4 ? 49 : 46);
            return;
        case 5:
            Say(c == 1 ? 52 : c == 2 ? 53 : c == 3 ? 54 : 51);
            return;
        case 6:
            if (s.restart == kGoalKickRestart) return;
            // A kick 1.3 long that ends narrow is class 8: list 58 comes with 31 percent, and if
            // that draw fails list 56 with 51 percent. In about a third of the cases nothing is
            // said.
            if (Chance(30) && (c == 8 || c == 9)) {
                Say(c == 8 ? 58 : 57);
            } else if (std::fabs(s.kickEndX - s.kickStartX) > 1.0f && Chance(50)) {
                Say(56);
            }
            return;
        case 8:
            Say(c == 1 ? 60 : c == 4 ? 61 : c == 8 ? 1 : c == 9 ? 3 : 59);
            return;
        case 11: {
            const float along = std::fabs(s.kickEndX - s.kickStartX);
            // Hardly any movement along the pitch is not worth a remark. Past 0.4 at a ball speed
            // above 30, list 55 becomes the alternative.
            if (along <= 0.02f) return;
            store(95, along > 0.4f && e.ballSpeed > 30.0f ? 55 : -1);
            // Straight from a free kick the kick itself is what matters, so its list is said
            // without trying the striker's name.
            if (s.restart == kAwaitedKick)
                Say(s.fallback, s.fallbackAlternative);
            else
                NameRemark();
            return;
        }
        case 12:
        case 17:
        case 18:
        case 19:
        case 24:
        case 25: {
            // These set-piece kinds try the striker's name first, and their own list is only the
            // fallback.
            const int list = kind == 12 ? 101 : kind == 17 ? 97 : kind == 18 ? 98 : kind == 19 ? 973 : kind == 24 ? 99 : 96;
            const int alternative = kind == 18 || kind == 24 ? -1 : kind == 19 ? 99 : 95;
            store(list, alternative);
            NameRemark();
            return;
        }
        case 13:
        case 14:
            Mode(1, 100.0f);
            Flush();
            // OnBallControl and the other handlers read the play, so these kinds must not stay
            // recorded as ordinary kicks.
            s.play = kTackleRemark;
            if (kind == 14) {
                // The opponent's distance decides first: at 4 or less it is list 72 whatever the
                // direction. With more room, classes 1 and 4 vary between several lists.
                Say(474);
            } else if (e.nearestOpponent > 4) {
                if (c == 1) {
                    if (Chance(50))
                        Say(75);
                    else
                        Say(71, 73);
                } else if (c == 4) {
                    OneOf({74, 73, 71});
                } else {
                    Say(73);
                }
            } else {
                Say(72);
            }
            return;
        case 15: {
            static const int kLists[] = {23, 24, 25, 28, 26, 27, 29, 30};
            const int list = c >= 0 && c < 8 ? kLists[c] : 23;
            store(list, 23);
            Say(list, 23, 1);
            return;
        }
        case 16: {
            static const int kLists[] = {31, 32, 33, 37, 34, 35, 36, 38};
            const int list = c >= 0 && c < 8 ? kLists[c] : 31;
            store(list, 31);
            Say(list, 31, 1);
            return;
        }
        case 20: {
            static const int kLists[] = {39, 40, 41, 44, 42, 39, 43, 45};
            const int list = c >= 0 && c < 8 ? kLists[c] : 39;
            store(list, 39);
            Say(list, 39, 1);
            return;
        }
        case 21:
            Say(92, 90);
            return;
        case 22:
            Say(90);
            return;
        case 23:
            Say(94, 90);
            return;
        default:
            return;
    }
}

// Held to one remark in five seconds, and said only within three seconds of the last kick while
// the holder has a non-zero IsInMatch. The time is taken only when the remark is queued, so a
// refused attempt does not delay the next.
void CommentaryTriggers::PassComment() {
    State& s = m_State;
    const float now = GetTime();
    if (now - s.lastPassComment < 5.0f) return;
    if (IsInMatch(s.holderSide, s.holder) == 0 || now - s.lastKickTime >= 3.0f) return;
    Say(435);
    s.lastPassComment = now;
}

// The arguments are the passer, while the holder in the state is already the one who received the
// ball. It says nothing when both are the same player, when a run is already the current play or
// within five seconds of the last attempt.
void CommentaryTriggers::RunRemark(int side, int player) {
    State& s = m_State;
    if ((player == s.holder && side == s.holderSide) || s.play == kRun || GetTime() - s.lastRunRemark < 5.0f ||
        IsInMatch(side, player) == 0)
        return;
    const float distance = GetNearestOpponentDistance(s.holderSide, s.holder);
    // With nobody near the new holder the pass is praised instead. After a kick of kind 2 more
    // than 5 is enough, otherwise it takes more than 10.
    if (distance > 10.0f || (distance > 5.0f && s.lastKickKind == 2)) {
        PassComment();
        return;
    }
    if (s.incidentPending || s.restart == kFreeKick || GetMinute() < 1) return;
    // The time is noted before the next test, so an attempt that ends there also starts the five
    // seconds.
    s.lastRunRemark = GetTime();
    if (s.play != kKick) return;
    // Saved because the field is cleared below, while the set-piece test further down still needs
    // the old kind.
    const int lastKind = s.lastKickKind;
    s.touches = 0;
    s.challengers = 0;
    s.challenged = 0;
    s.holderSince = GetTime();
    s.lastKickKind = 0;
    s.play = kRun;
    float x, y;
    GetPlayerPosition(s.holderSide, s.holder, &x, &y);
    const bool ownHalf = !InAttackingHalf(s.holderSide, x);
    // Deep means in the own half, beyond 0.65 along and within 0.6 of the middle: close to the own
    // goal. The same bounds are used for tackles and positions.
    const bool deep = ownHalf && std::fabs(x) > 0.65f && std::fabs(y) < 0.6f;
    if (SetPieceKick(lastKind) && GetTime() - s.lastKickTime < 2.0f && deep) {
        Say(104, 105);
        return;
    }
    if (!ownHalf) {
        Say(85);
        return;
    }
    if (deep) {
        Say(85, 76);
        return;
    }
    // The other side's share of the match's possession counts; with none
    // counted yet there is no share and no remark on it.
    const int home = GetMatchCounter(0), away = GetMatchCounter(1);
    const int other = s.holderSide == 1 ? home : away;
    const bool haveShare = home + away > 0;
    // Whole-number share of the side without the ball: counters 60 and 40 with side 1 holding give
    // 60, which can lead to list 125. Below 45 list 208 can come. Both need a minute past 50 and a
    // draw of 6 percent, otherwise it is list 85 as usual.
    const int share = haveShare ? 100 * other / (home + away) : 0;
    if (haveShare && GetMinute() > 50 && Chance(5) && share >= 56) {
        Say(125);
    } else if (haveShare && GetMinute() > 50 && Chance(5) && share < 45) {
        Say(208);
    } else {
        Say(85);
    }
}

void CommentaryTriggers::PositionRemark(int side, int player) {
    State& s = m_State;
    // Taken before the play is overwritten: anything but a kick before this gets list 1001 and no
    // look at the position.
    const int before = s.play;
    s.holderSide = side;
    s.holder = player;
    s.play = kPassStrike;
    if (before != kKick) {
        Say(1001);
        return;
    }
    float x, y;
    GetPlayerPosition(side, player, &x, &y);
    const bool deep = !InAttackingHalf(side, x) && std::fabs(x) > 0.65f && std::fabs(y) < 0.6f;
    if (SetPieceKick(s.lastKickKind) && GetTime() - s.lastKickTime < 2.0f && deep) {
        Say(104, 105);
        // OnRefereeIncident reads this note when the ball then goes out, and words the restart as
        // the result of a clearance. The next kick removes it.
        s.clearanceNote = 1;
    } else {
        Say(In(s.lastKickKind, {1, 21, 22, 23}) ? 89 : 87);
    }
}

// The event describes how the ball came to the striker (the way) and what he did with it (the
// strike kind). The holder and striker are updated first, since RunRemark and PositionRemark are
// given the passer but look at the holder. The way then decides whether the pass, the passer's
// figures or the new man is spoken about.
void CommentaryTriggers::OnStrike(const PlayerStrikeEvent& e) {
    State& s = m_State;
    const int way = e.previousKind;
    // A touch after the whistle (a reception's control played out) must not
    // flush the words queued for the break, as a kick or a control then does
    // not either.
    if (way == 8 || m_BetweenPeriods) return;
    Mode(1, 100.0f);
    Flush();
    s.holderSide = e.strikerSide;
    s.holder = e.strikerId;
    s.strikerSide = e.strikerSide;
    s.striker = e.strikerId;
    if (s.incidentPending || GetMinute() < 1 || IsSetPiece()) return;
    const int passer = e.previousPlayerId, passerSide = e.previousSide;
    switch (way) {
        case 0:
            if (Chance(20) && GetMinute() > 30 && InAttackingHalf(passerSide, s.kickStartX) &&
                std::fabs(s.kickStartX) > 0.3f) {
                const int assists = GetPlayerAssists(passerSide, passer);
                // Only 3 to 10 assists have a phrase, found at the count less one: 4 assists take
                // index 3.
                if (assists >= 3 && assists <= 10) Indexed(477, assists - 1);
            }
            if (e.strikeKind == 1) {
                // Without a fallback NameRemark says the name or nothing, so list remarks stored
                // by an earlier kick cannot come up here.
                s.fallback = -1;
                s.nameAfterPass = 1;
                const int before = D().GetQueue().count;
                NameRemark();
                // A longer ring is taken as the sign that the name was queued. The mark then lets
                // OnKick leave the player's next kick without words.
                if (D().GetQueue().count > before) {
                    s.strikerNamed = 1;
                    s.strikerNamedTime = GetTime();
                }
            }
            return;
        case 1:
        case 3:
            switch (e.strikeKind) {
                case 0:
                    if (s.lastKickKind == 2) PassComment();
                    return;
                case 1:
                    RunRemark(passerSide, passer);
                    return;
                case 4:
                    PositionRemark(passerSide, passer);
                    return;
                case 5:
                    s.play = kPassStrike;
                    OneOf({433, 1001});
                    return;
                case 6:
                    s.play = kPassStrike;
                    Say(1001);
                    return;
                default:
                    return;
            }
        case 2:
            // Figures need time to mean something, so they wait until after minute 30. The
            // passer's own completion of 96 or more is preferred to the team's.
            if (Chance(10) && GetMinute() > 30 && IsInMatch(passerSide, passer) != 0) {
                if (GetPlayerPassCompletion(passerSide, passer) >= 96) {
                    Say(479);
                    return;
                }
                const int team = GetTeamPassCompletion(passerSide);
                // The further the team's completion is from 50, the likelier the remark: 80 gives
                // 2 * 30 = 60, so 61 percent, and 5 is capped at 80. A negative figure means none
                // is known.
                if (team < 0 || !Chance(std::min(80, 2 * std::abs(team - 50)))) return;
                int g = -1;
                // The ranges do not overlap and have gaps. A completion of 80 takes index 3, while
                // 70 has no phrase and stays silent even after a lucky draw.
                if (team >= 56 && team <= 64) g = 0;
                if (team >= 21 && team <= 26) g = 1;
                if (team <= 10) g = 2;
                if (team >= 76 && team <= 84) g = 3;
                if (team >= 46 && team <= 54) g = 4;
                if (g >= 0) Indexed(489, g);
            }
            return;
        case 4:
            if (Chance(30) && GetMinute() > 30) {
                const int crosses = GetPlayerGoodCrosses(passerSide, passer);
                // 2 to 9 crosses are covered, starting at index 0, so 3 crosses take index 1.
                if (crosses >= 2 && crosses <= 9) Indexed(481, crosses - 2);
            }
            return;
        case 5:
            s.play = kAirPassStrike;
            if (IsInMatch(e.strikerSide, e.strikerId) != 0) Say(89);
            return;
        default:
            return;
    }
}

// Follows the ball at a player's feet. It settles who holds it, tells how a tackle ended and
// counts the holder's touches for remarks on a long spell on the ball.
void CommentaryTriggers::OnBallControl(const BallControlEvent& e) {
    State& s = m_State;
    if (m_BetweenPeriods) return;
    // Any control ends a restart, except that a penalty and a shoot-out must survive until the
    // shot or the keeper's action is judged by them.
    if (s.restart != kPenalty && s.restart != kShootout) s.restart = kNoRestart;
    // Compared before the holder is overwritten, as the touch count below restarts for a new one.
    const bool newHolder = e.playerId != s.holder || e.team != s.holderSide;
    s.holderSide = e.team;
    s.holder = e.playerId;
    if (s.incidentPending || GetMinute() < 1) return;
    Flush();
    Mode(1, 100.0f);
    if (s.play == kTackle) {
        // OnTackle stores the tackle's kind in this field, so this asks for tackles of kind 2 or
        // 4, the ones where the ball came loose.
        if (s.lastKickKind != 2 && s.lastKickKind != 4) return;
        s.touches = 0;
        s.challengers = 0;
        s.challenged = 0;
        s.holderSince = GetTime();
        // The tackler himself picking up the ball gets no words. For another player within a
        // second, list 165 says it went to the tackler's side and 167 that it did not.
        if (e.playerId != s.tackler && GetTime() - s.tackleTime < 1.0f) Say(e.team == s.tacklerSide ? 165 : 167);
        return;
    }
    if (e.controlType != 5 && e.controlType != 6) return;
    if (newHolder) s.touches = 0;
    ++s.touches;
    float x, y;
    GetPlayerPosition(e.team, e.playerId, &x, &y);
    const bool zone = std::fabs(x) > 0.65f && std::fabs(y) < 0.6f;
    const bool attacking = InAttackingHalf(e.team, x);
    // The first touch only records where the spell began; remarks start with the second.
    if (s.touches == 1) {
        s.firstTouchX = x;
        s.firstTouchY = y;
        s.attackZoneNote = attacking && zone;
        return;
    }
    if (s.challenged) {
        static const int kLists[] = {738, 739, 740, 741, 742};
        if (s.challengers >= 2) {
            // From two challengers on, each number has its list: 3 challengers give 739, and 6 or
            // more share 742. A single challenger falls through to the remarks below.
            Say(kLists[std::min(s.challengers, 6) - 2]);
            return;
        }
    }
    // What follows is meant for holders with a zero IsInMatch alone.
    if (IsInMatch(e.team, e.playerId) != 0) return;
    // The note says the spell began in front of the opponents' goal. Having left both that zone
    // and the attacking half, the holder gets list 283 once, as the note is cleared.
    if (s.attackZoneNote && !attacking && !zone) {
        Say(283);
        s.attackZoneNote = 0;
    } else if (std::fabs(x) < 0.55f && std::fabs(y) < 0.4f) {
        Say(284);
    } else if (attacking) {
        if (s.touches >= 4)
            Say(285);
        else if (zone)
            Say(286);
    }
}

// Feeds each kick to the attack tracker and sends out what it recognises as an event of its own,
// which OnAttackKindEvent is connected to. Between periods the tracker is reset so that an attack
// cannot continue over the break.
void CommentaryTriggers::WatchAttack(const BallKickedEvent& e) {
    if (m_BetweenPeriods) {
        m_Attack.Reset();
        return;
    }
    float x = 0.0f, y = 0.0f;
    ToPitchFractions(e.start.x, e.start.z, &x, &y);
    // The depth is signed: positive in the attacking half and negative in the own one. A kick at x
    // = -0.4 by the team with side value 0 passes -0.4.
    const float depth = InAttackingHalf(e.team, x) ? std::fabs(x) : -std::fabs(x);
    // Shots are kinds 11, 24 and 25; the other kinds of the set-piece list
    // are restarts.
    const bool shot = In(e.kickKind, {11, 24, 25});
    const AttackKindEvent attack = m_Attack.OnKick(e.team, shot, SetPieceKick(e.kickKind) && !shot, depth, GetTime());
    if (attack.kind == 0) return;
    platform::Tracef(platform::kTraceCommentary, "commentary: attack kind %d for side %d after %d passes\n",
                     int(attack.kind), int(attack.side), int(attack.value));
    EventManager::ms_instance.Emit(attack);
}

// Mostly leaves a note: kinds 1 to 3 become the current play, so that a goal or near miss that
// follows is worded as the end of that attack. Only kind 4 speaks, and only with a value above 20.
void CommentaryTriggers::OnAttackKind(int kind, int32_t value) {
    State& s = m_State;
    if (m_BetweenPeriods) return;
    Mode(0, 2.0f);
    Flush();
    if (s.restart == kPenalty || s.restart == kFreeKick) s.restart = kNoRestart;
    s.play = kind == 1 ? kAttack1 : kind == 2 ? kAttack2 : kind == 3 ? kAttack3 : kNone;
    if (kind == 4 && value > 20) Say(1001);
}

// The play, the kind of move and its player are recorded each time, because OnTackle comments on a
// move that is stopped. Words of its own come for a stumble in only 9 percent of the cases.
void CommentaryTriggers::OnSpecialMove(const SpecialMoveEvent& e) {
    State& s = m_State;
    if (m_BetweenPeriods) return;
    Mode(1, 100.0f);
    Flush();
    s.play = kSpecialMove;
    s.moveKind = e.kind;
    s.movePlayer = e.playerId;
    if (Chance(90) || !e.stumble) return;
    static const int kLists[] = {231, 442, 228, 236};
    if (e.kind >= 0 && e.kind <= 3) Say(kLists[e.kind]);
}

// Remarks by the kind of tackle, used by OnTackle for the outcomes that have no list of their own.
// It relies on the tackle fields being filled in already.
void CommentaryTriggers::TackleKindRemark(int kind) {
    State& s = m_State;
    switch (kind) {
        case 2:
            if (s.tackleZone == 1)
                Say(180);
            else if (GetTime() - s.holderSince < 2.0f)
                Say(457, 185);
            else
                Say(166);
            return;
        case 3:
            // OnTackle keeps the holder for kind 3. Outcome 1 reaches this point with kind 3 only
            // in language 7, since the other languages say list 194 instead.
            if (s.holder != -1 && s.tackleResult == 1)
                Say(1009);
            else if (IsInMatch(s.tacklerSide, s.tackler) == 3 && Chance(10))
                Say(2);
            return;
        case 4:
            Say(186, 164);
            return;
        case 5:
            Say(173);
            return;
        default:
            return;
    }
}

// Adds the tackler's or the team's figures in the second half, when his side is not behind and the
// opponents have at most one goal. Three of the ten equal draws look at a figure: 4 at tackles
// won, 3 at his success, 5 at the team's.
void CommentaryTriggers::TacklerRemark() {
    State& s = m_State;
    const int side = s.tacklerSide;
    if (GetMinute() < 46 || GetGoals(Other(side)) > 1 || GetLead(side) < 0) return;
    switch (Random(10)) {
        case 4: {
            // Grouped by thresholds, highest first: 9 or more won take index 2, 7 or 8 index 1, 5
            // or 6 index 0.
            const int won = GetPlayerTacklesWon(side, s.tackler);
            if (won >= 9)
                Indexed(480, 2);
            else if (won >= 7)
                Indexed(480, 1);
            else if (won >= 5)
                Indexed(480, 0);
            return;
        }
        case 3:
            if (GetPlayerTackleSuccess(side, s.tackler) >= 93 && GetPlayerTacklesWon(side, s.tackler) >= 7) Say(994);
            return;
        case 5: {
            const int success = GetTackleSuccess(side);
            if (success >= 46 && success <= 54) Indexed(490, 1);
            if (success >= 74 && success <= 76) Indexed(490, 2);
            if (success >= 78 && success <= 81) Indexed(490, 3);
            return;
        }
        default:
            return;
    }
}

// Records the tackle first, because later events such as controls, injuries and fouls are
// explained by it. Words follow only when the victim was the holder and both players stand close
// together. It must not run while a goal is being announced, as its Flush would drop the goal
// remark.
void CommentaryTriggers::OnTackle(const TackleEvent& e) {
    State& s = m_State;
    if (m_Goal) return;
    Mode(1, 100.0f);
    Flush();
    if (s.incidentPending || GetMinute() < 1) return;
    s.tackleResult = e.outcome;
    // The last kick's field now holds the tackle's kind, which OnBallControl reads to tell whether
    // the ball came loose.
    s.lastKickKind = e.kind;
    s.tackler = e.playerId;
    s.tacklerSide = e.side;
    s.tackleTime = GetTime();
    s.tackleZone = 0;
    const int before = s.play;
    s.previousPlay = before;
    s.play = kTackle;
    // A tackle on someone else than the holder is kept in the state but not spoken about.
    if (e.victimId != s.holder) return;
    float tx, ty, vx, vy;
    GetPlayerPosition(e.side, e.playerId, &tx, &ty);
    GetPlayerPosition(Other(e.side), e.victimId, &vx, &vy);
    // More than 0.2 apart on either axis is too far for a tackle to be described as one.
    if (std::fabs(tx - vx) > 0.2f || std::fabs(ty - vy) > 0.2f) return;
    // Zones exist only in the tackler's own half. With side value 0, (-0.7, 0.2) is zone 1, (-0.5,
    // 0.2) zone 2, and (-0.2, 0.2) stays 0. OnRefereeIncident uses the zone again to word a foul.
    if (!InAttackingHalf(e.side, tx)) {
        if (std::fabs(tx) > 0.65f && std::fabs(ty) < 0.6f)
            s.tackleZone = 1;
        else if (std::fabs(tx) > 0.3f)
            s.tackleZone = 2;
    }
    if (e.kind == 3 || e.kind == 5) {
        // A challenger counts again only when he differs from the last one: A, A, B makes two.
        // OnBallControl turns the number into a remark on the holder's run.
        if (e.playerId != s.lastChallenger) ++s.challengers;
        s.lastChallenger = e.playerId;
        s.challenged = 1;
    } else {
        // Other kinds take the ball off the holder, so nobody holds it until the next control or
        // strike. This follows the victim test above, which still needed him.
        s.holder = -1;
        s.holderSide = -1;
    }
    // A challenge right after a special move by the same player belongs to the move. With 31
    // percent it gets the list for that move, and in no case a tackle remark.
    if (before == kSpecialMove && (e.kind == 3 || e.kind == 5) && e.victimId == s.movePlayer) {
        if (Chance(30)) {
            if (s.moveKind == 2) Say(230);
            if (s.moveKind == 1) Say(239);
            if (s.moveKind == 3) Say(234);
        }
        return;
    }
    switch (e.outcome) {
        case 1:
            if (GetLanguage() == 7 || !In(e.kind, {2, 3, 5}))
                TackleKindRemark(e.kind);
            else
                Say(e.kind == 2 ? 193 : 194);
            break;
        case 2:
            if (e.kind == 4)
                Say(200);
            else
                TackleKindRemark(e.kind);
            break;
        case 3:
        case 4:
            TackleKindRemark(e.kind);
            break;
        case 5:
            if (e.kind == 2 || e.kind == 4) {
                // For outcome 5 the waiting time is shortened to two seconds, as the remark is of
                // no use once play has moved on.
                Mode(0, 2.0f);
                Say(e.kind == 2 ? 461 : 104);
            }
            break;
        default:
            break;
    }
    if (IsInMatch(e.side, e.playerId) != 0) TacklerRemark();
}

// Speaks only when the injury follows a tackle. Whether the tackler or the other player is hurt
// picks the lists, and the tackle's result sharpens them.
void CommentaryTriggers::OnInjury(const SquadChangeEvent& e) {
    State& s = m_State;
    if (e.flag == 0) return;
    Mode(0, 5.0f);
    Flush();
    if (s.play != kTackle) return;
    const bool tackler = e.playerId == s.tackler;
    switch (s.tackleResult) {
        case 1:
            if (tackler)
                OneOf({439, 191});
            else
                OneOf({439, 172, 192});
            return;
        case 2:
            if (tackler)
                OneOf({205, 191});
            else
                OneOf({206, 172, 192});
            return;
        default:
            Say(tackler ? 191 : 172);
            return;
    }
}

// ---- Decisions ----

bool CommentaryTriggers::SeasonCardsRemark() {
    if (Random(10) != 4 || GetGameMode() == 4 || GetGameMode() == 1) return false;
    const int cards = GetSeasonCards(m_State.incidentSide, m_State.incidentPlayer);
    if (In(GetCompetitionId(), {14, 20, 21, 79})) {
        // In these competitions only certain counts have a phrase, elsewhere 1 to 10 do. Five
        // cards take index 1 of list 488 here and index 4 of list 487 otherwise; six cards say
        // nothing here.
        const int index = cards == 1 ? 0 : cards == 5 ? 1 : cards == 10 ? 2 : cards == 20 ? 3 : cards > 20 ? 4 : -1;
        if (index < 0) return false;
        Indexed(488, index);
        return true;
    }
    if (cards < 1 || cards > 10) return false;
    Indexed(487, cards - 1);
    return true;
}

void CommentaryTriggers::CardRemark() {
    if (!SeasonCardsRemark()) Say(314, -1, 1);
}

void CommentaryTriggers::FoulRemark() {
    if (!SeasonCardsRemark()) OneOf({460, 314});
}

void CommentaryTriggers::PenaltyRemark(int list) {
    // Now and then the penalty is the awarded side's, by its name.
    const int index = TeamIndexIn(325, Other(m_State.incidentSide));
    if (index >= 0 && Chance(30))
        Indexed(325, index);
    else
        Say(list);
}

// Keeps a remark for OnCutscene to say, since the outcome of a decision should not be told before
// it is shown. A list of -1 means nothing is kept.
void CommentaryTriggers::Later(int list, int alternative) {
    m_State.afterCutscene = list;
    m_State.afterCutsceneAlternative = alternative;
}

// Works in two stages. The outcome first sets the restart, the play and whether the incident is
// still open; then the cause, together with the outcome, chooses what to say now and what to keep
// for the cut-scene. While an incident is open, kicks, strikes, controls, tackles and keeper
// actions stay silent.
void CommentaryTriggers::OnRefereeIncident(const RefereeIncidentEvent& e) {
    State& s = m_State;
    if (m_Goal) return;
    Mode(0, 100.0f);
    // A new decision replaces the one before it, including a remark of that one still waiting for
    // its cut-scene.
    s.incidentPending = 0;
    Later(-1, -1);
    Flush();
    const int kind = e.outcome, sub = e.cause;
    // Every outcome but 0 and 1 stops play, so nobody holds the ball any more.
    if (kind != 0 && kind != 1) {
        s.holder = -1;
        s.holderSide = -1;
    } else {
        Mode(1, 100.0f);
    }
    const int before = s.play;
    s.previousPlay = before;
    s.play = kIncident;
    s.incidentSide = e.side;
    s.incidentPending = 1;
    s.incidentPlayer = e.mainPlayer;
    // The penalty flag comes before the outcome, which may at the same time say 4 or 5 and is
    // needed again below.
    if (e.flag) {
        s.restart = kPenalty;
    } else if (kind == 0 || kind == 1) {
        s.restart = kNoRestart;
        s.play = kRestartPlay;
        s.incidentPending = 0;
    } else if (kind == 6) {
        s.restart = kCornerKick;
        s.incidentPending = 0;
    } else if (kind == 7) {
        s.restart = kThrow;
    } else if (kind == 8) {
        s.restart = kGoalKickRestart;
        s.play = kGoalKick;
    } else if (kind >= 2 && kind <= 5) {
        s.restart = kFreeKick;
    }
    if (kind == 9) {
        Say(462);
        return;
    }
    const bool penalty = s.restart == kPenalty;
    switch (sub) {
        case 0: {
            Mode(0, 2.0f);
            if (s.outcomeSixNote) {
                if (kind == 6) Say(114, 726);
                if (kind == 7) Say(727, 726);
                if (kind == 8) Say(726);
                return;
            }
            // PositionRemark left this note for a ball played away from deep in the own half;
            // corner, throw and goal kick then each have a list for it.
            if (s.clearanceNote) {
                if (kind == 6) Say(106);
                if (kind == 7) Say(108);
                if (kind == 8) Say(107);
                return;
            }
            const int sideList = e.side == 0 ? 513 : 512;
            if (before == kKick && kind == 7) {
                OneOf({sideList, 15, 334});
                s.play = kThrowIn;
                return;
            }
            if (before == kKick && kind == 8) {
                // A near miss has already told why there is a goal kick, so OnShot's note
                // suppresses this remark once and is cleared.
                if (!s.goalKickNote) Say(84, 15);
                s.goalKickNote = 0;
                return;
            }
            // Within a second of a tackle the throw is put down to the tackle, not to the last
            // kick.
            if (before == kTackle && kind == 7 && GetTime() - s.tackleTime < 1.0f) {
                if (s.tackleResult != 2)
                    Say(184);
                else
                    OneOf({733, 199, 184});
                return;
            }
            if (kind == 7) {
                OneOf({sideList, 15, 334});
            } else if (kind == 6) {
                if (before == kSave) {
                    Say(260);
                } else {
                    const int count = GetSideCounter(Other(e.side));
                    // The other side's counter names the number of the corner: 3 gives 515 + 3 =
                    // 518, while 0 and anything above 5 fall back to 521.
                    OneOf({e.side == 0 ? 515 : 514, count >= 1 && count <= 5 ? 515 + count : 521, 83});
                }
                s.play = kCorner;
            } else if (kind == 8) {
                if (!s.goalKickNote) OneOf({e.side == 0 ? 548 : 547, 333});
                s.goalKickNote = 0;
            }
            return;
        }
        case 1: {
            // Nothing is kept for a cut-scene here, so play may be commented again at once.
            s.incidentPending = 0;
            if (kind == 0) {
                Say(317);
                return;
            }
            s.play = kOffside;
            const int r = Random(3);
            const int team = GetOffsides(e.side), own = GetPlayerOffsides(e.side, e.mainPlayer);
            // Totals of 2 to 10 have a phrase, starting at index 0: a fourth offside takes index
            // 2. A draw of 1 with another total ends in the plain list 318.
            if (r == 1 && team >= 2 && team <= 10) {
                Indexed(478, team - 2);
            } else if (r == 2 && own > 0) {
                if (own == 1) return;
                if (own == 3) Say(817);
                else if (own == 4) Say(820);
                else if (own == 5 || own == 6) Say(819, 818);
                else if (own >= 7 && own <= 9) Say(818);
                else if (own == 10) Say(821, 818);
                else Say(816);
            } else {
                Say(318);
            }
            return;
        }
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
            break;
        default:
            return;
    }
    if (sub == 3 && IsInMatch(e.side, e.mainPlayer) == 0) Say(299);
    if (penalty) {
        if (sub == 4 || sub == 5) Later(-1, -1);
        const int remark = sub == 2 ? 324 : sub == 6 ? 326 : 327;
        PenaltyRemark(remark);
        if (kind == 4 || kind == 5) {
            static const int kLater[7][2] = {{0, 0}, {0, 0}, {354, 432}, {0, 0}, {169, 170}, {212, 213}, {463, 316}};
            // On a penalty the outcome's remark is said right away instead of being kept. The row
            // is the cause and the column the outcome: cause 4 gives 169 for outcome 4 and 170 for
            // outcome 5.
            if (sub != 3) Say(kLater[sub][kind == 4 ? 0 : 1]);
        }
        // Cause 3 goes on to the switch, which queues its card remark and what to say after the
        // cut-scene.
        if (sub != 3) return;
    }
    // Play goes on with outcome 1, so one remark is enough. For cause 4 the zone noted by the last
    // tackle makes it more precise.
    if (kind == 1) {
        if (sub == 4 && s.tackleZone == 1)
            Say(182);
        else if (sub == 4 && s.tackleZone == 2)
            Say(175);
        else
            Say(336);
        return;
    }
    // Cause and outcome form one number, so cause 4 with outcome 3 is case 43. Outcome 9 has
    // returned above, so the digits do not run into each other.
    switch (sub * 10 + kind) {
        case 22:
            Say(323, 493);
            Say(355);
            return;
        case 23:
            CardRemark();
            Later(972, -1);
            Say(355);
            return;
        case 24:
            CardRemark();
            Later(354, -1);
            Say(355);
            return;
        case 25:
            CardRemark();
            Later(312, -1);
            Say(355);
            return;
        case 32:
            Say(319, 313);
            s.incidentPending = 0;
            return;
        case 33:
            CardRemark();
            Later(320, 972);
            return;
        case 34:
            CardRemark();
            Later(321, -1);
            return;
        case 35:
            CardRemark();
            Later(322, 312);
            return;
        case 42:
            s.incidentPending = 0;
            // The free kick is put down to the team that gets it when the list has its name;
            // otherwise the zone and the play before the whistle decide.
            if (const int index = TeamIndexIn(335, Other(e.side)); index >= 0)
                Indexed(335, index);
            else if (s.tackleZone == 2)
                Say(176);
            else if (s.previousPlay == kTackle)
                Say(187);
            else
                Say(460);
            Say(s.tackleResult == 1 ? 195 : s.tackleResult == 2 ? 201 : e.side == 1 ? 543 : 544);
            return;
        case 43:
            FoulRemark();
            // The place of the tackle counts before its result. Zone 0 with result 2 keeps list
            // 202 and zone 2 keeps 177 whatever the result, both with 188 as the alternative.
            Later(s.tackleZone == 2 ? 177 : s.tackleResult == 1 ? 196 : s.tackleResult == 2 ? 202 : 168, 188);
            return;
        case 44:
            FoulRemark();
            Later(s.tackleZone == 2 ? 178 : s.tackleResult == 1 ? 197 : s.tackleResult == 2 ? 203 : 169, 189);
            return;
        case 45:
            FoulRemark();
            if (s.tackleZone == 2 || s.tackleResult == 1 || s.tackleResult == 2)
                Later(s.tackleZone == 2 ? 179 : s.tackleResult == 1 ? 198 : 204, 312);
            else
                Later(170, 190);
            return;
        case 52:
            Say(187, 460);
            s.incidentPending = 0;
            return;
        case 53:
            FoulRemark();
            Later(188, 972);
            return;
        case 54:
            FoulRemark();
            Later(212, 312);
            return;
        case 55:
            FoulRemark();
            Later(213, 312);
            return;
        case 60:
        case 62:
            Say(88);
            s.incidentPending = 0;
            return;
        case 63:
            CardRemark();
            Later(315, 1008);
            return;
        case 64:
            CardRemark();
            Later(463, -1);
            return;
        case 65:
            CardRemark();
            Later(316, 312);
            return;
        default:
            // Other combinations have nothing to wait for and are closed at once, except cause 3,
            // which stays open until the cut-scene.
            if (sub != 3) s.incidentPending = 0;
            if (sub == 2) Say(355);
            return;
    }
}

// ---- Shots and goals ----

int CommentaryTriggers::GoalTimeList(int minute) {
    if (minute < 23) return 138;
    if (minute < 46) return 139;
    if (minute < 70) return 140;
    if (minute < 91) return 141;
    if (minute <= 105) return 142;
    if (minute <= 120) return 143;
    return -1;
}

// Describes how the goal came about from the play before it, so OnShot must have moved the play
// into previousPlay first.
void CommentaryTriggers::KickKindRemark(const ShotEvent& e) {
    const State& s = m_State;
    switch (s.previousPlay) {
        case kPassStrike:
            Say(81, 272);
            return;
        case kSave:
            Say(273);
            return;
        case kKick: {
            const int kind = s.lastKickKind;
            if (!SetPieceKick(kind)) return;
            // The distance factor is doubled for these kinds before it is compared. With kind 17,
            // 0.15 becomes 0.3 and falls in the third band: list 957 for a value over 22, else
            // 131, with 103 as the alternative. List 590 then follows for the kind itself.
            const float x = e.distanceFactor * (In(kind, {17, 18, 19, 24, 25}) ? 2.0f : 1.0f), t = e.value;
            const int extra = kind == 17 ? 590 : kind == 18 ? 594 : kind == 19 ? 593 : kind == 24 ? 592 : -1;
            if (x <= 0.1f)
                Say(130);
            else if (x <= 0.24f)
                t > 22.0f ? Say(957, 131) : Say(82, 131);
            else if (x <= 0.4f)
                t > 22.0f ? Say(957, 103) : Say(131, 103);
            else
                Say(103, 132);
            Say(extra);
            return;
        }
        default:
            return;
    }
}

// Remarks on the scorer's tally and on what the goal does to the score. Both figures are read
// before the goal is counted, hence the added one: a side trailing by one has a lead of -1, which
// becomes 0, an equaliser.
void CommentaryTriggers::ScorerGoalCount() {
    State& s = m_State;
    const int scorer = s.striker, side = s.strikerSide;
    const int goals = GetPlayerGoals(side, scorer) + 1;  // counted after this event
    const bool noticeOne = IsNoticeKindOne(scorer);
    // After the addition 0 means level, 1 that the side has just gone ahead and -1 that it is
    // still one behind.
    const int lead = GetLead(side) + 1, minute = GetMinute();
    switch (goals) {
        case 1:
            if (noticeOne) {
                // For a player with that notice, the first goal is set against the score and the
                // clock, then followed by the list for the time of the goal.
                if (lead >= 4)
                    Say(149, 137);
                else if (minute > 89 && lead == 0)
                    Say(144, 137);
                else if (minute > 89 && lead == -1)
                    Say(145, 137);
                else if (minute > 89 && lead <= -3)
                    Say(147, 148);
                Say(GoalTimeList(minute), 137);
            } else if (IsBackFromInjury(scorer)) {
                Say(150);
            }
            break;
        case 2:
            if (noticeOne)
                Say(552, 162);
            else if (Chance(20))
                Say(162);
            break;
        case 3:
            Say(151);
            break;
        case 4:
        case 5:
            Say(537, 538);
            break;
        case 6:
            Say(152);
            break;
        case 7:
            Say(539, 163);
            break;
        case 8:
            Say(540, 163);
            break;
        case 9:
            Say(153);
            break;
        case 10:
            Say(541, 163);
            break;
        case 12:
            Say(154);
            break;
        default:
            // Counts of 11 and of 13 upwards have no case of their own and share list 163.
            if (goals >= 11) Say(163);
            break;
    }
    if (lead == 0) {
        // The first time a side draws level is only noted; from the second time on list 159 can
        // say it has happened again.
        if (s.levelGoal[side & 1])
            Say(159, 536);
        else
            s.levelGoal[side & 1] = 1;
    } else if (lead == 1) {
        Say(495, 947);
        Indexed(160, TeamIndexIn(160, side));
    } else if (lead == -1) {
        Say(496, 949);
        Indexed(161, TeamIndexIn(161, side));
    }
}

void CommentaryTriggers::ScorerRemarks(const ShotEvent& e, bool afterPenalty) {
    State& s = m_State;
    if (Chance(10) && GetGameMode() != 1 && GetGameMode() != 4) {
        const int season = GetSeasonGoals(s.strikerSide, s.striker);
        // Goals before this match, those already counted in it and the present one: 4, 1 and 1
        // make 6, index 5. A negative season figure means it is unknown and rules the remark out.
        const int n = season + GetPlayerGoals(s.strikerSide, s.striker) + 1;
        const int c = GetCompetitionId();
        const bool cup = (c >= 8 && c <= 13) || (c >= 16 && c <= 18) || (c >= 54 && c <= 61) ||
                         (c >= 100 && c <= 105) || (c >= 110 && c <= 112) ||
                         In(c, {25, 29, 33, 37, 41, 42, 45, 49, 50, 65, 69, 73, 76, 77, 81, 86, 90, 123, 126, 129,
                                132, 137, 140, 145, 150});
        if (season >= 0) {
            // Cup competitions have phrases for 1 to 20 goals. The others have 1 to 60, with the
            // hundredth placed right behind them at index 60.
            if (cup && n >= 1 && n <= 20) Indexed(428, n - 1);
            if (!cup && n >= 1 && n <= 60) Indexed(429, n - 1);
            if (!cup && n == 100) Indexed(429, 60);
        }
    }
    // After a penalty the way the ball went in needs no description.
    if (!afterPenalty) KickKindRemark(e);
    if (e.distanceFactor > 0.24f && e.shotKind >= 0 && e.shotKind <= 2 && !IsKeeperOffLine(Other(s.strikerSide)))
        Say(133 + e.shotKind);
    ScorerGoalCount();
}

// Used for scorers with a zero IsInMatch. The tests run from the special cases to the general:
// minute 88 with the score now level gives 292, minute 85 at three behind gives 295, and a lead of
// four or more in minute 50 gives 296.
void CommentaryTriggers::GoalRemark() {
    const State& s = m_State;
    const int minute = GetMinute(), lead = GetLead(s.strikerSide) + 1;
    if (minute < 10)
        Say(291, 297);
    else if (minute > 87 && (lead == 0 || lead == -1))
        Say(lead == 0 ? 292 : 293);
    else if (minute > 80 && lead <= -3)
        Say(295);
    else if (lead < 4)
        Say(297, 121);
    else
        Say(296);
}

// Words a miss by the attack that led to it if there is one, then by height, then by width. The
// shooter's class only varies the lists within a branch.
void CommentaryTriggers::NearMissRemark(const ShotEvent& e, int shooterClass) {
    const State& s = m_State;
    float w = 0.0f, unused = 0.0f;
    // Only the width converts to a pitch fraction, through the second coordinate; the height stays
    // in the event's own unit.
    ToPitchFractions(0.0f, e.wideBy, &unused, &w);
    const float u = e.overBy, c = e.angleFactor;
    const float x = e.distanceFactor * (In(e.shotKind, {3, 6, 7, 8}) ? 2.0f : 1.0f);
    // Class 1, 2 and 0 say the first, second and third column.
    auto by = [&](int one, int two, int zero) { return shooterClass == 1 ? one : shooterClass == 2 ? two : zero; };
    if (s.previousPlay == kAttack2) {
        Say(504, by(-1, 581, 577));
    } else if (s.previousPlay == kAttack3) {
        Say(109, by(-1, 581, 577));
    } else if (s.previousPlay == kAttack1) {
        // A ball clearly over is settled here: 0.8 over with a distance of 0.4 gives list 992,
        // while at a distance of 0.7 it goes to the next branch with list 110.
        Say(505);
    } else if ((u > 0.6f && x < 0.6f) || u > 1.5f) {
        Say(992);
    } else if (u > 0.0f) {
        Say(110, by(111, 581, 577));
    } else if (w > 0.2f && c < 0.9f) {
        if (shooterClass == 1) OneOf({265, 112, 277});
        if (shooterClass == 2) OneOf({584, 265, 112, 277});
        if (shooterClass == 0) OneOf({582, 265, 112, 277});
    } else if ((w > 0.1f && c < 0.7f) || (w > 0.04f && c < 0.3f && x < 0.6f)) {
        // With the ball not over, a width of 0.15 and an angle factor of 0.5 end here. At an angle
        // factor of 0.8 the same width matches neither this nor the wider case, and the last
        // branches decide.
        if (shooterClass == 1) OneOf({265, 112, 277});
        if (shooterClass == 2) OneOf({265, 112, 277, 584});
        if (shooterClass == 0) OneOf({265, 112, 582});
    } else if ((w > 0.04f && c < 0.7f) || x < 0.06f) {
        if (shooterClass == 1) Say(110);
        OneOf({111, shooterClass == 0 ? 577 : 581});
    } else {
        if (shooterClass == 1) Say(110);
        OneOf({110, shooterClass == 0 ? 577 : 581});
    }
}

// Takes the shot's outcome, moves the current play into previousPlay where the remark needs it,
// and queues the words. Requests may wait long here, because goals and misses stay worth telling.
void CommentaryTriggers::OnShot(const ShotEvent& e) {
    State& s = m_State;
    Mode(0, 100.0f);
    Flush();
    s.lateEqualiser = 0;
    const int side = e.side == 1 ? 1 : 0;
    switch (e.outcome) {
        case 9: {
            // Holds back tackles and decisions, whose Flush would empty the ring, until the next
            // kick or cut-scene clears it.
            m_Goal = 1;
            s.previousPlay = s.play;
            s.play = kGoal;
            s.striker = e.playerId;
            s.strikerSide = side;
            if (s.restart == kShootout) {
                // The shoot-out score does not include this goal yet, so it is added for the
                // scoring side before asking whether the shoot-out is over.
                const int h = GetShootoutGoals(0) + (side == 0), a = GetShootoutGoals(1) + (side == 1);
                if (IsShootoutDecided(h, a))
                    Say(GetRoundPhase() == 10 && GetGameMode() != 1 ? 811 : 309, GetRoundPhase() == 10 && GetGameMode() != 1 ? 309 : -1);
                else
                    Say(124, 328);
                break;
            }
            const bool afterPenalty = s.restart == kPenalty;
            if (afterPenalty) {
                Say(328, e.flag == 1 ? -1 : 823);
            } else if (s.restart == kAwaitedKick) {
                // Still awaited means that no other kick or control came between the free kick and
                // the goal.
                Say(123, 121);
                s.restart = kNoRestart;
            } else if (IsInMatch(side, e.playerId) == 0) {
                GoalRemark();
                KickKindRemark(e);
                ScorerGoalCount();
                // Left here on purpose of the order: GoalRemark has already spoken, and
                // ScorerRemarks would repeat the same two calls.
                break;
            } else if (GetMinute() >= 86 && GetLead(side) + 1 == 0) {
                // The note is for the result's remark; the goal itself is
                // still announced (a first goal that levels the score says
                // nothing after this, so the equaliser went unheard).
                s.lateEqualiser = 1;
                Say(292, 121);
            } else if (s.previousPlay == kAttack3) {
                Say(509);
            } else if (s.previousPlay == kAttack2) {
                Say(508);
            } else if (s.previousPlay == kKick && s.lastKickKind == 11 &&
                       std::fabs(s.kickEndX - s.kickStartX) > 0.1f) {
                OneOf({121, 1007});
            } else {
                Say(121);
            }
            ScorerRemarks(e, afterPenalty);
            break;
        }
        case 1:
            // An own goal is a goal like any other to the triggers: the goal
            // flag keeps the goal's own decision (and the touches in the net)
            // from flushing the remark before it is heard.
            m_Goal = 1;
            s.previousPlay = s.play;
            s.play = kGoal;
            D().Silence();
            Say(127);
            break;
        case 2:
            s.holderSide = side;
            s.holder = e.playerId;
            if (IsInMatch(side, e.playerId) == 0)
                Say(294);
            else if (IsNoticeKindOne(e.playerId))
                Say(146, 137);
            else
                Say(121);
            // EndOfMatch reads this value and says list 400 instead of one of its usual openings.
            s.halfSummary = 3;
            break;
        case 3: {
            if (s.incidentPending) break;
            s.previousPlay = s.play;
            s.play = kNearMiss;
            // OnRefereeIncident then leaves out its goal-kick remark, as the miss has been
            // described.
            s.goalKickNote = 1;
            s.striker = e.playerId;
            s.strikerSide = side;
            const bool shootout = s.restart == kShootout;
            // A miss adds no goal, so the score is tested as it stands, unlike for the goal above.
            if (shootout && IsShootoutDecided(GetShootoutGoals(0), GetShootoutGoals(1))) {
                Say(596);
                Say(310);
            } else if (shootout || s.restart == kPenalty) {
                if (e.overBy > 0.0f && e.wideBy == 0.0f)
                    OneOf({826, 277});
                else
                    Say(277);
            } else {
                NearMissRemark(e, Commentary::GetAgeClass(side, e.playerId));
            }
            break;
        }
        case 8:
            Say(597);
            break;
        case 10:
            if (s.play == kAttack2) Say(504);
            if (s.play == kAttack3) Say(109);
            s.play = kNone;
            break;
        default:
            break;
    }
    // The restart has served its purpose once a shot is judged. Penalty and shoot-out stay,
    // because what follows the shot is still worded by them.
    if (s.restart != kPenalty && s.restart != kShootout) s.restart = kNoRestart;
}

// ---- Phases of the match ----

void CommentaryTriggers::CompetitionRemark() {
    const int c = GetCompetitionId(), phase = GetRoundPhase();
    if (GetGameMode() == 1 || GetGameMode() == 4) {
        Say(300);
        return;
    }
    auto byPhase = [&](int p9, int p10, int p22, int p23, int other) {
        Say(phase == 9 ? p9 : phase == 10 ? p10 : phase == 22 ? p22 : phase == 23 ? p23 : other);
    };
    if (In(c, {0, 1, 2, 4, 6, 20, 21, 23, 26, 27, 30, 31, 34, 35, 38, 39, 43, 46, 47, 51, 52, 63, 64, 66, 68, 70,
               74, 77, 85, 87, 89, 91, 121, 124, 127, 130, 131, 133, 138, 139, 141, 143})) {
        Say(746, 300);
    } else if (In(c, {8, 10, 11, 25, 29, 33, 37, 41, 45, 49, 50, 54, 57, 58, 65, 69, 73, 81, 86, 90, 123, 126, 129,
                      132, 137, 140, 145, 150})) {
        byPhase(806, 807, 808, 805, 745);
    } else if (c == 75) {
        Say(phase == 23 ? 804 : 759);
    } else if (c == 9) {
        Say(755);
    } else if (c == 13) {
        byPhase(793, 794, 795, 792, 756);
    } else if (c == 14) {
        byPhase(764, 765, 766, 748, 300);
    } else if (c == 16) {
        byPhase(761, 762, 763, 760, 747);
    } else if (c == 17) {
        if (GetGameVersion() != 9) byPhase(780, 781, 782, 779, 752);
    } else if (c == 18) {
        byPhase(768, 769, 770, 767, 749);
    } else if (c == 56) {
        byPhase(772, 773, 774, 771, 750);
    } else if (c == 59) {
        byPhase(776, 777, 778, 775, 751);
    } else if (c == 60) {
        if (GetRoundType() == 2)
            Say(790);
        else
            byPhase(788, 789, 790, 787, 754);
    } else if (c == 61) {
        byPhase(784, 785, 786, 783, 753);
    } else if (c == 76) {
        byPhase(801, 802, 803, 800, 758);
    } else if (c == 112) {
        byPhase(797, 798, 799, 758, 757);
    } else {
        Say(300);
    }
}

// Returns true only when it has queued the closing sentence for a final, and EndOfMatch then
// leaves out its usual one. Competition 9 says its list but returns false, so there the usual
// ending follows as well.
bool CommentaryTriggers::FinalsRemark() {
    if (GetGameMode() == 1 || GetGameMode() == 4 || !IsDecidingFinal()) return false;
    // A level score is no result to celebrate, unless the rules lead to extra time or a replay is
    // involved.
    if (Level() && !ExtraTimeRule(GetGameEndRule()) && !IsReplayNeeded()) return false;
    const int c = GetCompetitionId();
    if (In(c, {12, 42, 55, 81})) return false;
    if (c == 9) {
        Say(859);
        return false;
    }
    int list = 406;
    if (In(c, {8, 25, 29, 33, 37, 41, 45, 49, 50, 54, 65, 69, 86, 90, 123, 126, 129, 132, 137, 140})) list = 854;
    static const int kLists[][2] = {{13, 858}, {14, 857}, {16, 856}, {18, 855}, {56, 864}, {57, 865}, {58, 866},
                                    {60, 867}, {61, 861}, {76, 862}, {79, 860}, {112, 868}};
    // A row of the table overrides the general list chosen above: competition 14 ends with 857.
    for (const auto& row : kLists)
        if (row[0] == c) list = row[1];
    if (c == 17) list = GetGameVersion() == 9 ? 406 : 863;
    // The two requests form one sentence, so the director keeps them together.
    D().StartSentence();
    Say(list);
    Say(853);
    D().EndSentences();
    return true;
}

void CommentaryTriggers::ResultRemark() {
    const int m = GetGoals(0) - GetGoals(1), size = std::abs(m);
    // A single match, or a deciding one, is judged by its own score; the aggregate only matters in
    // the rest of the function.
    if (!IsTwoLegged() || GetGameMode() == 1 || IsDecidingFinal()) {
        if (m == 0) return;
        if (size == 1 && m_State.lateEqualiser) {
            Say(401);
        } else if (size >= 4) {
            Say(399);
        } else {
            const bool both = GetGoals(0) > 0 && GetGoals(1) > 0;
            // The list follows from the margin and from whether both sides scored: 2-1 gives 395 +
            // 1 = 396, 3-1 gives 398 and 3-0 gives 397. Margins of four or more were taken before.
            Say((size == 1 ? 395 : 397) + (both ? 1 : 0), 394);
        }
        return;
    }
    const int a = GetAggregate(0), b = GetAggregate(1);
    // The second leg is worded by the aggregate. When the day's winner is behind overall, a second
    // list about that contrast joins the choice.
    if (GetRoundType() == 2) {
        if (m < 0 && a < b) Say(844);
        else if (m >= 0 && a > b) Say(845);
        else if (m == 0 && a < b) Say(844);
        else if (m > 0 && a < b) OneOf({844, 393});
        else if (m < 0 && a > b) OneOf({845, 393});
        else if (a == b && a - GetGoals(0) != GetGoals(1)) Say(842);
        return;
    }
    // In the first leg a large margin is remarked on before the result itself. Side 0 winning by
    // one or two gets no remark.
    if (size >= 4) Say(851);
    if (m == 0)
        Say(850);
    else if (m >= 3)
        Say(849);
    else if (m < 0)
        OneOf({848, 849});
}

// Queues the whole farewell at once, in speaking order: opening, winners by name, the final's
// sentence, the result, the score and the closing words. The opening depends on halfSummary, which
// OnMatchPhase and OnShot set as the match goes on.
void CommentaryTriggers::EndOfMatch() {
    State& s = m_State;
    Mode(0, 100.0f);
    switch (s.halfSummary) {
        case 0:
            OneOf({303, 809});
            break;
        case 1:
            OneOf({307, 809});
            break;
        case 2:
            break;
        case 3:
            Say(400);
            break;
        default:
            Say(809);
            break;
    }
    // Now and then the winners by name.
    if (const int leader = Leader(); leader >= 0 && Chance(20))
        if (const int index = TeamIndexIn(411, leader); index >= 0) Indexed(411, index);
    const bool finals = FinalsRemark();
    // After a shoot-out the match score would mislead, so result and score are told only when
    // neither side has shoot-out goals.
    if (GetShootoutGoals(0) == 0 && GetShootoutGoals(1) == 0) {
        ResultRemark();
        // The spoken score needs both team names. If one is lacking, SayScore gives it in another
        // way instead of leaving a gap in the sentence.
        if (IsTeamNameSpeakable(0, 0) && IsTeamNameSpeakable(1, 0)) {
            D().StartSentence();
            Say(814);
            D().SayTeamName(0, 0);
            Indexed(522, GetGoals(0));
            D().SayTeamName(1, 0);
            Indexed(523, GetGoals(1));
            D().EndSentences();
        } else {
            SayScore(true);
        }
    }
    if (!finals) {
        D().StartSentence();
        Say(408);
        if (Chance(50) && IsLongIntroLanguage()) {
            const int margin = std::abs(GetGoals(0) - GetGoals(1));
            // A margin of 5 or more can bring list 492 and one below 3 list 985; 3 and 4 leave
            // only 984.
            if (margin >= 5)
                OneOf({492, 984});
            else if (margin < 3)
                OneOf({985, 984});
            else
                Say(984);
        }
        D().EndSentences();
    }
}

// Follows the periods of the match. Besides the words it sets the flags that silence the other
// handlers in the breaks and the notes EndOfMatch needs, so those are set even in phases where
// nothing is said.
void CommentaryTriggers::OnMatchPhase(const MatchPhaseEvent& e) {
    State& s = m_State;
    // True during the breaks and reset by every other phase, so the next period's start opens the
    // handlers again.
    m_BetweenPeriods = In(e.kind, {1, 3, 5, 7, 13});
    m_Attack.Reset();
    Mode(0, 100.0f);
    s.incidentPending = 0;
    const int rule = GetGameEndRule();
    switch (e.kind) {
        case 0:
            Mode(0, 2.0f);
            D().ResetQueue();
            // Set again because the mode and delay are part of the queue that has just been reset.
            Mode(0, 2.0f);
            s.extraTimeNote = ExtraTimeRule(rule);
            CompetitionRemark();
            return;
        case 1: {
            s.incidentPending = 1;
            Say(301);
            if (GetWeather() == 2) Say(968);
            if (const int leader = Leader(); leader >= 0 && GetCrowdExcitement(leader) >= 10.0f) Say(360);
            const int goals = GetGoals(0) + GetGoals(1);
            // No goals give 437, one to four 440, five or more 447.
            Say(goals == 0 ? 437 : goals > 4 ? 447 : 440);
            if (IsTeamNameSpeakable(0, 0) && IsTeamNameSpeakable(1, 0)) {
                D().StartSentence();
                Say(813);
                D().SayTeamName(0, 0);
                Indexed(522, GetGoals(0));
                D().SayTeamName(1, 0);
                Indexed(523, 80 - GetGoals(1));
                D().EndSentences();
            } else {
                SayScore(false);
            }
            return;
        }
        case 2: {
            Flush();
            // Everything that applies is collected and one of it drawn. With the score level and a
            // rule other than 1 the collection is empty, and the plain list 302 is said.
            std::vector<int> lists;
            if (GetLead(0) > 0) lists.push_back(448);
            if (GetLead(1) > 0) lists.push_back(451);
            if (rule == 1) lists.push_back(969);
            if (lists.empty())
                Say(302);
            else
                D().SayOneOf(static_cast<int>(lists.size()), lists.data());
            return;
        }
        case 3:
            if (Level()) {
                // With the score level, the rule for ending the match decides what is announced to
                // come next. The tests share no rule, so at most one list is queued.
                if (rule == 2) Say(102);
                if (rule == 3 || rule == 4 || rule == 9) Say(455);
                if (rule >= 5 && rule <= 8) Say(304);
                if (rule == 10 || rule == 11) Say(576);
            } else if (rule < 2 || rule > 11) {
                if (const int leader = Leader(); leader >= 0 && GetCrowdExcitement(leader) >= 10.0f) Say(361);
            }
            s.halfSummary = 0;
            return;
        case 4:
        case 5:
            if (ExtraTimeRule(rule) && Level())
                Say(971, 305);
            else
                Say(305);
            return;
        case 6:
            Mode(0, 2.0f);
            if (ExtraTimeRule(rule) && Level())
                Say(970, 306);
            else
                Say(306);
            return;
        case 7:
            // Level with the note from the start of the match means it goes on; otherwise this was
            // the end, and EndOfMatch opens with 307 or 809.
            if (Level() && s.extraTimeNote)
                Say(308, 980);
            else
                s.halfSummary = 1;
            return;
        case 8:
            Say(rule == 6 || rule == 8 ? 308 : 102, rule == 6 || rule == 8 ? 102 : -1);
            // Controls, shots and keeper actions leave this value alone, so the following kicks
            // are all treated as part of the shoot-out.
            s.restart = kShootout;
            return;
        case 9:
            s.halfSummary = 2;
            s.incidentPending = 1;
            return;
        case 14:
            EndOfMatch();
            return;
        default:
            return;
    }
}

// ---- Cut-scenes ----

bool CommentaryTriggers::Occasion() {
    const int mode = GetGameMode();
    if (mode == 4) return false;
    if (mode == 1) {
        if (Chance(30)) Say(929);
        return false;
    }
    const int c = GetCompetitionId(), phase = GetRoundPhase();
    auto half = [&] { return Random(2) == (c == 58 ? 1 : 0); };
    switch (c) {
        case 9:
            Say(909);
            return true;
        case 13: {
            const int type = GetRoundType();
            if (type != 1 && type != 2) return true;
            if (type == 1) Say(phase == 3 ? 901 : phase == 10 ? 905 : 900);
            // The aggregate difference picks the wording for competition 13: a difference of 3
            // gives 904, or 907 in phase 10, and anything from -2 to 2 counts as close.
            const int d = GetAggregate(0) - GetAggregate(1);
            if (phase == 10)
                Say(d > 2 ? 907 : d < -2 ? 908 : 906);
            else if (d > 2 || d < -2)
                Say(d > 2 ? 904 : 903);
            else
                OneOf({902, 899});
            return true;
        }
        case 14:
        case 16:
        case 58:
        case 61: {
            const int final = c == 14 ? 896 : c == 16 ? 898 : c == 58 ? 916 : 892;
            if (phase == 10) {
                Say(final);
                return true;
            }
            if (!half()) return false;
            Say(c == 14 ? 895 : c == 16 ? 897 : c == 58 ? 915 : 891);
            return true;
        }
        case 17:
            if (GetGameVersion() == 9 || (phase != 10 && phase != 23)) return false;
            Say(phase == 10 ? 911 : 910);
            return true;
        case 20:
            Say(926);
            return true;
        case 21:
            Say(927);
            return true;
        case 56:
        case 57:
        case 59:
        case 60: {
            static const int kLists[][3] = {{56, 912, 979}, {57, 914, 913}, {59, 920, 919}, {60, 918, 917}};
            for (const auto& row : kLists)
                if (row[0] == c && (phase == 10 || phase == 23)) {
                    Say(phase == 10 ? row[1] : row[2]);
                    // Competition 59 says its phrase but returns false, so no team names are added
                    // to it.
                    return c != 59;
                }
            return false;
        }
        case 76:
            if (Random(5) == 1) Say(987);
            return false;
        case 79:
            if (phase != 10) return false;
            Say(894);
            return true;
        default:
            return false;
    }
}

// Queues the opening in speaking order: place, occasion with the teams, weather, crowd and, with
// exactly one human team, its season. It relies on OnCutscene having silenced what went before.
void CommentaryTriggers::Introduction() {
    const int mode = GetGameMode(), c = GetCompetitionId(), phase = GetRoundPhase();
    bool weather = true;
    if (mode == 4) {
        Say(928);
    } else if (c == 79 && phase != 10 && Chance(50)) {
        Say(893);
    } else if (c == 18 && phase == 10) {
        Say(890);
    } else {
        switch (GetStadiumId()) {
            case 1: Say(870); break;
            case 2: Say(871); break;
            case 3: Say(876); break;
            case 5: Say(875); break;
            case 6: Say(872); break;
            case 7: Say(878); break;
            // Stadium 8 is the one for which the weather is left out.
            case 8: Say(873); weather = false; break;
            case 9: Say(886, 884); break;
            case 10: Say(885, 884); break;
            case 11: Say(877); break;
            case 12:
            case 14: Say(887, 884); break;
            case 13: Say(413); break;
            case 15: Say(883); break;
            case 17: Say(880); break;
            case 18: Say(950); break;
            case 19: Say(882); break;
            case 20: GetLegNumber() == 2 ? Say(976, 879) : Say(879); break;
            case 22: Say(884); break;
            default: Say(888); break;
        }
    }
    D().StartSentence();
    if (Occasion()) {
        // The teams end the sentence only when both have the needed name form, which differs
        // between the first and the second team. Otherwise a general list completes it.
        if (IsTeamNameSpeakable(0, 2) && IsTeamNameSpeakable(1, 2) && c != 20) {
            D().SayTeamName(0, 2);
            D().SayTeamName(1, 3);
        } else if (c == 20 || c == 21) {
            Say(c == 20 ? 926 : 927, 991);
        } else {
            Say(991);
        }
    }
    D().EndSentences();
    if (weather) {
        const bool night = GetTimeOfDay() == 1;
        switch (GetWeather()) {
            case 0:
                // Weather 0 is worth a word only by day.
                if (!night) OneOf({1004, 417});
                break;
            case 1:
                Say(420);
                break;
            case 2:
                if (night)
                    OneOf({1005, 418});
                else
                    OneOf({262, 418});
                break;
            case 3:
                if (night)
                    OneOf({1006, 419});
                else
                    Say(419);
                break;
            case 4:
                Say(416);
                break;
            default:
                break;
        }
    }
    CrowdRemark();
    if (GetHumanTeamCount() == 1) SeasonContext();
}

// Places the human team in its season, from the stage and its place in the table. The round phase
// then adds a remark of its own for phases 8, 9 and 4, whatever the stage said.
void CommentaryTriggers::SeasonContext() {
    const int band = GetTableBand();
    switch (GetSeasonStage()) {
        case 1:
            Say(350);
            break;
        case 2:
            if (band == 1)
                Say(IsHumanTeamPlaying() ? 551 : 353);
            else if (band == 3)
                Say(IsHumanTeamPlaying() ? 961 : 962);
            break;
        case 3: {
            const int side = GetHumanTeamSide();
            // Binds the human team's side, so the tests differ only in result and kind. They are
            // ordered from the most particular to the most general, and the first that holds is
            // the one said.
            auto f = [side](int result, int kind) { return GetOutcomeFlag(result, kind, side); };
            if (f(2, 1) && !f(1, 1))
                Say(967);
            else if (f(1, 1) && !f(0, 1))
                Say(966);
            else if (f(2, 0))
                Say(829);
            else if (f(2, 1))
                Say(830);
            else if (band == 1)
                Say(f(0, 2) ? 838 : f(0, 3) ? 837 : 831);
            else if (band == 2)
                Say(832);
            else if (band == 3) {
                if (IsHumanTeamPlaying() && GetHumanTeamSide() == 0) Say(834);
            } else
                Say(833);
            break;
        }
        default:
            break;
    }
    switch (GetRoundPhase()) {
        case 8: Say(937); break;
        case 9: Say(936); break;
        case 4: Say(939); break;
        default: break;
    }
}

void CommentaryTriggers::CrowdRemark() {
    const bool longIntro = IsLongIntroLanguage();
    bool said = false;
    if (!longIntro || Chance(50)) {
        const int fill = GetCrowdFill();
        // Very full and nearly empty grounds are remarked on, 50 to 180 is ordinary. A negative
        // fill matches neither and counts as unknown.
        if (fill >= 181) {
            Say(421);
            said = true;
        } else if (fill >= 0 && fill <= 49) {
            Say(422);
            said = true;
        }
    }
    // Languages with the long introduction go on to compare the teams when the crowd gave nothing
    // to say; the others stop here.
    if (said || !longIntro) return;
    D().StartSentence();
    Say(414);
    const int home = GetTeamRating(0), away = GetTeamRating(1);
    const int gap = home > away ? home - away : away - home;
    // One half of the draws looks at the level of both teams, the other at the gap. Ratings 90 and
    // 85 give 580 or, with a gap of 5, 579; 90 and 70 give 491 either way.
    if (CommentaryDirector::IntRand(2) == 1)
        Say(home < 81 || away < 81 ? 491 : 580);
    else
        Say(gap < 15 ? 579 : gap < 51 ? 491 : 542);
    D().EndSentences();
}

void CommentaryTriggers::OnCutscene(const CutsceneEvent& e) {
    State& s = m_State;
    // By the time of a cut-scene the goal remark has had its chance, so other events may flush the
    // ring again. This happens for kind 2 as well, which otherwise does nothing.
    m_Goal = 0;
    if (e.kind == 2) return;
    Flush();
    switch (e.kind) {
        case 1:
            // Nothing left over from before may run into the introduction, not even a phrase half
            // spoken.
            D().Silence();
            Mode(0, 100.0f);
            Introduction();
            return;
        case 7:
            if (IsPenaltyShootOut()) {
                if (IsSetPiece())
                    ShootoutTakerRemark();
                else
                    Say(456);
                return;
            }
            [[fallthrough]];
        case 3:
        case 6:
            // The decision has now been shown, so the kept remark is said. Clearing both the flag
            // and the list below keeps it from coming again and lets play be commented once more.
            if (s.incidentPending && s.afterCutscene != -1) Say(s.afterCutscene, s.afterCutsceneAlternative);
            s.incidentPending = 0;
            Later(-1, -1);
            return;
        default:
            return;
    }
}

// Gathers what is notable about the kick to come and says one of it; the shirt number or a general
// remark serves when there is nothing. A taker who is both captain and penalty taker enters list
// 289 twice, which makes it likelier.
void CommentaryTriggers::ShootoutTakerRemark() {
    const int side = GetShootoutKickingSide();
    const int taker = ChooseShootoutTaker(side);
    std::vector<int> candidates;
    if (taker >= 0 && taker == GetCaptain(side)) candidates.push_back(289);
    if (taker >= 0 && taker == GetPenaltyTaker(side)) candidates.push_back(289);
    const int home = GetShootoutGoals(0), away = GetShootoutGoals(1);
    // First asks whether scoring would end the shoot-out, then whether missing would: a miss
    // leaves the score as it is, so the second test uses it unchanged.
    if (IsShootoutDecided(home + (side == 0), away + (side == 1)))
        candidates.push_back(459);
    else if (IsShootoutDecided(home, away))
        candidates.push_back(511);
    if (!candidates.empty()) {
        D().SayOneOf(static_cast<int>(candidates.size()), candidates.data());
        return;
    }
    const int number = GetShirtNumber(side, taker);
    // Numbers 2 to 11 have a phrase at the number less one. It is tried for certain in round 0 and
    // with 51 percent later.
    if (number >= 2 && number <= 11 && (GetShootoutRound() == 0 || Chance(50)))
        Indexed(279, number - 1);
    else
        Say(456);
}

// ---- Substitutions and the ball's outcome ----

void CommentaryTriggers::OnSubstitution(const SubstitutionEvent&) {
    State& s = m_State;
    Mode(0, 100.0f);
    Flush();
    // Read and cleared before the empty case returns, so any first call uses the note up.
    const bool first = s.firstSubstitution != 0;
    s.firstSubstitution = 0;
    const int home = GetPendingSubstitutionCount(0), away = GetPendingSubstitutionCount(1);
    // The side with more changes waiting is described; with equal numbers it is side 1.
    const int side = home > away ? 0 : 1;
    const int count = side == 0 ? home : away;
    const int lead = GetLead(side), minute = GetMinute();
    if (count == 0) return;
    if (count == 2) {
        Say(553);
        return;
    }
    // Late in the match or with a clear lead, three changes are not treated as one event, and the
    // first of them is described instead.
    if (count == 3 && minute < 80 && lead < 2) {
        Say(554);
        return;
    }
    int off = 0, on = 0;
    GetFirstSubstitution(side, &off, &on);
    if (IsInjured(side, off)) {
        Say(minute < 23 ? 840 : minute < 46 ? 841 : 383, minute < 46 ? 383 : -1);
        return;
    }
    const int r = Random(10);
    const int offNumber = GetShirtNumber(side, off), onNumber = GetShirtNumber(side, on);
    // The draw gives 0 to 8 with 0 twice as likely: 30 percent try the number going off and 20
    // percent the one coming on. A number outside 1 to 20 passes on to the next test.
    if (r < 2 && offNumber >= 1 && offNumber <= 20) {
        Indexed(374, offNumber - 1);
        return;
    }
    if (r < 4 && onNumber >= 1 && onNumber <= 20) {
        Indexed(375, onNumber - 1);
        return;
    }
    if (r < 7) {
        const bool level = lead == 0;
        int list = -1;
        // Each stretch of the match has its list, some only when the score fits: minute 80 at
        // level or behind gives 387, but in the lead no list, and the positions decide.
        if (minute > 105 && level) list = 389;
        else if (minute >= 91 && minute <= 105 && level) list = 388;
        else if (minute >= 71 && minute <= 90 && lead <= 0) list = 387;
        else if (minute >= 46 && minute <= 70) list = 386;
        else if (minute >= 23 && minute <= 45) list = 385;
        else if (minute <= 22 && first) list = 384;
        if (list != -1) {
            Say(list);
            return;
        }
    }
    // The last resort compares the positions of both players. The same class is a straight swap,
    // classes 1 and 3 exchanged mean a change of approach, and in the lead the latter direction
    // has its own list.
    const int a = GetPositionClass(side, off), b = GetPositionClass(side, on);
    if (IsSubstituted(side, off)) Say(376);
    else if (a == 0) Say(556);
    else if (a == b) Say(a == 3 ? 953 : a == 1 ? 952 : 379);
    else if (a == 1 && b == 3) Say(378);
    else if (a == 3 && b == 1) Say(lead > 0 ? 960 : 377);
    else Say(380);
}

// Returns false when the draw withholds the remark, so the caller can say something else. From 25
// metres list 252 comes with 51 percent, from 45 list 251 with 71; from 60 on it is said without a
// draw.
bool CommentaryTriggers::DistanceRemark(int distance) {
    if (distance < 30) {
        if (!Chance(50)) return false;
        Say(252);
    } else if (distance < 60) {
        if (!Chance(70)) return false;
        Say(251);
    } else if (distance < 90) {
        Say(250);
    } else {
        Say(249);
    }
    return true;
}

// Adds the keeper's count of saves when his side is not behind. Two draws must succeed: with 5
// saves the second holds with 51 percent, so about one time in four overall, and it rises to 81
// percent from 8 saves on.
void CommentaryTriggers::KeeperRemark(int side, int keeper) {
    if (!Chance(50) || GetLead(side) < 0) return;
    const int saves = GetPlayerShotsSaved(side, keeper);
    if (!Chance(std::min(80, 10 * saves))) return;
    const int against = GetGoals(Other(side));
    if (against == 1) {
        // With one goal conceded, 6 saves take index 2. Counts without a phrase, such as 3, give
        // -1 and stay silent.
        const int index = saves == 2 ? 0 : saves >= 5 && saves <= 7 ? 2 : saves == 8 ? 3 : saves == 9 ? 4
                          : saves >= 10 && saves <= 12 ? 5 : -1;
        if (index >= 0) Indexed(943, index);
    } else if (against == 0) {
        // Two saves are worth telling only in the first ten minutes, when the goal has been kept
        // clear.
        const int index = saves == 2 && GetMinute() < 10 ? 0 : saves == 3 || saves == 4 ? 1
                          : saves >= 6 && saves <= 8 ? 2 : saves == 9 || saves == 10 ? 3
                          : saves == 11 || saves == 12 ? 4 : -1;
        if (index >= 0) Indexed(476, index);
    }
}

// Comments on the keeper's action. The play and restart are replaced early, so their old values
// are saved first: they tell whether this belongs to a goal, a penalty or a shoot-out, which are
// settled before the ordinary remarks.
void CommentaryTriggers::OnBallOutcome(const KeeperActionEvent& e) {
    State& s = m_State;
    if (s.incidentPending) return;
    Mode(0, 4.0f);
    const int before = s.play;
    s.play = kBallOutcome;
    s.lastKickKind = e.kind;
    const bool shootout = s.restart == kShootout;
    // The keeper touching the ball after a goal must not flush the goal remark. In a shoot-out
    // each kick stands alone, so it is let through.
    if (before == kGoal && !shootout) return;
    if (shootout) {
        Say(263);
        // The kick was kept out, so the score as it stands shows whether that ended the shoot-out.
        if (IsShootoutDecided(GetShootoutGoals(0), GetShootoutGoals(1))) Say(310);
        return;
    }
    const int restart = s.restart;
    s.restart = kNoRestart;
    Flush();
    // The event's value is the distance (whole metres); its first two flag
    // bytes are the two flags read here.
    const int distance = e.value;
    const bool first = e.reserved0 != 0, second = e.reserved1 != 0;
    if (restart == kPenalty) {
        Say(distance > 0 ? 249 : 277);
        return;
    }
    switch (e.kind) {
        case 0:
        case 9:
            // List 253 is preferred in half the cases, but only when it still has a phrase free;
            // otherwise the distance is tried, and 253 is the last resort.
            if (Chance(50) && D().IsListAvailable(253)) {
                Say(253);
            } else if (!DistanceRemark(distance)) {
                Say(253);
            }
            break;
        case 1:
            Say(274);
            break;
        case 2:
            // In 79 percent of the cases the distance is all that is tried, and if it declines
            // nothing is said. The flags count only in the rest.
            if (!Chance(20)) {
                if (DistanceRemark(distance)) break;
            } else if (first) {
                Say(259);
            } else if (second) {
                // Nothing is said here, but the play lets a corner or goal that follows be put
                // down to this save.
                s.play = kSave;
            } else {
                Say(254);
            }
            break;
        case 3:
            s.play = kSave;
            Say(s.lastKickKind == 12 ? 261 : 255);
            break;
        case 5:
            Say(first || second ? 105 : 257);
            break;
        case 7:
            if (first || second) {
                // Above a speed of 22 list 258 can come, with 21 percent. Otherwise the speed
                // takes the place of the distance, and 15 divides lists 250 and 251.
                if (Chance(20) && e.ballSpeed > 22.0f)
                    Say(258);
                else if (e.ballSpeed > 15.0f)
                    Say(250);
                else
                    Say(251);
            } else if (e.ballSpeed > 15.0f) {
                Say(105);
            }
            break;
        default:
            break;
    }
    KeeperRemark(e.team, e.playerId);
}
