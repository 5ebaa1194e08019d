// The match build: the in-game program's constructor and destructor, and the
// choices they make (app/InGameResources.h).
#include "app/InGameResources.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "anim/layer/AnimationLayer.h"
#include "app/ApplicationSettings.h"
#include "app/InGameComponents.h"
#include "app/InGameProgram.h"
#include "app/Log.h"
#include "app/MatchProgram.h"
#include "app/ProgramManager.h"
#include "ball/CollisionSet.h"
#include "camera/replay/ReplayTape.h"
#include "core/EventManager.h"
#include "core/FileSystem.h"
#include "core/MathUtil.h"
#include "core/MemPool.h"
#include "core/Xml.h"
#include "data/Stadiums.h"
#include "gfx/BitMap.h"
#include "gfx/FastQuantizer.h"
#include "gfx/PimWriter.h"
#include "gfx/TexManager.h"
#include "manage/match/MatchAdmin.h"
#include "render/References.h"
#include "scene/stadium/BallEntity.h"
#include "scene/crowd/CrowdManager.h"
#include "screens/InGameMenuManager.h"
#include "sound/SoundEvent.h"
#include "sound/SoundInterface.h"
#include "app/GameSettings.h"

namespace InGameResources {

// Fills ids[0] with the referee and ids[1] and ids[2] with two more officials, all three distinct.
// The match type shifts the referee's draw to another block of ids: with a draw of 3, type 2 gives
// kOfficialIdBase + 15, type 1 gives + 9 and other types + 3.
void DrawOfficialIds(int32_t matchType, uint16_t ids[3]) {
    unsigned referee = MathUtil::IntFastRand(6);
    if (matchType == 1) referee += 6;
    if (matchType == 2) referee += 12;
    ids[0] = static_cast<uint16_t>(kOfficialIdBase + referee);
    // Each further official is drawn again until it differs from all ids before it, the referee
    // included, so the number of random draws varies from call to call.
    for (int i = 1; i < 3; ++i) {
        bool repeated;
        do {
            ids[i] = static_cast<uint16_t>(kOfficialIdBase + MathUtil::IntFastRand(19));
            repeated = false;
            for (int j = 0; j < i; ++j) repeated = repeated || ids[j] == ids[i];
        } while (repeated);
    }
}

// Compares two RGB colours by a weighted squared distance in integers. The mean red level m moves
// weight between the red and blue terms, while green has a fixed weight of 4.
bool ColoursAlike(const uint8_t a[3], const uint8_t b[3]) {
    const int m = (a[0] + b[0]) / 2;
    const int dr = a[0] - b[0], dg = a[1] - b[1], db = a[2] - b[2];
    const int d = (((512 + m) * dr * dr) >> 8) + 4 * dg * dg + (((767 - m) * db * db) >> 8);
    // Greys 100 and 150 give 6220 + 10000 + 6269 = 22489, which counts as alike; greys 100 and 160
    // give 32385, which does not.
    return d < 0x61A9;
}

// Paints every colour entry of the kit with the one candidate colour, so that it can be compared
// with the team kits as a whole. The index is not checked and must be below
// kOfficialKitCandidates.
SingleKitData OfficialKitInColour(int candidate) {
    SingleKitData kit;
    const uint8_t* rgb = kOfficialKitColours[candidate];
    for (RawColour& c : kit.colours) {
        c.code = 1;
        c.r = rgb[0];
        c.g = rgb[1];
        c.b = rgb[2];
    }
    return kit;
}

// Picks a candidate index in two passes, treating low results from distance as good. A candidate
// whose colour is like one of the four references is excluded from the first pass and handicapped
// in the second.
int ChooseOfficialKit(const SingleKitData& homeKit, const SingleKitData& awayKit, const uint8_t references[4][3],
                      KitsDistanceFn distance) {
    bool excluded[kOfficialKitCandidates];
    int64_t home[kOfficialKitCandidates], away[kOfficialKitCandidates];
    bool allExcluded = true;
    for (int c = 0; c < kOfficialKitCandidates; ++c) {
        const SingleKitData kit = OfficialKitInColour(c);
        home[c] = distance(kit, homeKit);
        away[c] = distance(kit, awayKit);
        excluded[c] = false;
        for (int r = 0; r < 4; ++r) excluded[c] = excluded[c] || ColoursAlike(kOfficialKitColours[c], references[r]);
        allExcluded = allExcluded && excluded[c];
    }
    // When every colour is like a team's, they all compete again.
    if (allExcluded)
        for (bool& e : excluded) e = false;
    // The first candidate under the limit against both teams wins, so the order of
    // kOfficialKitColours is an order of preference.
    for (int c = 0; c < kOfficialKitCandidates; ++c)
        if (!excluded[c] && home[c] < kOfficialClashLimit && away[c] < kOfficialClashLimit) return c;
    // No candidate passed, so the lowest sum of both distances decides; on a tie the earlier index
    // stays.
    int best = -1;
    int64_t bestValue = 0;
    for (int c = 0; c < kOfficialKitCandidates; ++c) {
        int64_t value = home[c] + away[c];
        // Halving favours colours unlike the references without ruling the others out: a sum of
        // 1600 counts as 800 and beats an excluded candidate's 900.
        if (!excluded[c]) value /= 2;
        if (best < 0 || value < bestValue) {
            best = c;
            bestValue = value;
        }
    }
    return best < 0 ? 0 : best;
}

// Returns the text of one randomly picked match for name, or null when the element is null or
// nothing matches. The text is not copied here.
const char* PickRandomChildText(const XmlNode* element, const char* name) {
    if (element == nullptr) return nullptr;
    XmlNodeList list;
    const int count = element->SelectNodes(name, list);
    if (count <= 0) return nullptr;
    unsigned pick = MathUtil::IntFastRand(static_cast<unsigned>(count));
    // The first node is fetched before the countdown, so a pick of 0 keeps it and a pick of 2 ends
    // on the third.
    XmlNode* node = list.NextNode();
    while (pick-- > 0 && node) node = list.NextNode();
    return node ? node->NodeStringValue() : nullptr;
}

// Halves width and then height, each on its own, until neither exceeds limit, so the proportions
// can change: 512 x 128 with a limit of 128 becomes 128 x 128. The limit should be at least 1.
void HalveToAtMost(RgbImage& image, int limit) {
    while (image.width > limit) {
        const int w = image.width / 2;
        std::vector<uint8_t> out(size_t(w) * image.height * 3);
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 3; ++k) {
                    // Index a is one channel of the left pixel and a + 3 the same channel of its
                    // right neighbour. With an odd width the last column is dropped, as 5 becomes
                    // 2.
                    const size_t a = (size_t(y) * image.width + 2 * x) * 3 + k;
                    out[(size_t(y) * w + x) * 3 + k] = uint8_t((image.pixels[a] + image.pixels[a + 3]) / 2);
                }
        image.width = w;
        image.pixels.swap(out);
    }
    while (image.height > limit) {
        const int h = image.height / 2;
        const size_t row = size_t(image.width) * 3;
        std::vector<uint8_t> out(row * h);
        for (int y = 0; y < h; ++y)
            for (size_t i = 0; i < row; ++i)
                out[y * row + i] = uint8_t((image.pixels[2 * y * row + i] + image.pixels[(2 * y + 1) * row + i]) / 2);
        image.height = h;
        image.pixels.swap(out);
    }
}

