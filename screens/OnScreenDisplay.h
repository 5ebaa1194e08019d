#pragma once
// The on-screen display's markers: each frame the display asks the match AI
// for the markers of each of its marker resources, by kind, and draws what
// the AI hands it. Stand-in until the in-game display lands: the drawing
// operations record what they are given (the frame's marks and running
// totals) instead of drawing it.
#include <cstdint>

#include "core/Vector3.h"

// The display's own arguments for one marker resource.
struct OsdDrawArgs {
    int32_t kind = 0;
    // The match's mode (2 while the instant replay shows).
    int32_t matchMode = 0;
};

class OSD {
public:
    // Marker resource kinds: controlled players and possession, set-piece
    // targets taken and free, the set-piece aim, an air pass's landing.
    enum MarkerKind : int32_t {
        kControlledPlayers = 1,
        kSetPieceTargetsTaken = 2,
        kSetPieceTargetsFree = 3,
        kAimIndicator = 4,
        kLandingIndicator = 5,
        kMarkerKindCount = 6
    };
    enum MarkType : int32_t {
        kPlayerMark,
        kPossessionMark,
        kGroupMark,
        kSmallMark,
        kTargetMark,
        kAimMark,
        kLandingMark,
        kMarkTypeCount
    };
    struct Mark {
        int32_t type = kPlayerMark;
        Vector3 position;
        uint8_t red = 0, green = 0, blue = 0;
        // Highlighted (player), flag (small), group number, style (target),
        // state class id (aim), samples left (landing).
        int32_t value = 0;
        // Offside (player).
        int32_t flag = 0;
        float angle = 0.0f;
        float power = 0.0f;
    };
    static constexpr int32_t kMaxFrameMarks = 64;

    // What asks the AI for one kind's markers.
    using MarkerSource = void (*)(const OsdDrawArgs& args);

    static OSD& Instance();
    static void SetMarkerSource(MarkerSource source) { ms_source = source; }

    // The frame's pass over the marker resources, kinds 1 to 5.
    void DrawMarkerResources(int32_t matchMode);

    // The drawing operations the AI calls.
    void DrawPlayerMarker(const Vector3& position, uint8_t red, uint8_t green, uint8_t blue, bool highlighted,
                          bool offside);
    // Places the possession marker; false when the display declines it.
    bool PreparePossessionMarker(const Vector3& position);
    void BeginMarkerGroup(int32_t group);
    void DrawSmallMarker(const Vector3& position, uint8_t red, uint8_t green, uint8_t blue, int32_t flag);
    void DrawSetPieceTargetMarker(const Vector3& position, int32_t style);
    void DrawAimIndicator(const Vector3& ball, float angle, float powerFraction, int32_t stateClassId);
    void DrawLandingIndicator(const Vector3& centimetres, int32_t samplesLeft);

    // The record: calls per kind, this frame's marks, totals per mark type.
    int32_t GetCallCount(int32_t kind) const { return kind > 0 && kind < kMarkerKindCount ? m_calls[kind] : 0; }
    int32_t GetFrameCount() const { return m_frames; }
    int32_t GetFrameMarkCount() const { return m_frameMarkCount; }
    const Mark& GetFrameMark(int32_t index) const { return m_frameMarks[index]; }
    int32_t GetMarkTotal(int32_t type) const { return m_totals[type]; }
    void SetDeclinesPossession(bool declines) { m_declinePossession = declines; }
    // The instant replay shows manual camera 4 (the replay panel's own
    // view); the camera manager keeps it.
    void SetCameraFourInUse(bool inUse) { m_cameraFour = inUse ? 1 : 0; }
    bool IsCameraFourInUse() const { return m_cameraFour != 0; }
    // Forgets everything recorded.
    void Reset();

private:
    void Record(const Mark& mark);

    static MarkerSource ms_source;

    int32_t m_calls[kMarkerKindCount] = {};
    int32_t m_frames = 0;
    Mark m_frameMarks[kMaxFrameMarks];
    int32_t m_frameMarkCount = 0;
    int32_t m_totals[kMarkTypeCount] = {};
    bool m_declinePossession = false;
    uint8_t m_cameraFour = 0;
};

// The in-game program's call once a frame.
void DrawOsdMarkers(int32_t matchMode);
