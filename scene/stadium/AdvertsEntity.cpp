/*
 * Ties the boards' numbered texture names to pictures and runs the animated adverts. Load aliases
 * the static adverts, then makes a rendered texture for each animated one. Update steps the
 * animations and requests redraws; a redraw comes back through DrawAdvert to AnimatedAdvert::Draw.
 * Playback writes separate replay fields, which Draw reads while m_replaying is set, so the live
 * animation is not overwritten. SetEdition has to come before either factory; an entity from
 * CreateBeforeResources waits in ms_pUntaken until Create hands it over or DeleteUntaken deletes
 * it.
 */
#include "scene/stadium/AdvertsEntity.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "camera/replay/ReplayRecorder.h"
#include "core/CrashScreen.h"
#include "core/FileSystem.h"
#include "core/MathUtil.h"
#include "core/Xml.h"
#include "gfx/BitMap.h"
#include "gfx/RenderedTexture.h"
#include "gfx/TexManager.h"
#include "gfx/Texture.h"
#include "platform/Print.h"
#include "render/DrawList.h"
#include "render/ScreenPrimitives.h"

// Set by the first entity constructed and cleared only by that entity's destructor.
AdvertsEntity* AdvertsEntity::m_pInstance = nullptr;
AdvertsEntity* AdvertsEntity::ms_pUntaken = nullptr;

namespace {

constexpr size_t kNameChars = 32;

// Labels and file names are compared and used by their first 32 characters only, so two labels
// that differ later count as the same. Null gives an empty string.
std::string Cut(const char* text) { return std::string(text != nullptr ? text : "").substr(0, kNameChars); }

const char* ChildText(const XmlNode* element, const char* name) {
    const XmlNode* n = element != nullptr ? element->SelectSingleNode(name) : nullptr;
    return n != nullptr ? n->NodeStringValue() : nullptr;
}

// A missing element, a missing child and text that is not a number all give 0, which Load takes
// for the texture's size as a reason to make no texture.
int ChildInt(const XmlNode* element, const char* name) {
    const char* text = ChildText(element, name);
    return text != nullptr ? std::atoi(text) : 0;
}

bool Is(const XmlNode* n, const char* name) { return n->NodeName() != nullptr && std::strcmp(n->NodeName(), name) == 0; }

// A screen pixel of the advert's texture as a primitive coordinate around
// the drawing area's centre.
GsValue ToGs(float pixel, uint32_t size) { return GsValue(0x8000 + int((pixel - float(size) / 2.0f) * 16.0f)); }

// Draws the part [u0, u1) x [v0, v1) of the picture at (x, y) of the target.
void Sprite(DrawList& list, Texture& picture, const RenderedTexture& target, float x, float y, float u0, float v0,
            float u1, float v1) {
    // An empty part draws nothing: an interleaved change at position 0 has stripes of no width and
    // ends here.
    if (u1 <= u0 || v1 <= v0) return;
    picture.Draw(list);
    list.OpenDirect();
    // The primitive is built in place in the list's reserved space, between OpenDirect and
    // CloseDirect. Sizes and texture coordinates are in sixteenths, so a 64-texel span is passed
    // as 1024; the same span serves for the target and the picture.
    new (list.Reserve(sizeof(TileUvRgba)))
        TileUvRgba(GsPoint(ToGs(x, target.Width()), ToGs(y, target.Height())), GsValue(int((u1 - u0) * 16.0f)),
                   GsValue(int((v1 - v0) * 16.0f)), 0, GsTextureUv(GsValue(int(u0 * 16.0f)), GsValue(int(v0 * 16.0f))),
                   GsValue(int((u1 - u0) * 16.0f)), GsValue(int((v1 - v0) * 16.0f)), 0x80, 0x80, 0x80, 0x80);
    list.CloseDirect();
}

}  // namespace

// ---- AnimatedAdvert ----

AnimatedAdvert::AnimatedAdvert(RenderedTexture* target, int32_t mode, uint32_t width, uint32_t height)
    : m_target(target), m_mode(mode) {
    // A real target's size replaces the one passed in. A scrolling advert starts with length 0 and
    // gains it in AddFrame.
    if (target != nullptr) width = target->Width(), height = target->Height();
    // The texture's first dimension is its height, as it is made.
    if (mode == kVertical) m_length = float(height) * 0.25f;
    // A width of 256 gives length 16, which a speed of 0.5 covers in 32 steps.
    if (mode == kHorizontal) m_length = float(width) * 0.0625f;
}

