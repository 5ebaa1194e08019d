/*
 * Lets a screen attach actions to yes/no questions and show what came of them. A question keeps a
 * callback and its argument; the screen calls AnswerQuestions, which finds a closed, answered
 * question among the menu's items, runs its action on yes and passes the returned text to
 * ShowMessage.
 */
#include "app/modules/ogmenus/ModuleQuestions.h"

#include "menu/text/TextTable.h"

namespace {

const MenuInfo kActionQuestionInfo(185, &menu_records::ConfirmPopup);

void Prepare(ActionQuestion* question, Menu* parent) {
    // The parent's line is chosen again after either answer: the screen
    // stays where the user was.
    question->m_backMode = 1;
    question->m_reselectOnYes = 1;
    question->m_reselectOnNo = 1;
    question->m_parent = parent;
}

}  // namespace

// MenuBase is a virtual base, so this class initialises it itself; that is how
// kActionQuestionInfo, which AnswerQuestions tests for before its cast, gets in.
ActionQuestion::ActionQuestion(TextID title, MenuItemControl* control, Predicate predicate, Menu* parent,
                               TextID question, Action action, int64_t argument)
    : MenuBase(&kActionQuestionInfo), ConfirmPopup(title, control, predicate), m_action(action),
      m_argument(argument) {
    Prepare(this, parent);
    m_question = GetText(question);
}

ActionQuestion::ActionQuestion(const UnicodeString& title, MenuItemControl* control, Predicate predicate,
                               Menu* parent, const UnicodeString& question, Action action, int64_t argument)
    : MenuBase(&kActionQuestionInfo), ConfirmPopup(title, control, predicate), m_action(action),
      m_argument(argument) {
    Prepare(this, parent);
    m_question = question;
}

UnicodeString NumberText(int value) {
    UnicodeString text;
    text.BuildFromNumber(value);
    return text;
}

UnicodeString AsciiText(const std::string& text) {
    UnicodeString s;
    s.BuildFromAsciiString(text.c_str());
    return s;
}

void ShowMessage(Menu* menu, TextID text) { ShowMessage(menu, GetText(text)); }

void ShowMessage(Menu* menu, const UnicodeString& text) {
    NonconfirmBoxPopup* message = menu->CreateMessagePopup(text, true, false);
    // Posting the box takes the menu's cursor; it is given back to the line
    // the user was on as the box closes.
    message->m_userValue = menu->GetItemPositionInMenu(menu->GetSelected());
    // The lambda captures nothing: the line's index travels in m_userValue. An index of 2 takes
    // two steps to the third item; if the list has become shorter, the cursor is left alone.
    message->m_onClose = [](Menu* box) {
        Menu* parent = box->m_parent;
        if (parent == nullptr || box->m_userValue < 0) return;
        MenuItem* item = parent->FirstItem();
        for (int i = 0; item != nullptr && i < box->m_userValue; ++i) item = item->m_next;
        if (item != nullptr) parent->SetSelected(item);
    };
    menu->PostOpen(message, true, true);
}

void CloseSelf(Menu* menu) {
    menu->m_state = Menu::kClosing;
    menu->TriggerCloseTransition(false);
    menu->PostClose(menu, true, true);
}

bool AnswerQuestions(Menu* menu) {
    for (MenuItem* item = menu->FirstItem(); item != nullptr; item = item->m_next) {
        if (!IsKindOf(item, kActionQuestionInfo)) continue;
        auto* question = static_cast<ActionQuestion*>(item);
        // An answered question that is still open keeps its answer for a later call.
        if (question->m_answered == 0 || question->IsOpen()) continue;
        const bool yes = question->YesSelected();
        // Cleared before the action runs, so one answer cannot run it twice. A no is used up here
        // and the search goes on; a yes ends it, leaving later answers for the next call.
        question->m_answered = 0;
        question->m_choice = 0;
        if (!yes) continue;
        const TextID message = question->m_action(question->m_argument);
        if (message != Menu::kNoTitle) ShowMessage(menu, message);
        return true;
    }
    return false;
}
