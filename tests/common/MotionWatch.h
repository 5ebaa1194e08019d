#pragma once
// What the motion unit alone does to the players of a harness match, frame
// by frame, as a watcher of the pitch would judge it: the longest step a
// player takes in one frame against his top speed, and the sharpest turn a
// standing or walking player makes in one frame against the motion unit's
// turn limit. The AI's own placements (kick-offs, set pieces) happen before
// the motion unit's part of the frame, and the one-off motions that carry
// them turn the placed player to his new facing: neither is counted.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ai/framework/AiGame.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "anim/motion/AnimationSelection.h"
#include "anim/motion/MotionTemplates.h"
#include "anim/motion/MotionTrack.h"
#include "anim/motion/MotionVector.h"
#include "anim/motion/SelectTemplate.h"
#include "tests/common/MatchHarness.h"

namespace test {

class MotionWatch : public MatchHarness::MotionObserver {
public:
    // Below this speed (m/s) a player stands or walks.
    static constexpr float kWalkingSpeed = 2.0f;
    // A turn held to the limit reads a rounding step over it.
    static constexpr float kTurnRounding = 1e-4f;
    static constexpr int kSides = 2, kPlayers = 11;
    // The turns over the limit listed by Print.
    static constexpr size_t kListedTurns = 16;

    // The worst frame of one figure and what played then.
    struct Worst {
        float value = 0.0f;  // the jump over the top speed's frame, or the turn (rad)
        float metres = 0.0f;
        int frame = -1;
        int side = -1, player = -1;
        int32_t planType = -1;
        std::string clip;
        // The motion a cross-fade was leaving then ("" outside a fade).
        std::string from;
    };

    MotionWatch(MatchHarness& match, float secondsPerFrame) : m_match(match), m_dt(secondsPerFrame) {
        match.SetMotionObserver(this);
    }
    ~MotionWatch() override { m_match.SetMotionObserver(nullptr); }
    MotionWatch(const MotionWatch&) = delete;
    MotionWatch& operator=(const MotionWatch&) = delete;

    void BeforeMotion() override {
        ForEachPlayer([&](int side, int i, Ai::Player& p) {
            const MotionUnit::SMotionRecord& r = *p.GetMotionRecord();
            Seen& s = m_before[side][i];
            s.valid = Read(r, s);
        });
    }

    void AfterMotion() override {
        ForEachPlayer([&](int side, int i, Ai::Player& p) {
            const Seen& before = m_before[side][i];
            Seen after;
            const Seen seen = m_seen[side][i];
            after.valid = Read(*p.GetMotionRecord(), after);
            m_seen[side][i] = after;
            if (!before.valid || !Read(*p.GetMotionRecord(), after) || p.GetPlanType() == kPlacementPlan) return;
            const float metres = std::hypot(after.x - before.x, after.y - before.y);
            const float top = p.GetMaxSpeed() * m_dt;
            const bool tackling = p.GetPlanType() == kTacklePlan;
            if (top > 0.0f) {
                Note(m_jump, metres / top, metres, side, i, p);
                if (tackling) Note(m_tackleJump, metres / top, metres, side, i, p);
            }
            ++m_playerFrames;
            if (tackling) ++m_tackleFrames;
            if (before.speed < kWalkingSpeed && after.speed < kWalkingSpeed) {
                // The AI may turn him between frames (his record's facing)
                // while his running motion plays on its own way: the turn the
                // motion unit made is the smaller of the turns from where the
                // AI put him and from where he was last seen.
                float turn = std::fabs(MotionUnit::WrapAngle(after.facing - before.facing));
                if (seen.valid) turn = std::min(turn, std::fabs(MotionUnit::WrapAngle(after.facing - seen.facing)));
                Note(m_turn, turn, metres, side, i, p);
                if (turn > TurnLimit() + kTurnRounding) {
                    ++m_sharpTurns;
                    if (m_sharp.size() < kListedTurns) {
                        Worst w;
                        Note(w, turn, metres, side, i, p);
                        m_sharp.push_back(w);
                    }
                }
            }
        });
        ++m_frame;
    }

