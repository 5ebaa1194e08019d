#pragma once
// A readable ball-play scene: where the 22 players stand (and how they move),
// where the ball lies, who is on it and which target discs to solve for.
// Lines, '#' starting a comment:
//   ball X Z
//   user SIDE INDEX
//   player SIDE INDEX X Z [FACING_DEGREES [VX VZ]]
//   target X Z RADIUS
//   kick SIDE INDEX CLASS VX VY VZ [RECEIVER_INDEX]
//     (the player kicks the ball away with that velocity by an action of the
//     class's registry name, a pass to the team-mate when one is named; NONE
//     kicks it loose as a deflection off nobody)
// Players a scene does not name keep their places. Loaded into a started
// match (see MatchHarness.h) by Apply, which also stores the velocities so
// that the ball user's memory can be told them (ObserveVelocities).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ai/ballplay/BallUserTactics.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/ballplay/PassRegionSolver.h"
#include "ai/ballplay/PaOneTime.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/ClassRegistry.h"
#include "ball/BallLaunch.h"

namespace test {

struct BallPlayScene {
    struct Placement {
        int side = 0;
        int index = 0;
        float x = 0.0f, z = 0.0f;
        float facingDegrees = 0.0f;
        float vx = 0.0f, vz = 0.0f;
    };

    float ballX = 0.0f, ballZ = 0.0f;
    int userSide = 0, userIndex = 9;
    std::vector<Placement> players;
    std::vector<Ai::PassRegionSolver::Disc> targets;
    struct Kick {
        int side = 0, index = 0;
        std::string className;
        float vx = 0.0f, vy = 0.0f, vz = 0.0f;
        int receiver = -1;
    };
    bool hasKick = false;
    Kick kick;
    std::string error;

    // False with the reason in error (the file and line named).
    bool Load(const char* path) {
        FILE* file = std::fopen(path, "r");
        if (!file) {
            error = std::string("cannot open scene \"") + path + "\"";
            return false;
        }
        char line[256];
        int number = 0;
        bool ok = true;
        while (ok && std::fgets(line, sizeof line, file)) {
            ++number;
            if (char* hash = std::strchr(line, '#')) *hash = '\0';
            char word[32] = {};
            if (std::sscanf(line, "%31s", word) != 1) continue;
            const char* rest = line + (std::strstr(line, word) - line) + std::strlen(word);
            if (std::strcmp(word, "ball") == 0) {
                ok = std::sscanf(rest, "%f %f", &ballX, &ballZ) == 2;
            } else if (std::strcmp(word, "user") == 0) {
                ok = std::sscanf(rest, "%d %d", &userSide, &userIndex) == 2 && userSide >= 0 && userSide <= 1 &&
                     userIndex >= 0 && userIndex < 11;
            } else if (std::strcmp(word, "player") == 0) {
                Placement p;
                const int read =
                    std::sscanf(rest, "%d %d %f %f %f %f %f", &p.side, &p.index, &p.x, &p.z, &p.facingDegrees, &p.vx, &p.vz);
                ok = read >= 4 && p.side >= 0 && p.side <= 1 && p.index >= 0 && p.index < 11;
                if (ok) players.push_back(p);
            } else if (std::strcmp(word, "target") == 0) {
                Ai::PassRegionSolver::Disc disc;
                float x = 0.0f, z = 0.0f;
                ok = std::sscanf(rest, "%f %f %f", &x, &z, &disc.radius) == 3 && disc.radius > 0.0f;
                disc.centre = Vector3(x, 0.0f, z, 1.0f);
                if (ok) targets.push_back(disc);
            } else if (std::strcmp(word, "kick") == 0) {
                char name[64] = {};
                const int read = std::sscanf(rest, "%d %d %63s %f %f %f %d", &kick.side, &kick.index, name, &kick.vx,
                                             &kick.vy, &kick.vz, &kick.receiver);
                ok = read >= 6 && kick.side >= 0 && kick.side <= 1 && kick.index >= 0 && kick.index < 11 &&
                     kick.receiver < 11;
                kick.className = name;
                hasKick = ok;
            } else {
                ok = false;
            }
            if (!ok) error = std::string(path) + ":" + std::to_string(number) + ": cannot read \"" + word + "\" line";
        }
        std::fclose(file);
        return ok;
    }

