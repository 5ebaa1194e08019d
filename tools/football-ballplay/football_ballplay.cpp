// football-ballplay: the ball user's picture of a scene. On the sample disc a
// match is set up headless, the scene's 22 players and the ball are placed,
// and the chosen ball user looks: the tool prints what he believes of every
// player, the computer's decision (class, target, power), the free arcs from
// the ball-use point, for each of the scene's target discs the largest safe
// disc the pass geometry solver finds, and every team-mate assessed as the
// receiver of a ground, a through and an air pass (target disc, flight time,
// obstacles, options) with the human's receiver choice along the facing. A scene with a kick shows the
// reception instead: its mode and window, each team's candidates with their
// arrival estimates and contact times, the chosen ones, the header duel and
// the claim chances.
//   football-ballplay --scene FILE   (scenes in tests/ai/scenes)
#include <cstdio>
#include <cstring>

#include "ai/ballplay/BallUserTactics.h"
#include "ai/ballplay/IntervalList.h"
#include "ai/ballplay/PaOneTime.h"
#include "ai/ballplay/PassAssessment.h"
#include "ai/ballplay/PassRegionSolver.h"
#include "ai/ballplay/Receiver.h"
#include "ai/ballplay/ReceiverCore.h"
#include "ai/ballplay/ReceptionPlan.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/ClassRegistry.h"
#include "tests/common/BallPlayScene.h"
#include "tests/common/MatchHarness.h"
#include "tools/ToolArgs.h"

