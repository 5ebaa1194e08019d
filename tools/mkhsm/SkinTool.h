#pragma once
// The shared main of mkhsm and mkssm: reads the description and the
// skeleton, builds the file, reads it back through the engine's loader and
// writes it.
namespace skintext {
int RunTool(int argc, char** argv, bool soft);
}
