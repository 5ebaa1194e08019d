#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ByteOrder.h"
#include "render/MeshData.h"
#include "core/QuantisedFloat.h"
#include "scene/GoalNetEntity.h"
#include "scene/GoalNetModel.h"
#include "core/Xml.h"
#include "tests/common/RenderFixtures.h"
#include "tests/common/TestHeapBlocks.h"
#include "tests/common/TestPaths.h"
#include "tools/mkprim/MeshText.h"

namespace goal_net_entity_test {

// The sample stadium's goals as mkprim builds them, and the nets over their
// "goalnet.pim" sub-mesh.
class GoalNetEntityTest : public testing::Test {
protected:
    void SetUp() override {
        std::ifstream in(test::SourceDir() + "/content/stadiums/millbrook/meshes/goals.mesh.txt");
        std::stringstream text;
        text << in.rdbuf();
        mkprim::MeshDesc desc;
        std::string error;
        ASSERT_TRUE(mkprim::ParseMeshText(text.str(), "goals", &desc, &error)) << error;
        ASSERT_TRUE(mkprim::WritePrim(desc, &prim, &error)) << error;
        uint32_t offset = 0;
        mesh::Block block;
        while (mesh::NextBlock(reinterpret_cast<char*>(prim.data()), uint32_t(prim.size()), &offset, &block, &error)) {
            if (std::strcmp(block.tag, "tic") != 0 || std::strcmp(block.payload, "goalnet.pim") != 0) continue;
            char* payload = const_cast<char*>(block.payload);
            packets = mesh::Packets(payload);
            bytes = mesh::PacketBytes(payload);
            streams = mesh::FirstBatchStreams(payload);
        }
        ASSERT_NE(packets, nullptr);
        original.assign(packets, packets + bytes);
        nets = GoalNetEntity::BuildFromMesh(packets, bytes, streams, "goals");
    }
    std::vector<uint8_t> prim, original;
    uint8_t* packets = nullptr;
    uint32_t bytes = 0;
    int streams = 0;
    std::vector<std::unique_ptr<GoalNetEntity>> nets;
};

TEST_F(GoalNetEntityTest, AShotBulgesTheNetAndARestartPutsItBack) {
    ASSERT_EQ(nets.size(), 2u);
    EXPECT_EQ(GoalNetEntity::GetNetCount(), 2);
    GoalNetModel& west = *nets[0]->Model();
    EXPECT_LT(west.Reference().x, 0.0f);
    EXPECT_NEAR(west.MouthHeight(), 244.0f, 1.0f);
    EXPECT_NEAR(west.HalfMouthWidth(), 366.0f, 1.0f);
    // A shot at 25 m/s at the middle of the west net's back (a node of the
    // mesh), then the ball lies against it.
    const float fps = 50.0f;
    float x = -50.0f;
    for (int frame = 0; frame < 60; ++frame) {
        x = std::max(x - 0.5f, -54.3f);
        GoalNetEntity::FeedAllNets(Vector3(x, 1.22f, 0.0f), fps);
    }
    EXPECT_GT(nets[0]->Contacts(), 0);
    EXPECT_FALSE(nets[0]->IsAtRest());
    EXPECT_EQ(nets[1]->Contacts(), 0);  // the other end is untouched
    // The back bulges behind the goal: a node lies beyond the back's 5450.
    float deepest = 0.0f;
    for (uint32_t n = 0; n < west.NodeCount(); ++n) deepest = std::min(deepest, west.Current(uint16_t(n)).x);
    EXPECT_LT(deepest, -5455.0f);
    // The frame's nodes stay where they are.
    for (uint32_t n = 0; n < west.NodeCount(); ++n) {
        if (west.IsHeld(uint16_t(n))) {
            EXPECT_EQ(west.Current(uint16_t(n)).x, west.Rest(uint16_t(n)).x) << n;
        }
    }
    // The mesh follows the nodes, and a restart puts it back.
    EXPECT_NE(std::memcmp(original.data(), packets, bytes), 0);
    GoalNetEntity::ResetAllNets();
    EXPECT_TRUE(nets[0]->IsAtRest());
    // The rest shape shows with the next frame.
    GoalNetEntity::FeedAllNets(Vector3(0.0f, 0.11f, 0.0f), fps);
    GoalNetEntity::FeedAllNets(Vector3(0.0f, 0.11f, 0.0f), fps);
    if (!west.RestSaved()) {
        EXPECT_EQ(std::memcmp(original.data(), packets, bytes), 0);
    }
    for (uint32_t n = 0; n < west.NodeCount(); ++n) EXPECT_EQ(west.Current(uint16_t(n)).x, west.Rest(uint16_t(n)).x);
}

// Shots that reach the net between the places a coarse net's knots would
// stand (a low shot by the post, as the demo's goal went in, one into the
// top corner, one at the back between knots) each move the net, and once
// the ball has gone the net stops swinging.
TEST_F(GoalNetEntityTest, ShotsAnywhereIntoTheNetMoveItAndItSettles) {
    ASSERT_EQ(nets.size(), 2u);
    const struct {
        const char* name;
        Vector3 from, to;
        int net;
    } cases[] = {
        {"low by the post", Vector3(50.5f, 0.3f, 1.0f), Vector3(53.9f, 0.3f, 3.45f), 1},
        {"top corner", Vector3(-50.0f, 1.5f, -1.5f), Vector3(-54.2f, 2.2f, -3.4f), 0},
        {"back between knots", Vector3(50.0f, 1.07f, 0.15f), Vector3(54.3f, 1.07f, 0.15f), 1},
    };
    for (const auto& c : cases) {
        GoalNetEntity::ResetAllNets();
        GoalNetEntity& net = *nets[size_t(c.net)];
        const int before = net.Contacts();
        // 10 m/s, then the ball lies there for a while.
        const Vector3 path = c.to - c.from;
        const int frames = int(path.Length() / 0.2f);
        for (int frame = 0; frame <= frames + 20; ++frame)
            GoalNetEntity::FeedAllNets(c.from + path * (float(std::min(frame, frames)) / float(frames)), 50.0f);
        EXPECT_GT(net.Contacts(), before) << c.name;
        EXPECT_FALSE(net.IsAtRest()) << c.name;
        int frame = 0;
        for (; frame < 1000 && net.Model()->IsSimulating(); ++frame)
            GoalNetEntity::FeedAllNets(Vector3(0.0f, 0.11f, 0.0f), 50.0f);
        EXPECT_FALSE(net.Model()->IsSimulating()) << c.name;
    }
}

// Drives a shot at 25 m/s into the given end's net through its mouth.
void Shoot(float sign, int frames) {
    float x = sign * 50.0f;
    for (int frame = 0; frame < frames; ++frame) {
        x = sign * std::min(std::fabs(x) + 0.5f, 54.3f);
        GoalNetEntity::FeedAllNets(Vector3(x, 1.22f, 0.0f), 50.0f);
    }
}

TEST_F(GoalNetEntityTest, AHitOnOneNetStopsTheOther) {
    ASSERT_EQ(nets.size(), 2u);
    Shoot(-1.0f, 12);
    ASSERT_TRUE(nets[0]->Model()->IsSimulating());
    Shoot(1.0f, 12);
    EXPECT_TRUE(nets[1]->Model()->IsSimulating());
    EXPECT_FALSE(nets[0]->Model()->IsSimulating());
    EXPECT_TRUE(nets[0]->IsAtRest());
    const GoalNetModel& west = *nets[0]->Model();
    for (uint32_t n = 0; n < west.NodeCount(); ++n) EXPECT_EQ(west.Current(uint16_t(n)).x, west.Rest(uint16_t(n)).x);
}

TEST_F(GoalNetEntityTest, TheBallComingInIsCaughtAtTheBackOnce) {
    ASSERT_EQ(nets.size(), 2u);
    // Through the east mouth at 25 m/s, then on the back's inside.
    GoalNetEntity::FeedAllNets(Vector3(51.9f, 1.0f, 0.5f), 50.0f);
    GoalNetEntity::FeedAllNets(Vector3(52.9f, 1.0f, 0.5f), 50.0f);
    Vector3 v(25.0f, 2.0f, 1.0f);
    EXPECT_FALSE(GoalNetEntity::CatchBall(Vector3(5300.0f, 100.0f, 50.0f), &v));  // not at the net yet
    EXPECT_TRUE(GoalNetEntity::CatchBall(Vector3(5440.0f, 100.0f, 50.0f), &v));
    // The back takes 0.9 of the speed along x; the rest is kept.
    EXPECT_NEAR(v.x, 2.5f, 0.3f);
    EXPECT_NEAR(v.z, 1.0f, 0.3f);
    EXPECT_EQ(nets[1]->Catches(), 1);
    Vector3 again(25.0f, 0.0f, 0.0f);
    EXPECT_FALSE(GoalNetEntity::CatchBall(Vector3(5440.0f, 100.0f, 50.0f), &again));
}

TEST(GoalNetReplayWords, PackAndUnpackWithinTheQuantisation) {
    const struct {
        Vector3 in;
        uint32_t word;
    } cases[] = {
        {Vector3(-1000.0f, -1000.0f, -1000.0f), 0u},
        {Vector3(1000.0f, 1000.0f, 1000.0f), 0xFFFFFF3Fu},
        {Vector3(5000.0f, -5000.0f, 0.0f), 0xFF007F33u},  // clamped
        {Vector3(12.3f, -400.0f, 250.5f), 0x814C9F1Bu},
    };
    for (const auto& c : cases) {
        const uint32_t word = GoalNetEntity::PackReplayWord(c.in);
        EXPECT_EQ(word, c.word) << c.in.x;
        const Vector3 back = GoalNetEntity::UnpackReplayWord(word);
        const float step = 2000.0f / 1023.0f;
        EXPECT_NEAR(back.x, std::clamp(c.in.x, -1000.0f, 1000.0f), step) << c.in.x;
        EXPECT_NEAR(back.y, std::clamp(c.in.y, -1000.0f, 1000.0f), step) << c.in.y;
        EXPECT_NEAR(back.z, std::clamp(c.in.z, -1000.0f, 1000.0f), step) << c.in.z;
    }
}

// The packing works the quantiser's code out itself: over the range, every
// step's edges, outside it and NaN, each component's 10 bits are what
// QuantisedFloat codes (a replay recorded one way reads back the other).
TEST(GoalNetReplayWords, EachComponentIsTheQuantisedFloatsCode) {
    std::vector<float> values = {std::nanf(""), -INFINITY, INFINITY, -1000.0f, 1000.0f, -1e9f, 1e9f, 0.0f, -0.0f};
    for (int step = 0; step <= 1023; ++step) {
        const float edge = float(step) * (2000.0f / 1023.0f) - 1000.0f;
        values.insert(values.end(), {edge, std::nextafter(edge, -2000.0f), std::nextafter(edge, 2000.0f)});
    }
    for (float v : values) {
        const uint32_t word = GoalNetEntity::PackReplayWord(Vector3(v, -v, v * 0.5f));
        const float in[3] = {v, -v, v * 0.5f};
        for (int i = 0; i < 3; ++i) {
            QuantisedFloat q;
            q.Init(GoalNetEntity::kReplayBits, -GoalNetEntity::kReplayRange, GoalNetEntity::kReplayRange, in[i]);
            const uint32_t code = (((word >> (24 - 8 * i)) & 0xFF) << 2) | ((word >> (4 - 2 * i)) & 3);
            ASSERT_EQ(code, q.Code()) << "component " << i << " of " << v;
        }
    }
}

TEST_F(GoalNetEntityTest, AReplayPutsTheRecordedShapeBack) {
    Shoot(-1.0f, 12);
    GoalNetModel& west = *nets[0]->Model();
    std::vector<uint32_t> record(west.NodeCount());
    nets[0]->RecordState(record.data());
    std::vector<Vector3> shape;
    for (uint32_t n = 0; n < west.NodeCount(); ++n) shape.push_back(west.Current(uint16_t(n)));
    GoalNetEntity::ResetAllNets();
    nets[0]->PlaybackState(nullptr, record.data(), 1.0f, 0.02f);
    for (uint32_t n = 0; n < west.NodeCount(); ++n) EXPECT_NEAR(west.Current(uint16_t(n)).x, shape[n].x, 2.0f) << n;
}

TEST(GoalNetRoom, AThirdNetStopsTheProgram) {
    GoalNetEntity a, b;
    EXPECT_DEATH(GoalNetEntity c, "room for 2");
}

}  // namespace goal_net_entity_test

