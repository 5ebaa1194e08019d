#pragma once
// Everything that changes in the menus over time: a small object stepped once
// a frame by a MenuAnimManager that moves, scales, fades or plays the key
// frames of one graphic, keeps a graphic in a display list for a while, plays
// a menu sound or performs a queued command on the menu stack. Time is in
// frames.
#include <cstdint>
#include <list>
#include <vector>

#include "menu/graphics/MenuGraphicTypes.h"

class Menu;
class MenuGraphic;
class MenuGraphicList;
class MenuAnimStream;
struct MenuFrameAction;

enum MenuAnimFlags : uint16_t {
    kMenuAnimLoop = 0x1,
    kMenuAnimPingPong = 0x2,  // at the last frame start again with the end points swapped
    kMenuAnimEased = 0x4,     // cosine progress; otherwise linear
    kMenuAnimPaused = 0x8,    // does not advance, still applies its frame
    kMenuAnimReverse = 0x10,  // starts at its last frame and counts down
};

class MenuAnim {
public:
    enum AnimPriority : uint16_t { kPriorityNone = 0, kPriorityLow = 1, kPriorityHigh = 2 };

    MenuAnim(MenuGraphic* graphic, unsigned delay, unsigned length, AnimPriority priority);
    // Commands and sounds: everything 0, priority 1.
    MenuAnim();
    virtual ~MenuAnim() = default;
    MenuAnim(const MenuAnim&) = delete;
    MenuAnim& operator=(const MenuAnim&) = delete;

    // When added to a manager.
    virtual void Start();
    // Once a frame: ticks unless paused; the kinds then apply their effect
    // and finish with EndCheck.
    virtual void Update();
    virtual void EndCheck();
    virtual void Restart();
    virtual void Reverse() {}
    virtual void Tick();

    bool IsFinished() const { return m_elapsed >= m_length; }
    void SetFlags(uint16_t mask) { m_flags = uint16_t(m_flags | mask); }
    void ClearFlags(uint16_t mask) { m_flags = uint16_t(m_flags & ~mask); }

    MenuGraphic* m_graphic = nullptr;
    Menu* m_menu = nullptr;
    uint16_t m_delay = 0;
    uint16_t m_length = 0;
    int16_t m_frame = 0;
    uint16_t m_elapsed = 0;
    uint16_t m_flags = 0;
    AnimPriority m_priority = kPriorityLow;
    float m_curveExponent = 1.0f;

protected:
    // Progress from 0 to 1 at the current frame; eased with flag 0x4.
    float Progress() const;
};

class MenuMoveAnim : public MenuAnim {
public:
    MenuMoveAnim(MenuGraphic* graphic, unsigned delay, unsigned length, NDCPoint from, NDCPoint to);
    void Update() override;
    void Reverse() override;

private:
    NDCPoint m_from, m_to;
};

// Along a quadratic Bezier curve with p1 as the control point; never eased.
class MenuQBMoveAnim : public MenuAnim {
public:
    MenuQBMoveAnim(MenuGraphic* graphic, unsigned delay, unsigned length, NDCPoint p0, NDCPoint p1, NDCPoint p2);
    void Update() override;

private:
    NDCPoint m_p0, m_p1, m_p2;
};

class MenuWobbleAnim : public MenuAnim {
public:
    MenuWobbleAnim(MenuGraphic* graphic, unsigned delay, unsigned length, float fromScale, float toScale);
    void Update() override;

private:
    float m_from, m_to;
};

// Fades through the transform's alpha multiplier; the graphic carries flag
// 0x1 while the anim lives.
class MenuAlphaAnim : public MenuAnim {
public:
    MenuAlphaAnim(MenuGraphic* graphic, unsigned delay, unsigned length, uint8_t from, uint8_t to,
                  AnimPriority priority);
    ~MenuAlphaAnim() override;
    void Update() override;
    void Reverse() override;

private:
    uint8_t m_from, m_to;
};

// `count` full fades out and in over the length.
class MenuPulseAnim : public MenuAnim {
public:
    MenuPulseAnim(MenuGraphic* graphic, unsigned delay, unsigned length, uint32_t count, AnimPriority priority);
    ~MenuPulseAnim() override;
    void Update() override;

private:
    uint32_t m_count;
};

