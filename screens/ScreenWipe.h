#pragma once
// The screen wipe: the picture on screen is copied into a texture (the
// grab) and an animated transition of resource symbols plays over the
// scene, some of its elements showing the grabbed picture; while no wipe
// runs the same texture can blur the distant scene (the depth blur).
//
// One object (`Instance`, also `gScreenWipe` once created). The in-match
// overlay registers the wipes (`AddWipe`, by id, file and sound cue) and
// loads them; the match flow, the replays and the cut-scenes start them by
// id. The wipe's clock runs in the frame's update (`Update`), so that what
// waits for a wipe never depends on whether the frame is drawn; the view's
// frame render draws the state that update left (`Render`).
//
// The state word, the pending word and the armed wipe are the match flow's
// notes about which wipe comes next; the slot table is what the overlay
// registered by id (file and cue).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/ResourceSymbol.h"

class DmaList;
class DrawList;
class RenderedTexture;
class Texture;

class ScreenWipe {
public:
    // Before any wipe is loaded (the AI's own tests, tools without the
    // match's overlay) a start stands for a wipe of this many frames, so
    // that the match flow waiting on wipes keeps its timing; a loaded wipe
    // lasts as long as its symbols.
    static constexpr int32_t kFrames = 20;

    struct WipeDefinition {
        int32_t id = 0;
        std::string file;
        int32_t cue = 0;
    };
    struct WipeElement {
        const ResourceSymbol* symbol = nullptr;
        SymbolPlayerState state;
        bool screen = false;
    };
    struct WipeEntry {
        int32_t id = 0;
        int32_t cue = 0;
        std::vector<WipeElement> elements;
    };

    static ScreenWipe& Instance();
    // Makes the one object ready to draw (grab target, side texture, the
    // view's hook) and stores it in gScreenWipe; Destroy undoes it.
    static void Create();
    static void Destroy();

    // The grab's size (`Create` chooses it): 256 x 256, else 256 x 128,
    // 128 x 128 or 128 x 64 pixels, the largest that streaming ring 0 can
    // lend from its top; when it cannot lend even the smallest, screen
    // elements are not drawn. The match's permanent
    // textures fill what the rings leave, so the grab borrows from the ring
    // only while it is needed (a wipe running or due, the depth blur on)
    // and gives it back after.
    void ChooseGrabSize();
    uint32_t GetGrabWidth() const { return m_grabWidth; }
    uint32_t GetGrabHeight() const { return m_grabHeight; }
    bool HasGrabMemory() const { return m_grabBytes != 0; }
    // The grab's address while it is lent, else not resident.
    uint32_t GetGrabAddress() const { return m_grabAddress; }

    void AddWipe(int32_t id, const char* file, int32_t cue);
    // The table from the definitions in registration order, each wipe's
    // document opened from the disc ("wipes\..." relative to the root),
    // its resource description loaded from "resources/global/wipes/"; then
    // the definitions are emptied and finished is 1.
    void LoadWipes();
    // A table made directly (tests, tools): the entry takes the symbols.
    void AddEntry(WipeEntry entry) { m_entries.push_back(std::move(entry)); }

    // The first entry with the id becomes current, its cue plays and it
    // restarts; an unknown id leaves no current entry, no grab and no sound
    // (a running wipe then ends at its next step).
    void Start(int32_t id);
    void Restart();

    // The frame's step: the grab, the end test, the elements' clocks.
    void Update();
    // The frame's drawing as a closed list on the packet heap (empty when
    // there is nothing to draw).
    void Render(DmaList* frame);

    bool IsOver() const { return !m_running && !m_grabRequested && m_unloadedFramesLeft <= 0; }
    bool IsRunning() const { return m_running; }
    bool IsGrabRequested() const { return m_grabRequested; }
    bool IsFinished() const { return m_finished; }
    // The id the last Start asked for, known or not; the id of the last
    // wipe started.
    int32_t GetCurrentWipe() const { return m_requested; }
    int32_t GetCurrentId() const { return m_currentId; }
    const WipeEntry* GetCurrentEntry() const { return m_current; }
    int32_t GetStartCount() const { return m_starts; }
    // Wipes played to their end, grabs taken and frames whose elements were
    // drawn, since the last reset.
    int32_t GetPlayedCount() const { return m_played; }
    int32_t GetGrabCount() const { return m_grabs; }
    int32_t GetDrawnFrameCount() const { return m_drawnFrames; }
    int32_t GetEntryTableSize() const { return static_cast<int32_t>(m_entries.size()); }
    int32_t GetDefinitionCount() const { return static_cast<int32_t>(m_definitions.size()); }
    const std::vector<WipeEntry>& Entries() const { return m_entries; }

    void SetPaused(bool paused) { m_paused = paused; }
    bool IsPaused() const { return m_paused; }
    // Which display buffer the grab reads: 0 the one this frame draws, 1
    // the one shown.
    void SetGrabFromOtherBuffer(int32_t other) { m_grabFromOther = other; }
    int32_t GetGrabFromOtherBuffer() const { return m_grabFromOther; }
    void SetWideScreen(bool wide);
    const float* CameraMatrix() const { return m_camera; }

