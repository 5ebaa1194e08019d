/*
 * Turns a player's body choice into the list of mesh files that dress him at one detail level. The
 * choices become indices into name tables, and small helpers add the folder and the level's file
 * ending. Nothing is stored between calls, so equal choices give equal lists in the same order;
 * PlayerEntity relies on this when it compares a new list with the old one to detect a change of
 * clothes.
 */
#include "scene/PlayerModel.h"

namespace PlayerModel {

const char* const Collar[kCollarStyles] = {"COLLAR_POLO_A", "COLLAR_POLO_B", "COLLAR_VNECK_A",
                                           "COLLAR_VNECK_B", "COLLAR_ROUND",  "COLLAR_SPLIT"};
const char* const Waist[2] = {"SHORTS_SHIRT_IN", "SHORTS_SHIRT_OUT"};
// Indexed by keeper + 2 * captain + 4 * long sleeves. A captain keeper in long sleeves is 1 + 2 +
// 4 = 7; with short sleeves the keeper bit changes nothing, hence the repeated names.
const char* const LeftSleeve[8] = {"LF_SSLEEVE",         "LF_SSLEEVE",         "LF_SSLEEVE_CAPTAIN",
                                   "LF_SSLEEVE_CAPTAIN", "LF_LSLEEVE",         "LF_KEEPER_LSLEEVE",
                                   "LF_LSLEEVE_CAPTAIN", "LF_KEEPER_CAPTAIN_LSLEEVE"};
// Indexed by keeper + 2 * long sleeves. The captain has no part in it, as the armband is modelled
// on the left sleeve only.
const char* const RightSleeve[4] = {"RT_SSLEEVE", "RT_SSLEEVE", "RT_LSLEEVE", "RT_KEEPER_LSLEEVE"};
const char* const Legs[3] = {"LEGS_LOW", "LEGS_MID", "LEGS_HIGH"};
// The last two entries are one name position, with the shirt in or out.
const char* const ShirtName[4] = {"BK_SHIRT_TOP_NAME", "BK_SHIRT_CURVED_TOP_NAME", "BK_SHIRT_IN_BOTTOM_NAME",
                                  "BK_SHIRT_OUT_BOTTOM_NAME"};
// Front first, then back. These names already carry their level's ending, so they need only the
// folder.
const char* const ShirtNumberHigh[2] = {"FT_SHIRT_NUMBER_high.ssm", "BK_SHIRT_NUMBER_high.ssm"};
const char* const ShirtNumberMid[2] = {"FT_SHIRT_NUMBER_mid.hsm2", "BK_SHIRT_NUMBER_mid.hsm2"};
const char* const BootTextures[kBootColours] = {"BOOT_BLACK.pim", "BOOT_WHITE.pim",  "BOOT_RED.pim",
                                                "BOOT_BLUE.pim",  "BOOT_GREEN.pim",  "BOOT_YELLOW.pim",
                                                "BOOT_SILVER.pim", "BOOT_GOLD.pim", "BOOT_ORANGE.pim"};

namespace {

constexpr const char* kLowSocks[3] = {"LOW_SOCKS_LOW", "MID_SOCKS_LOW", "HIGH_SOCKS_LOW"};
constexpr const char* kLowLegs[3] = {"LOW_LEGS_LOW", "MID_LEGS_LOW", "HIGH_LEGS_LOW"};

int Clamp(int v, int hi) { return v < 0 ? 0 : v > hi ? hi : v; }

// The "high" (soft, level 0) or "mid" (hard, level 1) file of a mesh name.
std::string Detailed(const char* name, int level) {
    return std::string(kFolder) + name + (level == 0 ? "_high.ssm" : "_mid.hsm2");
}
// Adds no level suffix, so the name passed in must already hold its own, as "SHADOW_MID" does.
std::string Low(const char* name) { return std::string(kFolder) + name + ".hsm2"; }

}  // namespace

std::vector<std::string> Meshes(const Choice& c, int level) {
    std::vector<std::string> out;
    // Keeps the index inside the three-entry leg and sock tables.
    const int sock = Clamp(c.sockHeight, 2);
    // Officials are neither keepers nor captains and wear no numbers.
    const bool keeper = c.keeper && !c.official, captain = c.captain && !c.official;
    if (level == 0 || level == 1) {
        out.push_back(Detailed(Collar[Clamp(c.collarStyle, kCollarStyles - 1)], level));
        out.push_back(Detailed("SHIRT_TORSO", level));
        out.push_back(Detailed(Waist[c.shirtOut ? 1 : 0], level));
        out.push_back(Detailed("SHORTS_INSIDE", level));
        out.push_back(Detailed(LeftSleeve[int(keeper) + 2 * int(captain) + 4 * int(c.longSleeves)], level));
        out.push_back(Detailed(RightSleeve[int(keeper) + 2 * int(c.longSleeves)], level));
        // Bare arms are added only under short sleeves, so a sweat band in the choice is ignored
        // with long sleeves, and for a keeper.
        if (!c.longSleeves) {
            out.push_back(Detailed("ARMS", level));
            if (c.sweatBand && !keeper) out.push_back(Detailed("SWEAT_BAND", level));
        }
        out.push_back(level == 0 ? std::string(kFolder) + "HANDS_high.ssm"
                                 : std::string(kFolder) + (keeper ? "GLOVES_mid.hsm2" : "HANDS_mid.hsm2"));
        out.push_back(Detailed(Legs[sock], level));
        out.push_back(Detailed("BOOTS", level));
        // An official's list ends here, before the name and numbers; he takes the mid shadow at
        // both levels.
        if (c.official) {
            out.push_back(std::string("resources/entity/official/") + (level == 0 ? "WATCH_high.ssm" : "WATCH_mid.hsm2"));
            out.push_back(Low("SHADOW_MID"));
            return out;
        }
        // Position 2 with the shirt out gives 2 + 1 = 3, the untucked bottom name; positions 0 and
        // 1 ignore the shirt.
        out.push_back(Detailed(ShirtName[Clamp(c.namePosition, 2) + (c.namePosition >= 2 && c.shirtOut ? 1 : 0)], level));
        const char* const* numbers = level == 0 ? ShirtNumberHigh : ShirtNumberMid;
        out.push_back(std::string(kFolder) + numbers[1]);
        out.push_back(Detailed("RT_SHORTS_NUMBER", level));
        if (c.frontNumber) out.push_back(std::string(kFolder) + numbers[0]);
        out.push_back(Low(level == 0 ? "SHADOW_HIGH" : "SHADOW_MID"));
        return out;
    }
    if (level == 2) {
        for (const char* name :
             {"HEAD_LOW", "TORSO_LOW", c.shirtOut ? "SHORTS_SHIRT_OUT_LOW" : "SHORTS_SHIRT_IN_LOW",
              c.longSleeves ? "LSLEEVES_LOW" : "SSLEEVES_LOW"})
            out.push_back(Low(name));
        if (!c.longSleeves) out.push_back(Low("ARMS_LOW"));
        out.push_back(Low(kLowLegs[sock]));
        out.push_back(Low(kLowSocks[sock]));
        out.push_back(Low(keeper ? "GLOVES_LOW" : "FISTS_LOW"));
        out.push_back(Low("BOOTS_LOW"));
        if (!c.official) out.push_back(Low("BK_SHIRT_NUMBER_LOW"));
        out.push_back(Low("SHADOW_LOW"));
        return out;
    }
    // A level outside 0 to 3 falls through to an empty list.
    if (level == 3) out.push_back(Low("MODULAR_VERY_VERYLOW"));
    return out;
}

// Only the two detailed levels have these parts; other levels give an empty list.
std::vector<std::string> CutsceneBody(bool bareLegs, int level) {
    std::vector<std::string> out;
    if (level != 0 && level != 1) return out;
    out.push_back(Detailed("NECK", level));
    out.push_back(level == 0 ? std::string(kFolder) + "HANDS_high.ssm" : std::string(kFolder) + "HANDS_mid.hsm2");
    if (bareLegs) out.push_back(Detailed("LEGS_BARE", level));
    return out;
}

// Maps a level 0 path to its level 1 counterpart, "BOOTS_high.ssm" in the folder becoming
// "BOOTS_mid.hsm2". A path from another folder or with another ending comes back unchanged.
std::string MidFormOf(const std::string& path) {
    const std::string folder = kFolder;
    if (path.compare(0, folder.size(), folder) != 0) return path;
    // The high shadow lacks the usual level 0 ending, so the suffix swap below would miss it.
    if (path == Low("SHADOW_HIGH")) return Low("SHADOW_MID");
    const std::string high = "_high.ssm";
    // The length test must come first: it keeps the subtraction after it from wrapping on a short
    // path, and requires a name between folder and ending.
    if (path.size() <= folder.size() + high.size() || path.compare(path.size() - high.size(), high.size(), high) != 0)
        return path;
    return path.substr(0, path.size() - high.size()) + "_mid.hsm2";
}

// An index out of range gives the first texture, not the nearest one: both -1 and kBootColours
// yield the black boot.
const char* BootTexture(int colour) { return BootTextures[colour >= 0 && colour < kBootColours ? colour : 0]; }

}  // namespace PlayerModel
