// football-motion: the motion sandbox. Makes characters on the sample disc's
// animations, plays them from a script through their motion tracks (states
// queued one after another, each cross-faded in from what plays) and prints
// per frame or per second where they are, what they play and what happened.
//   football-motion SCRIPT [disc directory]   (default: build/disc)
// Script statements: see MotionScript.h. At the end each character's frames
// are checked against the clips' own root paths, evaluated apart on the
// disc's player skeleton: while one clip plays, the character turns as its
// root turns and moves as its root moves, turned to the way he faces (more
// than 1 mm or 0.5 degrees off in a frame fails the run); while clips
// cross-fade he turns no faster than the fastest of them (a heading snapped
// to another clip's start fails it).
// A keeper's catch and throw are checked on the clip's own pose (the player
// skeleton on the disc): the ball between the hands at the catch's contact
// frame, the release on time and the hands moving towards the target.
#include <algorithm>
#include <cmath>
#include <map>
#include <cstdio>
#include <deque>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "anim/layer/AnimPack.h"
#include "anim/layer/AnimPackFormat.h"
#include "anim/layer/FrameCard.h"
#include "anim/layer/QuatAnimationCard.h"
#include "anim/layer/AnimationLayer.h"
#include "anim/motion/AnimParams.h"
#include "anim/motion/AnimationRequest.h"
#include "anim/motion/AnimationSelection.h"
#include "anim/motion/MotionDatabase.h"
#include "anim/motion/MotionGroups.h"
#include "anim/motion/MotionInstances.h"
#include "anim/motion/MotionPools.h"
#include "anim/motion/MotionProfile.h"
#include "anim/motion/MotionState.h"
#include "anim/motion/MotionTemplates.h"
#include "anim/motion/MotionTrack.h"
#include "anim/motion/QueryPlanRecord.h"
#include "anim/motion/RequestBuilders.h"
#include "anim/motion/SelectTemplate.h"
#include "anim/motion/StepSequenceState.h"
#include "core/Device.h"
#include "core/FileSystem.h"
#include "platform/ByteOrder.h"
#include "platform/Disc.h"
#include "tools/animtool/ClipGen.h"
#include "tools/football-motion/MotionScript.h"
#include "tools/football-motion/PlanRequests.h"
#include "tools/ToolArgs.h"

using namespace MotionUnit;

namespace {

constexpr float kDegrees = 3.14159265f / 180.0f;

// A clip of the pack as an entry of its own.
struct Clip {
    std::string name;
    IAL0_Animation* animation = nullptr;
    CClipTemplate clip;
    CSelectTemplate entry;
};

struct Play {
    std::string name;
    CSelectTemplate* entry;
    float seconds;
    bool mirror;
    int32_t stepMode;
    // A steered run to (x, z) instead of a clip.
    bool steer = false;
    float x = 0.0f, z = 0.0f, cruise = 0.0f;
    // Played turned to this heading (radians) instead of the running one.
    bool faced = false;
    float facing = 0.0f;
};

const char* ClipNameOf(const CSelectTemplate* entry);

// The clips' own root paths: each played clip evaluated once on the player
// skeleton. Null for a selection that plays no clip of the pack.
class RootPaths {
public:
    RootPaths(animtool::ClipEvaluator& evaluator, const AnimPack& pack) : m_evaluator(evaluator), m_pack(pack) {}
    const animtool::ClipFrames* Of(const CSelectAnim* s);

private:
    animtool::ClipEvaluator& m_evaluator;
    const AnimPack& m_pack;
    std::map<const IAL0_Animation*, std::unique_ptr<animtool::ClipFrames>> m_frames;
};

// Where a clip's root stands and heads (ground order z, x and the heading
// from +z towards +x) at a card time, between its frames; mirrored, x and the
// heading change sign.
struct RootAt {
    float z = 0.0f, x = 0.0f, heading = 0.0f;
};
RootAt RootOf(const animtool::ClipFrames& f, const IAL0_Animation& a, float timeMs, bool mirrored) {
    const int32_t last = static_cast<int32_t>(f.world.size() / size_t(f.joints)) - 1;
    const float at = std::clamp(timeMs * 0.001f * a.framesPerSecond, 0.0f, static_cast<float>(last));
    const int32_t k = std::min(static_cast<int32_t>(at), std::max(last - 1, 0));
    const float h = last > 0 ? at - static_cast<float>(k) : 0.0f;
    const int32_t k1 = std::min(k + 1, last);
    auto heading = [&](int32_t i) {
        const Vector3 ahead = f.Axis(i, 0, 2);
        return std::atan2(ahead.x, ahead.z);
    };
    const Vector3 p0 = f.Pos(k, 0), p1 = f.Pos(k1, 0);
    const float h0 = heading(k);
    RootAt r;
    r.z = p0.z + h * (p1.z - p0.z);
    r.x = p0.x + h * (p1.x - p0.x);
    r.heading = h0 + h * std::remainder(heading(k1) - h0, 2.0f * 3.14159265f);
    if (mirrored) r.x = -r.x, r.heading = -r.heading;
    return r;
}

// The clip a selection plays, its card's time (ms) and its form.
struct ClipPlay {
    const IAL0_Animation* animation = nullptr;
    float timeMs = 0.0f;
    bool mirrored = false;
};
bool ClipPlayOf(const CSelectAnim* s, ClipPlay& out) {
    const CMotionTemplate* t = s != nullptr && s->entry != nullptr ? s->entry->motionTemplate : nullptr;
    if (t == nullptr || t->GetKind() != CMotionTemplate::kClip || s->motion == nullptr) return false;
    const auto* clip = static_cast<const CClipMotion*>(s->motion);
    if (clip->GetClipCard() == nullptr) return false;
    out.animation = static_cast<const CClipTemplate*>(t)->GetAnimation();
    out.timeMs = clip->GetClipCard()->GetTime();
    out.mirrored = s->motion->IsMirrored();
    return out.animation != nullptr;
}

const animtool::ClipFrames* RootPaths::Of(const CSelectAnim* s) {
    ClipPlay play;
    if (!ClipPlayOf(s, play)) return nullptr;
    auto found = m_frames.find(play.animation);
    if (found != m_frames.end()) return found->second.get();
    // The pack's name of the clip: the template's own (a clip the script
    // names), else the database's.
    const char* name = s->entry->motionTemplate->name;
    IAL0_Animation* probe = IAL0_Animation::Allocate();
    if (name == nullptr || !AnimPack::LoadAnimationByName(m_pack, probe, name) || probe->header != play.animation->header)
        name = ClipNameOf(s->entry);
    IAL0_Animation::Free(probe);
    std::unique_ptr<animtool::ClipFrames> frames = std::make_unique<animtool::ClipFrames>();
    std::string why;
    if (name == nullptr || !m_evaluator.Evaluate(m_pack, name, frames.get(), &why) || frames->joints <= 0 ||
        frames->world.empty())
        frames.reset();
    const animtool::ClipFrames* result = frames.get();
    m_frames[play.animation] = std::move(frames);
    return result;
}

constexpr float kRootTolerance = 0.001f;             // metres
constexpr float kTurnTolerance = 0.5f * kDegrees;    // radians

// The player skeleton's hands (the catches hold the ball between them).
constexpr int32_t kLeftHand = 10, kRightHand = 16;
// How near the hands' place must come to the ball at a catch's contact: on
// the ground within 3 cm; in height within the ball's radius (a catch is
// played at its clip's own height), and how far a throw's hands may move
// off the target's direction.
constexpr float kCatchTolerance = 0.03f;
constexpr float kCatchHeightTolerance = 0.11f;
constexpr float kThrowToleranceDegrees = 10.0f;

// The entry steered runs play: the sample's forward running speed set (the
// first entry of "ACTION_MOVE_DYN_NORMAL_FAST"), once the database is built.
constexpr int32_t kSteerGroup = 122;
CSelectTemplate* gRunEntry = nullptr;

class Character : public CMotionCharacter {
public:
    Character(const std::string& n, float x, float z, float headingDeg) : name(n) {
        record.position = MotionVector(z, x, kUnsetFloat, kUnsetFloat);
        record.position.Resolve();
        record.velocity = MotionVector(0.0f, 0.0f, 0.0f, 0.0f);
        record.facing = MotionVector::Polar(1.0f, headingDeg * kDegrees);
        record.facing.Resolve();
        record.owner = this;
        heading = headingDeg * kDegrees;
        track.SetPlanRecord(&record);
        track.AddSelectionSlot(&slot);
    }

