// Contact search over one step and the frame's update along the prediction.
#include <cmath>

#include "ball/BallCollision.h"
#include "ball/BallPhysics.h"
#include "ball/CollisionSet.h"

namespace {

const BallVec kUp{0.0f, 1.0f, 0.0f};

struct BodyPart {
    int a, b;
    float sa, sb, radius;
};

// Capsules over the 17 joints a character reports.
constexpr BodyPart kBodyParts[14] = {
    {0, 1, 1.2f, 1.0f, 0.28f},   {1, 2, 1.0f, 1.9f, 0.10f},  {3, 6, 1.0f, 1.0f, 0.13f},
    {9, 13, 1.0f, 1.0f, 0.15f},  {3, 4, 1.0f, 1.0f, 0.07f},  {4, 5, 1.0f, 1.2f, 0.07f},
    {9, 10, 1.0f, 1.0f, 0.15f},  {10, 11, 1.0f, 1.0f, 0.10f}, {11, 12, 1.0f, 1.2f, 0.08f},
    {6, 7, 1.0f, 1.0f, 0.07f},   {7, 8, 1.0f, 1.2f, 0.07f},  {13, 14, 1.0f, 1.0f, 0.15f},
    {14, 15, 1.0f, 1.0f, 0.10f}, {15, 16, 1.0f, 1.2f, 0.08f},
};

constexpr float kBodySearchDistance = 2.0f;
// Update counts this down before it searches, so after a body contact in one frame the next two
// frames skip bodies and the third tests them again.
constexpr int kBodyCooldownFrames = 3;
// A contact at so small a fraction of the movement is taken for the one just dealt with, in the
// cases tested below.
constexpr float kMinContactFraction = 0.00001f;

}  // namespace

// Goal 0 stands at negative x. Part 3 is the crossbar and parts 1 and 2 are the posts. The bar's
// axis lies one frame radius above the goal height, which puts its underside exactly at that
// height, and the posts run up to the bar's axis.
Capsule BallPhysics::GoalFrameCapsule(int goal, int part) const {
    const float x = goal == 0 ? -m_goals.goalLineX : m_goals.goalLineX;
    const float halfWidth = 0.5f * m_goals.width;
    const float top = m_goals.height + kGoalFrameRadius;
    if (part == 3) return Capsule(BallVec(x, top, -halfWidth), BallVec(0.0f, 0.0f, m_goals.width), kGoalFrameRadius);
    return Capsule(BallVec(x, 0.0f, part == 1 ? -halfWidth : halfWidth), BallVec(0.0f, top, 0.0f), kGoalFrameRadius);
}

bool BallPhysics::FindGroundContact(const BallVec& p, const BallVec& v, float h) {
    if (m_state != kBallFlying) return false;
    if (p.y + v.y * h >= kRadius) return false;
    // A ball already below the plane would give a negative time, or a division by zero without
    // vertical speed; both end up as 0, at once.
    float t = v.y != 0.0f ? (kRadius - p.y) / v.y : 0.0f;
    if (t < 0.0f) t = 0.0f;
    if (t > h) t = h;
    BallPendingContact c;
    c.time = t;
    c.timeLeft = h - t;
    c.point = p + v * t;
    c.point.y = kRadius;  // on the plane, not a rounding step beside it
    c.ground = true;
    c.surface = &BallSurface::Ground();
    c.surfaceCopy = BallSurface::Ground();
    c.friction = kGroundFriction;
    c.restitution = kGroundRestitution;
    m_pending = c;
    return true;
}

// Finds the contact for one step. The searches share m_pending and the found flag, and a later
// search replaces what is there only with an earlier contact, so one is left at the end. Its side
// effects are applied once, after all searches. The ground comes first because it writes m_pending
// without comparing.
bool BallPhysics::FindContacts(const BallVec& p, const BallVec& v, float h, bool withGround) {
    m_pending = BallPendingContact();
    bool found = withGround && FindGroundContact(p, v, h);
    const BallVec movement = v * h;
    FindGoalFrameContact(p, movement, h, &found);
    FindBodyContact(p, movement, h, &found);
    FindVolumeContact(p, movement, h, &found);
    FindNetContact(p, movement, h, &found);
    if (found) AcceptContact();
    return found;
}

