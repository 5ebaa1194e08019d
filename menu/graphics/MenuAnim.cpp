/*
 * Runs the menu's timed effects: each anim counts ticks and turns its frame into a position,
 * scale, alpha, stream frame, list membership, command or sound. An Update first steps the count
 * through MenuAnim::Update, then applies the effect, then calls EndCheck, so the last frame takes
 * effect before a loop sets the count back. MenuAnimManager owns the anims given to it, updates
 * them in list order and deletes those that have finished. It can also chain their delays so that
 * they follow one another.
 */
#include "menu/graphics/MenuAnim.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "menu/graphics/MenuAnimStream.h"
#include "menu/graphics/MenuGraphic.h"
#include "menu/graphics/MenuGraphicInstance.h"
#include "menu/graphics/MenuGraphicList.h"
#include "sound/SoundInterface.h"

namespace {

constexpr uint32_t kAnimatedAlpha = 0x1;

CXFORM AlphaOnly(float alpha) {
    CXFORM c = CXFORM::Identity();
    // The cast drops the fraction, so 127.5 gives 127; the other terms stay at identity.
    c.aMul = static_cast<uint8_t>(static_cast<int>(alpha));
    return c;
}

}  // namespace

MenuAnim::MenuAnim(MenuGraphic* graphic, unsigned delay, unsigned length, AnimPriority priority)
    : m_graphic(graphic), m_delay(uint16_t(delay)), m_length(uint16_t(length)), m_priority(priority) {}

MenuAnim::MenuAnim() : m_priority(kPriorityLow) {}

void MenuAnim::Start() {
    // A reversed anim counts down, so it begins at its last frame.
    if (m_flags & kMenuAnimReverse) m_frame = int16_t(m_length);
}

void MenuAnim::Update() {
    if (!(m_flags & kMenuAnimPaused)) Tick();
}

void MenuAnim::EndCheck() {
    if ((m_flags & kMenuAnimLoop) && m_frame == m_length) Restart();
    // Going back is done by Reverse exchanging the end points, not by counting down, so the frame
    // runs from 0 to the length both ways. With the loop flag also set, the restart above has
    // already cleared the frame of an anim with a length, and this does not run.
    if ((m_flags & kMenuAnimPingPong) && m_frame == m_length) {
        Restart();
        Reverse();
    }
}

// The delay is not restored: Tick has used it up, so a second round starts without waiting.
void MenuAnim::Restart() { m_frame = 0, m_elapsed = 0; }

// A delay of 3 uses up three calls, and the fourth makes the frame 1. m_elapsed counts up in both
// directions.
void MenuAnim::Tick() {
    if (m_delay > 0) {
        --m_delay;
        return;
    }
    m_frame = int16_t(m_frame + ((m_flags & kMenuAnimReverse) ? -1 : 1));
    ++m_elapsed;
}

float MenuAnim::Progress() const {
    // A zero-length anim is at its end at once rather than dividing by zero.
    if (m_length == 0) return 1.0f;
    const float linear = float(m_frame) / float(m_length);
    if (!(m_flags & kMenuAnimEased)) return linear;
    // Half a cosine wave, slow at both ends: a quarter of the way along gives about 0.146, and an
    // exponent of 2 then lowers that to about 0.021.
    float t = (1.0f - std::cos(std::numbers::pi_v<float> * linear)) / 2.0f;
    if (m_curveExponent != 1.0f) t = std::pow(t, m_curveExponent);
    return t;
}

MenuMoveAnim::MenuMoveAnim(MenuGraphic* graphic, unsigned delay, unsigned length, NDCPoint from, NDCPoint to)
    : MenuAnim(graphic, delay, length, kPriorityLow), m_from(from), m_to(to) {
    m_flags |= kMenuAnimEased;
}

void MenuMoveAnim::Update() {
    MenuAnim::Update();
    // The frame is 0 while the delay runs, so the graphic stays where it is until the move begins.
    if (m_frame != 0) {
        const float t = Progress();
        m_graphic->SetPosition(m_from.x + (m_to.x - m_from.x) * t, m_from.y + (m_to.y - m_from.y) * t);
    }
    EndCheck();
}

