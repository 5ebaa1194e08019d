#pragma once
// The crowd in the stands: the sixteen animated supporters (eight a side)
// from whom the crowd sections' pictures are drawn, and what drives them.
// The manager decides how full each end is from the match's crowd value and
// the score, runs the crowd's mood (CrowdAi) every frame, turns the mood's
// requests (celebrations, chants, sudden anger, near misses, light clapping)
// into animation states of the people, one person at most a frame, and
// records one side's people a frame for replays.
//
// The record (144 bytes): byte 0 the side updated that frame, then from byte
// 16 the eight 16-byte person records of that side (CrowdPersonEntity).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "anim/layer/AnimPack.h"
#include "camera/replay/ReplayRecordable.h"
#include "core/MathUtil.h"
#include "scene/crowd/CrowdAi.h"
#include "scene/crowd/CrowdAnimTable.h"
#include "scene/entity/LodManager.h"

class CameraGraphics;
class CrowdPersonEntity;
class CrowdPersonModel;
class DrawList;
class GameCamera;
class HardSkinnedBatch;
class RenderedTexture;
class XmlNode;
struct SkeletonHierarchy;
struct StaticTeamData;

// What one side of the crowd was asked to do: a kind (0 general, 1
// celebration, 2 chant, 3 sudden anger, 4 near miss, 5 light clapping; -1
// once done) handed to its people one at a time from person 0.
struct CrowdRequest {
    enum Kind : int32_t { kNone = -1, kGeneral = 0, kCelebration, kChant, kSuddenAnger, kNearMiss, kLightClapping };
    static constexpr int kKinds = 6;
    static constexpr int kPeople = 8;
    int32_t active = 0;
    int32_t kind = kNone;
    int32_t side = 0;
    int32_t repeatAll = 0;
    uint8_t nextPerson = 0;
    uint8_t level1 = 0;
    uint8_t level2 = 0;
    uint8_t personCount = 0;
    // The people who took the request's state so far.
    uint8_t reached = 0;
};

class CrowdManager : public ReplayRecordable {
public:
    static constexpr int kPeople = 8;
    static constexpr int kRecordBytes = 144;
    static constexpr int kPersonRecordOffset = 16;
    static constexpr int kGroups = 9;
    static constexpr uint8_t kMinFill = 30, kMaxFill = 100;
    static constexpr const char* kFolder = "resources/entity/crowd/";
    static constexpr const char* kPackPath = "animation/crowdPack.taf";
    static constexpr const char* kSkeletonPath = "animation/CROWD_LOW_SKEL.hir";
    static constexpr const char* kAnimAiPath = "resources/entity/crowd/CrowdAnimAi.xml";
    static constexpr const char* kCrowdPath = "resources/entity/crowd/crowd.xml";
    static constexpr const char* kEthnicityPath = "resources/entity/crowd/CrowdEthnicity.xml";
    static constexpr const char* kCountriesPath = "stats/countries.xml";
    static constexpr const char* kClothingPath = "resources/entity/crowd/CrowdMeshAndTextures.xml";
    static constexpr const char* kCameraPath = "resources/entity/crowd/CrowdCamera.xml";
    // The shader the people's materials take, texture-parameterised (the
    // characters' kit shader).
    static constexpr const char* kShaderName = "PlayerKit";
    // The groups by name, in their order (the heads' races).
    static constexpr const char* kGroupNames[kGroups] = {"WHITE", "MED",      "BLACK", "DBLACK",   "MIDEAST",
                                                         "ORIENTAL", "JAPANESE", "ASIAN", "SAMERICAN"};

    static inline CrowdManager* m_pInstance = nullptr;

    // The match's: the mood read from the disc, the crowd value of the match
    // data and the score at this moment.
    CrowdManager();
    // A test's: its own mood (owned), crowd value and the two team
    // managers' scores.
    explicit CrowdManager(CrowdAi* mood, int32_t crowdValue = 60, int32_t homeScore = 0, int32_t awayScore = 0);
    ~CrowdManager() override;
    CrowdManager(const CrowdManager&) = delete;
    CrowdManager& operator=(const CrowdManager&) = delete;

