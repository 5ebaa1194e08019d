#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ByteOrder.h"
#include "render/MeshData.h"
#include "scene/GoalNetEntity.h"
#include "scene/GoalNetModel.h"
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
    if (!west.RestSaved()) {
        EXPECT_EQ(std::memcmp(original.data(), packets, bytes), 0);
    }
}

}  // namespace goal_net_entity_test
