// The generated clips evaluated with the engine's own skeleton code: the
// checks every clip must pass, and the ball clips made from the hands.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "anim/layer/AnimPack.h"
#include "anim/layer/AnimatedSkeleton.h"
#include "anim/layer/AnimationLayer.h"
#include "anim/layer/PoseProgram.h"
#include "anim/layer/QuatAnimationCard.h"
#include "anim/layer/SkeletonHierarchy.h"
#include "core/ScratchPad.h"
#include "core/VuProgramManager.h"
#include "platform/ByteOrder.h"
#include "tools/animtool/ClipGen.h"

namespace animtool {
namespace {

constexpr float kMetresPerUnit = 1.0f / 10000.0f;

constexpr float kDriftLimit = 0.02f;
constexpr float kBallRadius = 0.108f;

using Evaluation = ClipFrames;

std::string At(const std::string& clip, int frame) { return "clip " + clip + " frame " + std::to_string(frame) + ": "; }
std::string Cm(float metres) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f cm", double(metres * 100.0f));
    return text;
}

bool Check(const ClipFacts& facts, const PackAnimation& anim, const Evaluation& e, std::string* error) {
    const int frames = int(anim.frames);
    static const char* kFootNames[2] = {"left foot", "right foot"};
    // Planted feet stay where they landed.
    for (int s = 0; s < 2; ++s) {
        const int joint = 22 + 4 * s;
        int from = -1;
        for (int f = 0; f < frames; ++f) {
            if (!facts.planted[s][size_t(f)]) {
                from = -1;
                continue;
            }
            if (from < 0) from = f;
            const float drift = (e.Pos(f, joint) - e.Pos(from, joint)).Length();
            if (drift > kDriftLimit) {
                *error = At(facts.name, f) + "the planted " + kFootNames[s] + " drifts " + Cm(drift);
                return false;
            }
        }
    }
    // Nothing below the ground but in tackles, dives and falls.
    if (!facts.groundExempt)
        for (int f = 0; f < frames; ++f)
            for (int j = 1; j < e.joints; ++j)
                if (e.Pos(f, j).y < -0.005f) {
                    *error = At(facts.name, f) + "joint " + std::to_string(j) + " is " + Cm(-e.Pos(f, j).y) + " below the ground";
                    return false;
                }
    // Knees bend backwards, elbows forwards, in the thigh's and the upper
    // arm's own frames.
    for (int f = 0; f < frames; ++f)
        for (int s = 0; s < 2; ++s) {
            const Vector3 shin = e.Pos(f, 21 + 4 * s) - e.Pos(f, 20 + 4 * s);
            if (shin.Dot(e.Axis(f, 19 + 4 * s, 2)) > 0.02f * shin.Length()) {
                *error = At(facts.name, f) + "the " + (s == 0 ? "left" : "right") + " knee bends forwards";
                return false;
            }
            const Vector3 forearm = e.Pos(f, 10 + 6 * s) - e.Pos(f, 9 + 6 * s);
            if (forearm.Dot(e.Axis(f, 8 + 6 * s, 2)) < -0.02f * forearm.Length()) {
                *error = At(facts.name, f) + "the " + (s == 0 ? "left" : "right") + " elbow bends backwards";
                return false;
            }
        }
    // A cycle ends in the pose it starts with, and its root moves a stride.
    if (facts.cycle) {
        const int last = frames - 1;
        for (int j = 1; j < e.joints; ++j)
            if ((e.local[size_t(last * e.joints + j)] - e.local[size_t(j)]).Length() > 0.005f) {
                *error = At(facts.name, last) + "the last pose differs from the first at joint " + std::to_string(j);
                return false;
            }
        const float root = (e.Pos(last, 0) - e.Pos(0, 0)).Length();
        const float stride = (e.Pos(last, 22) - e.Pos(0, 22)).Length();
        if (facts.stride <= 0.0f ? root > 0.001f : std::fabs(root - stride) > 0.01f * stride) {
            char text[160];
            std::snprintf(text, sizeof text, "the root moves %.3f m a cycle but the stride is %.3f m", double(root),
                          double(stride));
            *error = At(facts.name, last) + text;
            return false;
        }
    }
    // The striking joint meets the ball where the clip says.
    if (facts.contactFrame >= 0) {
        const Vector3 contact(facts.contact[0], facts.contact[1], facts.contact[2]);
        const float miss = (e.Pos(facts.contactFrame, facts.strikeJoint) - contact).Length();
        if (miss > kBallRadius) {
            *error = At(facts.name, facts.contactFrame) + "the striking joint misses the contact point by " + Cm(miss);
            return false;
        }
    }
    // Event lists: never empty, types 0 to 5, a ball animation with a catch.
    bool hold = false;
    for (const PackEvent& ev : anim.events) {
        if (ev.id >= 101 && ev.id <= 103) {
            *error = At(facts.name, int(ev.frame)) + "event id " + std::to_string(ev.id) + " is a header value";
            return false;
        }
        if (ev.id != 128) continue;
        const int type = ev.payload.size() == 16 ? int32_t(platform::ReadU32LE(ev.payload.data() + 12)) : -1;
        if (type < 0 || type > 5) {
            *error = At(facts.name, int(ev.frame)) + "a contact event of type " + std::to_string(type);
            return false;
        }
        hold |= type == 0;
    }
    if (hold && anim.ballAnimation.empty()) {
        *error = "clip " + facts.name + ": holds the ball but names no ball animation";
        return false;
    }
    return true;
}

}  // namespace