namespace {

constexpr float kRadToDeg = 57.29578f;

// Id 0 is answered before the registry is asked, because a decision carries 0 for a dribble. An id
// with no record gives "?", so the callers can hand the result straight to printf.
const char* ClassName(int32_t id) {
    if (id == 0) return "DRIBBLE";
    const Ai::ClassRecord* record = Ai::GetClassRecord(id);
    return record ? record->GetName() : "?";
}

// The buffer holds 32 arcs. The number in brackets is the count GetArcs returned, while the loop
// also stops at 32, so a larger count could never read past the buffer. Angles arrive in radians:
// a start of 1.5708 is printed as 90.0.
void PrintArcs(const char* title, const Ai::ArcSet& set) {
    Ai::Arc arcs[32];
    const int32_t count = set.GetArcs(arcs, 32);
    std::printf("%s (%d):", title, int(count));
    for (int32_t i = 0; i < count && i < 32; ++i)
        std::printf(" [%.1f, %.1f]", arcs[i].GetStart() * kRadToDeg, arcs[i].GetEnd() * kRadToDeg);
    std::printf("\n");
}

const char* ModeName(int32_t mode) {
    return mode == Ai::ReceiverCore::kGroundReception ? "ground"
           : mode == Ai::ReceiverCore::kAirReception  ? "air"
                                                      : "undecided";
}

// Joins two lists of the same team plan: the candidates, and the search slots that hold arrival
// time and distance. They are matched by player pointer, so a candidate with no slot of his own
// simply gets no arrival text. It is called between Plan and Finish.
void PrintCandidates(Ai::TeamReceptionPlan& team, int32_t side) {
    std::printf("team %d candidates (%d):\n", int(side), int(team.GetCandidateCount()));
    for (int32_t i = 0; i < team.GetCandidateCount(); ++i) {
        Ai::ReceptionCandidate& c = team.GetCandidate(i);
        std::printf("  player %d", int(c.GetPlayer()->GetIndex()));
        for (int32_t s = 0; s < team.GetSearchCount(); ++s)
            if (team.GetSearchSlot(s).player == c.GetPlayer())
                std::printf(", arrival %.2f s, %.1f m away", team.GetSearchSlot(s).time, team.GetSearchSlot(s).distance);
        // The contact point and time are read only when the candidate has a plan. The time is
        // printed as returned, with no clock subtracted, unlike the window times in
        // ReportReception.
        if (c.HasPlan()) {
            const Vector3 p = c.GetContactPoint();
            std::printf(", contact at %.2f s (%.2f, %.2f, %.2f)", c.GetTimeToContact(), p.x, p.y, p.z);
        } else {
            std::printf(", no contact");
        }
        if (c.HasFlag(Ai::Receiver::kPrimary)) std::printf(", primary");
        if (c.HasFlag(Ai::Receiver::kRunDirection)) std::printf(", run-direction");
        if (c.HasFlag(Ai::Receiver::kQuick)) std::printf(", quick");
        std::printf("\n");
    }
}

// Two planning steps of the scene's reception, the entries made from the
// first step's chosen candidates and their claim chances.
int ReportReception(const test::BallPlayScene& scene, Ai::Game& game) {
    // Both generators get a fixed seed before the kick is applied, so that whatever is drawn from
    // them afterwards repeats from run to run. Seeding later would let earlier draws differ.
    Ai::Random::FloatGenerator().Seed(7);
    Ai::Random::IntGenerator().Seed(7);
    scene.ApplyKick(game);
    auto* core = static_cast<Ai::ReceiverPrivateCore*>(Ai::ReceiverCore::m_pInstance);
    if (!core) {
        std::fprintf(stderr, "football-ballplay: no receiver core\n");
        return 1;
    }
    // The core's times are on the AI clock, so one reading is kept and subtracted before printing.
    // With the clock at 12.50, a window start of 13.10 shows as 0.60 s.
    const float now = Ai::GetAiTime();
    // Start is paired with the Stop at the end of the function; the early return above comes
    // before it and owes no Stop. The mode must be updated before the window, the target point and
    // the plan are read.
    core->Start();
    core->UpdateMode();
    std::printf("reception mode: %s (bounce segment %d)\n", ModeName(core->GetMode()), int(core->GetBounceSegment()));
    // A negative middle marks a window that has not been set; its other times are then not printed
    // either.
    if (core->GetWindowMiddle() >= 0.0f)
        std::printf("window: start %.2f s, middle %.2f s, end %.2f s, landing %.2f s\n", core->GetWindowStart() - now,
                    core->GetWindowMiddle() - now, core->GetWindowEnd() - now, core->GetLandingTime() - now);
    else
        std::printf("window: unset\n");
    if (core->GetMode() == Ai::ReceiverCore::kAirReception) {
        const Vector3 t = core->GetTargetPoint();
        std::printf("target point: (%.2f, %.2f, %.2f)\n", t.x, t.y, t.z);
    }
    Ai::ReceptionPlan* plan = core->EnsurePlan();
    // A side's slot stays null when it chose nobody in the first step, so each later use tests it.
    Ai::Receiver* entries[2] = {};
    // The step order matters. Trajectories are set afresh, Plan is told whether this is the first
    // step, candidates are printed, Finish closes the step, and then the choice is read. The first
    // step's entries are already in the core when the second step plans.
    for (int32_t step = 0; step < 2; ++step) {
        plan->SetTrajectories(core->GetAirTrajectory(), core->GetGroundTrajectory());
        plan->Plan(step == 0);
        std::printf("step %d plans on the %s trajectory\n", int(step + 1), plan->UsedAir() ? "air" : "ground");
        for (int32_t side = 0; side < 2; ++side) PrintCandidates(plan->GetTeamPlan(side), side);
        plan->Finish();
        for (int32_t side = 0; side < 2; ++side) {
            Ai::ReceptionCandidate* chosen = plan->GetTeamPlan(side).GetChosen();
            if (chosen)
                std::printf("team %d chooses player %d\n", int(side), int(chosen->GetPlayer()->GetIndex()));
            else
                std::printf("team %d chooses nobody\n", int(side));
            // The second step reports its choice but leaves the entries alone, so the claim
            // chances below belong to the players chosen first.
            if (step != 0 || !chosen) continue;
            // The entry takes its player, flags and request from the candidate before the core
            // receives it. The local array keeps the same pointer for the intercept and claim
            // reports.
            auto* entry = new Ai::Receiver;
            entry->SetPlayer(chosen->GetPlayer());
            entry->CopyFlags(chosen->GetFlags());
            entry->CopyRequest(chosen->GetRequest());
            core->SetEntry(side, entry);
            entries[side] = entry;
        }
    }
    // Choose is reached only when the duel is due, and the candidates are read only after it
    // succeeds. Even then one side may have none, which the null test covers.
    Ai::HeaderDuelSet& duel = plan->GetHeaderDuel();
    if (!duel.IsDue()) {
        std::printf("header duel: not due\n");
    } else if (!duel.Choose()) {
        std::printf("header duel: due, nobody goes up\n");
    } else {
        for (int32_t side = 0; side < 2; ++side)
            if (const Ai::HeaderCandidate* c = duel.GetCandidate(side))
                std::printf("header candidate: team %d player %d at %.2f s\n", int(side), int(c->m_pPlayer->GetIndex()),
                            c->m_contactTime);
            else
                std::printf("header candidate: team %d none\n", int(side));
    }
    for (int32_t side = 0; side < 2; ++side) {
        const Ai::Receiver* entry = entries[side];
        if (!entry) continue;
        // A time of 9e20 or more stands for an intercept that is not known; neither the time nor
        // the point is printed then.
        if (entry->m_interceptTime < 9e20f)
            std::printf("entry %d: player %d, intercept at %.2f s (%.2f, %.2f)\n", int(side),
                        int(entry->GetPlayer()->GetIndex()), entry->m_interceptTime - now, entry->m_interceptPoint.x,
                        entry->m_interceptPoint.z);
        else
            std::printf("entry %d: player %d, intercept unknown\n", int(side), int(entry->GetPlayer()->GetIndex()));
    }
    // Claim chances compare two entries, so they are computed only when both sides have one. Each
    // entry must point to the other before ComputeClaimChances runs.
    if (entries[0] && entries[1]) {
        entries[0]->SetPairedEntry(entries[1]);
        entries[1]->SetPairedEntry(entries[0]);
        core->ComputeClaimChances();
        std::printf("claim chances: team 0 %d %%, team 1 %d %%\n", int(entries[0]->m_claimChance),
                    int(entries[1]->m_claimChance));
    } else {
        std::printf("claim chances: none (one entry)\n");
    }
    // The entries are last read above this call; nothing from the core is used after Stop.
    core->Stop();
    return 0;
}

void PrintOption(const Ai::PassOption& option) {
    std::printf(" (%.2f, %.2f) at %.1f", option.target.x, option.target.z, option.angle * kRadToDeg);
}

// Each team-mate assessed as the receiver of a ground, a through and an air
// pass from the ball-use point, then the human's receiver choice along the
// user's facing.
void ReportAssessments(Ai::BallUserTactics& tactics, Ai::Player* user) {
    const Vector3 origin = tactics.GetMemory().GetBallUsePoint();
    const int32_t classes[] = {Ai::CLASS_PAGROUNDPASS, Ai::CLASS_PATHROUGHGROUNDPASS, Ai::CLASS_PAAIRPASS};
    std::printf("assessed options (power 0.5 s):\n");
    const Ai::Team* team = user->GetTeam();
    for (int32_t classId : classes) {
        // One pass object serves every team-mate of its class: the origin is set once and the
        // target point is moved for each mate. A class the registry cannot create is skipped.
        auto* pass = static_cast<Ai::PaPass*>(Ai::CreateById(classId, user));
        if (!pass) continue;
        pass->SetOrigin(origin);
        for (int32_t i = 0; i < team->GetPlayerCount(); ++i) {
            Ai::Player* mate = team->GetPlayer(i);
            if (mate == user) continue;
            // An air pass is lofted from 30 m.
            pass->SetTargetPoint(mate->GetPosition());
            // The assessment is made after the target point has been moved to this mate, otherwise
            // it would be built on the previous one. The 0.5 is the power named in the heading
            // above.
            Ai::PassAssessment* a = Ai::PassAssessment::CreateFor(pass, mate, &tactics, 0.5f);
            const Ai::Circle& disc = a->GetTargetDisc();
            std::printf("  %s to player %2d: disc (%.2f, %.2f) r %.2f, flight %.3f s, %d obstacles, %d cut",
                        ClassName(classId), int(i), disc.centre.x, disc.centre.z, disc.radius, a->GetTimeScale(),
                        int(a->GetObstacleCount()), int(a->GetRegionCount()));
            if (a->IsWholeRimBlocked()) std::printf(", whole rim blocked");
            if (a->GetThroughOptionCount() > 0) {
                std::printf("; through");
                for (int32_t k = 0; k < a->GetThroughOptionCount(); ++k) PrintOption(a->GetThroughOption(k));
            }
            if (a->GetGroundOptionCount() > 0) {
                std::printf("; ground");
                for (int32_t k = 0; k < a->GetGroundOptionCount(); ++k) PrintOption(a->GetGroundOption(k));
            }
            // A null receiver option means the assessment found nothing to pass to, even when a
            // target disc was printed.
            if (const Ai::PassOption* chosen = a->GetReceiverOption())
                std::printf("; chosen (%.2f, %.2f)\n", chosen->target.x, chosen->target.z);
            else
                std::printf("; no option\n");
            // Each assessment is deleted before the next mate is tried and before the pass it was
            // created from.
            delete a;
        }
        delete pass;
    }
    // The human's choice needs a human's context: one made for the user.
    auto* human = new Ai::UserBallUserTactics(user);
    // This context is separate from the caller's, so its shared view has to be evaluated before it
    // can choose a receiver.
    human->EvaluateShared();
    const Vector3 stick = user->GetOrientation();
    for (int32_t classId : {Ai::CLASS_PAGROUNDPASS, Ai::CLASS_PATHROUGHGROUNDPASS}) {
        auto* pass = static_cast<Ai::PaPass*>(Ai::CreateById(classId, user));
        pass->SetOrigin(origin);
        Vector3 target;
        // A negative result means no receiver. The target is filled by the call and is printed
        // only when a player was chosen.
        const int32_t chosen = human->ChooseHumanPassReceiver(pass, stick, 0.5f, target);
        if (chosen >= 0)
            std::printf("human %s along the facing: player %d at (%.2f, %.2f)\n", ClassName(classId), int(chosen),
                        target.x, target.z);
        else
            std::printf("human %s along the facing: nobody in front\n", ClassName(classId));
        delete pass;
    }
    delete human;
}

const char kUsage[] =
    "usage: football-ballplay --scene FILE   (scenes in tests/ai/scenes)\n"
    "       football-ballplay --help\n";

int Usage() { return tools::BadUsage(kUsage, 2); }

}  // namespace