// Applies what a contact changes before it is resolved. Update has set the approach velocity by
// then and has not yet moved the ball to the contact, so the events carry the incoming speed.
void BallPhysics::AcceptContact() {
    m_contactThisStep = m_contactThisFrame = true;
    m_currentFriction = m_pending.friction;
    m_currentRestitution = m_pending.restitution;
    if (m_pending.kind == BallPendingContact::kGoalFrame) {
        // Remembered so that the next search does not find the same post or bar again while the
        // ball is still beside it.
        m_lastGoalPart = m_pending.goalPart;
        EmitContactEvent(m_pending.subject == BallPendingContact::kCrossbar ? BallContactEvent::kCrossbar
                                                                            : BallContactEvent::kGoalPost,
                         m_position, Length(m_velocity));
    } else if (m_pending.kind == BallPendingContact::kCharacter) {
        m_bodyCooldown = kBodyCooldownFrames;
    } else if (m_pending.staticVolume) {
        EmitContactEvent(BallContactEvent::kStaticVolume, m_position, Length(m_velocity));
    }
}

void BallPhysics::FindGoalFrameContact(const BallVec& p, const BallVec& movement, float h, bool* found) {
    const float dt = m_timing.secondsPerFrame;
    bool hitAny = false;
    float bestT = 2.0f;
    int bestGoal = 0, bestPart = 0;
    Capsule bestCapsule;
    for (int goal = 0; goal < 2; ++goal) {
        for (int part = 1; part <= 3; ++part) {
            // Part numbers are shared by both goals, so the part last hit is passed over at
            // either.
            if (part == m_lastGoalPart) continue;
            Capsule capsule = GoalFrameCapsule(goal, part);
            SweptSphere sphere(p, movement, kRadius);
            if (!IntersectSweptSphereCapsule(sphere, capsule)) continue;
            float t = sphere.t < 0.0f ? 0.99f : sphere.t;
            // After another contact in this frame the ball starts where it bounced, and a hit at
            // practically no distance would be that contact again.
            if (m_contactThisFrame && t <= kMinContactFraction) continue;
            if (t == 0.0f) {
                // Touching at the start but already leaving: that contact was had.
                BallVec axisPoint = capsule.start + capsule.axis * capsule.segmentParam;
                if (Dot(movement, p - axisPoint) >= 0.0f) continue;
            }
            if (t < bestT) {
                bestT = t;
                bestGoal = goal;
                bestPart = part;
                bestCapsule = capsule;
                hitAny = true;
            }
        }
    }
    (void)bestGoal;
    if (!hitAny) {
        // Forgotten in the first search that meets no frame part before any contact of its frame.
        // That search still skips the part, so it can be hit again from the following one.
        if (!m_contactThisFrame) m_lastGoalPart = 0;
        return;
    }
    float time = bestT * h;
    if (*found && time >= m_pending.time) return;
    BallPendingContact c;
    c.time = time;
    c.point = p + movement * bestT;
    c.timeLeft = h - bestT * dt;
    float param;
    ClosestPointOnCapsuleAxis(bestCapsule, c.point, &param);
    param = param < 0.0f ? 0.0f : (param > 1.0f ? 1.0f : param);
    // The bounce direction runs from the nearest point of the axis to the ball's centre, held to
    // the part's ends so that it is right at the rounded ends too.
    BallVec n = Normalised(c.point - (bestCapsule.start + bestCapsule.axis * param));
    c.surfaceCopy.normal = WithW(n, 1.0f);
    c.surfaceCopy.distance = Dot(c.point, n);
    // Points at the copy inside m_pending, not inside the local c, so that it still holds after
    // the assignment below.
    c.surface = &m_pending.surfaceCopy;
    c.friction = kGroundFriction;
    c.restitution = kGroundRestitution;
    c.kind = BallPendingContact::kGoalFrame;
    c.subject = bestPart == 3 ? BallPendingContact::kCrossbar : BallPendingContact::kPost;
    c.goalPart = bestPart;
    m_pending = c;
    *found = true;
}

