#pragma once
// The front end's Extras screen: the token balance, the rewards bought with
// tokens (and the toggleable ones switched on and off), the cheats entered
// so far, the users' trophies and the challenge's high scores. A purchase
// is saved to the memory card at once, so the balance on the card is never
// more than the user has.
#include <cstdint>

#include "menu/Menu.h"

#include "app/modules/ogmenus/ModuleQuestions.h"

class TextItem;

namespace extras_texts {
enum : int {
    kExtras = 1820,
    kTokens = 1821,         // "%d"
    kRewards = 1822,
    kCheats = 1823,
    kTrophies = 1824,
    kHighScores = 1825,
    kRewardForSale = 1826,  // "%s", "%d"
    kRewardOn = 1827,       // "%s"
    kRewardOff = 1828,      // "%s"
    kRewardOwned = 1829,    // "%s"
    kBuyQuestion = 1830,    // "%s", "%d"
    kSwitchOnQuestion = 1831,
    kSwitchOffQuestion = 1832,
    kBought = 1833,
    kTooDear = 1834,
    kSwitched = 1835,
    kCheatEntered = 1836,   // "%s"
    kCheatNotEntered = 1837,
    kUserTrophies = 1838,   // "%s", "%d"
    kNoUsers = 1839,
    kSaveRefused = 1840,
    kAlreadyOwned = 1841,
};
}  // namespace extras_texts

class OGMENUS_EXPORT ExtrasMenu : public Menu {
public:
    static const MenuInfo m_Info;
    ExtrasMenu(TextID title, MenuItemControl* control, Predicate predicate, const char* document = "ExtrasMenu");

    void Setup() override;
    void Exit() override;
    void ReOpen() override;

private:
    void RefreshTokens();
    TextItem* m_tokensLine = nullptr;
};

// One line a reward: buy it, or switch a bought toggleable one.
class OGMENUS_EXPORT KzRewardsMenu : public Menu {
public:
    static const MenuInfo m_Info;
    KzRewardsMenu(TextID title, MenuItemControl* control, Predicate predicate, const char* document = "RewardsMenu");

    void Setup() override;
    void Exit() override;
    void ProcessMenu(Controller** controllers) override;

    // Buys a reward not yet bought (the profile saved at once), or switches
    // a bought toggleable one; answers the message's text.
    static TextID Choose(int reward);

private:
    void RefreshLines();
    TextItem* m_tokensLine = nullptr;
};

// The cheats, each entered or not.
class OGMENUS_EXPORT KzCheatsMenu : public Menu {
public:
    static const MenuInfo m_Info;
    KzCheatsMenu(TextID title, MenuItemControl* control, Predicate predicate, const char* document = "CheatsMenu");
    void Setup() override;
    void Exit() override;
};

// The trophies of every user in use.
class OGMENUS_EXPORT KzTrophiesMenu : public Menu {
public:
    static const MenuInfo m_Info;
    KzTrophiesMenu(TextID title, MenuItemControl* control, Predicate predicate, const char* document = "TrophiesMenu");
    void Setup() override;
    void Exit() override;
};
