#include "screens/OnScreenDisplay.h"

OSD::MarkerSource OSD::ms_source = nullptr;

OSD& OSD::Instance() {
    static OSD instance;
    return instance;
}

void OSD::DrawMarkerResources(int32_t matchMode) {
    ++m_frames;
    m_frameMarkCount = 0;
    for (int32_t kind = kControlledPlayers; kind < kMarkerKindCount; ++kind) {
        ++m_calls[kind];
        OsdDrawArgs args;
        args.kind = kind;
        args.matchMode = matchMode;
        if (ms_source) ms_source(args);
    }
}

void OSD::Record(const Mark& mark) {
    ++m_totals[mark.type];
    if (m_frameMarkCount < kMaxFrameMarks) m_frameMarks[m_frameMarkCount++] = mark;
}

void OSD::DrawPlayerMarker(const Vector3& position, uint8_t red, uint8_t green, uint8_t blue, bool highlighted,
                           bool offside) {
    Mark mark;
    mark.type = kPlayerMark;
    mark.position = position;
    mark.red = red, mark.green = green, mark.blue = blue;
    mark.value = highlighted ? 1 : 0;
    mark.flag = offside ? 1 : 0;
    Record(mark);
}

bool OSD::PreparePossessionMarker(const Vector3& position) {
    if (m_declinePossession) return false;
    Mark mark;
    mark.type = kPossessionMark;
    mark.position = position;
    Record(mark);
    return true;
}

void OSD::BeginMarkerGroup(int32_t group) {
    Mark mark;
    mark.type = kGroupMark;
    mark.value = group;
    Record(mark);
}

void OSD::DrawSmallMarker(const Vector3& position, uint8_t red, uint8_t green, uint8_t blue, int32_t flag) {
    Mark mark;
    mark.type = kSmallMark;
    mark.position = position;
    mark.red = red, mark.green = green, mark.blue = blue;
    mark.value = flag;
    Record(mark);
}

void OSD::DrawSetPieceTargetMarker(const Vector3& position, int32_t style) {
    Mark mark;
    mark.type = kTargetMark;
    mark.position = position;
    mark.value = style;
    Record(mark);
}

void OSD::DrawAimIndicator(const Vector3& ball, float angle, float powerFraction, int32_t stateClassId) {
    Mark mark;
    mark.type = kAimMark;
    mark.position = ball;
    mark.angle = angle;
    mark.power = powerFraction;
    mark.value = stateClassId;
    Record(mark);
}

void OSD::DrawLandingIndicator(const Vector3& centimetres, int32_t samplesLeft) {
    Mark mark;
    mark.type = kLandingMark;
    mark.position = centimetres;
    mark.value = samplesLeft;
    Record(mark);
}

void OSD::Reset() {
    const bool declines = m_declinePossession;
    *this = OSD();
    m_declinePossession = declines;
}

void DrawOsdMarkers(int32_t matchMode) { OSD::Instance().DrawMarkerResources(matchMode); }