// Tests the ball where it is now, without movement, against the same capsules as FindBodyContact.
// The first character in the environment's order that is within margin is returned, not the
// nearest.
const BallCharacter* BallPhysics::FindTouchingCharacter(const BallCharacter* except, float margin) const {
    if (!m_env) return nullptr;
    for (int i = 0; i < m_env->CharacterCount(); ++i) {
        const BallCharacter* character = m_env->GetCharacter(i);
        if (!character || character == except || !character->IsCollidable()) continue;
        if (Length(m_position - character->GetPosition()) > kBodySearchDistance) continue;
        BallVec joints[BallCharacter::kJointCount];
        character->GetBallJoints(joints);
        for (const BodyPart& bp : kBodyParts) {
            const BallVec bone = joints[bp.b] - joints[bp.a];
            const Capsule capsule(joints[bp.a] - bone * (bp.sa - 1.0f), bone * (bp.sa + bp.sb - 1.0f), bp.radius);
            if (PointCapsuleDistance(m_position, capsule) <= bp.radius + kRadius + margin) return character;
        }
    }
    return nullptr;
}

// Looks for the first body part the ball sweeps into. Nothing is searched during the cooldown or
// when the environment forbids body contacts, and the holder is left out because the ball is meant
// to be near him.
void BallPhysics::FindBodyContact(const BallVec& p, const BallVec& movement, float h, bool* found) {
    if (!m_env || m_bodyCooldown > 0 || !m_env->BodyContactsAllowed()) return;
    const float dt = m_timing.secondsPerFrame;
    const BallVec end = p + movement;
    const BallCharacter* holder = m_env->Holder();
    BallCharacter* bestCharacter = nullptr;
    float bestT = 2.0f;
    int bestPart = -1;
    Capsule bestCapsule;
    for (int i = 0; i < m_env->CharacterCount(); ++i) {
        BallCharacter* character = m_env->GetCharacter(i);
        if (!character || character == holder || !character->IsCollidable()) continue;
        BallVec at = character->GetPosition();
        // Both ends of the movement must be far away for the character to be skipped: a ball that
        // starts 3 away and ends 1 away is still tested.
        if (Length(p - at) > kBodySearchDistance && Length(end - at) > kBodySearchDistance) continue;
        BallVec joints[BallCharacter::kJointCount];
        character->GetBallJoints(joints);
        for (int part = 0; part < 14; ++part) {
            const BodyPart& bp = kBodyParts[part];
            BallVec bone = joints[bp.b] - joints[bp.a];
            Capsule capsule(joints[bp.a] - bone * (bp.sa - 1.0f), bone * (bp.sa + bp.sb - 1.0f), bp.radius);
            SweptSphere sphere(p, movement, kRadius);
            if (!IntersectSweptSphereCapsule(sphere, capsule)) continue;
            float t = sphere.t;
            // Sample 1 is the first one after a new prediction's start, which a contact also sets.
            // A ball that begins there touching a body has just left it and must not bounce again.
            if (t == 0.0f && m_current == 1) continue;
            // Once there is another contact, or when the step is only part of a frame, a hit at
            // the very start is ignored, and so is one no earlier than the contact already found.
            if ((*found || h < dt) && (std::fabs(t) <= kMinContactFraction || (*found && t * h >= m_pending.time)))
                continue;
            if (t < bestT) {
                bestT = t;
                bestPart = part;
                bestCharacter = character;
                bestCapsule = capsule;
            }
        }
    }
    if (!bestCharacter) return;
    BallPendingContact c;
    c.time = bestT * h;
    c.point = p + movement * bestT;
    c.timeLeft = bestT < 0.0f ? dt : h - bestT * dt;
    BallVec axisPoint = bestCapsule.start + bestCapsule.axis * bestCapsule.segmentParam;
    BallVec n = Normalised(c.point - axisPoint);
    // These are indexes into kBodyParts, so reordering that table would change which parts count
    // as feet.
    if (bestPart == 8 || bestPart == 13) {
        // Feet: keep the ball low off the boot.
        n.y /= 6.0f;
        // Dividing the height shortens the vector, so it is made unit length again: (0.6, 0.8, 0)
        // becomes about (0.98, 0.22, 0).
        n = Normalised(n);
    }
    c.surfaceCopy.normal = WithW(n, 1.0f);
    c.surfaceCopy.distance = Dot(c.point, n);
    c.surface = &m_pending.surfaceCopy;
    c.surfaceVelocity = bestCharacter->GetMovementVelocity();
    c.friction = m_currentFriction;  // a body leaves the friction as it is
    c.restitution = kBodyRestitution;
    c.character = bestCharacter;
    c.kind = BallPendingContact::kCharacter;
    c.bodyPart = bestPart;
    c.firstJoint = kBodyParts[bestPart].a;
    c.secondJoint = kBodyParts[bestPart].b;
    // The character may refuse the contact. It is asked before m_pending is written, so a contact
    // found earlier then stays in place.
    if (!bestCharacter->HandleBallContact(c.firstJoint, c.secondJoint, 0)) return;
    m_pending = c;
    *found = true;
}