namespace goal_net_entity_test {

// The nets' tuning document: the "Goal" of the asked goal type tunes the
// nets built after it is read (its ratios, the low-speed switch, the cloth's
// rest lengths scaled once); before it, the fixed ratios of the mouth.
TEST_F(GoalNetEntityTest, TheTuningDocumentTunesTheNetsBuiltAfterIt) {
    ASSERT_EQ(nets.size(), 2u);
    EXPECT_FALSE(GoalNetEntity::IsTuningLoaded());
    const GoalNetModel::Tuning& before = nets[0]->Model()->GetTuning();
    EXPECT_FLOAT_EQ(before.pushRectHeightRatio, GoalNetEntity::kPushRectHeightRatio);
    const float rest = nets[0]->Model()->Neighbours(0).rest[0];
    test::TestHeapBlocks memory;
    std::vector<std::unique_ptr<XmlFile>> docs;
    const XmlNode* root = test::ParseInline(
        memory, docs,
        "<NET_PHYSICS><Goal goaltype=\"1\"><PushRectHeightRatio>0.5</PushRectHeightRatio></Goal>"
        "<Goal goaltype=\"0\"><Gravity>-9.8</Gravity><PushRectHeightRatio>0.8</PushRectHeightRatio>"
        "<PushRectWidthRatio>0.7</PushRectWidthRatio><ClothTighteningRatio>0.5</ClothTighteningRatio>"
        "<SupportStringTighteningRatio>1.2</SupportStringTighteningRatio>"
        "<DisableClothPushAtLowSpeedRolling>1</DisableClothPushAtLowSpeedRolling></Goal></NET_PHYSICS>");
    GoalNetEntity::LoadTuning(root, 0, "test.xml");
    EXPECT_TRUE(GoalNetEntity::IsTuningLoaded());
    EXPECT_FLOAT_EQ(GoalNetEntity::TuningGravity(), -9.8f);
    nets.clear();
    std::memcpy(packets, original.data(), original.size());
    nets = GoalNetEntity::BuildFromMesh(packets, bytes, streams, "goals");
    ASSERT_EQ(nets.size(), 2u);
    const GoalNetModel::Tuning& after = nets[0]->Model()->GetTuning();
    EXPECT_FLOAT_EQ(after.pushRectHeightRatio, 0.8f);
    EXPECT_FLOAT_EQ(after.pushRectWidthRatio, 0.7f);
    EXPECT_FLOAT_EQ(after.supportStringTighteningRatio, 1.2f);
    EXPECT_FLOAT_EQ(after.extendedMaxAddLength, 0.0f);  // not in the document
    EXPECT_TRUE(after.disablePushAtLowSpeedRolling);
    EXPECT_FLOAT_EQ(nets[0]->Model()->Neighbours(0).rest[0], rest * 0.5f);
    GoalNetEntity::ForgetTuning();
}

}  // namespace goal_net_entity_test

