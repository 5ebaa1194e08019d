// Match shots from cameras a test places: the game started on the sample
// disc with every frame drawn by our graphics chip, played into live play,
// then one frame drawn from each still camera and read back from the chip.
// Each picture is kept as a PNG ($TMPDIR/football-match-shots/NAME.png) for
// a person to look at. The game runs in a child process of its own, which
// prints what it found and exits with the count of shots that failed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "ai/framework/AiGame.h"
#include "app/InGameComponents.h"
#include "app/InGameProgram.h"
#include "app/ProgramManager.h"
#include "bench/MatchGame.h"
#include "camera/CutsceneManager.h"
#include "camera/GameCamera.h"
#include "platform/Png.h"
#include "scene/GoalNetEntity.h"
#include "scene/HeldModelEntity.h"
#include "scene/LinesmanFlags.h"
#include "scene/stadium/DynamicPitchSkidManager.h"
#include "scene/stadium/SkidDecalEntity.h"
#include "scene/stadium/StadiumScreenEntity.h"
#include "tests/common/CompiledDocument.h"
#include "tests/common/GsCompare.h"

namespace match_shots_test {

constexpr int kMaxPassesToPlay = 3000;
constexpr uint32_t kWidth = 640, kHeight = 448;

bool InLivePlay() {
    const Ai::Game* game = Ai::Game::m_pInstance;
    return game != nullptr && game->GetStateId() == Ai::CLASS_GSNORMALPLAY &&
           CutsceneManager::Instance().GetState() == CutsceneManager::kIdle;
}

struct Picture {
    platform::RgbaImage image;
    int Count(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1,
              const std::function<bool(int, int, int)>& kind) const {
        int n = 0;
        for (uint32_t y = y0; y < y1 && y < image.height; ++y)
            for (uint32_t x = x0; x < x1 && x < image.width; ++x) {
                const uint8_t* p = &image.pixels[(size_t(y) * image.width + x) * 4];
                n += kind(p[0], p[1], p[2]) ? 1 : 0;
            }
        return n;
    }
    int Green(uint32_t x, uint32_t y) const { return image.pixels[(size_t(y) * image.width + x) * 4 + 1]; }
};

int gFailures = 0;

void Check(bool ok, const char* what, int value) {
    std::fprintf(stderr, "shots: %s: %d%s\n", what, value, ok ? "" : " FAILED");
    gFailures += ok ? 0 : 1;
}

// A still camera at `from` looking at `to` (metres) through the broadcast
// lens; in the match's camera list, named "test shot".
GameCamera* Aim(const Vector3& from, const Vector3& to) {
    const Vector3 d = to - from;
    const float yaw = std::atan2(-d.x, -d.z) * 57.29578f;
    const float pitch = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * 57.29578f;
    char xml[512];
    std::snprintf(xml, sizeof xml,
                  "<Camera><Dynamics><FixedPos><Pos><X>%g</X><Y>%g</Y><Z>%g</Z></Pos></FixedPos>"
                  "<FixedPan><Ang><X>%g</X><Y>%g</Y><Z>0</Z></Ang></FixedPan>"
                  "<FixedFocal><FocalLength>3.5</FocalLength></FixedFocal></Dynamics></Camera>",
                  from.x * 100.0f, from.y * 100.0f, from.z * 100.0f, pitch, yaw);
    test::Document doc(xml);
    return CameraManager::ms_pInstance->CreateCamera(*doc.Root(), "test shot");
}

// The next frame drawn from the camera, read from the match's main area.
Picture Shoot(GameCamera* camera, const char* name) {
    CameraManager::ms_pInstance->ShowCutsceneCamera(camera);
    FramePass();
    if (GameCamera::GetCurrent() != camera) std::fprintf(stderr, "shots: %s: the director took the picture\n", name);
    Picture picture{test::ReadChipFrame(platform::Gs(), 0, 0, 0, kWidth, kHeight)};
    // The frame's alpha is the chip's, not the television's: shown opaque.
    for (size_t i = 3; i < picture.image.pixels.size(); i += 4) picture.image.pixels[i] = 255;
    const char* tmp = std::getenv("TMPDIR");
    const std::string dir = std::string(tmp != nullptr ? tmp : "/tmp") + "/football-match-shots";
    ::mkdir(dir.c_str(), 0755);
    std::string error;
    if (!platform::WritePngRgba((dir + "/" + name + ".png").c_str(), picture.image.pixels.data(), picture.image.width,
                                picture.image.height, &error))
        std::fprintf(stderr, "shots: %s\n", error.c_str());
    return picture;
}

// The big screen over the far stand from the pitch: the match information
// with the score 3-1, each digit's white in its score panel and the names'
// yellow along its top.
void TheScreenShowsTheScore() {
    StadiumScreenEntity* screen = StadiumScreenEntity::Instance();
    if (screen == nullptr) return Check(false, "no stadium screen", 0);
    const uint32_t record[8] = {StadiumScreenEntity::SCREEN_CONTENT_MATCH, StadiumScreenEntity::SCREEN_CONTENT_NONE,
                                0, 0, 12, 34, 3, 1};
    screen->PlaybackState(nullptr, record, 1.0f, 0.0f);
    const Picture shot =
        Shoot(Aim(Vector3(30.0f, 14.0f, 20.0f, 1.0f), Vector3(30.0f, 16.0f, 41.45f, 1.0f)), "screen_score");
    const int white =
        shot.Count(0, 0, kWidth, kHeight, [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; });
    Check(white > 400, "screen: white digit pixels", white);
    const auto yellow = [](int r, int g, int b) { return r > 160 && g > 160 && b < 90; };
    Check(shot.Count(0, 0, kWidth, kHeight, yellow) > 200, "screen: yellow name pixels",
          shot.Count(0, 0, kWidth, kHeight, yellow));
}

// Each linesman's flag in his hand, from the pitch side 4 m off: the
// middle of the picture changes where the flag was when the flag is moved
// far out of his hand, much more than it changes from one frame to the
// next without it.
int Changed(const Picture& a, const Picture& b) {
    int n = 0;
    for (uint32_t y = kHeight / 2 - 120; y < kHeight / 2 + 120; ++y)
        for (uint32_t x = kWidth / 2 - 120; x < kWidth / 2 + 120; ++x) {
            const size_t i = (size_t(y) * kWidth + x) * 4;
            int d = 0;
            for (int k = 0; k < 3; ++k) d += std::abs(int(a.image.pixels[i + k]) - int(b.image.pixels[i + k]));
            n += d > 60 ? 1 : 0;
        }
    return n;
}

void TheLinesmenHoldTheirFlags() {
    InGameProgram* match = gProgramManager.GetInGameProgram();
    LinesmanFlags* flags = match != nullptr ? match->GetLinesmanFlags() : nullptr;
    if (flags == nullptr) return Check(false, "no linesmen's flags", 0);
    for (int i = 0; i < LinesmanFlags::kFlags; ++i) {
        HeldModelEntity* flag = flags->Flag(i);
        if (flag == nullptr || !flags->IsShown(i)) {
            Check(false, "a linesman's flag is not shown", i);
            continue;
        }
        const Matrix44& place = flag->GetClothTransform();
        const Vector3 at(place.m[3][0], place.m[3][1], place.m[3][2], 1.0f);
        GameCamera* camera = Aim(at + Vector3(1.0f, 0.5f, at.z > 0.0f ? -4.0f : 4.0f, 0.0f), at);
        const Picture held = Shoot(camera, i == 0 ? "linesman_flag_0" : "linesman_flag_1");
        Matrix44 away;
        away.m[3][1] = -100.0f;
        for (int hand = 0; hand < 2; ++hand) {
            flag->SetHandOffset(hand, away, false);
            flag->SetHandOffset(hand, away, true);
        }
        const Picture gone = Shoot(camera, i == 0 ? "linesman_no_flag_0" : "linesman_no_flag_1");
        const Picture still = Shoot(camera, i == 0 ? "linesman_no_flag_0b" : "linesman_no_flag_1b");
        const int flagPixels = Changed(held, gone) - Changed(gone, still);
        Check(flagPixels > 80, i == 0 ? "linesman 0: flag pixels" : "linesman 1: flag pixels", flagPixels);
    }
}

// A shot that goes in: the ball crosses the west goal's mouth and drives
// into its back; the next frame, from the penalty area, the net stands out
// of its rest shape: many of its pixels change against the net at rest.
void TheNetBulgesAfterAGoal() {
    GameCamera* camera = Aim(Vector3(-44.0f, 2.5f, 7.0f, 1.0f), Vector3(-53.5f, 1.2f, 0.0f, 1.0f));
    const Picture rest = Shoot(camera, "net_at_rest");
    for (int i = 0; i <= 20; ++i)
        GoalNetEntity::FeedAllNets(Vector3(-50.0f - 0.25f * float(i), 1.0f, 0.4f, 1.0f), 50.0f);
    const GoalNetEntity* hit = nullptr;
    for (int n = 0; n < GoalNetEntity::GetNetCount(); ++n)
        if (GoalNetEntity::NetAt(n)->WasHit()) hit = GoalNetEntity::NetAt(n);
    Check(hit != nullptr, "net: hit", hit != nullptr ? hit->Contacts() : 0);
    const Picture bulged = Shoot(camera, "net_bulging");
    int moved = 0;
    for (size_t i = 0; i + 3 < rest.image.pixels.size(); i += 4) {
        int d = 0;
        for (int k = 0; k < 3; ++k) d += std::abs(int(rest.image.pixels[i + k]) - int(bulged.image.pixels[i + k]));
        moved += d > 60 ? 1 : 0;
    }
    Check(moved > 300, "net: pixels moved", moved);
}

// A skid mark laid on the turf 10 m from the middle towards the far touch
// line, from 4 m above: its strip darkens the grass in the middle of the
// picture against the same view before it.
void ASkidMarkLiesOnThePitch() {
    if (DynamicPitchSkidManager::m_instance == nullptr) return Check(false, "no skid marks", 0);
    GameCamera* camera = Aim(Vector3(1.5f, 4.0f, 14.0f, 1.0f), Vector3(1.5f, 0.0f, 10.0f, 1.0f));
    const Picture before = Shoot(camera, "skid_before");
    SkidDecalEntity& decal = DynamicPitchSkidManager::m_instance->Decal();
    const int16_t slot = decal.NextSlot();
    decal.SetStart(slot, Vector3(0.0f, 0.0f, 1000.0f, 1.0f));
    decal.ExtendStrip(slot, Vector3(300.0f, 0.0f, 1000.0f, 1.0f), DynamicPitchSkidManager::kStartWidth);
    decal.EndStrip();
    const Picture after = Shoot(camera, "skid_mark");
    int darker = 0;
    for (uint32_t y = kHeight / 2 - 60; y < kHeight / 2 + 60; ++y)
        for (uint32_t x = kWidth / 2 - 200; x < kWidth / 2 + 200; ++x)
            darker += after.Green(x, y) + 12 < before.Green(x, y) ? 1 : 0;
    Check(darker > 2000, "skid: darker pixels", darker);
}

[[noreturn]] void ShootTheMatch() {
    if (!bench::StartMatchGame("short", true)) {
        std::fprintf(stderr, "the match did not start\n");
        std::_Exit(100);
    }
    for (int i = 0; i < kMaxPassesToPlay && bench::MatchRunning() && !InLivePlay(); ++i) FramePass();
    if (!InLivePlay()) {
        std::fprintf(stderr, "no live play within %d frame-loop passes\n", kMaxPassesToPlay);
        std::_Exit(101);
    }
    TheScreenShowsTheScore();
    TheLinesmenHoldTheirFlags();
    TheNetBulgesAfterAGoal();
    ASkidMarkLiesOnThePitch();
    std::fprintf(stderr, "shots: %d failed\n", gFailures);
    std::fflush(nullptr);
    std::_Exit(gFailures);
}

// The screen's score, the linesmen's flags, a net bulging after a goal and
// a skid mark, each in a match frame drawn by our chip.
TEST(EndToEnd, MatchShotsShowTheScreenFlagsNetAndSkidMark) {
    EXPECT_EXIT(ShootTheMatch(), ::testing::ExitedWithCode(0), "shots: 0 failed");
}

}  // namespace match_shots_test