    // The depth blur.
    void SetDepthBlur(bool on) { m_blurOn = on; }
    bool IsDepthBlurOn() const { return m_blurOn; }
    void SetBlurPasses(int32_t passes) { m_blurPasses = passes; }
    void SetBlurLevel(int32_t level) { m_blurLevel = level; }
    int32_t GetBlurPasses() const { return m_blurPasses; }
    int32_t GetBlurLevel() const { return m_blurLevel; }
    // The sub-pixel offset of a row (0..7) in 1/16 pixels, and a row's
    // depth thresholds (rows and entries outside 0..7 and 0..15 held in).
    static void BlurOffset(int row, int* dx, int* dy);
    static uint32_t BlurThreshold(int level, int entry);
    // The blurred copies the blur draws over the screen this frame (passes
    // - 1 while it runs, else 0), as the last Render drew them.
    int32_t BlurCopiesDrawn() const { return m_blurCopies; }
    int32_t ElementsDrawn() const { return m_elementsDrawn; }
    // The elements the last update left for this frame's drawing.
    int32_t ElementsDue() const { return static_cast<int32_t>(m_drawTimes.size()); }
    bool GrabDue() const { return m_grabDue; }
    bool GrabbedLastRender() const { return m_grabbedLastRender; }

    int32_t GetState() const { return m_state; }
    void SetState(int32_t state) { m_state = state; }
    int32_t GetPending() const { return m_pending; }
    void SetPending(int32_t pending) { m_pending = pending; }
    bool IsArmed() const { return m_armed; }
    // Arms the wipe shown when the armed state ends (6 around a replay).
    void Arm(int32_t wipe) {
        m_armed = true;
        m_armedWipe = wipe;
    }
    void Disarm() { m_armed = false; }
    int32_t GetArmedWipe() const { return m_armedWipe; }
    // Everything back to construction (a new match, tests); the drawing
    // resources stay.
    void Reset();

    static constexpr int kSlots = 4;
    struct Slot {
        const char* file = nullptr;
        int32_t frames = 0;  // the cue
    };
    void SetEntryCount(int32_t entries) { m_entryCount = entries; }
    int32_t GetEntryCount() const { return m_entryCount; }
    void SetSlot(int slot, const char* file, int32_t cue) {
        if (slot >= 0 && slot < kSlots) m_slots[slot] = Slot{file, cue};
    }
    const Slot& GetSlot(int slot) const { return m_slots[slot & 3]; }
    void SetUp() { m_setUp = true; }
    bool IsSetUp() const { return m_setUp; }

    ScreenWipe();
    ~ScreenWipe();
    ScreenWipe(const ScreenWipe&) = delete;
    ScreenWipe& operator=(const ScreenWipe&) = delete;

private:
    void ReleaseDrawing();
    // The grab target placed at the memory lent by the ring; false when
    // there is none.
    bool PlaceGrab();
    void ReturnGrab();
    void DrawGrab(DrawList& list);
    void DrawDepthClear(DrawList& list);
    void DrawBlur(DrawList& list);
    static void GrabContent(void* user, RenderedTexture& texture, DrawList& list, int path);

    // Registration and table.
    std::vector<WipeDefinition> m_definitions;
    std::vector<WipeEntry> m_entries;
    WipeEntry* m_current = nullptr;
    int32_t m_currentId = 0;
    int32_t m_requested = 0;
    int32_t m_starts = 0;
    int32_t m_played = 0, m_grabs = 0, m_drawnFrames = 0;

    // Clock.
    bool m_paused = false;
    int32_t m_unloadedFramesLeft = 0;
    bool m_running = false;
    bool m_grabRequested = false;
    bool m_finished = false;
    int32_t m_grabFromOther = 0;
    // What the update left for the render: grab, elements at their times.
    bool m_grabDue = false;
    bool m_drawDue = false;
    std::vector<std::pair<const WipeElement*, float>> m_drawTimes;
    float m_camera[16] = {};

    // Depth blur.
    bool m_blurOn = false;
    int32_t m_blurPasses = 1;
    int32_t m_blurLevel = 5;
    int32_t m_blurCopies = 0;
    int32_t m_elementsDrawn = 0;
    bool m_grabbedLastRender = false;

    // Drawing resources (made by Create).
    std::unique_ptr<RenderedTexture> m_grabTarget;
    Texture* m_grabTexture = nullptr;
    int32_t m_sideTexture = -1;
    int32_t m_grabSource = 0;
    uint32_t m_grabAddress = 0xfbadff00u;  // not resident
    uint32_t m_grabWidth = 128, m_grabHeight = 64;
    uint32_t m_grabBytes = 0;  // lent while needed; 0 when the ring cannot

    // The match flow's notes and the overlay's slots.
    int32_t m_state = 0;
    int32_t m_pending = 0;
    bool m_armed = false;
    int32_t m_armedWipe = 0;
    int32_t m_entryCount = 0;
    Slot m_slots[kSlots];
    bool m_setUp = false;
};

// The one wipe object once created; null before.
extern ScreenWipe* gScreenWipe;
