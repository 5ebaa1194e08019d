#pragma once
// One part of a cut-scene clip in memory: its camera, animation pack,
// actors, master-locator events and props, built in six steps from the
// part's document while earlier parts play, started, stepped one animation
// frame per match frame, and torn down when its last frame has shown.
#include <cstdint>
#include <memory>
#include <vector>

#include "anim/layer/AnimPack.h"
#include "camera/cutscene/CutsceneCatalogue.h"
#include "camera/cutscene/CutsceneEvents.h"
#include "camera/cutscene/CutsceneRoles.h"
#include "core/Vector3.h"

class Actor;
class CutsceneManager;
class GameCamera;
class XmlNode;

// One "OBJECT" of a part.
struct CutsceneProp {
    enum Type : int32_t {
        kBall = 0,
        kRedCard = 1,
        kYellowCard = 2,
        kSubBoard = 3,
        kTrophy = 4,
        kBottle = 5,
        kImportedObject = 6,
        kLocator = 7,
        kStretcher = 8,
        kBag = 9,
        kCornerFlag = 10,
    };
    // The match's cut-scene objects by kind.
    enum Object : int32_t {
        kNoObject = -1,
        kRedCardObject = 0,
        kYellowCardObject = 1,
        kSubBoardObject = 2,
        kTrophyObject = 3,
        kFirstBottleObject = 4,
        kPodiumObject = 8,
        kBallObject = 9,
        kStretcherObject = 10,
        kBagObject = 11,
        kCornerFlagObject = 12,
    };
    static int32_t TypeOf(const char* name);

    int32_t type = kBall;
    int32_t index = 0;
    int32_t object = kNoObject;
    // Three floats a frame; empty when the part gave none (or only the
    // compressed lists, which are not decoded: such a prop stays put).
    std::vector<float> positions;
    std::vector<float> angles;
    std::vector<CutsceneTimedEvent> events;
};

class CutsceneClipPlayer {
public:
    enum PartType : int32_t { kNormal = 0, kTunnel = 1, kCrowd = 2, kFlyIn = 3, kTrophy = 4 };
    static constexpr int32_t kReady = 6;
    static constexpr int32_t kTagBytes = 32;
    static constexpr int32_t kBottles = 4;

    CutsceneClipPlayer(CutsceneManager& manager, const XmlNode* root, const char* path, int32_t scratchRegion,
                       int32_t choice, CutsceneClip* clip);
    ~CutsceneClipPlayer();
    CutsceneClipPlayer(const CutsceneClipPlayer&) = delete;
    CutsceneClipPlayer& operator=(const CutsceneClipPlayer&) = delete;

    // One build step; true once the part is ready (and after).
    bool Build(const XmlNode* root);
    void Start();
    // Shows the next frame; true when the part had none left.
    bool StepFrame();
    // Built: the sixth step has answered.
    bool IsReady() const { return m_ready; }

    // A part the loader refused (lists too short, too many crowd people,
    // paramedics or bottles, a path too long): it plays no frame.
    bool IsRefused() const { return m_refused; }
    const char* GetRefusal() const { return m_refusal; }

    CutsceneManager& GetManager() const { return m_manager; }
    const AnimPack* GetPack() const { return m_hasPack ? &m_pack : nullptr; }
    const std::vector<std::unique_ptr<Actor>>& GetActors() const { return m_actors; }
    const std::vector<CutsceneProp>& GetProps() const { return m_props; }
    CutsceneClip* GetClip() const { return m_clip; }
    GameCamera* GetCamera() const { return m_camera; }
    int32_t GetBuildStep() const { return m_buildStep; }
    int32_t GetType() const { return m_type; }
    int32_t GetCurrentFrame() const { return m_currentFrame; }
    int32_t GetFrameCount() const { return m_frameCount; }
    int32_t GetScratchRegion() const { return m_scratchRegion; }
    int32_t GetPartNumber() const { return m_partNumber; }
    void SetPartNumber(int32_t part) { m_partNumber = part; }
    int32_t GetFeaturedChoice() const { return m_choice; }
    CutsceneRoles::CastCounters& Counters() { return m_counters; }
    bool IsMirrored() const { return m_mirrored != 0; }
    bool IsLastFrame() const { return m_lastFrame != 0; }
    const char* GetCameraTag() const { return m_cameraTag; }
    const char* GetPath() const { return m_path; }

private:
    void Refuse(const char* why);
    void ApplyMasterEvents(int32_t frame);
    void ApplyPropEvents(CutsceneProp& prop, int32_t frame);
    void MoveProp(const CutsceneProp& prop);
    void ReadProps(const XmlNode* root);

    CutsceneManager& m_manager;
    AnimPack m_pack;
    bool m_hasPack = false;
    std::vector<std::unique_ptr<Actor>> m_actors;
    std::vector<CutsceneProp> m_props;
    std::vector<CutsceneTimedEvent> m_masterEvents;
    GameCamera* m_camera = nullptr;
    CutsceneClip* m_clip = nullptr;
    int32_t m_buildStep = 1;
    int32_t m_type = kNormal;
    int32_t m_currentFrame = 0;
    int32_t m_frameCount = 0;
    int32_t m_scratchRegion = -1;
    int32_t m_bottlesUsed = 0;
    int32_t m_partNumber = 0;
    int32_t m_choice = -1;
    CutsceneRoles::CastCounters m_counters;
    int32_t m_lastFrame = 0;
    int32_t m_mirrored = 0;
    bool m_refused = false;
    bool m_started = false;
    bool m_ready = false;
    char m_refusal[96] = {};
    char m_cameraTag[kTagBytes] = {};
    char m_path[CutsceneCatalogue::kKeptPathBytes] = {};
};