    // Places the players and the ball in the game.
    void Apply(Ai::Game& game) const {
        for (const Placement& p : players) {
            Ai::Team* team = game.GetTeam(p.side);
            if (!team || p.index >= team->GetPlayerCount()) continue;
            Ai::Player* player = team->GetPlayer(p.index);
            player->SetPosition(Vector3(p.x, 0.0f, p.z, 1.0f));
            const float a = p.facingDegrees * Ai::kDegreesToRadians;
            player->SetOrientation(Vector3(std::cos(a), 0.0f, std::sin(a), 0.0f));
        }
        game.GetBall().PlaceAt(Vector3(ballX, 0.108f, ballZ, 1.0f));
    }

    // Every player placed where he stands through the motion unit, so that
    // his contact motions can be planned (the placements start in the next
    // frame the match runs).
    void PlaceWithMotion(Ai::Game& game) const {
        for (int side = 0; side < 2; ++side) {
            Ai::Team* team = game.GetTeam(side);
            for (int i = 0; team && i < team->GetPlayerCount(); ++i) {
                Ai::Player* player = team->GetPlayer(i);
                player->PlaceWithMotion(player->GetPosition(), player->GetOrientation(), 0);
            }
        }
    }

    // The scene's kick, after Apply: the kicker's action (none for NONE)
    // sends the ball away and the ball's prediction is made. Answers the
    // action (the ball's touch history holds it).
    Ai::PlayerAction* ApplyKick(Ai::Game& game) const {
        if (!hasKick) return nullptr;
        Ai::Team* team = game.GetTeam(kick.side);
        Ai::Player* kicker = team && kick.index < team->GetPlayerCount() ? team->GetPlayer(kick.index) : nullptr;
        Ai::PlayerAction* action = nullptr;
        if (kicker && kick.className != "NONE") {
            const Ai::ClassRecord& record = Ai::FindClassByName(kick.className.c_str());
            if (record.GetId() != Ai::CLASS_NULL_ID)
                action = static_cast<Ai::PlayerAction*>(Ai::CreateById(record.GetId(), kicker));
        }
        if (action && action->IsA(Ai::CLASS_PAPASS) && kick.receiver >= 0 && kick.receiver < team->GetPlayerCount())
            static_cast<Ai::PaPass*>(action)->SetReceiver(team->GetPlayer(kick.receiver));
        Ai::Ball& ball = game.GetBall();
        BallLaunch launch;
        launch.SetupFromVelocity(ball.GetPhysics(), BallVec(kick.vx, kick.vy, kick.vz, 0.0f), BallVec());
        ball.Kick(action, launch);
        if (action) ball.SetLastPlayedBy(kicker);
        ball.EnsurePrediction();
        return action;
    }

    Ai::Player* GetUser(Ai::Game& game) const {
        Ai::Team* team = game.GetTeam(userSide);
        return team && userIndex < team->GetPlayerCount() ? team->GetPlayer(userIndex) : nullptr;
    }

    // The scene's velocities into the memory, as if the view reported them.
    void ObserveVelocities(Ai::BallUserTactics& tactics) const {
        Ai::PlayerPositionMemory& memory = tactics.GetMemory();
        for (const Placement& p : players) {
            Ai::PlayerPositionMemory::Record& record = memory.GetRecord(p.side, p.index);
            if (!record.valid) continue;
            memory.Observe(p.index, p.side, Vector3(record.x, 0.0f, record.z, 1.0f), Vector3(p.vx, 0.0f, p.vz, 0.0f),
                           record.distance, record.angle);
        }
    }
};

}  // namespace test
