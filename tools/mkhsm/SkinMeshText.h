#pragma once
// Skinned meshes from readable descriptions over a skeleton's source
// (content/animation/*.skel.txt): the player's body as boxes on its joints
// (".hsm2", every vertex on one joint) and the head as boxes blended between
// two joints (".ssm", format 2). Lengths are centimetres; the files hold
// skeleton units (1/10000 m).
//
// Hard description, one item a line ('#' starts a comment):
//   shadow                                   the whole mesh is a shadow mesh
//   box TEXTURE JOINT x0 y0 z0 x1 y1 z1 [uv s0 t0 s1 t1]
//       a box in the joint's own space; uv picks the part of the texture
//       each face shows ((s0, t0) at the face's low corner, (s1, t1) at
//       its high one, fractions 0-1; the whole texture without it), so that
//       the boxes of a kit take the shirt, shorts, sleeves or socks of it
// Soft description:
//   box TEXTURE LOW HIGH x0 y0 z0 x1 y1 z1 [uv s0 t0 s1 t1]   a box in the
//       bind pose about LOW's bind position, its vertices weighted from LOW
//       at y0 to HIGH at y1; uv as a hard box's (t0 above t1 turns the
//       texture over, so that its top row lies at the box's top)
// A box is one strip of its six faces (24 vertices, the joins not drawn)
// with the texture (or its uv part) over each face.
#include <cstdint>
#include <string>
#include <vector>

namespace skintext {

struct Skeleton {
    std::vector<std::string> names;  // joint i + 1
    std::vector<int> parents;        // joint numbers, 0 the root
    std::vector<float> bind;         // 3 a joint: bind position, cm
    int Find(const std::string& name) const;  // joint number, -1 unknown
};

bool ParseSkeleton(const std::string& text, const std::string& name, Skeleton* out, std::string* error);
bool BuildHsm2(const std::string& text, const std::string& name, const Skeleton& skeleton,
               std::vector<uint8_t>* out, std::string* error);
bool BuildSsm(const std::string& text, const std::string& name, const Skeleton& skeleton, std::vector<uint8_t>* out,
              std::string* error);

}  // namespace skintext