void MenuMoveAnim::Reverse() { std::swap(m_from, m_to); }

MenuQBMoveAnim::MenuQBMoveAnim(MenuGraphic* graphic, unsigned delay, unsigned length, NDCPoint p0, NDCPoint p1,
                               NDCPoint p2)
    : MenuAnim(graphic, delay, length, kPriorityLow), m_p0(p0), m_p1(p1), m_p2(p2) {}

void MenuQBMoveAnim::Update() {
    MenuAnim::Update();
    if (m_frame != 0) {
        // Linear, without the easing of Progress; a zero length goes straight to the end point.
        const float t = m_length != 0 ? float(m_frame) / float(m_length) : 1.0f;
        const float u = 1.0f - t;
        // A quadratic Bezier curve from m_p0 to m_p2, drawn towards m_p1 without generally
        // touching it. Halfway, the weights are 0.25, 0.5 and 0.25.
        m_graphic->SetPosition(u * u * m_p0.x + 2.0f * t * u * m_p1.x + t * t * m_p2.x,
                               u * u * m_p0.y + 2.0f * t * u * m_p1.y + t * t * m_p2.y);
    }
    EndCheck();
}

MenuWobbleAnim::MenuWobbleAnim(MenuGraphic* graphic, unsigned delay, unsigned length, float fromScale,
                               float toScale)
    : MenuAnim(graphic, delay, length, kPriorityLow), m_from(fromScale), m_to(toScale) {
    m_flags |= kMenuAnimEased;
}

void MenuWobbleAnim::Update() {
    MenuAnim::Update();
    if (m_frame != 0) m_graphic->SetScale(m_from + (m_to - m_from) * Progress());
    EndCheck();
}

MenuAlphaAnim::MenuAlphaAnim(MenuGraphic* graphic, unsigned delay, unsigned length, uint8_t from, uint8_t to,
                             AnimPriority priority)
    : MenuAnim(graphic, delay, length, priority), m_from(from), m_to(to) {
    m_graphic->SetFlag(kAnimatedAlpha);
}

// Touches the graphic, which must therefore outlive the anim; MenuAnimManager::Remove can drop a
// graphic's anims before the graphic goes.
MenuAlphaAnim::~MenuAlphaAnim() { m_graphic->RemoveFlag(kAnimatedAlpha); }

void MenuAlphaAnim::Update() {
    MenuAnim::Update();
    if (m_frame != 0) {
        CXFORM c = AlphaOnly(float(m_from) + (float(m_to) - float(m_from)) * Progress());
        m_graphic->SetColourCXF(&c);
    }
    EndCheck();
}

void MenuAlphaAnim::Reverse() { std::swap(m_from, m_to); }

MenuPulseAnim::MenuPulseAnim(MenuGraphic* graphic, unsigned delay, unsigned length, uint32_t count,
                             AnimPriority priority)
    : MenuAnim(graphic, delay, length, priority), m_count(count) {
    m_graphic->SetFlag(kAnimatedAlpha);
}

MenuPulseAnim::~MenuPulseAnim() { m_graphic->RemoveFlag(kAnimatedAlpha); }

void MenuPulseAnim::Update() {
    MenuAnim::Update();
    if (m_frame != 0 && m_length != 0) {
        // One full wave for each pulse, starting and ending at full alpha. With length 60 and
        // count 2, frame 15 gives 0 and frame 30 gives 255 again.
        const float turn = 2.0f * std::numbers::pi_v<float> * float(m_frame) * float(m_count) / float(m_length);
        CXFORM c = AlphaOnly(255.0f * (1.0f + std::cos(turn)) / 2.0f);
        m_graphic->SetColourCXF(&c);
    }
    EndCheck();
}