// Reduces an RGB image to a palette of up to 256 colours and one index per pixel. The pixels must
// hold width x height x 3 bytes.
PaletteImage Quantise(const RgbImage& image) {
    PaletteImage out;
    out.width = image.width;
    out.height = image.height;
    // Starts all black, so entries past the quantizer's colour count stay defined.
    out.palette.assign(256 * 3, 0);
    const int pixels = image.width * image.height;
    out.indices.assign(size_t(pixels), 0);
    CFastQuantizer quantizer(256, 8);
    quantizer.ProcessImage(image.pixels.data(), image.width, image.height);
    Rgba32 palette[256];
    quantizer.GetColorTable(palette);
    for (int c = 0; c < quantizer.GetColorCount(); ++c) {
        out.palette[3 * c] = palette[c].r;
        out.palette[3 * c + 1] = palette[c].g;
        out.palette[3 * c + 2] = palette[c].b;
    }
    // Maps the pixels only after ProcessImage has seen the whole picture, with the same colour
    // count as the palette copied above.
    quantizer.ReduceColours(image.pixels.data(), pixels, out.indices.data(), quantizer.GetColorCount());
    return out;
}

RgbImage ManagerHeadImage(int face, int hair, int skin) {
    // Until the scene draws heads: a 128 x 128 picture of skin, hair band
    // and a face mark whose shades follow the appearance.
    RgbImage image;
    image.width = image.height = 128;
    image.pixels.resize(128 * 128 * 3);
    const uint8_t skinRgb[2][3] = {{224, 180, 150}, {120, 80, 60}};
    const uint8_t hairRgb[3][3] = {{40, 30, 20}, {200, 160, 80}, {120, 120, 120}};
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            // The remainders keep large hair and skin numbers inside the tables; negative ones
            // would index before them.
            const uint8_t* c = y < 32 ? hairRgb[hair % 3] : skinRgb[skin % 2];
            uint8_t* p = &image.pixels[(size_t(y) * 128 + x) * 3];
            // The mark narrows by two columns per step of face: 64 wide at 0, 44 at 10, and gone
            // from 32 on.
            const bool mark = y >= 64 && y < 72 && x >= 32 + face && x < 96 - face;
            for (int k = 0; k < 3; ++k) p[k] = mark ? uint8_t(c[k] / 2) : c[k];
        }
    return image;
}