// The first picture adds no length, because the strip starts with it in view: three pictures of
// 256 give a travel of 512. Call this before stepping, as Step measures its turns and rests
// against these totals.
bool AnimatedAdvert::AddFrame(int textureId, uint16_t width) {
    if (m_count >= kMaxFrames) return false;
    if (m_mode == kScrolling && m_count > 0) {
        m_length += float(width);
        m_lastWidth = width;
    }
    m_frames[m_count++] = textureId;
    return true;
}

void AnimatedAdvert::Step() {
    // An unknown mode falls back to scrolling and spends this step on the change. Pictures added
    // before that did not add to the length.
    if (m_mode < kScrolling || m_mode > kHorizontal) {
        m_mode = kScrolling;
        return;
    }
    if (m_hold != 0) {
        --m_hold;
        return;
    }
    if (m_mode != kScrolling) {
        // At full length the next picture's stripes have closed up, so going back to position 0
        // with the next frame number shows the same picture. The frame number wraps to 0 after the
        // last one, and the rest begins.
        if ((m_position >= m_length && m_speed > 0.0f) || (m_position == 0.0f && m_speed < 0.0f)) {
            m_position = 0.0f;
            if (++m_frame >= m_count) m_frame = 0;
            m_hold = kChangeRest;
        } else {
            m_position += m_speed;
        }
        return;
    }
    // The exact comparison works because widths are whole and the speed is 0.5, so the position
    // lands on the length. A one-picture strip has length 0 and keeps turning here without moving.
    if ((m_position == m_length && m_speed > 0.0f) || (m_position == 0.0f && m_speed < 0.0f)) {
        m_hold = kScrollTurnRest;
        m_speed = -m_speed;
        return;
    }
    // With pictures 256 wide, the step that reaches 256 leaves a remainder of 0 and starts a rest;
    // the next gives 256.5, whose remainder 0.5 is not below the speed, so the strip moves on. At
    // the end of the strip this rest runs out before the turn's own rest starts, 300 steps and
    // then 150.
    m_position += m_speed;
    // The strip rests at each picture's edge (a one-picture strip has none).
    if (m_lastWidth > 0 && std::fmod(m_position, float(m_lastWidth)) < std::fabs(m_speed)) m_hold = kScrollFrameRest;
}

void AnimatedAdvert::Draw(DrawList& list, bool replay) const {
    if (m_target == nullptr || m_count == 0) return;
    const float position = replay ? m_replayPosition : m_position;
    // The frame number may come from a replay record, so it is limited to the pictures present.
    // The count was checked above, since 0 - 1 would wrap to 255.
    const uint8_t frame = std::min<uint8_t>(replay ? m_replayFrame : m_frame, uint8_t(m_count - 1));
    const float w = float(m_target->Width()), h = float(m_target->Height());
    if (m_mode == kScrolling) {
        // The pictures side by side, moved left by the position.
        float x = -position;
        for (int i = 0; i < m_count && x < w; ++i) {
            Texture* t = TexManager::GetTexture(m_frames[i]);
            if (t == nullptr) continue;
            const float tw = float(t->m_width);
            // At position 100, with target and pictures 256 wide, the first picture is drawn at 0
            // from texel 100 for 156 pixels, and the second at 156 for the remaining 100. Parts
            // outside the target are cut off here.
            if (x + tw > 0.0f) Sprite(list, *t, *m_target, std::max(x, 0.0f), 0.0f, std::max(-x, 0.0f), 0.0f,
                                      std::min(tw, w - x), float(t->m_height));
            x += tw;
        }
        return;
    }
    // The picture shown, then the next one's share of each stripe: 4-pixel
    // stripes across (vertical) or 16-pixel bands down (horizontal).
    Texture* shown = TexManager::GetTexture(m_frames[frame]);
    // The last picture is followed by the first; a single picture is followed by itself.
    Texture* next = TexManager::GetTexture(m_frames[(frame + 1) % m_count]);
    if (shown != nullptr) Sprite(list, *shown, *m_target, 0, 0, 0, 0, float(shown->m_width), float(shown->m_height));
    if (next == nullptr || m_length <= 0.0f) return;
    // Position 8 of length 16 gives 0.5: 2 pixels of each 4-pixel stripe, or 8 of each 16-pixel
    // band. The test above keeps a zero length out of the division.
    const float share = std::clamp(position / m_length, 0.0f, 1.0f);
    // These turn target pixels into picture texels: a picture 128 wide on a target 256 wide gives
    // 0.5.
    const float su = float(next->m_width) / w, sv = float(next->m_height) / h;
    if (m_mode == kVertical) {
        for (float x = 0; x < w; x += 4.0f)
            Sprite(list, *next, *m_target, x, 0, x * su, 0, (x + 4.0f * share) * su, float(next->m_height));
    } else {
        for (float y = 0; y < h; y += 16.0f)
            Sprite(list, *next, *m_target, 0, y, 0, y * sv, float(next->m_width), (y + 16.0f * share) * sv);
    }
}