void BallPhysics::FindVolumeContact(const BallVec& p, const BallVec& movement, float h, bool* found) {
    // Asked for when first needed and kept; while the answer is null it is asked for again in each
    // search.
    if (!m_collisionSet && m_env) m_collisionSet = m_env->ResolveCollisionVolume();
    if (!m_collisionSet) return;
    const BallVec end = p + movement;
    float bestT = 2.0f;
    const CollisionFace* bestFace = nullptr;
    for (const CollisionSet::Region& region : m_collisionSet->Regions()) {
        // The footprint is a quick filter on the end of the movement; its array holds x and z
        // alternately, hence half its size as the count.
        if (!PointInFootprint(region.footprint.data(), static_cast<uint32_t>(region.footprint.size() / 2), end))
            continue;
        for (const CollisionFace& face : region.faces) {
            const BallVec& n = face.Normal();
            if (LengthSq(n) == 0.0f) continue;
            // Count only a movement towards the face from the side the ball
            // is on; one starting on it has already bounced off it.
            float side = Dot(p - face.Points()[0], n);
            // With the ball 0.5 in front of the face and a movement of -1 along the normal, the
            // product is -0.5 and the face is tested; a positive product means moving away.
            if (std::fabs(side) <= 0.00001f || side * Dot(movement, n) >= 0.0f) continue;
            BallRay ray{p, movement, 0.0f};
            if (IntersectSegmentFace(ray, face) && ray.t < bestT) {
                bestT = ray.t;
                bestFace = &face;
            }
        }
    }
    if (!bestFace) return;
    float time = bestT * h;
    if (*found && time >= m_pending.time) return;
    BallPendingContact c;
    c.time = time;
    c.point = p + movement * bestT;
    c.timeLeft = (1.0f - bestT) * h;
    c.surfaceCopy.normal = WithW(bestFace->Normal(), 1.0f);
    c.surfaceCopy.distance = Dot(bestFace->Normal(), bestFace->Points()[0]);
    c.surface = &m_pending.surfaceCopy;
    c.friction = kGroundFriction;
    c.restitution = kGroundRestitution;
    c.staticVolume = true;
    m_pending = c;
    *found = true;
}

void BallPhysics::FindNetContact(const BallVec& p, const BallVec& movement, float h, bool* found) {
    if (!m_env) return;
    const float dt = m_timing.secondsPerFrame;
    for (int i = 0; i < m_env->NetCount(); ++i) {
        BallNet* net = m_env->GetNet(i);
        // Filled in by the net as a fraction of a frame, hence the multiplication by dt instead of
        // h.
        float frames = 0.0f;
        if (!net || !net->TestBallEntry(p, movement, &frames)) continue;
        if (frames < 0.0f || frames > 1.0f) continue;
        float time = frames * dt;
        if (*found && time >= m_pending.time) continue;
        BallPendingContact c;
        c.time = time;
        c.timeLeft = h - time;
        // The ball is not moved to the net: the point is its present position, and Update stops
        // its loop on this kind. Friction and restitution keep their current values.
        c.point = m_position;
        c.kind = BallPendingContact::kNet;
        c.friction = m_currentFriction;
        c.restitution = m_currentRestitution;
        m_pending = c;
        *found = true;
    }
}

// An ordinary touch has the ball's centre at kRadius plus the frame's radius from the axis. This
// asks for kRadius or less, so it holds when the centre is much deeper in the part, and Update
// then does not move the ball there.
bool BallPhysics::OnGoalFramePart(const BallVec& point) const {
    for (int goal = 0; goal < 2; ++goal)
        for (int part = 1; part <= 3; ++part) {
            Capsule capsule = GoalFrameCapsule(goal, part);
            float param;
            BallVec axisPoint = ClosestPointOnCapsuleAxis(capsule, point, &param);
            // Leaves 5 percent of the part's length beyond both of its ends.
            if (param >= -0.05f && param <= 1.05f && Length(point - axisPoint) <= kRadius) return true;
        }
    return false;
}