bool CheckClipsAndMakeBallClips(const SkeletonSource& player, const SkeletonSource& ball,
                                std::vector<ClipSource>& playerClips, const std::vector<ClipFacts>& facts,
                                std::vector<ClipSource>* ballClips, std::string* error) {
    std::vector<uint8_t> hir;
    if (!WriteHierarchy(player.file, &hir, error)) return false;
    ClipEvaluator engine(hir, player.name + ".hir", error);
    if (!engine.Ok()) return false;
    if (ball.file.joints.empty()) {
        *error = "skeleton " + ball.name + " has no ball joint";
        return false;
    }
    const float unit = float(ball.file.scale) / 10000.0f;
    const auto& bind = ball.file.joints[0].matrix[3];
    const Vector3 ballBind(bind[0] * unit, bind[1] * unit, bind[2] * unit);
    for (size_t i = 0; i < playerClips.size(); ++i) {
        const PackAnimation& anim = playerClips[i].anim;
        Evaluation e;
        if (!engine.Evaluate(anim, player.name, &e, error) || !Check(facts[i], anim, e, error)) return false;
        if (!facts[i].holdsBall) continue;
        // The ball sits between the hands, relative to the holder's root.
        ClipSource b;
        b.anim.name = anim.ballAnimation;
        b.anim.frames = anim.frames;
        b.anim.loop = anim.loop;
        b.anim.framesPerSecond = anim.framesPerSecond;
        b.skeleton = ball.name;
        for (uint32_t f = 0; f < anim.frames; ++f) {
            const Vector3 mid = (e.local[size_t(f) * size_t(e.joints) + 10] + e.local[size_t(f) * size_t(e.joints) + 16]) * 0.5f;
            const Vector3 t = mid - ballBind;
            b.root.push_back({f, 0.0, 0.0, 0.0, 0.0});
            b.translations[1].push_back({f, t.x, t.y, t.z});
        }
        if (!CompileClip(b, error)) return false;
        ballClips->push_back(b);
    }
    return true;
}

}  // namespace animtool

namespace animtool {

ClipEvaluator::ClipEvaluator(const std::vector<uint8_t>& hir, const std::string& name, std::string* error) : m_hir(hir) {
    InitAnimationLayer(1.0f / 60.0f);
    gVu0SinglePrograms[0] = SkeletonVuProgram();
    gVu0ProgramChoice = -1;
    ScratchPad::m_uiCurrentAddress = ScratchPad::Start();
    m_hierarchy = AddSkeletonHierarchy(m_hir.data(), m_hir.size(), name.c_str(), false);
    m_ok = m_hierarchy != nullptr;
    if (!m_ok) *error = name + ": not a skeleton hierarchy";
}

ClipEvaluator::~ClipEvaluator() {
    ReleaseAllHierarchies();
    ShutdownAnimationLayer();
}

bool ClipEvaluator::Evaluate(const PackAnimation& anim, const std::string& skeleton, ClipFrames* out, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!WritePack({{skeleton, {anim}}}, &bytes, error)) return false;
    AnimPack pack;
    pack.SetBuffer(bytes.data(), uint32_t(bytes.size()), anim.name.c_str());
    return Evaluate(pack, anim.name, out, error);
}

bool ClipEvaluator::Evaluate(const AnimPack& pack, const std::string& clip, ClipFrames* out, std::string* error) {
    IAL0_Animation* a = IAL0_Animation::Allocate();
    if (!AnimPack::LoadAnimationByName(pack, a, clip.c_str())) {
        IAL0_Animation::Free(a);
        *error = "clip " + clip + ": not in the pack";
        return false;
    }
    AL0_QuatAnimationCard* card = AL0_QuatAnimationCard::Create(a, 100.0f);
    auto* skeleton = new IAL0_AnimatedSkeleton;
    skeleton->SetHierarchy(m_hierarchy);
    skeleton->SetCard(card);
    const int n = skeleton->jointCount;
    const uint32_t frames = a->frameCount;
    out->joints = n;
    out->world.assign(size_t(frames) * size_t(n), Matrix44());
    out->local.assign(size_t(frames) * size_t(n), Vector3());
    for (uint32_t f = 0; f < frames; ++f) {
        // The last frame exactly at the duration: a looping clip wraps past
        // it.
        const float t = f + 1 == frames ? a->DurationMs() : float(f) * 1000.0f / a->framesPerSecond;
        card->SetParameter(0, std::min(t, a->DurationMs()));
        IAL0_AnimatedSkeleton::BeginAnimationFrame();
        skeleton->Evaluate(IAL0_AnimatedSkeleton::kAbsoluteRoot | IAL0_AnimatedSkeleton::kPlaceRoot, true);
        for (int j = 0; j < n; ++j) {
            const Matrix44& b = skeleton->CurrentBuffer()[j];
            Matrix44 w = b * skeleton->worldMatrix;
            for (int c = 0; c < 3; ++c) w.m[3][c] *= kMetresPerUnit;
            out->world[size_t(f) * size_t(n) + size_t(j)] = w;
            out->local[size_t(f) * size_t(n) + size_t(j)] =
                Vector3(b.m[3][0] * kMetresPerUnit, b.m[3][1] * kMetresPerUnit, b.m[3][2] * kMetresPerUnit);
        }
        IAL0_AnimatedSkeleton::EndAnimationFrame();
    }
    skeleton->SetCard(nullptr);
    delete skeleton;
    card->Destroy();
    IAL0_Animation::Free(a);
    return true;
}

}  // namespace animtool
