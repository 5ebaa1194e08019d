// football-ball: launches a table of kicks in the sample stadium and prints
// where each first bounces, where it stops and whether it went in; then
// solves a table of passes and shots with the disc's launch networks and
// prints where each arrives, before and after the path's correction.
//   football-ball [disc directory]   (default: build/disc)
// The stadium's collision set is read from the disc's pack, the networks from
// beside it.
#include <cstdio>
#include <string>

#include "ball/BallLaunchCategory.h"
#include "ball/BallPhysics.h"
#include "ball/CollisionSet.h"
#include "core/Device.h"
#include "core/EventManager.h"
#include "platform/Disc.h"
#include "tools/ToolArgs.h"

namespace {

// Runs two tables of ball launches through the game's ball physics and prints one row for each.
// The environment class is what the physics calls back into: it supplies the collision set and
// random numbers, and records goals and contacts for the row. Each row builds a new environment
// and ball, so no state or random sequence carries over from the row before. The first table steps
// the ball frame by frame until it rests; the second only launches it and reads the predicted
// path, and needs the solver networks loaded first.
class StadiumEnvironment : public BallEnvironment {
public:
    explicit StadiumEnvironment(const CollisionSet* set) : m_set(set) {
        // The event manager is shared and outlives this object, so the destructor has to undo the
        // connection; otherwise the next row's contacts would be sent to an environment that is
        // gone.
        EventManager::ms_instance.Connect(this, &StadiumEnvironment::OnBallContactEvent);
    }
    ~StadiumEnvironment() override {
        EventManager::ms_instance.Disconnect(this, &StadiumEnvironment::OnBallContactEvent);
    }
    float Random01() override {
        // Unsigned arithmetic wraps at 32 bits, which the generator relies on. The fixed starting
        // seed gives each environment the same sequence, so the printed table is repeatable.
        m_seed = m_seed * 1664525u + 1013904223u;
        // Keeps the top 24 bits, which a float holds exactly, and divides by 2^24: the result runs
        // from 0 to 16777215/16777216 and never reaches 1.
        return static_cast<float>(m_seed >> 8) * (1.0f / 16777216.0f);
    }
    const CollisionSet* ResolveCollisionVolume() override { return m_set; }
    void OnGoalLineCrossed(int goal) override { goalScored = goal; }
    void OnBallContactEvent(const BallContactEvent& e) {
        // The mask keeps the index inside the four names, whatever the kind: 6 becomes 2, "post".
        static const char* const kNames[] = {"stand", "?", "post", "bar"};
        if (!contacts.empty()) contacts += ",";
        contacts += kNames[e.kind & 3];
    }

    // Stays -1 until a goal is reported; 0 is then printed as west and any other number as east.
    int goalScored = -1;
    std::string contacts;

private:
    // Borrowed, not owned: the set in main must outlive every environment.
    const CollisionSet* m_set;
    uint32_t m_seed = 2024u;
};

struct Kick {
    const char* name;
    BallVec start, velocity, spin;
};

}  // namespace