    // A crowd value above 100 becomes a random 1-100.
    static uint8_t ResolveCrowdValue(int32_t value);
    // Each end's fill from the crowd value and the team managers' scores:
    // w v + u p kept to 30-100 (w = 0.6, u = 0.4 up to a value of 65, then
    // shifting towards the crowd value alone at 100).
    static void ComputeFills(int32_t crowdValue, int32_t homeScore, int32_t awayScore, uint8_t out[2]);
    // A side's ethnic mix of eight: from the area of its club's country in
    // the countries document and the area's row of the ethnicity document,
    // else one each for the skin tones of its first eight players; what is
    // short of eight goes to group 0.
    static void ComputeEthnicMix(const XmlNode* countries, const XmlNode* ethnicity, const StaticTeamData& team,
                                 int32_t counts[kGroups]);

    // The match's people: the crowd pack, the animation rules, the crowd
    // description and the ethnic mix from the disc.
    void InitialiseCrowdEntities();
    // The same from what the caller loaded (a test's): the rules, the pack
    // (null: the clips are none), the description's ANIM_ENTITY, the
    // hierarchy (null: no skeletons), each side's mix, and the clothing
    // document (null: nothing worn) with the weather.
    void InitialiseCrowdEntities(const XmlNode* animAi, const char* animAiName, const AnimPack* pack,
                                 const XmlNode* description, SkeletonHierarchy* hierarchy,
                                 const int32_t mix[2][kGroups], const XmlNode* clothing = nullptr,
                                 int32_t weather = 0);
    bool HasPeople() const { return m_people[0][0] != nullptr; }
    CrowdPersonEntity* GetPerson(int side, int index) const { return m_people[side == 1 ? 1 : 0][index & 7]; }
    const CrowdAnimTable& GetAnimTable() const { return m_table; }
    // Per cent of each group among a side's eight.
    float GetEthnicMix(int side, int group) const { return m_mix[side == 1 ? 1 : 0][group]; }

    // Once a match frame: the other side's turn, the mood, the requests,
    // then the eight people of the side whose turn it is at twice the frame
    // time.
    void Update();
    void SetFrameSeconds(float seconds) { m_frameSeconds = seconds; }
    int32_t GetUpdatedSide() const { return m_updatedSide; }

    // The general levels of person i of a side from the mood.
    void GeneralLevels(int side, int person, int32_t& excitement, int32_t& happiness) const;

    // The requests start each frame empty: no cheering side, neutral levels.
    void ResetRequests() {
        cheerSide = -1;
        levels[0] = levels[1] = 127;
    }
    // After a replay each person takes up its last live animation again.
    void RestoreAnimStatePostReplay();
    int32_t GetUpdateCount() const { return m_updates; }
    int32_t GetRestoreCount() const { return m_restores; }

    // The mood's requests: the whole side celebrates at a level; n people
    // (1-8) chant, a random number when n is -1; n people show sudden anger,
    // a near miss or light clapping; all eight go back to general.
    void PlayCelebration(int side, int level) { Request(side, CrowdRequest::kCelebration, level, kPeople); }
    void PlayChant(int side, int n) {
        const int people = n == -1 ? 1 + static_cast<int>(MathUtil::IntFastRand(8)) : n;
        Request(side, CrowdRequest::kChant, 1, people);
    }
    void PlaySuddenAnger(int side, int n) { Request(side, CrowdRequest::kSuddenAnger, 1, n); }
    void PlayNearMiss(int side, int n) { Request(side, CrowdRequest::kNearMiss, 1, n); }
    void PlayLightClapping(int side, int n) { Request(side, CrowdRequest::kLightClapping, 1, n); }
    void ResetCrowd(int side) { Request(side, CrowdRequest::kGeneral, 255, kPeople); }

