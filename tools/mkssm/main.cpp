// mkssm: a soft-skinned mesh from its description over a skeleton source.
//   mkssm MESH.txt SKELETON.skel.txt OUT.ssm   (tools/mkhsm/SkinMeshText.h)
#include "tools/ToolArgs.h"
#include "tools/mkhsm/SkinTool.h"

// One job of the command line (tools::RunJobs).
static int RunJob(int argc, char** argv) { return skintext::RunTool(argc, argv, true); }

int main(int argc, char** argv) { return tools::RunJobs(argc, argv, RunJob); }