    ~Character() override { MotionProfile::Release(profile); }

    int32_t GetCollisionFlag() const override { return 1; }
    int32_t GetAiClassId() const override { return kPlayerClassId; }
    int32_t GetCollisionPriorityCategory() override { return 0; }
    uint32_t GetActivityFlags() const override { return 0; }
    Vector3 GetAiPosition() const override { return Vector3(record.position.y, 0.0f, record.position.x, 1.0f); }
    float GetReachRadiusSq() const override { return 0.5f; }
    SMotionRecord* GetMotionRecord() override { return &record; }
    void OnKeepAway() override { Event("keeps away"); }
    void OnKeepOutEdge(int32_t, const SKeepOutEdge*, int32_t, int32_t kind) override {
        Event("near a keep-out edge of kind " + std::to_string(kind));
    }
    void OnContactPlaced(const float* p, float t) override {
        char text[96];
        std::snprintf(text, sizeof text, "contact at (%.2f, %.2f, %.2f) in %.3f s", p[0], p[1], p[2], t);
        Event(text);
    }

    void Event(const std::string& what) { std::printf("%8.3f %s: %s\n", now, name.c_str(), what.c_str()); }

    // The next queued play becomes a state on the track: at once for the
    // first, else behind the current state once it has finished.
    void Feed() {
        if (pending.empty()) return;
        CMotionState* current = track.GetCurrent();
        if (current != nullptr && (current->GetNext() != nullptr || !current->IsFinished())) return;
        const Play p = pending.front();
        pending.pop_front();
        if (p.steer) {
            Steer(p, current);
            return;
        }
        auto* request = new CParamIdList;
        request->selectedEntry = p.entry;
        request->selectedMirrored = p.mirror ? 1 : 0;
        // The sandbox gives no contact targets: an impact clip plays on its
        // own root step.
        request->contactMode = CParamIdList::kContactPlain;
        // A play turned to a heading faces it, turned by the motion's end
        // direction; any other starts facing as the character does now (his
        // root's heading, not the running selection's start), less the way
        // its clip's root heads at its start (a pass to the side may start
        // turned).
        if (p.faced) {
            heading = p.facing;
            request->endFacingRule = 5;
            request->facingAngle = heading;
        } else {
            MotionVector f = record.facing;
            f.Resolve();
            if (f.HasPolar()) heading = f.angle;
            float own = 0.0f, z = 0.0f, x = 0.0f;
            const CMotionTemplate* t = p.entry != nullptr ? p.entry->motionTemplate : nullptr;
            if (t != nullptr && (t->GetKind() == CMotionTemplate::kClip || t->GetKind() == CMotionTemplate::kDynamic))
                ClipRootAt(*static_cast<const CClipTemplate*>(t), p.mirror, 0.0f, z, x, &own);
            // Rule 4: the reference angle less the template's own start
            // direction (as the motion plays it).
            request->endFacingRule = 4;
            request->facingAngle = heading - own;
        }
        CRootMotionState* state = CRootMotionState::Create();
        state->SetTimed(p.seconds == 0.0f ? 1 : 0);
        state->SetDuration(p.seconds);
        state->stepMode = p.stepMode;
        state->SetRestartRequest(request);
        if (current == nullptr) {
            CMotionStateList list;
            list.AppendState(state);
            track.QueueState(list, 0, 0.0f);
            Event("plays " + p.name);
        } else {
            track.AppendState(state);
        }
    }