int main(int argc, char** argv) {
    if (tools::AsksForHelp(argc, argv)) return tools::ShowHelp(kUsage);
    const char* scenePath = nullptr;
    for (int i = 1; i < argc; ++i) {
        // A trailing --scene without a file name fails the second test and ends in the usage text,
        // as does any unknown argument. If the option is repeated, the last file wins.
        if (std::strcmp(argv[i], "--scene") == 0 && i + 1 < argc)
            scenePath = argv[++i];
        else
            return Usage();
    }
    if (!scenePath) return Usage();
    test::BallPlayScene scene;
    if (!scene.Load(scenePath)) {
        std::fprintf(stderr, "football-ballplay: %s\n", scene.error.c_str());
        return 1;
    }

    test::MatchHarness match;
    match.StartMatchWithoutState();
    Ai::Game& game = match.GameRef();
    scene.Apply(game);
    // A scene with a kick has its own report and returns here, so it needs no valid ball user.
    if (scene.hasKick) {
        // The players are placed with their motion, the match runs once, and the scene is applied
        // again so that the reception starts from the scene's placing and not from where that run
        // left things.
        scene.PlaceWithMotion(game);
        match.Run(1);
        scene.Apply(game);
        std::printf("scene %s\n", scenePath);
        return ReportReception(scene, game);
    }
    Ai::Player* user = scene.GetUser(game);
    if (!user) {
        std::fprintf(stderr, "football-ballplay: %s: no player %d of side %d\n", scenePath, scene.userIndex,
                     scene.userSide);
        return 1;
    }
    // The acquired context stays in use until ReleaseBallUserContext at the end; tactics and
    // memory both refer to it. A null context survives the cast and is caught below.
    Ai::BallUserContext* context = user->AcquireBallUserContext();
    auto* tactics = static_cast<Ai::BallUserTactics*>(context);
    if (!tactics) {
        std::fprintf(stderr, "football-ballplay: no ball-use context\n");
        return 1;
    }
    // The view first, then the scene's movements into the memory.
    tactics->EvaluateShared();
    scene.ObserveVelocities(*tactics);
    Ai::PlayerPositionMemory& memory = tactics->GetMemory();
    const Vector3 p = memory.GetBallUsePoint();
    std::printf("scene %s\n", scenePath);
    std::printf("ball user: side %d player %d at (%.2f, %.2f), attacks %s, goal %.2f m away\n", scene.userSide,
                scene.userIndex, p.x, p.z, user->GetTeam()->GetPitchEnd() == 0 ? "+x" : "-x",
                memory.GetGoalDistance());

    std::printf("perceived positions:\n");
    for (int32_t side = 0; side < 2; ++side)
        for (int32_t i = 0; i < 11; ++i) {
            const Vector3 q = memory.GetPerceivedPositionNow(i, side);
            // A coordinate of 9e20 or more marks a player for whom the memory has no position, so
            // he is left out of the list. The nearest opponent below uses the same mark.
            if (q.x >= 9e20f) continue;
            std::printf("  side %d player %2d (%7.2f, %7.2f)\n", int(side), int(i), q.x, q.z);
        }
    const Vector3 nearest = memory.GetNearestOpponentNow();
    if (nearest.x < 9e20f)
        std::printf("nearest opponent (within 15 m): (%.2f, %.2f)\n", nearest.x, nearest.z);
    else
        std::printf("nearest opponent (within 15 m): none\n");

    // The cast is valid only for a computer-controlled context, hence the test first. Decide must
    // run before the decision and its rule are read. For a human side the rest of the report still
    // follows.
    if (tactics->IsCpu()) {
        auto* cpu = static_cast<Ai::CpuBallUserTactics*>(tactics);
        cpu->Decide();
        const Ai::BallUseRequest& d = cpu->GetDecision();
        std::printf("decision: %s by rule %d, target (%.3f, %.3f, %.3f), power %.3f", ClassName(d.m_classId),
                    int(cpu->GetDecisionRule()), d.m_target.x, d.m_target.y, d.m_target.z, d.m_power);
        if (d.m_pTargetPlayer)
            std::printf(", to player %d aimed at (%.2f, %.2f)", int(d.m_pTargetPlayer->GetIndex()), d.m_aimPoint.x,
                        d.m_aimPoint.z);
        if (d.m_classId == 0) std::printf("%s", d.m_sprint ? ", sprinting" : "");
        std::printf("\nnearest opponent %.2f m, on the goal side %.2f m\n", cpu->GetNearestOpponent(),
                    cpu->GetNearestOpponentAhead());
    } else {
        std::printf("decision: none (a human side)\n");
    }

    // Free directions over the whole circle for a 20 m/s pass; the discs are
    // solved between 5 and 60 m, the pass classes' widest range.
    Ai::IntervalList intervals;
    // The order is Init, blocked arcs, free arcs; the target loop below then looks up its arcs in
    // this same list.
    intervals.Init(tactics, Ai::Arc::FullCircle(), 0.0f, 0.0f, nullptr, 60.0f, 20.0f);
    intervals.BuildBlockedArcs();
    intervals.BuildFreeArcs();
    PrintArcs("blocked arcs", intervals.GetBlockedArcs());
    PrintArcs("free arcs", intervals.GetFreeArcs());

    for (const Ai::PassRegionSolver::Disc& target : scene.targets) {
        // The heading from the ball-use point to the disc's centre picks the free arc to solve in.
        // An arc of no width means that direction is blocked, and the target is skipped without
        // running the solver.
        const Vector3 to = target.centre - p;
        const float angle = Ai::GetHeading(to);
        Ai::Arc arc = intervals.FindFreeArc(angle);
        std::printf("target (%.2f, %.2f) r %.2f: ", target.centre.x, target.centre.z, target.radius);
        if (arc.GetWidth() <= 0.0f) {
            std::printf("no free arc towards it\n");
            continue;
        }
        Ai::PassRegionSolver solver;
        // An arc covering the full circle is passed as 0 to kTwoPi instead of its own ends, so the
        // solver is given the whole turn as its span.
        solver.Init(&target, p, arc.IsFullCircle() ? 0.0f : arc.GetStart(),
                    arc.IsFullCircle() ? Ai::kTwoPi : arc.GetEnd(), 5.0f, 60.0f, target.centre);
        if (solver.Solve())
            std::printf("solved disc (%.2f, %.2f) r %.2f in [%.1f, %.1f]\n", solver.GetBest().centre.x,
                        solver.GetBest().centre.z, solver.GetBest().radius, arc.GetStart() * kRadToDeg,
                        arc.GetEnd() * kRadToDeg);
        else
            std::printf("no safe disc in [%.1f, %.1f]\n", arc.GetStart() * kRadToDeg, arc.GetEnd() * kRadToDeg);
    }
    // The assessments read the user's context, so the release has to come after them.
    ReportAssessments(*tactics, user);
    user->ReleaseBallUserContext();
    return 0;
}
