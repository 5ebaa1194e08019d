#pragma once
// The modular meshes a player or an official is assembled from, at four
// levels of detail (0 soft-skinned "high", 1 hard-skinned "mid", 2
// hard-skinned "LOW", 3 the very low body), all under
// "resources/entity/player/", and the choice of them from the player's
// appearance and kit. The choice is kept by the entity and the wardrobe
// dresses him in it (tools/mkbody builds the meshes); a character whose
// meshes are not all on the disc wears his look's box body.
#include <cstdint>
#include <string>
#include <vector>

namespace PlayerModel {

constexpr int kLevels = 4;
constexpr int kCollarStyles = 6;
constexpr int kBootColours = 9;
constexpr const char* kFolder = "resources/entity/player/";

extern const char* const Collar[kCollarStyles];
extern const char* const Waist[2];         // shirt in, shirt out
extern const char* const LeftSleeve[8];    // keeper + 2 x captain + 4 x long
extern const char* const RightSleeve[4];   // keeper + 2 x long
extern const char* const Legs[3];          // sock height 0-2
extern const char* const ShirtName[4];     // name position 0-2, 3 the shirt-out bottom name
extern const char* const ShirtNumberHigh[2];  // front, back
extern const char* const ShirtNumberMid[2];
extern const char* const BootTextures[kBootColours];

// What the meshes are chosen by.
struct Choice {
    int collarStyle = 0;   // 0-5
    bool shirtOut = false;
    bool keeper = false;
    bool captain = false;
    bool longSleeves = false;
    bool sweatBand = false;
    int sockHeight = 1;    // 0 low, 1 mid, 2 high
    int namePosition = 0;  // 0 top, 1 curved top, 2 bottom
    bool frontNumber = false;
    bool official = false;  // the watch, no name or numbers
};

// The disc paths of the meshes of one level (the head excepted: it is the
// character's own).
std::vector<std::string> Meshes(const Choice& choice, int level);

// The boot texture of a colour 0-8 (the black boots outside the range).
const char* BootTexture(int colour);

// A cut-scene person's body under his clothes at a level of detail: his
// neck and hands and his legs below his shorts (bareLegs); levels 0
// ("_high", soft) and 1 ("_mid", hard). The clothes have no plainer forms,
// so levels 2 and 3 name none and draw level 1's.
std::vector<std::string> CutsceneBody(bool bareLegs, int level);

// The level-1 form of a player mesh a cut-scene person wears at level 0
// (the arms, the boots, the shadow: "X_high.ssm" -> "X_mid.hsm2",
// "SHADOW_HIGH" -> "SHADOW_MID"); any other mesh is itself at both levels.
std::string MidFormOf(const std::string& path);

}  // namespace PlayerModel
