#include "tools/animtool/ClipGen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "core/Matrix44.h"
#include "core/Vector3.h"

namespace animtool {
namespace {

constexpr float kPi = 3.14159265f;
constexpr float kRad = kPi / 180.0f;
constexpr float kFps = 30.0f;
constexpr float kAnkleHeight = 0.08f;  // the ankle above the ground with the foot flat
constexpr float kBallRadius = 0.108f;

using V = Vector3;

V Norm(const V& v) { return v.Normalised(); }
V Lerp(const V& a, const V& b, float t) { return a + (b - a) * t; }
float Smooth(float u) {
    u = std::clamp(u, 0.0f, 1.0f);
    return u * u * (3.0f - 2.0f * u);
}

// A rotation as its rows (the images of x, y and z; row-vector convention).
struct Rot {
    V r[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};
V Apply(const V& v, const Rot& m) { return m.r[0] * v.x + m.r[1] * v.y + m.r[2] * v.z; }
Rot Mul(const Rot& a, const Rot& b) {  // a, then b
    Rot m;
    for (int i = 0; i < 3; ++i) m.r[i] = Apply(a.r[i], b);
    return m;
}
Rot Transpose(const Rot& a) {
    Rot m;
    m.r[0] = {a.r[0].x, a.r[1].x, a.r[2].x};
    m.r[1] = {a.r[0].y, a.r[1].y, a.r[2].y};
    m.r[2] = {a.r[0].z, a.r[1].z, a.r[2].z};
    return m;
}
// The rotation taking y to `y` with z as near `zHint` as it can be.
Rot FromYZ(V y, V zHint) {
    y = Norm(y);
    V z = zHint - y * zHint.Dot(y);
    if (z.LengthSquared() < 1e-6f) {
        const V alt = std::fabs(y.y) < 0.9f ? V(0, 1, 0) : V(0, 0, 1);
        z = alt - y * alt.Dot(y);
    }
    z = Norm(z);
    Rot m;
    m.r[1] = y;
    m.r[2] = z;
    m.r[0] = y.Cross(z);
    return m;
}
// The heading's rotation as the root keys encode it (degrees about y).
Rot Yaw(float degrees) {
    const Matrix44 m = Matrix44::FromEuler(0.0f, degrees * kRad, 0.0f);
    Rot r;
    for (int i = 0; i < 3; ++i) r.r[i] = V(m.m[i][0], m.m[i][1], m.m[i][2]);
    return r;
}
V Heading(float degrees) { return Yaw(degrees).r[2]; }
// Which sign of heading turns the forward (+z) to the left (+x).
float LeftSign() { return Heading(10.0f).x > 0.0f ? 1.0f : -1.0f; }
// Leaning forward (towards +z) and sideways (towards +x), degrees, then a
// twist about the leaning axis.
Rot Tilt(float forward, float side, float twist = 0.0f) {
    const V fwd(std::sin(twist * kRad), 0, std::cos(twist * kRad));
    const V up = Norm(V(0, 1, 0) + fwd * std::tan(forward * kRad) + V(1, 0, 0) * std::tan(side * kRad));
    return FromYZ(up, fwd);
}

struct FootPose {
    V ankle;            // world, metres
    float yaw = 0.0f;   // world heading of the foot, degrees
    float pitch = 0.0f; // toe down, degrees
    bool planted = false;
};
struct ArmPose {
    bool reach = false;  // hand to `hand` (root frame), else by angles
    V hand;
    float swing = 0, abduct = 10, elbow = 15;  // degrees
};
struct Pose {
    V root;            // world (y 0)
    float yaw = 0.0f;  // degrees
    V pelvis{0, 0.93f, 0};  // root frame
    float pelvisPitch = 0, pelvisRoll = 0, pelvisTwist = 0;
    float spinePitch = 0, spineRoll = 0, spineTwist = 0, chestPitch = 0, neckPitch = 0, headPitch = 0, headTwist = 0;
    FootPose foot[2];
    ArmPose arm[2];
};

// A foot's weight-bearing spells in the world; between them it swings.
struct Stance {
    float down, up;  // times it lands and lifts
    V at;            // ankle, world
    float yaw;
};
struct FootTrack {
    std::vector<Stance> stances;  // by time
    float lift = 0.08f;
    FootPose At(float t) const {
        FootPose p;
        for (size_t i = 0; i < stances.size(); ++i) {
            const Stance& s = stances[i];
            if (t >= s.down && t <= s.up) {
                p.ankle = s.at, p.yaw = s.yaw, p.planted = true;
                return p;
            }
            if (t < s.down) {
                if (i == 0) {
                    p.ankle = s.at, p.yaw = s.yaw;
                    return p;
                }
                const Stance& a = stances[i - 1];
                const float u = (t - a.up) / (s.down - a.up);
                p.ankle = Lerp(a.at, s.at, Smooth(u)) + V(0, lift * std::sin(kPi * u), 0);
                p.yaw = a.yaw + (s.yaw - a.yaw) * Smooth(u);
                return p;
            }
        }
        p.ankle = stances.back().at, p.yaw = stances.back().yaw;
        return p;
    }
};

// Keeps a foot standing before `first` ends and after `last` begins: the
// planned steps in between stay only where they leave time to swing.
void Bracket(FootTrack& ft, const Stance* first, const Stance* last) {
    constexpr float kSwing = 0.12f;
    std::vector<Stance> kept;
    if (first) kept.push_back(*first);
    for (const Stance& s : ft.stances) {
        if (!kept.empty() && s.down < kept.back().up + kSwing) continue;
        if (last && s.up > last->down - kSwing) continue;
        kept.push_back(s);
    }
    if (last) kept.push_back(*last);
    ft.stances = kept;
}

// The player skeleton's joints as the generators use them.
enum Joint {
    kPelvis = 1, kSpine, kChest, kNeck, kHead, kProp,
    kClavicle = 7, kUpperArm, kForearm, kHand,  // + 6 for the right side
    kThigh = 19, kCalf, kAnkle, kFoot,          // + 4 for the right side
};
int Arm(int side, int joint) { return joint + 6 * side; }
int Leg(int side, int joint) { return joint + 4 * side; }
float SideSign(int side) { return side == 0 ? 1.0f : -1.0f; }  // left is +x

struct Skeleton {
    V offset[27];  // bind offsets from the parent, metres
    float Length(int j) const { return offset[j].Length(); }
};

// Two bones from `base` towards `target`, bending towards `pole`; the unit
// directions of both bones.
void TwoBones(const V& base, const V& target, const V& pole, float l1, float l2, V* u1, V* u2, V* bend) {
    V d = target - base;
    float dist = std::clamp(d.Length(), std::fabs(l1 - l2) + 1e-3f, (l1 + l2) * 0.9999f);
    const V dh = d.LengthSquared() > 1e-8f ? Norm(d) : V(0, -1, 0);
    V p = pole - dh * pole.Dot(dh);
    p = p.LengthSquared() > 1e-8f ? Norm(p) : FromYZ(dh, V(0, 0, 1)).r[2];
    const float c = std::clamp((l1 * l1 + dist * dist - l2 * l2) / (2 * l1 * dist), -1.0f, 1.0f);
    const V knee = base + (dh * c + p * std::sqrt(1 - c * c)) * l1;
    *u1 = Norm(knee - base);
    *u2 = Norm(base + dh * dist - knee);
    *bend = p;
}

struct Solved {
    Rot local[27];
    V pelvisTranslation;
    V world[27];  // joint positions, world (for the generators' own use)
};

Solved Solve(const Skeleton& sk, const Pose& pose) {
    Solved out;
    const Rot root = Yaw(pose.yaw);
    const Rot rootT = Transpose(root);
    auto toRoot = [&](const V& w) { return Apply(w - pose.root, rootT); };
    Rot W[27];
    V P[27];
    const V p = pose.pelvis;
    out.local[kPelvis] = Tilt(pose.pelvisPitch, pose.pelvisRoll, pose.pelvisTwist);
    out.pelvisTranslation = p - sk.offset[kPelvis];
    W[kPelvis] = out.local[kPelvis];
    P[kPelvis] = p;
    out.local[kSpine] = Tilt(pose.spinePitch, pose.spineRoll, pose.spineTwist);
    out.local[kChest] = Tilt(pose.chestPitch, 0);
    out.local[kNeck] = Tilt(pose.neckPitch, 0);
    out.local[kHead] = Tilt(pose.headPitch, 0, pose.headTwist);
    for (int j = kSpine; j <= kHead; ++j) {
        W[j] = Mul(out.local[j], W[j - 1]);
        P[j] = P[j - 1] + Apply(sk.offset[j], W[j - 1]);
    }
    // Legs in the pelvis frame.
    const Rot pelvisT = Transpose(W[kPelvis]);
    for (int s = 0; s < 2; ++s) {
        const FootPose& f = pose.foot[s];
        const V a = Apply(toRoot(f.ankle) - p, pelvisT);
        const V fwdRoot = Heading(f.yaw - pose.yaw);
        const float pitch = f.pitch * kRad;
        const V fwd = fwdRoot * std::cos(pitch) + V(0, -1, 0) * std::sin(pitch);
        const V up = V(0, 1, 0) * std::cos(pitch) + fwdRoot * std::sin(pitch);
        const Rot footPelvis = Mul(FromYZ(up, fwd), pelvisT);
        // Knees point forward and up, so a leg raised in front bends the
        // same way as one below the hip.
        const V pole = Apply(Norm(fwdRoot + V(0, 0.6f, 0)), pelvisT);
        const int thigh = Leg(s, kThigh), calf = Leg(s, kCalf), ankle = Leg(s, kAnkle);
        V u1, u2, bend;
        TwoBones(sk.offset[thigh], a, pole, sk.Length(calf), sk.Length(ankle), &u1, &u2, &bend);
        const Rot r1 = FromYZ(u1 * -1.0f, bend);
        const Rot r2 = FromYZ(u2 * -1.0f, bend);
        out.local[thigh] = r1;
        out.local[calf] = Mul(r2, Transpose(r1));
        out.local[ankle] = Mul(footPelvis, Transpose(r2));
    }
    // Arms in the chest frame.
    const Rot chestT = Transpose(W[kChest]);
    for (int s = 0; s < 2; ++s) {
        const ArmPose& arm = pose.arm[s];
        const float sign = SideSign(s);
        const int clav = Arm(s, kClavicle), upper = Arm(s, kUpperArm), fore = Arm(s, kForearm), hand = Arm(s, kHand);
        if (arm.reach) {
            const V shoulder = sk.offset[clav] + sk.offset[upper];
            const V target = Apply(toRoot(arm.hand) - P[kChest], chestT);
            const V pole = Norm(V(sign * 0.3f, -0.4f, -1.0f));
            V u1, u2, bend;
            TwoBones(shoulder, target, pole, sk.Length(fore), sk.Length(hand), &u1, &u2, &bend);
            const Rot ru = FromYZ(u1 * -1.0f, bend * -1.0f);
            const Rot rf = FromYZ(u2 * -1.0f, bend * -1.0f);
            out.local[upper] = ru;
            out.local[fore] = Mul(rf, Transpose(ru));
        } else {
            const float ab = arm.abduct * kRad, sw = arm.swing * kRad, el = std::max(0.0f, arm.elbow) * kRad;
            const V d(sign * std::sin(ab), -std::cos(ab) * std::cos(sw), std::cos(ab) * std::sin(sw));
            out.local[upper] = FromYZ(d * -1.0f, V(0, 0, 1));
            out.local[fore] = FromYZ(V(0, std::cos(el), -std::sin(el)), V(0, std::sin(el), std::cos(el)));
        }
    }
    // World positions of every joint.
    const int parent[27] = {0, 0, 1, 2, 3, 4, 3, 3, 7, 8, 9, 10, 10, 3, 13, 14, 15, 16, 16, 1, 19, 20, 21, 1, 23, 24, 25};
    Rot w[27];
    V q[27];
    q[0] = V(0, 0, 0);
    for (int j = 1; j < 27; ++j) {
        const int pj = parent[j];
        const Rot& pr = j == 1 ? Rot() : w[pj];
        if (j == 1) {
            w[j] = out.local[1];
            q[j] = p;
        } else {
            w[j] = Mul(out.local[j], pr);
            q[j] = q[pj] + Apply(sk.offset[j], pr);
        }
    }
    for (int j = 0; j < 27; ++j) out.world[j] = pose.root + Apply(q[j], root);
    return out;
}

// ---- The clip being made ----

struct Maker {
    const Skeleton& sk;
    ClipSource clip;
    ClipFacts facts;
    std::vector<Pose> poses;
    float left = LeftSign();