    // A step-sequence state steering to the point over the running speed set,
    // its request built by hand; it stops on the point.
    void Steer(const Play& p, CMotionState* current) {
        if (profile == nullptr) {
            profile = MotionProfile::Create();
            profile->AddReference();
            profile->turnValue = 5.0f;
            profile->acceleration = 3.0f;
            profile->deceleration = -4.0f;
            profile->topSpeed = 7.0f;
        }
        auto* request = new CParamIdList;
        request->selectedEntry = gRunEntry;
        request->endFacingRule = 4;
        request->facingAngle = heading;
        StepSequenceState* state = StepSequenceState::Create();
        state->SetProfile(profile);
        SteeringVectors limits, targets;
        targets.first = MotionVector::Polar(0.0f, 0.0f);
        targets.second = MotionVector::Cartesian(p.z, p.x);
        targets.third = record.facing;
        const float untimed = -1.0f;
        state->SetupTarget(kSteerToPoint | kSteerStopDistance, limits, &untimed, targets, p.cruise, 0.3f);
        MotionStep step;
        step.moveFlag = 1;
        state->AddStep(step);
        state->SetRestartRequest(request);
        steered = true;
        arrived = false;
        targetX = p.x, targetZ = p.z;
        float high = 0.0f;
        TemplateSpeedRange(rangeLow, high, gRunEntry->motionTemplate);
        speedCap = std::min(high, p.cruise);
        if (current == nullptr) {
            CMotionStateList list;
            list.AppendState(state);
            track.QueueState(list, 0, 0.0f);
        } else {
            track.AppendState(state);
        }
        // What the plan queries estimate for this run: from here to the
        // point at the cruise speed, stopping there.
        CQueryPlanRecord query;
        query.track = &track;
        query.profile = profile;
        const float point[4] = {p.x, 0.0f, p.z, 1.0f};
        estimate = EstimateTimeToDistance(query, point, 1, speedCap / profile->topSpeed);
        steerStart = now;
        char text[128];
        std::snprintf(text, sizeof text, "steers to (%.2f, %.2f) at up to %.2f m/s, estimated %.2f s", p.x, p.z,
                      speedCap, estimate);
        Event(text);
    }

    // While a step-sequence state steers: its step machine (the plan
    // manager's call), the fastest speed, any speed outside the running
    // motion's range, and where it stops.
    void SteerFrame(int32_t step, bool wasSteering) {
        CMotionState* current = track.GetCurrent();
        const bool steering = current != nullptr && current->GetStateKind() == 2;
        if (steered && !arrived && ((wasSteering && step == 1) || (steering && current->IsDone()))) {
            arrived = true;
            const float dx = record.position.y - targetX, dz = record.position.x - targetZ;
            miss = std::sqrt(dx * dx + dz * dz);
            char text[128];
            std::snprintf(text, sizeof text, "stops %.3f m from (%.2f, %.2f), fastest %.2f m/s, after %.2f s (%.2f s estimated)",
                          miss, targetX, targetZ, fastest, now - steerStart, estimate);
            Event(text);
        }
        if (!steering) return;
        auto* state = static_cast<StepSequenceState*>(current);
        state->RunStepMachine();
        MotionVector v = record.velocity;
        v.Resolve();
        const float speed = v.HasPolar() ? v.length : 0.0f;
        fastest = std::max(fastest, speed);
        if (speed > 0.0f && (speed < rangeLow - 1e-4f || speed > speedCap + 1e-4f)) ++outOfRange;
    }

    // The strike watched for: the clip's strike event (a strike or release
    // frame of its ball events) against the planned contact.
    void WatchStrike(const CSelectTemplate* entry, float eventTime, float planned) {
        strikeEntry = entry;
        strikeEventTime = eventTime;
        plannedContact = planned;
        struckAt = -1.0f;
    }

    // A keeper's catch of the ball at `point` or throw to `point` (x, y, z),
    // watched on the clip's evaluated pose.
    void WatchHands(int32_t kind, const animtool::ClipFrames* frames, bool mirrored, const float point[3]) {
        watchKind = kind;
        handFrames = frames;
        handsMirrored = mirrored;
        for (int32_t i = 0; i < 3; ++i) handsPoint[i] = point[i];
    }

    // Clip space (x to the left, z ahead) to the world by the selection's
    // facing; a mirrored selection flips x.
    void ClipToWorld(const CSelectAnim* s, float cx, float cz, float& dx, float& dz) const {
        MotionVector f = s->endFacing;
        f.Resolve();
        const float fx = f.HasXY() ? f.x : 1.0f, fy = f.HasXY() ? f.y : 0.0f;
        if (handsMirrored) cx = -cx;
        dz = fx * cz - fy * cx;
        dx = fy * cz + fx * cx;
    }

    // The hands' place between them on frame `f` of the clip, and the root.
    Vector3 HandsAt(int32_t f) const {
        const Vector3 l = handFrames->Pos(f, kLeftHand), r = handFrames->Pos(f, kRightHand);
        return Vector3((l.x + r.x) * 0.5f, (l.y + r.y) * 0.5f, (l.z + r.z) * 0.5f);
    }

    void CheckHands(const CSelectAnim* s) {
        const IAL0_Animation* a = static_cast<const CClipTemplate*>(s->entry->motionTemplate)->GetAnimation();
        const int32_t last = static_cast<int32_t>(handFrames->world.size() / size_t(handFrames->joints)) - 1;
        const int32_t f = std::clamp(
            static_cast<int32_t>(std::lround(s->motion->GetCard()->GetTime() * 0.001f * a->framesPerSecond)), 0, last);
        // The record stands where the clip's root is now: the hands relative
        // to the root, turned into the world.
        const Vector3 root = handFrames->Pos(f, 0), hands = HandsAt(f);
        float dx = 0.0f, dz = 0.0f;
        ClipToWorld(s, hands.x - root.x, hands.z - root.z, dx, dz);
        const float hx = record.position.y + dx, hz = record.position.x + dz;
        char text[160];
        if (watchKind == kWatchCatch) {
            const float ex = hx - handsPoint[0], ez = hz - handsPoint[2];
            handsMiss = std::sqrt(ex * ex + ez * ez);
            heightMiss = std::fabs(hands.y - handsPoint[1]);
            std::snprintf(text, sizeof text, "hands at (%.3f, %.3f, %.3f), %.3f m from the ball, %.3f m in height", hx,
                          hands.y, hz, handsMiss, heightMiss);
        } else {
            // The hands' way through the release against the target's.
            const Vector3 before = HandsAt(std::max(f - 1, 0)), after = HandsAt(std::min(f + 1, last));
            float mx = 0.0f, mz = 0.0f;
            ClipToWorld(s, after.x - before.x, after.z - before.z, mx, mz);
            const float moving = std::atan2(mx, mz), wanted = std::atan2(handsPoint[0] - hx, handsPoint[2] - hz);
            throwError = std::fabs(std::remainder(moving - wanted, 2.0f * 3.14159265f)) / kDegrees;
            std::snprintf(text, sizeof text, "released at (%.3f, %.3f, %.3f), the hands %.1f deg off the target",
                          hx, hands.y, hz, throwError);
        }
        Event(text);
    }

