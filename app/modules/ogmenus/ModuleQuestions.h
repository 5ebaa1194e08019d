#pragma once
// A yes/no question whose yes runs an action, for the front end's screens
// that change the memory card or spend tokens. The screen that holds the
// questions calls AnswerQuestions after its own processing, once the
// question has closed, and shows the action's message.
#include <cstdint>
#include <string>

#include "menu/PopupMenu.h"
#include "menu/text/UnicodeString.h"

// The module's classes and entry points the program and the tests reach.
#define OGMENUS_EXPORT __attribute__((visibility("default")))

// A number as the screens show it.
UnicodeString NumberText(int value);
// A line of ASCII as the screens show it.
UnicodeString AsciiText(const std::string& text);
// A message box over the menu, closed by select or Back.
void ShowMessage(Menu* menu, TextID text);
void ShowMessage(Menu* menu, const UnicodeString& text);
// A screen closing itself, as the pause menu does.
void CloseSelf(Menu* menu);

class ActionQuestion : public ConfirmPopup {
public:
    // The action answers the text of the message it leaves; Menu::kNoTitle
    // shows none.
    using Action = TextID (*)(int64_t argument);

    ActionQuestion(TextID title, MenuItemControl* control, Predicate predicate, Menu* parent, TextID question,
                   Action action, int64_t argument = 0);
    ActionQuestion(const UnicodeString& title, MenuItemControl* control, Predicate predicate, Menu* parent,
                   const UnicodeString& question, Action action, int64_t argument = 0);

    Action m_action;
    int64_t m_argument;
};

// Runs the action of the first question of the menu answered yes, clears
// every answer and shows the action's message on the menu; true when an
// action ran.
bool AnswerQuestions(Menu* menu);
