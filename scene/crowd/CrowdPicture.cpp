/*
 * Turns one supporter's joints into a flat figure of small rectangles, and works out how many of
 * the eight slots a picture fills. DrawFigure maps the joints through ToPixel into picture pixels,
 * and a Pen turns the lines between them into CentredRect primitives built directly in the
 * caller's draw list. Painting order stands in for depth, so legs, body, head and arms have to be
 * appended in that order. Nothing is kept between calls: a Pen lives for one figure and its count
 * becomes the return value.
 */
#include "scene/crowd/CrowdPicture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>

#include "render/DrawList.h"
#include "render/ScreenPrimitives.h"

namespace crowd_picture {

namespace {

// The crowd skeleton's joints (CROWD_LOW_SKEL).
enum Joint { kPelvis = 1, kSpine, kChest, kHead, kLUpper, kLFore, kLHand, kRUpper, kRFore, kRHand, kLThigh, kLCalf,
             kRThigh, kRCalf };
// A shin's length below the knee joint, and the head's size, cm.
constexpr float kShinCm = 45.0f;
constexpr float kHeadWidthCm = 22.0f, kHeadHeightCm = 26.0f;
constexpr float kBodyCm = 30.0f, kLimbCm = 11.0f, kLegCm = 14.0f;

constexpr uint8_t kSkin[9][3] = {{232, 190, 160}, {214, 168, 128}, {140, 92, 60},  {92, 60, 40},   {196, 150, 110},
                                 {236, 200, 150}, {240, 206, 168}, {170, 120, 80}, {190, 140, 100}};

// Pixels from the top left become sixteenths of a pixel from the picture's centre: in a width of
// 256, pixel 0 gives -2048 and pixel 128 gives 0.
GsValue Gs(float pixel, int size) { return GsValue(int((pixel - float(size) / 2.0f) * 16.0f)); }

struct Pen {
    DrawList& list;
    int width, height;
    int drawn = 0;
    void Rect(float cx, float cy, float w, float h, const uint8_t rgb[3]) {
        // Widened to a pixel before the corner is worked out, so a sliver of a limb still shows
        // and stays centred on cx, cy.
        w = std::max(w, 1.0f);
        h = std::max(h, 1.0f);
        new (list.Reserve(sizeof(CentredRect)))
            CentredRect(0, GsPoint(Gs(cx - w * 0.5f, width), Gs(cy - h * 0.5f, height)), GsValue(int(w * 16.0f)),
                        GsValue(int(h * 16.0f)), 0, rgb[0], rgb[1], rgb[2], 0x80);
        ++drawn;
    }
    // A limb of `thick` pixels from a to b, as at most two rectangles each
    // covering its half's extent: a figure stays about twenty rectangles,
    // since every picture is drawn inside the frame's own list.
    void Segment(Pixel a, Pixel b, float thickX, float thickY, const uint8_t rgb[3]) {
        const float dx = b.x - a.x, dy = b.y - a.y;
        // With dy = 40 and thickY = 14, 40 exceeds 21, so there are two steps of 20. Their
        // rectangles are centred 10 and 30 pixels along and are each 34 high, which overlaps them
        // at the middle and carries the limb 7 pixels past both ends.
        const int steps = std::fabs(dx) > 1.5f * thickX || std::fabs(dy) > 1.5f * thickY ? 2 : 1;
        const float sx = dx / float(steps), sy = dy / float(steps);
        for (int i = 0; i < steps; ++i)
            Rect(a.x + sx * (float(i) + 0.5f), a.y + sy * (float(i) + 0.5f), std::fabs(sx) + thickX,
                 std::fabs(sy) + thickY, rgb);
    }
};

}  // namespace

Pixel ToPixel(float xCm, float yCm, int column, int width, int height) {
    const float columnPx = float(width) / float(kColumns);
    return {(float(column) + 0.5f) * columnPx - xCm * columnPx / kColumnCm,
            float(height) - yCm * float(height) / kHeightCm};
}

int PeopleInPicture(int fill, int pictures, int index) {
    // At fill 50 with five pictures the base is 4 and each picture adds one: index 2 gives 6.1, so
    // 6 people, and index 4 gives 8.1, so 8. The 0.1 keeps a sum that rounds just under a whole
    // number from losing a person.
    const float f = std::clamp(float(fill), 0.0f, 100.0f) / 100.0f;
    const float base = f * float(kColumns);
    const float n = pictures > 1 ? base + (float(kColumns) - base) / float(pictures - 1) * float(index) + 0.1f
                                 : base + 0.1f;
    return std::min(kColumns, int(std::clamp(n, 0.0f, 255.0f)));
}

void SkinTone(int group, uint8_t out[3]) {
    const uint8_t* s = kSkin[group >= 0 && group < 9 ? group : 0];
    out[0] = s[0], out[1] = s[1], out[2] = s[2];
}

int DrawFigure(DrawList& list, const Vector3* j, int column, int width, int height, const Colours& colours) {
    // The pelvis height and head height of a posed figure are above zero, so an exact comparison
    // is enough to tell the two apart.
    if (j[kPelvis].x == 0.0f && j[kPelvis].y == 0.0f && j[kHead].y == 0.0f) return 0;
    Pen pen{list, width, height};
    const float pxPerCmX = float(width) / float(kColumns) / kColumnCm;
    // The two scales differ: at 256 x 128 a centimetre is 0.4 pixels across but 0.64 down, so each
    // thickness is converted once per axis.
    const float pxPerCmY = float(height) / kHeightCm;
    auto at = [&](const Vector3& p) { return ToPixel(p.x, p.y, column, width, height); };
    auto thick = [&](float cm, bool x) { return cm * (x ? pxPerCmX : pxPerCmY); };
    // The legs first, the body over them, the arms in front.
    for (const auto& leg : {std::pair{kLThigh, kLCalf}, std::pair{kRThigh, kRCalf}}) {
        const Vector3& hip = j[leg.first];
        const Vector3& knee = j[leg.second];
        float dx = knee.x - hip.x, dy = knee.y - hip.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        // The shin has no end joint here, so it carries on along the thigh's direction and stops
        // at the floor. A hip at 90 and a knee at 40 would put the foot at -5, which becomes 0.
        // Hip and knee at one point give no direction, so the shin then hangs straight down.
        if (length > 0.0f) dx /= length, dy /= length;
        else dx = 0.0f, dy = -1.0f;
        const Vector3 foot(knee.x + dx * kShinCm, std::max(0.0f, knee.y + dy * kShinCm), knee.z, 1.0f);
        pen.Segment(at(hip), at(knee), thick(kLegCm, true), thick(kLegCm, false), colours.legs);
        pen.Segment(at(knee), at(foot), thick(kLegCm, true), thick(kLegCm, false), colours.legs);
    }
    pen.Segment(at(j[kPelvis]), at(j[kChest]), thick(kBodyCm, true), thick(kBodyCm, false), colours.shirt);
    pen.Segment(at(j[kChest]), at(j[kHead]), thick(kBodyCm * 0.8f, true), thick(kLimbCm, false), colours.shirt);
    // The head's centre lies 15 cm above its joint, so its box spans 2 to 28 cm above it.
    const Vector3 crown(j[kHead].x, j[kHead].y + kHeadHeightCm * 0.5f + 2.0f, j[kHead].z, 1.0f);
    const Pixel head = at(crown);
    pen.Rect(head.x, head.y, thick(kHeadWidthCm, true), thick(kHeadHeightCm, false), colours.skin);
    for (const auto& arm : {std::array<int, 3>{kLUpper, kLFore, kLHand}, std::array<int, 3>{kRUpper, kRFore, kRHand}}) {
        pen.Segment(at(j[arm[0]]), at(j[arm[1]]), thick(kLimbCm, true), thick(kLimbCm, false), colours.shirt);
        pen.Segment(at(j[arm[1]]), at(j[arm[2]]), thick(kLimbCm, true), thick(kLimbCm, false), colours.skin);
    }
    // Between 11 and 21, depending on how many of the ten segments were split in two.
    return pen.drawn;
}

}  // namespace crowd_picture
