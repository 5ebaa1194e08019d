/*
 * Turns a mesh's disc path into text that lists its boxes, and works out which paths can be asked
 * for at all. AllMeshPaths walks the PlayerModel tables; MeshText cuts a path down to a bare name,
 * BoxesOf matches that name to a box list, and Text prints the list in the soft or the hard form.
 * Limbs are written once, for the left side, and their right side is derived. Nothing is kept here
 * between calls, but the names and index orders used here must agree with PlayerModel's, or a mesh
 * gets the wrong boxes or none.
 */
#include "tools/mkbody/BodyMeshes.h"

#include <cstdio>
#include <set>

#include "scene/PlayerModel.h"

namespace body {

namespace {

// The kit templates' parts (s0 t0 s1 t1; t0 below t1 stands the picture
// upright on a box).
constexpr const char* kShirtUpper = "0 0.3 1 0";
// Ends at 0.3, where kShirtUpper begins, so the picture runs on unbroken from the spine box to the
// chest box. Move the two values together.
constexpr const char* kShirtLower = "0 0.6 1 0.3";
// The lower half of kShirtLower's range, shown again over the hips when the shirt hangs out.
constexpr const char* kShirtHem = "0 0.6 1 0.45";
constexpr const char* kShorts = "0 1 1 0.6";
constexpr const char* kCollar = "0.3 0.06 0.7 0";
constexpr const char* kSleeveUpper = "0 0.5 0.6875 0";
constexpr const char* kSleeveLower = "0 1 0.6875 0.5";
constexpr const char* kSleeve = "0 1 0.6875 0";
// The last tenth of the sleeve picture, shared by the keeper's forearm pad, the captain's armband
// and the sweat band.
constexpr const char* kCuff = "0 1 0.6875 0.9";
// A plate read from behind (the texture's left at +x) or from the front.
constexpr const char* kBackPlate = "1 1 0 0";
constexpr const char* kFrontPlate = "0 1 1 0";
// The face texture's parts: the face plate's middle third, the back.
constexpr const char* kFaceUv = "0.33 1 0.67 0";
constexpr const char* kBackUv = "0.72 1 0.95 0";
// The 4 x 4 low kit texture's texels, between texel centres: the shirt's
// quarters, skin (2, 0), boots (2, 1), the socks' row 2.
constexpr const char* kLowShirt = "0.125 0.125 0.375 0.125";
constexpr const char* kLowShorts = "0.125 0.375 0.375 0.375";
// Both corners are the same point, so the whole box takes one flat colour. Texel (2, 0) of 4 has
// its centre at (2 + 0.5) / 4 = 0.625 and (0 + 0.5) / 4 = 0.125.
constexpr const char* kLowSkin = "0.625 0.125 0.625 0.125";
constexpr const char* kLowBoot = "0.625 0.375 0.625 0.375";
constexpr const char* kLowSocks = "0.125 0.625 0.875 0.625";

// One box, its corners in centimetres from its joint, with y falling along a hanging limb. lo
// stays at or below hi on each axis, which Mirrored takes care to keep.
struct Box {
    std::string texture;
    std::string joint;
    float lo[3], hi[3];
    std::string uv;  // "" the whole texture
    std::string blendTo;  // the soft form's upper joint, "" none
};

using Boxes = std::vector<Box>;

Box B(const char* texture, const char* joint, float x0, float y0, float z0, float x1, float y1, float z1,
      const char* uv = "", const char* blendTo = "") {
    return Box{texture, joint, {x0, y0, z0}, {x1, y1, z1}, uv, blendTo};
}

// The right side's box of a left one (x -> -x).
Box Mirrored(Box b) {
    // A joint without the "l_" prefix keeps its name; only its x range is turned over.
    if (b.joint.compare(0, 2, "l_") == 0) b.joint[0] = 'r';
    const float x0 = b.lo[0];
    // The ends swap as well as change sign, so that lo stays the smaller: -5..3 becomes -3..5. The
    // uv is copied as it is, so the picture itself is not flipped.
    b.lo[0] = -b.hi[0];
    b.hi[0] = -x0;
    return b;
}

// Both sides of a left box list.
Boxes BothSides(const Boxes& left) {
    Boxes out = left;
    // Walks `left` and not `out`, since push_back may move the storage of the list it grows. The
    // right boxes follow all the left ones, in the same order.
    for (const Box& b : left) out.push_back(Mirrored(b));
    return out;
}

// How far up the calf (40 cm) the socks of a height come.
float SockTop(int height) { return height == 0 ? -28.0f : height == 1 ? -14.0f : 0.0f; }

std::string SockUv(int height) {
    char uv[48];
    // The picture is cropped, not squeezed, on a shorter sock: its t range shrinks with the
    // covered length, to 12 / 40 = 0.3, 26 / 40 = 0.65 or 1.
    std::snprintf(uv, sizeof uv, "0.6875 %g 1 0", (40.0f + SockTop(height)) / 40.0f);
    return uv;
}

// Boxes that ring the neck stand up around the chest's top at y 22; the thin plates end at z 11.3,
// just proud of the chest's front at z 11, as they would be hidden inside it otherwise. Any style
// past 4 gets the last shape.
Boxes Collar(int style) {
    switch (style) {
        case 0: return {B("SHIRT_SHORTS", "chest", -7, 19, -6.5f, 7, 25, 6.5f, kCollar)};
        case 1:
            return {B("SHIRT_SHORTS", "chest", -7.5f, 19, -7, 7.5f, 24, 7, kCollar),
                    B("SHIRT_SHORTS", "chest", -1.5f, 12, 10.8f, 1.5f, 21, 11.3f, kCollar)};
        case 2:
            return {B("SHIRT_SHORTS", "chest", -5, 16, 10.9f, -1, 22, 11.3f, kCollar),
                    B("SHIRT_SHORTS", "chest", 1, 16, 10.9f, 5, 22, 11.3f, kCollar)};
        case 3: return {B("SHIRT_SHORTS", "chest", -6, 15, 10.9f, 6, 22, 11.3f, kCollar)};
        case 4: return {B("SHIRT_SHORTS", "chest", -6.5f, 20, -6, 6.5f, 23, 6, kCollar)};
        default:
            return {B("SHIRT_SHORTS", "chest", -6.5f, 20, -6, 6.5f, 23, 6, kCollar),
                    B("SHIRT_SHORTS", "chest", -1, 17, 10.9f, 1, 22, 11.3f, kCollar)};
    }
}

// The legs of the shorts end at y -20, where the bare thigh of Legs begins; change both together.
Boxes Thighs(const char* uv) { return BothSides({B("SHIRT_SHORTS", "l_thigh", -7, -20, -7, 7, 0, 7, uv)}); }

// A left sleeve: long, a keeper's (padded), a captain's armband.
Boxes LeftSleeve(bool keeper, bool captain, bool longSleeve) {
    Boxes out;
    if (!longSleeve) {
        // Stops at y -14, where the bare upper arm of the ARMS mesh starts. The keeper's padding
        // is not applied to a short sleeve.
        out.push_back(B("SLEEVE_SOCKS", "l_upperarm", -5.5f, -14, -5.5f, 5.5f, 0, 5.5f, kSleeve));
    } else {
        // Padding widens each half-width by 0.6, so a keeper's upper arm is 5.6 and his forearm
        // 4.6.
        const float k = keeper ? 0.6f : 0.0f;
        out.push_back(B("SLEEVE_SOCKS", "l_upperarm", -5 - k, -28, -5 - k, 5 + k, 0, 5 + k, kSleeveUpper));
        out.push_back(B("SLEEVE_SOCKS", "l_forearm", -4 - k, -26, -4 - k, 4 + k, 0, 4 + k, kSleeveLower));
        // A pad around the upper end of the forearm; its half-width of 5 stands out from the
        // padded 4.6.
        if (keeper) out.push_back(B("SLEEVE_SOCKS", "l_forearm", -5, -5, -5, 5, 1, 5, kCuff));
    }
    // A half-width of 6 clears the widest sleeve (5.6), and y -11..-7 lies within the short sleeve
    // too, so the band shows on every kind.
    if (captain) out.push_back(B("SLEEVE_SOCKS", "l_upperarm", -6, -11, -6, 6, -7, 6, kCuff));
    return out;
}

Boxes Legs(int height, bool low) {
    Boxes out = {B("SKIN", "l_thigh", -6, -42, -6, 6, -20, 6)};
    // Full socks leave no bare calf: the box would run from 0 to 0. The skin is 4.8 wide against
    // the sock's 5, so the sock's edge stands out.
    if (height < 2) out.push_back(B("SKIN", "l_calf", -4.8f, SockTop(height), -4.8f, 4.8f, 0, 4.8f));
    // The low form leaves the socks to a mesh of their own. The string from SockUv lives until the
    // end of this statement, and B copies it into the box, so its pointer does not outlast it.
    if (!low) out.push_back(B("SLEEVE_SOCKS", "l_calf", -5, -40, -5, 5, SockTop(height), 5, SockUv(height).c_str()));
    return BothSides(out);
}

Boxes Shadow(int detail) {
    Boxes out;
    if (detail == 0) {
        out = {B("SHADOW", "pelvis", -15, -8, -10, 15, 12, 10), B("SHADOW", "chest", -18, -20, -11, 18, 22, 11),
               B("SHADOW", "head", -9, -2, -10, 9, 18, 11)};
        // With no hand or foot boxes here, the limbs take them in: the forearm's 35 is the
        // sleeve's 26 plus the hand's 9, and the calf reaches forward to z 16 like the boot.
        for (const Box& b : BothSides({B("SHADOW", "l_upperarm", -5, -28, -5, 5, 0, 5),
                                       B("SHADOW", "l_forearm", -4, -35, -4, 4, 0, 4),
                                       B("SHADOW", "l_thigh", -7, -42, -7, 7, 0, 7),
                                       B("SHADOW", "l_calf", -5, -46, -5, 5, 0, 16)}))
            out.push_back(b);
    } else if (detail == 1) {
        // One tall pelvis box stands in for pelvis and chest, and the head's box starts lower, at
        // -12 instead of -2.
        out = {B("SHADOW", "pelvis", -15, -8, -10, 15, 34, 11), B("SHADOW", "head", -9, -12, -10, 9, 18, 11)};
        for (const Box& b : BothSides({B("SHADOW", "l_upperarm", -5, -28, -5, 5, 0, 5),
                                       B("SHADOW", "l_forearm", -4, -35, -4, 4, 0, 4),
                                       B("SHADOW", "l_thigh", -7, -42, -7, 7, 0, 7),
                                       B("SHADOW", "l_calf", -5, -46, -5, 5, 0, 16)}))
            out.push_back(b);
    } else {
        out = {B("SHADOW", "pelvis", -15, -8, -10, 15, 34, 11), B("SHADOW", "head", -9, -12, -10, 9, 18, 11)};
        // As the middle detail, less the forearms.
        for (const Box& b : BothSides({B("SHADOW", "l_upperarm", -5, -28, -5, 5, 0, 5),
                                       B("SHADOW", "l_thigh", -7, -42, -7, 7, 0, 7),
                                       B("SHADOW", "l_calf", -5, -46, -5, 5, 0, 16)}))
            out.push_back(b);
    }
    return out;
}

// The name plate's place: top, curved top (three steps), the shirt-in and
// the shirt-out bottom.
Boxes ShirtName(int place) {
    // The plates float 0.1 behind what they lie on: the chest's back is at z -11, the spine's at
    // -10 and the loose shirt's hem at -10.5. On the curved name the middle third sits 1 cm
    // higher, and s falls from 1 to 0 as x grows, so the three pieces join into one name read from
    // behind.
    switch (place) {
        case 0: return {B("NAME", "chest", -12, 14.5f, -11.5f, 12, 20.5f, -11.1f, kBackPlate)};
        case 1:
            return {B("NAME", "chest", -12, 14, -11.5f, -4, 20, -11.1f, "1 1 0.667 0"),
                    B("NAME", "chest", -4, 15, -11.5f, 4, 21, -11.1f, "0.667 1 0.333 0"),
                    B("NAME", "chest", 4, 14, -11.5f, 12, 20, -11.1f, "0.333 1 0 0")};
        case 2: return {B("NAME", "spine", -12, 3, -10.5f, 12, 9, -10.1f, kBackPlate)};
        default: return {B("NAME", "pelvis", -12, 4, -10.9f, 12, 10, -10.6f, kBackPlate)};
    }
}

// The boxes of a mesh by its bare name (the level's suffix taken off) and
// form; false for a name the tables do not hold.
bool BoxesOf(const std::string& name, bool soft, Boxes* out, bool* shadow) {
    *shadow = false;
    // The comma makes the line assign first and then return true; the same form is used for the
    // tables below.
    for (int i = 0; i < PlayerModel::kCollarStyles; ++i)
        if (name == PlayerModel::Collar[i]) return *out = Collar(i), true;
    // The table's index is read as bits: 1 keeper, 2 captain, 4 long. Index 5 is thus a keeper's
    // long sleeve without an armband. Reordering the names in PlayerModel would change their
    // shapes.
    for (int i = 0; i < 8; ++i)
        if (name == PlayerModel::LeftSleeve[i]) return *out = LeftSleeve(i & 1, (i >> 1) & 1, (i >> 2) & 1), true;
    // The armband is worn on the left only, so here bit 2 means long: index 3 is a keeper's long
    // sleeve.
    for (int i = 0; i < 4; ++i)
        if (name == PlayerModel::RightSleeve[i]) {
            *out = LeftSleeve(i & 1, false, (i >> 1) & 1);
            for (Box& b : *out) b = Mirrored(b);
            return true;
        }
    for (int i = 0; i < 3; ++i)
        if (name == PlayerModel::Legs[i]) return *out = Legs(i, false), true;
    for (int i = 0; i < 4; ++i)
        if (name == PlayerModel::ShirtName[i]) return *out = ShirtName(i), true;
    static const char* const kLowLegs[3] = {"LOW_LEGS_LOW", "MID_LEGS_LOW", "HIGH_LEGS_LOW"};
    static const char* const kLowSocksNames[3] = {"LOW_SOCKS_LOW", "MID_SOCKS_LOW", "HIGH_SOCKS_LOW"};
    for (int i = 0; i < 3; ++i) {
        if (name == kLowLegs[i]) return *out = Legs(i, true), true;
        // The same box that Legs adds in its full form, so the separate socks meet the low legs at
        // the same height.
        if (name == kLowSocksNames[i]) {
            *out = BothSides({B("SLEEVE_SOCKS", "l_calf", -5, -40, -5, 5, SockTop(i), 5, SockUv(i).c_str())});
            return true;
        }
    }
    // The neck's skin belongs to this mesh. The spine box names the chest as its upper joint,
    // which Text prints only in the soft form.
    if (name == "SHIRT_TORSO") {
        *out = {B("SHIRT_SHORTS", "spine", -16, 0, -10, 16, 20, 10, kShirtLower, "chest"),
                B("SHIRT_SHORTS", "chest", -18, 0, -11, 18, 22, 11, kShirtUpper), B("SKIN", "neck", -5, 0, -5, 5, 10, 5)};
    } else if (name == "SHORTS_SHIRT_IN") {
        *out = Thighs(kShorts);
        out->push_back(B("SHIRT_SHORTS", "pelvis", -15, -8, -10, 15, 12, 10, kShorts, "spine"));
    } else if (name == "SHORTS_SHIRT_OUT") {
        *out = Thighs(kShorts);
        out->push_back(B("SHIRT_SHORTS", "pelvis", -15, -8, -10, 15, 4, 10, kShorts));
        // Starts at y 2, below the shorts' top at 4, and is 0.5 wider all round, so the hem
        // overlaps the shorts and leaves no gap.
        out->push_back(B("SHIRT_SHORTS", "pelvis", -15.5f, 2, -10.5f, 15.5f, 12, 10.5f, kShirtHem, "spine"));
    } else if (name == "SHORTS_INSIDE") {
        *out = BothSides({B("SHIRT_SHORTS", "l_thigh", -6.8f, -20.5f, -6.8f, 6.8f, -19.5f, 6.8f, kShorts)});
    } else if (name == "ARMS") {
        *out = BothSides({B("SKIN", "l_upperarm", -4.5f, -28, -4.5f, 4.5f, -14, 4.5f), B("SKIN", "l_forearm", -4, -26, -4, 4, 0, 4)});
    } else if (name == "NECK") {
        *out = {B("SKIN", "neck", -5, 0, -5, 5, 10, 5)};
    } else if (name == "LEGS_BARE") {
        // Below a cut-scene person's shorts: thighs and calves, no socks.
        *out = BothSides({B("SKIN", "l_thigh", -6, -42, -6, 6, -20, 6), B("SKIN", "l_calf", -5, -40, -5, 5, 0, 5)});
    } else if (name == "SWEAT_BAND") {
        *out = {B("SLEEVE_SOCKS", "l_forearm", -4.5f, -24, -4.5f, 4.5f, -20, 4.5f, kCuff)};
    } else if (name == "HANDS") {
        // Level 0's palms (a keeper's too) in the gloves' material: an
        // outfield player's gloves are his skin. Level 1's are bare.
        *out = BothSides({B(soft ? "GLOVE" : "SKIN", "l_hand", -3, -9, -2, 3, 0, 2)});
    } else if (name == "GLOVES") {
        *out = BothSides({B("GLOVE", "l_hand", -4, -10, -3, 4, 1, 3)});
    } else if (name == "BOOTS" || name == "BOOTS_LOW") {
        *out = BothSides({B("BOOT", "l_ankle", -5, -7, -6, 5, 1, 16)});
    } else if (name == "FT_SHIRT_NUMBER") {
        *out = {B("NUMBER", "chest", -5, 10, 11.1f, 5, 16, 11.5f, kFrontPlate)};
    } else if (name == "BK_SHIRT_NUMBER") {
        *out = {B("NUMBER", "chest", -8, 3, -11.5f, 8, 11, -11.1f, kBackPlate)};
    } else if (name == "RT_SHORTS_NUMBER") {
        *out = {B("SHORTS_NUMBER", "r_thigh", -5, -11, 7.1f, 3, -7, 7.4f, kBackPlate)};
    } else if (name == "WATCH") {
        *out = {B("WATCH", "l_forearm", -4.3f, -24, -4.3f, 4.3f, -21, 4.3f)};
    } else if (name == "SHADOW_HIGH" || name == "SHADOW_MID" || name == "SHADOW_LOW") {
        *shadow = true;
        *out = Shadow(name == "SHADOW_HIGH" ? 0 : name == "SHADOW_MID" ? 1 : 2);
    } else if (name == "HEAD_LOW") {
        *out = {B("FACE", "head", -9, -2, 10, 9, 16, 11, kFaceUv), B("FACE", "head", -9, -2, -10, 9, 16, 10, kBackUv)};
    } else if (name == "TORSO_LOW") {
        *out = {B("SHIRT_SHORTS", "chest", -17, -20, -10.5f, 17, 22, 10.5f, "0 0.6 1 0"),
                B("SKIN", "neck", -5, 0, -5, 5, 10, 5)};
    } else if (name == "SHORTS_SHIRT_IN_LOW") {
        *out = Thighs(kShorts);
        // Names no upper joint, unlike the box of the higher levels, so it hangs on the pelvis
        // alone in either form.
        out->push_back(B("SHIRT_SHORTS", "pelvis", -15, -8, -10, 15, 12, 10, kShorts));
    } else if (name == "SHORTS_SHIRT_OUT_LOW") {
        *out = Thighs(kShorts);
        // One box shows both garments: its t range crosses the shirt's edge at 0.6. Of the 0.3 it
        // spans, 0.2 is shorts, so they fill the lower two thirds, up to about y 5.3, and the
        // shirt the rest.
        out->push_back(B("SHIRT_SHORTS", "pelvis", -15.5f, -8, -10.5f, 15.5f, 12, 10.5f, "0 0.8 1 0.5"));
    } else if (name == "SSLEEVES_LOW") {
        *out = BothSides({B("SLEEVE_SOCKS", "l_upperarm", -5, -14, -5, 5, 0, 5, kSleeve)});
    } else if (name == "LSLEEVES_LOW") {
        *out = BothSides({B("SLEEVE_SOCKS", "l_upperarm", -5, -28, -5, 5, 0, 5, kSleeveUpper),
                          B("SLEEVE_SOCKS", "l_forearm", -4, -26, -4, 4, 0, 4, kSleeveLower)});
    } else if (name == "ARMS_LOW") {
        *out = BothSides({B("SKIN", "l_upperarm", -4.5f, -28, -4.5f, 4.5f, -14, 4.5f), B("SKIN", "l_forearm", -4, -26, -4, 4, 0, 4)});
    } else if (name == "FISTS_LOW") {
        *out = BothSides({B("SKIN", "l_hand", -3, -9, -2, 3, 0, 2)});
    } else if (name == "GLOVES_LOW") {
        *out = BothSides({B("GLOVE", "l_hand", -4, -10, -3, 4, 1, 3)});
    } else if (name == "BK_SHIRT_NUMBER_LOW") {
        *out = {B("NUMBER", "chest", -8, 3, -11, 8, 11, -10.6f, kBackPlate)};
    } else if (name == "MODULAR_VERY_VERYLOW") {
        *out = {B("SHIRT_SHORTS", "pelvis", -15, -8, -10, 15, 12, 10, kLowShorts),
                B("SHIRT_SHORTS", "chest", -17, -20, -10.5f, 17, 22, 10.5f, kLowShirt),
                B("SHIRT_SHORTS", "neck", -5, 0, -5, 5, 10, 5, kLowSkin),
                B("SHIRT_SHORTS", "head", -9, -2, -10, 9, 16, 11, kLowSkin)};
        // Skin, socks and boots also name SHIRT_SHORTS, so the whole figure draws from one texture
        // and only the uv tells them apart. The forearm runs to -35 because there is no hand box.
        for (const Box& b : BothSides({B("SHIRT_SHORTS", "l_upperarm", -5, -28, -5, 5, 0, 5, kLowShirt),
                                       B("SHIRT_SHORTS", "l_forearm", -4, -35, -4, 4, 0, 4, kLowSkin),
                                       B("SHIRT_SHORTS", "l_thigh", -7, -42, -7, 7, 0, 7, kLowShorts),
                                       B("SHIRT_SHORTS", "l_calf", -5, -40, -5, 5, 0, 5, kLowSocks),
                                       B("SHIRT_SHORTS", "l_ankle", -5, -7, -6, 5, 1, 16, kLowBoot)}))
            out->push_back(b);
    } else {
        // `out` is left as it was; MeshText turns this into an empty text.
        return false;
    }
    return true;
}

// Prints a box a line. The torso's first box reads "box SHIRT_SHORTS spine chest -16 0 -10 16 20
// 10 uv 0 0.6 1 0.3" in the soft form, and the same without "chest" in the hard one. A box with no
// uv gets no uv words.
std::string Text(const Boxes& boxes, bool soft, bool shadow) {
    std::string text = shadow ? "shadow\n" : "";
    // snprintf cuts a line that is too long instead of overrunning the buffer, so longer names
    // would need more room here. The uv is appended outside it.
    char line[224];
    for (const Box& b : boxes) {
        // A soft line always carries two joints; a box that does not blend repeats its own, which
        // keeps the fields in place.
        if (soft)
            std::snprintf(line, sizeof line, "box %s %s %s %g %g %g %g %g %g", b.texture.c_str(), b.joint.c_str(),
                          (b.blendTo.empty() ? b.joint : b.blendTo).c_str(), b.lo[0], b.lo[1], b.lo[2], b.hi[0],
                          b.hi[1], b.hi[2]);
        else
            std::snprintf(line, sizeof line, "box %s %s %g %g %g %g %g %g", b.texture.c_str(), b.joint.c_str(),
                          b.lo[0], b.lo[1], b.lo[2], b.hi[0], b.hi[1], b.hi[2]);
        text += line;
        if (!b.uv.empty()) text += " uv " + b.uv;
        text += '\n';
    }
    return text;
}

}  // namespace

// The case must match, and a path that is nothing but ".ssm" does not count.
bool IsSoft(const std::string& path) { return path.size() > 4 && path.compare(path.size() - 4, 4, ".ssm") == 0; }

std::vector<std::string> AllMeshPaths() {
    std::vector<std::string> out;
    // Tells which paths were already given, while `out` keeps the order of first appearance, which
    // a set alone would lose.
    std::set<std::string> seen;
    PlayerModel::Choice c;
    for (int bits = 0; bits < 1 << 7; ++bits)
        for (int collar = 0; collar < PlayerModel::kCollarStyles; ++collar)
            for (int sock = 0; sock < 3; ++sock)
                for (int place = 0; place < 3; ++place) {
                    c.collarStyle = collar, c.sockHeight = sock, c.namePosition = place;
                    // Seven yes-or-no choices are packed in `bits`: 10, for example, is 2 + 8, a
                    // keeper in long sleeves. With three sock heights and three name places that
                    // makes 128 * 9 = 1152 choices for each collar.
                    c.shirtOut = bits & 1, c.keeper = bits & 2, c.captain = bits & 4, c.longSleeves = bits & 8;
                    c.sweatBand = bits & 16, c.frontNumber = bits & 32, c.official = bits & 64;
                    for (int level = 0; level < PlayerModel::kLevels; ++level)
                        for (const std::string& path : PlayerModel::Meshes(c, level))
                            if (seen.insert(path).second) out.push_back(path);
                }
    // Cut-scene bodies share `seen`, so only meshes that no player's choice has named are added.
    for (bool legs : {false, true})
        for (int level = 0; level < PlayerModel::kLevels; ++level)
            for (const std::string& path : PlayerModel::CutsceneBody(legs, level))
                if (seen.insert(path).second) out.push_back(path);
    return out;
}

std::string MeshText(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    // Cuts at the first dot, and keeps the whole name when there is none.
    name = name.substr(0, name.find('.'));
    // "dir/SHIRT_TORSO_high.ssm" ends up as SHIRT_TORSO, so both levels find one box list. Only
    // lower-case endings go: SHADOW_HIGH and the names in _LOW are entries of their own and must
    // stay whole.
    for (const char* suffix : {"_high", "_mid"})
        if (name.size() > std::string(suffix).size() &&
            name.compare(name.size() - std::string(suffix).size(), std::string::npos, suffix) == 0)
            name.resize(name.size() - std::string(suffix).size());
    Boxes boxes;
    bool shadow = false;
    if (!BoxesOf(name, IsSoft(path), &boxes, &shadow)) return "";
    return Text(boxes, IsSoft(path), shadow);
}

}  // namespace body
