#pragma once
// The people cut-scenes show who are not match characters: the managers,
// their assistants and physios, paramedics, crowd people dressed for a team,
// the trophy presenter, and the substitutes waiting at the touch line. A
// match owns 16 cut-scene entities; each is dressed as a type on demand from
// resources loaded in the background, type by type, through a queue of load
// requests into a fixed arena; when the arena is full the oldest types are
// evicted (their resources removed, their entities freed). The same queue
// builds the substitutes' player entities.
//
// Types: 0/1 managers, 2/3 assistants, 4/5 physios, 6-9 paramedics, 10-15
// crowd slots 0-5 (16-21 their second entities, sharing the resources), 22
// the trophy presenter, 23-34 substitutes (23 + 6 x team + 2 x index, + 1
// coming off).
#include <cstdint>
#include <string>
#include <vector>

#include "scene/GenericHeadTables.h"
#include "scene/character/AnimEntity.h"

class CharacterModels;
class FileLoadRequest;
class GameCamera;
class IAL0_FrameCard;
class PlayerEntity;
class XmlFile;

class CutsceneLoadRequest {
public:
    enum Kind : int32_t {
        kSoftMesh = 0, kHardMesh = 1, kBitmap = 2, kPalette = 3, kTexture = 4, kCurves = 5, kSubstitute = 6, kFace = 7,
    };
    static constexpr int32_t kPathBytes = 160;
    // Room for the pictures' names, which are their full paths (the face
    // compositions look them up by those).
    static constexpr int32_t kNameBytes = 160;

    // A file resource (kinds 0-5) of the type whose record is open: placed
    // in the resource arena (useArena), taking space by eviction (evict), or
    // in the head-texture arena when it fits there (useHeadArena); else in
    // a main-heap block of its own. An empty name uses the path. A path
    // or name too long for its room makes a request that reads nothing
    // (logged), rather than one under a cut name nothing finds.
    CutsceneLoadRequest(const char* path, const char* name, int32_t kind, bool evict, bool useArena, bool useHeadArena);
    // A substitute's player entity (kind 6) for the type.
    CutsceneLoadRequest(int16_t playerId, int32_t team, int16_t value, int32_t type, bool keeper);
    // A composed generic face (kind 7): "_generic%d.pim" of the head number.
    CutsceneLoadRequest(int32_t headNumber, const GenericHeadInfo& info);
    // A read in flight is cancelled first; an owned buffer is freed, a
    // substitute built and never handed over deleted.
    ~CutsceneLoadRequest();
    CutsceneLoadRequest(const CutsceneLoadRequest&) = delete;
    CutsceneLoadRequest& operator=(const CutsceneLoadRequest&) = delete;

    // One step; true once the request is finished.
    bool Process();

    int32_t GetKind() const { return m_kind; }
    const char* GetPath() const { return m_path; }
    const char* GetName() const { return m_name[0] ? m_name : m_path; }
    void* GetBuffer() const { return m_buffer; }
    bool OwnsBuffer() const { return m_ownsBuffer != 0; }
    int32_t GetType() const { return m_owner; }
    int16_t GetPlayerId() const { return m_playerId; }
    int32_t GetTeam() const { return m_team; }

private:
    friend class CutsceneEntity;
    bool ProcessFile();
    bool ProcessSubstitute();
    bool AlreadyPresent() const;
    void Deliver(int32_t size);

    char m_path[kPathBytes] = {};
    char m_name[kNameBytes] = {};
    uint8_t m_ownsBuffer = 0;
    uint8_t m_useArena = 0;
    uint8_t m_useHeadArena = 0;
    uint8_t m_evict = 0;
    FileLoadRequest* m_file = nullptr;
    int32_t m_kind;
    void* m_buffer = nullptr;
    uint32_t m_placedBytes = 0;
    // The type whose record was open when the request was made (-1 none).
    int32_t m_owner = -1;
    // Kind 6.
    int16_t m_playerId = -1;
    int32_t m_team = 0;
    int16_t m_value = 0;
    int32_t m_type = -1;
    bool m_keeper = false;
    PlayerEntity* m_entity = nullptr;
    // Kind 7.
    int32_t m_head = 0;
    GenericHeadInfo m_info;
};

class CutsceneEntity : public AnimEntity {
public:
    enum : int32_t {
        kNoType = -1, kManager0 = 0, kManager1 = 1, kAssistant0 = 2, kAssistant1 = 3, kPhysio0 = 4, kPhysio1 = 5,
        kFirstParamedic = 6, kLastParamedic = 9, kFirstCrowd = 10, kLastCrowd = 15, kFirstCrowdSecond = 16,
        kLastCrowdSecond = 21, kPresenter = 22, kFirstSubstitute = 23, kLastSubstitute = 34,
    };
    static constexpr int32_t kEntities = 16;
    static constexpr int32_t kResourceTypes = 23;
    static constexpr int32_t kCrowdSlots = 6;
    static constexpr int32_t kSceneLayer = 38;
    static constexpr int32_t kSubstituteLayer = 41;
    static constexpr uint32_t kArenaBytes = 917504;
    static constexpr uint32_t kHeadArenaBytes = 51200;
    static constexpr const char* kDescription = "resources/entity/cutscene.xml";
    static constexpr const char* kChunk = "cutsceneentity";
    static constexpr const char* kHeadSkeleton = "animation/HIGH_HEAD_SKEL.hir";
    // A generic head's part hangs on the neck and plays the face curves.
    static constexpr int32_t kNeckJoint = 4;
    static constexpr const char* kFaceCurves = "characters/curves/FACE.fcv3";

