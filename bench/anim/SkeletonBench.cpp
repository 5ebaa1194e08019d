// A match frame's skeletons: 25 (22 players, 3 officials) on the player
// hierarchy, each under a three-leaf blend tree of the sample pack's first
// three player clips, advanced and evaluated as the match does it (stages 1,
// then stages 2, inside an animation frame); against the same 25 holding the
// bind pose in the same run. Prints microseconds per frame of both and their
// ratio, and a digest of the 25 poses over a fixed run of frames: a faster
// evaluation must leave it as it was.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

#include "anim/layer/AnimPack.h"
#include "anim/layer/AnimatedSkeleton.h"
#include "anim/layer/FrameCard.h"
#include "anim/layer/QuatAnimationCard.h"
#include "anim/layer/SkeletonHierarchy.h"
#include "bench/RatioReporter.h"
#include "tests/anim/SkeletonFixture.h"
#include "tools/animtool/AnimSource.h"

namespace {

constexpr int kSkeletons = 25;
constexpr float kFrameMs = 1000.0f / 60.0f;

class Frame {
public:
    Frame() {
        const std::string folder = std::string(FOOTBALL_SOURCE_DIR) + "/content/animation/";
        std::string error;
        animtool::SkeletonSource player;
        std::vector<animtool::PackSkeleton> skeletons;
        if (!animtool::ReadSkeletonSource(folder + "PLAYER01_SKEL.skel.txt", &player, &error) ||
            !animtool::WriteHierarchy(player.file, &m_hirBytes, &error) ||
            !animtool::ReadPackSource(folder + "anim-pack.pack.txt", &skeletons, &error) ||
            !animtool::WritePack(skeletons, &m_packBytes, &error)) {
            std::fprintf(stderr, "skeleton benchmark: %s\n", error.c_str());
            std::exit(1);
        }
        // After reading the sources: checking the generated clips sets the
        // layer up and takes it down again.
        test::SetUpSkeletonLayer();
        m_hierarchy = AddSkeletonHierarchy(m_hirBytes.data(), m_hirBytes.size(), "PLAYER01_SKEL.hir", false);
        m_pack.SetBuffer(m_packBytes.data(), static_cast<uint32_t>(m_packBytes.size()));
        std::vector<std::string> clips;
        for (const animtool::PackSkeleton& s : skeletons)
            if (s.name == player.name)
                for (const animtool::PackAnimation& a : s.animations)
                    if (clips.size() < 3) clips.push_back(a.name);
        if (clips.size() < 3) {
            std::fprintf(stderr, "skeleton benchmark: the pack has fewer than three player clips\n");
            std::exit(1);
        }
        m_clips = IAL0_Animation::AllocateArray(3);
        for (int i = 0; i < 3; ++i) AnimPack::LoadAnimationByName(m_pack, &m_clips[i], clips[i].c_str());
        for (int i = 0; i < kSkeletons; ++i) {
            m_animated[i] = MakeSkeleton();
            m_animated[i]->SetCard(MakeTree(i));
            m_bind[i] = MakeSkeleton();
        }
    }

    // One frame of the 25: advance the trees, the limiter's local pose, the
    // entity's world joints. (Kept out of line so that a profile can count
    // the frames alone: --toggle-collect='*RunAnimated*'.)
    __attribute__((noinline)) void RunAnimated() {
        IAL0_AnimatedSkeleton::BeginAnimationFrame();
        for (IAL0_AnimatedSkeleton* s : m_animated) {
            s->Advance(kFrameMs);
            s->Evaluate(IAL0_AnimatedSkeleton::kLocalPose, true);
            s->Evaluate(IAL0_AnimatedSkeleton::kWorldJoints, true);
        }
        IAL0_AnimatedSkeleton::EndAnimationFrame();
    }
    void RunBind() {
        IAL0_AnimatedSkeleton::BeginAnimationFrame();
        for (IAL0_AnimatedSkeleton* s : m_bind) {
            s->Evaluate(IAL0_AnimatedSkeleton::kLocalPose, true);
            s->Evaluate(IAL0_AnimatedSkeleton::kWorldJoints, true);
        }
        IAL0_AnimatedSkeleton::EndAnimationFrame();
    }

    // FNV-1a, on from h, over every animated skeleton's finished joints and
    // world matrix.
    uint64_t PoseDigest(uint64_t h) const {
        auto add = [&h](const void* p, size_t n) {
            const auto* b = static_cast<const uint8_t*>(p);
            for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
        };
        for (const IAL0_AnimatedSkeleton* s : m_animated) {
            add(s->FinishedBuffer(), sizeof(Matrix44) * static_cast<size_t>(s->jointCount));
            add(&s->worldMatrix, sizeof(Matrix44));
        }
        return h;
    }

private:
    IAL0_AnimatedSkeleton* MakeSkeleton() {
        auto* s = new IAL0_AnimatedSkeleton;
        s->SetHierarchy(m_hierarchy);
        s->worldMatrix.SetRow(3, {10000.0f * float(s->id), 0.0f, 0.0f, 1.0f});
        return s;
    }
    // blend(blend(a, b), c), the three leaves at different phases.
    IAL0_FrameCard* MakeTree(int i) {
        IAL0_FrameCard* leaves[3];
        for (int k = 0; k < 3; ++k) {
            AL0_QuatAnimationCard* leaf = AL0_QuatAnimationCard::Create(&m_clips[k], 100.0f);
            leaf->SetParameter(1, 37.0f * float(i + k));
            leaves[k] = leaf;
        }
        auto* inner = new IAL0_BlendCard(0.3f);
        inner->childA = leaves[0];
        inner->childB = leaves[1];
        auto* outer = new IAL0_BlendCard(0.6f);
        outer->childA = inner;
        outer->childB = leaves[2];
        return outer;
    }

    std::vector<uint8_t> m_hirBytes, m_packBytes;
    SkeletonHierarchy* m_hierarchy = nullptr;
    AnimPack m_pack;
    IAL0_Animation* m_clips = nullptr;
    IAL0_AnimatedSkeleton* m_animated[kSkeletons] = {};
    IAL0_AnimatedSkeleton* m_bind[kSkeletons] = {};
};

Frame& TheFrame() {
    static Frame frame;
    return frame;
}

void BM_TwentyFiveBlendTrees(benchmark::State& state) {
    Frame& f = TheFrame();
    for (auto _ : state) f.RunAnimated();
}
BENCHMARK(BM_TwentyFiveBlendTrees)->Unit(benchmark::kMicrosecond);

void BM_TwentyFiveBindPoses(benchmark::State& state) {
    Frame& f = TheFrame();
    for (auto _ : state) f.RunBind();
}
BENCHMARK(BM_TwentyFiveBindPoses)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The digest's run comes first, from the trees' first frame.
    constexpr int kDigestFrames = 240;
    Frame& frame = TheFrame();
    uint64_t digest = 1469598103934665603ull;
    for (int i = 0; i < kDigestFrames; ++i) {
        frame.RunAnimated();
        digest = frame.PoseDigest(digest);
    }
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double trees = reporter.Time("BM_TwentyFiveBlendTrees"), bind = reporter.Time("BM_TwentyFiveBindPoses");
    if (trees > 0 && bind > 0)
        std::printf("%d skeletons a frame: three-leaf blend trees %.1f us, bind poses %.1f us, ratio %.2f\n",
                    kSkeletons, trees, bind, trees / bind);
    std::printf("Pose digest of %d frames: %016llx\n", kDigestFrames, static_cast<unsigned long long>(digest));
    std::fflush(stdout);
    benchmark::Shutdown();
    return 0;
}
