// mkhsm: a hard-skinned mesh from its description over a skeleton source.
//   mkhsm MESH.txt SKELETON.skel.txt OUT.hsm2   (tools/mkhsm/SkinMeshText.h)
#include "tools/mkhsm/SkinTool.h"

int main(int argc, char** argv) { return skintext::RunTool(argc, argv, false); }
