/*
 * The stadium's big screen is painted into a rendered texture, as a cross-fade between a current
 * content and a pending one. Match events only ask for a content through SetNewScreenContent;
 * Update moves the fade on, reads the clock and asks for a redraw when something visible changed;
 * the texture then calls back DrawContents to paint. Words and figures come from text panels,
 * which rasterise a text once into a pair of 8-bit textures and afterwards just draw them. For
 * replays the state is packed into a few words, and the same format serves to save the live state
 * and put it back.
 */
#include "scene/stadium/StadiumScreenEntity.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "ai/ballplay/BallPlayEvents.h"
#include "ai/framework/MatchEvents.h"
#include "camera/CutsceneManager.h"
#include "core/EventManager.h"
#include "core/ReplayEvent.h"
#include "gfx/BitMap.h"
#include "gfx/KitPalette.h"
#include "gfx/RenderedTexture.h"
#include "render/View.h"
#include "gfx/TexManager.h"
#include "gfx/Texture.h"
#include "menu/text/Fonts.h"
#include "platform/GsRegs.h"
#include "platform/Print.h"
#include "render/DrawList.h"
#include "render/References.h"
#include "render/ScreenPrimitives.h"

StadiumScreenEntity* StadiumScreenEntity::ms_pInstance = nullptr;

namespace {

// Shared by every screen and set apart from its creation. Each callback may be null and is tested
// before use. The stoppage text is read in the constructor only, so its source has to be set
// before Create.
StadiumScreenEntity::Sources gSources;

// Widens char by char, which is right for plain ASCII only.
std::u16string Ascii(const char* text) { return std::u16string(text, text + std::char_traits<char>::length(text)); }

std::u16string Upper(std::u16string text) {
    for (char16_t& c : text) c = char16_t(UniToUpper(uint16_t(c)));
    return text;
}

UnicodeString ToUnicode(const std::u16string& text) {
    UnicodeString out;
    std::vector<uint16_t> chars(text.begin(), text.end());
    if (!chars.empty()) out.AppendChars(chars.data(), uint32_t(chars.size()));
    return out;
}

// A 16-entry ramp of the colour's alpha over a transparent background,
// the font's coverage the index.
void FillAlphaRamp(BitMap& bitmap, uint32_t colour) {
    uint8_t* clut = reinterpret_cast<uint8_t*>(bitmap.m_clut);
    for (uint32_t i = 0; i < 256; ++i) {
        // The font gives 16 levels but the palette has 256 entries; those past 15 repeat the last
        // one.
        const uint32_t k = std::min<uint32_t>(i, 15);
        // Csm1Index turns the index into the entry's place in the palette's stored order, which is
        // not a straight run.
        uint8_t* e = clut + 4 * Csm1Index(i);
        // The colour is 0xRRGGBB and the entry is stored red first: 0xF00025 gives the bytes F0,
        // 00, 25.
        e[0] = k == 0 ? 0 : uint8_t(colour >> 16);
        e[1] = k == 0 ? 0 : uint8_t(colour >> 8);
        e[2] = k == 0 ? 0 : uint8_t(colour);
        // The hardware counts alpha 0x80 as opaque, so level 15 gives 128 and level 8 gives 68.
        e[3] = uint8_t(k * 0x80 / 15);
    }
}

// A screen pixel's primitive coordinate in the rendered texture (its
// centre is the drawing area's, 2048 pixels in).
// TEST: depth test on, every pixel passes; ALPHA: (Cs - Cd) x As + Cd.
constexpr uint32_t kTestAlways = (1u << 16) | (1u << 17);
// Bit 2 selects the colour already there as the one subtracted, bit 6 as the one added; the source
// fields are zero and need no bits. The product is divided by 128, so an alpha of 0x80 replaces
// the pixel entirely.
constexpr uint32_t kAlphaBlend = (1u << 2) | (1u << 6);

// Coordinates are in sixteenths of a pixel, and 0x8000 is 2048 pixels. For a size of 256, pixel 0
// becomes 0x7800 and pixel 128 becomes 0x8000.
GsValue ToGs(float pixel, int size) { return GsValue(0x8000 + int((pixel - float(size) / 2.0f) * 16.0f)); }

// Stretches the whole texture over a rectangle given by its top left corner and size in screen
// pixels. The texture goes into the list ahead of the sprite that samples it. The vertex colour
// 0x80 leaves the texture's colours unchanged, so only alpha varies.
void DrawSprite(DrawList& list, Texture& texture, float x, float y, float width, float height, int screenWidth,
                int screenHeight, uint8_t alpha) {
    texture.Draw(list);
    list.OpenDirect();
    new (list.Reserve(sizeof(TileUvRgba)))
        TileUvRgba(GsPoint(ToGs(x, screenWidth), ToGs(y, screenHeight)), GsValue(int(width * 16.0f)),
                   GsValue(int(height * 16.0f)), 0, GsTextureUv(0, 0), GsValue(texture.m_width * 16),
                   GsValue(texture.m_height * 16), 0x80, 0x80, 0x80, alpha);
    list.CloseDirect();
}

}  // namespace

