/*
 * Runs the gauges shown during play: the penalty meter and the charge bars for shots and passes.
 * An update steps the fades, puts the symbols in or out of the lists as the visibility hook says,
 * and turns a value read from the Ai interface into a marker height or a bar frame. PowerPanel
 * holds the state machine the two bars share, and its derived classes supply the label and the
 * charge. After a finished kick or a released charge, a delay counted in updates runs out and
 * Close fades the gauge.
 */
#include "screens/GaugePanels.h"

#include <algorithm>
#include <cmath>

#include "ai/framework/AiInterface.h"
#include "core/Xml.h"
#include "menu/graphics/MenuAnim.h"
#include "screens/OnScreenDisplay.h"
#include "screens/OsdResources.h"

namespace {

// The fade-out and the release of the panel share this length, so both run over the same frames.
constexpr unsigned kFadeFrames = 8;

// Keeps the given delay unless both DELAY_BEFORE_CLOSE and its INT child exist.
void ReadDelay(XmlNode* node, int32_t& delay) {
    XmlNode* key = node != nullptr ? node->SelectSingleNode("DELAY_BEFORE_CLOSE") : nullptr;
    if (XmlNode* value = key != nullptr ? key->SelectSingleNode("INT") : nullptr) delay = value->NodeIntValue();
}

void ReleaseExistAnim(MenuExistAnim* anim) { ReleasePanelAnim(anim, kFadeFrames); }

}  // namespace

bool OsdGaugesVisible() {
    const OsdProgramLink& link = GetOsdProgramLink();
    return link.gaugesShown == nullptr || link.gaugesShown();
}

// ---- PenaltyShotPanel ----

PenaltyShotPanel::PenaltyShotPanel(uint32_t duration) : InfoPanel(duration) {
    SetGraphicInfo(66);
    m_documentName = kDocument;
}

PenaltyShotPanel::~PenaltyShotPanel() {
    m_anims.KillAll();
    // Only while the display still names this meter: a newer kick's stays.
    if (OSD::m_pPenaltyShotPanel == this) OSD::m_pPenaltyShotPanel = nullptr;
    MenuGraphicList::Reset();
    m_alphaList.Reset();
}

void PenaltyShotPanel::ReadDefaultValues(XmlNode* node) {
    InfoPanel::ReadDefaultValues(node);
    ReadDelay(node, m_delayBeforeClose);
    if (XmlNode* left = node != nullptr ? node->SelectSingleNode("PENALTY_LEFT_MARKER_POSITION") : nullptr)
        m_leftPosition.Read(left);
    if (XmlNode* right = node != nullptr ? node->SelectSingleNode("PENALTY_RIGHT_MARKER_POSITION") : nullptr)
        m_rightPosition.Read(right);
    if (XmlNode* height = node != nullptr ? node->SelectSingleNode("PENALTY_MARKER_MOVE_HEIGHT") : nullptr)
        m_markerMoveHeight = height->NodeFloatValue();
    // The markers are placed relative to the panel, so its position is taken off; the move height
    // is a distance and stays as read.
    for (NDCPoint* p : {&m_leftPosition, &m_rightPosition}) p->x -= m_position.x, p->y -= m_position.y;
}

// A zone halfway through the range on a meter of 21 frames gives 0.5 * 20, frame 10. Zero frames
// are caught first because frames - 1 is unsigned and would wrap.
unsigned PenaltyShotPanel::ZoneFrame(float zone, unsigned frames) {
    if (frames == 0) return 0;
    const float fraction = (zone * 100.0f - kZoneMin) / (kZoneMax - kZoneMin);
    // A zone outside the range shows the meter's first or last frame.
    const float frame = std::clamp(fraction, 0.0f, 1.0f) * float(frames - 1);
    return static_cast<unsigned>(frame);
}

void PenaltyShotPanel::Setup() {
    InfoPanel::Setup();
    m_instances.SetSimpleInGameMenu(true);
    m_alphaList.SetSimpleInGameMenu(true);
    m_meter.SetLabel("penalty_meter");
    m_meter.SetXY(0.0f, 0.0f);
    m_meter.Setup();
    // The frame is picked from m_accurateZone here, so the zone has to be set before Setup.
    m_meter.SetFromFrame(ZoneFrame(m_accurateZone, m_meter.AnimLen()));
    m_leftMarker.SetLabel("penalty_left_marker");
    m_rightMarker.SetLabel("penalty_right_marker");
    for (MenuGraphicInstance* marker : {&m_leftMarker, &m_rightMarker}) {
        marker->Setup();
        marker->SetXY(0.0f, 0.0f);
    }
    for (MenuGraphicInstance* g : {&m_meter, &m_leftMarker, &m_rightMarker}) AddToAlphaList(g);
}