    void CheckStrike() {
        CSelectAnim* s = track.GetSelection();
        if (strikeEntry == nullptr || struckAt >= 0.0f || s == nullptr || s->entry != strikeEntry ||
            s->motion == nullptr || s->motion->GetCard() == nullptr)
            return;
        if (s->motion->GetCard()->GetTime() * 0.001f + 1e-4f < strikeEventTime) return;
        struckAt = now;
        char text[128];
        std::snprintf(text, sizeof text, "%s at %.3f s, planned %s %.3f s",
                      watchKind == kWatchCatch   ? "catch contact"
                      : watchKind == kWatchThrow ? "release event"
                                                 : "strike event",
                      now, watchKind == kWatchThrow ? "release" : "contact", plannedContact);
        Event(text);
        if (watchKind != kWatchStrike && handFrames != nullptr) CheckHands(s);
    }

    // The frame's move and turn against the clips' own root paths (see the
    // top of the file); `before` and `facingBefore` are the record's at the
    // frame's start.
    void CheckRootPath(const MotionVector& before, const MotionVector& facingBefore, float dt) {
        std::map<const CSelectAnim*, RootAt> roots;
        const CSelectAnim* s = track.GetSelection();
        const bool rootMotion = track.GetCurrent() != nullptr && track.GetCurrent()->GetStateKind() == 1;
        float fastest = 0.0f, ownTurn = 0.0f;
        RootAt from, to;
        bool single = false;
        for (const CSelectAnim* k = s; k != nullptr; k = k->fade.previous) {
            ClipPlay play;
            const animtool::ClipFrames* frames = paths != nullptr ? paths->Of(k) : nullptr;
            if (frames == nullptr || !ClipPlayOf(k, play)) break;
            const RootAt r = RootOf(*frames, *play.animation, play.timeMs, play.mirrored);
            roots[k] = r;
            // Its way this frame: from where it stood (a selection that has
            // just begun, from a frame's play before its time), round the end
            // of a looping clip in two parts.
            auto seen = lastRoots.find(k);
            const float endMs = play.animation->DurationMs();
            RootAt r0 = seen != lastRoots.end()
                            ? seen->second
                            : RootOf(*frames, *play.animation, std::max(play.timeMs - dt * 1000.0f, 0.0f), play.mirrored);
            float dz = r.z - r0.z, dx = r.x - r0.x, turn = std::remainder(r.heading - r0.heading, 2.0f * 3.14159265f);
            if (seen != lastRoots.end() && play.timeMs < lastTimes[k]) {
                const RootAt end = RootOf(*frames, *play.animation, endMs, play.mirrored);
                const RootAt start = RootOf(*frames, *play.animation, 0.0f, play.mirrored);
                dz = end.z - r0.z + r.z - start.z, dx = end.x - r0.x + r.x - start.x;
                turn = std::remainder(end.heading - r0.heading + r.heading - start.heading, 2.0f * 3.14159265f);
            }
            lastTimes[k] = play.timeMs;
            fastest = std::max(fastest, std::fabs(turn));
            if (k == s) {
                from = r0, to = r, ownTurn = turn, single = !k->IsCrossFading();
                to.z = r0.z + dz, to.x = r0.x + dx;
            }
        }
        lastRoots = roots;
        MotionVector f0 = facingBefore, f1 = record.facing;
        f0.Resolve(), f1.Resolve();
        if (!rootMotion || roots.find(s) == roots.end() || !f0.HasPolar() || !f1.HasPolar()) return;
        const float turned = std::remainder(f1.angle - f0.angle, 2.0f * 3.14159265f);
        float turnMiss = 0.0f, moveMiss = 0.0f;
        if (single) {
            // His root heads where he faces: the clip's way turned by the
            // difference.
            const float t = f0.angle - from.heading, c = std::cos(t), sn = std::sin(t);
            const float dz = to.z - from.z, dx = to.x - from.x;
            const float ez = c * dz - sn * dx, ex = sn * dz + c * dx;
            moveMiss = std::hypot(record.position.x - before.x - ez, record.position.y - before.y - ex);
            turnMiss = std::fabs(std::remainder(turned - ownTurn, 2.0f * 3.14159265f));
        } else {
            turnMiss = std::max(std::fabs(turned) - fastest, 0.0f);
        }
        worst = std::max(worst, moveMiss);
        worstTurn = std::max(worstTurn, turnMiss);
        ++checked;
    }

    // One frame of the track, in the plan manager's order, with the check of
    // the root path.
    void Frame(float dt) {
        const MotionVector before = record.position, facingBefore = record.facing;
        track.Advance(dt);
        Feed();
        const bool wasSteering = track.GetCurrent() != nullptr && track.GetCurrent()->GetStateKind() == 2;
        const int32_t step = track.Step();
        SteerFrame(step, wasSteering);
        if (step == 1) {
            CSelectAnim* running = track.GetSelection();
            const char* clip = running != nullptr && running->entry != nullptr && running->entry->motionTemplate != nullptr
                                   ? running->entry->motionTemplate->name
                                   : "nothing";
            Event(std::string("cross-fades to ") + clip);
        } else if (step == 2 && !ended) {
            ended = true;
            Event("motion ended");
        }
        track.Constrain();
        track.UpdateFacing();
        track.LimitTurn();
        CheckStrike();
        CheckRootPath(before, facingBefore, dt);
    }