    // Built from the description's "ANIM_ENTITY" element, hidden, with no
    // type; joins the list of cut-scene entities.
    CutsceneEntity();
    ~CutsceneEntity() override;

    // Once a match before the 16 entities are made: the chunk, the managers'
    // clothes, the head arena and the teams' crowd colours, the description,
    // the resource arena.
    static void Setup();
    // The description goes (after the constructions and the preload).
    static void Initialise();
    static void InitialiseAllModels();
    // The match's end: arenas, chunk, ready list, entity list and requests.
    static void Destroy();
    // Before the match's preload: every type released, the arena empty.
    static void Restart();
    // Queues the resources of a type (16-21 count as 10-15 for the team).
    static void PreLoad(int32_t type, int32_t team);
    static bool IsLoaded(int32_t type, int32_t team);
    // The entity playing a type: a waiting substitute (taken off the list
    // with `remove`), one dressed as the type, or the first free one dressed
    // now; null when none can be.
    static CutsceneEntity* GetEntityOfType(int32_t type);
    static AnimEntity* GetEntity(int32_t type, bool remove);
    static int32_t GetSubEntityTypeFromPlayerAndTeamAndOnOrOff(int32_t team, int32_t index, int32_t coming) {
        return kFirstSubstitute + 6 * team + 2 * index + (coming != 0 ? 1 : 0);
    }
    // Works the front request; 1 when the queue is empty afterwards.
    static int32_t ProcessLoadRequests();
    static void QueueLoadRequest(CutsceneLoadRequest* request);
    // Undresses the entity (hidden, no type).
    static void Release(CutsceneEntity* entity);

    // The substitutes' player entities ready for their cut-scene, by type.
    struct Ready {
        PlayerEntity* entity;
        int32_t type;
    };
    static const std::vector<Ready>& ReadyList();
    // A player entity that goes leaves the ready list.
    static void ForgetReadyEntity(const PlayerEntity* entity);
    // The waiting substitute of the side and player, off the ready list;
    // a queued request for him is finished at once (the team cannot wait).
    static PlayerEntity* TakeSubstitute(int32_t side, int16_t playerId);
    // Every waiting substitute deleted (the match's end).
    static void ClearReadyList();
    // The waiting substitutes and the queued requests for more.
    static void ClearSubstitutes();
    static bool IsSubstituteQueued(int32_t side, int16_t playerId);

    // Dresses the entity from loaded resources.
    bool SetupAsType(int32_t type);

    // A cut-scene actor's pose: the entity at the place (centimetres) turned
    // to the heading (0 facing +z, pi/2 facing +x), the skeleton on the
    // actor's card (the actor keeps it; null: the bind pose).
    void PlayCutscenePose(const Vector3& positionCm, float heading, IAL0_FrameCard* card);
    // The actor is done: its card leaves the skeleton.
    void EndCutscenePose(const IAL0_FrameCard* card);
    // Whether the skeleton holds a pose (an actor posed it at least once).
    bool HasPose() const { return m_hasPose; }
    // The scene's cull against the camera: a hidden entity is never on
    // screen; one on screen is submitted to the LOD manager.
    void CullTest(const GameCamera& camera);
    bool IsOnScreen() const { return IsVisible(); }
    static void CullAll(const GameCamera& camera);
    int32_t GetType() const { return m_type; }
    // A team's manager's head as his team's record describes it (the head
    // modulo 25, hair and facial hair modulo 3).
    static ManagerAppearance ManagerAppearanceOf(int32_t team);
    // A team's assistant's head, from the team's id: head number id mod 25,
    // hair id mod 3, facial hair id mod 2.
    static ManagerAppearance AssistantAppearanceOf(int32_t team);
    // The crowd's make-up the generic heads' races come from, given by the
    // match once its crowd is made (before the preload; `Destroy` forgets
    // it): a side's weights of the nine groups (the races) and its eight
    // supporters' groups (null or -1: none).
    static constexpr int32_t kRaces = GenericHeadTables::kRaces;
    static void SetCrowdMakeUp(int32_t side, const float weights[kRaces], const int32_t people[8]);
    // The generic heads' races: a paramedic's by the stadium's country
    // (the race of a country id, white for the countries no row names), a
    // physio's the group his team's make-up weighs most (the first on
    // ties), a crowd person's that of the team's supporter in his slot (the
    // physio's without one; white without a make-up).
    static int32_t RaceOfCountry(int32_t countryId);
    static int32_t PhysioRace(int32_t team);
    static int32_t CrowdRace(int32_t team, int32_t slot);
    // The meshes the entity is dressed in, and its head's.
    const std::vector<std::string>& GetMeshes() const { return m_meshes; }
    bool HasHead() const { return !m_head.empty(); }
    // What the entity wears over its outfit's meshes: a texture name a
    // material type (the top 18, bottom 16, shoes 8, watch 13, a replica
    // shirt 5).
    struct Clothing {
        int32_t type;
        std::string texture;
    };
    const std::vector<Clothing>& GetClothes() const { return m_clothes; }
    // The head's soft meshes by their resource names (head, then hair) and
    // its texture ("" none of its own). A generic head hangs on the head
    // part (the detailed head skeleton on the neck); the managers', their
    // assistants' and the presenter's are built on the body's skeleton.
    const std::vector<std::string>& GetHeadMeshes() const { return m_headMeshes; }
    const std::string& GetHeadTexture() const { return m_headTexture; }
    // Hard meshes on the head by resource name: an assistant's glasses.
    const std::vector<std::string>& GetHeadHardMeshes() const { return m_headHardMeshes; }
    // Whether his bottoms are shorts: his legs below them are bare.
    bool HasBareLegs() const;
    bool IsHeadOnPart() const { return m_headOnPart; }
    // The pictures the people's clothes name beside the composed and loaded
    // ones ("SUIT_TROUSERS.pim", the glasses, the crowd's jeans and shorts
    // the bottoms' names alias, and the others), read by `Setup` from
    // "resources/entity/cutscene/" where the disc has them.
    static constexpr const char* kClothesFolder = "resources/entity/cutscene/";
    static constexpr int32_t kClothesPictureCount = 11;
    static const char* const kClothesPictures[kClothesPictureCount];

