#pragma once
// The markers the on-screen display draws on the pitch for the match AI:
// a coloured marker under each player a human controls, the possession
// markers around the ball's side, the set-piece target markers, the set-piece
// aim and an air pass's landing point. The display owns the drawing and asks
// once a frame per marker resource kind; these functions decide which
// players get a marker, where and in which colour.
#include <cstdint>

#include "core/Vector3.h"

struct OsdDrawArgs;

namespace Ai {

class Player;

// The markers' memory between frames: the side and player whose possession
// they show, how long a change of side without a holder has lasted, and
// where the possession marker stands.
struct MarkerContext {
    int32_t side = 0;
    float timer = 0.0f;
    int16_t playerId = 0;
    float threshold = 20.0f;
    Vector3 position;
    // The side in possession on the previous call: the timer counts the
    // calls the side has stayed the same.
    int32_t lastSide = 0;
};

// The one context the display hands back with every call.
extern MarkerContext gMarkerContext;

// Red, green, blue and a zero byte per controller 0 to 7.
extern const uint8_t gControllerColourTable[8][4];

// Kind 1: the controlled players, then the possession markers.
void DrawControlledPlayerMarkers(MarkerContext& context, const OsdDrawArgs& args);
void DrawPossessionMarkers(MarkerContext& context, const OsdDrawArgs& args);
// Kinds 2 (style 0, taken targets) and 3 (style 1, free targets).
void DrawSetPieceMarkers(MarkerContext& context, const OsdDrawArgs& args, int32_t style);
// Kind 4.
void DrawSetPieceAimIndicator(MarkerContext& context, const OsdDrawArgs& args);
// Kind 5.
void DrawAirPassLandingIndicator(MarkerContext& context, const OsdDrawArgs& args);
void GetControllerColour(int32_t controller, uint8_t* red, uint8_t* green, uint8_t* blue);
// The offside blink: an offside player's marker is lit for 8 calls, then
// dark for 8; any other player's is lit.
int32_t IsMarkerLit(MarkerContext& context, Player* player);

// The landing indicator's sample from the prediction's first bounce, current
// and last valid samples: false when the ball is past its bounce; else the
// sample to mark and the samples left (at most 80).
bool ChooseLandingSample(int32_t bounce, int32_t current, int32_t lastValid, int32_t* sample, int32_t* left);

// Makes the display ask these functions for its markers (AI start-up).
void ConnectPlayerMarkers();

// Back to the state before the first match (context and blink table).
void ResetPlayerMarkers();

}  // namespace Ai