// ---- AdvertsEntity ----

namespace {
// Without a SetEdition call these defaults select LANGUAGE_ENGLISH.
int32_t gGameVersion = 0, gLanguage = 1;
}  // namespace

void AdvertsEntity::SetEdition(int32_t gameVersion, int32_t language) {
    gGameVersion = gameVersion;
    gLanguage = language;
}

AdvertsEntity* AdvertsEntity::Create() {
    // This test has to precede the one for m_pInstance, because the early entity is itself the
    // instance and would be refused. Clearing ms_pUntaken passes it to the caller, and
    // DeleteUntaken no longer deletes it.
    if (AdvertsEntity* early = ms_pUntaken) {
        ms_pUntaken = nullptr;
        return early;
    }
    if (m_pInstance != nullptr) {
        platform::Printf("Scene: a second ADVERTS is not made\n");
        return nullptr;
    }
    return new AdvertsEntity(nullptr, kDocument, gGameVersion, gLanguage);
}

void AdvertsEntity::CreateBeforeResources() {
    if (m_pInstance != nullptr) return;
    ms_pUntaken = new AdvertsEntity(nullptr, kDocument, gGameVersion, gLanguage);
    platform::Printf("Scene: advert boards for %s: %d static, %d animated, %d pictures missing\n",
                     ms_pUntaken->m_key != nullptr ? ms_pUntaken->m_key : "no language", ms_pUntaken->m_static,
                     int(ms_pUntaken->m_animated.size()), ms_pUntaken->m_missing);
}

// The destructor clears ms_pUntaken, so a second call deletes null, which does nothing.
void AdvertsEntity::DeleteUntaken() { delete ms_pUntaken; }

// A listed edition decides before the language does: edition 1 gives LANGUAGE_VOR whatever the
// language. Other editions, such as 0, go by language, where 8 to 11 and unlisted values give null
// and Load then finds no adverts.
const char* AdvertsEntity::LanguageKey(int32_t gameVersion, int32_t language) {
    switch (gameVersion) {
        case 1: return "LANGUAGE_VOR";
        case 2: return "LANGUAGE_AUSTRALIAN";
        case 3: return language == 2 ? "LANGUAGE_KWAD_FRENCH" : "LANGUAGE_KWAD_DUTCH";
        case 5: return "LANGUAGE_AUSTRIA";
        case 8: return "LANGUAGE_ARABIC";
        case 9: return "LANGUAGE_AMERICAN";
        default: break;
    }
    static const char* const kByLanguage[] = {"LANGUAGE_JAPANESE", "LANGUAGE_ENGLISH", "LANGUAGE_FRENCH",
                                              "LANGUAGE_SPANISH",  "LANGUAGE_GERMAN",  "LANGUAGE_ITALIAN",
                                              "LANGUAGE_DUTCH",    "LANGUAGE_PORTUGUESE"};
    if (language >= 0 && language <= 7) return kByLanguage[language];
    switch (language) {
        case 12: return "LANGUAGE_NORWAY";
        case 13: return "LANGUAGE_SWEDEN";
        case 14: return "LANGUAGE_DENMARK";
        case 15: return "LANGUAGE_FINLAND";
        case 16: return "LANGUAGE_KOREAN";
        default: return nullptr;
    }
}

// The flag value 3 is kUpdateEveryFrame together with kListFirst.
AdvertsEntity::AdvertsEntity(const XmlNode* root, const char* document, int32_t gameVersion, int32_t language)
    : ZelEntity(3), ReplayRecordable(256) {
    if (m_pInstance == nullptr) m_pInstance = this;
    if (root != nullptr) {
        Load(root, document, gameVersion, language);
    } else {
        XmlFile file(kDocument);
        if (file.RootNode() == nullptr) {
            platform::Printf("Scene: no advert boards: %s is missing or unreadable\n", kDocument);
        } else {
            Load(file.RootNode(), kDocument, gameVersion, language);
        }
    }
    // Registering waits for Load because the record size depends on the number of animated
    // adverts: 4 words each, so three adverts need 12.
    ReplayRecorder::Unregister(this);
    ReplayRecorder::Register(this, uint32_t(m_animated.size()) * kRecordBytes / 4);
}

