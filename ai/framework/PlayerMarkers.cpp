/*
 * Decides which pitch markers the on-screen display shows, where and in which colour.
 * ConnectPlayerMarkers hands the display a callback that picks a draw function by marker kind, and
 * the controlled-player markers lead on to the possession markers. Each draw function checks the
 * game and its state itself and draws nothing when they don't fit. What has to last between calls
 * sits in gMarkerContext and the blink table, and ResetPlayerMarkers clears both.
 */
#include "ai/framework/PlayerMarkers.h"

#include "ai/framework/AiController.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiInterface.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/GameState.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerAction.h"
#include "ai/framework/PlayerRole.h"
#include "ai/framework/Team.h"
#include "ai/framework/AiClock.h"
#include "ai/teamplay/TeamTactics.h"
#include "ball/BallState.h"
#include "camera/CameraDirector.h"
#include "core/MathUtil.h"
#include "scene/PlayerEntity.h"
#include "screens/OnScreenDisplay.h"

namespace Ai {

MarkerContext gMarkerContext;

const uint8_t gControllerColourTable[8][4] = {
    {0, 204, 255, 0},  {246, 246, 100, 0}, {188, 130, 209, 0}, {152, 250, 100, 0},
    {247, 148, 29, 0}, {27, 84, 178, 0},   {217, 53, 33, 0},   {255, 102, 204, 0},
};

namespace {

constexpr int32_t kInstantReplayMode = 2;
constexpr int32_t kBlinkCalls = 8;
constexpr int32_t kMaxLandingSamples = 80;
// A prediction without a bounce runs to its last sample.
constexpr int32_t kNoBounce = 800;
constexpr uint8_t kGrey = 128;

// The offside blink of each side's eleven player slots.
struct BlinkState {
    uint8_t dark = 0;
    int32_t countdown = kBlinkCalls;
};
BlinkState gBlink[2][11];

Vector3 ToVector(const BallVec& v) { return Vector3(v.x, v.y, v.z, 1.0f); }

Vector3 BallEntityPosition(const Game& game) { return ToVector(game.GetBall().GetPhysics().GetPosition()); }

Vector3 EntityPosition(const Player& player) {
    if (const PlayerEntity* entity = player.GetEntity()) return entity->GetPosition();
    return player.GetPosition();
}

bool StateIs(const Game& game, int32_t id) {
    const GameState* state = game.GetCurrentState();
    return state && state->IsA(id);
}

bool IsControlled(const Player& player) { return player.GetController() != nullptr; }

// The controller slot driving the player, -1 when none.
int32_t ControllerSlotOf(const Player& player) {
    for (int32_t i = 0; i < 8; ++i)
        if (const Controller* controller = ControllerManager::m_controllers[i];
            controller && controller->GetPlayer() == &player)
            return i;
    return -1;
}

}  // namespace

void GetControllerColour(int32_t controller, uint8_t* red, uint8_t* green, uint8_t* blue) {
    // An index outside 0 to 7, such as the -1 of ControllerSlotOf, takes the colour of controller
    // 0 instead of reading past the table.
    const int32_t index = controller >= 0 && controller < 8 ? controller : 0;
    *red = gControllerColourTable[index][0];
    *green = gControllerColourTable[index][1];
    *blue = gControllerColourTable[index][2];
}

int32_t IsMarkerLit(MarkerContext& context, Player* player) {
    (void)context;
    if (!player) return 0;
    const int32_t side = player->GetTeamIndex() ? 1 : 0;
    const int32_t slot = player->GetIndex();
    if (slot < 0 || slot >= 11) return 1;
    BlinkState& blink = gBlink[side][slot];
    // Being onside restarts the blink, so the next offside spell begins lit with a full count.
    if (!player->IsInOffsidePosition()) {
        blink.dark = 0;
        blink.countdown = kBlinkCalls;
        return 1;
    }
    // Each call here advances the blink, so a player should be asked about once per draw. From a
    // full count of 8, seven offside calls stay lit, the eighth turns dark and the sixteenth
    // lights up again.
    if (--blink.countdown <= 0) {
        blink.dark = blink.dark ? 0 : 1;
        blink.countdown = kBlinkCalls;
    }
    return blink.dark ? 0 : 1;
}

void DrawControlledPlayerMarkers(MarkerContext& context, const OsdDrawArgs& args) {
    const Game* game = Game::m_pInstance;
    if (!game || args.matchMode == kInstantReplayMode) return;
    if (!StateIs(*game, CLASS_GSNORMALPLAY) && !StateIs(*game, CLASS_GSSETPIECE)) return;
    const Ball& ball = game->GetBall();
    OSD& display = OSD::Instance();
    for (int32_t i = 0; i < 8; ++i) {
        const Controller* controller = ControllerManager::m_controllers[i];
        Player* player = controller ? controller->GetPlayer() : nullptr;
        if (!player) continue;
        uint8_t r, g, b;
        GetControllerColour(i, &r, &g, &b);
        const bool highlighted = ball.GetHolder() == player || ball.GetSecondHolder() == player;
        display.DrawPlayerMarker(EntityPosition(*player), r, g, b, highlighted, player->IsInOffsidePosition());
    }
    // Comes after the checks above, so on this path an instant replay shows no possession markers
    // either; DrawPossessionMarkers does not test the mode itself.
    DrawPossessionMarkers(context, args);
}

void DrawPossessionMarkers(MarkerContext& context, const OsdDrawArgs& args) {
    (void)args;
    Game* game = Game::m_pInstance;
    if (!game || !StateIs(*game, CLASS_GSNORMALPLAY)) return;
    const GameState* state = game->GetCurrentState();
    // Until the state that follows a penalty has run for 1.0, nothing is drawn and the possession
    // timer stands still.
    if (game->GetPreviousStateId() == CLASS_GSPENALTY && state->GetElapsedTime(GetAiTime()) < 1.0f) return;
    const Interface* facade = Interface::m_pInstance;
    if (!facade) return;
    const int32_t side = facade->GetTeamInPossession();
    if (side < 0) return;
    int32_t id = facade->GetBallHolderId();
    const bool held = id != -1;
    if (!held) {
        const Character* winner = GameServices::BallPlay().GetReceptionWinner();
        // The cast holds only for a non-official, so an official who wins the ball is passed over
        // for the ball's fallback player.
        const Player* chaser = winner && !winner->IsOfficial() ? static_cast<const Player*>(winner) : nullptr;
        if (!chaser) chaser = game->GetBall().GetFallbackPlayer();
        if (!chaser) return;
        id = chaser->GetPlayerId();
    }
    // Held, the new side shows at once; loose, once it has kept the ball for
    // the threshold's number of frames.
    if (held) context.timer = context.threshold;
    else if (side == context.lastSide) context.timer += 1.0f;
    else context.timer = 0.0f;
    // Stored even while the marker still shows the old side; otherwise a loose ball's timer would
    // restart at 0 on every call.
    context.lastSide = side;
    // With a threshold of 20, a loose ball's new side starts at 0 and takes over on the twentieth
    // call after that. A held ball passes at once, since its timer was set to the threshold.
    if (context.timer >= context.threshold) {
        context.side = side;
        context.playerId = int16_t(id);
    }
    const Vector3 ballPosition = BallEntityPosition(*game);
    // Held, the marker closes a fifth of the gap per call: 10 units behind a still ball become 8,
    // then 6.4. Loose, it jumps straight to the ball.
    context.position = held ? context.position * 0.8f + ballPosition * 0.2f : ballPosition;
    OSD& display = OSD::Instance();
    // A refusal here also skips the small markers, and with them the blink count.
    if (!display.PreparePossessionMarker(context.position)) return;
    display.BeginMarkerGroup(1);
    // Uses the remembered side, which may lag behind the present one while the ball is loose.
    // These grey markers go to players nobody controls.
    if (context.playerId != -1 && facade->TeamHasHumanController(context.side)) {
        if (Team* team = game->GetTeam(context.side)) {
            TeamAttackingness& ranking = team->GetAttackingness();
            for (int32_t i = 0; i < ranking.GetCount(); ++i) {
                Player* player = ranking.GetEntry(i);
                // Booked players are told apart by the hurt test.
                if (!player || player->IsHurt() || IsControlled(*player)) continue;
                if (IsMarkerLit(context, player))
                    display.DrawSmallMarker(player->GetPosition(), kGrey, kGrey, kGrey, 0);
            }
        }
    }
    display.BeginMarkerGroup(2);
    for (int32_t s = 0; s < 2; ++s) {
        const Team* team = game->GetTeam(s);
        if (!team) continue;
        for (int32_t i = 0; i < team->GetPlayerCount(); ++i) {
            Player* player = team->GetPlayer(i);
            // IsMarkerLit comes last because it advances the blink: the grey loop above skips
            // controlled players, so the two loops do not both count the same one.
            if (!player || !IsControlled(*player) || !IsMarkerLit(context, player)) continue;
            const PlayerRole* role = player->GetCurrentRole();
            if (role && role->IsA(CLASS_PRSETPIECETAKER)) continue;
            uint8_t r, g, b;
            GetControllerColour(ControllerSlotOf(*player), &r, &g, &b);
            display.DrawSmallMarker(player->GetPosition(), r, g, b, 1);
        }
    }
}

void DrawSetPieceMarkers(MarkerContext& context, const OsdDrawArgs& args, int32_t style) {
    (void)context, (void)args;
    Game* game = Game::m_pInstance;
    if (!game || !StateIs(*game, CLASS_GSSETPIECE)) return;
    Vector3 targets[SetPieceServices::kTargetSlots];
    const int32_t count = GameServices::SetPieces().GetTargetMarkers(game->GetCurrentState(), style, targets);
    // The loop is bounded by the array as well, whatever count comes back.
    for (int32_t i = 0; i < count && i < SetPieceServices::kTargetSlots; ++i)
        OSD::Instance().DrawSetPieceTargetMarker(targets[i], style);
}

void DrawSetPieceAimIndicator(MarkerContext& context, const OsdDrawArgs& args) {
    (void)context, (void)args;
    Game* game = Game::m_pInstance;
    if (!game || !StateIs(*game, CLASS_GSSETPIECE)) return;
    SetPieceAimView view;
    if (!GameServices::SetPieces().GetAimView(game->GetCurrentState(), view)) return;
    if (!view.taker || !IsControlled(*view.taker) || !view.takerRole || !view.hasAim || view.aimFlag != 0) return;
    // Measured from the x axis towards z, so an aim along +x gives 0.
    const float angle = MathUtil::Atan2f(view.aimDirection.z, view.aimDirection.x);
    const float power = Interface::m_pInstance ? Interface::m_pInstance->GetSetPieceTakerPowerFraction() : 0.0f;
    OSD::Instance().DrawAimIndicator(BallEntityPosition(*game), angle, power, game->GetStateId());
}

bool ChooseLandingSample(int32_t bounce, int32_t current, int32_t lastValid, int32_t* sample, int32_t* left) {
    // Once the bounce is reached, both outputs stay untouched. With a bounce at 120, current 30
    // and last valid 100, the sample is 100 and the 90 left are cut to 80; with a last valid of 0
    // or 150 the bounce itself is marked.
    if (!(current < bounce)) return false;
    *sample = lastValid > 0 && lastValid < bounce ? lastValid : bounce;
    const int32_t remaining = bounce - current;
    *left = remaining < kMaxLandingSamples ? remaining : kMaxLandingSamples;
    return true;
}

void DrawAirPassLandingIndicator(MarkerContext& context, const OsdDrawArgs& args) {
    (void)context;
    Game* game = Game::m_pInstance;
    if (!game || args.matchMode == kInstantReplayMode || !CameraDirector::IsPlayState()) return;
    Ball& ball = game->GetBall();
    const BallPhysics& physics = ball.GetPhysics();
    if (physics.m_state == kBallAtRest || ball.GetHolder() || ball.GetSecondHolder()) return;
    if (ball.GetPhaseFlag() != 0 || ball.GetFollowFlag() != 0) return;
    ActionList& touched = ball.GetLastTouchers();
    const PlayerAction* newest = touched.GetCount() ? touched.GetAt(0) : nullptr;
    if (!newest || !newest->IsA(CLASS_PAAIRPASS)) return;
    const int32_t bounce = physics.BounceCount() ? physics.BounceList()[0] : kNoBounce;
    int32_t sample = 0, left = 0;
    if (!ChooseLandingSample(bounce, physics.CurrentSample(), physics.LastValidSample(), &sample, &left)) return;
    // ChooseLandingSample falls back to the bounce when there is no usable last sample, and that
    // index can lie beyond the valid ones.
    if (sample < 0 || sample > physics.LastValidSample()) return;
    const BallVec point = physics.Samples()[sample];
    // Samples are scaled by 100 for the display and put at height 0: an x of 1.5 is drawn at 150.
    OSD::Instance().DrawLandingIndicator(Vector3(point.x * 100.0f, 0.0f, point.z * 100.0f, 1.0f), left);
}

void ResetPlayerMarkers() {
    gMarkerContext = MarkerContext();
    for (auto& side : gBlink)
        for (BlinkState& blink : side) blink = BlinkState();
}

namespace {

// The display asks by marker resource kind.
void AskForMarkers(const OsdDrawArgs& args) {
    switch (args.kind) {
        case OSD::kControlledPlayers: DrawControlledPlayerMarkers(gMarkerContext, args); break;
        case OSD::kSetPieceTargetsTaken: DrawSetPieceMarkers(gMarkerContext, args, 0); break;
        case OSD::kSetPieceTargetsFree: DrawSetPieceMarkers(gMarkerContext, args, 1); break;
        case OSD::kAimIndicator: DrawSetPieceAimIndicator(gMarkerContext, args); break;
        case OSD::kLandingIndicator: DrawAirPassLandingIndicator(gMarkerContext, args); break;
        default: break;
    }
}

}  // namespace

// AskForMarkers is local to this file, so the display reaches it through this pointer.
void ConnectPlayerMarkers() { OSD::SetMarkerSource(&AskForMarkers); }

}  // namespace Ai