// Plays a key-frame stream on its graphic, obeying the movie's stop and go-to
// actions. A stream other than the graphic's own is lent to the graphic for
// the anim's life.
class MenuTriggerAnim : public MenuAnim {
public:
    MenuTriggerAnim(MenuGraphic* graphic, unsigned delay, unsigned length, MenuAnimStream* stream);
    ~MenuTriggerAnim() override;
    void Update() override;
    void AddFrameAction(const MenuFrameAction& action);

private:
    std::vector<MenuFrameAction> m_actions;
    MenuAnimStream* m_savedStream = nullptr;
    bool m_lent = false;
    bool m_graphicHadBorrowed = false;
};

// Owns its graphic and appends it to the list every frame until the length
// is reached (for ever when looping); then takes it out and deletes it. The
// list's owner empties the list each frame.
class MenuExistAnim : public MenuAnim {
public:
    MenuExistAnim(MenuGraphic* graphic, unsigned delay, unsigned length, MenuGraphicList* list,
                  AnimPriority priority);
    ~MenuExistAnim() override;
    void Update() override;

private:
    MenuGraphicList* m_list;
    bool m_ownsGraphic = true;
};

// Where control anims send their menu-stack commands: the menu stack carries
// out its own; the others (the popups', the on-screen display's) are kept in
// order until their owners take them.
class MenuCommandSeam {
public:
    struct Request {
        Menu* menu;
        int action;
        bool operator==(const Request&) const = default;
    };
    // Carries out a command; false leaves it to be kept for its later owner.
    using Handler = bool (*)(Menu* menu, int action);

    static MenuCommandSeam& Instance();
    void Perform(Menu* menu, int action) {
        if (m_handler == nullptr || !m_handler(menu, action)) m_requests.push_back({menu, action});
    }
    // The menu stack takes its commands while it runs.
    void SetHandler(Handler handler) { m_handler = handler; }
    Handler GetHandler() const { return m_handler; }
    const std::vector<Request>& Requests() const { return m_requests; }
    void Clear() { m_requests.clear(); }

private:
    std::vector<Request> m_requests;
    Handler m_handler = nullptr;
};

// A queued command on the menu stack. Actions 1 to 3 run on the first frame,
// 12 on every frame, the others (4 to 11, 13) on the last.
class MenuControlAnim : public MenuAnim {
public:
    enum Action {
        kNothing = 0,
        kReselect = 1,
        kDeselect = 2,
        kUpdateCursor = 3,
        kOpen = 4,
        kClose = 5,
        kClearStream = 6,
        kCloseState1 = 7,
        kCloseState3 = 8,
        kCloseState4 = 9,
        kAlwaysDisplayOff = 10,
        kCloseState5 = 11,
        kAfterCloseTransition = 12,
        kLowerPanelCount = 13,
    };
    MenuControlAnim(Menu* menu, unsigned delay, unsigned length, int action);
    // An info panel's count still pending is lowered all the same.
    ~MenuControlAnim() override;
    void Update() override;
    int PendingAction() const { return m_action; }

private:
    int m_action;
};

// Requests the menu sound of its type on every frame after the delay.
class MenuSFX : public MenuAnim {
public:
    MenuSFX(unsigned delay, unsigned length, int type);
    void Update() override;
    // The cue a sound type sends, or -1 for none.
    static int CueOf(int type);
    int Type() const { return m_type; }

private:
    int m_type;
};

class MenuAnimManager {
public:
    MenuAnimManager() = default;
    ~MenuAnimManager() { KillAll(); }
    MenuAnimManager(const MenuAnimManager&) = delete;
    MenuAnimManager& operator=(const MenuAnimManager&) = delete;

    // Starts the anim and takes it.
    void Add(MenuAnim* anim);
    // Adds, then orders by priority and queues each after the one before.
    void AddSequenced(MenuAnim* anim);
    // Steps every anim, then deletes the finished ones.
    void Update();
    void Remove(Menu* menu);
    // Deletes every anim of the graphic but `except` (null spares none).
    void Remove(MenuGraphic* graphic, MenuAnim* except);
    bool IsGraphicAnimating(const MenuGraphic* graphic) const;
    void KillAll();
    int Count() const { return static_cast<int>(m_anims.size()); }
    const std::list<MenuAnim*>& Anims() const { return m_anims; }

    void SortByPriority();
    void ChainStartTimes();

private:
    std::list<MenuAnim*> m_anims;
};
