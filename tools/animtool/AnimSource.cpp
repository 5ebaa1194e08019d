/*
 * Turns text descriptions of skeletons and animation clips into the in-memory structures that the
 * binary writers take. ReadPackSource drives the work: it splits the source into numbered word
 * lines, loads the skeletons it names through ReadSkeletonSource, and collects rotation, root and
 * event lines into a clip until "end" hands that clip to Compile. Compile sorts the sparse keys,
 * resamples them at the frames the pack stores, and packs each rotation into a 32-bit word with
 * EncodeRotation. Joint numbers count the implicit root as 0, so entry i of the joint list is
 * joint i + 1. Failures travel up as false with a message, mostly prefixed by path and line
 * number.
 */
#include "tools/animtool/AnimSource.h"

#include <chrono>
#include <cstdio>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "anim/layer/PoseMath.h"
#include "anim/layer/PoseProgram.h"
#include "core/MathUtil.h"
#include "core/Matrix44.h"
#include "tools/animtool/ClipGen.h"

namespace animtool {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegrees = kPi / 180.0;

using Quat = SourceQuat;

double Dot(const Quat& a, const Quat& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
Quat Neg(const Quat& q) { return {-q.x, -q.y, -q.z, -q.w}; }

// Goes the shorter way round: q and -q are the same rotation, so b is negated when the dot product
// is negative. Halfway between two rotations a quarter turn apart, th is 45 degrees and both
// weights are sin(22.5) / sin(45) = 0.541.
Quat Slerp(const Quat& a, Quat b, double t) {
    double d = Dot(a, b);
    if (d < 0) {
        b = Neg(b);
        d = -d;
    }
    double wa = 1 - t, wb = t;
    // For nearly equal inputs sin(th) approaches zero and the division would blow up, so the plain
    // linear weights stay in use; the final normalization restores unit length.
    if (d < 0.9999999) {
        const double th = std::acos(std::min(1.0, d));
        wa = std::sin((1 - t) * th) / std::sin(th);
        wb = std::sin(t * th) / std::sin(th);
    }
    Quat r{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
    const double l = std::sqrt(Dot(r, r));
    return {r.x / l, r.y / l, r.z / l, r.w / l};
}

// The quaternion whose rotation rows are Matrix44::FromEuler's (degrees):
// the rotation about x first, then y, then z.
Quat FromEulerDegrees(double rx, double ry, double rz) {
    const Matrix44 m = Matrix44::FromEuler(float(rx * kDegrees), float(ry * kDegrees), float(rz * kDegrees));
    const Vector3 rows[3] = {m.Row(0), m.Row(1), m.Row(2)};
    const Vector3 q = MathUtil::MatrixToQuaternion(rows);
    return {q.x, q.y, q.z, q.w};
}


// The whole word must be consumed, so "1.5x" fails, and so do "inf" and "nan", which strtod itself
// would accept. The value is stored even when the answer is false.
bool Number(const std::string& text, double* out) {
    char* end = nullptr;
    *out = std::strtod(text.c_str(), &end);
    return end != text.c_str() && *end == 0 && std::isfinite(*out);
}

// Checks the form, not the range: each caller applies its own limits to the result.
bool Whole(const std::string& text, long* out) {
    char* end = nullptr;
    *out = std::strtol(text.c_str(), &end, 10);
    return end != text.c_str() && *end == 0;
}

std::string Where(const std::string& path, const Line& line) { return path + ":" + std::to_string(line.number) + ": "; }

// Reads `count` words starting at index `from` into `out`, which must have room for them. On a bad
// word the earlier values have already been written. Words beyond the range are not looked at, so
// callers fix the line length first.
bool Numbers(const std::string& path, const Line& line, size_t from, size_t count, double* out, std::string* error) {
    if (line.words.size() < from + count) {
        *error = Where(path, line) + "expected " + std::to_string(count) + " numbers after " + line.words[0];
        return false;
    }
    for (size_t i = 0; i < count; ++i)
        if (!Number(line.words[from + i], &out[i])) {
            *error = Where(path, line) + "\"" + line.words[from + i] + "\" is not a number";
            return false;
        }
    return true;
}

// Keeps the trailing slash so a file name can be appended directly: "a/b.txt" gives "a/", and
// "b.txt" gives an empty string, which leaves names relative to the working directory.
std::string Folder(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Joints 7-12 mirror 13-18 and 19-22 mirror 23-26 in the hierarchy; their
// local binds must be mirror images under x -> -x for the reflection to hold.
bool CheckMirror(const SkeletonSource& s, std::string* error) {
    // Counts the root as well, so j and m below are hierarchy indices and the file's joint is one
    // lower.
    const int count = static_cast<int>(s.file.joints.size()) + 1;
    for (int j = 1; j < count; ++j) {
        const int m = MirrorJoint(j);
        // Joints that are their own mirror, that pair with the root, or whose partner this
        // skeleton does not have are left unchecked.
        if (m == j || m == 0 || m >= count) continue;
        const HirJoint& a = s.file.joints[j - 1];
        const HirJoint& b = s.file.joints[m - 1];
        // S M S with S = diag(-1, 1, 1, 1): elements whose row or column (not
        // both) is x change sign.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                // The x translation at [3][0] must flip sign between the two joints, while [3][1],
                // [3][2] and the diagonal must agree.
                const float sign = ((r == 0) != (c == 0)) ? -1.0f : 1.0f;
                if (std::fabs(a.matrix[r][c] - sign * b.matrix[r][c]) > 1e-5f) {
                    *error = s.name + ": joints " + a.name + " and " + b.name + " are not mirror images under x -> -x";
                    return false;
                }
            }
        // A file parent of -1 means the root, so adding one gives hierarchy indices that
        // MirrorJoint can take. Matching local binds would not be enough if the two joints hung
        // from unrelated parents.
        const int pa = a.parent + 1, pb = b.parent + 1;
        if (MirrorJoint(pa) != pb) {
            *error = s.name + ": the parents of " + a.name + " and " + b.name + " are not mirror joints";
            return false;
        }
    }
    return true;
}

template <class K>
void SortKeys(std::vector<K>& keys) {
    // Stable, so keys on the same frame keep their source order. Two keys on one interior frame
    // then act as a step: frames before it approach the first, frames after it leave from the
    // second.
    std::stable_sort(keys.begin(), keys.end(), [](const K& a, const K& b) { return a.frame < b.frame; });
}

// Needs a sorted list with at least one key. Frames outside the keyed range hold the nearest end
// key.
Quat RotationAt(const std::vector<RotationKey>& keys, uint32_t f) {
    if (f <= keys.front().frame) return keys.front().q;
    if (f >= keys.back().frame) return keys.back().q;
    // The end checks guarantee a key before f and one at or after it, so the search stops inside
    // the list and b.frame - a.frame is never zero. With keys at 0 and 10, frame 4 blends with t =
    // 0.4.
    size_t i = 1;
    while (keys[i].frame < f) ++i;
    const RotationKey& a = keys[i - 1];
    const RotationKey& b = keys[i];
    return Slerp(a.q, b.q, double(f - a.frame) / double(b.frame - a.frame));
}

// Same search as RotationAt, with straight-line blending. Compile takes only the position from the
// result; the heading reaches the pack through joint 0's rotation keys.
RootKey RootAt(const std::vector<RootKey>& keys, uint32_t f) {
    if (f <= keys.front().frame) return keys.front();
    if (f >= keys.back().frame) return keys.back();
    size_t i = 1;
    while (keys[i].frame < f) ++i;
    const RootKey& a = keys[i - 1];
    const RootKey& b = keys[i];
    const double t = double(f - a.frame) / double(b.frame - a.frame);
    return {f, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.yaw + (b.yaw - a.yaw) * t};
}

TranslationKey TranslationAt(const std::vector<TranslationKey>& keys, uint32_t f) {
    if (f <= keys.front().frame) return keys.front();
    if (f >= keys.back().frame) return keys.back();
    size_t i = 1;
    while (keys[i].frame < f) ++i;
    const TranslationKey& a = keys[i - 1];
    const TranslationKey& b = keys[i];
    const double t = double(f - a.frame) / double(b.frame - a.frame);
    return {f, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

// Declared ahead because CompileClip, which has to sit outside the unnamed namespace, calls it
// before its definition.
bool Compile(ClipSource& c, std::string* error);

}  // namespace

// Appends to `out` without clearing it. A '#' cuts the line wherever it stands, even inside a
// word, so no name can contain one.
bool ReadLines(const std::string& path, std::vector<Line>* out, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = path + ": cannot be read";
        return false;
    }
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        // Blank and comment lines are counted too, so the numbers in messages match the source
        // file.
        ++number;
        if (size_t hash = text.find('#'); hash != std::string::npos) text.resize(hash);
        std::istringstream words(text);
        Line line{number, {}};
        for (std::string w; words >> w;) line.words.push_back(w);
        if (!line.words.empty()) out->push_back(std::move(line));
    }
    return true;
}

bool CompileClip(ClipSource& c, std::string* error) { return Compile(c, error); }

namespace {

// Fills the masks, hasKey and keys of c.anim from the clip's key lists, sorting those lists in
// place. Run it once for each clip: a root path is turned into rotation keys for joint 0, and a
// second run would find them and refuse the clip.
bool Compile(ClipSource& c, std::string* error) {
    PackAnimation& a = c.anim;
    const std::string where = "clip " + a.name + ": ";
    const uint32_t n = a.frames;
    if (!c.root.empty()) {
        SortKeys(c.root);
        // Indexing the map creates joint 0's entry when it is missing; the loop below then fills
        // it, so it does not stay empty.
        std::vector<RotationKey>& yaw = c.rotations[0];
        if (!yaw.empty()) {
            *error = where + "joint 0 turns by its root path's yaw only";
            return false;
        }
        // The heading becomes ordinary rotation keys and is blended by Slerp, the shorter way.
        // Root keys of yaw 0 and 270 therefore pass through -45 halfway, not 135; a turn of more
        // than 180 degrees needs keys in between.
        for (const RootKey& k : c.root) yaw.push_back({k.frame, FromEulerDegrees(0, k.yaw, 0)});
        a.translationMask |= 1u;
    }
    for (auto& [joint, keys] : c.rotations) {
        // RotationAt reads the first and last key, so no list may be empty, and the shift needs a
        // joint from 0 to 31. ReadPackSource creates a list only when it adds a key and refuses
        // higher joints.
        SortKeys(keys);
        a.rotationMask |= 1u << joint;
    }
    for (auto& [joint, keys] : c.translations) {
        // Joint 0 is refused because its translation comes from the root path; joint 31 is the
        // last one a 32-bit mask can name.
        if (joint <= 0 || joint > 31 || keys.empty()) {
            *error = where + "joint " + std::to_string(joint) + " cannot carry translations";
            return false;
        }
        SortKeys(keys);
        a.translationMask |= 1u << joint;
    }
    a.keys.assign(n, PackKey());
    a.hasKey.assign(n, false);
    // Even frames and the last frame get a key in every clip, as ChannelData demands; an odd frame
    // gets one only if a source line names it. A clip of 6 frames with a line for frame 3 has keys
    // at 0, 2, 3, 4 and 5.
    for (uint32_t f = 0; f < n; ++f) a.hasKey[f] = f % 2 == 0 || f == n - 1 || c.keyed.count(f) != 0;
    double worst = 0;
    // The last quaternion kept for each joint, in the sign that was packed, for the hemisphere
    // test below.
    std::map<int, Quat> previous;
    for (uint32_t f = 0; f < n; ++f) {
        if (!a.hasKey[f]) continue;
        PackKey& key = a.keys[f];
        // The map yields joints in ascending order, so the words stand in the order of the mask
        // bits from the lowest up.
        for (auto& [joint, keys] : c.rotations) {
            Quat q = RotationAt(keys, f);
            // Keys interpolate without a hemisphere correction: each lies in
            // its predecessor's.
            if (auto p = previous.find(joint); p != previous.end() && Dot(p->second, q) < 0) q = Neg(q);
            previous[joint] = q;
            const float qf[4] = {float(q.x), float(q.y), float(q.z), float(q.w)};
            double err = 0;
            key.rotations.push_back(EncodeRotation(qf, joint == 0, &err));
            worst = std::max(worst, err);
        }
        if (!c.root.empty()) {
            const RootKey r = RootAt(c.root, f);
            // The root's translation must come first since it owns bit 0 of the mask; the loop
            // below appends the other joints in ascending order, three floats for each set bit.
            key.translations = {float(r.x), float(r.y), float(r.z)};
        }
        for (auto& [joint, keys] : c.translations) {
            const TranslationKey t = TranslationAt(keys, f);
            key.translations.insert(key.translations.end(), {float(t.x), float(t.y), float(t.z)});
        }
    }
    // Tested once for the whole clip, so the message gives the largest error found, without its
    // frame or joint.
    if (worst > kMaxKeyErrorDegrees) {
        *error = where + "a key packs " + std::to_string(worst) + " degrees off (at most " +
                 std::to_string(kMaxKeyErrorDegrees) + ")";
        return false;
    }
    return true;
}

}  // namespace

SourceQuat QuatFromRows(const float rows[3][3]) {
    const Vector3 r[3] = {{rows[0][0], rows[0][1], rows[0][2]}, {rows[1][0], rows[1][1], rows[1][2]},
                          {rows[2][0], rows[2][1], rows[2][2]}};
    const Vector3 q = MathUtil::MatrixToQuaternion(r);
    return {q.x, q.y, q.z, q.w};
}

// The name "root" is answered before the list is searched, so it cannot name a file joint. An
// unknown name gives -1.
int SkeletonSource::JointIndex(const std::string& joint) const {
    if (joint == "root") return 0;
    for (size_t i = 0; i < file.joints.size(); ++i)
        if (file.joints[i].name == joint) return static_cast<int>(i) + 1;
    return -1;
}

// Estimates the three packed fields from the rotation's half angle and axis, then tries the 125
// words around the estimate through the real decoder and keeps the closest. The search absorbs
// rounding in the estimate. The input need not be exactly unit length but must not be zero, since
// it is divided by its length.
uint32_t EncodeRotation(const float qIn[4], bool root, double* errorDegrees) {
    double q[4] = {qIn[0], qIn[1], qIn[2], qIn[3]};
    const double len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (double& v : q) v /= len;
    const double vlen = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
    // |v| = |sin(beta)|; beta past a quarter turn gives w < 0.
    const double halfAngle = q[3] >= 0 ? std::asin(std::min(1.0, vlen)) : kPi - std::asin(std::min(1.0, vlen));
    // Spreads half angles from 0 to pi over 0 to 2047. A quarter turn has a half angle of 45
    // degrees, so 2047 / 4 = 511.75 rounds to 512.
    const long y0 = std::lround(halfAngle * 2047.0 / kPi);
    // sin(beta) < 0: the axis is -v / |v|.
    double ax = 1, ay = 0, az = 0;
    // With almost no vector part the axis has no direction, so the x axis chosen above stands in
    // and the division is avoided.
    if (vlen > 1e-12) {
        ax = -q[0] / vlen;
        ay = -q[1] / vlen;
        az = -q[2] / vlen;
    }
    // The axis as two angles: gamma is its elevation towards z and alpha its bearing in the xy
    // plane. The clamp keeps asin valid when rounding pushes az slightly past 1.
    const double gamma = std::asin(std::max(-1.0, std::min(1.0, az)));
    double alpha = std::atan2(ay, ax);
    // atan2 answers from -pi to pi, while the packed field counts from 0 to a full turn.
    if (alpha < 0) alpha += 2 * kPi;
    const long x0 = std::lround(alpha * 2047.0 / (2 * kPi));
    // The two decoders centre this field differently: for gamma = 0 the root gets 511.5 rounded to
    // 512, the other joints get 0 + 511 = 511. Using the wrong form would start the search off
    // centre.
    const long z0 = root ? std::lround((gamma / kPi + 0.5) * 1023.0) : std::lround(gamma * 1023.0 / kPi) + 511;
    uint32_t best = 0;
    double bestDistance = 1e30;
    for (long dy = -2; dy <= 2; ++dy)
        for (long dx = -2; dx <= 2; ++dx)
            for (long dz = -2; dz <= 2; ++dz) {
                const long y = y0 + dy, z = z0 + dz;
                // Half angle and elevation have real ends, so candidates beyond them are dropped
                // rather than wrapped.
                if (y < 0 || y > 2047 || z < 0 || z > 1023) continue;
                // The bearing is circular, so it wraps: 2047 is a full turn and becomes 0, and one
                // step below 0 becomes 2046. The second modulo is there because % keeps the sign
                // of a negative number.
                const long x = ((x0 + dx) % 2047 + 2047) % 2047;
                const uint32_t word = PoseMath::PackKey(uint32_t(z), uint32_t(x), uint32_t(y));
                const Vector3 d = root ? PoseMath::DecodeRootKey(word) : PoseMath::DecodeKey(word);
                const double e[4] = {d.x - q[0], d.y - q[1], d.z - q[2], d.w - q[3]};
                // Compares all four components instead of the angle, so q and -q count as far
                // apart. That keeps the sign Compile chose for the hemisphere.
                const double distance = e[0] * e[0] + e[1] * e[1] + e[2] * e[2] + e[3] * e[3];
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = word;
                }
            }
    const Vector3 d = root ? PoseMath::DecodeRootKey(best) : PoseMath::DecodeKey(best);
    // The decoded key may not have unit length, so the dot product is divided by its length before
    // acos; a zero length is replaced by 1.
    const double dlen = std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z + double(d.w) * d.w);
    // No absolute value is taken, so a key decoded with the opposite sign would show as nearly 360
    // degrees off. A dot product of 0.99999 already means about 0.51 degrees, just over
    // kMaxKeyErrorDegrees.
    const double dot = (d.x * q[0] + d.y * q[1] + d.z * q[2] + d.w * q[3]) / (dlen > 0 ? dlen : 1);
    *errorDegrees = 2 * std::acos(std::max(-1.0, std::min(1.0, dot))) / kDegrees;
    return best;
}

