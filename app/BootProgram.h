#pragma once
// The boot program: first in the program manager's list for the whole run.
// Stand-in until the out-of-game and boot programs land: it does nothing.
#include "app/Program.h"

class BootProgram : public Program {
public:
    void Update() override {}
};