    // The side's request, and how many of each kind it was given.
    const CrowdRequest& GetRequest(int side) const { return m_requests[side == 1 ? 1 : 0]; }
    int32_t GetRequestCount(int side, int kind) const { return m_requestCounts[side == 1 ? 1 : 0][kind]; }
    void ClearRequestCounts() {
        for (auto& side : m_requestCounts)
            for (int32_t& count : side) count = 0;
    }
    // How many people of a side took each request kind's state so far.
    int32_t GetReachedCount(int side, int kind) const { return m_reached[side == 1 ? 1 : 0][kind]; }

    // The sections' supporters: home (0) and away (1) as they are; neutral
    // (2) and anything else the away side's when the crowd value is 90 or
    // more, else the home side's.
    enum Section : int32_t { kHomeEnd = 0, kAwayEnd = 1, kNeutral = 2 };
    int32_t GetSectionTeamType(int32_t sectionType) const {
        if (sectionType == kHomeEnd || sectionType == kAwayEnd) return sectionType;
        return m_crowdValue >= 90 ? kAwayEnd : kHomeEnd;
    }
    // How full a side's end is, 30 to 100 per cent.
    int32_t GetFill(int side) const { return fills[side == 1 ? 1 : 0]; }
    uint8_t GetCrowdValue() const { return m_crowdValue; }
    // The crowd pictures of a side ("crowdh1", "crowdh2" ... and "crowda1"
    // ..., rendered textures of the stadium's resources, counted until one
    // is missing); the sections split their rows among them.
    // Each picture found is registered with the texture manager and drawn by
    // the manager (DrawPicture), cleared to nothing where nobody stands.
    void FindCrowdPictures();
    int32_t GetPictureCount(int side) const { return m_pictureCount[side == 1 ? 1 : 0]; }
    // The render graph's leaves of the pictures, before the scene's sections
    // file in them: for "Away", then "Home", under the branch labelled
    // "CrowdRenderNodeAway" or "CrowdRenderNodeHome", one leaf sorted by
    // shader a picture of the side (CrowdRsm::LeafName). A side whose
    // branch the graph lacks gets none (its sections take "CrowdNode"); a
    // leaf already there is kept. Returns the leaves made.
    static int32_t InitCrowdRenderGraph(const int32_t pictureCount[2]);
    int32_t InitCrowdRenderGraph() { return InitCrowdRenderGraph(m_pictureCount); }
    static constexpr int kMaxPictures = 8;
    static constexpr int kShirtTexels = 8;
    static constexpr int32_t kRedrawFrames = 8;
    RenderedTexture* GetPicture(int side, int index) const {
        return index >= 0 && index < m_pictureCount[side == 1 ? 1 : 0] ? m_pictures[side == 1 ? 1 : 0][index] : nullptr;
    }
    // The crowd cameras, one a picture, each read from the "Camera" element
    // of the crowd camera document (null: none, the pictures show the
    // people's figures) with the picture's size.
    void CreateCrowdCameras(const XmlNode* document);
    GameCamera* GetCrowdCamera(int side, int index) const {
        return index >= 0 && index < kMaxPictures ? m_cameras[side == 1 ? 1 : 0][index].get() : nullptr;
    }
    // The people's models: each person's meshes read from the crowd's folder
    // (each once; one not on the disc is left off, and so is a picture not
    // on the disc or registered), a material of the kit shader for each of
    // his pictures by its material number (1 the face, 2 the top, 3 and 4
    // the hat, 5 the scarf), the sides' shirts ("_crowdshirt0.pim",
    // "_crowdshirt2.pim") plain pictures in their shirt colours. Before the
    // match's shader ids are made. Returns the people dressed.
    int InitialiseCrowdModels();
    // The people's levels of detail: each is given his level (his one level,
    // of LOD type 2) while his picture is filmed, within the crowd's own
    // budget of 16 of type 2, apart from the match's manager, whose type-2
    // room stays the far players'. A person given no level is not filmed.
    static constexpr short kPeopleLodType = 2;
    static constexpr short kPeopleLodLimit = 16;
    const LodManager::Budget& GetLodBudget() const { return m_lodBudget; }
    bool HasModels() const { return m_models[0][0] != nullptr; }
    CrowdPersonModel* GetModel(int side, int index) const { return m_models[side == 1 ? 1 : 0][index & 7].get(); }
    // The side's people 0 to people-1 drawn into the list through the
    // crowd's own batch, seen by `camera` (metres), each placed from his
    // skeleton. No depth buffer: every pixel passes, the tops drawn first,
    // then the face picture's head, hands and legs, the hats and scarves
    // last. The list's test and depth records are put back after. Returns
    // the models drawn.
    int DrawModels(int side, int people, CameraGraphics camera, DrawList& list) const;
    // The drawing camera of a crowd camera after its update: its graphics
    // camera with the position in metres.
    static CameraGraphics DrawingCamera(GameCamera& camera);
    // The materials' types by material number (0 and past 5: none).
    static int32_t MaterialTypeOf(int32_t material);

