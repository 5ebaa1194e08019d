// mkhsm: a hard-skinned mesh from its description over a skeleton source.
//   mkhsm MESH.txt SKELETON.skel.txt OUT.hsm2   (tools/mkhsm/SkinMeshText.h)
#include "tools/ToolArgs.h"
#include "tools/mkhsm/SkinTool.h"

// One job of the command line (tools::RunJobs).
static int RunJob(int argc, char** argv) { return skintext::RunTool(argc, argv, false); }

int main(int argc, char** argv) { return tools::RunJobs(argc, argv, RunJob); }
