// nnfit: trains the ball's launch networks on our own ball physics and
// writes them as ".nnf" files under <disc>/ball/.
//   nnfit --disc DIR [--fps F] [--seed S] [--force]
// With NNFIT_CHECK set, networks found up to date are checked all the same.
// Each network maps the result a launch should have (distance, time,
// height, speed) to the raw outputs of its solver, that is the values before
// the solver's own adjustments, so that those adjustments then land on the
// target. The data are launches sampled across the category's ranges and run
// forward by the engine's own solver and predictor code. A stamp keyed by the
// physics' constants, a fingerprint of its paths and the frame rate lets an
// unchanged physics skip the training.
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "Fit.h"
#include "ball/BallLaunchCategory.h"
#include "ball/BallPhysics.h"
#include "core/Utils.h"
#include "tools/ToolArgs.h"
#include "tools/ToolFiles.h"

namespace {

// Part of both the stamp and the network header. The stamp otherwise covers the physics, frame
// rate and seed, so a change to the sampling or the fitting needs a higher number here before
// existing networks are trained again.
constexpr int kTrainerVersion = 1;
constexpr float kR = BallPhysics::kRadius;

// A 64-bit xorshift generator. Its state must not be zero, since zero shifts and xors to zero for
// ever; the added constant keeps seed 0 from starting there.
struct Rng {
    uint64_t s;
    explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 0x1234567ull) {}
    double Next() {
        s ^= s << 13, s ^= s >> 7, s ^= s << 17;
        // The top 53 bits times 2^-53 give a double in [0, 1). As 1 is never reached, scaling the
        // result by a container's size gives a valid index.
        return static_cast<double>(s >> 11) * (1.0 / 9007199254740992.0);
    }
    double Uniform(double lo, double hi) { return lo + (hi - lo) * Next(); }
};

// One network's job: its data in physical units and its normalisation.
struct Job {
    // Points into the launch category's own file table; the job does not own the text.
    const char* file = "";
    int categoryId = 0, network = 0;
    int inputs = 0, outputs = 0;
    // The input bounds are set by the samplers from fixed ranges, the output bounds by Train from
    // the samples themselves. Their order must match the order of values in each row of in and
    // out.
    std::vector<double> inMin, inMax, outMin, outMax;
    // Parallel lists: in[s] is a launch's result and out[s] the raw solver values that gave it.
    std::vector<std::vector<float>> in, out;  // physical units
    std::vector<int> hidden;
    // A placeholder is neither sampled nor fitted; Train gives it a small network with identity
    // normalisation.
    bool placeholder = false;
    // Results.
    std::vector<uint8_t> image;
    // Holds the first two outputs at most; Train stops there whatever the output count.
    double rmsPhysical[2] = {0, 0};
    int iterations = 0;
};

BallTiming Timing(float fps) { return BallTiming{fps, 1.0f / fps}; }