// Adds to `out` as it reads and does not reset it, so pass a fresh object. After a failure it
// holds whatever was read up to the bad line.
bool ReadSkeletonSource(const std::string& path, SkeletonSource* out, std::string* error) {
    std::vector<Line> lines;
    if (!ReadLines(path, &lines, error)) return false;
    SkeletonSource& s = *out;
    for (const Line& line : lines) {
        const std::string& w = line.words[0];
        if (w == "skeleton" && line.words.size() == 2) {
            s.name = line.words[1];
        } else if (w == "scale" && line.words.size() == 2) {
            long v = 0;
            if (!Whole(line.words[1], &v) || v < 1 || v > 65535) {
                *error = Where(path, line) + "scale is a whole number from 1 to 65535";
                return false;
            }
            s.file.scale = static_cast<uint16_t>(v);
        } else if (w == "mirrored" && line.words.size() == 1) {
            s.mirrored = true;
        } else if (w == "joint" && (line.words.size() == 6 || line.words.size() == 9)) {
            // The form is "joint NAME PARENT x y z", optionally followed by three angles in
            // degrees.
            HirJoint j;
            j.name = line.words[1];
            if (line.words[2] != "-") {
                // JointIndex sees only joints already read, which forces parents to come first. An
                // unknown name gives -2 and "root" gives -1; both are refused, so a joint without
                // a file parent is written with "-".
                j.parent = s.JointIndex(line.words[2]) - 1;
                if (j.parent < 0) {
                    *error = Where(path, line) + "parent " + line.words[2] + " not defined before " + j.name;
                    return false;
                }
            }
            // Starts at zero so that a line without angles gets no rotation.
            double v[6] = {0, 0, 0, 0, 0, 0};
            if (!Numbers(path, line, 3, line.words.size() - 3, v, error)) return false;
            const Matrix44 m = Matrix44::FromEuler(float(v[3] * kDegrees), float(v[4] * kDegrees), float(v[5] * kDegrees));
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 4; ++c) j.matrix[r][c] = m.m[r][c];
            // Matrices act on row vectors, so the offset from the parent goes in the last row.
            j.matrix[3][0] = float(v[0]);
            j.matrix[3][1] = float(v[1]);
            j.matrix[3][2] = float(v[2]);
            s.file.joints.push_back(j);
        } else {
            *error = Where(path, line) + "unknown statement \"" + w + "\"";
            return false;
        }
    }
    if (s.name.empty()) {
        *error = path + ": no skeleton name";
        return false;
    }
    // Checked after the last line because a joint's partner may be listed later than the joint
    // itself.
    if (s.mirrored && !CheckMirror(s, error)) return false;
    return true;
}

