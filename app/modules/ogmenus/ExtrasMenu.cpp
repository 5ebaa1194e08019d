/*
 * Shows the reward, cheat and user records as menu lines and lets the player buy or switch
 * rewards. The four menus here build their items from the global handlers in Setup and delete them
 * in Exit, so the lines hold text only and the handlers hold the state. On the rewards screen a
 * row carries a reward's id. The answered question passes that id to Choose, which changes the
 * handler, and ProcessMenu then has every line rewritten from it.
 */
#include "app/modules/ogmenus/ExtrasMenu.h"

#include "app/CommandLine.h"
#include "app/Log.h"
#include "app/ProfileCard.h"
#include "data/UserProfile.h"
#include "manage/rewards/CheatHandler.h"
#include "manage/rewards/RewardHandler.h"
#include "manage/rewards/RewardNames.h"
#include "menu/TextItem.h"
#include "menu/text/TextTable.h"
#include "screens/ChallengeResultMenu.h"

namespace {

// The reward's name from the text table, or its catalogue name where the
// table has no text for it.
UnicodeString RewardName(const Reward& reward) {
    const TextID id = reward.GetFullNameTextID();
    // The range is checked before GetText is called, so an id outside the table goes to the
    // catalogue name, as does an id whose text is empty. A reward in neither place shows as "?".
    if (id > 0 && id < kTextCount && GetText(id).Length() != 0) return GetText(id);
    UnicodeString name;
    const char* catalogue = RewardNames::Name(reward.GetId());
    name.BuildFromAsciiString(catalogue != nullptr ? catalogue : "?");
    return name;
}

// Both placeholders are tried on every text, so callers pass 0 or an empty name for one that their
// text does not have.
UnicodeString Filled(TextID id, const UnicodeString& name, int number) {
    UnicodeString text = GetText(id);
    text.Replace("%s", name);
    text.Replace("%d", NumberText(number));
    return text;
}

UnicodeString TokensLine() {
    return Filled(extras_texts::kTokens, UnicodeString(), gRewardHandler.GetCurrentAmountOfZELTokens());
}

// A reward's line and question as it stands now.
void DescribeReward(ActionQuestion* row) {
    // The row's argument is the reward id given to it in KzRewardsMenu::Setup. An unknown id
    // leaves the title and question as they were.
    const Reward* reward = gRewardHandler.GetReward(RewardNames::Id(row->m_argument));
    if (reward == nullptr) return;
    using namespace extras_texts;
    const UnicodeString name = RewardName(*reward);
    // Title and question are set together so that they agree: a reward costing 50 shows 50 in its
    // line and again in the question.
    if (!reward->IsPurchased()) {
        row->ResetTitle(Filled(kRewardForSale, name, reward->GetCost()));
        row->m_question = Filled(kBuyQuestion, name, reward->GetCost());
    } else if (reward->GetType() == kPermanentToggleable) {
        // The title tells the present state and the question offers the opposite one, so an
        // enabled reward reads as on and asks about switching off.
        row->ResetTitle(Filled(reward->IsEnabled() ? kRewardOn : kRewardOff, name, 0));
        row->m_question = Filled(reward->IsEnabled() ? kSwitchOffQuestion : kSwitchOnQuestion, name, 0);
    } else {
        row->ResetTitle(Filled(kRewardOwned, name, 0));
        row->m_question = Filled(kAlreadyOwned, name, 0);
    }
}

}  // namespace

// ---- ExtrasMenu ----

const MenuInfo ExtrasMenu::m_Info(188, &menu_records::Menu);

ExtrasMenu::ExtrasMenu(TextID title, MenuItemControl* control, Predicate predicate, const char* document)
    : MenuBase(&m_Info), Menu(title, control, predicate, document) {}

void ExtrasMenu::Setup() {
    Menu::Setup();
    DeleteAllItems();
    using namespace extras_texts;
    // The title is a placeholder with its "%d" unfilled until RefreshTokens runs below.
    m_tokensLine = new TextItem(TextID{kTokens}, m_control, TrueFunc);
    AddItem(m_tokensLine);
    AddItem(new KzRewardsMenu(TextID{kRewards}, m_control, TrueFunc));
    AddItem(new KzCheatsMenu(TextID{kCheats}, m_control, TrueFunc));
    AddItem(new KzTrophiesMenu(TextID{kTrophies}, m_control, TrueFunc));
    AddItem(new ChallengeHighScoreMenu(TextID{kHighScores}, m_control, TrueFunc));
    RefreshTokens();
    // The balance line comes first but has nothing to choose, so the selection starts on the
    // rewards entry after it.
    SetSelected(m_tokensLine->m_next);
}

