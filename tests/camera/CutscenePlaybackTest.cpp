/*
 * Plays compiled cut-scene clips through CutsceneManager, CutsceneClipPlayer and their actors, and
 * checks what reaches a recording World: cameras, props, placed characters, cards and lights.
 * Short text descriptions are compiled to part files in memory. The fixture writes them to a test
 * disc for the manager to load, while other tests hand a part document straight to a player. A
 * player is built step by step, then started, then stepped, and it has to be gone before its
 * manager is torn down and its document unloaded. The last tests check the text format itself,
 * both what it reads and what it refuses.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "camera/CutsceneManager.h"
#include "camera/cutscene/CutsceneActor.h"
#include "camera/cutscene/CutsceneClipPlayer.h"
#include "camera/cutscene/CutsceneWorld.h"
#include "camera/cutscene/FileLoadRequest.h"
#include "anim/curves/AnimCurvePlayer.h"
#include "anim/layer/AnimationLayer.h"
#include "anim/layer/FrameCard.h"
#include "anim/layer/JointTransform.h"
#include "core/MathUtil.h"
#include "core/MemPool.h"
#include "tests/common/CompiledDocument.h"
#include "tests/core/DiscFixture.h"
#include "tools/animtool/AnimSource.h"
#include "tools/mkcutscene/CutsceneText.h"
#include "tools/xmlc/XmlCompiler.h"

namespace cutscene_playback_test {

// The first streaming hook answers yes from the first call, so a load does not depend on a real
// stream coming to rest.
bool Paused() { return true; }
void Nothing() {}
const FileLoadRequest::StreamingHooks kStreams = {Paused, Nothing, Nothing};

// The scene as the tests see it: characters are tokens never looked into.
struct World : CutsceneWorld {
    // A character is the address of one of these forty bytes, and the arrays below are indexed by
    // the same number.
    char people[40] = {};
    AnimEntity* Person(int32_t i) { return reinterpret_cast<AnimEntity*>(&people[i]); }
    int32_t aiState = 9;
    int32_t side = 0;
    int32_t lodLevels = 1;
    // Mutable because Note is const in the interface and still has to keep its line.
    mutable std::vector<std::string> notes;
    std::vector<std::string> calls;
    int32_t hidden[40] = {};
    int32_t forcedLod[40] = {};
    int32_t light[40] = {};
    Vector3 lastProp{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 lastAngles{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t lodLimit = 0;
    bool flashesOn = true;
    int32_t matchHidden = 0;
    int32_t wipes = 0;

    // The inverse of Person: the distance from the first token. It holds just for pointers that
    // Person made, as any other would index outside the arrays.
    int32_t Index(AnimEntity* e) const { return int32_t(reinterpret_cast<char*>(e) - &people[0]); }
    bool HasAi() const override { return true; }
    int32_t AiStateId() const override { return aiState; }
    int32_t TeamSide(int32_t) const override { return side; }
    // Roles use tokens 0 to 29 and officials start at 30, so role 0 is Person(0) and official 0 is
    // Person(30).
    AnimEntity* SelectCutsceneActorEntity(int32_t role) override { return Person(role % 30); }
    AnimEntity* OfficialEntity(int32_t index) override { return Person(30 + index); }
    // A type shares its token with the role of the same number, so a token alone does not tell
    // which of the two calls cast it.
    AnimEntity* GetCutsceneEntity(int32_t type) override { return Person(type % 40); }
    void SetCharacterHidden(AnimEntity* e, bool h) override { hidden[Index(e)] = h; }
    void SetCharacterLight(AnimEntity* e, int32_t type) override { light[Index(e)] = type; }
    void ForceCharacterLod(AnimEntity* e, int32_t level) override { forcedLod[Index(e)] = level; }
    int32_t CharacterLodLevels(AnimEntity*) const override { return lodLevels; }
    // Counts up on hide and down on show, so 0 at the end means that the calls came in pairs.
    void HideMatchCharacters(bool hide) override { matchHidden += hide ? 1 : -1; }
    GameCamera* CreateCamera(const XmlNode&, const char* tag) override {
        // Logged before the early return, so the tag can be checked even in tests that make no
        // camera.
        calls.push_back(std::string("camera ") + tag);
        if (!makeCameras) return nullptr;
        // The offset in cameraSlots is the camera's number, which RemoveCamera logs. The fifth
        // camera would get slot 0 again.
        return reinterpret_cast<GameCamera*>(&cameraSlots[madeCameras++ % 4]);
    }
    void RemoveCamerasNamed(const char* tag) override { calls.push_back(std::string("remove ") + tag); }
    void RemoveCamera(GameCamera* camera) override {
        calls.push_back("remove camera " + std::to_string(reinterpret_cast<char*>(camera) - &cameraSlots[0]));
    }
    bool makeCameras = false;
    int32_t madeCameras = 0;
    char cameraSlots[4] = {};
    void MoveProp(int32_t, const Vector3& p, const Vector3& a) override {
        lastProp = p;
        lastAngles = a;
    }
    void SetLodTypeLimit(int32_t type, int32_t limit) override {
        if (type == 0) lodLimit = limit;
    }
    void SetCameraFlashesOn(bool on) override { flashesOn = on; }
    // The last place, heading and card an actor gave each character.
    Vector3 placed[40] = {};
    float heading[40] = {};
    IAL0_FrameCard* card[40] = {};
    int32_t released[40] = {};
    void PlaceCharacter(AnimEntity* e, const Vector3& p, float h, IAL0_FrameCard* c) override {
        placed[Index(e)] = p;
        heading[Index(e)] = h;
        card[Index(e)] = c;
    }
    void ReleaseCharacter(AnimEntity* e, const IAL0_FrameCard* c) override {
        // Counts a release just when it names the card last placed on that character, so letting
        // go of an older card leaves the count as it is.
        if (c == card[Index(e)]) ++released[Index(e)];
    }
    void StartWipeBack(int32_t) override { ++wipes; }
    void Note(const char* line) const override { notes.push_back(line); }
};

// A clip description's parts at 50 frames a second, compiled.
std::vector<std::vector<uint8_t>> Parts(const std::string& description) {
    mkcutscene::ClipText clip;
    std::string error;
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void and this one
    // returns the parts.
    EXPECT_TRUE(mkcutscene::Parse(description, clip, error)) << error;
    std::vector<std::vector<uint8_t>> out;
    for (size_t i = 0; i < clip.parts.size(); ++i) {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(xmlc::CompileText(mkcutscene::PartXml(clip, i, 50), "part.xml", ".", bytes, error)) << error;
        out.push_back(bytes);
    }
    return out;
}

// At 50 frames a second the parts last 5, 3 and 2 frames. The captain is in the first two, so he
// has to carry over, and the last part has no actor at all.
const char* kThreeParts =
    "clip three 1\n"
    "part Normal 0.1\ncamera 0 0 100 500\nlook 0 0 100 0\nactor \"CAPTAIN A\" none\nactor \"MANAGER B\" none\n"
    "part Crowd 0.06\ncamera 0 0 100 500\nlook 0 0 100 0\nactor \"CAPTAIN A\" none\n"
    "part FlyIn 0.04\ncamera 0 0 100 500\nlook 0 0 100 0\nmaster\nevent 0 Hide\n";
// Four frames at 50 a second, with the events on frames 1 and 2. The prop line holds the time,
// then the position (100, 10, 20), then the angles (0, 30, 40) in degrees.
const char* kOne =
    "clip one 1\npart Normal 0.08\ncamera 0 0 100 500\nlook 0 0 100 0\nactor \"REFEREE\" none\n"
    "event 0.02 \"Force Mid LOD\"\nevent 0.04 \"Flash Lighting\"\n"
    "prop Bottle\nat 0 100 10 20 0 30 40\n";
// Clip one carries a zone, which lets the team's side decide whether it is mirrored. Clip three
// has none.
const char* kScenes =
    "<S><CS name='three' set='1' numsu='3'/><CS name='one' set='1' numsu='1' zone='3'/></S>";
// The tests ask for these types by number: 9 for HalfTime, 31 for Substitution and 40 for
// StretcherOff.
const char* kScripts =
    "<R><CUTSCENE type='HalfTime'><SCRIPT><SCENEGROUP><SCENE name='three' set='1'/></SCENEGROUP></SCRIPT></CUTSCENE>"
    "<CUTSCENE type='StretcherOff'><SCRIPT><SCENEGROUP><SCENE name='one' set='1'/></SCENEGROUP></SCRIPT></CUTSCENE>"
    "<CUTSCENE type='Substitution'><SCRIPT><SCENEGROUP><SCENE name='one' set='1'/></SCENEGROUP></SCRIPT></CUTSCENE>"
    "</R>";

class CutscenePlayback : public testing::Test {
protected:
    void SetUp() override {
        // The hooks are in place before the manager can start a load, and TearDown takes them away
        // after the manager is done.
        FileLoadRequest::SetStreamingHooks(&kStreams);
        std::vector<PackSourceFile> files;
        const auto three = Parts(kThreeParts);
        // The file names count parts from 1, three_1_1.pcl to three_1_3.pcl, the form the
        // catalogue builds from name, set and part.
        for (size_t i = 0; i < three.size(); ++i)
            files.push_back({"resources/cutscenes/PAL/three_1_" + std::to_string(i + 1) + ".pcl", three[i]});
        files.push_back({"resources/cutscenes/PAL/one_1_1.pcl", Parts(kOne)[0]});
        m_disc.WritePack(files);
        m_disc.Mount();
        manager.SetUp(world, scripts.Root(), scenes.Root(), "PAL", 50);
    }
    void TearDown() override {
        manager.TearDown();
        FileLoadRequest::SetStreamingHooks(nullptr);
    }
    // Updates until the state is reached (at most n frames); the frames taken.
    int32_t UpdateUntil(int32_t state, int32_t n = 200) {
        // The state is tested before the update, so a state already reached costs 0 frames.
        for (int32_t i = 0; i < n; ++i) {
            if (manager.GetState() == state) return i;
            manager.Update(0.02f);
        }
        // The last update may have reached the state after the loop's last test. A result of -1
        // means it did not come in n frames, which is why callers check for at least 0.
        return manager.GetState() == state ? n : -1;
    }

    // The manager is declared last, so it is destroyed before the documents, the world and the
    // disc it worked with.
    DiscFixture m_disc;
    World world;
    test::Document scenes{kScenes};
    test::Document scripts{kScripts};
    CutsceneManager manager;
};

TEST_F(CutscenePlayback, AThreePartClipLoadsBehindThePartThatPlays) {
    manager.Request(9);
    // The request alone loads nothing yet: the three load requests show up after the first update.
    EXPECT_EQ(manager.GetState(), CutsceneManager::kRequested);
    manager.Update(0.02f);
    EXPECT_EQ(manager.GetState(), CutsceneManager::kLoading);
    EXPECT_EQ(manager.PendingRequests(), 3);
    // Six build steps at least before the first part is ready.
    const int32_t frames = UpdateUntil(CutsceneManager::kLoaded);
    EXPECT_GE(frames, 6);
    // Loaded: the second part goes on loading in the background.
    EXPECT_EQ(manager.ClipPlayers(), 1);
    for (int i = 0; i < 12; ++i) manager.Update(0.02f);
    // Both regions are taken by parts 1 and 2: part 3 waits for a region.
    EXPECT_EQ(manager.ClipPlayers(), 2);
    EXPECT_EQ(manager.GetLoadStep(), CutsceneManager::kWaitingForRegion);
    // Parts 1 and 2 have left the queue, so 3 - 2 = 1 request remains.
    EXPECT_EQ(manager.PendingRequests(), 1);
    manager.Play();
    EXPECT_EQ(manager.GetState(), CutsceneManager::kPlaying);
    // The limit is 8 while a Normal part plays and goes up to 12 with the Crowd part further down.
    EXPECT_EQ(world.lodLimit, 8);
    EXPECT_EQ(world.matchHidden, 1);
    // Part 1's five frames, then part 2 (a crowd part) starts in the frame
    // part 1 ends, and part 3 is read into the region part 1 gave back.
    for (int i = 0; i < 6; ++i) manager.Update(0.02f);
    ASSERT_NE(manager.FrontPlayer(), nullptr);
    // Part numbers count from 0 here, so 1 is the second part, read from three_1_2.pcl.
    EXPECT_EQ(manager.FrontPlayer()->GetPartNumber(), 1);
    EXPECT_EQ(world.lodLimit, 12);
    // The same characters go on: slot 0 keeps the captain.
    EXPECT_EQ(manager.FrontPlayer()->GetActors()[0]->GetEntity(), world.Person(0));
    EXPECT_GE(UpdateUntil(CutsceneManager::kIdle), 0);
    EXPECT_EQ(manager.GetPartsPlayed(), 3);
    EXPECT_EQ(manager.GetFramesPlayed(), 5 + 3 + 2);
    EXPECT_EQ(world.matchHidden, 0);
    // One wipe for the whole clip, not one for each part.
    EXPECT_EQ(world.wipes, 1);
    EXPECT_TRUE(world.flashesOn) << "the fly-in's end switches the flashes back on";
    EXPECT_EQ(world.hidden[0], 1) << "the actors leave hidden";
    // The tag is cs_ followed by the name, set and part. The world made no camera in this test,
    // and the clip played through without one.
    EXPECT_EQ(world.calls.front(), "camera cs_three_1_1");
}

// The same part cast again is made before the part before it goes: that
// part's going takes only its own camera, not the new one of the same tag.
TEST_F(CutscenePlayback, APartGoingRemovesOnlyItsOwnCamera) {
    // From here CreateCamera hands out tokens: the first player gets slot 0 and the second slot 1.
    world.makeCameras = true;
    const test::Document part{"<PART><CAMERATAG>cs_booking</CAMERATAG><CAMERAS><CAMERA/></CAMERAS></PART>"};
    auto* first = new CutsceneClipPlayer(manager, part.Root(), "first.pcl", -1, 0, nullptr);
    auto* second = new CutsceneClipPlayer(manager, part.Root(), "second.pcl", -1, 0, nullptr);
    // Drops the two creation lines, so that the list below holds what the deletion did and nothing
    // else.
    world.calls.clear();
    delete first;
    // Removal by tag would be logged as "remove cs_booking" and would take the second player's
    // camera too. The whole list is compared, so such a call could not slip in beside the right
    // one.
    EXPECT_EQ(world.calls, std::vector<std::string>{"remove camera 0"});
    EXPECT_NE(second->GetCamera(), nullptr);
    delete second;
    EXPECT_EQ(world.calls.back(), "remove camera 1");
}

TEST_F(CutscenePlayback, AFollowUpPlaysStraightAfterAndEndWaitsForASubstitution) {
    manager.Request(9);
    manager.RequestFollowUp(40);
    manager.Update(0.02f);
    // Three parts of the half-time clip and the one part of the follow-up, queued together by a
    // single update.
    EXPECT_EQ(manager.PendingRequests(), 4);
    // Runs the loading through in one call, with no further frames needed to reach kLoaded.
    manager.FinishLoading();
    EXPECT_EQ(manager.GetState(), CutsceneManager::kLoaded);
    manager.Play();
    EXPECT_EQ(UpdateUntil(CutsceneManager::kIdle, 400) >= 0, true);
    EXPECT_EQ(manager.GetPartsPlayed(), 4);
    // A substitution's clip still loading is not cut short.
    world.aiState = 19;
    manager.Request(31);
    manager.Update(0.02f);
    EXPECT_EQ(manager.GetState(), CutsceneManager::kLoading);
    // False says that nothing was ended, and the state checked next must still be the loading one.
    EXPECT_FALSE(manager.End());
    EXPECT_EQ(manager.GetState(), CutsceneManager::kLoading);
    // Abort in state 3 drops the parts without ending.
    world.aiState = 9;
    EXPECT_GE(UpdateUntil(CutsceneManager::kFirstPartBuilt), 0);
    manager.Abort();
    EXPECT_EQ(manager.ClipPlayers(), 0);
    // Both regions have to come back, or a later request could find none and stay at
    // kWaitingForRegion.
    EXPECT_FALSE(FileLoadRequest::IsScratchRegionInUse(0));
    EXPECT_FALSE(FileLoadRequest::IsScratchRegionInUse(1));
}

TEST_F(CutscenePlayback, AZoneClipIsMirroredForTheSecondSideAndEventsReachTheActor) {
    // Both sides run on the same manager, so each round ends its cut-scene before the next
    // request.
    for (int32_t side : {0, 1}) {
        world.side = side;
        // Reset for each side, so a level forced in the first round cannot be taken for one from
        // the second.
        world.forcedLod[30] = 0;
        manager.Request(40);
        manager.FinishLoading();
        manager.Play();
        CutsceneClipPlayer* part = manager.FrontPlayer();
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->IsMirrored(), side == 1);
        manager.Update(0.02f);
        // Mirroring turns the sign of x, so the bottle at 100 is moved to -100 for side 1.
        EXPECT_FLOAT_EQ(world.lastProp.x, side == 1 ? -100.0f : 100.0f);
        // The description gives 30 degrees and the world gets radians. The turn about y changes
        // sign with the mirror.
        EXPECT_NEAR(world.lastAngles.y, (side == 1 ? -30.0f : 30.0f) * 3.14159265f / 180.0f, 1e-5f);
        EXPECT_NEAR(world.lastAngles.x, 0.0f, 1e-6f);
        // "Force Mid LOD" on a single-level entity only shows it; a flash
        // lights the referee two seconds of frames.
        world.lodLevels = 1;
        // One update has run already, so these two bring the part to frames 1 and 2, where its
        // events lie.
        for (int i = 0; i < 2; ++i) manager.Update(0.02f);
        EXPECT_EQ(world.forcedLod[30], 0);
        EXPECT_EQ(world.hidden[30], 0);
        // Two seconds at 50 frames are 100. The flash came in the update just done, so the count
        // is still full, and the next update takes the first frame off.
        EXPECT_EQ(manager.Slot(0).flashFrames, 100);
        manager.Update(0.02f);
        EXPECT_EQ(manager.Slot(0).flashFrames, 99);
        manager.End();
    }
}

TEST_F(CutscenePlayback, TheFlickerLightsAFlashedActorByTheDefaultOrAFlashSet) {
    manager.Slot(5).lightType = 3;
    int seen[4] = {};
    MathUtil::SeedIntFastRand(11);
    for (int i = 0; i < 300; ++i) {
        manager.Update(0.02f);
        // The set runs from -1, the default, to 2, and adding 1 makes it an index from 0 to 3. No
        // clip is requested here, so the set changes even while nothing plays.
        ++seen[manager.GetCurrentFlashSet() + 1];
    }
    // The default has to hold for more than half of the 300 frames, and each flash set has to turn
    // up more than 10 times. The fixed seed keeps the counts the same from run to run.
    EXPECT_GT(seen[0], 150);
    EXPECT_GT(seen[1], 10);
    EXPECT_GT(seen[2], 10);
    EXPECT_GT(seen[3], 10);
}

TEST(CutscenePart, PartsThatWouldReadPastTheirListsOrTypesAreRefused) {
    World world;
    CutsceneManager manager;
    test::Document scenes("<S/>");
    test::Document scripts("<R/>");
    // An empty catalogue is enough, because the parts are compiled here and handed straight to the
    // player.
    manager.SetUp(world, scripts.Root(), scenes.Root(), "PAL", 50);
    struct Case {
        std::string body;
        const char* why;
    };
    std::string crowd, bottles;
    // Each crowded case is one past its limit: 13 crowd people for 12, 5 bottles for four, and in
    // the table 5 paramedics for 4.
    for (int i = 0; i < 13; ++i) crowd += "<ACTOR><TYPE>CROWD A</TYPE></ACTOR>";
    for (int i = 0; i < 5; ++i) bottles += "<OBJECT><TYPE>Bottle</TYPE></OBJECT>";
    // Three frames of x, y and z need 9 numbers. The first case gives 6, enough for two frames, so
    // reading the third would run past the list.
    const Case cases[] = {
        {"<NUMFRAMES>3</NUMFRAMES><OBJECTS><OBJECT><TYPE>Ball</TYPE><POSLIST xmlc:type='floats'>1 2 3 4 5 6"
         "</POSLIST></OBJECT></OBJECTS>",
         "shorter"},
        {"<NUMFRAMES>3</NUMFRAMES><ACTORS>" + crowd + "</ACTORS>", "12 crowd"},
        {"<NUMFRAMES>3</NUMFRAMES><OBJECTS>" + bottles + "</OBJECTS>", "four bottles"},
        {"<NUMFRAMES>3</NUMFRAMES><ACTORS><ACTOR><TYPE>PARAMEDIC</TYPE></ACTOR><ACTOR><TYPE>PARAMEDIC</TYPE></ACTOR>"
         "<ACTOR><TYPE>PARAMEDIC</TYPE></ACTOR><ACTOR><TYPE>PARAMEDIC</TYPE></ACTOR><ACTOR><TYPE>PARAMEDIC</TYPE>"
         "</ACTOR></ACTORS>",
         "4 paramedics"},
    };
    for (const Case& c : cases) {
        test::Document part("<PART>" + c.body + "</PART>");
        CutsceneClipPlayer player(manager, part.Root(), "resources/cutscenes/PAL/bad_1_1.pcl", -1, -1, nullptr);
        // Build does one step a call and returns true when it is done. A refused part has to get
        // there as well, or this loop would not end.
        while (!player.Build(part.Root())) {
        }
        EXPECT_TRUE(player.IsRefused()) << c.why;
        // The words looked for tie the refusal to this case's own cause, so a part turned down for
        // another reason fails the test.
        EXPECT_NE(std::string(player.GetRefusal()).find(c.why), std::string::npos) << player.GetRefusal();
        // Stepping a refused part returns true at once instead of playing it.
        EXPECT_TRUE(player.StepFrame());
        EXPECT_NE(world.notes.back().find("bad_1_1.pcl"), std::string::npos);
    }
    manager.TearDown();
}


// A pack of one clip, "run": 31 frames at 15 a second, the root from
// (-4, 0, 0) m to (-1, 0, 0) m, turned 90 degrees (facing +x).
std::vector<uint8_t> RunPack() {
    animtool::ClipSource clip;
    clip.anim.name = "run";
    // 31 frames make 30 steps, which at 15 a second last 2 s, as long as the part that plays the
    // clip.
    clip.anim.frames = 31;
    clip.anim.framesPerSecond = 15.0f;
    // Each key is a frame, a position in metres and a heading in degrees. Just the two ends are
    // keyed, so the places between come from interpolation: frame 15 lies at -2.5 m.
    clip.root = {{0, -4.0, 0.0, 0.0, 90.0}, {30, -1.0, 0.0, 0.0, 90.0}};
    clip.keyed = {0, 30};
    std::string error;
    EXPECT_TRUE(animtool::CompileClip(clip, &error)) << error;
    std::vector<uint8_t> pack;
    EXPECT_TRUE(animtool::WritePack({{"PLAYER01_SKEL", {clip.anim}}}, &pack, &error)) << error;
    return pack;
}

// A clip's first part compiled as the disc's build would, its animation
// pack written beside it in a folder of its own, removed after.
bool CompileFirstPart(const std::string& text, const std::string& packName, const std::vector<uint8_t>& pack,
                      mkcutscene::ClipText& clip, std::vector<uint8_t>& bytes, std::string& error) {
    // mkdtemp writes the folder's real name over the X letters, so this has to be an array that
    // can be changed. A name of its own keeps test runs side by side from sharing a pack file.
    char folder[] = "/tmp/cutscene_part_XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        error = "no temporary folder";
        return false;
    }
    const std::string packPath = std::string(folder) + "/" + packName;
    bool ok = false;
    if (FILE* out = std::fopen(packPath.c_str(), "wb")) {
        ok = std::fwrite(pack.data(), 1, pack.size(), out) == pack.size();
        // fclose stands first so that the file is closed even after a short write. Its result
        // counts too, since buffered bytes may reach the disk just then.
        ok = std::fclose(out) == 0 && ok;
    }
    if (!ok) error = packPath + ": cannot be written";
    // Nothing is parsed or compiled unless the pack was written, so the write error is not
    // replaced by a later one. The folder goes to the compiler as the place to find the pack that
    // the text names.
    ok = ok && mkcutscene::Parse(text, clip, error) &&
         xmlc::CompileText(mkcutscene::PartXml(clip, 0, 50), "part.xml", folder, bytes, error);
    // Runs on success and on failure alike. The file goes first, because rmdir removes just an
    // empty folder.
    std::remove(packPath.c_str());
    rmdir(folder);
    return ok;
}

TEST(CutsceneActorPose, TheActorWalksItsCharacterAlongTheRootPathPosedByItsCard) {
    InitAnimationLayer(0.02f);
    mkcutscene::ClipText clip;
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(CompileFirstPart("clip run 1\npack run.taf\npart Normal 2\ncamera 0 0 100 500\nlook 0 0 100 0\n"
                                  "actor \"GOAL SCORER\" run\nevent 0 Show\n",
                                 "run.taf", RunPack(), clip, bytes, error))
        << error;
    // The test owns this block. The document is attached to it, so the end of the test unloads the
    // document first and frees the block after.
    auto* block = static_cast<uint8_t*>(Malloc(unsigned(bytes.size())));
    std::memcpy(block, bytes.data(), bytes.size());
    XmlFile document;
    document.Attach(block, uint32_t(bytes.size()), "run_1_1.pcl");

    World world;
    CutsceneManager manager;
    test::Document scenes("<S/>");
    test::Document scripts("<R/>");
    manager.SetUp(world, scripts.Root(), scenes.Root(), "PAL", 50);
    const int32_t scorer = 14 % 30;  // the token the world casts for the role
    for (bool mirrored : {false, true}) {
        // A zone clip plays mirrored for the side-1 team.
        CutsceneClip zoned;
        zoned.flags = 3;
        world.side = mirrored ? 1 : 0;
        manager.Request(9);
        {
            // The player has a block of its own, because the card's release is checked after its
            // destructor has run.
            CutsceneClipPlayer player(manager, document.RootNode(), "resources/cutscenes/PAL/run_1_1.pcl", -1, -1,
                                      &zoned);
            while (!player.Build(document.RootNode())) {
            }
            ASSERT_TRUE(player.GetActors()[0]->HasAnimation());
            EXPECT_EQ(player.IsMirrored(), mirrored);
            player.Start();
            // Posed at once, at the path's start: 4 m off the origin.
            const float sign = mirrored ? -1.0f : 1.0f;
            // The path starts at -4 m, which is -400 in the world's centimetres, or +400 when
            // mirrored.
            EXPECT_NEAR(world.placed[scorer].x, sign * -400.0f, 0.5f);
            ASSERT_NE(world.card[scorer], nullptr);
            EXPECT_EQ(world.card[scorer]->mirrored, mirrored ? 1 : 0);
            // One second in (50 part frames, 15 animation frames): half way.
            for (int i = 0; i <= 50; ++i) player.StepFrame();
            // The loop makes 51 steps, as the first one shows frame 0, and so ends on frame 50.
            // Half way from -4 m to -1 m is -2.5 m, or -250.
            EXPECT_NEAR(world.placed[scorer].x, sign * -250.0f, 0.5f);
            EXPECT_NEAR(world.placed[scorer].z, 0.0f, 0.5f);
            // 90 degrees are 1.5707963 radians, and the mirrored run faces the other way along x.
            EXPECT_NEAR(world.heading[scorer], sign * 1.5707963f, 1e-3f) << "facing along the path";
            // The card's time is in milliseconds, so one second reads as 1000.
            EXPECT_NEAR(world.card[scorer]->time, 1000.0f, 0.5f);
        }
        // The world counts over both rounds: one release from the first player and a second from
        // the mirrored one.
        EXPECT_EQ(world.released[scorer], mirrored ? 2 : 1) << "the card leaves the character with the part";
    }
    manager.TearDown();
    // The document goes before the block it reads from, and the animation layer last, when no
    // player is left to hold a card.
    document.Unload();
    Free(block);
    ShutdownAnimationLayer();
}

// The trophy's part: its podium shows while it plays and goes with it, the
// ceremony is marked begun, and the trophy is carried along its path from
// the cut-scene's origin.
TEST(CutscenePart, ATrophyPartShowsThePodiumAndCarriesTheTrophy) {
    struct TrophyWorld : World {
        // Three values for each object: 1 shown, -1 hidden and 0 for one that was not asked about,
        // so a missing hide cannot pass for a hide.
        int32_t shown[13] = {};
        bool ceremony = false;
        int32_t moved = -1;
        void ShowProp(int32_t object, bool visible) override { shown[object] = visible ? 1 : -1; }
        void SetTrophyCeremony(bool on) override { ceremony = on; }
        void MoveProp(int32_t object, const Vector3& p, const Vector3& a) override {
            moved = object;
            // Passes the call on, because lastProp, which the height check reads, is kept by the
            // base world.
            World::MoveProp(object, p, a);
        }
    } world;
    CutsceneManager manager;
    test::Document scenes("<S/>");
    test::Document scripts("<R/>");
    manager.SetUp(world, scripts.Root(), scenes.Root(), "PAL", 50);
    const std::vector<uint8_t> bytes = Parts(
        "clip trophy 1\npart Trophy 0.1\ncamera 0 0 260 700\nlook 0 0 200 0\nactor \"TEAM TROPHY CAPTAIN\" none\n"
        "prop Trophy\nat 0 0 170 30\nat 0.1 0 270 0\n")[0];
    auto* block = static_cast<uint8_t*>(Malloc(unsigned(bytes.size())));
    std::memcpy(block, bytes.data(), bytes.size());
    XmlFile document;
    document.Attach(block, uint32_t(bytes.size()), "trophy_1_1.pcl");
    {
        CutsceneClipPlayer player(manager, document.RootNode(), "resources/cutscenes/PAL/trophy_1_1.pcl", -1, -1, nullptr);
        while (!player.Build(document.RootNode())) {
        }
        player.Start();
        // Checked before any step: Start itself shows the podium and the trophy and marks the
        // ceremony.
        EXPECT_EQ(world.shown[CutsceneProp::kPodiumObject], 1);
        EXPECT_EQ(world.shown[CutsceneProp::kTrophyObject], 1);
        EXPECT_TRUE(world.ceremony);
        for (int i = 0; i < 3; ++i) player.StepFrame();
        EXPECT_EQ(world.moved, CutsceneProp::kTrophyObject);
        // The part lasts 5 frames and 3 are played, so the trophy is on its way up, strictly
        // between the path's ends at 170 and 270.
        EXPECT_GT(world.lastProp.y, 170.0f);
        EXPECT_LT(world.lastProp.y, 270.0f);
    }
    // The player's block has ended, so it was the destructor that hid both objects.
    EXPECT_EQ(world.shown[CutsceneProp::kPodiumObject], -1);
    EXPECT_EQ(world.shown[CutsceneProp::kTrophyObject], -1);
    manager.TearDown();
    document.Unload();
    Free(block);
}

// A pack of "run" (above) and "look": one joint turning from straight ahead
// to 90 degrees over 2 s (31 frames at 15 a second).
std::vector<uint8_t> RunAndLookPack() {
    animtool::ClipSource run, look;
    run.anim.name = "run";
    run.anim.frames = 31;
    run.anim.framesPerSecond = 15.0f;
    run.root = {{0, -4.0, 0.0, 0.0, 90.0}, {30, -1.0, 0.0, 0.0, 90.0}};
    run.keyed = {0, 30};
    look.anim.name = "look";
    look.anim.frames = 31;
    look.anim.framesPerSecond = 15.0f;
    // The turn is written as the clip's root heading, 0 to 90 degrees over 30 steps, so one second
    // in it stands at 45.
    look.root = {{0, 0.0, 0.0, 0.0, 0.0}, {30, 0.0, 0.0, 0.0, 90.0}};
    look.keyed = {0, 30};
    std::string error;
    EXPECT_TRUE(animtool::CompileClip(run, &error)) << error;
    EXPECT_TRUE(animtool::CompileClip(look, &error)) << error;
    std::vector<uint8_t> pack;
    // Both clips go under the one skeleton name, so the actor finds his run and his look-at in the
    // same pack.
    EXPECT_TRUE(animtool::WritePack({{"PLAYER01_SKEL", {run.anim, look.anim}}}, &pack, &error)) << error;
    return pack;
}

// The world of the curve test: the scorer's head has a face's curves, no
// hand does; the head's last turn is kept.
struct FaceWorld : World {
    AnimCurvePlayer face;
    std::vector<int32_t> asked;
    Vector3 turn{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t turns = 0;
    AnimCurvePlayer* CharacterCurvePlayer(AnimEntity*, int32_t partId) override {
        // Noted before the answer, so a request for a part the character does not have is seen as
        // well.
        asked.push_back(partId);
        // Part 6 is the face. Null for the rest stands for a character without hand curves, which
        // the actor has to bear.
        return partId == 6 ? &face : nullptr;
    }
    void TurnCharacterHead(AnimEntity*, const Vector3& q) override {
        // The four floats hold a rotation: the test sets them as the rotation of a JointTransform
        // to read the yaw.
        turn = q;
        ++turns;
    }
};

// A face script moves its expressions a frame at a time, the face blinks
// when its timer runs out, a hand's later element wins its slot (and plays
// nothing on a character without that hand), and the look-at turns the
// head by its joint, the other way in a mirrored part.
TEST(CutsceneActorCurves, ScriptsMoveTheFaceTheEyesBlinkAndTheHeadTurns) {
    InitAnimationLayer(0.02f);
    mkcutscene::ClipText clip;
    std::vector<uint8_t> bytes;
    std::string error;
    // A curve line holds a track, the seconds and the curve time. The face's points are given out
    // of order, 2 s before 0 s, so the result also depends on their being sorted. The two
    // left-hand lines claim one slot.
    ASSERT_TRUE(CompileFirstPart("clip look 1\npack look.taf\npart Normal 2\ncamera 0 0 100 500\nlook 0 0 100 0\n"
                                  "actor \"GOAL SCORER\" run\nlookat look\ncurve face 1 2 0.5\ncurve face 1 0 0\n"
                                  "curve lefthandmid 2 0 0.3\ncurve lefthandhigh 3 0 0.7\n",
                                 "look.taf", RunAndLookPack(), clip, bytes, error))
        << error;
    auto* block = static_cast<uint8_t*>(Malloc(unsigned(bytes.size())));
    std::memcpy(block, bytes.data(), bytes.size());
    XmlFile document;
    document.Attach(block, uint32_t(bytes.size()), "look_1_1.pcl");

    FaceWorld world;
    // A curve file of no channels: the expressions' times are what counts.
    const uint8_t noChannels[12] = {'F', 'C', '3', 0};
    world.face.Init(17, 0, noChannels, sizeof noChannels, "face.fcv3", 4);
    CutsceneManager manager;
    test::Document scenes("<S/>");
    test::Document scripts("<R/>");
    manager.SetUp(world, scripts.Root(), scenes.Root(), "PAL", 50);
    for (bool mirrored : {false, true}) {
        CutsceneClip zoned;
        zoned.flags = 3;
        world.side = mirrored ? 1 : 0;
        manager.Request(9);
        CutsceneClipPlayer player(manager, document.RootNode(), "resources/cutscenes/PAL/look_1_1.pcl", -1, -1, &zoned);
        while (!player.Build(document.RootNode())) {
        }
        const Actor& actor = *player.GetActors()[0];
        ASSERT_TRUE(actor.HasLookAt());
        ASSERT_NE(actor.GetCurveDescriptor(Actor::kFace), nullptr);
        EXPECT_EQ(actor.GetCurveDescriptor(Actor::kFace)->partId, 6);
        ASSERT_NE(actor.GetCurveDescriptor(Actor::kLeftHand), nullptr);
        // The high line came after the mid one and holds the slot. The right hand was given no
        // script, so its slot is empty.
        EXPECT_STREQ(actor.GetCurveDescriptor(Actor::kLeftHand)->element, "LEFTHANDHIGHSCRIPT");
        EXPECT_EQ(actor.GetCurveDescriptor(Actor::kRightHand), nullptr);
        player.Start();
        // No blink for these frames: the timer stays above its last quarter
        // second.
        manager.Slot(0).blinkTimer = 100.0f;
        // Cleared after Start, so that what is found below was asked for by the steps of this
        // round.
        world.asked.clear();
        // One second in: expression 1 half way along its track.
        for (int i = 0; i < 50; ++i) player.StepFrame();
        // Track 1 climbs from 0 to 0.5 over 2 s, so it stands at 0.25 after one. A frame moves it
        // by 0.005, and the tolerance covers about two frames.
        EXPECT_NEAR(world.face.GetTime(1), 0.25f, 0.011f);
        // Expression 0 has no track in the script and must stay where it was.
        EXPECT_EQ(world.face.GetTime(0), 0.0f);
        EXPECT_NE(std::find(world.asked.begin(), world.asked.end(), 0), world.asked.end()) << "the high hand's part";
        // The head half way round (45 degrees about y), mirrored the other way.
        const float sign = mirrored ? -1.0f : 1.0f;
        JointTransform turn;
        JointTransform::Reset(turn);
        turn.rotation = world.turn;
        // Half of 90 degrees is 0.7853982 radians, and the sign turns in the mirrored round.
        EXPECT_NEAR(JointTransform::GetYaw(turn), sign * 0.7853982f, 0.03f);
        EXPECT_NEAR(std::abs(world.turn.x) + std::abs(world.turn.z), 0.0f, 0.005f);  // packed keys
        // The timer reaching its last eighth of a second: the eyes shut.
        manager.Slot(0).blinkTimer = 0.125f + 0.02f;
        // The step takes one frame of 0.02 s off the timer first, so the pulse is read at 0.125 s,
        // its peak, where the eyes are closed.
        player.StepFrame();
        EXPECT_NEAR(world.face.GetTime(Actor::kBlinkExpression), Actor::kBlinkClosedTime, 1e-4f);
    }
    // Two rounds of 51 steps make about 102 turns, so more than 90 means that the head was turned
    // in nearly all of the frames.
    EXPECT_GT(world.turns, 90);
    // The pulse: up over an eighth of a second, down over the next, open
    // after.
    const float pulse[][2] = {{-0.1f, 0.0f}, {0.0f, 0.0f}, {0.0625f, 0.5f}, {0.125f, 1.0f}, {0.1875f, 0.5f},
                              {0.25f, 0.0f}, {0.3f, 0.0f}};
    // 0.0625 is half of the rise and gives 0.5, and 0.1875 is half of the fall and gives the same.
    // Outside 0 to 0.25 the pulse is 0, so a timer past either end leaves the eyes open.
    for (const auto& p : pulse) EXPECT_NEAR(Actor::BlinkPulse(p[0]), p[1], 1e-6f) << p[0];
    manager.TearDown();
    document.Unload();
    Free(block);
    ShutdownAnimationLayer();
}

// A curve script's block as the part file holds it: the points sorted by
// track and time after four header words, little-endian; read back whole.
TEST(CutsceneDescription, CurveScriptsRoundTripThroughThePartFile) {
    mkcutscene::ClipText clip;
    std::string error;
    ASSERT_TRUE(mkcutscene::Parse("clip c 1\npart Normal 0.1\ncamera 0 0 100 500\nlook 0 0 100 0\n"
                                  "actor REFEREE none\ncurve face 2 0 1\ncurve face 1 0.5 0.25\n",
                                  clip, error))
        << error;
    const std::vector<uint32_t> words = mkcutscene::CurveScriptWords(clip.parts[0].actors[0].curves[0]);
    // Four header words and three words for each of the two points make 10 words. Track 1 comes
    // first although the text gives track 2 first, and its 0.5 and 0.25 follow as floats.
    EXPECT_EQ(mkcutscene::HexBytes(words),
              "00 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00 "
              "01 00 00 00 00 00 00 3f 00 00 80 3e "
              "02 00 00 00 00 00 00 00 00 00 80 3f");
    test::Document part(mkcutscene::PartXml(clip, 0, 50));
    const XmlNode* face = part.Root()->SelectSingleNode("ACTORS")->FirstChild()->SelectSingleNode("FACESCRIPT");
    ASSERT_NE(face, nullptr);
    const auto* block = static_cast<const uint8_t*>(face->NodeBlobValue());
    uint32_t size = 0;
    // The blob starts with its size in bytes, 40 for these 10 words, and the data follows after
    // those four bytes. memcpy reads it without asking for an aligned address.
    std::memcpy(&size, block, 4);
    ASSERT_EQ(size, words.size() * 4);
    std::vector<uint32_t> back(words.size());
    std::memcpy(back.data(), block + 4, size);
    std::vector<mkcutscene::CurvePoint> points;
    ASSERT_TRUE(mkcutscene::ReadCurveScript(back, points));
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].track, 1);
    EXPECT_EQ(points[0].seconds, 0.5f);
    EXPECT_EQ(points[1].curveTime, 1.0f);
    // With one word gone the last point is cut short, and the reader has to refuse the block
    // instead of reading past its end.
    back.pop_back();
    EXPECT_FALSE(mkcutscene::ReadCurveScript(back, points)) << "a block shorter than its count";
    // The curve and look-at lines try, in order, a curve with no actor before it, face track 17,
    // left-hand track 4, an element called nose, and a look-at with no actor.
    const char* bad[] = {"clip c 1\npart Normal 1\ncamera 0 0 0 1\nlook 0 0 0 0\ncurve face 1 0 0\n",
                         "clip c 1\npart Normal 1\nactor REFEREE none\ncurve face 17 0 0\n",
                         "clip c 1\npart Normal 1\nactor REFEREE none\ncurve lefthandmid 4 0 0\n",
                         "clip c 1\npart Normal 1\nactor REFEREE none\ncurve nose 1 0 0\n",
                         "clip c 1\npart Normal 1\nlookat look\n"};
    for (const char* text : bad) {
        mkcutscene::ClipText c;
        EXPECT_FALSE(mkcutscene::Parse(text, c, error)) << text;
    }
}

TEST(CutsceneDescription, ReadsBothVideoModesAndRefusesWhatDoesNotRead) {
    mkcutscene::ClipText clip;
    std::string error;
    ASSERT_TRUE(mkcutscene::Parse(kOne, clip, error)) << error;
    for (int fps : {50, 60}) {
        test::Document part(mkcutscene::PartXml(clip, 0, fps));
        const XmlNode* root = part.Root();
        ASSERT_NE(root, nullptr);
        // 0.08 s is 4 frames at 50 a second. At 60 it is 4.8, which rounds to 5.
        const int frames = int(std::lround(0.08 * fps));
        EXPECT_EQ(root->SelectSingleNode("NUMFRAMES")->NodeIntValue(), frames);
        const XmlNode* objects = root->SelectSingleNode("OBJECTS");
        const auto* block =
            static_cast<const uint8_t*>(objects->FirstChild()->SelectSingleNode("POSLIST")->NodeArrayValue());
        uint32_t count = 0;
        // The array starts with the number of its elements, not with a size in bytes as the curve
        // blob does.
        std::memcpy(&count, block, 4);
        // Three floats for each frame, 12 or 15 in all: the single position in the text is written
        // out for the whole part.
        EXPECT_EQ(count, uint32_t(frames * 3));
        // The flash at 0.04 s is frame 2 at 50 a second and frame 2 at 60.
        const XmlNode* script = root->SelectSingleNode("ACTORS")->FirstChild()->SelectSingleNode("SCRIPT");
        // The second event is the flash. 0.04 * 60 is 2.4, which rounds down to the same frame as
        // at 50.
        EXPECT_EQ(script->FirstChild()->NextSibling()->SelectSingleNode("TIME")->NodeIntValue(),
                  2);
    }
    // Among these are a part before any clip, a camera outside a part, a position with no prop, an
    // unknown word and a pack path that leaves its folder.
    const char* bad[] = {"part Normal 1\n", "clip x 1\ncamera 0 1 2 3\n", "clip x 1\npart Normal 1\nat 0 1 2 3\n",
                         "clip x 1\npart Normal 1\nfly 0\n", "clip x 1\npart Normal 1\ncamera 0 0 0 0\n",
                         "clip x 1\npack ../up.taf\n"};
    for (const char* text : bad) {
        mkcutscene::ClipText c;
        EXPECT_FALSE(mkcutscene::Parse(text, c, error)) << text;
        // The message has to name a line, so that whoever writes a clip can find the mistake.
        EXPECT_NE(error.find("line"), std::string::npos) << error;
    }
}

}  // namespace cutscene_playback_test
