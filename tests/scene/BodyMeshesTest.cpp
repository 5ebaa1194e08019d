#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scene/PlayerModel.h"
#include "tests/common/TestPaths.h"
#include "tools/mkbody/BodyMeshes.h"
#include "tools/mkhsm/SkinMeshText.h"

namespace body_meshes_test {

int Boxes(const std::string& text) {
    int n = 0;
    for (size_t at = text.find("box "); at != std::string::npos; at = text.find("box ", at + 1)) ++n;
    return n;
}

// Every mesh the tables can choose, for any player or official at any
// level, has its boxes, and each builds over the player skeleton (soft at
// level 0, hard elsewhere) within the builder's range.
TEST(BodyMeshesTest, EveryMeshTheTablesChooseBuildsOverThePlayerSkeleton) {
    std::ifstream in(test::SourceDir() + "/content/animation/PLAYER01_SKEL.skel.txt");
    ASSERT_TRUE(in);
    std::stringstream source;
    source << in.rdbuf();
    skintext::Skeleton skeleton;
    std::string error;
    ASSERT_TRUE(skintext::ParseSkeleton(source.str(), "PLAYER01_SKEL.skel.txt", &skeleton, &error)) << error;
    const std::vector<std::string> paths = body::AllMeshPaths();
    // 34 names at level 0 (6 collars, 6 left and 3 right sleeves, 3 legs,
    // 4 name plates, the watch ...), their 34 at level 1 with the gloves
    // and 2 shadows, 18 at level 2, the plainest body; the cut-scene
    // people's neck and bare legs at levels 0 and 1.
    EXPECT_EQ(paths.size(), 94u);
    int soft = 0;
    for (const std::string& path : paths) {
        const std::string text = body::MeshText(path);
        ASSERT_FALSE(text.empty()) << path;
        std::vector<uint8_t> bytes;
        const bool built = body::IsSoft(path) ? skintext::BuildSsm(text, path, skeleton, &bytes, &error)
                                              : skintext::BuildHsm2(text, path, skeleton, &bytes, &error);
        EXPECT_TRUE(built) << path << ": " << error;
        EXPECT_FALSE(bytes.empty()) << path;
        soft += body::IsSoft(path) ? 1 : 0;
    }
    EXPECT_EQ(soft, 36);
    EXPECT_EQ(body::MeshText("resources/entity/player/CAPE_high.ssm"), "");
}

// What the choices change in the boxes.
TEST(BodyMeshesTest, MeshesDifferAsTheirChoices) {
    const std::string p = PlayerModel::kFolder;
    struct Case {
        const char* path;
        int boxes;
        const char* holds;  // a text the description holds
    };
    const Case cases[] = {
        {"LF_SSLEEVE_high.ssm", 1, "box SLEEVE_SOCKS l_upperarm l_upperarm"},
        {"LF_SSLEEVE_CAPTAIN_mid.hsm2", 2, "uv 0 1 0.6875 0.9"},      // the armband
        {"LF_KEEPER_LSLEEVE_mid.hsm2", 3, "box SLEEVE_SOCKS l_forearm -5 -5"},  // the elbow pad
        {"RT_LSLEEVE_mid.hsm2", 2, "box SLEEVE_SOCKS r_upperarm"},
        {"SHIRT_TORSO_high.ssm", 3, "box SHIRT_SHORTS spine chest"},  // the soft trunk blends
        {"SHIRT_TORSO_mid.hsm2", 3, "box SHIRT_SHORTS spine -16"},
        {"SHORTS_SHIRT_OUT_mid.hsm2", 4, "uv 0 0.6 1 0.45"},          // the shirt's hem
        {"LEGS_HIGH_mid.hsm2", 4, "box SLEEVE_SOCKS l_calf -5 -40 -5 5 0 5 uv 0.6875 1 1 0"},
        {"LEGS_LOW_mid.hsm2", 6, "uv 0.6875 0.3 1 0"},
        {"BK_SHIRT_CURVED_TOP_NAME_mid.hsm2", 3, "box NAME chest"},
        {"HANDS_high.ssm", 2, "box GLOVE l_hand"},
        {"HANDS_mid.hsm2", 2, "box SKIN l_hand"},
        {"SHADOW_LOW.hsm2", 8, "shadow\n"},
        {"HEAD_LOW.hsm2", 2, "box FACE head"},
        {"MODULAR_VERY_VERYLOW.hsm2", 14, "box SHIRT_SHORTS head"},
        {"NECK_high.ssm", 1, "box SKIN neck neck"},
        {"LEGS_BARE_mid.hsm2", 4, "box SKIN r_calf -5 -40"},  // no socks
    };
    for (const Case& c : cases) {
        const std::string text = body::MeshText(p + c.path);
        EXPECT_EQ(Boxes(text), c.boxes) << c.path << "\n" << text;
        EXPECT_NE(text.find(c.holds), std::string::npos) << c.path << "\n" << text;
    }
    // The plainest body is all in the low kit texture's one material.
    const std::string veryLow = body::MeshText(p + "MODULAR_VERY_VERYLOW.hsm2");
    EXPECT_EQ(Boxes(veryLow), int(std::count(veryLow.begin(), veryLow.end(), '\n')));
    for (const char* other : {"SKIN", "SLEEVE_SOCKS", "BOOT"}) EXPECT_EQ(veryLow.find(other), std::string::npos);
    EXPECT_NE(body::MeshText("resources/entity/official/WATCH_high.ssm").find("box WATCH l_forearm"), std::string::npos);
}

// A cut-scene person's body under his clothes: neck and hands at both
// detailed levels, the legs only below shorts, nothing at the far levels;
// the player meshes he wears take their level-1 form there.
TEST(BodyMeshesTest, ACutscenePersonsBodyIsWhatHisClothesLeaveBare) {
    const std::string p = PlayerModel::kFolder;
    using List = std::vector<std::string>;
    EXPECT_EQ(PlayerModel::CutsceneBody(false, 0), (List{p + "NECK_high.ssm", p + "HANDS_high.ssm"}));
    EXPECT_EQ(PlayerModel::CutsceneBody(true, 1),
              (List{p + "NECK_mid.hsm2", p + "HANDS_mid.hsm2", p + "LEGS_BARE_mid.hsm2"}));
    EXPECT_TRUE(PlayerModel::CutsceneBody(true, 2).empty());
    EXPECT_TRUE(PlayerModel::CutsceneBody(true, 3).empty());
    const struct {
        std::string path, mid;
    } forms[] = {
        {p + "ARMS_high.ssm", p + "ARMS_mid.hsm2"},
        {p + "BOOTS_high.ssm", p + "BOOTS_mid.hsm2"},
        {p + "SHADOW_HIGH.hsm2", p + "SHADOW_MID.hsm2"},
        {"resources/entity/cutscene/SHORTS_high.ssm", "resources/entity/cutscene/SHORTS_high.ssm"},  // one form
        {p + "_high.ssm", p + "_high.ssm"},  // no name before the suffix
    };
    for (const auto& f : forms) EXPECT_EQ(PlayerModel::MidFormOf(f.path), f.mid) << f.path;
}

}  // namespace body_meshes_test