// The names also form the XML element names in ApplyWeatherGrading, so they must match the file's
// spelling.
const char* WeatherName(int32_t weather) {
    static const char* const kNames[4] = {"CLEAR", "OVERCAST", "RAIN", "SNOW"};
    return weather >= 0 && weather < 4 ? kNames[weather] : nullptr;
}

namespace {

// A whole decimal number (an optional sign, then digits only).
bool ReadDecimal(const XmlNode* node, int* out) {
    if (node == nullptr) return false;
    const char* text = node->NodeStringValue();
    if (text == nullptr || *text == 0) return false;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // Rejects text without digits and text with anything after them, such as "12%"; out is then
    // left unwritten.
    if (end == text || *end != 0) return false;
    *out = static_cast<int>(value);
    return true;
}

}  // namespace

// Applies the colour adjustment listed for the weather and returns true. An unknown weather, a
// missing element, an ACTIVATE other than ON or a malformed number returns false before any
// TexManager state changes.
bool ApplyWeatherGrading(const XmlNode* root, int32_t weather) {
    const char* name = WeatherName(weather);
    if (root == nullptr || name == nullptr) return false;
    // The longest name, HLS_OVERCAST, takes 13 bytes with its terminator.
    char element[16];
    std::snprintf(element, sizeof element, "HLS_%s", name);
    const XmlNode* hls = root->SelectSingleNode(element);
    if (hls == nullptr) return false;
    const XmlNode* activate = hls->SelectSingleNode("ACTIVATE");
    const char* on = activate ? activate->NodeStringValue() : nullptr;
    if (on == nullptr || strcasecmp(on, "ON") != 0) return false;
    int lightness, saturation, whiteness;
    if (!ReadDecimal(hls->SelectSingleNode("LIGHTNESS"), &lightness) ||
        !ReadDecimal(hls->SelectSingleNode("SATURATION"), &saturation) ||
        !ReadDecimal(hls->SelectSingleNode("WHITENESS"), &whiteness))
        return false;
    TexManager::SetGlobalAdjustment(TexManager::ColourAdjustment{uint16_t(lightness), uint16_t(saturation),
                                                                 uint16_t(whiteness)});
    // The adjustment is switched on just for the palette update, then the earlier setting returns;
    // the adjustment values themselves stay set.
    const bool wasOn = TexManager::IsAdjustmentOn();
    TexManager::SetAdjustmentOn(true);
    TexManager::UpdatePaletteAdjustment(true);
    TexManager::SetAdjustmentOn(wasOn);
    return true;
}

}  // namespace InGameResources
