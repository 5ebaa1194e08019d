/*
 * Each frame processes the menus, calls the menu module's entry if found, then updates the child
 * programs; the entry's frame count starts at 0.
 */
#include "app/OutOfGameProgram.h"

#include "core/Controller.h"
#include "core/DllManager.h"
#include "menu/Menu.h"

OutOfGameProgram::OutOfGameProgram() { Menu::ResetIdleCount(); }

OutOfGameProgram::~OutOfGameProgram() = default;

void OutOfGameProgram::Update() {
    Menu::Process(gController);
    if (auto frame = DllManager::FunctionAs<OgMenusFrameFunction>(DllManager::kOgMenus, kOgMenusFrameSymbol))
        frame(m_frames);
    ++m_frames;
    ProgramList::Update();
}
