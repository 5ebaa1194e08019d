/*
 * Saves, loads and deletes the profile, the edits and the career on the memory card, and edits the
 * user names. MemoryCardMenu pairs each card action with a question; the action's result becomes
 * the text shown as its outcome. The questions are answered from ProcessMenu. The career actions
 * go through the static hooks in ms_career, which have to be set before Setup for their lines to
 * appear. KzUserNamesMenu works on the records in gUserProfile and rebuilds its lines from them
 * whenever it is opened again.
 */
#include "app/modules/ogmenus/MemoryCardMenu.h"

#include <string>

#include "app/CommandLine.h"
#include "app/Log.h"
#include "app/ProfileCard.h"
#include "data/StatsDatabase.h"
#include "data/UserProfile.h"
#include "manage/rewards/RewardHandler.h"
#include "menu/TextEntry.h"
#include "menu/text/TextTable.h"

namespace {

// Turns an action's result into the text to show: the action's own one on success, one shared
// refusal otherwise.
TextID Outcome(bool done, TextID doneText) { return done ? TextID{doneText} : TextID{card_texts::kRefused}; }

}  // namespace

// ---- MemoryCardMenu ----

const MenuInfo MemoryCardMenu::m_Info(186, &menu_records::Menu);
// Shared by all instances and empty until hooks are installed. An unset `save` is what hides the
// career lines.
MemoryCardMenu::CareerHooks MemoryCardMenu::ms_career;

MemoryCardMenu::MemoryCardMenu(TextID title, MenuItemControl* control, Predicate predicate, const char* document)
    : MenuBase(&m_Info), Menu(title, control, predicate, document) {}

bool MemoryCardMenu::SaveAll() {
    // Both, even when the first was refused: each file stands alone.
    const bool profile = SaveUserProfileToCard();
    const bool edits = SaveCustomisationsToCard();
    LogPrintf(kLogInfo, "Memory card: save %s\n", profile && edits ? "done" : "refused");
    return profile && edits;
}

bool MemoryCardMenu::LoadAll() {
    // With no card directory nothing in memory is touched and the caller shows the refusal.
    if (MemCardDirectory().empty()) return false;
    LoadUserProfileFromCard();
    // Needs the profile just loaded, since the rewards are rebuilt from it.
    gRewardHandler.RestoreFromUserProfile(gUserProfile);
    // The tables are read again under the loaded edits, so that nothing of
    // edits made since the last save stays in them.
    const bool loaded = gStatsDatabase.IsLoaded();
    LoadCustomisationsFromCard();
    // The tables are only read again if they were in memory before. The unload has to come first,
    // so that the reading starts from empty tables with the loaded edits in place.
    if (loaded) {
        gStatsDatabase.UnloadData();
        gStatsDatabase.LoadDataForOutgame();
    }
    LogPrintf(kLogInfo, "Memory card: loaded, %d tokens\n", gRewardHandler.GetCurrentAmountOfZELTokens());
    return true;
}

void MemoryCardMenu::Setup() {
    Menu::Setup();
    DeleteAllItems();
    using namespace card_texts;
    AddItem(new KzUserNamesMenu(TextID{kUserNames}, m_control, TrueFunc));
    // The actions capture nothing and ignore their argument; they reach only static members and
    // free functions, so they do not depend on this menu object.
    AddItem(new ActionQuestion(TextID{kSave}, m_control, TrueFunc, this, kSaveQuestion,
                               [](int64_t) { return Outcome(SaveAll(), kSaved); }));
    AddItem(new ActionQuestion(TextID{kLoad}, m_control, TrueFunc, this, kLoadQuestion,
                               [](int64_t) { return Outcome(LoadAll(), kLoaded); }));
    // Profile and edits are separate files, so deleting one leaves the other on the card.
    AddItem(new ActionQuestion(TextID{kDeleteProfile}, m_control, TrueFunc, this, kDeleteProfileQuestion,
                               [](int64_t) { return Outcome(DeleteSaveFromCard(kUserProfileFileName), kDeleted); }));
    AddItem(new ActionQuestion(TextID{kDeleteEdits}, m_control, TrueFunc, this, kDeleteEditsQuestion,
                               [](int64_t) { return Outcome(DeleteSaveFromCard(kCustomisationFileName), kDeleted); }));
    // The career's lines only once the career screens have given their
    // hooks.
    if (ms_career.save == nullptr) {
        // This early return needs its own selection, as the one at the end is not reached.
        SetSelected(FirstItem());
        return;
    }
    // The hook is tested again when the action runs. For load and delete this is the only test,
    // because the check above looks at `save` alone; an unset hook gives the refusal text instead
    // of a call through null.
    AddItem(new ActionQuestion(TextID{kSaveCareer}, m_control, TrueFunc, this, kCareerQuestion,
                               [](int64_t) { return Outcome(ms_career.save != nullptr && ms_career.save(), kSaved); }));
    AddItem(new ActionQuestion(TextID{kLoadCareer}, m_control, TrueFunc, this, kCareerQuestion,
                               [](int64_t) { return Outcome(ms_career.load != nullptr && ms_career.load(), kLoaded); }));
    AddItem(new ActionQuestion(
        TextID{kDeleteCareer}, m_control, TrueFunc, this, kCareerQuestion,
        [](int64_t) { return Outcome(ms_career.remove != nullptr && ms_career.remove(), kDeleted); }));
    SetSelected(FirstItem());
}