MenuTriggerAnim::MenuTriggerAnim(MenuGraphic* graphic, unsigned delay, unsigned length, MenuAnimStream* stream)
    : MenuAnim(graphic, delay, length, kPriorityLow) {
    // Lends the graphic another stream for the anim's lifetime, noting the old one and whether
    // that was itself borrowed, so the destructor can put both back.
    if (stream != nullptr && graphic->GetAnimStream() != stream) {
        m_lent = true;
        m_savedStream = graphic->GetAnimStream();
        m_graphicHadBorrowed = graphic->HasFlag(MenuGraphic::kBorrowedStream);
        graphic->SetAnimStream(stream);
        // Named through the base class, so an override in the graphic's own class is not run.
        graphic->MenuGraphic::SetFlag(MenuGraphic::kBorrowedStream);
    }
}

MenuTriggerAnim::~MenuTriggerAnim() {
    if (!m_lent) return;
    m_graphic->SetAnimStream(m_savedStream);
    // The graphic owns its own stream again unless it was borrowed before,
    // or that stream would never be deleted.
    if (!m_graphicHadBorrowed) m_graphic->MenuGraphic::RemoveFlag(MenuGraphic::kBorrowedStream);
}

void MenuTriggerAnim::AddFrameAction(const MenuFrameAction& action) { m_actions.push_back(action); }

void MenuTriggerAnim::Update() {
    MenuAnim::Update();
    // On the tick that uses up the delay the frame is still 0, so frame 0 is shown. Without a
    // delay the first frame shown is 1.
    if (m_delay == 0) {
        // A count below 0 would become a huge index in the cast.
        if (m_frame >= 0) m_graphic->SetFromFrame(unsigned(m_frame));
        for (const MenuFrameAction& action : m_actions) {
            if (action.frame != m_frame) continue;
            if (action.kind == 2) {
                // Stopped: the next tick shows this frame again.
                m_frame = int16_t(m_frame - 1);
            } else if (action.kind == 3) {
                // One less than the target, because the next tick adds one: a jump to 10 sets 9.
                m_frame = int16_t(action.targetFrame > 1 ? action.targetFrame - 1 : 1);
            }
        }
    }
    EndCheck();
}

MenuExistAnim::MenuExistAnim(MenuGraphic* graphic, unsigned delay, unsigned length, MenuGraphicList* list,
                             AnimPriority priority)
    : MenuAnim(graphic, delay, length, priority), m_list(list) {}

MenuExistAnim::~MenuExistAnim() {
    if (m_ownsGraphic) delete m_graphic;
}

void MenuExistAnim::Update() {
    MenuAnim::Update();
    if (m_delay != 0) return;
    if (m_frame < m_length || (m_flags & kMenuAnimLoop)) {
        if (m_graphic != nullptr) {
            m_graphic->Update();
            // Added again at each update while the anim lasts; a graphic it does not own is simply
            // no longer added after that.
            m_list->Add(m_graphic);
        }
    } else if (m_ownsGraphic) {
        // Taken out of the list before it is deleted, so the list keeps no dead pointer. Clearing
        // the pointer and the flag keeps the destructor from deleting it again.
        m_list->Remove(m_graphic);
        delete m_graphic;
        m_graphic = nullptr;
        m_ownsGraphic = false;
    }
    EndCheck();
}

MenuCommandSeam& MenuCommandSeam::Instance() {
    static MenuCommandSeam seam;
    return seam;
}

MenuControlAnim::MenuControlAnim(Menu* menu, unsigned delay, unsigned length, int action) : m_action(action) {
    m_menu = menu;
    m_delay = uint16_t(delay);
    m_length = uint16_t(length);
}

MenuControlAnim::~MenuControlAnim() {
    // Covers an anim removed before its last frame. When Update has already performed the command,
    // m_action is kNothing and this does nothing, so it runs once either way.
    if (m_action == kLowerPanelCount) MenuCommandSeam::Instance().Perform(m_menu, kLowerPanelCount);
}