void ExtrasMenu::RefreshTokens() {
    // The pointer is null before Setup and after Exit, when there is no line to write to.
    if (m_tokensLine == nullptr) return;
    m_tokensLine->ResetTitle(TokensLine());
    Format();
}

void ExtrasMenu::ReOpen() {
    Menu::ReOpen();
    // Back from buying, or from a cheat entered meanwhile.
    RefreshTokens();
}

void ExtrasMenu::Exit() {
    Menu::Exit();
    DeleteAllItems();
    // The item list owned the line, so the pointer must be cleared once the items are deleted, or
    // RefreshTokens would pass its null test and write to a dead item.
    m_tokensLine = nullptr;
}

// ---- KzRewardsMenu ----

const MenuInfo KzRewardsMenu::m_Info(189, &menu_records::Menu);

KzRewardsMenu::KzRewardsMenu(TextID title, MenuItemControl* control, Predicate predicate, const char* document)
    : MenuBase(&m_Info), Menu(title, control, predicate, document) {
    m_windowSize = 12;
}

// Runs as the action of a row's question and returns the text that tells the outcome. A bought
// reward is never paid for again: it is switched if toggleable, otherwise answered as already
// owned. Only an unbought one reaches PurchaseReward.
TextID KzRewardsMenu::Choose(int id) {
    const RewardNames::Id reward = RewardNames::Id(id);
    const Reward* record = gRewardHandler.GetReward(reward);
    if (record == nullptr) return Menu::kNoTitle;
    using namespace extras_texts;
    if (record->IsPurchased()) {
        if (record->GetType() != kPermanentToggleable) return kAlreadyOwned;
        // The result of DisableReward is negated so that `on` is the state afterwards: a
        // successful disable gives false, and a refused one gives true because the reward is still
        // on.
        const bool on = record->IsEnabled() ? !gRewardHandler.DisableReward(reward) : gRewardHandler.EnableReward(reward);
        LogPrintf(kLogInfo, "Extras: reward %s %s\n", RewardNames::Name(id), on ? "on" : "off");
        return kSwitched;
    }
    const int result = gRewardHandler.PurchaseReward(reward);
    LogPrintf(kLogInfo, "Extras: reward %s %s, %d tokens left\n", RewardNames::Name(id),
              result == 3 ? "bought" : "too dear", gRewardHandler.GetCurrentAmountOfZELTokens());
    // Only a result of 3 counts as bought; anything else returns here with no save. Below, the
    // condition groups as (saved or no card directory), so a failed save is reported only when a
    // directory is set. The purchase is not undone in that case.
    if (result != 3) return kTooDear;
    // The card's balance follows at once: a purchase never waits for a
    // later save that may not come.
    return SaveUserProfileToCard() || MemCardDirectory().empty() ? TextID{kBought} : TextID{kSaveRefused};
}

void KzRewardsMenu::Setup() {
    Menu::Setup();
    DeleteAllItems();
    m_tokensLine = new TextItem(TextID{extras_texts::kTokens}, m_control, TrueFunc);
    AddItem(m_tokensLine);
    for (int i = 0; i < gRewardHandler.GetNumberOfRewards(); ++i) {
        const Reward* reward = gRewardHandler.GetReward(i);
        // Temporary rewards come from cheats only; they are never for sale.
        if (reward == nullptr || reward->GetType() == kTemporary) continue;
        // The row keeps the reward's own id, not the loop index, because Choose and DescribeReward
        // look rewards up by id. The title and question given here are placeholders that
        // RefreshLines replaces before Setup ends.
        AddItem(new ActionQuestion(TextID{extras_texts::kRewards}, m_control, TrueFunc, this, TextID{extras_texts::kRewards},
                                   [](int64_t id) { return Choose(int(id)); }, reward->GetId()));
    }
    RefreshLines();
    // With no reward to list, the selection falls back to the balance line.
    SetSelected(m_tokensLine->m_next != nullptr ? m_tokensLine->m_next : FirstItem());
}