// The textures' callbacks hold this entity's address, so they are unset before the members go.
AdvertsEntity::~AdvertsEntity() {
    for (const auto& advert : m_animated)
        if (advert->Target() != nullptr) advert->Target()->SetDrawCallback(nullptr, nullptr);
    if (m_pInstance == this) m_pInstance = nullptr;
    if (ms_pUntaken == this) ms_pUntaken = nullptr;
}

// Resolves a label through the first ADVERT under the root that carries it, and returns a texture
// id or -1. Each failed lookup adds to m_missing, so a missing picture used by two adverts counts
// twice.
int AdvertsEntity::Picture(const XmlNode* root, const char* label, uint16_t* width) {
    std::string file;
    for (const XmlNode* n = root->FirstChild(); n != nullptr; n = n->NextSibling())
        if (Is(n, "ADVERT") && Cut(ChildText(n, "LABEL")) == Cut(label)) {
            file = Cut(ChildText(n, "FILE"));
            break;
        }
    if (file.empty()) {
        platform::Printf("Scene: advert %s has no picture in %s\n", label != nullptr ? label : "(none)", kDocument);
        ++m_missing;
        return -1;
    }
    // The texture is added below under this same name without its folder, so another advert using
    // the file finds it here and does not load it again.
    int id = TexManager::GetTexId(file.c_str());
    if (id < 0) {
        const std::string path = std::string(kPictureFolder) + file;
        if (!FileSystem::FileExists(path.c_str())) {
            platform::Printf("Scene: advert picture %s is not on the disc\n", path.c_str());
            ++m_missing;
            return -1;
        }
        auto* bitmap = new BitMap(true);
        bitmap->InitPim(path.c_str());
        id = TexManager::AddTex(bitmap, file.c_str(), Texture::kPath3, Texture::kPath3, nullptr, true);
    }
    if (width != nullptr) {
        const Texture* t = TexManager::GetTexture(id);
        *width = t != nullptr ? t->m_width : 0;
    }
    return id;
}

void AdvertsEntity::Load(const XmlNode* root, const char* document, int32_t gameVersion, int32_t language) {
    const XmlNode* rendered = root->SelectSingleNode("RENDERED_TEXTURE");
    const int height = ChildInt(rendered, "HEIGHT"), width = ChildInt(rendered, "WIDTH");
    const uint8_t psm = uint8_t(ChildInt(rendered, "PIXEL_FORMAT") & 0xFF);
    const int levels = ChildInt(rendered, "MIPMAP_LEVELS");
    // The key points to a string literal, not into the document, so it stays valid after the XML
    // is gone.
    m_key = LanguageKey(gameVersion, language);
    const XmlNode* adverts = nullptr;
    // A matching language with neither ADVERTS nor DAY_ADVERTS does not end the search; a later
    // entry with the same key can still supply them. A null key skips the loop.
    for (const XmlNode* n = root->FirstChild(); n != nullptr && adverts == nullptr && m_key != nullptr;
         n = n->NextSibling()) {
        const char* key = Is(n, "LANGUAGE_ADVERTS") ? ChildText(n, "LANGUAGE") : nullptr;
        if (key == nullptr || std::strcmp(key, m_key) != 0) continue;
        adverts = n->SelectSingleNode("ADVERTS");
        if (adverts == nullptr) adverts = n->SelectSingleNode("DAY_ADVERTS");
    }
    if (adverts == nullptr) {
        platform::Printf("Scene: %s has no adverts for %s\n", document, m_key != nullptr ? m_key : "this language");
        return;
    }
    int n = 0;
    char alias[32];
    for (const XmlNode* a = adverts->FirstChild(); a != nullptr; a = a->NextSibling()) {
        if (!Is(a, "ADVERT")) continue;
        const int id = Picture(root, a->NodeStringValue(), nullptr);
        // The number advances even when the picture is missing, so one missing file does not shift
        // the names of the adverts after it.
        std::snprintf(alias, sizeof alias, "_ADVERT%d.pim", n++);
        if (const Texture* t = id >= 0 ? TexManager::GetTexture(id) : nullptr) TexManager::SetTextureAlias(t->Name(), alias);
    }
    // Static adverts take the lower numbers wherever they stand in the document, and the animated
    // ones continue from there: with five static adverts the first animated one is _ADVERT5.
    m_static = n;
    for (const XmlNode* a = adverts->FirstChild(); a != nullptr; a = a->NextSibling()) {
        if (!Is(a, "ANIMATED_ADVERT")) continue;
        const XmlNode* type = a->GetAttribute("TYPE");
        const char* kind = type != nullptr ? type->AttributeValue() : nullptr;
        // A missing or unrecognised TYPE scrolls.
        int32_t mode = AnimatedAdvert::kScrolling;
        if (kind != nullptr && strcasecmp(kind, "Vertical_Interleaved") == 0) mode = AnimatedAdvert::kVertical;
        if (kind != nullptr && strcasecmp(kind, "Horizontal_Interleaved") == 0) mode = AnimatedAdvert::kHorizontal;
        char name[32];
        std::snprintf(name, sizeof name, "_ADVERT%d", n++);
        RenderedTexture* target = nullptr;
        if (height > 0 && width > 0) {
            // m_textures owns the texture and the advert only points to it. Each is allocated on
            // its own, so its address, by which DrawAdvert finds the advert, survives growth of
            // the vector.
            m_textures.push_back(std::make_unique<RenderedTexture>(name, uint32_t(height), uint32_t(width), psm,
                                                                   uint32_t(std::max(levels, 0)), false));
            target = m_textures.back().get();
            target->AddToTexManager();
            target->SetDrawCallback(&AdvertsEntity::DrawAdvert, this);
        }
        auto advert = std::make_unique<AnimatedAdvert>(target, mode, uint32_t(std::max(width, 0)),
                                                       uint32_t(std::max(height, 0)));
        for (const XmlNode* f = a->FirstChild(); f != nullptr; f = f->NextSibling()) {
            if (!Is(f, "ADVERT")) continue;
            uint16_t w = 0;
            const int id = Picture(root, f->NodeStringValue(), &w);
            // A missing picture is left out and takes none of the nine places.
            if (id < 0) continue;
            if (!advert->AddFrame(id, w))
                FatalErrorf("%s: animated advert %s has more than %d pictures", document, name,
                            AnimatedAdvert::kMaxFrames);
        }
        m_animated.push_back(std::move(advert));
    }
    // With no static advert there is nothing to draw a random one from.
    if (m_static > 0)
        for (int i = 0; i < kRandomAliases; ++i) {
            char from[32], random[32];
            std::snprintf(from, sizeof from, "_ADVERT%u.pim", MathUtil::IntFastRand(unsigned(m_static)));
            std::snprintf(random, sizeof random, "_RandomAdvert%d.pim", i);
            // The alias is set on the picture's own name. A number whose picture was missing
            // leaves this random name unset, and two random names may show the same advert.
            if (const Texture* t = TexManager::GetPotentiallyNullNamedTexture(from))
                TexManager::SetTextureAlias(t->Name(), random);
        }
}