// `clip` is the parser's state: null between clips, otherwise the clip being filled. `out` is
// replaced only once everything has succeeded, so a failure leaves it as it was.
bool ReadPackSource(const std::string& path, std::vector<PackSkeleton>* out, std::string* error) {
    std::vector<Line> lines;
    if (!ReadLines(path, &lines, error)) return false;
    std::vector<SkeletonSource> skeletons;
    std::vector<ClipSource> clips;
    // Points into `clips`. It stays valid because the vector grows only on a "clip" line, which is
    // accepted only while this pointer is null.
    ClipSource* clip = nullptr;
    std::vector<std::string> generate;  // clip list, player skeleton, ball skeleton
    int generateLine = 0;
    auto skeletonOf = [&](const std::string& name) -> const SkeletonSource* {
        for (const SkeletonSource& s : skeletons)
            if (s.name == name) return &s;
        return nullptr;
    };
    for (const Line& line : lines) {
        const std::string& w = line.words[0];
        const std::string at = Where(path, line);
        if (clip == nullptr) {
            if (w == "skeleton" && line.words.size() == 3) {
                SkeletonSource s;
                if (!ReadSkeletonSource(Folder(path) + line.words[2], &s, error)) return false;
                if (s.name != line.words[1]) {
                    *error = at + "the source names skeleton " + s.name;
                    return false;
                }
                skeletons.push_back(std::move(s));
            } else if (w == "generate" && line.words.size() == 4) {
                // Only noted here and carried out after the last line, so the skeletons it names
                // may be declared below it.
                generate = {Folder(path) + line.words[1], line.words[2], line.words[3]};
                generateLine = line.number;
            } else if (w == "clip" && line.words.size() == 3) {
                if (skeletonOf(line.words[2]) == nullptr) {
                    *error = at + "skeleton " + line.words[2] + " not declared";
                    return false;
                }
                clips.emplace_back();
                clip = &clips.back();
                clip->anim.name = line.words[1];
                clip->skeleton = line.words[2];
                clip->line = line.number;
            } else {
                *error = at + "expected \"skeleton NAME SOURCE\", \"generate LIST PLAYER BALL\" or \"clip NAME SKELETON\"";
                return false;
            }
            continue;
        }
        // Cannot be null: the "clip" line was refused unless its skeleton was declared, and
        // skeletons are never removed.
        const SkeletonSource& skeleton = *skeletonOf(clip->skeleton);
        double v[5];
        long frame = 0;
        // Checks against the frame count read so far, so the "frames" line belongs before the
        // lines that name a frame. On success it leaves the number in `frame` for the statement's
        // own use.
        auto frameOf = [&](const std::string& text) {
            if (!Whole(text, &frame) || frame < 0 || frame >= long(clip->anim.frames)) {
                *error = at + "frame " + text + " outside the clip's " + std::to_string(clip->anim.frames) + " frames";
                return false;
            }
            return true;
        };
        if (w == "end") {
            if (!Compile(*clip, error)) return false;
            clip = nullptr;
        } else if (w == "frames" && line.words.size() == 2) {
            long n = 0;
            if (!Whole(line.words[1], &n) || n < 1 || n > 4096) {
                *error = at + "frames is a whole number from 1 to 4096";
                return false;
            }
            clip->anim.frames = static_cast<uint32_t>(n);
        } else if (w == "fps" && line.words.size() == 2) {
            if (!Numbers(path, line, 1, 1, v, error)) return false;
            if (!(v[0] > 0)) {
                *error = at + "fps must be positive";
                return false;
            }
            clip->anim.framesPerSecond = float(v[0]);
        } else if (w == "loop" && line.words.size() == 2) {
            // Any word other than "0" turns looping on.
            clip->anim.loop = line.words[1] != "0";
        } else if (w == "key" && line.words.size() == 6) {
            if (!frameOf(line.words[1])) return false;
            const int joint = skeleton.JointIndex(line.words[2]);
            if (joint < 0) {
                *error = at + "joint " + line.words[2] + " not in skeleton " + skeleton.name;
                return false;
            }
            // Channels are bits of a 32-bit mask, and Compile shifts by the joint number.
            if (joint > 31) {
                *error = at + "joint " + line.words[2] + " is beyond joint 31, which no channel reaches";
                return false;
            }
            if (!Numbers(path, line, 3, 3, v, error)) return false;
            clip->rotations[joint].push_back({uint32_t(frame), FromEulerDegrees(v[0], v[1], v[2])});
            // Records the frame so that Compile gives it a key even when it is odd; otherwise the
            // pose written for it would be dropped.
            clip->keyed.insert(uint32_t(frame));
        } else if (w == "root" && line.words.size() == 6) {
            if (!frameOf(line.words[1])) return false;
            if (!Numbers(path, line, 2, 4, v, error)) return false;
            clip->root.push_back({uint32_t(frame), v[0], v[1], v[2], v[3]});
            clip->keyed.insert(uint32_t(frame));
        } else if (w == "event" && (line.words.size() == 3 || line.words.size() == 4)) {
            if (!frameOf(line.words[1])) return false;
            long id = 0;
            // Only the sign is checked here; WriteAnimation sets the upper limit and refuses ids
            // used by header values.
            if (!Whole(line.words[2], &id) || id < 0) {
                *error = at + "event id " + line.words[2] + " is not a whole number";
                return false;
            }
            PackEvent e;
            e.id = uint32_t(id);
            e.frame = uint32_t(frame);
            if (line.words.size() == 4) {
                const std::string& hex = line.words[3];
                if (hex.size() % 2 != 0 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
                    *error = at + "payload " + hex + " is not whole hexadecimal bytes";
                    return false;
                }
                // Two digits make one byte, in the order written: "0aff" gives 10 and 255. Without
                // a fourth word the payload stays empty.
                for (size_t i = 0; i < hex.size(); i += 2)
                    e.payload.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
            }
            clip->anim.events.push_back(e);
        } else if (w == "ball" && line.words.size() == 2) {
            clip->anim.ballAnimation = line.words[1];
        } else {
            *error = at + "unknown statement \"" + w + "\" in clip " + clip->anim.name;
            return false;
        }
    }
    if (clip != nullptr) {
        *error = path + ": clip " + clip->anim.name + " has no end";
        return false;
    }
    if (!generate.empty()) {
        const SkeletonSource* player = skeletonOf(generate[1]);
        const SkeletonSource* ball = skeletonOf(generate[2]);
        if (player == nullptr || ball == nullptr) {
            *error = path + ":" + std::to_string(generateLine) + ": generate needs the declared player and ball skeletons";
            return false;
        }
        const auto started = std::chrono::steady_clock::now();
        std::vector<ClipSpec> specs;
        std::vector<ClipSource> made, ballMade;
        std::vector<ClipFacts> facts;
        // Each step uses what the one before filled in, and the first to fail stops the chain with
        // its message already in `error`.
        if (!ReadClipList(generate[0], &specs, error) || !GenerateClips(specs, *player, &made, &facts, error) ||
            !CheckClipsAndMakeBallClips(*player, *ball, made, facts, &ballMade, error))
            return false;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf("animtool: %zu clips and %zu ball clips generated and checked in %.2f s\n", made.size(),
                    ballMade.size(), seconds);
        // These clips do not pass through Compile here, and only their `anim` goes on to the pack,
        // so they must arrive with their keys already packed.
        clips.insert(clips.end(), made.begin(), made.end());
        clips.insert(clips.end(), ballMade.begin(), ballMade.end());
    }
    // Names must be unique across all skeletons, not just within one, because the pack has a
    // single animation directory.
    std::set<std::string> names;
    for (const ClipSource& c : clips)
        if (!names.insert(c.anim.name).second) {
            *error = path + ": clip " + c.anim.name + " is defined twice";
            return false;
        }
    out->clear();
    for (const SkeletonSource& s : skeletons) {
        PackSkeleton p;
        p.name = s.name;
        // Clips keep their order within the skeleton, written ones before generated ones. A
        // skeleton without clips still gets its entry.
        for (ClipSource& c : clips)
            if (c.skeleton == s.name) p.animations.push_back(c.anim);
        out->push_back(std::move(p));
    }
    return true;
}

}  // namespace animtool
