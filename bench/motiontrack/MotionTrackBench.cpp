// The motion track's frame (Advance, Step, Constrain, UpdateFacing,
// LimitTurn) for 25 characters playing the sample disc's walk and stand
// clips one after another, each cross-faded in, against the bare motion
// instance updates of the same clips in the same run; prints microseconds a
// frame and the ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "anim/layer/AnimPack.h"
#include "anim/layer/AnimationLayer.h"
#include "anim/motion/AnimParams.h"
#include "anim/motion/AnimationRequest.h"
#include "anim/motion/AnimationSelection.h"
#include "anim/motion/MotionDatabase.h"
#include "anim/motion/MotionInstances.h"
#include "anim/motion/MotionPools.h"
#include "anim/motion/MotionState.h"
#include "anim/motion/MotionTemplates.h"
#include "anim/motion/MotionTrack.h"
#include "anim/motion/SelectTemplate.h"
#include "bench/RatioReporter.h"
#include "core/Device.h"
#include "core/FileSystem.h"
#include "platform/Disc.h"

using namespace MotionUnit;

namespace {

constexpr int kCharacters = 25;
// Seconds per frame, matching the 50 frames a second given to SetMotionFrameRate.
constexpr float kDt = 0.02f;

struct Clip {
    CClipTemplate clip;
    CSelectTemplate entry;
};

// One character. The track is given the addresses of the record and the slot beside it, so a
// runner must not move; the scene holds each by unique_ptr, which keeps it in place while the
// vector grows.
struct Runner {
    SMotionRecord record;
    SSelectionSlot slot;
    CMotionTrack track;
    int32_t next = 0;
};

struct Scene {
    AnimPack pack;
    Clip clips[2];
    std::vector<std::unique_ptr<Runner>> runners;
    std::vector<CMotion*> bare;

    // The disc directory, the device and the file request list are set up before the pack is
    // loaded, and the clips are filled before any runner queues one of them.
    Scene() {
        platform::SetDiscDirectory(FOOTBALL_BUILD_DIR "/disc");
        DeviceStartUpParams params;
        params.iopPack = nullptr;
        DeviceStartUp(params);
        FileSystem::InitRequestList();
        InitAnimationLayer(kDt);
        InitAnimParameterTable();
        CreateMotionUnitPools();
        SetMotionFrameRate(50, kDt);
        pack.Load("animation/anim-pack.taf");
        const char* names[2] = {"walk_fwd", "stand"};
        for (int i = 0; i < 2; ++i) {
            IAL0_Animation* a = IAL0_Animation::Allocate();
            AnimPack::LoadAnimationByName(pack, a, names[i]);
            clips[i].clip.SetAnimation(a);
            clips[i].clip.SetDuration(1.0f);
            clips[i].clip.SetBlendOutTime(1.0f);
            clips[i].clip.SetLooping(1);
            clips[i].clip.name = names[i];
            clips[i].entry.motionTemplate = &clips[i].clip;
        }
        for (int c = 0; c < kCharacters; ++c) {
            auto r = std::make_unique<Runner>();
            r->record.position = MotionVector(float(c), 0.0f, kUnsetFloat, kUnsetFloat);
            r->record.velocity = MotionVector(0.0f, 0.0f, 0.0f, 0.0f);
            r->track.SetPlanRecord(&r->record);
            r->track.AddSelectionSlot(&r->slot);
            // Even characters start with the walk and odd ones with the stand, so 13 walk and 12
            // stand at first.
            r->next = c & 1;
            // Comes after the record and slot are attached. The track has no current state yet, so
            // this call starts its queue, which TrackFrame relies on.
            Queue(*r);
            runners.push_back(std::move(r));
            // Each character gets one bare instance of both clips, 50 in all.
            for (int i = 0; i < 2; ++i) {
                CMotion* m = clips[i].clip.CreateInstance(nullptr, nullptr, false);
                bare.push_back(m);
            }
        }
    }

    // The other clip for 0.4 s, restarted with a cross-fade.
    void Queue(Runner& r) {
        auto* request = new CParamIdList;
        request->selectedEntry = &clips[r.next].entry;
        // Flips between 0 and 1, so the next call picks the other clip.
        r.next ^= 1;
        CRootMotionState* state = CRootMotionState::Create();
        state->SetTimed(0);
        // At 0.02 s a frame this lasts 20 frames.
        state->SetDuration(0.4f);
        state->SetRestartRequest(request);
        // An empty track is started with a one-state list; a running one gets the state added at
        // its end.
        if (r.track.GetCurrent() == nullptr) {
            CMotionStateList list;
            list.AppendState(state);
            r.track.QueueState(list, 0, 0.0f);
        } else {
            r.track.AppendState(state);
        }
    }

    void TrackFrame() {
        for (auto& r : runners) {
            // Tops up the queue while the last state is still playing, before time advances, so a
            // successor is already waiting when it ends. GetCurrent is used without a null check,
            // which relies on the state queued by the constructor and on this top-up.
            if (r->track.GetCurrent()->GetNext() == nullptr) Queue(*r);
            r->track.Advance(kDt);
            r->track.Step();
            r->track.Constrain();
            r->track.UpdateFacing();
            r->track.LimitTurn();
        }
    }

    // The baseline: all 50 instances take the same time step, with no track, slot or record
    // involved.
    void BareFrame() {
        for (CMotion* m : bare) m->Update(kDt);
    }
};

Scene& TheScene() {
    // Created on first use and never destroyed, so no scene teardown runs at exit.
    static Scene* scene = new Scene;
    return *scene;
}

void BM_TrackFrame(benchmark::State& state) {
    Scene& s = TheScene();
    for (auto _ : state) s.TrackFrame();
}
BENCHMARK(BM_TrackFrame);

void BM_BareInstanceUpdates(benchmark::State& state) {
    Scene& s = TheScene();
    for (auto _ : state) s.BareFrame();
}
BENCHMARK(BM_BareInstanceUpdates);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The printed figures are in microseconds, hence the division by 1000: a reported 45000 ns is
    // shown as 45.00 us.
    const double track = reporter.Time("BM_TrackFrame") / 1000.0;
    const double bare = reporter.Time("BM_BareInstanceUpdates") / 1000.0;
    if (track > 0.0 && bare > 0.0)
        std::printf("motion track frame, %d characters: %.2f us a frame, bare instance updates %.2f us, ratio %.2f\n",
                    kCharacters, track, bare, track / bare);
    benchmark::Shutdown();
    return 0;
}