// ---- ScreenTextPanel ----

ScreenTextPanel::ScreenTextPanel(const char* name, int bitmapWidth, int bitmapHeight, float x, float y, float width,
                                 float height, uint32_t colour)
    : m_name(name),
      m_bitmapWidth(bitmapWidth),
      m_bitmapHeight(bitmapHeight),
      m_x(x),
      m_y(y),
      m_width(width),
      m_height(height),
      m_colour(colour) {}

// The panel owns its entries in the texture manager; a negative id was never registered.
ScreenTextPanel::~ScreenTextPanel() {
    for (int& id : m_textureIds)
        if (id >= 0) TexManager::RemoveTex(id);
}

// Only the text is compared, so the same words with another font or justification are not drawn
// again. m_drawn lets a first text through even when it is empty and so equal to the initial
// m_text.
void ScreenTextPanel::SetText(const std::u16string& text, unsigned font, int justify) {
    if (m_drawn && text == m_text) return;
    // Font measures are in sixteenths of a pixel. In a bitmap 128 wide, a text of 100 pixels
    // starts at 14 when centred and at 27 when set right, which leaves one free column at the
    // edge.
    const int width = StadiumScreenEntity::FontWidth16(text, font) / 16;
    int x = 0;
    if (justify == kCentre) x = (m_bitmapWidth - width) / 2;
    if (justify == kRight) x = m_bitmapWidth - width - 1;
    int ascent = 0, descent = 0, w = 0;
    ToUnicode(text).GetBitMapDimensions(font, 0, &w, &ascent, &descent, false, 1.0f, 1.0f);
    // Centres the ascent in the height: 20 pixels of ascent in a bitmap of 32 put the baseline at
    // 26.
    Render(text, font, x, (ascent / 16 + m_bitmapHeight) / 2);
}

// The width passed covers the minutes and the colon, and the pen starts that far left of the
// middle. The seconds therefore begin at the centre column and the clock does not shift as its
// digits change: 24 pixels of minutes in a bitmap of 64 start at 8.
void ScreenTextPanel::SetClockText(const std::u16string& text, unsigned font, int minutesWidth16) {
    if (m_drawn && text == m_text) return;
    int ascent = 0, descent = 0, w = 0;
    ToUnicode(text).GetBitMapDimensions(font, 0, &w, &ascent, &descent, false, 1.0f, 1.0f);
    Render(text, font, m_bitmapWidth / 2 - minutesWidth16 / 16, (m_bitmapHeight + ascent / 16) / 2);
}