// Leaves out y, so a ball's height does not count towards its pass distance.
float HorizontalDistance(const BallVec& a, const BallVec& b) {
    float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// ---- Sampling ----

// Ground passes: raw speed -> the distance at the arrival sample the stop
// rule picks for each arrival frame count, or the rest point of a pass that
// stops first.
void SampleGroundPass(Job& job, float fps, Rng& rng) {
    // Works backwards from the solver: it picks the speed, runs the path, and records which
    // (distance, time) pairs that speed answers.
    const BallLaunchCategory& c = GetLaunchCategory(job.categoryId);
    LaunchSolverEntry* entry = &LaunchSolverSets::ms_instance.ground[job.categoryId];
    // Times reach half as far again as the category's own limit. The same tMax bounds the
    // normalised input below, so the two must change together.
    const float tMax = 1.5f * c.timeMax;
    const int speeds = 400;
    const float sLo = 0.1f, sHi = c.speedMax * 1.2f;
    for (int k = 0; k < speeds; ++k) {
        // One jittered draw from each of 400 equal slices, bent by the power 1.5 towards slow
        // launches: the halfway slice lands at 0.5^1.5, about 0.35 of the speed range, not at 0.5.
        float speed = static_cast<float>(sLo + (sHi - sLo) * std::pow((k + rng.Next()) / speeds, 1.5));
        BallPhysics ball(nullptr, Timing(fps));
        ball.m_position = BallVec(0.0f, kR, 0.0f, 1.0f);
        BallLaunch launch;
        // The target is the middle of the range for every launch and does not affect the recorded
        // distance, which is measured from launch.start along the path.
        launch.PrepareGroundPass(ball, BallVec(0.5f * (c.distanceMin + c.distanceMax), kR, 0.0f), 1.0f, BallVec(), 0,
                                 entry);
        launch.FinishGroundPass(ball, speed);
        launch.noCorrection = 1;
        ball.Launch(launch);
        const int last = ball.LastValidSample();
        const bool rests = ball.EndsAtRest();
        for (int n = static_cast<int>(c.timeMin * fps) + 1; n <= static_cast<int>(tMax * fps) + 1; ++n) {
            // Keeps about a quarter of the frame counts, since neighbouring ones on one path say
            // nearly the same thing.
            if (rng.Next() > 0.25) continue;
            // The stop rule looks at whole two-frame steps: the arrival
            // sample is that of the next even frame.
            int frame = (n + 1) / 2 * 2;
            // Frame counts 51 and 52 both give frame 52. At 50 fps, requested times from 1.00 s up
            // to 1.04 s thus share one arrival distance.
            int sample = ball.FrameToSample(frame);
            // Spreads the time over the frame that ends at n, so the network sees the whole step
            // and not just its edges.
            float t = static_cast<float>((n - 1 + rng.Next()) / fps);
            if (t < c.timeMin || t > tMax) continue;
            float d;
            if (sample <= last) {
                d = HorizontalDistance(ball.Samples()[sample], launch.start);
            } else if (rests) {
                // Past the end of a path that came to rest, the ball is still where it stopped, so
                // the last sample stands for later times.
                d = HorizontalDistance(ball.Samples()[last], launch.start);
            } else {
                // The path ended while the ball was still moving, so its distance at this time is
                // unknown.
                continue;
            }
            // Keeps the distances inside inMin and inMax, which Train maps to 0 and 1.
            if (d < c.distanceMin || d > c.distanceMax) continue;
            job.in.push_back({d, t});
            job.out.push_back({speed});
        }
    }
    job.inMin = {c.distanceMin, c.timeMin};
    job.inMax = {c.distanceMax, tMax};
}

// Air passes: (raw speed, elevation) -> where and when the path crosses
// each distance, and how high it is there.
void SampleAirPass(Job& job, float fps, Rng& rng) {
    // Flies random launches and records results along the part before the first bounce. Two-input
    // categories get at most one sample per path, three-input ones a random share of the points in
    // flight.
    const BallLaunchCategory& c = GetLaunchCategory(job.categoryId);
    LaunchSolverEntry* entry = FindLaunchSolver(LaunchSolverSets::ms_instance.air, LaunchSolverSets::kAirCount, c.id);
    const float tMax = 1.5f * c.timeMax;
    const bool threeInputs = c.inputs[0] == 3;
    // Where targets lie below the start, the ball starts high enough to have room to fall to them.
    const float startHeight = c.heightMax < 0.0f ? 3.5f : kR;
    const float targetLift = kR + 0.001f - kR;  // a ground-level target is lifted this much
    const int paths = threeInputs ? 5000 : 6000;
    for (int k = 0; k < paths; ++k) {
        float speed = static_cast<float>(rng.Uniform(c.speedMin, c.speedMax));
        float elevation = static_cast<float>(rng.Uniform(c.elevationMin, c.elevationMax));
        BallPhysics ball(nullptr, Timing(fps));
        ball.m_position = BallVec(0.0f, startHeight, 0.0f, 1.0f);
        BallLaunch launch;
        launch.PrepareAirPass(ball, BallVec(10.0f, startHeight + 1.0f, 0.0f), 1.0f, BallVec(), entry);
        launch.FinishAirPass(ball, speed, elevation);
        launch.noCorrection = 1;
        launch.type = kLaunchDirect;
        ball.Launch(launch);
        const BallVec* s = ball.Samples();
        // The path counts as flight up to this sample: the first bounce, or the end of the path if
        // it has none.
        const int firstBounce = ball.BounceCount() > 0 ? ball.BounceList()[0] : ball.LastValidSample();
        // Three-input solvers are taught the speed with a factor of 1.006 taken out: a path flown
        // at 20.12 is stored as 20.00.
        const float raw = threeInputs ? speed / 1.006f : speed;
        if (!threeInputs) {
            // Where the path comes back down to the (lifted) start height.
            float level = startHeight + targetLift;
            for (int i = 2; i <= firstBounce; ++i) {
                float a = s[i - 1].y - level, b = s[i].y - level;
                // Above the level before and at or below it now, so the rise through the level
                // just after launch does not match.
                if (a > 0.0f && b <= 0.0f) {
                    // Share of the step flown before the crossing. With a = 0.3 and b = -0.1 it is
                    // 0.75, so at i = 40 and 50 fps the time is 39.75 / 50 = 0.795 s.
                    float f = a / (a - b);
                    float t = (static_cast<float>(i - 1) + f) / fps;
                    float d = HorizontalDistance(s[i - 1] + (s[i] - s[i - 1]) * f, launch.start);
                    if (d >= c.distanceMin && d <= c.distanceMax && t >= c.timeMin && t <= tMax) {
                        job.in.push_back({d, t});
                        job.out.push_back({raw, elevation});
                    }
                    // Stops at the first descent even when its result was out of range.
                    break;
                }
            }
            continue;
        }
        for (int i = 1; i < firstBounce; ++i) {
            // Keeps about 15% of the points, as consecutive ones differ little.
            if (rng.Next() > 0.15) continue;
            float t = static_cast<float>(i) / fps;
            float d = HorizontalDistance(s[i], launch.start);
            float h = s[i].y - startHeight;
            if (d < c.distanceMin || d > c.distanceMax || t < c.timeMin || t > tMax) continue;
            // The 0.2 margin gives the fit data on both sides of the height limits. inMin and
            // inMax below carry the same margin, and CheckLaunches filters it out again.
            if (h < c.heightMin - 0.2f || h > c.heightMax + 0.2f) continue;
            job.in.push_back({d, t, h});
            job.out.push_back({raw, elevation});
        }
    }
    job.inMin = {c.distanceMin, c.timeMin};
    job.inMax = {c.distanceMax, tMax};
    if (threeInputs) job.inMin.push_back(c.heightMin - 0.2f), job.inMax.push_back(c.heightMax + 0.2f);
}

// Shots: heights reached at each distance of a grid, for each speed and
// elevation of a grid. The shot networks and the reach are read off it.
struct ShotGrid {
    // All three axes ascend, which the path sweep in MakeShotGrid and the cell search in
    // Interpolate rely on.
    std::vector<float> speeds, elevations, distances;
    std::vector<float> height;  // [speed][elevation][distance], -1e9 where not reached in flight
    // Distance varies fastest. With 90 elevations and 80 distances, (1, 2, 3) is entry (1 * 90 +
    // 2) * 80 + 3 = 7363. Indices are not checked.
    float At(size_t s, size_t e, size_t d) const {
        return height[(s * elevations.size() + e) * distances.size() + d];
    }
};

// Flies one path per speed and elevation, 32 * 90 = 2880 in all, and reads its height at each
// distance it passes.
ShotGrid MakeShotGrid(float fps, float sLo, float sHi, float eLo, float eHi, float dMax) {
    ShotGrid g;
    // Dividing by one less than the count puts both ends of the range on the grid.
    for (int i = 0; i < 32; ++i) g.speeds.push_back(sLo + (sHi - sLo) * static_cast<float>(i) / 31.0f);
    for (int i = 0; i < 90; ++i) g.elevations.push_back(eLo + (eHi - eLo) * static_cast<float>(i) / 89.0f);
    for (int i = 0; i < 80; ++i) g.distances.push_back(0.5f + (dMax - 0.5f) * static_cast<float>(i) / 79.0f);
    g.height.assign(g.speeds.size() * g.elevations.size() * g.distances.size(), -1e9f);
    // Stored heights are relative to this start. It has to be high enough for the lowest targets
    // sampled later, down to -4 in SampleReach, to be passed before the ball lands.
    const float startHeight = 6.0f;
    for (size_t si = 0; si < g.speeds.size(); ++si)
        for (size_t ei = 0; ei < g.elevations.size(); ++ei) {
            BallPhysics ball(nullptr, Timing(fps));
            ball.m_position = BallVec(0.0f, startHeight, 0.0f, 1.0f);
            BallLaunch launch;
            launch.InitSolved();
            launch.SetEndpoints(ball.m_position, BallVec(10.0f, startHeight, 0.0f));
            // The velocity is set directly from the grid, without a network. The zero angles send
            // the ball along +x, which is why the sweep below can use x as the distance.
            launch.initialState.m_velocity = BallLaunch::Direction(g.speeds[si], g.elevations[ei], 0.0f, 0.0f);
            launch.ClassifyInitialState(ball);
            // Set after ClassifyInitialState so that it replaces whatever state and surface that
            // chose; a path here starts in the air even when it points downwards.
            launch.initialState.m_state = kBallFlying;
            launch.initialState.m_surface = nullptr;
            launch.type = kLaunchDirect;
            launch.noCorrection = 1;
            ball.Launch(launch);
            const BallVec* s = ball.Samples();
            const int end = ball.BounceCount() > 0 ? ball.BounceList()[0] : ball.LastValidSample();
            // Carries on from step to step: path and grid both run outwards, so one pass fills the
            // row. Distances beyond the end of the flight keep -1e9.
            size_t di = 0;
            for (int i = 1; i <= end && di < g.distances.size(); ++i) {
                float a = s[i - 1].x, b = s[i].x;
                while (di < g.distances.size() && g.distances[di] <= b) {
                    if (g.distances[di] >= a && b > a) {
                        // Linear between two samples: from x 9.8 to 10.2, distance 10.0 gives 0.5,
                        // and heights 7.0 and 6.8 then store 6.9 - 6 = 0.9. The b > a test above
                        // keeps the divisor from being zero.
                        float f = (g.distances[di] - a) / (b - a);
                        g.height[(si * g.elevations.size() + ei) * g.distances.size() + di] =
                            s[i - 1].y + (s[i].y - s[i - 1].y) * f - startHeight;
                    }
                    ++di;
                }
            }
        }
    return g;
}

// The lower of the elevations that reach (d, h), or the elevation of the
// greatest height at d when h is out of reach. False below the lowest path.
bool LowElevation(const ShotGrid& g, size_t si, size_t di, float h, float* theta) {
    // Index of the elevation that is highest at this distance. It splits the flat solutions from
    // the lobbed ones; on a tie the lower elevation stays.
    size_t best = 0;
    for (size_t e = 1; e < g.elevations.size(); ++e)
        if (g.At(si, e, di) > g.At(si, best, di)) best = e;
    // Compared with a value well above the -1e9 mark, so this means that no elevation reaches the
    // distance.
    if (g.At(si, best, di) < -1e8f) return false;
    if (h >= g.At(si, best, di)) {
        *theta = g.elevations[best];
        return true;
    }
    // Walks down from the peak, so the lobbed solutions above it are not considered.
    for (size_t e = best; e > 0; --e) {
        float lo = g.At(si, e - 1, di), hi = g.At(si, e, di);
        if (lo <= h && hi >= h) {
            // Heights 1.0 at 0.10 rad and 2.0 at 0.12 rad give 0.11 rad for h = 1.5. If the lower
            // neighbour is unreached its -1e9 makes f practically 1, and the result is the
            // elevation that does reach.
            float f = hi > lo ? (h - lo) / (hi - lo) : 0.0f;
            *theta = g.elevations[e - 1] + (g.elevations[e] - g.elevations[e - 1]) * f;
            return true;
        }
    }
    return false;
}

// Finds the cell around x and the position within it. For {1, 2, 4} and x = 3 it gives i0 = 1 and
// f = 0.5. The search stops one short of the end, so i0 + 1 is a valid index; values off either
// end clamp. Needs two or more ascending entries.
float Interpolate(const std::vector<float>& xs, float x, size_t* i0, float* f) {
    size_t i = 0;
    while (i + 2 < xs.size() && xs[i + 1] < x) ++i;
    *i0 = i;
    *f = std::clamp((x - xs[i]) / (xs[i + 1] - xs[i]), 0.0f, 1.0f);
    return *f;
}

void SampleShot(Job& job, const ShotGrid& g, Rng& rng) {
    // Draws random targets and looks up the elevation that hits them, so no path is flown here.
    const BallLaunchCategory& c = GetLaunchCategory(job.categoryId);
    const int points = 9000;
    // Targets the grid cannot answer are dropped and drawn again, up to 27000 tries for 9000
    // samples. A category with many such targets ends up with fewer samples.
    for (int p = 0; p < points * 3 && static_cast<int>(job.in.size()) < points; ++p) {
        float speed = static_cast<float>(rng.Uniform(c.speedMin, c.speedMax));
        float d = static_cast<float>(rng.Uniform(c.distanceMin, c.distanceMax));
        float h = static_cast<float>(rng.Uniform(c.heightMin, c.heightMax));
        size_t si, di;
        float fs, fd;
        Interpolate(g.speeds, speed, &si, &fs);
        Interpolate(g.distances, d, &di, &fd);
        // Bilinear over the grid's speeds and distances.
        float t00, t01, t10, t11;
        // All four corners are needed: blending with a missing one would give an elevation that
        // belongs to no path.
        if (!LowElevation(g, si, di, h, &t00) || !LowElevation(g, si, di + 1, h, &t01) ||
            !LowElevation(g, si + 1, di, h, &t10) || !LowElevation(g, si + 1, di + 1, h, &t11))
            continue;
        float theta = (t00 * (1 - fd) + t01 * fd) * (1 - fs) + (t10 * (1 - fd) + t11 * fd) * fs;
        // Takes the solver's own additions back out of the elevation. An elevation of 0.30 is
        // taught as 0.12 for d = 25, h = 1, but as 0.20 for d = 15. The step at 20 m must match
        // the solver's or shots around it miss.
        float raw = theta - 0.1f - (d > 20.0f && h >= 0.0f ? 0.08f : 0.0f);
        job.in.push_back({d, h, speed});
        job.out.push_back({raw});
    }
    job.inMin = {c.distanceMin, c.heightMin, c.speedMin};
    job.inMax = {c.distanceMax, c.heightMax, c.speedMax};
}

void SampleReach(Job& job, const ShotGrid& g, Rng& rng) {
    // The speeds match the range the grid is built with in main; beyond it Interpolate would clamp
    // and the reach would stay flat.
    const float sLo = 1.0f, sHi = 40.0f, hLo = -4.0f, hHi = 7.0f;
    for (int p = 0; p < 8000; ++p) {
        float speed = static_cast<float>(rng.Uniform(sLo, sHi));
        float h = static_cast<float>(rng.Uniform(hLo, hHi));
        size_t si;
        float fs;
        Interpolate(g.speeds, speed, &si, &fs);
        float reach[2];
        for (int k = 0; k < 2; ++k) {
            reach[k] = 0.0f;
            // Searches from the far end, so the first distance where some elevation is at least h
            // high is the farthest. The reach comes in whole grid steps, or 0 when h is never
            // attained.
            for (size_t di = g.distances.size(); di-- > 0;) {
                float top = -1e9f;
                for (size_t e = 0; e < g.elevations.size(); ++e) top = std::max(top, g.At(si + k, e, di));
                if (top >= h) {
                    reach[k] = g.distances[di];
                    break;
                }
            }
        }
        job.in.push_back({speed, h});
        // Blends the reach of the two neighbouring grid speeds: 30 and 33 with fs = 0.25 give
        // 30.75.
        job.out.push_back({reach[0] + (reach[1] - reach[0]) * fs});
    }
    job.inMin = {sLo, hLo};
    job.inMax = {sHi, hHi};
}

// ---- Fitting and writing ----

void Train(Job& job, uint32_t seed) {
    // Runs on a worker thread. It changes nothing but its own job, so the threads need no lock.
    const int nIn = job.inputs, nOut = job.outputs;
    NeuralNet net;
    LaunchNormalisation norm;
    if (job.placeholder) {
        int32_t sizes[3] = {nIn, 2, nOut};
        net.Build(3, sizes, 1.0f, 0.05f, 0.5f);
        for (int j = 0; j < nIn; ++j) norm.inputMinimum.push_back(0.0f), norm.inputScale.push_back(1.0f);
        for (int j = 0; j < nOut; ++j) norm.outputMinimum.push_back(0.0f), norm.outputScale.push_back(1.0f);
    } else {
        if (job.out.empty()) {
            std::fprintf(stderr, "nnfit: no samples for \"%s\"\n", job.file);
            std::exit(1);
        }
        // Outputs map into [0.1, 0.9]: strictly inside the logistic's range.
        job.outMin.assign(static_cast<size_t>(nOut), 1e30);
        // Starts the bounds inside out, so the first sample sets both.
        job.outMax.assign(static_cast<size_t>(nOut), -1e30);
        for (const auto& o : job.out)
            for (int j = 0; j < nOut; ++j) {
                job.outMin[static_cast<size_t>(j)] = std::min<double>(job.outMin[static_cast<size_t>(j)], o[static_cast<size_t>(j)]);
                job.outMax[static_cast<size_t>(j)] = std::max<double>(job.outMax[static_cast<size_t>(j)], o[static_cast<size_t>(j)]);
            }
        for (int j = 0; j < nIn; ++j) {
            norm.inputMinimum.push_back(static_cast<float>(job.inMin[static_cast<size_t>(j)]));
            // Each input's maximum must lie above its minimum, or this divides by zero.
            norm.inputScale.push_back(static_cast<float>(1.0 / (job.inMax[static_cast<size_t>(j)] - job.inMin[static_cast<size_t>(j)])));
        }
        for (int j = 0; j < nOut; ++j) {
            // The floor keeps the scale finite when all samples share one output value.
            double range = std::max(job.outMax[static_cast<size_t>(j)] - job.outMin[static_cast<size_t>(j)], 1e-3);
            // An eighth of the range is added on either side. Outputs from 10 to 30 get minimum
            // 7.5 and scale 1/25, so 10 maps to 0.1 and 30 to 0.9.
            norm.outputMinimum.push_back(static_cast<float>(job.outMin[static_cast<size_t>(j)] - 0.125 * range));
            norm.outputScale.push_back(static_cast<float>(1.0 / (1.25 * range)));
        }
        FitData data;
        data.inputs = nIn;
        data.outputs = nOut;
        // Normalises with the rounded float values that go into the file, so the fit sees the same
        // mapping as the written network. The clamp catches inputs that this rounding pushes just
        // past 0 or 1.
        for (size_t s = 0; s < job.in.size(); ++s) {
            for (int j = 0; j < nIn; ++j)
                data.x.push_back(std::clamp((job.in[s][static_cast<size_t>(j)] - norm.inputMinimum[static_cast<size_t>(j)]) *
                                                static_cast<double>(norm.inputScale[static_cast<size_t>(j)]),
                                            0.0, 1.0));
            for (int j = 0; j < nOut; ++j)
                data.y.push_back((job.out[s][static_cast<size_t>(j)] - norm.outputMinimum[static_cast<size_t>(j)]) *
                                 static_cast<double>(norm.outputScale[static_cast<size_t>(j)]));
        }
        std::vector<int> sizes = {nIn};
        for (int h : job.hidden) sizes.push_back(h);
        sizes.push_back(nOut);
        // A few short starts, then the best one trained in full: some
        // starts settle on a poor fit early.
        FitNetwork fit;
        double bestRms = 1e30;
        for (uint32_t start = 0; start < 3; ++start) {
            // Main gives each job its own seed, and the factor keeps the three starts of
            // neighbouring jobs apart: seeds 1 and 2 give 7919 to 7921 and 15838 to 15840.
            FitNetwork candidate = MakeNetwork(sizes, seed * 7919u + start);
            FitReport r = Fit(candidate, data, 150);
            // Fit changes the candidate in place, so the copy kept here already holds its 150
            // iterations of progress.
            if (r.rms < bestRms) bestRms = r.rms, fit = candidate;
        }
        // Goes on from the best start's weights. The reported iteration count is that of this run
        // alone.
        FitReport report = Fit(fit, data, 1500);
        job.iterations = report.iterations;
        // Fit error per output in its own units.
        std::vector<double> sq(static_cast<size_t>(nOut), 0.0);
        std::vector<double> o(static_cast<size_t>(nOut));
        for (size_t s = 0; s < data.Count(); ++s) {
            fit.Forward(&data.x[s * static_cast<size_t>(nIn)], o.data());
            for (int j = 0; j < nOut; ++j) {
                // Dividing by the scale returns to physical units; the minimum cancels in the
                // difference. An error of 0.002 at scale 1/25 is 0.05.
                double e = (o[static_cast<size_t>(j)] - data.y[s * static_cast<size_t>(nOut) + static_cast<size_t>(j)]) / norm.outputScale[static_cast<size_t>(j)];
                sq[static_cast<size_t>(j)] += e * e;
            }
        }
        for (int j = 0; j < nOut && j < 2; ++j) job.rmsPhysical[j] = std::sqrt(sq[static_cast<size_t>(j)] / static_cast<double>(data.Count()));
        std::vector<int32_t> layerSizes(sizes.begin(), sizes.end());
        net.Build(static_cast<int>(layerSizes.size()), layerSizes.data(), 1.0f, 0.05f, 0.5f);
        for (size_t l = 1; l < sizes.size(); ++l) {
            // The fitted rows are stored from unit 0 and the engine's from 1, while weight 0 is
            // unused in both. With two inputs a row has 3 entries, so weight 2 of unit 4 is entry
            // (4 - 1) * 3 + 2 = 11.
            int row = sizes[l - 1] + 1;
            for (int i = 1; i <= sizes[l]; ++i)
                for (int k = 1; k < row; ++k)
                    net.Layer(static_cast<int>(l))->Row(i)[k] = static_cast<float>(fit.weights[l][static_cast<size_t>((i - 1) * row + k)]);
        }
    }
    net.m_trailerSeventh = -1.0f;
    char header[64];
    // Networks are numbered from 0 in the job and from 1 in the header.
    std::snprintf(header, sizeof header, "nnfit %d category %d network %d", kTrainerVersion, job.categoryId, job.network + 1);
    job.image = WriteLaunchNetworkImage(net, norm, header);
}

// ---- The cache key ----

uint64_t Fnv(uint64_t h, const void* p, size_t n) {
    // FNV-1a: xor in a byte, then multiply. Passing the last result in as h chains several blocks
    // into one hash.
    const uint8_t* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 0x100000001b3ull;
    return h;
}

std::string CacheKey(float fps) {
    // Hashed as raw bytes, so adding, removing or reordering entries changes the key just as a new
    // value does.
    const float constants[] = {BallPhysics::kRadius, BallPhysics::kMass, BallPhysics::kInertia,
                               BallPhysics::kGroundFriction, BallPhysics::kGroundRestitution,
                               BallPhysics::kDragScale, BallPhysics::kLiftCoefficient,
                               BallPhysics::kFastRollingResistance, BallPhysics::kSlowRollingResistance,
                               BallPhysics::kRollingSpeedThreshold, BallPhysics::kGravity, BallPhysics::kRestSpeed};
    uint64_t h = Fnv(0xcbf29ce484222325ull, constants, sizeof constants);
    // The physics' behaviour: a few paths through flight, bounce and roll.
    const BallVec kicks[][2] = {{{20, 8, 3}, {0, 0, -10}}, {{30, 2, 0}, {0, 60, 0}}, {{6, 0, 0}, {}}};
    for (const auto& k : kicks) {
        BallPhysics ball(nullptr, Timing(fps));
        BallLaunch launch;
        launch.type = kLaunchDirect;
        launch.initialState.m_position = BallVec(0.0f, kR, 0.0f, 1.0f);
        launch.initialState.m_velocity = k[0];
        launch.initialState.m_angularVelocity = k[1];
        launch.initialState.m_state = k[0].y > 0.0f ? kBallFlying : kBallRolling;
        launch.initialState.m_surface = k[0].y > 0.0f ? nullptr : &BallSurface::Ground();
        // Rolling without slipping: the spin is up x velocity / radius, here (0, 0, -6 / kR),
        // which leaves the contact point at rest.
        if (k[0].y == 0.0f) launch.initialState.m_angularVelocity = Cross(BallVec(0, 1, 0), k[0]) / kR;
        ball.Launch(launch);
        // Hashes the exact bits of each sample, so a physics change that alters these paths even
        // by rounding makes the networks stale.
        for (int i = 0; i <= ball.LastValidSample(); ++i) {
            const BallVec& s = ball.Samples()[i];
            float v[4] = {s.x, s.y, s.z, s.w};
            h = Fnv(h, v, sizeof v);
        }
    }
    char key[160];
    std::snprintf(key, sizeof key, "nnfit %d fps %.3f physics %016" PRIx64 "\n", kTrainerVersion, static_cast<double>(fps), h);
    // Ends in a newline; main adds the seed as a second line.
    return key;
}

using tools::ReadWhole;
using tools::WriteWhole;

// ---- Checking: the trained networks through the real solver ----

void ReportMiss(const char* what, std::vector<float>& misses) {
    // Sorts the caller's list in place. A category whose launches were all skipped prints nothing.
    if (misses.empty()) return;
    std::sort(misses.begin(), misses.end());
    // The percentiles are plain picks from the sorted list: of 60 misses, entry 30 is the median
    // and entry 57 the 95% mark.
    std::printf("    %-34s miss before correction: median %.3f m, 95%% %.3f m, max %.3f m (%zu launches)\n", what,
                static_cast<double>(misses[misses.size() / 2]), static_cast<double>(misses[misses.size() * 95 / 100]),
                static_cast<double>(misses.back()), misses.size());
}

// Loads the networks back from the disc, so they must be written first. The jobs are null when
// nothing was trained, as there are no samples to draw targets from then.
void CheckLaunches(const std::string& disc, float fps, const std::vector<Job>* jobs) {
    LaunchSolverSets::ms_instance.LoadFromDirectory(disc.c_str());
    // A fixed seed, so runs over the same samples aim at the same targets and their figures can be
    // compared.
    Rng rng(99);
    std::printf("nnfit: solved launches, uncorrected path against the target\n");
    for (int id = 1; id <= 11; ++id) {
        const BallLaunchCategory& c = GetLaunchCategory(id);
        std::vector<float> misses;
        for (int k = 0; k < 60; ++k) {
            BallPhysics ball(nullptr, Timing(fps));
            float d = static_cast<float>(rng.Uniform(c.distanceMin, c.distanceMax));
            float start = c.heightMax < 0.0f ? 3.2f : (id == 11 ? 4.2f : kR);
            ball.m_position = BallVec(0.0f, start, 0.0f, 1.0f);
            BallLaunch launch;
            if (id <= 5) {
                float t = static_cast<float>(rng.Uniform(c.timeMin, c.timeMax));
                // Distance ranges may overlap; a distance the engine would hand to another
                // category says nothing about this network. Skips like this one leave fewer than
                // 60 launches.
                if (BallLaunch::GroundPassCategory(d) != id) continue;
                launch.SetupGroundPass(ball, BallVec(d, kR, 0.0f), t, BallVec(), 0);
            } else if (id <= 9) {
                // A result some launch of the category really has.
                float t = static_cast<float>(rng.Uniform(c.timeMin, c.timeMax));
                float h = static_cast<float>(rng.Uniform(c.heightMin, c.heightMax));
                if (jobs) {
                    // Relies on main adding categories 1 to 9 first and in order, one job each.
                    const Job& job = (*jobs)[static_cast<size_t>(id - 1)];
                    const auto& q = job.in[static_cast<size_t>(rng.Next() * static_cast<double>(job.in.size()))];
                    d = q[0], t = q[1], h = q.size() > 2 ? q[2] : 0.0f;
                    // The samples run past the category's limits, to 1.5 times timeMax and 0.2 in
                    // height, so those beyond them are passed over.
                    if (h < c.heightMin || h > c.heightMax || t > c.timeMax) continue;
                }
                launch.PrepareAirPass(ball, BallVec(d, start + h, 0.0f), t, BallVec(),
                                      FindLaunchSolver(LaunchSolverSets::ms_instance.air, 4, id));
                float in[3], out[2];
                launch.AirPassInputs(in);
                // Runs the network by hand between the two halves of the setup, so FinishAirPass
                // receives its raw outputs.
                launch.solverEntry->Run(0, in, out);
                launch.FinishAirPass(ball, out[0], out[1]);
            } else {
                float speed = static_cast<float>(rng.Uniform(std::max(c.speedMin, 15.0f), c.speedMax));
                float h = static_cast<float>(rng.Uniform(std::max(c.heightMin, 0.1f), std::min(c.heightMax, 2.4f)));
                launch.SetupShot(ball, BallVec(d, start + h, 0.0f), BallVec(), id == 10, LaunchHeightBand(), speed);
                if (!launch.timed || launch.noCorrection) continue;
            }
            ball.Launch(launch);
            // Without a target sample there is no miss to measure.
            if (ball.TargetSample() < 0) continue;
            misses.push_back(Length(ball.MissVector()));
        }
        char what[64];
        std::snprintf(what, sizeof what, "category %d", id);
        ReportMiss(what, misses);
    }
    LaunchSolverSets::ms_instance.Release();
}

// A frame rate: a decimal number from 10 to 240, nothing after it.
bool ParseFps(const char* text, float& out) {
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    // Written as a negated range test so that "nan", which strtod accepts, is refused too: its
    // comparisons are false. On failure out keeps its value.
    if (end == text || *end != '\0' || !(value >= 10.0 && value <= 240.0)) return false;
    out = static_cast<float>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    static const char kUsage[] =
        "usage: nnfit --disc DIR [--fps F] [--seed S] [--force]\n"
        "       nnfit --help\n"
        "  --disc DIR   the staged disc: the networks go to DIR/ball/\n"
        "  --fps F      the frame rate they are trained at, 10 to 240 (default 50)\n"
        "  --seed S     the sampling seed, 0 to 4294967295 (default 1)\n"
        "  --force      train even when the stamp says the networks are up to date\n";
    if (tools::AsksForHelp(argc, argv)) return tools::ShowHelp(kUsage);
    std::string disc;
    float fps = 50.0f;
    uint32_t seed = 1;
    bool force = false;
    for (int i = 1; i < argc; ++i) {
        long long number = 0;
        // An option that lacks its value fails the i + 1 test and falls through to the usage
        // error. A repeated option takes its last value.
        if (!std::strcmp(argv[i], "--disc") && i + 1 < argc) disc = argv[++i];
        else if (!std::strcmp(argv[i], "--fps") && i + 1 < argc) {
            if (!ParseFps(argv[++i], fps)) return tools::BadUsage(kUsage, 2);
        } else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc) {
            if (!Utils::ParseWholeNumber(argv[++i], 0, UINT32_MAX, &number)) return tools::BadUsage(kUsage, 2);
            seed = static_cast<uint32_t>(number);
        } else if (!std::strcmp(argv[i], "--force")) force = true;
        else return tools::BadUsage(kUsage, 2);
    }
    if (disc.empty()) return tools::BadUsage(kUsage, 2);
    const std::string dir = disc + "/ball";
    const std::string stampPath = dir + "/networks.stamp";
    std::string key = CacheKey(fps), old;
    char seedText[32];
    std::snprintf(seedText, sizeof seedText, "seed %u\n", seed);
    // The seed is part of the stamp, so asking for another one trains again.
    key += seedText;

    std::vector<Job> jobs;
    // The network number indexes the category's file, input and output tables together, so the
    // three always belong to the same network.
    auto add = [&](int id, int network, std::vector<int> hidden, bool placeholder = false) {
        const BallLaunchCategory& c = GetLaunchCategory(id);
        Job j;
        j.file = c.files[network];
        j.categoryId = id;
        j.network = network;
        j.inputs = c.inputs[network];
        j.outputs = c.outputs[network];
        j.hidden = std::move(hidden);
        j.placeholder = placeholder;
        jobs.push_back(std::move(j));
    };
    // The order matters: it sets which random numbers a job draws and which training seed it gets,
    // and CheckLaunches finds categories 1 to 9 by position. New jobs belong at the end.
    for (int id = 1; id <= 5; ++id) add(id, 0, {10, 10});
    for (int id = 6; id <= 9; ++id) add(id, 0, {14, 14});
    add(10, 0, {14, 14});
    add(10, 2, {10, 10});
    add(10, 3, {}, true);
    add(11, 0, {14, 14});

    bool fresh = !force && ReadWhole(stampPath, &old) && old == key;
    for (const Job& j : jobs) {
        std::string bytes;
        // A matching stamp is not enough: one missing or empty network file makes the whole set
        // stale.
        fresh = fresh && ReadWhole(disc + "/" + j.file, &bytes) && !bytes.empty();
    }
    if (fresh && std::getenv("NNFIT_CHECK")) CheckLaunches(disc, fps, nullptr);
    if (fresh) {
        // Touched, so the build sees the networks as made after the tool.
        if (!WriteWhole(stampPath, key.data(), key.size())) {
            std::fprintf(stderr, "nnfit: cannot write \"%s\"\n", stampPath.c_str());
            return 1;
        }
        std::printf("nnfit: the %zu launch networks are up to date\n", jobs.size());
        return 0;
    }
    std::string mkdir = "mkdir -p '" + dir + "'";
    if (std::system(mkdir.c_str()) != 0) {
        std::fprintf(stderr, "nnfit: cannot make \"%s\"\n", dir.c_str());
        return 1;
    }
    // Removed before any network is replaced, so a run that stops halfway leaves no stamp and the
    // next one trains again.
    std::remove(stampPath.c_str());

    // Data first (one thread: the physics is quick), then the fits on two.
    Rng rng(seed);
    // Both grids must span the distances and speeds their jobs sample, since lookups outside them
    // clamp to the edge. They use no random numbers.
    ShotGrid grid10 = MakeShotGrid(fps, 1.0f, 40.0f, -0.3f, 1.0f, 120.0f);
    ShotGrid grid11 = MakeShotGrid(fps, 1.0f, 40.0f, -1.5f, 0.7f, 60.0f);
    // One generator runs through the jobs in order, so the same seed gives the same data. Sampling
    // finishes before the threads start.
    for (Job& j : jobs) {
        if (j.placeholder) continue;
        if (j.categoryId <= 5) SampleGroundPass(j, fps, rng);
        else if (j.categoryId <= 9) SampleAirPass(j, fps, rng);
        else if (j.network == 2) SampleReach(j, grid10, rng);
        else SampleShot(j, j.categoryId == 10 ? grid10 : grid11, rng);
    }
    std::vector<std::thread> workers;
    for (int w = 0; w < 2; ++w)
        workers.emplace_back([&jobs, w, seed] {
            // One thread takes the even jobs, the other the odd ones, so no job is shared. The
            // seed comes from the job's index, which makes the result independent of which thread
            // finishes first.
            for (size_t i = static_cast<size_t>(w); i < jobs.size(); i += 2) Train(jobs[i], seed + static_cast<uint32_t>(i));
        });
    // The images are complete only after this.
    for (std::thread& t : workers) t.join();

    for (const Job& j : jobs) {
        std::string path = disc + "/" + j.file;
        if (!WriteWhole(path, j.image.data(), j.image.size())) {
            std::fprintf(stderr, "nnfit: cannot write \"%s\"\n", path.c_str());
            return 1;
        }
        if (j.placeholder)
            std::printf("nnfit: %-40s placeholder\n", j.file);
        else if (j.outputs > 1)
            std::printf("nnfit: %-40s %5zu samples, %4d iterations, fit error %.4f / %.4f\n", j.file, j.in.size(),
                        j.iterations, j.rmsPhysical[0], j.rmsPhysical[1]);
        else
            std::printf("nnfit: %-40s %5zu samples, %4d iterations, fit error %.4f\n", j.file, j.in.size(),
                        j.iterations, j.rmsPhysical[0]);
    }
    CheckLaunches(disc, fps, &jobs);
    // Written last, once the networks are all on the disc, so a stamp cannot vouch for a partly
    // written set.
    if (!WriteWhole(stampPath, key.data(), key.size())) {
        std::fprintf(stderr, "nnfit: cannot write \"%s\"\n", stampPath.c_str());
        return 1;
    }
    return 0;
}
