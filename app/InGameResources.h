#pragma once
// The choices and picture work of the match build (InGameProgram's
// constructor) that stand on their own: the officials' appearance ids and
// kit, colour likeness, random picks from a dressing document, the stadium
// flags' neutral side, the manager faces' reduction and the weather's
// colour grading.
#include <cstdint>
#include <vector>

#include "data/MatchData.h"

class XmlNode;

namespace InGameResources {

constexpr uint16_t kOfficialIdBase = 50000;
constexpr int kOfficialKitCandidates = 5;
constexpr uint8_t kOfficialKitColours[kOfficialKitCandidates][3] = {
    {20, 20, 20}, {235, 220, 0}, {220, 20, 20}, {0, 170, 150}, {120, 50, 220}};
// Both clash values below this: the candidate does not clash.
constexpr int kOfficialClashLimit = 22000;
constexpr int kManagerFaceSize = 64;
constexpr int kNeutralShareLimit = 90;

// The referee's id (raised by 6 for match type 1, 12 for type 2) and the
// two assistants', all different.
void DrawOfficialIds(int32_t matchType, uint16_t ids[3]);

// Whether two colours look alike (a weighted distance below 25001).
bool ColoursAlike(const uint8_t a[3], const uint8_t b[3]);

// The officials' kit index: the first candidate unlike every reference
// colour whose clash with both kits is below the limit; else the smallest
// sum of the two clashes, halved for candidates that are not alike (all
// compete when every one is alike); else 0.
int ChooseOfficialKit(const SingleKitData& homeKit, const SingleKitData& awayKit, const uint8_t references[4][3],
                      KitsDistanceFn distance = &Kit::KitsDistance);
// The officials' kit in a candidate colour, as the clash test reads it.
SingleKitData OfficialKitInColour(int candidate);

// The text of one child element named `name` of `element`, drawn with
// MathUtil::IntFastRand below their number; null when there is none.
const char* PickRandomChildText(const XmlNode* element, const char* name);

// Whether the neutral flags are the away team's: from a home share of 90 on.
inline bool NeutralFlagsAreAway(int32_t homeShare) { return homeShare >= kNeutralShareLimit; }

// An RGB picture; pixels row by row, three bytes each.
struct RgbImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
};
// Halves the width by averaging neighbouring pixels while it exceeds
// `limit`, then the height by averaging neighbouring rows likewise.
void HalveToAtMost(RgbImage& image, int limit);
// A 256-colour palette and the picture's indices into it (the octree
// quantiser's colours first, the rest black).
struct PaletteImage {
    int width = 0, height = 0;
    std::vector<uint8_t> palette;  // 256 RGB triples
    std::vector<uint8_t> indices;
};
PaletteImage Quantise(const RgbImage& image);
// The manager head picture of an appearance (face, hair, skin), before it is
// reduced: a palette picture expanded to RGB.
RgbImage ManagerHeadImage(int face, int hair, int skin);

// The colour grading for a weather type from the "Stadia_HLS" document's
// root; false (nothing applied) for a type outside 0 to 3, an element that
// is missing or not "ON", or a value that cannot be read.
bool ApplyWeatherGrading(const XmlNode* root, int32_t weather);

// Weather names by resolved type, for the sky document's elements.
const char* WeatherName(int32_t weather);

}  // namespace InGameResources