// Tells the environment when the whole ball has gone over a goal line inside the mouth. That takes
// two crossings by the centre: the line itself, then a plane one ball radius behind it. They can
// fall in different steps, so the first is kept in m_goalLineCrossed. With the line at 50 and
// radius 0.1, goal 0 is armed at x = -50 and reported at -50.1.
void BallPhysics::GoalLineTest(const BallVec& from, const BallVec& to) {
    const float c = -m_goals.goalLineX;
    const float halfWidth = 0.5f * m_goals.width;
    const BallVec move = to - from;
    auto inMouth = [&](const BallVec& q) { return q.y >= 0.0f && q.y <= m_goals.height && std::fabs(q.z) <= halfWidth; };
    // Where the movement crosses n.p = plane, if it does.
    auto crossing = [&](const BallVec& n, float plane, BallVec* at) {
        float d0 = Dot(n, from) - plane, d1 = Dot(n, to) - plane;
        // A point exactly on the plane counts as beyond it, so a step ending there and the next
        // one starting there make one crossing together. It also means d0 and d1 differ in the
        // division below.
        if ((d0 > 0.0f) == (d1 > 0.0f)) return false;
        float s = d0 / (d0 - d1);
        *at = from + move * s;
        return true;
    };
    for (int goal = 0; goal < 2; ++goal) {
        // Each normal points into the pitch, so both lines lie at the same distance c and a
        // movement out of the pitch has a negative product.
        const BallVec n = goal == 0 ? BallVec(1.0f, 0.0f, 0.0f) : BallVec(-1.0f, 0.0f, 0.0f);
        BallVec at;
        // Coming back over the line clears the mark, so a ball that did not go fully over has to
        // cross again.
        if (crossing(n, c, &at) && inMouth(at)) m_goalLineCrossed[goal] = Dot(move, n) < 0.0f;
        if (m_goalLineCrossed[goal] && crossing(n, c - kRadius, &at) && inMouth(at)) {
            // Cleared so that the same goal is not reported twice.
            m_goalLineCrossed[0] = m_goalLineCrossed[1] = false;
            if (m_env) m_env->OnGoalLineCrossed(goal);
        }
    }
}

// Stays on the last valid sample; Update recognises the end of the prediction by the index not
// changing.
void BallPhysics::AdvanceSample() {
    if (m_current < m_lastValid) ++m_current;
}

