#pragma once
// The boot program: first in the program manager's list for the whole run,
// it keeps the sound system serviced while nothing else does.
#include "app/Program.h"
#include "sound/SoundInterface.h"

class BootProgram : public Program {
public:
    explicit BootProgram(bool active) { m_active = active ? 1 : 0; }
    void Update() override { Sound::Interface::Update(); }
    // The flag given to the constructor stays.
    void Activate() override {}
    void Deactivate() override { m_active = 0; }
};