void ScreenTextPanel::Render(const std::u16string& text, unsigned font, int x, int baseline) {
    m_text = text;
    m_drawn = true;
    ++m_redraws;
    if (FontManager::m_fm.Slot(font).IsEmpty()) return;
    // The font draws four bits a pixel, two pixels to a byte: a 128 by 32 panel needs 64 bytes a
    // row, 2048 in all. Starting from zero clears the former text.
    std::vector<uint8_t> coverage(size_t((m_bitmapWidth + 1) / 2) * size_t(m_bitmapHeight), 0);
    // The pen and the baseline in whole pixels of the bitmap.
    ToUnicode(text).DrawToBitMap(coverage.data(), m_bitmapWidth, m_bitmapHeight, font, x, baseline, 0);
    // Layer 0 is the text, layer 1 its shadow. Both take the same coverage and differ only in
    // their palette, which is filled when the layer is made and stays.
    for (int layer = 0; layer < 2; ++layer) {
        // Each layer's texture is made once; a new text rewrites its texels
        // and sends them again with the next draw.
        Texture* texture = m_textureIds[layer] >= 0 ? TexManager::GetTexture(m_textureIds[layer]) : nullptr;
        BitMap* bitmap = texture != nullptr ? texture->Bitmap() : nullptr;
        if (bitmap == nullptr) {
            bitmap = new BitMap(false);
            bitmap->m_width = uint16_t(m_bitmapWidth);
            bitmap->m_height = uint16_t(m_bitmapHeight);
            bitmap->m_pixelFormat = kPsmT8;
            bitmap->m_clutFormat = kPsmCt32;
            bitmap->AllocateTextureData();
            bitmap->m_colourCount = 256;
            FillAlphaRamp(*bitmap, layer == 0 ? m_colour : 0u);
        }
        for (int y = 0; y < m_bitmapHeight; ++y)
            for (int px = 0; px < m_bitmapWidth; ++px) {
                // Even pixels sit in the low half of the byte and odd ones in the high half: pixel
                // 5 is the high half of byte 2. The result is one palette index a byte.
                const uint8_t byte = coverage[size_t(y) * size_t((m_bitmapWidth + 1) / 2) + size_t(px / 2)];
                bitmap->m_texels[size_t(y) * size_t(m_bitmapWidth) + size_t(px)] =
                    uint8_t((px & 1) ? byte >> 4 : byte & 15);
            }
        if (texture == nullptr) {
            bitmap->RebuildUploadPackets();
            char name[48];
            std::snprintf(name, sizeof name, "%s%s.pim", m_name.c_str(), layer == 0 ? "" : "Shadow");
            m_textureIds[layer] = TexManager::AddTex(bitmap, name, Texture::kPath3, Texture::kPath3, nullptr, true);
            StadiumScreenEntity::UseScreenRing(m_textureIds[layer]);
        } else {
            texture->m_uploadNeeded = 1;
        }
    }
}

// The shadow goes first so that the text covers it. A layer that has no texture yet is passed
// over.
void ScreenTextPanel::Draw(DrawList& list, uint8_t alpha, int screenWidth, int screenHeight) const {
    Texture* shadow = m_textureIds[1] >= 0 ? TexManager::GetTexture(m_textureIds[1]) : nullptr;
    Texture* text = m_textureIds[0] >= 0 ? TexManager::GetTexture(m_textureIds[0]) : nullptr;
    if (shadow != nullptr)
        DrawSprite(list, *shadow, m_x + kShadowOffset, m_y + kShadowOffset, m_width, m_height, screenWidth,
                   screenHeight, alpha);
    if (text != nullptr) DrawSprite(list, *text, m_x, m_y, m_width, m_height, screenWidth, screenHeight, alpha);
}

void StadiumScreenEntity::UseScreenRing(int textureId) {
    // Textures placed while the screen draws must not take the screen's
    // own place: they stream through the second ring, the screen through
    // the first.
    if (Texture* t = textureId >= 0 ? TexManager::GetTexture(textureId) : nullptr) t->m_ringClass = 1;
}

// ---- StadiumScreenEntity ----

void StadiumScreenEntity::SetSources(const Sources& sources) { gSources = sources; }

// Returns null when a screen already exists or the stadium has no texture for one, so callers must
// be ready for a match without a screen. The constructor itself registers the instance.
StadiumScreenEntity* StadiumScreenEntity::Create(const std::u16string& homeName, const std::u16string& awayName) {
    if (ms_pInstance != nullptr) {
        platform::Printf("Scene: a second stadium screen refused\n");
        return nullptr;
    }
    auto* target = static_cast<RenderedTexture*>(
        References::ResolvePossiblyNullReference(kLabel, References::REF_TEXTURE));
    if (target == nullptr) {
        platform::Printf("Scene: the stadium has no \"%s\": no stadium screen\n", kLabel);
        return nullptr;
    }
    return new StadiumScreenEntity(target, homeName, awayName);
}