int main(int argc, char** argv) {
    static const char kUsage[] =
        "usage: football-ball [DISC_DIR]   (default: build/disc)\n"
        "       football-ball --help\n";
    if (tools::AsksForHelp(argc, argv)) return tools::ShowHelp(kUsage);
    // A single argument that starts with a dash is refused instead of being taken for a directory
    // name.
    if (argc > 2 || (argc == 2 && argv[1][0] == '-')) return tools::BadUsage(kUsage, 64);
    if (argc > 1) platform::SetDiscDirectory(argv[1]);
    DeviceStartUpParams params;
    DeviceStartUp(params);
    CollisionSet set = CollisionSet::Load("stadiums/millbrook/collisions.bin");

    // Kicks are placed relative to the goal lines at +L (east) and -L (west): L - 18 is 18 m short
    // of the east line, and -L + 10 with a velocity of -20 heads for the west one.
    const float L = BallGoalFrame().goalLineX;
    const Kick kicks[] = {
        {"ground pass", {0, 0.108f, 0}, {12, 0, 3}, {}},
        {"long ball", {-30, 0.108f, 0}, {22, 14, 0}, {0, 0, -20}},
        {"low shot, centre", {L - 18, 0.108f, 0}, {28, 2, 0.5f}, {}},
        {"curled shot", {L - 20, 0.108f, -6}, {26, 4, 4}, {0, 40, 0}},
        {"shot at the post", {L - 12, 0.6f, -3.66f}, {24, 1.5f, 0}, {}},
        {"over the bar", {L - 16, 0.108f, 0}, {25, 9, 0}, {}},
        {"clearance into the stand", {L - 30, 0.108f, 10}, {30, 12, -4}, {}},
        {"backspin chip", {0, 0.108f, 0}, {10, 9, 0}, {0, 0, 60}},
        {"into the west goal", {-L + 10, 0.3f, 1}, {-20, 3, 0}, {}},
    };

    std::printf("%-26s %-22s %-22s %-6s %s\n", "kick", "first bounce", "stops at", "goal", "contacts");
    for (const Kick& k : kicks) {
        StadiumEnvironment env(&set);
        BallPhysics ball(&env);
        BallLaunch launch;
        launch.type = kLaunchDirect;
        launch.initialState.m_position = WithW(k.start, 1.0f);
        launch.initialState.m_velocity = k.velocity;
        launch.initialState.m_angularVelocity = k.spin;
        // Angular velocity and momentum describe the same spin and are both set here, so they must
        // agree.
        launch.initialState.m_angularMomentum = k.spin * BallPhysics::kInertia;
        // A kick with exactly zero upward speed starts out rolling and needs a surface to roll on;
        // any other starts in flight with none. The table holds literal zeros, so the exact
        // comparison is reliable.
        launch.initialState.m_state = k.velocity.y == 0.0f ? kBallRolling : kBallFlying;
        launch.initialState.m_surface = k.velocity.y == 0.0f ? &BallSurface::Ground() : nullptr;
        ball.Launch(launch);

        // The first ground bounce the ball really makes: a predicted one
        // counts once the replay has passed it without a contact on the way.
        char bounce[64] = "none";
        bool bounced = false;
        int frames = 0;
        // The cap of 3600 frames, one minute at 60 a second, ends the loop even if the ball never
        // comes to rest.
        while (ball.m_state != kBallAtRest && frames < 60 * 60) {
            int next = -1;
            // BounceCount is bounded by the slot count as well, so the list is not read past its
            // end. The first entry beyond the current sample is the next predicted bounce.
            for (int i = 0; i < ball.BounceCount() && i < BallPhysics::kBounceSlots; ++i)
                if (ball.BounceList()[i] > ball.CurrentSample()) {
                    next = ball.BounceList()[i];
                    break;
                }
            BallVec at = next >= 0 ? ball.Samples()[next] : BallVec();
            // Place and time are taken before Update, which moves the current sample on. After 30
            // frames, a bounce 0.25 s ahead is noted as 0.75 s.
            float when = next >= 0 ? frames / 60.0f + ball.GetTimeOfSample(next) -
                                         ball.GetTimeOfSample(ball.CurrentSample())
                                   : 0.0f;
            ball.Update(false);
            ++frames;
            if (!bounced && next >= 0 && !ball.ContactThisFrame() && ball.CurrentSample() >= next) {
                bounced = true;
                std::snprintf(bounce, sizeof bounce, "(%.2f, %.2f) %.2fs", at.x, at.z, when);
            }
        }
        char stop[64];
        std::snprintf(stop, sizeof stop, "(%.2f, %.2f) %.2fs", ball.m_position.x, ball.m_position.z, frames / 60.0f);
        const char* goal = env.goalScored < 0 ? "no" : (env.goalScored == 0 ? "west" : "east");
        std::printf("%-26s %-22s %-22s %-6s %s\n", k.name, bounce, stop, goal,
                    env.contacts.empty() ? "-" : env.contacts.c_str());
    }

    // Solved launches, at the disc's frame rate.
    LaunchSolverSets::ms_instance.Load();
    // The frame rate and its reciprocal, the step; the two have to be changed together.
    const BallTiming timing{50.0f, 1.0f / 50.0f};
    struct Solved {
        const char* name;
        int kind;  // 0 ground pass, 1 air pass by height, 2 shot
        BallVec start, target;
        float timeOrSpeed;
    };
    const Solved solved[] = {
        {"ground pass 8 m", 0, {0, 0.108f, 0}, {0, 0, 8}, 1.2f},
        {"ground pass 25 m", 0, {0, 0.108f, 0}, {25, 0, 0}, 2.0f},
        {"cross to the head", 1, {0, 0.108f, 0}, {25, 1.8f, 10}, 1.3f},
        {"knock-down", 1, {0, 1.5f, 0}, {4, 0.108f, 0}, 0.6f},
        {"driven shot", 2, {L - 22, 0.108f, 0}, {L, 1.0f, 2}, 28.0f},
    };
    std::printf("\n%-20s %-22s %-30s %s\n", "solved launch", "target", "before correction (miss)", "after");
    for (const Solved& k : solved) {
        StadiumEnvironment env(&set);
        BallPhysics ball(&env, timing);
        // The start reaches the solver only through the ball, so it has to be set before any Setup
        // call.
        ball.m_position = WithW(k.start, 1.0f);
        BallLaunch launch;
        if (k.kind == 0) launch.SetupGroundPass(ball, k.target, k.timeOrSpeed, BallVec(), 0);
        if (k.kind == 1) launch.SetupAirPassByHeight(ball, k.target, k.timeOrSpeed, BallVec());
        if (k.kind == 2) launch.SetupShot(ball, k.target, BallVec(), true, LaunchHeightBand(), k.timeOrSpeed);
        ball.Launch(launch);
        // The target shown is the one the launch itself holds after setup, rebuilt from its start
        // and offset, not the table's entry.
        const BallVec t = launch.start + launch.offset;
        char target[64], before[64], after[64] = "-";
        std::snprintf(target, sizeof target, "(%.2f, %.2f, %.2f)", t.x, t.y, t.z);
        // A negative sample means the path has no arrival to show, so the last column keeps its
        // dash.
        if (ball.TargetSample() < 0) {
            std::snprintf(before, sizeof before, "stopped short");
        } else {
            // The miss is target minus uncorrected arrival, so subtracting it gives that arrival
            // back: target x 25 with a miss of 1 prints 24. The stored samples supply the
            // corrected one.
            BallVec b = t - ball.MissVector();
            BallVec a = ball.Samples()[ball.TargetSample()];
            std::snprintf(before, sizeof before, "(%.2f, %.2f, %.2f) %.2fm", b.x, b.y, b.z, Length(ball.MissVector()));
            std::snprintf(after, sizeof after, "(%.2f, %.2f, %.2f) %.2fs", a.x, a.y, a.z, ball.TargetTime());
        }
        std::printf("%-20s %-22s %-30s %s\n", k.name, target, before, after);
    }
    LaunchSolverSets::ms_instance.Release();
    return 0;
}