// Only the live state is stepped, even while a replay is shown.
void AdvertsEntity::Update() {
    for (const auto& advert : m_animated) {
        advert->Step();
        // The picture moves: drawn again where it is at its next use.
        if (advert->Target() != nullptr) advert->Target()->RequestRedraw();
    }
}

// Each advert fills four words: the position's float bits, the frame number and two zeros. During
// playback the replayed state is written instead of the live one. The buffer must hold the size
// registered in the constructor.
void AdvertsEntity::RecordState(uint32_t* record) {
    for (const auto& advert : m_animated) {
        const float position = m_replaying ? advert->m_replayPosition : advert->Position();
        std::memcpy(&record[0], &position, 4);
        record[1] = m_replaying ? advert->m_replayFrame : advert->Frame();
        record[2] = record[3] = 0;
        record += kRecordBytes / 4;
    }
}

// Positions are blended only within one frame number: 10 and 10.5 at weight 0.5 give 10.25. When
// an interleaved advert goes from 16 on frame 0 to 0 on frame 1, a blend would give 8 and show the
// new frame half changed, so the next record's position is used as it is. Without a next record
// nothing changes.
void AdvertsEntity::PlaybackState(const uint32_t* previous, const uint32_t* next, float weight, float) {
    if (next == nullptr) return;
    m_replaying = true;
    for (const auto& advert : m_animated) {
        float a = 0, b = 0;
        std::memcpy(&b, &next[0], 4);
        const uint8_t frame = uint8_t(next[1]);
        if (previous != nullptr) std::memcpy(&a, &previous[0], 4);
        advert->m_replayFrame = frame;
        advert->m_replayPosition =
            previous != nullptr && uint8_t(previous[1]) == frame ? a + (b - a) * weight : b;
        if (advert->Target() != nullptr) advert->Target()->RequestRedraw();
        next += kRecordBytes / 4;
        if (previous != nullptr) previous += kRecordBytes / 4;
    }
}

// One callback serves all the targets, so the advert is found by its texture's address.
void AdvertsEntity::DrawAdvert(void* user, RenderedTexture& texture, DrawList& list, int) {
    const auto* self = static_cast<const AdvertsEntity*>(user);
    for (const auto& advert : self->m_animated)
        if (advert->Target() == &texture) advert->Draw(list, self->m_replaying);
}