void PenaltyShotPanel::TriggerStart() {
    m_anims.Add(new MenuAlphaAnim(&m_alphaList, 0, 1, 0, 0, MenuAnim::kPriorityLow));
    m_anims.Add(new MenuAlphaAnim(&m_alphaList, 0, kFadeFrames, 0, 255, MenuAnim::kPriorityLow));
}

// A value of 1 centres the markers on the positions read, and 0 puts them a whole move height
// further along y. With a position of 0.1 and a move height of 0.4, a value of 0.25 gives 0.1 +
// 0.75 * 0.4 = 0.4, less half the symbol's height.
void PenaltyShotPanel::PlaceMarkers(float value) {
    m_meterValue = value;
    const NDCPoint* positions[2] = {&m_leftPosition, &m_rightPosition};
    MenuGraphicInstance* markers[2] = {&m_leftMarker, &m_rightMarker};
    for (int i = 0; i < 2; ++i) {
        MenuGraphic* symbol = markers[i]->GetGraphic();
        const float height = symbol != nullptr ? symbol->Height() : 0.0f;
        markers[i]->SetXY(positions[i]->x, positions[i]->y + (1.0f - value) * m_markerMoveHeight - height / 2.0f);
    }
}

// Takes one last reading; from then on Update counts the delay and leaves the markers where they
// are. The Ai reading is divided by 100, whereas m_meterValue is a fraction already.
void PenaltyShotPanel::SetPenaltyFinished() {
    m_finished = 1;
    m_closeCounter = 0;
    const Ai::Interface* ai = Ai::Interface::m_pInstance;
    PlaceMarkers(ai != nullptr ? ai->GetPenaltyMeterValue() / 100.0f : m_meterValue);
}

void PenaltyShotPanel::Close() {
    m_active = 0;
    m_anims.KillAll();
    ReleaseExistAnim(m_existAnim);
    m_existAnim = nullptr;
    m_anims.Add(new MenuAlphaAnim(&m_alphaList, 0, kFadeFrames, 255, 0, MenuAnim::kPriorityLow));
}

// Taking the symbols out first keeps them from being added again at every update, and leaves them
// out of both lists while the gauges are hidden.
void PenaltyShotPanel::ApplyVisibility() {
    for (MenuGraphicInstance* g : {&m_meter, &m_leftMarker, &m_rightMarker}) {
        m_alphaList.Remove(g);
        Remove(g);
    }
    if (OsdGaugesVisible())
        for (MenuGraphicInstance* g : {&m_meter, &m_leftMarker, &m_rightMarker}) AddToAlphaList(g);
}

void PenaltyShotPanel::Update() {
    m_anims.Update();
    ApplyVisibility();
    if (m_finished != 0) {
        // Tested before counting, so a delay of 2 closes on the third update after the finish.
        if (m_closeCounter >= m_delayBeforeClose) {
            m_finished = 0;
            Close();
            if (OSD::m_pPenaltyShotPanel == this) OSD::m_pPenaltyShotPanel = nullptr;
        } else {
            ++m_closeCounter;
        }
    } else if (m_active != 0) {
        const Ai::Interface* ai = Ai::Interface::m_pInstance;
        if (ai != nullptr) PlaceMarkers(ai->GetPenaltyMeterValue() / 100.0f);
    }
}

// ---- PowerPanel ----

PowerPanel::PowerPanel(uint32_t duration, int32_t side) : InfoPanel(duration), m_side(side == 1 ? 1 : 0) {
    SetGraphicInfo(44);
}

void PowerPanel::ReadDefaultValues(XmlNode* node) {
    InfoPanel::ReadDefaultValues(node);
    ReadDelay(node, m_delayBeforeClose);
}

// A change the table doesn't list is silently ignored. kCharging may follow itself or kReleased,
// and each time the charge starts again from 0.
void PowerPanel::SetState(int32_t state) {
    bool allowed = false;
    switch (m_state) {
        case kClosed: allowed = state == kShown || state == kCharging; break;
        case kShown: allowed = state == kCharging || state == kClosing; break;
        case kCharging: allowed = state == kCharging || state == kReleased || state == kClosing; break;
        case kReleased: allowed = state == kCharging || state == kClosing; break;
        case kClosing: allowed = state == kClosed; break;
        default: break;
    }
    if (!allowed) return;
    if (state == kCharging) m_charge = 0.0f;
    if (state == kReleased) m_releaseCounter = 0;
    m_state = state;
}