// Commands differ in when they run: the first three at the first frame and once,
// kAfterCloseTransition at every update with a frame other than 0, and the rest once at the last
// frame.
void MenuControlAnim::Update() {
    MenuAnim::Update();
    if (m_frame == 0 || m_action == kNothing) return EndCheck();
    const bool atEnd = m_frame == m_length;
    switch (m_action) {
        case kReselect:
        case kDeselect:
        case kUpdateCursor:
            MenuCommandSeam::Instance().Perform(m_menu, m_action);
            m_action = kNothing;
            break;
        case kAfterCloseTransition:
            MenuCommandSeam::Instance().Perform(m_menu, m_action);
            break;
        default:
            if (atEnd && m_action >= kOpen && m_action <= kLowerPanelCount) {
                MenuCommandSeam::Instance().Perform(m_menu, m_action);
                m_action = kNothing;
            } else if (m_action < kNothing || m_action > kLowerPanelCount) {
                // A value outside the known range is dropped without a command.
                m_action = kNothing;
            }
            break;
    }
    EndCheck();
}

MenuSFX::MenuSFX(unsigned delay, unsigned length, int type) : m_type(type) {
    m_delay = uint16_t(delay);
    m_length = uint16_t(length);
}

int MenuSFX::CueOf(int type) {
    switch (type) {
        case 1:
        case 2:
            return 2;
        case 3:
            return 1;
        case 4:
            return 3;
        case 5:
            return 0;
        case 6:
            return 5;
        case 7:
            return 6;
        default:
            // Types 8 to 18 map to cues 9 to 19; other types give -1, which Update takes as
            // silence.
            return type >= 8 && type <= 18 ? type + 1 : -1;
    }
}

void MenuSFX::Update() {
    MenuAnim::Update();
    const int cue = CueOf(m_type);
    if (m_frame != 0 && cue >= 0) Sound::Interface::PlayMenuSound(cue);
    EndCheck();
}

// Takes ownership: the manager deletes the anim when it finishes or is removed.
void MenuAnimManager::Add(MenuAnim* anim) {
    anim->Start();
    m_anims.push_back(anim);
}

// Reorders and rechains the whole list, so the delays of anims already waiting are rewritten too.
void MenuAnimManager::AddSequenced(MenuAnim* anim) {
    Add(anim);
    SortByPriority();
    ChainStartTimes();
}

void MenuAnimManager::Update() {
    // An Update must not take anims out of this manager, since the loop still stands on the
    // current entry. Finished ones are deleted in a second pass for that reason.
    for (MenuAnim* anim : m_anims) anim->Update();
    for (auto it = m_anims.begin(); it != m_anims.end();) {
        if ((*it)->IsFinished()) {
            delete *it;
            it = m_anims.erase(it);
        } else {
            ++it;
        }
    }
}

void MenuAnimManager::Remove(Menu* menu) {
    m_anims.remove_if([menu](MenuAnim* anim) {
        if (anim->m_menu != menu) return false;
        delete anim;
        return true;
    });
}

void MenuAnimManager::Remove(MenuGraphic* graphic, MenuAnim* except) {
    m_anims.remove_if([graphic, except](MenuAnim* anim) {
        // With a null except, all of the graphic's anims go.
        if (anim->m_graphic != graphic || anim == except) return false;
        delete anim;
        return true;
    });
}

bool MenuAnimManager::IsGraphicAnimating(const MenuGraphic* graphic) const {
    for (const MenuAnim* anim : m_anims)
        if (anim->m_graphic == graphic) return true;
    return false;
}

void MenuAnimManager::KillAll() {
    for (MenuAnim* anim : m_anims) delete anim;
    m_anims.clear();
}

void MenuAnimManager::SortByPriority() {
    for (auto p = m_anims.begin(); p != m_anims.end(); ++p) {
        for (auto r = std::next(p); r != m_anims.end(); ++r) {
            if ((*p)->m_priority < (*r)->m_priority || (*p)->m_frame < (*r)->m_frame) std::swap(*p, *r);
        }
    }
}

// Makes each anim wait for what is left of the one before it; the first keeps its own delay. If
// the first has delay 0, length 30 and frame 10, the second gets 20; with length 15 and frame 0
// there, the third gets 35.
void MenuAnimManager::ChainStartTimes() {
    const MenuAnim* previous = nullptr;
    for (MenuAnim* anim : m_anims) {
        if (previous != nullptr)
            anim->m_delay = uint16_t(previous->m_delay + previous->m_length - previous->m_frame);
        previous = anim;
    }
}