StadiumScreenEntity::StadiumScreenEntity(RenderedTexture* target, const std::u16string& homeName,
                                         const std::u16string& awayName)
    : ZelEntity(0), ReplayRecordable(kRecordWords * 4), m_target(target) {
    if (ms_pInstance == nullptr) ms_pInstance = this;
    if (target != nullptr) {
        m_width = int(target->Width());
        m_height = int(target->Height());
        if (target->TextureId() < 0) target->AddToTexManager();
        // The texture keeps a raw pointer to this screen, which the destructor has to take back.
        target->SetDrawCallback(&StadiumScreenEntity::DrawContents, this);
        target->SetClearColour(0, 0, 0, 128);
        // Set bits in the mask are not written, so the sprites change the colours and leave the
        // texture's alpha alone.
        target->SetFrameBufferMask(0xff000000u);
        // The content is drawn in the middle of the match's pass, when the
        // face's mesh first uses it: drawing must go back to the match's
        // picture after it, or everything drawn later lands on the screen.
        target->SetRestoreViewPort(View::MainAreaViewPort());
    }
    const float w = float(m_width), h = float(m_height);
    // A third of the width in sixteenths of a pixel.
    const float third = float(int(w / 3.0f * 16.0f)) / 16.0f;
    // Clock and stoppage text share one place, as only one of them is drawn at a time. The 64 by
    // 32 bitmap is shown at twice its size: on a 256 by 128 texture it covers 64 to 192 across and
    // 32 to 96 down.
    m_panels[kClock] = std::make_unique<ScreenTextPanel>("ScrnTime", 64, 32, w / 2 - 64, h / 2 - 32, 128, 64,
                                                         0xF00025u);
    m_panels[kInjury] = std::make_unique<ScreenTextPanel>("ScrnInjury", 64, 32, w / 2 - 64, h / 2 - 32, 128, 64,
                                                          0xF00025u);
    m_panels[kHomeName] =
        std::make_unique<ScreenTextPanel>("ScrnHomeTeamName", 128, 32, 6, 0, w / 2 - 8, 32, 0xF0F000u);
    m_panels[kAwayName] =
        std::make_unique<ScreenTextPanel>("ScrnAwayTeamName", 128, 32, w / 2, 0, w / 2 - 8, 32, 0xF0F000u);
    // On a 256 by 128 texture a third is 1365 sixteenths, 85.3125 pixels, so the away score starts
    // at 170.6875.
    m_panels[kHomeScore] = std::make_unique<ScreenTextPanel>("ScrnHomeScore", 32, 16, 0, h / 4, third, h / 2,
                                                             0xFFFFFFu);
    m_panels[kAwayScore] = std::make_unique<ScreenTextPanel>("ScrnAwayScore", 32, 16, w - third, h / 4, third,
                                                             h / 2, 0xFFFFFFu);
    const std::u16string stoppage = gSources.text != nullptr ? gSources.text(kStoppageTextId) : std::u16string();
    m_panels[kInjury]->SetText(Upper(!stoppage.empty() ? stoppage : Ascii("+")), kFont,
                               ScreenTextPanel::kCentre);
    m_panels[kHomeName]->SetText(FitTextToWidth(Upper(homeName), kFont, kTeamNameWidth, &FontWidth16), kFont,
                                 ScreenTextPanel::kLeft);
    m_panels[kAwayName]->SetText(FitTextToWidth(Upper(awayName), kFont, kTeamNameWidth, &FontWidth16), kFont,
                                 ScreenTextPanel::kRight);
    UpdateScores(0, 0);
    // Connected last, because a handler may write to the score panels and they must exist by then.
    EventManager& events = EventManager::ms_instance;
    events.Connect(this, &StadiumScreenEntity::OnCutscene);
    events.Connect(this, &StadiumScreenEntity::OnBallKicked);
    events.Connect(this, &StadiumScreenEntity::OnRefereeIncident);
    events.Connect(this, &StadiumScreenEntity::OnKickOff);
    events.Connect(this, &StadiumScreenEntity::OnMatchPhase);
    events.Connect(this, &StadiumScreenEntity::OnReplay);
}

