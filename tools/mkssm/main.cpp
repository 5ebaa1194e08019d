// mkssm: a soft-skinned mesh from its description over a skeleton source.
//   mkssm MESH.txt SKELETON.skel.txt OUT.ssm   (tools/mkhsm/SkinMeshText.h)
#include "tools/mkhsm/SkinTool.h"

int main(int argc, char** argv) { return skintext::RunTool(argc, argv, true); }