// Every item after the balance line is cast to ActionQuestion unchecked, so Setup must add that
// line first and nothing but ActionQuestion rows after it.
void KzRewardsMenu::RefreshLines() {
    m_tokensLine->ResetTitle(TokensLine());
    for (MenuItem* item = m_tokensLine->m_next; item != nullptr; item = item->m_next)
        DescribeReward(static_cast<ActionQuestion*>(item));
    Format();
}

void KzRewardsMenu::ProcessMenu(Controller** controllers) {
    Menu::ProcessMenu(controllers);
    // The base call may have moved on to another menu, so questions are answered only while this
    // one is still current. One purchase changes both the balance and its row, hence the refresh
    // of all lines.
    if (IsCurrentMenu() && AnswerQuestions(this)) RefreshLines();
}

void KzRewardsMenu::Exit() {
    Menu::Exit();
    DeleteAllItems();
    m_tokensLine = nullptr;
}

// ---- KzCheatsMenu ----

const MenuInfo KzCheatsMenu::m_Info(190, &menu_records::Menu);

KzCheatsMenu::KzCheatsMenu(TextID title, MenuItemControl* control, Predicate predicate, const char* document)
    : MenuBase(&m_Info), Menu(title, control, predicate, document) {
    m_windowSize = 12;
}

void KzCheatsMenu::Setup() {
    Menu::Setup();
    DeleteAllItems();
    for (int i = 0; i < gCheatHandler.GetNumberOfCheats(); ++i) {
        const int id = gCheatHandler.GetCheat(i).rewardId;
        const Reward* reward = gRewardHandler.GetReward(RewardNames::Id(id));
        // A cheat whose reward is not in the handler gets no line.
        if (reward == nullptr) continue;
        // What the cheat gives is told only once it has been entered.
        const bool entered = reward->IsEnabled();
        // Cheats not yet entered share one text without a name, so the list shows how many remain
        // but not what they give.
        UnicodeString line = entered ? Filled(extras_texts::kCheatEntered, RewardName(*reward), 0)
                                     : UnicodeString(GetText(extras_texts::kCheatNotEntered));
        AddItem(new TextItem(line, m_control, TrueFunc));
    }
    SetSelected(FirstItem());
}

void KzCheatsMenu::Exit() {
    Menu::Exit();
    DeleteAllItems();
}

// ---- KzTrophiesMenu ----

const MenuInfo KzTrophiesMenu::m_Info(191, &menu_records::Menu);

KzTrophiesMenu::KzTrophiesMenu(TextID title, MenuItemControl* control, Predicate predicate, const char* document)
    : MenuBase(&m_Info), Menu(title, control, predicate, document) {}

void KzTrophiesMenu::Setup() {
    Menu::Setup();
    DeleteAllItems();
    for (int user = 0; user < kNumUserRecords; ++user) {
        const UserRecord& record = gUserProfile.Record(user);
        // Unused records are skipped, so the lines follow record order without gaps: with records
        // 0 and 2 in use, the list has two lines.
        if (record.inUse == 0) continue;
        UnicodeString name;
        name.BuildFromZelString(record.name);
        AddItem(new TextItem(Filled(extras_texts::kUserTrophies, name, record.numTrophies), m_control, TrueFunc));
    }
    // With no user in use one line says so, which also gives SetSelected an item to select.
    if (FirstItem() == nullptr) AddItem(new TextItem(TextID{extras_texts::kNoUsers}, m_control, TrueFunc));
    SetSelected(FirstItem());
}

void KzTrophiesMenu::Exit() {
    Menu::Exit();
    DeleteAllItems();
}

// C linkage keeps the exported name unmangled, so the module's loader can find it by that plain
// name. The menu is created with new and not kept here, so it is the caller's to delete.
extern "C" OGMENUS_EXPORT Menu* OgMenusCreateExtrasMenu(MenuItemControl* control) {
    return new ExtrasMenu(TextID{extras_texts::kExtras}, control, TrueFunc, "ExtrasMenu");
}
