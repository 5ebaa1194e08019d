/*
 * Checks the 3D players shown in menus and the soft bitmaps that put them on screen, partly by the
 * state of the objects and partly by what their drawing sends to the graphics chip. The fixtures
 * mount the sample disc and set up drawing, and a player also needs the animation layer and the
 * rendered textures before it is made. The drawing tests record a draw list, close it and send it
 * into a logging sink, then compare the blend settings and vertices logged there. Heaps, textures,
 * the sink and the display size are global, so each test leaves them released or set for the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "anim/layer/AnimatedSkeleton.h"
#include "anim/layer/AnimationLayer.h"
#include "anim/layer/FrameCard.h"
#include "anim/layer/PoseProgram.h"
#include "anim/layer/SkeletonHierarchy.h"
#include "camera/camera/CameraGraphics.h"
#include "core/FileSystem.h"
#include "core/FrameHeaps.h"
#include "core/MemPool.h"
#include "core/VuProgramManager.h"
#include "gfx/RenderedTexture.h"
#include "gfx/TexManager.h"
#include "menu/graphics/BitMapStore.h"
#include "menu/graphics/MenuPlayer.h"
#include "menu/graphics/MenuSoftBitmap.h"
#include "platform/ByteOrder.h"
#include "platform/Dma.h"
#include "platform/DmaSink.h"
#include "render/DrawList.h"
#include "render/FrameBuffer.h"
#include "render/ViewPort.h"
#include "tests/common/SampleDisc.h"
#include "tests/common/ViewSetUp.h"

namespace menu_player_test {

// The front end as far as its 3D players need it: the disc, the chip and
// texture manager, the animation layer and the two player targets.
class MenuPlayerTest : public ::testing::Test {
protected:
    // The disc comes first, as later steps and the tests read files from it, and the rendered
    // textures come last, once drawing is ready for them.
    void SetUp() override {
        test::SampleDisc::Mount();
        test::InitDrawingTest();
        MenuGraphic::ms_displayWidth = 640;
        MenuGraphic::ms_displayHeight = 512;
        InitAnimationLayer(0.02f);
        // The first program slot is global. Its old content is kept so that TearDown can put it
        // back after the skeleton's program has stood in for it.
        m_poseProgram = gVu0SinglePrograms[0];
        gVu0SinglePrograms[0] = SkeletonVuProgram();
        MenuPlayer::CreateRenderedTextures();
    }
    void TearDown() override {
        // Requests still under way are finished before anything is released, so that no load
        // completes into memory that is gone. The heaps go last, after everything that may have
        // been allocated from them.
        FileSystem::WaitForRequests();
        MenuPlayer::ReleaseAnimationPack();
        TexManager::RemoveAllTextures();
        MenuPlayer::DeleteRenderedTextures();
        HardSkinnedManager::RemoveResources(FileSystem::LOAD_TYPE_0);
        ReleaseAllHierarchies();
        ShutdownAnimationLayer();
        gVu0SinglePrograms[0] = m_poseProgram;
        platform::SetDmaSink(nullptr);
        THeap::Free();
        FreePHeap();
    }
    VuMicroProgram* m_poseProgram = nullptr;
    // Each caller owns its player, and destroying it is what frees the target it took.
    static std::unique_ptr<MenuPlayer> Make(bool fixedCamera = false) {
        return std::make_unique<MenuPlayer>(NDCPoint{0.1f, 0.1f, 0.5f, 1.0f}, 0.4f, 0.5f, nullptr, nullptr,
                                            fixedCamera);
    }
};

TEST_F(MenuPlayerTest, PlayersTakeTheFreeTargetAndAThirdStopsNamingTheScreen) {
    auto first = Make();
    auto second = Make();
    // A player takes the lowest free target, so the numbers follow the order in which they are
    // made.
    EXPECT_EQ(first->Slot(), 0);
    EXPECT_EQ(second->Slot(), 1);
    // Each shows its own target's texture.
    EXPECT_EQ(MenuPlayer::GetRenderedTexture(0)->Name(), "menuplayer1");
    // Slots count from 0 but texture names from 1, so slot 0 shows "menuplayer1". The texture's
    // own name has no extension, while the lookup by file name does.
    EXPECT_EQ(first->Display().m_texId, TexManager::GetTexId("menuplayer1.pim"));
    EXPECT_EQ(second->Display().m_texId, TexManager::GetTexId("menuplayer2.pim"));
    EXPECT_NE(first->Display().m_texId, second->Display().m_texId);
    EXPECT_STREQ(second->Display().BitmapLabel(), "menu_player_dummy2pim");
    // The death test makes the third player in a child process, so the slots of this process stay
    // as they were. The expected message is a regular expression, hence the escaped brackets.
    EXPECT_DEATH(Make(), "Menu player: a third player while two are shown, on the screen \"\\(no screen\\)\"");
    // The first one's target is free again for the next.
    first.reset();
    // The second player still holds target 1 here, so the next one can only get 0.
    EXPECT_FALSE(MenuPlayer::SlotInUse(0));
    auto third = Make();
    EXPECT_EQ(third->Slot(), 0);
}

TEST_F(MenuPlayerTest, AnAnimationMissingFromThePackLeavesNeitherAnimationNorCard) {
    auto player = Make();
    ASSERT_TRUE(player->SetUsingAnimation(MenuPlayer::kPose));
    ASSERT_NE(player->Card(), nullptr);
    // The skeleton points at the player's own card, so the two must change together. The end of
    // this test checks the same for null.
    EXPECT_EQ(player->Skeleton()->card, player->Card());
    // A frame advances the card by one frame time.
    const float before = player->Card()->GetTime();
    player->UpdateModel();
    EXPECT_FLOAT_EQ(player->Card()->GetTime() - before, g_fAnimFrameTimeMs);

    // A pack without the menus' animations (the match's clips).
    MenuPlayer::ReleaseAnimationPack();
    // The new pack loads without trouble but has no idle animation, so the failure below comes
    // from the search in the pack and not from a missing file.
    ASSERT_TRUE(MenuPlayer::LoadAnimationPack("animation/anim-pack.taf"));
    // A failed change must also drop the pose that was set before, because its data belonged to
    // the pack that has been released.
    EXPECT_FALSE(player->SetUsingAnimation(MenuPlayer::kIdle));
    EXPECT_FALSE(player->HasAnimation());
    EXPECT_EQ(player->Card(), nullptr);
    EXPECT_EQ(player->Skeleton()->card, nullptr);
    player->UpdateModel();  // nothing to advance
    EXPECT_EQ(player->Skeleton()->card, nullptr);
}

TEST_F(MenuPlayerTest, TurnsStayWithinAWholeTurnAndEaseTheShortWay) {
    struct Case {
        float start, add, result;
    };
    // 350 and 20 make 370, which comes back as 10, and the same holds below zero. A sum of exactly
    // 360 is left alone, and -20 keeps its sign instead of becoming 340. 700 and 60 make 760, two
    // whole turns over 40.
    for (const Case& c : {Case{350, 20, 10}, Case{-350, -20, -10}, Case{340, 20, 360}, Case{10, -30, -20},
                          Case{700, 60, 40}}) {
        auto player = Make();
        player->RotateModel(Vector3(0, c.start, 0));
        player->RotateModel(Vector3(0, c.add, 0));
        EXPECT_FLOAT_EQ(player->m_rotation.y, c.result) << c.start << " + " << c.add;
    }

    // From 10 towards 350: 20 degrees the short way, never past it.
    auto player = Make();
    player->RotateModel(Vector3(0, 10, 0));
    // The target is written straight into the field, so the settled mark has to be cleared by hand
    // before the easing will run.
    player->m_targetRotation.y = 350.0f;
    player->ClearSettled();
    float last = player->m_rotation.y;
    for (int frame = 0; frame < 200; ++frame) {
        player->EaseCamera();
        // The angle may only fall or stay, so a turn the long way up through 180 fails on its
        // first frame, and so does a swing back.
        EXPECT_LE(player->m_rotation.y, last);
        last = player->m_rotation.y;
    }
    // The angle ends at -10 and not at 350: the same direction, one whole turn lower, reached
    // without a jump in the number.
    EXPECT_NEAR(player->m_rotation.y, -10.0f, 1e-3f);
    EXPECT_TRUE(player->IsSettled());
}

TEST_F(MenuPlayerTest, TheCameraEasesASixthAFrameUnlessFixed) {
    auto moving = Make(false);
    auto fixed = Make(true);
    // Both players get the same targets, so the fixed flag is the only difference between them.
    for (MenuPlayer* p : {moving.get(), fixed.get()}) {
        p->m_focalTarget = MenuPlayer::m_ZoomFocalTo[1];
        p->m_cameraPosTarget = MenuPlayer::m_ZoomPosTo[1];
        p->EaseCamera();
    }
    // One step covers a sixth of the way: 14.5 / 6 brings the focal length from 3.5 to about 5.92,
    // and the height goes from 0 to 10.5. The zoom factor is the starting length over the present
    // one, here about 0.59.
    EXPECT_FLOAT_EQ(moving->Camera().FocalLength(), 3.5f + (18.0f - 3.5f) / 6.0f);
    EXPECT_FLOAT_EQ(moving->Camera().GetPosition().y, 63.0f / 6.0f);
    EXPECT_FLOAT_EQ(moving->Camera().ZoomFactor(), 3.5f / moving->Camera().FocalLength());
    EXPECT_FLOAT_EQ(fixed->Camera().FocalLength(), 3.5f);
    EXPECT_FLOAT_EQ(fixed->Camera().GetPosition().y, 0.0f);
    // Within a thousandth the focal length jumps to its target.
    for (int frame = 0; frame < 60; ++frame) moving->EaseCamera();
    // Easing alone would only come near 18, so the exact comparison shows the jump. The gap of
    // 14.5 loses a sixth each frame and falls below 0.001 after 53 steps, and 61 have been made by
    // now.
    EXPECT_EQ(moving->Camera().FocalLength(), 18.0f);
}

TEST_F(MenuPlayerTest, NothingIsDrawnWhileFilesArePending) {
    int size = 0;
    void* body = LoadFile_func(nullptr, "characters/PLAYER_BODY.hsm2", &size);
    ASSERT_NE(body, nullptr);
    // The mesh is built beforehand under the name the player will ask for, so the one file still
    // pending in this test is the one requested on purpose below.
    HardSkinnedManager::ConstructMesh(body, "PLAYER_BODY", size, true);
    auto player = Make();
    EXPECT_TRUE(player->IsInitialised());  // no meshes: ready at once
    player->AddHardMesh("characters/PLAYER_BODY.hsm2");
    // Adding a mesh takes the ready state away even though the mesh is in memory already. The
    // player gets it back in UpdateModel, once no file is pending.
    EXPECT_FALSE(player->IsInitialised());
    void* buffer = MallocAligned(64, 1 << 16);
    // Which file is read does not matter to the player: any request in the queue holds it back.
    // The buffer has to live until WaitForRequests has returned, which is why it is freed only
    // near the end.
    ASSERT_EQ(FileSystem::ReadAsync("animation/PLAYER01_SKEL.hir", buffer, [](void*, const char*, int) {}), 1);
    ASSERT_GT(FileSystem::RequestCount(), 0);
    RenderedTexture& target = *MenuPlayer::GetRenderedTexture(player->Slot());
    DrawList list;
    list.OpenOnPacketHeap();
    // The flag is cleared by hand so that the test can see whether Render gets as far as setting
    // it.
    MenuGraphic::mModelTexturesLoaded = false;
    for (int frame = 0; frame < 3; ++frame) {
        player->UpdateModel();
        const uint8_t* cursor = list.m_cursor;
        MenuPlayer::Render(player.get(), target, list, 0);
        // An unmoved cursor means that not a single word was written to the list, which is
        // stricter than finding nothing on the screen.
        EXPECT_EQ(list.m_cursor, cursor);
    }
    EXPECT_FALSE(player->IsInitialised());
    EXPECT_FALSE(player->HardModel()->initialised);
    EXPECT_FALSE(MenuGraphic::mModelTexturesLoaded);
    FileSystem::WaitForRequests();
    // Finishing the requests is not enough by itself: the player notices it in its next update, so
    // Render would still be too early before this call.
    player->UpdateModel();
    EXPECT_TRUE(player->IsInitialised());
    EXPECT_TRUE(player->HardModel()->initialised);
    MenuPlayer::Render(player.get(), target, list, 0);
    EXPECT_TRUE(MenuGraphic::mModelTexturesLoaded);
    list.Close();
    Free(buffer);
    // The player is destroyed before the mesh is removed, because its model still uses that mesh.
    player.reset();
    HardSkinnedManager::RemoveMesh("PLAYER_BODY");
}

// What the chip is told of a soft bitmap: the first alpha-blending register
// and the first vertex of each primitive, in sixteenths of a pixel.
class BlendLog : public platform::DmaSink {
public:
    void GifTag(int, const platform::GifTagInfo& tag) override {
        // A tag may carry the primitive setting itself, which starts a new primitive. Its entry
        // stays empty until the first vertex comes.
        if (tag.pre) starts.emplace_back();
    }
    void GifData(int, const platform::GifTagInfo& tag, uint32_t offset, const uint8_t* data, uint32_t bytes) override {
        if (tag.format == platform::kGifReglist) {
            for (uint32_t at = 0; at + 8 <= bytes; at += 8) {
                // In this format each register takes 8 bytes, and the tag's register list repeats
                // every nreg values. The offset counts from the start of the tag's data, so a
                // piece that begins at byte 24 under two registers goes on with the second one.
                const uint8_t reg = tag.Reg(((offset + at) / 8) % tag.nreg);
                const uint64_t v = platform::ReadU64LE(data + at);
                if (reg == 0x0) starts.emplace_back();
                // Registers 0x5 and 0xD both hold a vertex, with x in the low 16 bits and y in the
                // next 16. The check for an empty entry keeps the first vertex and passes over the
                // others.
                if ((reg == 0x5 || reg == 0xD) && !starts.empty() && starts.back().empty())
                    starts.back() = {int(v & 0xFFFF), int((v >> 16) & 0xFFFF)};
            }
            return;
        }
        // Picture data names no registers, so there is nothing in it to log.
        if (tag.format != platform::kGifPacked) return;
        for (uint32_t at = 0; at + 16 <= bytes; at += 16) {
            const uint8_t reg = tag.Reg(((offset + at) / 16) % tag.nreg);
            const uint64_t lo = platform::ReadU64LE(data + at), hi = platform::ReadU64LE(data + at + 8);
            // Register 0xE stands for "address and data": the low half is the value and the low
            // byte of the high half says which register it goes to.
            if (reg == 0xE && (hi & 0xFF) == MenuSoftBitmap::kAlpha1Register) alpha.push_back(lo);
            if (reg == 0xE && (hi & 0xFF) == 0x00) starts.emplace_back();
            const bool xyz = reg == 0x5 || reg == 0xD || (reg == 0xE && ((hi & 0xFF) == 0x05 || (hi & 0xFF) == 0x0D));
            // The same vertex is laid out in two ways. Written through 0xE it has y at bit 16, as
            // in the register itself, while a packed vertex has y at bit 32.
            if (xyz && !starts.empty() && starts.back().empty())
                starts.back() = reg == 0xE ? std::vector<int>{int(lo & 0xFFFF), int((lo >> 16) & 0xFFFF)}
                                           : std::vector<int>{int(lo & 0xFFFF), int((lo >> 32) & 0xFFFF)};
        }
    }
    std::vector<uint64_t> alpha;
    // One entry for each primitive begun, holding x and y of its first vertex, or nothing if no
    // vertex followed.
    std::vector<std::vector<int>> starts;
};

// What the chip is told of a list's drawing.
BlendLog Send(DrawList& list) {
    const DmaList chain = list.Close();
    BlendLog log;
    platform::SetDmaSink(&log);
    SendRenderLists(chain, nullptr, true);
    platform::SetDmaSink(nullptr);
    return log;
}

class MenuSoftBitmapTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A player's picture needs the disc's skeleton and menu animations.
        test::SampleDisc::Mount();
        test::InitDrawingTest();
        MenuGraphic::ms_displayWidth = 640;
        MenuGraphic::ms_displayHeight = 512;
        // One pixel of a screen 512 lines high, to agree with the display height set above.
        MenuGraphic::pixelY = 1.0f / 512.0f;
    }
    void TearDown() override {
        platform::SetDmaSink(nullptr);
        THeap::Free();
        FreePHeap();
    }
    // One draw of a 64 x 64 pixel picture at (128, 128) under a parent of
    // the alpha given.
    BlendLog Draw(uint8_t alpha, int32_t across, int32_t down) {
        MenuRect parent(0.0f, 0.0f);
        parent.m_colour = RGBA32{255, 255, 255, alpha};
        MenuSoftBitmap picture;
        picture.SetParent(&parent);
        // On the 640 x 512 screen 0.2 and 0.25 both come to pixel 128, and the corner at 0.1 and
        // 0.125 lies 64 pixels before it each way. CalcWH works from these values, so it follows
        // them.
        picture.SetXYZ(0.2f, 0.25f, 0.5f);
        picture.m_corner1 = {0.1f, 0.125f, 0.5f, 1.0f};
        picture.CalcWH();
        picture.m_copiesAcross = across;
        picture.m_copiesDown = down;
        BitMapStore store;
        picture.SetStore(&store);
        DrawList list;
        list.OpenOnPacketHeap();
        picture.Draw(&vp, list, nullptr);
        return Send(list);
    }
    FrameBuffer screen{0, 640, 512, platform::kPsmCt32, platform::kPsmZ24, 2, true, false};
    // The view port refers to the frame buffer above by address and covers the whole of it.
    ViewPort vp{&screen, 0, 0, 640, 512};
};

TEST_F(MenuSoftBitmapTest, CopiesAddAnEqualShareOfTheParentsAlpha) {
    struct Case {
        uint8_t alpha;
        uint64_t fix;
    };
    // Two across and two down make four copies, so each adds a quarter: 128 gives 32 and 100 gives
    // 25. 3 / 4 is cut to 0, and the four copies are still drawn.
    for (const Case& c : {Case{128, 32}, Case{100, 25}, Case{3, 0}}) {
        const BlendLog log = Draw(c.alpha, 2, 2);
        ASSERT_EQ(log.alpha.size(), 1u) << int(c.alpha);
        // The fixed alpha sits from bit 32 of the register upwards, above the bits that choose the
        // blend.
        EXPECT_EQ(log.alpha[0], MenuSoftBitmap::kAddFixBlend | c.fix << 32) << int(c.alpha);
        // The backing and four copies.
        EXPECT_EQ(log.starts.size(), 5u) << int(c.alpha);
    }
}

TEST_F(MenuSoftBitmapTest, APlayersPictureGivesTheMenusTheirBlendingBack) {
    // This fixture has no animation layer and no player targets, so the test sets them up and
    // releases them itself. The inner braces destroy the player before that release begins.
    InitAnimationLayer(0.02f);
    MenuPlayer::CreateRenderedTextures();
    {
        MenuPlayer player(NDCPoint{0.1f, 0.1f, 0.5f, 1.0f}, 0.4f, 0.5f, nullptr, nullptr, false);
        DrawList list;
        list.OpenOnPacketHeap();
        player.Draw(&vp, list, nullptr);
        const BlendLog log = Send(list);
        ASSERT_EQ(log.alpha.size(), 2u);
        // Only the low byte, the choice of blend, is compared, as the fixed alpha above it depends
        // on the number of copies. The second write must be the menus' own blend, or whatever is
        // drawn next would go on adding.
        EXPECT_EQ(log.alpha[0] & 0xFF, MenuSoftBitmap::kAddFixBlend);
        EXPECT_EQ(log.alpha[1], MenuSoftBitmap::kMenuBlend);
    }
    MenuPlayer::ReleaseAnimationPack();
    TexManager::RemoveAllTextures();
    MenuPlayer::DeleteRenderedTextures();
    ReleaseAllHierarchies();
    ShutdownAnimationLayer();
}

TEST_F(MenuSoftBitmapTest, CopiesAreShiftedAcrossUpToAWholePixel) {
    struct Case {
        int32_t across;
        std::vector<int> shifts;  // sixteenths of a pixel, copy by copy
    };
    // The copies spread evenly over one pixel, 16 units: three stand 8 apart and two stand 16
    // apart. A single copy has nothing to spread and is not shifted.
    for (const Case& c : {Case{1, {0}}, Case{2, {0, 16}}, Case{3, {0, 8, 16}}}) {
        const BlendLog log = Draw(128, c.across, 1);
        ASSERT_EQ(log.starts.size(), c.shifts.size() + 1) << c.across;
        // The first primitive is the backing, so copies start at index 1. Shifts are measured from
        // the first copy, which leaves the picture's place on the screen out of the result.
        for (size_t i = 0; i < c.shifts.size(); ++i)
            EXPECT_EQ(log.starts[i + 1][0] - log.starts[1][0], c.shifts[i]) << c.across << " copy " << i;
    }
    // Down the picture in the same way.
    const BlendLog down = Draw(128, 1, 2);
    ASSERT_EQ(down.starts.size(), 3u);
    EXPECT_EQ(down.starts[2][1] - down.starts[1][1], 16);
    // Copies that go down must not move sideways as well.
    EXPECT_EQ(down.starts[2][0], down.starts[1][0]);
}

}  // namespace menu_player_test