    void Print() const {
        const CSelectAnim* s = track.GetSelection();
        const char* clip = s != nullptr && s->entry != nullptr && s->entry->motionTemplate != nullptr
                               ? s->entry->motionTemplate->name
                               : "-";
        MotionVector v = record.velocity;
        v.Resolve();
        MotionVector f = s != nullptr ? s->endFacing : MotionVector();
        f.Resolve();
        std::printf("%8.3f %s at (%.3f, %.3f) speed %.2f facing %.1f deg root %.1f deg | %s phase %.3f fade %.2f\n",
                    now, name.c_str(), record.position.y, record.position.x, v.HasPolar() ? v.length : 0.0f,
                    f.HasPolar() ? f.angle / kDegrees : 0.0f, track.rootHeading / kDegrees, clip,
                    s != nullptr && s->motion != nullptr ? s->motion->GetPhase() : 0.0f,
                    s != nullptr && s->fade.previous != nullptr ? s->fade.fraction : 1.0f);
    }

    std::string name;
    MotionProfile* profile = nullptr;
    float estimate = 0.0f, steerStart = 0.0f;
    bool steered = false, arrived = false;
    float targetX = 0.0f, targetZ = 0.0f, rangeLow = 0.0f, speedCap = 0.0f, fastest = 0.0f, miss = 0.0f;
    int32_t outOfRange = 0;
    SMotionRecord record;
    SSelectionSlot slot;
    CMotionTrack track;
    std::deque<Play> pending;
    float heading = 0.0f;
    float now = 0.0f;
    float worst = 0.0f, worstTurn = 0.0f;
    int32_t checked = 0;
    RootPaths* paths = nullptr;
    std::map<const CSelectAnim*, RootAt> lastRoots;
    std::map<const CSelectAnim*, float> lastTimes;
    bool ended = false;
    const CSelectTemplate* strikeEntry = nullptr;
    float strikeEventTime = 0.0f, plannedContact = 0.0f, struckAt = -1.0f;
    enum WatchKind : int32_t { kWatchStrike, kWatchCatch, kWatchThrow };
    int32_t watchKind = kWatchStrike;
    const animtool::ClipFrames* handFrames = nullptr;
    bool handsMirrored = false;
    float handsPoint[3] = {0.0f, 0.0f, 0.0f};
    float handsMiss = -1.0f, heightMiss = -1.0f, throwError = -1.0f;
};

// The time of the clip's first event of type `first` or `second`, or -1.
float FirstEventTime(const CSelectTemplate* entry, int32_t first, int32_t second) {
    const CMotionTemplate* t = entry != nullptr ? entry->motionTemplate : nullptr;
    if (t == nullptr || t->GetKind() != CMotionTemplate::kClip) return -1.0f;
    const IAL0_Animation* a = static_cast<const CClipTemplate*>(t)->GetAnimation();
    const uint8_t* events =
        a != nullptr && a->header != nullptr ? AnimChunk::FindChild(a->header, AnimPackFormat::kContactEvents) : nullptr;
    if (events == nullptr || a->framesPerSecond <= 0.0f ||
        AnimChunk::Size(events) < AnimPackFormat::kContactTypeOffset + 4)
        return -1.0f;
    for (uint32_t i = 0; i < AnimChunk::Count(events); ++i) {
        const uint8_t* r = events + 8 + size_t(i) * AnimChunk::Size(events);
        const int32_t type = platform::ReadS32LE(r + AnimPackFormat::kContactTypeOffset);
        if (type == first || type == second) return static_cast<float>(platform::ReadS32LE(r)) / a->framesPerSecond;
    }
    return -1.0f;
}

// The time of the clip's strike event: its first strike or release frame (a
// pass is struck on either), or -1.
float StrikeEventTime(const CSelectTemplate* entry) { return FirstEventTime(entry, 1, 2); }

// The entry a built request selects from its first group for the record, and
// whether it plays mirrored; the request is released (null when none was built).
const CSelectTemplate* SelectEntry(CParamIdList* request, const SMotionRecord& record, bool& mirrored) {
    mirrored = false;
    if (request == nullptr) return nullptr;
    request->AddReference();
    request->ComputeTargetsFromMotion(record);
    request->RefreshTargets();
    request->SelectFromGroup(1);
    const CSelectTemplate* entry = request->selectedEntry;
    mirrored = request->selectedMirrored != 0;
    request->Release();
    return entry;
}

// The time of the clip's first ball event of `type` (0 a hold, 2 a
// release), or -1.
float BallEventTime(const CSelectTemplate* entry, int32_t type) { return FirstEventTime(entry, type, type); }

// The pack's name of the animation an entry's clip plays; null when none.
const char* ClipNameOf(const CSelectTemplate* entry) {
    const CMotionTemplate* t = entry != nullptr ? entry->motionTemplate : nullptr;
    if (t == nullptr || t->GetKind() != CMotionTemplate::kClip || gMotionDatabase == nullptr) return nullptr;
    const IAL0_Animation* a = static_cast<const CClipTemplate*>(t)->GetAnimation();
    for (int32_t i = 0; a != nullptr && i < gMotionDatabase->GetAnimationCount(); ++i)
        if (gMotionDatabase->FindAnimation(gMotionDatabase->GetAnimationName(i)) == a)
            return gMotionDatabase->GetAnimationName(i);
    return nullptr;
}

std::string ReadText(const char* path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

int main(int argc, char** argv) {
    static const char kUsage[] =
        "usage: football-motion SCRIPT [DISC_DIR]   (default: build/disc)\n"
        "       football-motion --help\n";
    if (tools::AsksForHelp(argc, argv)) return tools::ShowHelp(kUsage);
    if (argc < 2 || argc > 3) return tools::BadUsage(kUsage, 64);
    bool readable = false;
    const std::string text = ReadText(argv[1], readable);
    if (!readable) {
        std::fprintf(stderr, "football-motion: cannot read the script %s\n", argv[1]);
        return 1;
    }
    std::vector<sandbox::Statement> script;
    std::string error;
    if (!sandbox::ParseScript(text, script, error)) {
        std::fprintf(stderr, "football-motion: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    int32_t fps = 50;
    for (const sandbox::Statement& s : script)
        if (s.kind == sandbox::Statement::kFps) fps = s.value;

    platform::SetDiscDirectory(argc > 2 ? argv[2] : "build/disc");
    DeviceStartUpParams params;
    params.iopPack = nullptr;
    DeviceStartUp(params);
    FileSystem::InitRequestList();
    const float dt = 1.0f / static_cast<float>(fps);
    InitAnimationLayer(dt);
    InitAnimParameterTable();
    CreateMotionUnitPools();
    SetMotionFrameRate(fps, dt);
    LoadMotionDatabase();
    AnimPack pack;
    if (!pack.Load("animation/anim-pack.taf")) {
        std::fprintf(stderr, "football-motion: cannot load %s from the disc\n", "animation/anim-pack.taf");
        return 1;
    }

    bool steers = false;
    for (const sandbox::Statement& s : script)
        if (s.kind == sandbox::Statement::kSteer) steers = true;
    if (steers) {
        if (gMotionDatabase == nullptr || gMotionDatabase->GetEntryCount(kSteerGroup) <= 0) {
            std::fprintf(stderr, "football-motion: the disc's motion database has no forward running group\n");
            return 1;
        }
        gRunEntry = gMotionDatabase->GetEntry(kSteerGroup, 0);
    }

    // The clips' root paths and the keepers' hands are evaluated on the
    // disc's player skeleton.
    std::unique_ptr<animtool::ClipEvaluator> evaluator;
    {
        const char* hirPath = "animation/PLAYER01_SKEL.hir";
        const uint32_t bytes = FileSystem::GetFileSize(hirPath, 1);
        std::vector<uint8_t> hir((bytes + 15u) & ~15u);
        if (bytes == 0 || LoadFile_func(nullptr, hirPath, hir.data()) != static_cast<int>(bytes)) {
            std::fprintf(stderr, "football-motion: cannot load %s from the disc\n", hirPath);
            return 1;
        }
        hir.resize(bytes);
        std::string why;
        evaluator = std::make_unique<animtool::ClipEvaluator>(hir, "PLAYER01_SKEL.hir", &why);
        if (!evaluator->Ok()) {
            std::fprintf(stderr, "football-motion: %s: %s\n", hirPath, why.c_str());
            return 1;
        }
    }
    std::vector<std::unique_ptr<animtool::ClipFrames>> handFrames;
    RootPaths rootPaths(*evaluator, pack);

    std::vector<std::unique_ptr<Character>> characters;
    std::vector<std::unique_ptr<Clip>> clips;
    // Plans choose from the disc's groups, or from a description's.
    std::unique_ptr<sandbox::GroupDatabase> planGroups;
    MotionProfile* planProfile = MotionProfile::Create();
    planProfile->AddReference();
    planProfile->turnValue = 5.0f, planProfile->acceleration = 3.0f, planProfile->deceleration = -4.0f;
    planProfile->topSpeed = 7.0f;
    auto find = [&](const std::string& name) -> Character* {
        for (auto& c : characters)
            if (c->name == name) return c.get();
        return nullptr;
    };
    bool everyFrame = false;
    int32_t frame = 0;
    int status = 0;
    for (const sandbox::Statement& s : script) {
        switch (s.kind) {
        case sandbox::Statement::kFps:
            break;
        case sandbox::Statement::kPrint:
            everyFrame = s.value != 0;
            break;
        case sandbox::Statement::kCharacter:
            characters.push_back(std::make_unique<Character>(s.name, s.x, s.z, s.heading));
            characters.back()->paths = &rootPaths;
            break;
        case sandbox::Statement::kSteer: {
            Character* c = find(s.name);
            if (c == nullptr) {
                std::fprintf(stderr, "football-motion: line %d: no character %s\n", s.line, s.name.c_str());
                return 1;
            }
            Play p{"steer", nullptr, -1.0f, false, 0};
            p.steer = true, p.x = s.x, p.z = s.z, p.cruise = s.cruise;
            c->pending.push_back(p);
            break;
        }
        case sandbox::Statement::kGroups: {
            std::string why;
            planGroups = sandbox::BuildGroupDatabase(s.other, pack, why);
            if (planGroups == nullptr) {
                std::fprintf(stderr, "football-motion: line %d: %s\n", s.line, why.c_str());
                return 1;
            }
            std::printf("groups: plans choose from %s\n", s.other.c_str());
            break;
        }
        case sandbox::Statement::kPlan: {
            Character* c = find(s.name);
            if (c == nullptr) {
                std::fprintf(stderr, "football-motion: line %d: no character %s\n", s.line, s.name.c_str());
                return 1;
            }
            CQueryPlanRecord plan;
            sandbox::PlanOptions options;
            std::string why;
            if (!sandbox::PlanFromWords(s.value, s.words, plan, options, why)) {
                std::fprintf(stderr, "football-motion: line %d: %s\n", s.line, why.c_str());
                return 1;
            }
            float otherPosition[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            if (!options.other.empty()) {
                Character* o = find(options.other);
                if (o == nullptr) {
                    std::fprintf(stderr, "football-motion: line %d: no character %s\n", s.line, options.other.c_str());
                    return 1;
                }
                const Vector3 p = o->GetAiPosition();
                otherPosition[0] = p.x, otherPosition[1] = p.y, otherPosition[2] = p.z;
                plan.Mark(34);
                plan.characterPositions[1] = otherPosition;
            }
            plan.track = &c->track;
            plan.profile = planProfile;
            plan.endTime = 0.0f;
            IMotionGroups* groups = planGroups != nullptr ? static_cast<IMotionGroups*>(planGroups->database.get())
                                                          : static_cast<IMotionGroups*>(gMotionDatabase);
            sandbox::PrintPlanRequest(s.name, plan, options, c->record, groups);
            break;
        }
        case sandbox::Statement::kStrike: {
            Character* c = find(s.name);
            if (c == nullptr) {
                std::fprintf(stderr, "football-motion: line %d: no character %s\n", s.line, s.name.c_str());
                return 1;
            }
            // The ball at his feet, the target and the contact time.
            CQueryPlanRecord plan;
            sandbox::PlanOptions options;
            std::string why;
            const Vector3 at = c->GetAiPosition();
            char ball[64], target[64], when[32];
            std::snprintf(ball, sizeof ball, "v25=%g,0,%g", at.x, at.z);
            std::snprintf(target, sizeof target, "v29=%g,0,%g", s.x, s.z);
            std::snprintf(when, sizeof when, "f40=%g", s.seconds);
            if (!sandbox::PlanFromWords(1, {"p1=2", "p19=1", ball, target, when}, plan, options, why)) {
                std::fprintf(stderr, "football-motion: line %d: %s\n", s.line, why.c_str());
                return 1;
            }
            plan.track = &c->track;
            plan.profile = planProfile;
            plan.endTime = 0.0f;
            plan.groups = gMotionDatabase;
            bool mirrored = false;
            const CSelectTemplate* e = SelectEntry(BuildStrikeRequest(plan, c->record), c->record, mirrored);
            const float event = StrikeEventTime(e);
            if (e == nullptr || e->IsImpact() == 0 || event < 0.0f) {
                std::fprintf(stderr, "football-motion: line %d: no ground pass with a strike event for %s\n", s.line,
                             s.name.c_str());
                return 1;
            }
            const float contact = static_cast<const CSelectTemplateImpact*>(e)->contactTime;
            const float wait = std::round((s.seconds - contact) * static_cast<float>(fps)) * dt;
            if (wait < dt) {
                std::fprintf(stderr, "football-motion: line %d: the contact comes before %s can strike\n", s.line,
                             s.name.c_str());
                return 1;
            }
            const int32_t stand = FindMotionGroup("ACTION_STAND");
            if (stand < 0 || gMotionDatabase->GetEntryCount(stand) <= 0) {
                std::fprintf(stderr, "football-motion: the disc's motion database has no stand\n");
                return 1;
            }
            const float start = static_cast<float>(frame) * dt;
            c->pending.push_back(Play{"ACTION_STAND 0", gMotionDatabase->GetEntry(stand, 0), wait, false, 0});
            c->pending.push_back(Play{e->motionTemplate->name, const_cast<CSelectTemplate*>(e), 0.0f, mirrored, 0});
            c->WatchStrike(e, event, start + s.seconds);
            std::printf("%s strikes with %s%s, contact %.3f s into it, planned at %.3f s\n", s.name.c_str(),
                        e->motionTemplate->name, mirrored ? " mirrored" : "", contact, start + s.seconds);
            break;
        }
        case sandbox::Statement::kCatch:
        case sandbox::Statement::kThrow: {
            Character* c = find(s.name);
            if (c == nullptr) {
                std::fprintf(stderr, "football-motion: line %d: no character %s\n", s.line, s.name.c_str());
                return 1;
            }
            const bool catching = s.kind == sandbox::Statement::kCatch;
            const char* what = catching ? "catch" : "throw";
            // The catch: a keeper save met where the ball is (no offset,
            // so a grab at its height); the throw: a keeper handling plan of
            // the throw's detail.
            CQueryPlanRecord plan;
            sandbox::PlanOptions options;
            std::string why;
            char ball[96];
            std::snprintf(ball, sizeof ball, "v25=%g,%g,%g", s.x, s.y, s.z);
            const std::vector<std::string> words =
                catching ? std::vector<std::string>{"kind=keeper", ball, "v30=0,0,0"}
                         : std::vector<std::string>{"kind=keeper", "p2=1", ball};
            if (!sandbox::PlanFromWords(catching ? 6 : 22, words, plan, options, why)) {
                std::fprintf(stderr, "football-motion: line %d: %s\n", s.line, why.c_str());
                return 1;
            }
            plan.track = &c->track;
            plan.profile = planProfile;
            plan.endTime = 0.0f;
            plan.groups = gMotionDatabase;
            // A throw faces its target.
            const float facing = catching ? c->heading : std::atan2(s.x - c->record.position.y, s.z - c->record.position.x);
            if (!catching) {
                c->heading = facing;
                c->record.facing = MotionVector::Polar(1.0f, facing);
                c->record.facing.Resolve();
            }
            bool mirrored = false;
            const CSelectTemplate* e = SelectEntry(
                catching ? BuildKeeperSaveRequest(plan, c->record) : BuildKeeperHandlingRequest(plan, c->record),
                c->record, mirrored);
            const float event = catching ? BallEventTime(e, 0) : BallEventTime(e, 2);
            const char* clipName = ClipNameOf(e);
            if (e == nullptr || e->IsImpact() == 0 || event < 0.0f || clipName == nullptr) {
                std::fprintf(stderr, "football-motion: line %d: no keeper %s with a %s event for %s\n", s.line, what,
                             catching ? "hold" : "release", s.name.c_str());
                return 1;
            }
            auto frames = std::make_unique<animtool::ClipFrames>();
            if (!evaluator->Evaluate(pack, clipName, frames.get(), &why) || frames->joints <= kRightHand) {
                std::fprintf(stderr, "football-motion: line %d: %s\n", s.line,
                             why.empty() ? "the skeleton has no hands" : why.c_str());
                return 1;
            }
            const auto* impact = static_cast<const CSelectTemplateImpact*>(e);
            const float wait = std::round((s.seconds - event) * static_cast<float>(fps)) * dt;
            if (wait < dt) {
                std::fprintf(stderr, "football-motion: line %d: the %s comes before %s can play it\n", s.line, what,
                             s.name.c_str());
                return 1;
            }
            const int32_t stand = FindMotionGroup("ACTION_STAND");
            if (stand < 0 || gMotionDatabase->GetEntryCount(stand) <= 0) {
                std::fprintf(stderr, "football-motion: the disc's motion database has no stand\n");
                return 1;
            }
            if (catching) {
                // He stands where the catch's measured contact (from where
                // the clip starts, turned by his facing, mirrored with the
                // entry) meets the ball.
                const float ox = mirrored ? -impact->contactOffset[0] : impact->contactOffset[0];
                const float oz = impact->contactOffset[2];
                const float fz = std::cos(facing), fx = std::sin(facing);
                const float px = s.x - (fx * oz + fz * ox), pz = s.z - (fz * oz - fx * ox);
                c->record.position = MotionVector(pz, px, kUnsetFloat, kUnsetFloat);
                c->record.position.Resolve();
                std::printf("%s stands at (%.3f, %.3f) for the catch\n", s.name.c_str(), px, pz);
            }
            const float start = static_cast<float>(frame) * dt;
            c->pending.push_back(Play{"ACTION_STAND 0", gMotionDatabase->GetEntry(stand, 0), wait, false, 0});
            Play act{e->motionTemplate->name, const_cast<CSelectTemplate*>(e), 0.0f, mirrored, 0};
            act.faced = true, act.facing = facing;
            c->pending.push_back(act);
            c->WatchStrike(e, event, start + s.seconds);
            const float point[3] = {s.x, s.y, s.z};
            c->WatchHands(catching ? Character::kWatchCatch : Character::kWatchThrow, frames.get(), mirrored, point);
            handFrames.push_back(std::move(frames));
            std::printf("%s %s with %s%s, %s %.3f s into it, planned at %.3f s\n", s.name.c_str(),
                        catching ? "catches" : "throws", e->motionTemplate->name, mirrored ? " mirrored" : "",
                        catching ? "contact" : "release", event, start + s.seconds);
            break;
        }
        case sandbox::Statement::kContact: {
            Character* a = find(s.name);
            Character* b = find(s.other);
            if (a == nullptr || b == nullptr) {
                std::fprintf(stderr, "football-motion: line %d: no character %s\n", s.line,
                             (a == nullptr ? s.name : s.other).c_str());
                return 1;
            }
            a->track.SetContactCharacter(b);
            break;
        }
        case sandbox::Statement::kPlay: {
            Character* c = find(s.name);
            if (c == nullptr) {
                std::fprintf(stderr, "football-motion: line %d: no character %s\n", s.line, s.name.c_str());
                return 1;
            }
            if (s.entry >= 0) {
                const int32_t group = FindMotionGroup(s.other.c_str());
                if (group < 0 || s.entry >= gMotionDatabase->GetEntryCount(group) ||
                    gMotionDatabase->GetEntry(group, s.entry)->motionTemplate == nullptr) {
                    std::fprintf(stderr, "football-motion: line %d: the database has no entry %d in group %s\n", s.line,
                                 s.entry, s.other.c_str());
                    return 1;
                }
                Play play{s.other + " " + std::to_string(s.entry), gMotionDatabase->GetEntry(group, s.entry), s.seconds,
                          s.mirror, s.stepMode};
                play.faced = s.faced, play.facing = s.heading * kDegrees;
                c->pending.push_back(play);
                break;
            }
            Clip* clip = nullptr;
            for (auto& k : clips)
                if (k->name == s.other) clip = k.get();
            if (clip == nullptr) {
                auto k = std::make_unique<Clip>();
                k->name = s.other;
                k->animation = IAL0_Animation::Allocate();
                if (!AnimPack::LoadAnimationByName(pack, k->animation, s.other.c_str())) {
                    std::fprintf(stderr, "football-motion: line %d: the pack has no animation %s\n", s.line,
                                 s.other.c_str());
                    return 1;
                }
                const float length = k->animation->frameCount > 1 && k->animation->framesPerSecond > 0.0f
                                         ? (k->animation->frameCount - 1) / k->animation->framesPerSecond
                                         : 0.0f;
                k->clip.SetAnimation(k->animation);
                k->clip.SetDuration(length);
                k->clip.SetBlendOutTime(length);
                k->clip.SetLooping(static_cast<int16_t>(k->animation->loopFlag));
                k->clip.name = k->name.c_str();
                k->entry.motionTemplate = &k->clip;
                clip = k.get();
                clips.push_back(std::move(k));
            }
            Play play{clip->name, &clip->entry, s.seconds, s.mirror, s.stepMode};
            play.faced = s.faced, play.facing = s.heading * kDegrees;
            c->pending.push_back(play);
            break;
        }
        case sandbox::Statement::kRun: {
            const int32_t frames = static_cast<int32_t>(std::lround(s.seconds * static_cast<float>(fps)));
            for (int32_t i = 0; i < frames; ++i, ++frame) {
                const float now = static_cast<float>(frame + 1) * dt;
                for (auto& c : characters) {
                    c->now = now;
                    c->Feed();
                    c->Frame(dt);
                }
                if (everyFrame || (frame + 1) % fps == 0)
                    for (auto& c : characters) c->Print();
            }
            break;
        }
        }
    }
    for (auto& c : characters) {
        std::printf("%s: %d frames checked, largest deviation from the root path %.4f mm and %.2f deg\n",
                    c->name.c_str(), c->checked, c->worst * 1000.0f, c->worstTurn / kDegrees);
        if (c->worst > kRootTolerance || c->worstTurn > kTurnTolerance) status = 1;
        if (c->strikeEntry != nullptr) {
            const bool onTime = c->struckAt >= 0.0f && std::fabs(c->struckAt - c->plannedContact) <= dt + 1e-4f;
            const char* what = c->watchKind == Character::kWatchCatch   ? "catch"
                               : c->watchKind == Character::kWatchThrow ? "release"
                                                                        : "strike";
            const char* planned = c->watchKind == Character::kWatchThrow ? "release" : "contact";
            std::printf("%s: %s %s%s\n", c->name.c_str(), what,
                        c->struckAt < 0.0f ? "never came" : onTime ? "within a frame of its planned " : "off its planned ",
                        c->struckAt < 0.0f ? "" : planned);
            if (!onTime) status = 1;
            if (c->watchKind == Character::kWatchCatch) {
                const bool held = c->handsMiss >= 0.0f && c->handsMiss <= kCatchTolerance &&
                                  c->heightMiss <= kCatchHeightTolerance;
                std::printf("%s: the ball %s his hands\n", c->name.c_str(), held ? "between" : "not between");
                if (!held) status = 1;
            } else if (c->watchKind == Character::kWatchThrow) {
                const bool aimed = c->throwError >= 0.0f && c->throwError <= kThrowToleranceDegrees;
                std::printf("%s: thrown %s its target\n", c->name.c_str(), aimed ? "towards" : "away from");
                if (!aimed) status = 1;
            }
        }
        if (c->steered) {
            std::printf("%s: steered, stopped %.3f m from its target, fastest %.2f m/s, %d frames outside the running "
                        "range\n",
                        c->name.c_str(), c->miss, c->fastest, c->outOfRange);
            if (!c->arrived || c->miss > 0.1f || c->outOfRange > 0) status = 1;
        }
    }
    characters.clear();
    planGroups.reset();
    MotionProfile::Release(planProfile);
    UnloadMotionDatabase();
    DestroyMotionUnitPools();
    ShutdownAnimationLayer();
    return status;
}