    // The motion unit's turn limit in one frame (radians).
    float TurnLimit() const { return MotionUnit::CMotionTrack::kTurnRate * m_dt; }
    const Worst& WorstJump() const { return m_jump; }
    const Worst& WorstTackleJump() const { return m_tackleJump; }
    const Worst& WorstTurn() const { return m_turn; }
    int Frames() const { return m_frame; }
    long PlayerFrames() const { return m_playerFrames; }
    long TackleFrames() const { return m_tackleFrames; }
    long SharpTurns() const { return m_sharpTurns; }

    void Print(const char* label) const {
        std::printf("%s: %d frames, %ld player-frames (%ld in tackles); worst step %.2f of the top speed's frame "
                    "(%.3f m, frame %d, plan type %d, %s), in a tackle %.2f (%.3f m, %s); worst turn standing or "
                    "walking %.3f rad against the limit %.3f (frame %d, %s), %ld frames over it\n",
                    label, m_frame, m_playerFrames, m_tackleFrames, m_jump.value, m_jump.metres, m_jump.frame,
                    m_jump.planType, m_jump.clip.c_str(), m_tackleJump.value, m_tackleJump.metres,
                    m_tackleJump.clip.c_str(), m_turn.value, TurnLimit(), m_turn.frame, m_turn.clip.c_str(),
                    m_sharpTurns);
        for (const Worst& w : m_sharp)
            std::printf("%s: turn %.3f rad at frame %d, side %d player %d, plan type %d, %s%s%s\n", label, w.value,
                        w.frame, w.side, w.player, w.planType, w.clip.c_str(), w.from.empty() ? "" : " fading from ",
                        w.from.c_str());
    }

private:
    // The tackle plans' type, and the one-off motions' (placements).
    static constexpr int32_t kTacklePlan = 11, kPlacementPlan = 8;

    struct Seen {
        bool valid = false;
        float x = 0.0f, y = 0.0f, facing = 0.0f, speed = 0.0f;
    };

    static bool Read(const MotionUnit::SMotionRecord& r, Seen& out) {
        MotionUnit::MotionVector p = r.position, f = r.facing, v = r.velocity;
        p.Resolve(), f.Resolve(), v.Resolve();
        if (!p.HasXY() || !f.HasPolar()) return false;
        out.x = p.x, out.y = p.y, out.facing = f.angle;
        out.speed = v.HasPolar() ? v.length : 0.0f;
        return true;
    }

    template <typename F>
    void ForEachPlayer(F f) {
        Ai::Game& game = m_match.GameRef();
        for (int side = 0; side < kSides; ++side) {
            Ai::Team* team = game.GetTeam(side);
            for (int i = 0; team != nullptr && i < team->GetPlayerCount() && i < kPlayers; ++i)
                if (Ai::Player* p = team->GetPlayer(i)) f(side, i, *p);
        }
    }

    void Note(Worst& w, float value, float metres, int side, int i, Ai::Player& p) {
        if (!(value > w.value)) return;
        w.value = value, w.metres = metres, w.frame = m_frame, w.side = side, w.player = i;
        w.planType = p.GetPlanType();
        const MotionUnit::CMotionTrack* track = p.GetMotionTrack();
        const MotionUnit::CSelectAnim* s = track != nullptr ? track->GetSelection() : nullptr;
        const MotionUnit::CSelectTemplate* e = s != nullptr ? s->GetEntry() : nullptr;
        const char* name = e != nullptr && e->motionTemplate != nullptr ? e->motionTemplate->name : nullptr;
        w.clip = name != nullptr ? name : "-";
        w.from.clear();
        if (s != nullptr && s->IsCrossFading() && s->fade.previous->GetEntry() != nullptr &&
            s->fade.previous->GetEntry()->motionTemplate != nullptr &&
            s->fade.previous->GetEntry()->motionTemplate->name != nullptr)
            w.from = s->fade.previous->GetEntry()->motionTemplate->name;
    }

    MatchHarness& m_match;
    float m_dt;
    Seen m_before[kSides][kPlayers];
    // Each player as the last frame left him.
    Seen m_seen[kSides][kPlayers];
    Worst m_jump, m_tackleJump, m_turn;
    std::vector<Worst> m_sharp;
    int m_frame = 0;
    long m_playerFrames = 0, m_tackleFrames = 0, m_sharpTurns = 0;
};

}  // namespace test