// Every connection of the constructor is undone here, or an event would reach a dead object. The
// texture is not deleted, only freed of its callback.
StadiumScreenEntity::~StadiumScreenEntity() {
    EventManager& events = EventManager::ms_instance;
    events.Disconnect(this, &StadiumScreenEntity::OnCutscene);
    events.Disconnect(this, &StadiumScreenEntity::OnBallKicked);
    events.Disconnect(this, &StadiumScreenEntity::OnRefereeIncident);
    events.Disconnect(this, &StadiumScreenEntity::OnKickOff);
    events.Disconnect(this, &StadiumScreenEntity::OnMatchPhase);
    events.Disconnect(this, &StadiumScreenEntity::OnReplay);
    if (m_target != nullptr) m_target->SetDrawCallback(nullptr, nullptr);
    if (ms_pInstance == this) ms_pInstance = nullptr;
}

// Asking again for the content already on its way neither restarts its fade nor changes its speed,
// so callers may repeat a request every update. Another content replaces the pending one and
// starts from zero, while the current one stays beneath. The step is added to the progress once
// per update.
StadiumScreenEntity::ScreenContentId StadiumScreenEntity::SetNewScreenContent(ScreenContentId id, uint32_t step) {
    const ScreenContentId previous = m_pending;
    if (id != m_pending) {
        m_pending = id;
        m_step = step;
        m_progress = 0;
    }
    return previous;
}

void StadiumScreenEntity::Update() {
    // The values are compared before and after the update. An event that came in between has
    // already changed its members, but the fade it asked for moves m_progress here, so the redraw
    // still follows. Live content is redrawn every time because the television picture itself
    // keeps changing.
    const uint32_t seen[4] = {m_current, m_pending, m_progress, uint32_t(m_minutes * 60 + m_seconds)};
    const int32_t home = m_home, away = m_away;
    const bool stoppage = m_stoppage;
    UpdateContent();
    // The picture changed: the texture is drawn again where it is.
    const uint32_t now[4] = {m_current, m_pending, m_progress, uint32_t(m_minutes * 60 + m_seconds)};
    if (m_target != nullptr && (!std::equal(seen, seen + 4, now) || home != m_home || away != m_away ||
                                stoppage != m_stoppage || m_current == SCREEN_CONTENT_LIVE))
        m_target->RequestRedraw();
}

void StadiumScreenEntity::UpdateContent() {
    // Puts back the state kept by OnReplay before anything else is worked out from it. With weight
    // 1 and no previous record the saved progress comes back exactly.
    if (m_savePending) {
        m_savePending = false;
        PlaybackState(nullptr, m_saved, 1.0f, 0.0f);
    }
    if (!m_stoppage) {
        int32_t minutes = -1, seconds = -1;
        // When the source fails both values become -1, even if it had written one of them.
        if (gSources.matchTime == nullptr || !gSources.matchTime(&minutes, &seconds)) minutes = seconds = -1;
        const bool openPlay = gSources.openPlay != nullptr && gSources.openPlay();
        UpdateClock(minutes, seconds, !openPlay);
    }
    if (m_current == SCREEN_CONTENT_GOAL) {
        // Each flash swaps the goal picture for the frame and fades the goal in over it again;
        // with two flashes left the goal is seen three times. Once none are left the match content
        // is requested on every update until it takes over, which works because a repeated request
        // does not restart the fade.
        if (m_flashes > 0) {
            --m_flashes;
            m_current = SCREEN_CONTENT_FRAME;
            SetNewScreenContent(SCREEN_CONTENT_GOAL, 8);
        } else {
            SetNewScreenContent(SCREEN_CONTENT_MATCH, 4);
        }
    }
    if (m_pending != SCREEN_CONTENT_NONE) {
        m_progress += m_step;
        // The test is strict, so a progress of exactly kFadeDone is still drawn as a fade. The
        // pending content is fully opaque by then, and making it current causes no jump.
        if (m_progress > kFadeDone) {
            m_current = m_pending;
            m_pending = SCREEN_CONTENT_NONE;
            m_progress = 0;
            ++m_changes;
        }
    }
}