void PowerPanel::TriggerStart() {
    SetState(kShown);
    m_anims.Add(new MenuAlphaAnim(&m_alphaList, 0, 1, 0, 0, MenuAnim::kPriorityLow));
    m_anims.Add(new MenuAlphaAnim(&m_alphaList, 0, kFadeFrames, 0, 255, MenuAnim::kPriorityLow));
}

// SetState accepts kClosed only from kClosing, which is why Update asks for kClosing before it
// calls this.
void PowerPanel::Close() {
    SetState(kClosed);
    m_anims.KillAll();
    ReleaseExistAnim(m_existAnim);
    m_existAnim = nullptr;
    m_anims.Add(new MenuAlphaAnim(&m_alphaList, 0, kFadeFrames, 255, 0, MenuAnim::kPriorityLow));
}

// With 20 frames a charge of 0.5 gives floor(10) - 1 = 9, and a full one 19, the last frame
// counting from 0. Less than one frame's worth gives 0u - 1u, which wraps to the largest uint32_t.
uint32_t PowerPanel::ChargeFrame(float charge, unsigned frames) {
    const float whole = std::floor(charge * float(frames));
    return (whole > 0.0f ? static_cast<uint32_t>(whole) : 0u) - 1u;
}

void PowerPanel::SetupBar(const char* label) {
    InfoPanel::Setup();
    m_instances.SetSimpleInGameMenu(true);
    m_alphaList.SetSimpleInGameMenu(true);
    m_bar.SetLabel(label);
    m_bar.SetXY(0.0f, 0.0f);
    m_bar.Setup();
    m_bar.SetSimpleInGameMenu(true);
    AddToAlphaList(&m_bar);
}

void PowerPanel::Update() {
    m_anims.Update();
    m_alphaList.Remove(&m_bar);
    Remove(&m_bar);
    if (OsdGaugesVisible()) AddToAlphaList(&m_bar);
    if (m_state == kReleased) {
        if (m_releaseCounter >= m_delayBeforeClose) {
            SetState(kClosing);
            Close();
        } else {
            ++m_releaseCounter;
        }
    }
    // A full charge releases itself. The bar still gets its frame for that charge in this update,
    // and the delay starts to count at the next one.
    if (m_state == kCharging) {
        UpdateCharge();
        if (m_charge >= 1.0f) SetState(kReleased);
        m_bar.SetFromFrame(ChargeFrame(m_charge, m_bar.AnimLen()));
    }
}

// ---- ShootingPanel, PassingPanel ----

ShootingPanel::ShootingPanel(uint32_t duration, int32_t side) : PowerPanel(duration, side) {
    SetGraphicInfo(45);
    m_documentName = m_side == 0 ? "ShootingPanel_Left" : "ShootingPanel_Right";
}

ShootingPanel::~ShootingPanel() {
    m_anims.KillAll();
    // Only while the entry still names this bar: a newer one keeps it.
    if (OSD::m_pShootingPanels[m_side] == this) OSD::m_pShootingPanels[m_side] = nullptr;
    // The lists point at m_bar, so they are emptied before it is destroyed.
    MenuGraphicList::Reset();
    m_alphaList.Reset();
}

void ShootingPanel::Setup() { SetupBar(m_side == 0 ? "shooting_bar_left" : "shooting_bar_right"); }

// Without an Ai interface the charge keeps its last value, which is 0 when charging has just
// begun.
void ShootingPanel::UpdateCharge() {
    if (const Ai::Interface* ai = Ai::Interface::m_pInstance) m_charge = ai->GetFirstTeamActivityProgress(m_side);
}

PassingPanel::PassingPanel(uint32_t duration, int32_t side) : PowerPanel(duration, side) {
    SetGraphicInfo(46);
    m_documentName = m_side == 0 ? "PassingPanel_Left" : "PassingPanel_Right";
}

PassingPanel::~PassingPanel() {
    m_anims.KillAll();
    if (OSD::m_pPassingPanels[m_side] == this) OSD::m_pPassingPanels[m_side] = nullptr;
    MenuGraphicList::Reset();
    m_alphaList.Reset();
}

void PassingPanel::Setup() { SetupBar(m_side == 0 ? "passing_bar_left" : "passing_bar_right"); }

// Passing reads the second team activity where shooting reads the first; the states and the delay
// are the same for both.
void PassingPanel::UpdateCharge() {
    if (const Ai::Interface* ai = Ai::Interface::m_pInstance) m_charge = ai->GetSecondTeamActivityProgress(m_side);
}
