/*
 * Keeps per-side counts of ball play during a match and prints them together with the pass and
 * shot tallies. Update polls the ball each frame for changes of holder and for possession, while
 * tricks, header duels and dribbles arrive from outside, by event or direct call. Events reach the
 * object only between its constructor and destructor, which connect and disconnect the handlers.
 * Update also watches for a ball nobody touches in normal play and logs such a spell once.
 */
#include "ai/framework/MatchBallStats.h"

#include "ai/ballplay/BallPlayEvents.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/Character.h"
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/MatchEvents.h"
#include "ai/framework/MatchPoints.h"
#include "ai/framework/PassTally.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerAction.h"
#include "ai/framework/PlayerRole.h"
#include "ai/framework/ShotTally.h"
#include "core/EventManager.h"
#include "platform/Print.h"
#include "platform/Trace.h"

namespace Ai {

MatchBallStats* MatchBallStats::m_pInstance = nullptr;

void MatchBallStats::Create() {
    // Deleting the old instance first disconnects its handlers, so events are not counted twice,
    // and the new one starts with zeroed counters.
    Destroy();
    m_pInstance = new MatchBallStats;
}

void MatchBallStats::Destroy() {
    delete m_pInstance;
    m_pInstance = nullptr;
}

MatchBallStats::MatchBallStats() {
    EventManager& events = EventManager::ms_instance;
    events.Connect(this, &MatchBallStats::OnSpecialMove);
    events.Connect(this, &MatchBallStats::OnBallControl);
}

MatchBallStats::~MatchBallStats() {
    EventManager& events = EventManager::ms_instance;
    events.Disconnect(this, &MatchBallStats::OnSpecialMove);
    events.Disconnect(this, &MatchBallStats::OnBallControl);
}

void MatchBallStats::Update() {
    Game* game = Game::m_pInstance;
    if (!game) return;
    const Ball& ball = game->GetBall();
    const Character* holder = ball.GetHolder();
    // The last holder is cleared whenever the ball is loose, but the last side is kept. Side 0
    // passes, the ball has no holder and m_lastSide stays 0; a player of side 1 then takes it and
    // side 1 gets one loose ball. While he keeps it the holder is unchanged, so nothing more is
    // counted.
    if (holder && holder != m_pLastHolder) {
        const int32_t side = holder->GetTeamIndex();
        if ((side == 0 || side == 1) && m_lastSide >= 0 && side != m_lastSide) ++m_sides[side].looseBalls;
        m_pLastHolder = holder;
    }
    // Who had the ball last, for the next change: its holder, else the
    // player who played it (a pass, a kick-off, a throw-in).
    const Character* last = holder ? holder : ball.GetLastPlayedBy();
    // Must come after the comparison above, which needs the side from before this frame. A team
    // index other than 0 or 1 leaves the old side standing.
    if (last && (last->GetTeamIndex() == 0 || last->GetTeamIndex() == 1)) m_lastSide = last->GetTeamIndex();
    if (!holder) m_pLastHolder = nullptr;
    // Holder changes are followed in any state, but possession and the still-ball timer only in
    // normal play. The negative start makes the next normal-play frame begin a fresh spell.
    if (game->GetStateId() != CLASS_GSNORMALPLAY) {
        m_stillSince = -1.0f;
        return;
    }
    const int32_t side = game->GetLastControllingSide();
    if (side == 0 || side == 1) ++m_sides[side].possessionFrames;
    NoteStillBall(ball);
}

void MatchBallStats::NoteStillBall(const Ball& ball) {
    const float now = GetAiTime();
    // A spell starts afresh when none is running, when somebody holds the ball, or when it was
    // released after the spell began. Moving the start to now keeps that same release from
    // restarting it again in the next frame.
    if (m_stillSince < 0.0f || ball.GetHolder() || ball.GetReleaseTime() > m_stillSince) {
        m_stillSince = now;
        m_stillReported = false;
        return;
    }
    // With kStillSpell at 30, a spell begun at 100 s is reported in the first frame at or after
    // 130 s; the flag then blocks further reports until a restart clears it.
    if (m_stillReported || now - m_stillSince < kStillSpell) return;
    // Nobody has played the ball for longer than any ball in play lies
    // loose: the match has stalled, and its possession counts the stall.
    m_stillReported = true;
    ++m_stillSpells;
    const BallVec p = ball.GetPhysics().GetPosition();
    platform::Printf("AI: ball untouched in play for %.0f s at (%.1f, %.1f)\n", double(kStillSpell), double(p.x),
                     double(p.z));
    const Character* second = ball.GetSecondHolder();
    // The cast is made only after the class test, and the steps below cope with a null, which the
    // trace shows as -1 or none.
    const Player* dribbler = second && second->IsA(CLASS_PLAYER) ? static_cast<const Player*>(second) : nullptr;
    const PlayerRole* role = dribbler ? dribbler->GetCurrentRole() : nullptr;
    const PlayerAction* action = dribbler ? dribbler->GetCurrentAction() : nullptr;
    platform::Tracef(platform::kTraceReceptions,
                     "AI: the still ball: possession state %d, release kind %d, second holder %d (role %s, action %s)\n",
                     int(ball.GetPossessionState()), int(ball.GetReleaseKind()),
                     second ? int(second->GetPlayerId()) : -1, role ? role->GetClassRecord().GetName() : "none",
                     action ? action->GetClassRecord().GetName() : "none");
}

void MatchBallStats::NoteDribble(int32_t side) {
    if (side == 0 || side == 1) ++m_sides[side].dribbles;
}

void MatchBallStats::OnSpecialMove(const SpecialMoveEvent& e) {
    if (e.side != 0 && e.side != 1) return;
    // Any kind but 4 lands in tricks, and the stumble flag plays no part in the choice.
    if (e.kind == 4)
        ++m_sides[e.side].knockAheads;
    else
        ++m_sides[e.side].tricks;
}

void MatchBallStats::OnBallControl(const BallControlEvent& e) {
    constexpr int32_t kHead = 2;
    if ((e.team != 0 && e.team != 1) || e.controlType != kHead) return;
    // 1 - team names the other side: a header by team 0 asks for side 1's receiver.
    if (GameServices::BallPlay().GetReceiver(1 - e.team)) ++m_sides[e.team].headerDuels;
}

void MatchBallStats::Print(const PassTally& passes, const ShotTally& shots) const {
    const int32_t total = m_sides[0].possessionFrames + m_sides[1].possessionFrames;
    for (int32_t side = 0; side < 2; ++side) {
        int32_t tried = 0, completed = 0, intercepted = 0;
        for (int32_t row = 0; row < PassTally::kRows; ++row) {
            tried += passes.Get(side, row, PassTally::kTried);
            completed += passes.Get(side, row, PassTally::kCompleted);
            intercepted += passes.Get(side, row, PassTally::kIntercepted);
        }
        const int32_t crosses = passes.Get(side, PassTally::RowFor(CLASS_PACROSS), PassTally::kTried);
        const int32_t clearances = passes.Get(side, PassTally::RowFor(CLASS_PADEFENSIVECLEARANCE), PassTally::kTried);
        const Side& s = m_sides[side];
        // The tackles as the match points count them: every foul the tackle
        // sent to the referee, also those he judged no foul; the match
        // report's fouls are the ones he called. Passes count every ball
        // struck as a pass, cross or clearance, where the report counts the
        // passes and crosses whose end it saw.
        int32_t tackles = 0, won = 0, fouls = 0;
        // Without a match-points object the three tackle figures print as 0.
        if (MatchPoints* points = MatchPoints::m_pInstance) {
            const uint16_t* counters = points->GetTackleCounters(side);
            tackles = counters[MatchPoints::kTackleAttempts];
            fouls = counters[MatchPoints::kTackleFouls];
            won = points->GetTacklesWon(side);
        }
        // Possession is a share of both sides' frames: 5400 against 3600 gives 60.0 and 40.0. When
        // no frame has been counted the total is 0, and the test avoids dividing by it.
        platform::Printf(
            "AI: match stats side %d: passes tried %d, completed %d, intercepted %d; crosses %d; clearances %d; "
            "shots %d (goals %d, saved %d, wide %d, blocked %d); dribbles %d; tricks %d; knock-aheads %d; "
            "loose balls won %d; header duels won %d; possession %.1f %%; tackles tried %d, won %d, sent to the referee %d\n",
            int(side), int(tried), int(completed), int(intercepted), int(crosses), int(clearances),
            int(shots.Get(side, ShotTally::kTaken)), int(shots.Get(side, ShotTally::kGoal)),
            int(shots.Get(side, ShotTally::kSaved)), int(shots.Get(side, ShotTally::kWide)),
            int(shots.Get(side, ShotTally::kBlocked)), int(s.dribbles), int(s.tricks), int(s.knockAheads),
            int(s.looseBalls), int(s.headerDuels), total > 0 ? 100.0 * s.possessionFrames / total : 0.0,
            int(tackles), int(won), int(fouls));
    }
}

}  // namespace Ai