void StadiumScreenEntity::UpdateClock(int32_t minutes, int32_t seconds, bool redraw) {
    // The pending flag belongs in this test: a time stored but not drawn would otherwise never
    // appear if the clock then stood still.
    if (minutes == m_minutes && seconds == m_seconds && !m_clockPending) return;
    m_minutes = minutes;
    m_seconds = seconds;
    // In open play the new time is only remembered; the text is rasterised at the first update
    // after it.
    if (!redraw) {
        m_clockPending = true;
        return;
    }
    m_clockPending = false;
    char text[16], head[8];
    std::snprintf(text, sizeof text, "%2.2d:%2.2d", int(minutes), int(seconds));
    // The minutes with their colon are measured alone to place the text: "12:" for "12:05".
    std::snprintf(head, sizeof head, "%2.2d:", int(minutes));
    m_panels[kClock]->SetClockText(Ascii(text), kFont, FontWidth16(Ascii(head), kFont));
}

void StadiumScreenEntity::UpdateScores(int32_t home, int32_t away) {
    // Replay playback calls this for each step, so unchanged scores must cost nothing. When one
    // side changes, the other panel's SetText returns early by itself.
    if (home == m_home && away == m_away) return;
    m_home = home;
    m_away = away;
    char text[16];
    std::snprintf(text, sizeof text, "%u", unsigned(home));
    m_panels[kHomeScore]->SetText(Ascii(text), kFont, ScreenTextPanel::kCentre);
    std::snprintf(text, sizeof text, "%u", unsigned(away));
    m_panels[kAwayScore]->SetText(Ascii(text), kFont, ScreenTextPanel::kCentre);
}

// The order of the words is the one PlaybackState reads, and both must change together. Scores
// come from the goal source when there is one, not from what the screen shows. A time of -1
// survives the trip through unsigned and back.
void StadiumScreenEntity::RecordState(uint32_t* record) {
    record[0] = m_current;
    record[1] = m_pending;
    record[2] = m_progress;
    record[3] = m_stoppage ? 1 : 0;
    record[4] = uint32_t(m_minutes);
    record[5] = uint32_t(m_seconds);
    record[6] = uint32_t(gSources.goals != nullptr ? gSources.goals(0) : m_home);
    record[7] = uint32_t(gSources.goals != nullptr ? gSources.goals(1) : m_away);
}

// Only the fade's progress is blended; everything else is taken from the next record. From 40 to
// 48 at weight 0.5 the progress is 44. Without a previous record it counts from 0, and without a
// next one nothing changes.
void StadiumScreenEntity::PlaybackState(const uint32_t* previous, const uint32_t* next, float weight, float) {
    if (next == nullptr) return;
    m_stoppage = next[3] != 0;
    UpdateClock(int32_t(next[4]), int32_t(next[5]), true);
    UpdateScores(int32_t(next[6]), int32_t(next[7]));
    m_current = ScreenContentId(next[0]);
    m_pending = ScreenContentId(next[1]);
    const float from = previous != nullptr ? float(previous[2]) : 0.0f;
    m_progress = uint32_t(from + (float(next[2]) - from) * weight);
}

void StadiumScreenEntity::OnCutscene(const CutsceneEvent&) { SetNewScreenContent(SCREEN_CONTENT_LIVE, 2); }

void StadiumScreenEntity::OnBallKicked(const BallKickedEvent& event) {
    // Other kinds of kick leave the content as it is.
    if (event.kickKind == 4 || event.kickKind == 6) SetNewScreenContent(SCREEN_CONTENT_MATCH, 4);
}

void StadiumScreenEntity::OnRefereeIncident(const RefereeIncidentEvent& event) {
    if (event.outcome == 2 || event.outcome == 8) {
        SetNewScreenContent(SCREEN_CONTENT_LIVE, 4);
    } else if (event.outcome == 10) {
        // The score is brought up to date before the goal picture starts to fade in, so the match
        // content that follows shows the new one.
        if (gSources.goals != nullptr) UpdateScores(gSources.goals(0), gSources.goals(1));
        m_goal = true;
        m_flashes = kGoalFlashes;
        SetNewScreenContent(SCREEN_CONTENT_GOAL, 8);
    }
}