// Moves the ball through one frame, either to the given target or along the predicted samples. The
// way is searched for contacts, and a contact sends the rest of the frame off with the new
// velocity and replaces the prediction. A sample's w is 0 for a frame's end, otherwise the time
// within the frame at which a bounce point is reached.
void BallPhysics::Update(bool driven, const BallVec& target) {
    const float dt = m_timing.secondsPerFrame;
    if (!driven) m_notDriven = true;
    float elapsed = 0.0f;
    // A prediction that began part way through a frame has that time in its first sample, and only
    // what is left of the frame is to be travelled.
    if (!driven && m_current == 0 && m_samples[0].w != 0.0f) elapsed = m_samples[0].w;
    m_stepTime = dt - elapsed;
    m_contactThisStep = m_contactThisFrame = false;
    // Only this frame's contact rebuilds the prediction its readers keep.
    m_rebuilt = false;
    m_pending = BallPendingContact();
    if (m_bodyCooldown > 0) --m_bodyCooldown;

    // The flags and the pending contact are reset before this return, so a resting ball does not
    // show last frame's contact.
    if (m_state == kBallAtRest) return;
    if (!driven && !(m_complete && m_endsAtRest) && m_checkpointIndex != 0) Predict(m_correctToTarget);

    BallVec goal;
    float w = 0.0f;
    if (driven) {
        goal = WithW(target, 0.0f);
    } else {
        AdvanceSample();
        goal = m_samples[m_current];
        w = goal.w;
    }

    bool contact = false;
    bool net = false;
    BallPendingContact resolved;
    // At most four contacts are handled in a frame; after the fourth the rest of the movement is
    // done without another search.
    for (int pass = 0; pass < 4; ++pass) {
        bool hit = false;
        // Bounce points that lie inside this frame come first.
        while (!driven && w != 0.0f && !hit) {
            float part = w - elapsed;
            BallVec from = m_position;
            if (part > 0.0f) {
                BallVec v = (goal - from) / part;
                m_velocity = v;
                m_stepTime = part;
                // The ground is left out because the samples already contain the bounces on it.
                if (FindContacts(from, v, part, false)) {
                    hit = true;
                    break;
                }
                GoalLineTest(from, goal);
                SetPosition(goal);
                AdvanceOrientation(part);
                RecordPose(w);
                elapsed = w;
            }
            int before = m_current;
            AdvanceSample();
            // No sample is left; the loop ends with w at 0 and the step below keeps the same goal.
            if (m_current == before) {
                w = 0.0f;
                break;
            }
            goal = m_samples[m_current];
            w = goal.w;
            // The spin changes at a bounce, so it is taken over with the new sample, and the
            // momentum has to be kept in line with it.
            m_angularVelocity = m_spins[m_current].angularVelocity;
            m_angularMomentum = m_angularVelocity * kInertia;
        }
        float step = dt - elapsed;
        if (!hit && step > 0.0f) {
            BallVec v = (goal - m_position) / step;
            m_velocity = v;
            m_stepTime = step;
            // A driven ball follows no predicted bounces, so the ground is searched too. After a
            // contact driven is true and the same applies.
            hit = FindContacts(m_position, v, step, driven);
            if (!hit) GoalLineTest(m_position, goal);
        }
        if (!hit) break;

        contact = true;
        if (m_pending.kind == BallPendingContact::kNet) {
            net = true;
            break;
        }
        const float tc = m_pending.time;
        if (!OnGoalFramePart(m_pending.point)) {
            GoalLineTest(m_position, m_pending.point);
            SetPosition(m_pending.point);
        }
        // The turn up to the contact uses the old spin, so it has to come before ResolveContact.
        AdvanceOrientation(tc);
        RecordPose(elapsed + tc);
        ResolveContact();
        // Overwritten in each pass, so with several contacts the last one is delivered.
        resolved = m_pending;
        // tc counts from the start of this step. With a frame of 0.04 and a contact 0.01 into it,
        // the remaining 0.03 is travelled at the new velocity.
        elapsed += tc;
        // The rest of the frame goes on with the new velocity.
        goal = m_position + m_velocity * (dt - elapsed);
        w = 0.0f;
        driven = true;  // from here the frame's target is this one, not a sample
    }

    // A net contact ends the frame here, without a final position, a new prediction or a delivery.
    if (net) return;
    if (contact) {
        // The old samples no longer fit the path. The ball is put at the end of the frame, its
        // velocity stepped, and a new prediction started from sample 0.
        m_current = 0;
        m_rebuilt = true;
        SetPosition(goal);
        RecordPose(dt);
        m_stepTime = dt;
        StepVelocity();
        m_stepTime = 2.0f * dt;
        m_checkpointIndex = 0;
        m_correctToTarget = false;
        Predict(false);
        // Put back for the delivery. The contact's surface may point into m_pending's own copy,
        // which this assignment fills again as well.
        m_pending = resolved;
        DeliverPendingContact();
        return;
    }

    if (!driven) {
        m_angularVelocity = m_spins[m_current].angularVelocity;
        m_angularMomentum = m_angularVelocity * kInertia;
    }
    AdvanceOrientation(dt - elapsed);
    SetPosition(goal);
    RecordPose(dt);
    // A contact has already returned above, so driven is still the caller's value here; a driven
    // ball keeps the velocity set in the loop.
    if (driven) return;

    int next = m_current < m_lastValid ? m_current + 1 : m_current;
    // If the next sample is a bounce point 0.01 into the next frame, the distance is divided by
    // 0.01, not by the whole frame. Without a next sample the velocity is zero.
    float tau = m_samples[next].w != 0.0f ? m_samples[next].w : dt;
    m_velocity = next != m_current ? (m_samples[next] - m_position) / tau : BallVec();
    const BallSurface* surface = m_spins[m_current].surface;
    if (surface) {
        // A ball that gains a surface slides for one frame and rolls from the next one on; losing
        // the surface sets it flying again.
        if (m_state == kBallSliding)
            m_state = kBallRolling;
        else if (m_state != kBallRolling)
            m_state = kBallSliding;
        m_surface = surface;
    } else if (m_state == kBallRolling || m_state == kBallSliding) {
        m_state = kBallFlying;
        m_surface = nullptr;
    }
    // The ball comes to rest at the end of the samples or at the marked stop, whichever is reached
    // first; the mark is then cleared so that it cannot match a later index.
    if (m_current >= m_lastValid || m_current == m_stopIndex) {
        ComeToRest();
        m_stopIndex = -1;
    }
}