void MemoryCardMenu::ProcessMenu(Controller** controllers) {
    Menu::ProcessMenu(controllers);
    // Questions are handled after the base class has processed the input, and only while this menu
    // is the current one, not a screen opened from it.
    if (IsCurrentMenu()) AnswerQuestions(this);
}

void MemoryCardMenu::Exit() {
    Menu::Exit();
    DeleteAllItems();
}

// ---- KzUserNamesMenu ----

const MenuInfo KzUserNamesMenu::m_Info(187, &menu_records::Menu);

KzUserNamesMenu::KzUserNamesMenu(TextID title, MenuItemControl* control, Predicate predicate, const char* document)
    : MenuBase(&m_Info), Menu(title, control, predicate, document) {}

void KzUserNamesMenu::Setup() {
    Menu::Setup();
    DeleteAllItems();
    m_edited = false;
    for (int user = 0; user < kNumUserRecords; ++user) {
        // All entries share the one m_edited flag, so it tells that some name changed but not
        // which.
        auto* entry = new TextEntryMenu(TextID{card_texts::kUserLine}, m_control, TrueFunc, &m_edited, nullptr);
        entry->SetString(gUserProfile.Record(user).name, 0);
        entry->SetStringLen(3, 0);
        // Ties the line to its record. RefreshLines relies on it, so each item in this menu must
        // carry a valid record index.
        entry->m_userValue = user;
        AddItem(entry);
    }
    RefreshLines();
    SetSelected(FirstItem());
}

// Fills the placeholders of the line's text from each record. Users are numbered from 1 on screen,
// so record 0 reads as user 1. The text is copied first, leaving the table's own entry with its
// placeholders for the next line.
void KzUserNamesMenu::RefreshLines() {
    for (MenuItem* item = FirstItem(); item != nullptr; item = item->m_next) {
        const UserRecord& record = gUserProfile.Record(int(item->m_userValue));
        UnicodeString name;
        name.BuildFromZelString(record.name);
        UnicodeString line = GetText(card_texts::kUserLine);
        line.Replace("%d", NumberText(int(item->m_userValue) + 1));
        line.Replace("%s", name);
        line.Replace("%p", NumberText(record.played));
        line.Replace("%w", NumberText(record.won));
        item->ResetTitle(line);
    }
    // One call after the loop is enough for all the new titles.
    Format();
}

void KzUserNamesMenu::ReOpen() {
    Menu::ReOpen();
    if (m_edited) {
        LogPrintf(kLogInfo, "Memory card: user names changed\n");
        // Cleared so that the next return logs a change only if there was a new one. Nothing is
        // written to the card here.
        m_edited = false;
    }
    RefreshLines();
}

void KzUserNamesMenu::Exit() {
    Menu::Exit();
    DeleteAllItems();
}

// C linkage keeps the exported name plain, so it can be looked up by that name. The menu is
// allocated here and not kept, so the caller takes ownership.
extern "C" OGMENUS_EXPORT Menu* OgMenusCreateMemoryCardMenu(MenuItemControl* control) {
    return new MemoryCardMenu(TextID{card_texts::kMemoryCard}, control, TrueFunc, "MemoryCardMenu");
}