namespace goal_net_entity_test {

// A "GOAL_NET" element of the scene: its support strings (the net's end
// first) and its ground file's path. Each net takes the strings at its end:
// the knot at a string's net end is tethered to its frame end, so that
// pulled away it comes back to the tightened length (0.5 of the string's
// without a tuning document). An eleventh string stops the load.
TEST_F(GoalNetEntityTest, TheScenesElementHangsItsSupportStrings) {
    ASSERT_EQ(nets.size(), 2u);
    test::TestHeapBlocks memory;
    std::vector<std::unique_ptr<XmlFile>> docs;
    const std::string west = "<STRING x1=\"-5450\" y1=\"244\" z1=\"-366\" x2=\"-5490\" y2=\"264\" z2=\"-380\"/>";
    const XmlNode* element = test::ParseInline(
        memory, docs,
        "<GOAL_NET><LABEL>Nets</LABEL>" + west +
            "<STRING x1=\"-5450\" y1=\"244\" z1=\"366\" x2=\"-5490\" y2=\"264\" z2=\"380\"/>"
            "<STRING x1=\"5450\" y1=\"0\" z1=\"366\" x2=\"5500\" y2=\"0\" z2=\"366\"/>"
            "<GOAL_NET_GND_FILE>nets.gnd</GOAL_NET_GND_FILE><PATH>stadiums/sample</PATH></GOAL_NET>");
    std::vector<GoalNetEntity::SupportString> strings;
    std::string ground;
    GoalNetEntity::ReadElement(element, "Entity.xml", &strings, &ground);
    ASSERT_EQ(strings.size(), 3u);
    EXPECT_EQ(ground, "stadiums/sample/nets.gnd");
    EXPECT_FLOAT_EQ(strings[2].frame.x, 5500.0f);
    for (const auto& net : nets) net->HangStrings(strings, "Entity.xml");
    const bool westFirst = nets[0]->Model()->Reference().x < 0.0f;
    GoalNetEntity& w = *nets[westFirst ? 0 : 1];
    EXPECT_EQ(w.Strings().size(), 2u);
    EXPECT_EQ(w.Model()->TetherCount(), 2);
    EXPECT_EQ(nets[westFirst ? 1 : 0]->Model()->TetherCount(), 1);
    // The knot at the first string's net end, pulled 3 m away.
    GoalNetModel& model = *w.Model();
    const GoalNetEntity::SupportString& s = strings[0];
    int32_t knot = -1;
    for (uint32_t n = 0; n < model.NodeCount(); ++n)
        if ((model.Rest(uint16_t(n)) - s.net).Length() < 1.0f) knot = int32_t(n);
    ASSERT_GE(knot, 0);
    model.PlaceNode(uint16_t(knot), s.frame + Vector3(-300.0f, 0.0f, 0.0f));
    model.ApplyTethers();
    EXPECT_NEAR((model.Current(uint16_t(knot)) - s.frame).Length(), 0.5f * (s.frame - s.net).Length(), 0.01f);
    // Eleven strings.
    std::string eleven = "<GOAL_NET><LABEL>Nets</LABEL>";
    for (int i = 0; i < 11; ++i) eleven += west;
    const XmlNode* tooMany = test::ParseInline(memory, docs, eleven + "</GOAL_NET>");
    EXPECT_DEATH(GoalNetEntity::ReadElement(tooMany, "Entity.xml", &strings, &ground),
                 "Entity.xml: GOAL_NET Nets: more than 10 support strings");
}

}  // namespace goal_net_entity_test
