// The steering of 25 characters: each frame every track advances with a
// step-sequence state current (the steering update) and runs its step
// machine, against the same 25 tracks advancing with root-motion states
// only, in the same run; prints microseconds a frame and the ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "anim/layer/AnimationLayer.h"
#include "anim/motion/AnimationSelection.h"
#include "anim/motion/MotionDatabase.h"
#include "anim/motion/MotionPools.h"
#include "anim/motion/MotionProfile.h"
#include "anim/motion/MotionTemplates.h"
#include "anim/motion/MotionTrack.h"
#include "anim/motion/SelectTemplate.h"
#include "anim/motion/StepSequenceState.h"
#include "bench/RatioReporter.h"

using namespace MotionUnit;

namespace {

// Times a frame of 25 characters twice, once with steering states and once with root-motion
// states, and prints the ratio. A Crowd builds its characters outside the timed loop, and Frame
// then advances each track and runs its step. Steered characters also run their step machine and
// are sent back the other way when they finish, so the steering work does not run out. The motion
// pools and frame rate must be set up before a Crowd is built, which main does.
constexpr int kCharacters = 25;
constexpr float kFrame = 0.02f;

// One character: its motion record, a track whose slot plays a dynamic move
// (1 to 7 m/s), and the state current on it.
struct Character {
    // The track and its slot are given addresses inside this struct, so a Character must not move.
    // Crowd holds each through a unique_ptr, which keeps the addresses fixed while its vector
    // grows.
    SMotionRecord record;
    SSelectionSlot slot;
    CMotionTrack* track = nullptr;
    // Stays null in the root-motion crowd; Frame uses that to skip the step machine.
    StepSequenceState* steering = nullptr;
    float targetX = 0.0f;
};

struct Crowd {
    // Every slot's selection points at entry, and entry points at dynamic, so both must outlive
    // the tracks and a Crowd must not be copied or moved.
    CDynamicTemplate dynamic;
    CSelectTemplate entry;
    MotionProfile* profile = nullptr;
    std::vector<std::unique_ptr<Character>> characters;

    Crowd(bool steered) {
        dynamic.speedLow = 1.0f;
        dynamic.speedHigh = 7.0f;
        dynamic.name = "M_RUN_DYN";
        entry.motionTemplate = &dynamic;
        profile = MotionProfile::Create();
        profile->turnValue = 5.0f;
        profile->acceleration = 3.0f;
        profile->deceleration = -4.0f;
        profile->topSpeed = 7.0f;
        for (int i = 0; i < kCharacters; ++i) {
            auto c = std::make_unique<Character>();
            c->record.velocity = MotionVector(0.0f, 0.0f, 0.0f, 0.0f);
            c->record.position = MotionVector(0.0f, float(i), 0.0f, 0.0f);
            c->record.position.UpdatePolar();
            c->record.facing = MotionVector(1.0f, 0.0f, 1.0f, 0.0f);
            c->track = new CMotionTrack;
            c->track->SetPlanRecord(&c->record);
            c->slot.selection = CSelectAnim::Create();
            c->slot.selection->entry = &entry;
            c->track->AddSelectionSlot(&c->slot);
            // Run lengths differ a little between characters: targets go from 30 to 34, and i = 7
            // gives 32.
            c->targetX = 30.0f + float(i % 5);
            if (steered) {
                c->steering = StepSequenceState::Create();
                // Profile, target and step are all in place before the state becomes current, so
                // the first Advance finds it complete.
                c->steering->SetProfile(profile);
                Steer(*c);
                c->track->SetCurrentState(c->steering);
            } else {
                CRootMotionState* root = CRootMotionState::Create();
                root->SetProfile(profile);
                root->SetTimed(0);
                root->SetDuration(-1.0f);
                c->track->SetCurrentState(root);
            }
            characters.push_back(std::move(c));
        }
    }
    ~Crowd() {
        // The tracks go in the destructor's body, while the records, slots and templates they were
        // given still exist; members are destroyed only afterwards.
        for (auto& c : characters) delete c->track;
    }

    // Sets the state up to steer to a point beyond the character: it runs
    // there and stops, then is sent back the other way.
    void Steer(Character& c) {
        SteeringVectors limits, targets;
        targets.first = MotionVector::Polar(0.0f, 0.0f);
        const MotionVector at = Resolved(c.record.position);
        // The target keeps the character's present y, so the run is along x only.
        targets.second = MotionVector::Cartesian(c.targetX, at.y);
        targets.third = MotionVector::Polar(1.0f, 0.0f);
        const float none = -1.0f;
        c.steering->SetupTarget(kSteerToPoint | kSteerStopDistance, limits, &none, targets, 6.0f, 0.3f);
        // Steer is called again at each turn-round, so the steps are initialised each time before
        // the single new one is added.
        c.steering->InitSteps();
        MotionStep step;
        step.moveFlag = 1;
        c.steering->AddStep(step);
    }

    void Frame() {
        for (auto& c : characters) {
            c->track->Advance(kFrame);
            c->track->Step();
            if (c->steering == nullptr) continue;
            c->steering->RunStepMachine();
            if (c->steering->IsDone() || c->steering->stopFlag != 0) {
                // The target is mirrored about zero: a character sent to 32 is next sent to -32, a
                // run of about 64.
                c->targetX = -c->targetX;
                // Cleared because the test above reads it again next frame; left set, it would
                // turn the character round every frame.
                c->steering->stopFlag = 0;
                Steer(*c);
            }
        }
    }
};

void BM_SteeredFrame(benchmark::State& state) {
    Crowd crowd(true);
    for (auto _ : state) crowd.Frame();
}
BENCHMARK(BM_SteeredFrame);

void BM_RootMotionFrame(benchmark::State& state) {
    Crowd crowd(false);
    for (auto _ : state) crowd.Frame();
}
BENCHMARK(BM_RootMotionFrame);

}  // namespace

int main(int argc, char** argv) {
    // Set-up runs from the layer to the pools, and the end of main takes them down in the opposite
    // order, after all crowds are gone.
    InitAnimationLayer(kFrame);
    CreateMotionUnitPools();
    SetMotionFrameRate(50, kFrame);
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The reporter gives nanoseconds per iteration, and an iteration is one frame of the whole
    // crowd, so 25000 becomes 25 us for all 25 characters.
    const double steered = reporter.Time("BM_SteeredFrame") / 1000.0;
    const double root = reporter.Time("BM_RootMotionFrame") / 1000.0;
    // Prints only when both times are positive, which also keeps the ratio from dividing by zero.
    if (steered > 0.0 && root > 0.0)
        std::printf("%d characters: steering and step machine %.2f us a frame, root-motion states %.2f us, ratio %.2f\n",
                    kCharacters, steered, root, steered / root);
    benchmark::Shutdown();
    DestroyMotionUnitPools();
    ShutdownAnimationLayer();
    return 0;
}
