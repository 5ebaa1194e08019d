#pragma once
// The stadium's advert boards. The boards' meshes name their pictures
// "_ADVERT0.pim", "_ADVERT1.pim"...; "resources/global/adboards/AdBoards.xml"
// says which advert each name shows for the game's edition and language
// (the first LANGUAGE_ADVERTS whose LANGUAGE is the key, its ADVERTS, else
// its DAY_ADVERTS): a static advert is an alias of its picture, an animated
// one a rendered texture redrawn every frame from up to nine pictures that
// scroll (mode 0) or change through interleaved stripes (1 vertical, 2
// horizontal), resting between pictures. "_RandomAdvert0..2.pim" alias
// random static adverts. The animations are recorded for replays, 16 bytes
// an animated advert.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "camera/replay/ReplayRecordable.h"
#include "scene/entity/ZelEntity.h"

class DrawList;
class RenderedTexture;
class XmlNode;

class AnimatedAdvert {
public:
    enum Mode : int32_t { kScrolling = 0, kVertical = 1, kHorizontal = 2 };
    static constexpr int kMaxFrames = 9;
    static constexpr uint32_t kChangeRest = 900, kScrollTurnRest = 150, kScrollFrameRest = 300;

    // `target` null: the logic alone, its length from `width` and `height`.
    AnimatedAdvert(RenderedTexture* target, int32_t mode, uint32_t width, uint32_t height);

    // Adds a picture (its texture id and width); false past nine.
    bool AddFrame(int textureId, uint16_t width);
    // One frame's step.
    void Step();
    // Draws the frames into the texture (the replay's state while one plays).
    void Draw(DrawList& list, bool replay) const;

    int32_t Mode() const { return m_mode; }
    float Position() const { return m_position; }
    float Speed() const { return m_speed; }
    float Length() const { return m_length; }
    uint32_t Hold() const { return m_hold; }
    uint8_t Frame() const { return m_frame; }
    uint8_t FrameCount() const { return m_count; }
    RenderedTexture* Target() const { return m_target; }

    // Replay state.
    float m_replayPosition = 0.0f;
    uint8_t m_replayFrame = 0;
    void SetLive(float position, uint8_t frame) { m_position = position, m_frame = frame; }

private:
    RenderedTexture* m_target;
    int m_frames[kMaxFrames] = {};
    uint8_t m_count = 0;
    int32_t m_mode;
    float m_position = 0.0f;
    float m_speed = 0.5f;
    float m_length = 0.0f;
    uint16_t m_lastWidth = 0;
    uint32_t m_hold = 0;
    uint8_t m_frame = 0;
};

class AdvertsEntity : public ZelEntity, public ReplayRecordable {
public:
    static constexpr const char* kDocument = "resources/global/adboards/AdBoards.xml";
    static constexpr const char* kPictureFolder = "resources/global/AdBoards/";
    static constexpr int kRandomAliases = 3;
    static constexpr uint32_t kRecordBytes = 16;
    static AdvertsEntity* m_pInstance;
    static AdvertsEntity* ms_pUntaken;

    // The game's edition and language, set by the match before its scene.
    static void SetEdition(int32_t gameVersion, int32_t language);
    // The stream's factory: the single adverts entity of the match (a
    // second one is refused and logged); the one made before the stadium's
    // resources is handed over here.
    static AdvertsEntity* Create();
    // Made before the stadium's resources are compiled, so that the boards'
    // "_ADVERTn.pim" names resolve to their pictures; waits for the stream's
    // "ADVERTS" row to take it into the scene. Nothing when one exists.
    static void CreateBeforeResources();
    // The entity made early that no stream has taken yet (deleted here, for
    // a match torn down before its scene was read); null for none.
    static void DeleteUntaken();
    // The language key of an edition and language; null for none.
    static const char* LanguageKey(int32_t gameVersion, int32_t language);

    // Reads the document (the disc's when `root` is null) for the edition
    // and language; `document` names it in messages. An animated advert of
    // more than nine pictures stops the load naming the document.
    AdvertsEntity(const XmlNode* root, const char* document, int32_t gameVersion, int32_t language);
    ~AdvertsEntity() override;

    int CullTest(ViewPort&, CameraGraphics&) override { return kVisibleNeedsUpdate; }
    void Update() override;
    void UpdateCachedValues() override {}

    void RecordState(uint32_t* record) override;
    void PlaybackState(const uint32_t* previous, const uint32_t* next, float weight, float seconds) override;
    void EndPlayback() override { m_replaying = false; }

    int StaticCount() const { return m_static; }
    const std::vector<std::unique_ptr<AnimatedAdvert>>& Animated() const { return m_animated; }
    // The advert pictures the document named that no file gave.
    int Missing() const { return m_missing; }
    const char* Key() const { return m_key; }

    static void DrawAdvert(void* user, RenderedTexture& texture, DrawList& list, int path);

private:
    void Load(const XmlNode* root, const char* document, int32_t gameVersion, int32_t language);
    int Picture(const XmlNode* labels, const char* label, uint16_t* width);

    std::vector<std::unique_ptr<AnimatedAdvert>> m_animated;
    std::vector<std::unique_ptr<RenderedTexture>> m_textures;
    int m_static = 0;
    int m_missing = 0;
    const char* m_key = nullptr;
    bool m_replaying = false;
};