void StadiumScreenEntity::OnKickOff(const KickOffEvent&) {
    // Only the first kick-off after a goal flashes again; m_goal is used up here, and a kick-off
    // without a goal before it changes nothing.
    if (!m_goal) return;
    m_flashes = kKickOffFlashes;
    m_goal = false;
    SetNewScreenContent(SCREEN_CONTENT_GOAL, 8);
}

// Kind 12 turns stoppage on and 0, 2, 4 and 6 turn it off; kind 8 leaves it alone. While it is on,
// the match time is not read and the match content shows the stoppage panel in the clock's place.
void StadiumScreenEntity::OnMatchPhase(const MatchPhaseEvent& event) {
    switch (event.kind) {
        case 0:
        case 2:
        case 4:
        case 6:
            m_stoppage = false;
            SetNewScreenContent(SCREEN_CONTENT_MATCH, 4);
            break;
        case 8:
            SetNewScreenContent(SCREEN_CONTENT_LIVE, 4);
            break;
        case 12:
            m_stoppage = true;
            SetNewScreenContent(SCREEN_CONTENT_MATCH, 4);
            break;
        default:
            break;
    }
}

void StadiumScreenEntity::OnReplay(const ReplayEvent& event) {
    // While a saved state waits to be put back, a further event must not overwrite it with the
    // state of the replay.
    if (event.live != 0 || m_savePending) return;
    RecordState(m_saved);
    m_savePending = true;
}

int StadiumScreenEntity::FontWidth16(const std::u16string& text, unsigned font) {
    int width = 0, ascent = 0, descent = 0;
    ToUnicode(text).GetBitMapDimensions(font, 0, &width, &ascent, &descent, false, 1.0f, 1.0f);
    return width;
}

// Shortens a name from its end, word by word, keeping the first letter of the word cut: "NORTH
// RIVER TOWN" becomes "NORTH RIVER T", then "NORTH R". The width is in pixels and the measure in
// sixteenths. A text that fits is returned whole.
std::u16string StadiumScreenEntity::FitTextToWidth(const std::u16string& text, unsigned font, int width,
                                                   int (*measure)(const std::u16string&, unsigned)) {
    const auto breaks = [](char16_t c) { return c == u' ' || c == u'-' || c == u'.' || c == u'/'; };
    std::u16string out = text;
    int scan = int(text.size()) - 1;
    while (measure(out, font) > width * 16 && scan >= 0) {
        // The next break from the end whose following character starts a
        // word: keep the text up to that word's first character.
        int at = scan;
        // A break followed by a space or by the end of the text starts no word: in "ST. MARY" the
        // full stop is passed over and the space counts.
        while (at >= 0 && !(breaks(text[size_t(at)]) && size_t(at) + 1 < text.size() && text[size_t(at) + 1] != u' '))
            --at;
        if (at < 0) break;
        out = text.substr(0, size_t(at) + 2);
        scan = at - 1;
    }
    // Under five characters too little of the name is left, as when "A BCDEFGH" is cut to "A B".
    // The full text is then taken again and loses single letters until it fits.
    if (out.size() < 5) {
        out = text;
        while (!out.empty() && measure(out, font) > width * 16) out.pop_back();
    }
    return out;
}

// A picture the stadium does not have is simply left out.
void StadiumScreenEntity::DrawPicture(DrawList& list, Texture* picture, uint8_t alpha) const {
    if (picture != nullptr) DrawSprite(list, *picture, 0, 0, float(m_width), float(m_height), m_width, m_height, alpha);
}

