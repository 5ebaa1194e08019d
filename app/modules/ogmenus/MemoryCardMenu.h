#pragma once
// The front end's Memory card screen: the eight users' names, and the
// profile with the user's edits, and a career, saved, loaded and deleted
// behind yes/no questions. Saves go through the program's card layer, which
// writes every file atomically.
#include <cstdint>

#include "menu/Menu.h"

#include "app/modules/ogmenus/ModuleQuestions.h"

namespace card_texts {
enum : int {
    kMemoryCard = 1790,
    kUserNames = 1791,
    kSave = 1792,
    kLoad = 1793,
    kDeleteProfile = 1794,
    kDeleteEdits = 1795,
    kSaveCareer = 1796,
    kLoadCareer = 1797,
    kDeleteCareer = 1798,
    kSaveQuestion = 1799,
    kLoadQuestion = 1800,
    kDeleteProfileQuestion = 1801,
    kDeleteEditsQuestion = 1802,
    kSaved = 1803,
    kLoaded = 1804,
    kDeleted = 1805,
    kRefused = 1806,
    kUserLine = 1807,  // "%d", "%s", then played and won "%p", "%w"
    kCareerQuestion = 1808,
};
}  // namespace card_texts

class OGMENUS_EXPORT MemoryCardMenu : public Menu {
public:
    static const MenuInfo m_Info;
    MemoryCardMenu(TextID title, MenuItemControl* control, Predicate predicate, const char* document = "MemoryCardMenu");

    void Setup() override;
    void Exit() override;
    void ProcessMenu(Controller** controllers) override;

    // The career's card operations, which the career screens install; the
    // career lines are unavailable while they are null. Each answers true
    // when the card took it.
    struct CareerHooks {
        bool (*save)() = nullptr;
        bool (*load)() = nullptr;
        bool (*remove)() = nullptr;
    };
    static CareerHooks ms_career;

    // What the questions do (also the tests' way in).
    static bool SaveAll();
    static bool LoadAll();
};

// The users' names, each typed on the keyboard (three characters).
class OGMENUS_EXPORT KzUserNamesMenu : public Menu {
public:
    static const MenuInfo m_Info;
    KzUserNamesMenu(TextID title, MenuItemControl* control, Predicate predicate, const char* document = "UserNamesMenu");

    void Setup() override;
    void Exit() override;
    void ReOpen() override;

private:
    void RefreshLines();
    bool m_edited = false;
};