    Maker(const Skeleton& s, const std::string& name, int frames, bool loop) : sk(s) {
        clip.anim.name = name;
        clip.anim.frames = uint32_t(frames);
        clip.anim.loop = loop;
        clip.anim.framesPerSecond = kFps;
        clip.skeleton = "PLAYER01_SKEL";
        facts.name = name;
        poses.resize(size_t(frames));
    }
    int Frames() const { return int(poses.size()); }
    static float Time(int f) { return float(f) / kFps; }
    void Event(uint32_t id, int frame, const std::vector<uint8_t>& payload = {}) {
        PackEvent e;
        e.id = id;
        e.frame = uint32_t(std::clamp(frame, 0, Frames() - 1));
        e.payload = payload;
        clip.anim.events.push_back(e);
    }
    void Contact(int type, int frame) {
        Event(128, frame, ContactEventPayload(type));
        if (type == 0) {
            facts.holdsBall = true;
            clip.anim.ballAnimation = "b_" + clip.anim.name;
        }
    }
    // Keys every frame from the poses.
    void Finish() {
        static const int kAnimated[] = {1, 2, 3, 4, 5, 8, 9, 14, 15, 19, 20, 21, 23, 24, 25};
        for (int s = 0; s < 2; ++s) facts.planted[s].assign(poses.size(), false);
        for (int f = 0; f < Frames(); ++f) {
            const Pose& pose = poses[size_t(f)];
            const Solved solved = Solve(sk, pose);
            // Every frame has a key of its own: planted feet stay exact.
            clip.keyed.insert(uint32_t(f));
            clip.root.push_back({uint32_t(f), pose.root.x, 0.0, pose.root.z, pose.yaw});
            for (int j : kAnimated) {
                float rows[3][3];
                for (int r = 0; r < 3; ++r) {
                    rows[r][0] = solved.local[j].r[r].x, rows[r][1] = solved.local[j].r[r].y;
                    rows[r][2] = solved.local[j].r[r].z;
                }
                clip.rotations[j].push_back({uint32_t(f), QuatFromRows(rows)});
            }
            const V& t = solved.pelvisTranslation;
            clip.translations[kPelvis].push_back({uint32_t(f), t.x, t.y, t.z});
            for (int s = 0; s < 2; ++s) facts.planted[s][size_t(f)] = pose.foot[s].planted;
        }
    }
};

// ---- Values of a clip's list line ----

struct Values {
    const ClipSpec& entry;
    std::string* error;
    bool ok = true;
    float Number(const char* key, float fallback) {
        for (const auto& [k, v] : entry.values)
            if (k == key) {
                char* end = nullptr;
                const float x = std::strtof(v.c_str(), &end);
                if (end == v.c_str() || *end != 0 || !std::isfinite(x)) {
                    Fail(std::string(key) + "=" + v + " is not a number");
                    return fallback;
                }
                return x;
            }
        return fallback;
    }
    std::string Word(const char* key, const char* fallback) {
        for (const auto& [k, v] : entry.values)
            if (k == key) return v;
        return fallback;
    }
    int Side(const char* key, const char* fallback) {
        const std::string w = Word(key, fallback);
        if (w != "left" && w != "right") Fail(std::string(key) + " is left or right");
        return w == "left" ? 0 : 1;
    }
    void Fail(const std::string& what) {
        if (ok) *error = "clip " + entry.name + " (line " + std::to_string(entry.line) + "): " + what;
        ok = false;
    }
};

// ---- Gait: every stepping clip ----

// Cadence (steps a second) and the share of a cycle a foot bears weight, from
// the speed; the stance is shortened so that the leg reaches the plants.
struct Gait {
    float speed, period, duty, pelvis, bob, lift, half;  // half: plant distance ahead of the hip
};
Gait MakeGait(const Skeleton& sk, float speed, float cadenceBase) {
    Gait g;
    g.speed = speed;
    const float steps = cadenceBase + 0.3f * speed;
    g.period = 2.0f / steps;
    g.pelvis = 0.93f - 0.014f * speed;
    g.bob = 0.006f + 0.003f * speed;
    g.lift = std::min(0.25f, 0.06f + 0.025f * speed);
    const float legs = (sk.Length(kCalf) + sk.Length(kAnkle)) * 0.985f;
    const float drop = g.pelvis + g.bob - (-sk.offset[kThigh].y) - kAnkleHeight;
    const float reach = 0.95f * std::sqrt(std::max(0.0f, legs * legs - drop * drop));
    g.duty = std::clamp(0.62f - 0.05f * speed, 0.25f, 0.62f);
    if (speed > 0.01f) g.duty = std::min(g.duty, 2.0f * reach / (speed * g.period));
    g.half = speed * g.duty * g.period / 2;
    return g;
}

using RootPath = std::function<void(float t, V* at, float* yaw)>;

// Steps for both feet along a root path: the left foot lands at k x period,
// the right half a period later; each plant is where the hip will be over
// it halfway through the stance.
void PlanSteps(const Gait& g, const RootPath& path, float from, float to, float width, const V& direction,
               FootTrack feet[2]) {
    for (int s = 0; s < 2; ++s) {
        feet[s].stances.clear();
        feet[s].lift = g.lift;
        for (int k = int(std::floor(from / g.period)) - 1; k * g.period <= to + g.period; ++k) {
            const float down = (float(k) + 0.5f * float(s)) * g.period;
            V at;
            float yaw;
            path(down + g.duty * g.period * 0.5f, &at, &yaw);
            const V off = V(SideSign(s) * width, kAnkleHeight, 0) + direction * 0.0f;
            feet[s].stances.push_back({down, down + g.duty * g.period, at + Apply(off, Yaw(yaw)), yaw});
        }
    }
}

void PoseGait(Maker& m, const Gait& g, const RootPath& path, const FootTrack feet[2], float lean, bool ball) {
    for (int f = 0; f < m.Frames(); ++f) {
        const float t = Maker::Time(f);
        Pose& p = m.poses[size_t(f)];
        path(t, &p.root, &p.yaw);
        const float phase = g.period > 0 ? t / g.period : 0.0f;
        p.pelvis = V(0, g.pelvis + g.bob * std::cos(4 * kPi * phase), 0);
        p.pelvisTwist = 4.0f * std::sin(2 * kPi * phase) * std::min(1.0f, g.speed);
        p.spinePitch = lean;
        p.spineTwist = -p.pelvisTwist;
        p.headPitch = ball ? 12.0f : -lean * 0.5f;
        for (int s = 0; s < 2; ++s) p.foot[s] = feet[s].At(t);
        const float swing = (8.0f + 5.0f * g.speed) * std::cos(2 * kPi * phase);
        p.arm[0].swing = -swing, p.arm[1].swing = swing;
        for (ArmPose& a : p.arm) a.elbow = std::min(100.0f, 15.0f + 12.0f * g.speed), a.abduct = 10.0f;
    }
}

bool GenerateCycle(Maker*& out, const Skeleton& sk, const ClipSpec& entry, std::string* error) {
    Values v{entry, error};
    const float speed = v.Number("speed", 1.5f);
    const std::string dir = v.Word("dir", "fwd");
    const bool ball = v.Number("ball", 0) != 0;
    V direction(0, 0, 1);
    float base = 1.6f;
    if (dir == "back") direction = V(0, 0, -1), base = 1.8f;
    else if (dir == "left") direction = V(LeftSign() > 0 ? 1.0f : -1.0f, 0, 0) * (1.0f), base = 1.8f;
    else if (dir == "right") direction = V(LeftSign() > 0 ? -1.0f : 1.0f, 0, 0), base = 1.8f;
    else if (dir != "fwd") v.Fail("dir is fwd, back, left or right");
    if (!v.ok) return false;
    if (speed <= 0.0f) {
        v.Fail("a cycle needs a speed above 0");
        return false;
    }
    // Left and right are the skeleton's +x and -x whatever the heading sign.
    if (dir == "left") direction = V(1, 0, 0);
    if (dir == "right") direction = V(-1, 0, 0);
    Gait g = MakeGait(sk, speed, base);
    const int n = std::max(12, int(std::lround(g.period * kFps)));
    g.period = float(n) / kFps;
    g.half = speed * g.duty * g.period / 2;
    if (g.duty < 0.15f) {
        v.Fail("too fast for the legs to reach their plants");
        return false;
    }
    out = new Maker(sk, entry.name, n + 1, true);
    RootPath path = [&](float t, V* at, float* yaw) { *at = direction * (speed * t), *yaw = 0.0f; };
    FootTrack feet[2];
    PlanSteps(g, path, -g.period, g.period * 2, 0.09f, direction, feet);
    const float lean = dir == "fwd" ? 1.5f + 1.2f * speed : dir == "back" ? -3.0f : 0.0f;
    PoseGait(*out, g, path, feet, lean, ball);
    out->facts.cycle = true;
    out->facts.stride = speed * g.period;
    return true;
}

// Turns in place and on the run, starts and stops: a root path and steps.
bool GenerateTurn(Maker*& out, const Skeleton& sk, const ClipSpec& entry, std::string* error, bool running) {
    Values v{entry, error};
    const float angle = v.Number("angle", 90.0f) * LeftSign();
    const float speed = running ? v.Number("speed", 4.0f) : 0.0f;
    const bool hunch = !running && v.Number("hunch", 0) != 0;
    if (!v.ok) return false;
    Gait g = MakeGait(sk, speed, running ? 1.6f : 2.2f);
    if (!running) g.duty = 0.6f, g.lift = 0.05f;
    const float duration = running ? 2 * g.period : 0.5f + std::fabs(angle) / 180.0f * 0.6f;
    const int frames = int(std::lround(duration * kFps)) + 1;
    out = new Maker(sk, entry.name, frames, false);
    // Heading eases from 0 to the angle; on the run the root follows it.
    const int samples = 400;
    std::vector<V> track(samples + 1);
    auto yawAt = [&](float t) { return angle * Smooth(t / duration); };
    for (int i = 1; i <= samples; ++i) {
        const float t0 = duration * float(i - 1) / samples, t1 = duration * float(i) / samples;
        track[size_t(i)] = track[size_t(i - 1)] + Heading(yawAt(0.5f * (t0 + t1))) * (speed * (t1 - t0));
    }
    RootPath path = [=](float t, V* at, float* yaw) {
        if (t <= 0) {
            *at = Heading(0) * (speed * t), *yaw = 0;
        } else if (t >= duration) {
            *at = track[samples] + Heading(angle) * (speed * (t - duration)), *yaw = angle;
        } else {
            const float x = t / duration * samples;
            const int i = std::min(samples - 1, int(x));
            *at = Lerp(track[size_t(i)], track[size_t(i + 1)], x - float(i)), *yaw = yawAt(t);
        }
    };
    FootTrack feet[2];
    PlanSteps(g, path, -g.period, duration + g.period, 0.09f, V(0, 0, 1), feet);
    if (!running) {
        // Standing at both ends.
        V at0, at1;
        float y0, y1;
        path(0, &at0, &y0);
        path(duration, &at1, &y1);
        for (int s = 0; s < 2; ++s) {
            const Stance first{-1.0f, 0.1f + 0.25f * float(s) * duration, at0 + Apply(V(SideSign(s) * 0.09f, kAnkleHeight, 0), Yaw(y0)), y0};
            const Stance last{duration - 0.35f + 0.25f * float(s), duration + 1, at1 + Apply(V(SideSign(s) * 0.09f, kAnkleHeight, 0), Yaw(y1)), y1};
            Bracket(feet[s], &first, &last);
        }
    }
    PoseGait(*out, g, path, feet, running ? 1.5f + speed : 0.0f, false);
    // Turning the back on the ball: bent over, head down, the forearms
    // raised before the face.
    if (hunch)
        for (int f = 0; f < out->Frames(); ++f) {
            Pose& p = out->poses[size_t(f)];
            const float u = Smooth(Maker::Time(f) / (0.6f * duration));
            p.spinePitch += 25.0f * u;
            p.chestPitch = 10.0f * u;
            p.headPitch = 20.0f * u;
            p.pelvis.y -= 0.06f * u;
            for (ArmPose& a : p.arm) {
                a.swing = a.swing * (1 - u) + 75.0f * u;
                a.abduct = 10.0f + 15.0f * u;
                a.elbow = a.elbow * (1 - u) + 120.0f * u;
            }
        }
    return true;
}

bool GenerateStartStop(Maker*& out, const Skeleton& sk, const ClipSpec& entry, std::string* error, bool start) {
    Values v{entry, error};
    const float speed = v.Number("speed", 4.0f);
    if (!v.ok) return false;
    const float duration = 0.6f + 0.12f * speed;
    const int frames = int(std::lround(duration * kFps)) + 1;
    out = new Maker(sk, entry.name, frames, false);
    // Speed ramps linearly; distance is its integral.
    auto dist = [=](float t) {
        t = std::clamp(t, 0.0f, duration);
        const float a = speed / duration;
        return start ? 0.5f * a * t * t : speed * t - 0.5f * a * t * t;
    };
    RootPath path = [=](float t, V* at, float* yaw) {
        float d = dist(t);
        if (t < 0) d = start ? 0.0f : speed * t;
        if (t > duration) d = dist(duration) + (start ? speed * (t - duration) : 0.0f);
        *at = V(0, 0, d), *yaw = 0;
    };
    Gait g = MakeGait(sk, speed, 1.6f);
    FootTrack feet[2];
    PlanSteps(g, path, -g.period, duration + g.period, 0.09f, V(0, 0, 1), feet);
    // Feet that stand before the start or after the stop stay put.
    for (int s = 0; s < 2; ++s) {
        V at;
        float yaw;
        if (start) {
            path(0, &at, &yaw);
            const Stance first{-1.0f, 0.05f + 0.5f * float(s) * g.period, at + V(SideSign(s) * 0.09f, kAnkleHeight, 0), 0};
            Bracket(feet[s], &first, nullptr);
        } else {
            path(duration, &at, &yaw);
            const Stance last{duration - 0.2f + 0.1f * float(s), duration + 1, at + V(SideSign(s) * 0.09f, kAnkleHeight, 0), 0};
            Bracket(feet[s], nullptr, &last);
        }
    }
    PoseGait(*out, g, path, feet, 2.0f + 0.5f * speed, false);
    return true;
}

// Standing: feet planted, the chest breathing; arms by kind. Loops.
void StandFeet(Maker& m, float width, float forward) {
    for (Pose& p : m.poses)
        for (int s = 0; s < 2; ++s) {
            p.foot[s].ankle = p.root + V(SideSign(s) * width, kAnkleHeight, forward * (s == 0 ? 1.0f : -1.0f));
            p.foot[s].yaw = 0, p.foot[s].planted = true;
        }
}

bool GenerateStance(Maker*& out, const Skeleton& sk, const ClipSpec& entry, std::string* error) {
    Values v{entry, error};
    const std::string kind = v.Word("kind", "idle");
    const float seconds = v.Number("seconds", 2.0f);
    if (!v.ok) return false;
    const int frames = int(std::lround(seconds * kFps)) + 1;
    out = new Maker(sk, entry.name, frames, true);
    float width = 0.10f, pelvis = 0.935f;
    if (kind == "ready") width = 0.16f, pelvis = 0.86f;
    else if (kind == "keeper") width = 0.20f, pelvis = 0.80f;
    else if (kind == "wall") width = 0.08f, pelvis = 0.93f;
    else if (kind != "idle") {
        v.Fail("kind is idle, ready, keeper or wall");
        return false;
    }
    StandFeet(*out, width, 0.0f);
    for (int f = 0; f < frames; ++f) {
        Pose& p = out->poses[size_t(f)];
        const float breath = std::sin(2 * kPi * Maker::Time(f) / seconds);
        p.pelvis = V(0, pelvis + 0.003f * breath, 0);
        p.chestPitch = -1.5f * breath;
        p.spinePitch = kind == "keeper" ? 20.0f : kind == "ready" ? 10.0f : 2.0f;
        p.headPitch = -p.spinePitch * 0.6f;
        for (int s = 0; s < 2; ++s) {
            ArmPose& a = p.arm[s];
            if (kind == "keeper") a.abduct = 35, a.swing = 30, a.elbow = 60;
            else if (kind == "wall") a.abduct = 5, a.swing = 25, a.elbow = 70;
            else a.abduct = 10 + breath, a.elbow = 15;
        }
    }
    out->facts.cycle = true;
    out->facts.stride = 0.0f;
    return true;
}

// ---- Strikes ----

// Catmull-Rom through timed points (clamped at the ends).
V Spline(const std::vector<std::pair<float, V>>& pts, float t) {
    if (t <= pts.front().first) return pts.front().second;
    if (t >= pts.back().first) return pts.back().second;
    size_t i = 1;
    while (pts[i].first < t) ++i;
    const V& p1 = pts[i - 1].second;
    const V& p2 = pts[i].second;
    const V& p0 = i >= 2 ? pts[i - 2].second : p1;
    const V& p3 = i + 1 < pts.size() ? pts[i + 1].second : p2;
    const float u = (t - pts[i - 1].first) / (pts[i].first - pts[i - 1].first);
    const float u2 = u * u, u3 = u2 * u;
    return (p1 * 2.0f + (p2 - p0) * u + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * u2 + (p1 * 3.0f - p0 - p2 * 3.0f + p3) * u3) *
           0.5f;
}

// The foot joint's offset from the ankle for a foot pitched toe down.
V FootOffset(const Skeleton& sk, int side, float pitchDegrees) {
    const float p = pitchDegrees * kRad;
    const V up(0, std::cos(p), std::sin(p)), fwd(0, -std::sin(p), std::cos(p));
    const V o = sk.offset[Leg(side, kFoot)];
    return V(o.x, 0, 0) + up * o.y + fwd * o.z;
}

bool GenerateStrike(Maker*& out, const Skeleton& sk, const ClipSpec& entry, std::string* error) {
    Values v{entry, error};
    const int kick = v.Side("foot", "right");
    const float approach = v.Number("approach", 0.0f) * LeftSign();
    const std::string kind = v.Word("kind", "pass");
    if (!v.ok) return false;
    float height = kBallRadius, pitch = 35.0f, follow = 0.45f, lean = 4.0f;
    if (kind == "pass") pitch = 10.0f, follow = 0.3f;
    else if (kind == "long") follow = 0.6f, lean = -4.0f;
    else if (kind == "chip") follow = 0.7f, lean = -8.0f, pitch = 45.0f;
    else if (kind == "shot") follow = 0.55f, lean = 8.0f;
    else if (kind == "clear") follow = 0.8f, lean = -6.0f;
    else if (kind == "volley") height = 0.40f, follow = 0.5f, lean = -6.0f;
    else {
        v.Fail("kind is pass, long, chip, shot, clear or volley");
        return false;
    }
    const int plant = 1 - kick;
    const float ks = SideSign(kick), ps = SideSign(plant);
    const float duration = 1.0f, tc = 0.6f;
    const int frames = int(duration * kFps) + 1, contactFrame = int(std::lround(tc * kFps));
    out = new Maker(sk, entry.name, frames, false);
    const V ball(0, height, 0);
    const V contact = ball - V(0, 0.02f, kBallRadius - 0.01f);
    const V rootC(-ks * 0.12f, 0, -0.30f);
    auto yawAt = [=](float t) { return approach * (1.0f - Smooth(t / tc)); };
    auto rootAt = [=](float t) {
        if (t < tc) return rootC - Heading(yawAt(t) * 0.5f) * (1.2f * std::pow(1.0f - t / tc, 1.3f));
        return rootC + V(0, 0, 0.2f * (t - tc) / (duration - tc));
    };
    // The plant foot lands beside the ball; the kicking foot swings through
    // the contact point with the foot pitched for the kind.
    const V ankleC = contact - FootOffset(sk, kick, pitch);
    // The approach steps along the root's path; the plant foot's last step
    // lands beside the ball, the kicking foot lifts from its last plant.
    Gait g = MakeGait(sk, 2.5f, 1.6f);
    RootPath path = [&](float t, V* at, float* yaw) { *at = rootAt(t), *yaw = yawAt(t); };
    FootTrack feet[2];
    PlanSteps(g, path, -g.period, tc, 0.09f, V(0, 0, 1), feet);
    const Stance plantLast{tc - 0.12f, duration + 1, V(ps * 0.22f, kAnkleHeight, -0.08f), 0};
    Bracket(feet[plant], nullptr, &plantLast);
    const FootTrack& plantTrack = feet[plant];
    FootTrack& kickTrack = feet[kick];
    while (kickTrack.stances.size() > 1 && kickTrack.stances.back().down > tc - 0.45f) kickTrack.stances.pop_back();
    kickTrack.stances.back().up = std::min(kickTrack.stances.back().up, tc - 0.3f);
    const float tLift = kickTrack.stances.back().up, tEnd = duration - 0.12f;
    const V kickStart = kickTrack.stances.back().at;
    const V kickEnd = rootAt(duration) + V(ks * 0.09f, kAnkleHeight, 0);
    const std::vector<std::pair<float, V>> swing = {
        {tLift, kickStart},
        {tc - 0.14f, V(ankleC.x, ankleC.y + 0.25f, ankleC.z - 0.45f)},
        {tc, ankleC},
        {tc + 0.16f, V(ankleC.x, ankleC.y + follow * 0.6f, ankleC.z + follow)},
        {tEnd, kickEnd}};
    for (int f = 0; f < frames; ++f) {
        const float t = Maker::Time(f);
        Pose& p = out->poses[size_t(f)];
        p.root = rootAt(t);
        p.yaw = yawAt(t);
        p.pelvis = V(0, 0.90f - 0.04f * Smooth(1 - std::fabs(t - tc) / 0.3f), 0);
        p.spinePitch = lean * Smooth(1 - std::fabs(t - tc) / 0.4f) + 3.0f;
        p.pelvisTwist = -ks * 12.0f * std::sin(kPi * std::clamp((t - tLift) / (tEnd - tLift), 0.0f, 1.0f));
        p.headPitch = 15.0f;
        p.foot[plant] = plantTrack.At(t);
        if (t <= tLift) {
            p.foot[kick] = kickTrack.At(t);
        } else if (t >= tEnd) {
            p.foot[kick].ankle = kickEnd, p.foot[kick].yaw = 0, p.foot[kick].planted = true;
        } else {
            p.foot[kick].ankle = Spline(swing, t);
            p.foot[kick].yaw = yawAt(t);
            const float u = std::clamp((t - tLift) / (tc - tLift), 0.0f, 1.0f);
            p.foot[kick].pitch = t <= tc ? pitch * Smooth(u) : pitch * (1 - Smooth((t - tc) / (tEnd - tc)));
        }
        if (f == contactFrame) p.foot[kick].ankle = ankleC, p.foot[kick].pitch = pitch, p.foot[kick].yaw = 0;
        // The arm opposite the kicking leg swings out for balance.
        p.arm[plant].abduct = 10 + 35 * Smooth(1 - std::fabs(t - tc) / 0.4f);
        p.arm[kick].swing = 20 * Smooth(1 - std::fabs(t - tc) / 0.4f);
    }
    out->Contact(1, contactFrame);
    out->facts.contactFrame = contactFrame;
    out->facts.strikeJoint = Leg(kick, kFoot);
    out->facts.contact[0] = contact.x, out->facts.contact[1] = contact.y, out->facts.contact[2] = contact.z;
    return true;
}

// ---- Hands: catches, throws, headers and gestures ----

// Both hands around a ball centre (root frame of yaw 0).
void HandsOn(Pose& p, const V& ball) {
    for (int s = 0; s < 2; ++s) {
        p.arm[s].reach = true;
        p.arm[s].hand = ball + V(SideSign(s) * (kBallRadius + 0.005f), 0, 0);
    }
}

bool GenerateHands(Maker*& out, const Skeleton& sk, const ClipSpec& entry, std::string* error) {
    Values v{entry, error};
    const std::string kind = v.Word("kind", "catch");
    const std::string height = v.Word("height", "chest");
    if (!v.ok) return false;
    const float duration = kind == "catch" ? 1.0f : 1.2f;
    const int frames = int(duration * kFps) + 1;
    out = new Maker(sk, entry.name, frames, false);
    StandFeet(*out, kind == "throwin" ? 0.14f : 0.15f, kind == "throwin" ? 0.12f : 0.0f);
    const V chest(0, 1.15f, 0.28f);
    V catchAt = chest;
    float pelvis = 0.88f;
    if (height == "low") catchAt = V(0, 0.55f, 0.50f), pelvis = 0.66f;
    else if (height == "high") catchAt = V(0, 1.92f, 0.30f);
    else if (height != "chest") {
        v.Fail("height is low, chest or high");
        return false;
    }
    std::vector<std::pair<float, V>> ballPath;
    int holdFrame = 0, releaseFrame = -1, switchFrame = -1;
    if (kind == "catch") {
        holdFrame = 12;
        ballPath = {{0.0f, catchAt + V(0, 0, 0.25f)}, {0.4f, catchAt}, {0.75f, chest}, {duration, chest}};
    } else if (kind == "throw" || kind == "throwin") {
        releaseFrame = 26;
        switchFrame = kind == "throw" ? 10 : -1;
        ballPath = {{0.0f, chest}, {0.5f, V(0, 2.0f, -0.20f)}, {0.87f, V(0, 2.05f, 0.35f)}, {duration, V(0, 1.7f, 0.6f)}};
    } else {
        v.Fail("kind is catch, throw or throwin");
        return false;
    }
    for (int f = 0; f < frames; ++f) {
        const float t = Maker::Time(f);
        Pose& p = out->poses[size_t(f)];
        const V ball = Spline(ballPath, t);
        HandsOn(p, ball);
        p.pelvis = V(0, kind == "catch" ? 0.93f + (pelvis - 0.93f) * Smooth(1 - std::fabs(t - 0.4f) / 0.4f) : 0.92f, 0);
        p.spinePitch = kind == "catch" ? (height == "low" ? 40.0f : 8.0f) : (t < 0.5f ? -12.0f * Smooth(t / 0.5f) : 10.0f);
        p.headPitch = -5.0f;
    }
    out->Contact(0, holdFrame);
    if (switchFrame >= 0) out->Event(131, switchFrame);
    if (releaseFrame >= 0) out->Contact(2, releaseFrame);
    out->facts.holdsBall = true;
    return true;
}

// A keeper's drop kick: held, dropped (release 4) and struck on the volley.
bool GenerateDropKick(Maker*& out, const Skeleton& sk, const ClipSpec& entry, std::string* error) {
    ClipSpec volley = entry;
    volley.values = {{"foot", "right"}, {"kind", "volley"}};
    if (!GenerateStrike(out, sk, volley, error)) return false;
    const int contact = out->facts.contactFrame;
    const V ball(out->facts.contact[0], out->facts.contact[1] + 0.02f, out->facts.contact[2] + kBallRadius - 0.01f);
    for (int f = 0; f < contact - 6; ++f) {
        Pose& p = out->poses[size_t(f)];
        HandsOn(p, p.root + V(0, 1.1f, 0.3f));
    }
    out->clip.anim.events.clear();
    out->Contact(0, 0);
    out->Contact(4, contact - 7);
    out->Contact(1, contact);
    (void)ball;
    return true;
}

bool GenerateHeader(Maker*& out, const Skeleton& sk, const ClipSpec& entry, std::string* error) {
    Values v{entry, error};
    const float jump = v.Number("jump", 0.25f);
    if (!v.ok) return false;
    const int frames = 25, contactFrame = 12;
    out = new Maker(sk, entry.name, frames, false);
    StandFeet(*out, 0.12f, 0.0f);
    for (int f = 0; f < frames; ++f) {
        const float t = Maker::Time(f);
        Pose& p = out->poses[size_t(f)];
        const float u = std::clamp((t - 0.1f) / 0.6f, 0.0f, 1.0f);
        const float rise = jump * std::sin(kPi * u);
        p.pelvis = V(0, 0.92f - 0.12f * std::sin(kPi * std::clamp(t / 0.2f, 0.0f, 1.0f)) * (t < 0.2f) + rise, 0);
        for (int s = 0; s < 2; ++s) {
            p.foot[s].ankle.y = kAnkleHeight + rise;
            p.foot[s].planted = rise < 1e-4f;
        }
        p.spinePitch = 12.0f * std::sin(2 * kPi * u);
        p.neckPitch = 10.0f * std::sin(2 * kPi * u);
        for (ArmPose& a : p.arm) a.abduct = 25, a.swing = 35 * std::sin(kPi * u), a.elbow = 70;
    }
    const Solved at = Solve(sk, out->poses[size_t(contactFrame)]);
    out->Contact(1, contactFrame);
    out->facts.contactFrame = contactFrame;
    out->facts.strikeJoint = kHead;
    const V ball = at.world[kHead] + V(0, 0.05f, 0.07f);  // the forehead
    out->facts.contact[0] = ball.x, out->facts.contact[1] = ball.y, out->facts.contact[2] = ball.z;
    return true;
}

// A jump in place (a wall's): a dip, both feet leave the ground together on
// a ballistic rise and land where they stood, a dip to soak the landing.
// Arms by kind: covering, raised, or flung out to one side with the body
// leaning after them.
bool GenerateJump(Maker*& out, const Skeleton& sk, const ClipSpec& entry, std::string* error) {
    Values v{entry, error};
    const float height = v.Number("height", 0.3f);
    const std::string arms = v.Word("arms", "cover");
    const float lean = v.Number("lean", 0.0f) * LeftSign();
    if (!v.ok) return false;
    if (height <= 0.0f || height > 0.8f) {
        v.Fail("height is above 0 and at most 0.8 m");
        return false;
    }
    if (arms != "cover" && arms != "up" && arms != "out") {
        v.Fail("arms is cover, up or out");
        return false;
    }
    constexpr float kGravity = 9.81f, kDip = 0.25f, kSettle = 0.35f;
    const float air = 2.0f * std::sqrt(2.0f * height / kGravity);
    const float duration = kDip + air + kSettle;
    const int frames = int(std::lround(duration * kFps)) + 1;
    out = new Maker(sk, entry.name, frames, false);
    StandFeet(*out, 0.10f, 0.0f);
    for (int f = 0; f < frames; ++f) {
        const float t = Maker::Time(f);
        Pose& p = out->poses[size_t(f)];
        const float u = std::clamp((t - kDip) / air, 0.0f, 1.0f);
        const float rise = height * 4.0f * u * (1.0f - u);
        float dip = 0.0f;
        if (t < kDip) dip = 0.10f * std::sin(kPi * t / kDip);
        else if (t > kDip + air) dip = 0.08f * std::sin(kPi * std::clamp((t - kDip - air) / kSettle, 0.0f, 1.0f));
        const float w = std::sin(kPi * std::clamp(t / duration, 0.0f, 1.0f));
        p.pelvis = V(0, 0.93f - dip + rise, 0);
        p.pelvisRoll = lean * w;
        p.spineRoll = lean * 0.5f * w;
        p.spinePitch = 6.0f * dip / 0.1f;
        for (int s = 0; s < 2; ++s) {
            p.foot[s].ankle.y = kAnkleHeight + rise;
            p.foot[s].planted = rise < 1e-4f;
            p.foot[s].pitch = rise > 0.0f ? 15.0f * std::sin(kPi * u) : 0.0f;
            ArmPose& a = p.arm[s];
            if (arms == "cover") a.abduct = 5, a.swing = 25, a.elbow = 70;
            else if (arms == "up") a.abduct = 10 + 20 * w, a.swing = 150 * w, a.elbow = 15;
            else a.abduct = 10 + ((lean >= 0.0f) == (s == 0) ? 80.0f : 35.0f) * w, a.swing = 10, a.elbow = 20;
        }
    }
    return true;
}

// Gestures: feet planted, arms to targets or angles over a raise and hold.
bool GenerateGesture(Maker*& out, const Skeleton& sk, const ClipSpec& entry, std::string* error) {
    Values v{entry, error};
    const std::string kind = v.Word("kind", "celebrate");
    const float seconds = v.Number("seconds", 1.6f);
    if (!v.ok) return false;
    const int frames = int(std::lround(seconds * kFps)) + 1;
    out = new Maker(sk, entry.name, frames, false);
    StandFeet(*out, 0.11f, 0.0f);
    struct ArmGoal {
        float swing, abduct, elbow;
    };
    ArmGoal left{0, 10, 15}, right{0, 10, 15};
    bool whistle = false;
    if (kind == "celebrate") left = right = {20, 150, 20};
    else if (kind == "protest") left = right = {50, 30, 80};
    else if (kind == "whistle") whistle = true, left = {0, 10, 15};
    else if (kind == "point") right = {90, 5, 5};
    else if (kind == "advantage") left = right = {80, 10, 10};
    else if (kind == "card") right = {175, 5, 5};
    else if (kind == "flagup") left = {178, 3, 3};
    else if (kind == "flagside") left = {90, 80, 5};
    else if (kind == "flagdown") left = {45, 5, 5};
    else if (kind == "watch") left = {70, 15, 110};
    else {
        v.Fail("kind is celebrate, protest, whistle, point, advantage, card, flagup, flagside, flagdown or watch");
        return false;
    }
    for (int f = 0; f < frames; ++f) {
        const float t = Maker::Time(f);
        const float u = Smooth(t / 0.4f) * (1 - Smooth((t - (seconds - 0.4f)) / 0.4f));
        Pose& p = out->poses[size_t(f)];
        p.pelvis = V(0, 0.935f, 0);
        p.headPitch = kind == "celebrate" ? -15.0f * u : kind == "watch" ? 25.0f * u : 0.0f;
        const ArmGoal goals[2] = {left, right};
        for (int s = 0; s < 2; ++s) {
            p.arm[s].swing = goals[s].swing * u;
            p.arm[s].abduct = 10 + (goals[s].abduct - 10) * u;
            p.arm[s].elbow = 15 + (goals[s].elbow - 15) * u;
        }
        if (whistle) {
            const Solved rest = Solve(sk, p);
            const V mouth = rest.world[kHead] + V(0, -0.05f, 0.10f) - p.root;
            const V restHand = rest.world[Arm(1, kHand)] - p.root;
            p.arm[1].reach = true;
            p.arm[1].hand = p.root + Lerp(restHand, mouth, u);
        }
    }
    return true;
}

// Tackles, dives and falls: the body goes to the ground (no ground check).
bool GenerateGround(Maker*& out, const Skeleton& sk, const ClipSpec& entry, std::string* error) {
    Values v{entry, error};
    const std::string kind = v.Word("kind", "slide");
    const int side = v.Side("side", "right");
    if (!v.ok) return false;
    const float ss = SideSign(side);
    const bool dive = kind == "divelow" || kind == "divehigh";
    const float duration = kind == "getup" ? 1.2f : dive ? 1.1f : 1.0f;
    const int frames = int(duration * kFps) + 1;
    // A dive meets the ball half-way through.
    const float diveContact = Maker::Time(frames / 2);
    out = new Maker(sk, entry.name, frames, false);
    out->facts.groundExempt = true;
    if (kind != "slide" && kind != "poke" && kind != "block" && kind != "hook" && kind != "fallback" &&
        kind != "fallfront" && kind != "stumble" && kind != "getup" && kind != "lunge" && !dive) {
        v.Fail("kind is slide, poke, block, hook, lunge, stumble, fallback, fallfront, getup, divelow or divehigh");
        return false;
    }
    // Progress towards the lowest pose (getting up runs it backwards).
    for (int f = 0; f < frames; ++f) {
        const float t = Maker::Time(f);
        float u = Smooth(t / (duration * 0.6f));
        if (kind == "getup") u = 1 - Smooth((t - 0.2f) / (duration - 0.3f));
        Pose& p = out->poses[size_t(f)];
        V travel(0, 0, 0);
        float pelvis = 0.93f, pitch = 0, roll = 0;
        V lead(0, 0, 0), trail(0, 0, 0);
        if (kind == "slide") {
            travel = V(0, 0, 2.2f * u), pelvis = 0.93f - 0.75f * u, pitch = -35 * u;
            lead = V(0, -0.0f, 0.75f * u), trail = V(0, 0, 0.15f * u);
        } else if (kind == "poke" || kind == "block" || kind == "hook") {
            const float reach = kind == "poke" ? 0.55f : kind == "block" ? 0.35f : 0.45f;
            const float w = std::sin(kPi * std::clamp(t / duration, 0.0f, 1.0f));
            pelvis = 0.9f - 0.08f * w;
            lead = kind == "hook" ? V(ss * 0.35f * w, 0.05f * w, reach * w) : V(0, 0.1f * w * (kind == "block"), reach * w);
        } else if (kind == "lunge") {
            // Into a shot's path: a quick step to the side, low, the leg on
            // that side stretched out across the ball's way a little off the
            // ground, held while the ball comes, then back up where he landed.
            // A shot is on him a few tenths of a second after it is struck:
            // the stretch is full a fifth of a second in.
            const float out = Smooth(t / 0.2f) * (1 - Smooth((t - 0.6f) / 0.4f));
            travel = V(ss * 0.3f * Smooth(t / 0.2f), 0, 0);
            pelvis = 0.93f - 0.25f * out, roll = -ss * 10 * out;
            lead = V(ss * 0.5f * out, 0.15f * out, 0.15f * out);
        } else if (kind == "stumble") {
            const float w = std::sin(kPi * std::clamp(t / duration, 0.0f, 1.0f));
            travel = V(0, 0, 0.8f * Smooth(t / duration)), pelvis = 0.93f - 0.25f * w, pitch = 35 * w;
            lead = V(0, 0, 0.35f * w);
        } else if (kind == "fallback" || kind == "fallfront" || kind == "getup") {
            const float dir = kind == "fallfront" ? 1.0f : -1.0f;
            travel = V(0, 0, dir * 0.5f * u), pelvis = 0.93f - 0.78f * u, pitch = dir * 80 * u;
            lead = V(0, 0.1f * u, dir * 0.6f * u), trail = V(0, 0.1f * u, dir * 0.4f * u);
        } else if (kind == "divelow") {
            travel = V(ss * 1.6f * u, 0, 0), pelvis = 0.85f - 0.6f * u, roll = ss * 75 * u;
            lead = V(ss * 0.2f * u, 0.3f * u, 0), trail = V(ss * 0.1f * u, 0.2f * u, 0);
        } else {
            // A high dive springs up and out and meets the ball at the top
            // of its flight, the body still half upright; he lands on his
            // side after it.
            const float rise = Smooth(t / diveContact), fall = Smooth((t - diveContact) / (duration - diveContact));
            travel = V(ss * (1.35f * rise + 0.35f * fall), 0, 0);
            pelvis = 0.85f + 0.25f * rise - 0.85f * fall, roll = ss * (40 * rise + 35 * fall);
            lead = V(ss * 0.2f * rise, 0.3f * rise, 0), trail = V(ss * 0.1f * rise, 0.2f * rise, 0);
        }
        p.root = travel;
        p.pelvis = V(0, pelvis, 0);
        p.pelvisPitch = pitch, p.pelvisRoll = roll;
        p.spinePitch = -pitch * 0.2f;
        // Feet below the hips, the leading one (the tackling or diving side)
        // pushed out.
        const V base = p.root + V(0, pelvis - 0.84f, 0);
        for (int s = 0; s < 2; ++s) {
            const V extra = s == side ? lead : trail;
            p.foot[s].ankle = V(base.x + SideSign(s) * 0.1f + extra.x, std::max(kAnkleHeight, base.y + kAnkleHeight) + extra.y,
                                base.z + extra.z);
            p.foot[s].pitch = kind == "slide" && s == side ? 30.0f * u : 0.0f;
        }
        for (int s = 0; s < 2; ++s) p.arm[s].abduct = dive ? (s == side ? 160.0f : 120.0f) * u + 10 : 30 * u + 10;
        // The high dive's leading arm stretches past his head, straight,
        // before the contact.
        if (kind == "divehigh") {
            const float reach = Smooth(t / diveContact);
            p.arm[side].abduct = 10 + 170 * reach, p.arm[side].elbow = 15 - 12 * reach;
        }
        // A blocker keeps his arms in, behind him.
        if (kind == "lunge")
            for (ArmPose& a : p.arm)
                a.abduct = 8, a.swing = -25 * Smooth(t / 0.2f) * (1 - Smooth((t - 0.6f) / 0.4f));
    }
    // A tackle meets the ball at its contact frame with a release (type 2):
    // the tackle action's strike knocks the ball there.
    if (kind == "slide") {
        // The slide's start names the sliding leg's ankle (joint + 1: 22
        // left, 26 right), whose track the skid mark follows. It comes a
        // tenth of a second before the contact: the motion starts a tackle
        // clip late to meet the ball at its contact, and a start it jumps
        // over never fires.
        const uint32_t ankle = side == 0 ? 22u : 26u;
        out->Event(126, frames / 2 - 3, {uint8_t(ankle), 0, 0, 0});
        out->Event(127, frames - 6);
        out->Contact(2, frames / 2);
    } else if (dive) {
        out->Contact(0, frames / 2);
    } else if (kind == "poke" || kind == "block" || kind == "hook") {
        out->Contact(2, frames / 2);
    }
    return true;
}

}  // namespace

std::vector<uint8_t> ContactEventPayload(int type) {
    std::vector<uint8_t> bytes(16, 0);
    const uint32_t word = uint32_t(type);
    for (int i = 0; i < 4; ++i) bytes[size_t(12 + i)] = uint8_t(word >> (8 * i));
    return bytes;
}

bool ReadClipList(const std::string& path, std::vector<ClipSpec>* out, std::string* error) {
    std::vector<Line> lines;
    if (!ReadLines(path, &lines, error)) return false;
    for (const Line& line : lines) {
        const int number = line.number;
        ClipSpec entry;
        entry.line = number;
        entry.name = line.words[0];
        if (line.words.size() < 2) {
            *error = path + ":" + std::to_string(number) + ": clip " + entry.name + " names no generator";
            return false;
        }
        entry.generator = line.words[1];
        for (size_t k = 2; k < line.words.size(); ++k) {
            const std::string& w = line.words[k];
            const size_t eq = w.find('=');
            if (eq == std::string::npos || eq == 0) {
                *error = path + ":" + std::to_string(number) + ": \"" + w + "\" is not key=value";
                return false;
            }
            entry.values.emplace_back(w.substr(0, eq), w.substr(eq + 1));
        }
        for (const ClipSpec& other : *out)
            if (other.name == entry.name) {
                *error = path + ":" + std::to_string(number) + ": clip " + entry.name + " listed twice";
                return false;
            }
        out->push_back(std::move(entry));
    }
    return true;
}

bool GenerateClips(const std::vector<ClipSpec>& entries, const SkeletonSource& player, std::vector<ClipSource>* playerClips,
                   std::vector<ClipFacts>* facts, std::string* error) {
    if (player.file.joints.size() != 26) {
        *error = "skeleton " + player.name + ": the generators pose 26 joints under the root";
        return false;
    }
    Skeleton sk;
    const float unit = float(player.file.scale) / 10000.0f;
    for (int j = 1; j < 27; ++j) {
        const auto& m = player.file.joints[size_t(j - 1)].matrix;
        sk.offset[j] = V(m[3][0] * unit, m[3][1] * unit, m[3][2] * unit);
    }
    for (const ClipSpec& entry : entries) {
        Maker* m = nullptr;
        bool ok = false;
        const std::string& g = entry.generator;
        if (g == "cycle") ok = GenerateCycle(m, sk, entry, error);
        else if (g == "turn") ok = GenerateTurn(m, sk, entry, error, false);
        else if (g == "runturn") ok = GenerateTurn(m, sk, entry, error, true);
        else if (g == "start") ok = GenerateStartStop(m, sk, entry, error, true);
        else if (g == "stop") ok = GenerateStartStop(m, sk, entry, error, false);
        else if (g == "stance") ok = GenerateStance(m, sk, entry, error);
        else if (g == "strike") ok = GenerateStrike(m, sk, entry, error);
        else if (g == "header") ok = GenerateHeader(m, sk, entry, error);
        else if (g == "jump") ok = GenerateJump(m, sk, entry, error);
        else if (g == "hands") ok = GenerateHands(m, sk, entry, error);
        else if (g == "dropkick") ok = GenerateDropKick(m, sk, entry, error);
        else if (g == "gesture") ok = GenerateGesture(m, sk, entry, error);
        else if (g == "ground") ok = GenerateGround(m, sk, entry, error);
        else *error = "clip " + entry.name + " (line " + std::to_string(entry.line) + "): no generator \"" + g + "\"";
        if (!ok) {
            delete m;
            return false;
        }
        m->clip.skeleton = player.name;
        m->Finish();
        if (!CompileClip(m->clip, error)) {
            delete m;
            return false;
        }
        playerClips->push_back(m->clip);
        facts->push_back(m->facts);
        delete m;
    }
    return true;
}

}  // namespace animtool