    // A side's shirt colour, which its supporters wear.
    void SetShirtColour(int side, const uint8_t rgb[3]);
    // A picture's content: the side's first people up to the picture's
    // count (crowd_picture::PeopleInPicture by the side's fill), each in the
    // column of its row slot. The texture's draw callback (user: the
    // manager). Returns the people drawn.
    int DrawPeople(RenderedTexture& texture, DrawList& list) const;
    static void DrawPicture(void* user, RenderedTexture& texture, DrawList& list, int path);
    // Pictures drawn since the manager was made.
    int32_t GetPicturesDrawn() const { return m_picturesDrawn; }

    // Pictures drawn through the crowd cameras, and those drawn as figures.
    int32_t GetPicturesFilmed() const { return m_picturesFilmed; }

    void RecordState(uint32_t* record) override;
    void PlaybackState(const uint32_t* previous, const uint32_t* next, float weight, float seconds) override;

    uint8_t fills[2] = {60, 40};
    int8_t cheerSide = -1;
    uint8_t levels[2] = {127, 127};
    bool flagsOn = false;

private:
    void Request(int side, int kind, int level, int people);
    void ProcessRequest(int side);
    void GeneralState(CrowdPersonEntity& person, int side, int index);
    void ReleasePeople();
    void ReleaseModels();

    std::unique_ptr<CrowdAi> m_pMood;
    CrowdRequest m_requests[2];
    int32_t m_requestCounts[2][CrowdRequest::kKinds] = {};
    int32_t m_reached[2][CrowdRequest::kKinds] = {};
    CrowdPersonEntity* m_people[2][kPeople] = {};
    CrowdAnimTable m_table;
    AnimPack m_pack;
    float m_mix[2][kGroups] = {};
    float m_frameSeconds = 0.02f;
    int32_t m_updatedSide = 1;
    int32_t m_updates = 0;
    int32_t m_restores = 0;
    int32_t m_pictureCount[2] = {};
    RenderedTexture* m_pictures[2][kMaxPictures] = {};
    std::unique_ptr<GameCamera> m_cameras[2][kMaxPictures];
    std::unique_ptr<CrowdPersonModel> m_models[2][kPeople];
    // The hard-skinned meshes the models hold, removed after them.
    std::vector<std::string> m_meshes;
    std::unique_ptr<HardSkinnedBatch> m_batch;
    // The people of the picture being filmed and their budget.
    mutable std::vector<AnimEntity*> m_lodUsers;
    mutable LodManager::Budget m_lodBudget;
    mutable int32_t m_picturesFilmed = 0;
    uint8_t m_shirt[2][3] = {{200, 40, 40}, {40, 60, 200}};
    mutable int32_t m_picturesDrawn = 0;
    uint8_t m_crowdValue = 60;
};