void StadiumScreenEntity::DrawLastPicture(DrawList& list, uint8_t alpha) const {
    const View& view = View::m_instance;
    // The sprite below is 4 pixels narrower and 9 lower than the screen, and both sizes must stay
    // above zero.
    if (view.m_width == 0 || view.m_height == 0 || m_width <= 4 || m_height <= 9) return;
    // The buffer not drawn this frame is the one on the television.
    const int shown = view.m_doubleBuffered ? 1 - view.CurrentBuffer() : 0;
    const uint32_t page = view.m_page + (shown == 1 ? view.GetSizeInPages() : 0);
    // Texture sizes are given as powers of two, rounded up and at most 1024: 640 gives 10 and 448
    // gives 9.
    const auto log2Up = [](uint32_t n) {
        uint64_t bits = 0;
        while ((1u << bits) < n && bits < 10) ++bits;
        return bits;
    };
    // Decal, the texture's alpha ignored: the picture takes the sprite's
    // alpha, so that it fades like every other content.
    const uint64_t tex0 = uint64_t(page) * 32 | uint64_t((view.m_width + 63) / 64) << 14 |
                          uint64_t(view.m_pixelFormat & 0x3F) << 20 | log2Up(view.m_width) << 26 |
                          log2Up(view.m_height) << 30 | uint64_t(1) << 35;
    const uint64_t tex1 = uint64_t(1) << 5 | uint64_t(1) << 6;  // linear both ways
    list.OpenDirect();
    // Room for one tag and the three register writes it announces.
    uint8_t* p = list.Reserve(4 * 16);
    gsword::PutAdTag(p, 3);
    // This memory has just been drawn to as a frame buffer, so the texture cache must be emptied
    // before it is sampled.
    gsword::PutAd(p + 16, platform::kGsRegTexflush, 0);
    gsword::PutAd(p + 32, platform::kGsRegTex1_1, tex1);
    gsword::PutAd(p + 48, platform::kGsRegTex0_1, tex0);
    // Leaves a margin of 2 pixels at the left, top and right and 7 at the bottom: on a 256 by 128
    // texture the picture ends at 254 and 121.
    new (list.Reserve(sizeof(TileUvRgba)))
        TileUvRgba(GsPoint(ToGs(2.0f, m_width), ToGs(2.0f, m_height)), GsValue((m_width - 4) * 16),
                   GsValue((m_height - 9) * 16), 0, GsTextureUv(0, 0), GsValue(view.m_width * 16),
                   GsValue(view.m_height * 16), 0x80, 0x80, 0x80, alpha);
    list.CloseDirect();
    ++m_lastPictureDraws;
}

// Every layer of a content is drawn with the same alpha, background first, so a pending content
// fades in as a whole over the current one.
void StadiumScreenEntity::DrawContent(DrawList& list, ScreenContentId id, uint8_t alpha) const {
    Texture* background = TexManager::GetPotentiallyNullNamedTexture("ScrnBackground");
    switch (id) {
        case SCREEN_CONTENT_FRAME:
            DrawPicture(list, TexManager::GetPotentiallyNullNamedTexture("ScrnFrame"), alpha);
            break;
        case SCREEN_CONTENT_MATCH:
            DrawPicture(list, background, alpha);
            m_panels[m_stoppage ? kInjury : kClock]->Draw(list, alpha, m_width, m_height);
            for (int p : {kHomeName, kAwayName, kHomeScore, kAwayScore}) m_panels[p]->Draw(list, alpha, m_width, m_height);
            break;
        case SCREEN_CONTENT_LIVE:
            DrawPicture(list, background, alpha);
            DrawLastPicture(list, alpha);
            break;
        case SCREEN_CONTENT_GOAL:
            DrawPicture(list, background, alpha);
            DrawPicture(list, TexManager::GetPotentiallyNullNamedTexture("ScrnGoal"), alpha);
            break;
        default:
            break;
    }
}

// The user pointer is the screen given to SetDrawCallback. The current content is painted at full
// strength and the pending one over it with the progress as its alpha, held to kFadeDone.
void StadiumScreenEntity::DrawContents(void* user, RenderedTexture&, DrawList& list, int) {
    const auto* screen = static_cast<const StadiumScreenEntity*>(user);
    // The scene's tests may still be set (its depth and alpha tests): the
    // screen's sprites pass every pixel and blend by their alpha.
    list.OpenDirect();
    // The tag's count of 2 must match the two register writes that follow it.
    list.AppendQuad(2 | 0x8000, 0x10000000u, 0xE, 0);
    list.AppendQuad(kTestAlways, 0, platform::kGsRegTest_1, 0);
    list.AppendQuad(kAlphaBlend, 0, platform::kGsRegAlpha_1, 0);
    list.CloseDirect();
    screen->DrawContent(list, screen->m_current, uint8_t(kFadeDone));
    if (screen->m_pending != SCREEN_CONTENT_NONE)
        screen->DrawContent(list, screen->m_pending, uint8_t(std::min(screen->m_progress, kFadeDone)));
}