    // For logs and tests.
    static const std::vector<CutsceneEntity*>& Entities();
    static int32_t QueuedRequests();
    static int32_t FinishedRequests();
    static uint32_t ArenaUsed();
    static uint32_t ArenaHighWater();
    static bool ArenaWrapped();
    static uint32_t HeadArenaUsed();
    static bool IsPreloaded(int32_t type);
    static int32_t GetCrowdSlotTop(int32_t slot);
    static int32_t GetCrowdColour(int32_t team);
    static int32_t GetPresenterHead();
    static int32_t CountDeliveredResources();
    // Files the requests found missing from the disc (each once).
    static int32_t MissingFiles();
    static const char* MissingFile(int32_t i);
    // The arena's size for tests that make it wrap (0: the full size);
    // taken by the next Setup.
    static void SetArenaBytesForTests(uint32_t bytes);
    // Reads through the queue at once (a phase loading); off in play.
    static void SetSynchronousLoading(bool on);
    static bool IsSynchronousLoading();
    // The nearest of the 50 crowd colours (the weighted distance).
    static int32_t NearestCrowdColour(uint8_t r, uint8_t g, uint8_t b);
    // The colour a team's manager's top is composed in: his team's first
    // kit colour, or the second when the first lies within 49,999 of white
    // and the second farther.
    static void ManagerTopColour(int32_t team, uint8_t out[3]);
    // The layer template a team's manager's top is composed on by his
    // outfit and clothes number ("resources/entity/manager/SUIT_JACKET_%02d.lyr2"
    // for outfit 0, "SMART_SHIRT_TIE_%02d" for 1 and 2, "PUFFER_JACKET_%02d"
    // for 5 and above); "" for the polo shirt (3) and the tracksuit (4).
    static std::string ManagerTopTemplate(int32_t team);
    // The trophy presenter's jacket: "SUIT_JACKET_03.lyr2" in black, as
    // "_manager_top2.pim".
    static constexpr const char* kPresenterJacket = "resources/entity/manager/SUIT_JACKET_03.lyr2";

protected:
    Vector3 GetScenePositionCm() const override { return m_position; }

private:
    friend class CutsceneLoadRequest;
    static void* PlaceInArena(uint32_t bytes, bool useArena, bool evict, bool* owned);
    static void* PlaceInHeadArena(uint32_t bytes);
    static void EvictOverlapping(const uint8_t* from, const uint8_t* to);
    static void ReleaseTypeResources(int32_t type);
    static void NoteDelivered(int32_t type, int32_t kind, const char* name);
    static void QueueGenericHead(int32_t a, GenericHeadInfo info, bool hats, int32_t team);
    static void QueueManagerHead(int32_t type, const ManagerAppearance& appearance, const char* role, int32_t team);
    static void QueueUniqueHead(int32_t number);
    static void QueueCrowdClothes(int32_t slot, int32_t team);
    static void DressManagers();

    // The head part with its curves and meshes (a generic head); false when
    // the disc or the animation layer has no head skeleton.
    bool HangHeadOnPart();

    int32_t m_type = kNoType;
    Vector3 m_position;
    std::vector<Clothing> m_clothes;
    std::vector<std::string> m_headMeshes;
    std::vector<std::string> m_headHardMeshes;
    std::string m_headTexture;
    bool m_headOnPart = false;
    bool m_hasPose = false;
    std::vector<std::string> m_meshes;
    std::string m_head;
};
