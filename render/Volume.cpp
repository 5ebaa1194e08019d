/*
 * Tests boxes of eight corners against the camera's clip planes, with vector unit 0's data memory
 * as the shared workspace. The planes go from the camera into a static array and from there into
 * the unit; a box test then adds its corners, runs the test routine and reads the answer from
 * vi[6]. The planes must therefore be uploaded before the first test, and each answer read before
 * the next test starts. Boxes come either from an XML element or from coordinate ranges.
 */
#include "render/Volume.h"

#include <cstring>

#include "camera/camera/CameraGraphics.h"
#include "core/CrashScreen.h"
#include "core/VuProgramManager.h"
#include "core/Xml.h"
#include "platform/Vu.h"
#include "render/XmlValues.h"

namespace {

Vector3 LoadQuad(const platform::VuUnit& vu, uint32_t qw) {
    float v[4];
    std::memcpy(v, vu.DataQuad(qw), 16);
    return {v[0], v[1], v[2], v[3]};
}

void StoreQuad(platform::VuUnit& vu, uint32_t qw, const Vector3& q) {
    const float v[4] = {q.x, q.y, q.z, q.w};
    std::memcpy(vu.DataQuad(qw), v, 16);
}

// The planes and corners overwrite the first bind matrices a skeleton
// evaluation leaves in unit 0: the next evaluation uploads them again.
void ForgetSkeletonBindPose() { g_pVu0BindHierarchy = nullptr; }

float Distance(const Vector3& plane, const Vector3& p) { return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w; }

// Nonzero unless some plane has every corner outside it; a corner on a
// plane is inside.
uint32_t BoxTest(platform::VuUnit& vu, const Matrix44* placement) {
    Vector3 corners[Box::kCorners];
    for (int i = 0; i < Box::kCorners; ++i) {
        const Vector3 c = LoadQuad(vu, Volume::kVu0Corners + uint32_t(i));
        // A corner's stored w has no part in either path: it is replaced by 1 before the
        // placement, and Distance does not read it.
        corners[i] = placement != nullptr ? placement->TransformPoint(Vector3(c.x, c.y, c.z, 1.0f)) : c;
    }
    for (int p = 0; p < Volume::kPlanes; ++p) {
        const Vector3 plane = LoadQuad(vu, Volume::kVu0Planes + uint32_t(p));
        bool allOutside = true;
        // One plane has to reject all eight corners by itself. For the plane (1, 0, 0, 1), a box
        // from x = -3 to -2 gives distances of -2 and -1 and is culled; one from -3 to 0 reaches 1
        // and goes on to the next plane. A box outside only by several planes together still
        // counts as visible.
        for (const Vector3& c : corners) allOutside = allOutside && Distance(plane, c) < 0.0f;
        if (allOutside) return 0;
    }
    return 1;
}

}  // namespace

void Vu0BoxTestWithMatrix(platform::VuUnit& vu0) {
    Matrix44 placement;
    for (int r = 0; r < 4; ++r) std::memcpy(placement.m[r], vu0.vf[4 + r], 16);
    vu0.vi[6] = BoxTest(vu0, &placement);
}

void Vu0BoxTest(platform::VuUnit& vu0) { vu0.vi[6] = BoxTest(vu0, nullptr); }

// ---- Volume ----

Box* Volume::ExtractFromXml(const XmlNode* element, const char* document) {
    if (element == nullptr) return nullptr;
    const XmlNode* box = element->FirstChild();
    while (box != nullptr && std::strcmp(box->NodeName(), "BOX") != 0) box = box->NextSibling();
    if (box == nullptr) return nullptr;
    Box* out = new Box;
    int n = 0;
    for (const XmlNode* pt = box->FirstChild(); pt != nullptr; pt = pt->NextSibling()) {
        if (std::strcmp(pt->NodeName(), "PT") != 0) continue;
        // The corner limit is tested first, so a ninth PT never reaches Corner(8), past the array.
        // The count is tested as well because ReadXmlVector4 accepts as few as two numbers.
        if (n == Box::kCorners || CountXmlFloats(pt) != 4 || !ReadXmlVector4(pt, &out->Corner(n))) {
            delete out;
            FatalErrorf("%s: a VOLUME's BOX needs eight PT corners as \"x,y,z,w\"", document);
        }
        ++n;
    }
    if (n != Box::kCorners) {
        delete out;
        FatalErrorf("%s: a VOLUME's BOX has %d PT corners, not 8", document, n);
    }
    return out;
}

// The caller owns the new box. Corners 0 to 3 take y2 and 4 to 7 take y1; the ranges are stored as
// given, without sorting.
Box* Volume::Create(float x1, float x2, float y1, float y2, float z1, float z2) {
    Box* box = new Box;
    const Vector3 corners[Box::kCorners] = {{x2, y2, z2, 1}, {x2, y2, z1, 1}, {x1, y2, z1, 1}, {x1, y2, z2, 1},
                                            {x2, y1, z2, 1}, {x2, y1, z1, 1}, {x1, y1, z1, 1}, {x1, y1, z2, 1}};
    for (int i = 0; i < Box::kCorners; ++i) box->Corner(i) = corners[i];
    return box;
}

void Volume::CalcClipPlanesInWorldSpace(const CameraGraphics& camera) {
    float clip[5][4];
    camera.BuildClipMatrix(clip, camera.ContextWidth(), camera.ContextHeight());
    // Clip space keeps -w <= x, y <= w and z <= w (the near plane); each
    // plane is a sum of two columns of the row-vector matrix in rows 1 to 4.
    auto plane = [&](int c, float sign) {
        // For column 0 and sign +1 the plane's distance equals w + x in clip space: x = -3 with w
        // = 2 gives -1, outside the left plane.
        return Vector3(clip[1][3] + sign * clip[1][c], clip[2][3] + sign * clip[2][c], clip[3][3] + sign * clip[3][c],
                       clip[4][3] + sign * clip[4][c]);
    };
    ms_planes[0] = plane(0, 1.0f);
    ms_planes[1] = plane(0, -1.0f);
    ms_planes[2] = plane(1, 1.0f);
    ms_planes[3] = plane(1, -1.0f);
    ms_planes[4] = plane(2, -1.0f);
}

// Tests read only the uploaded copy, so newly calculated planes have no effect until this runs.
void Volume::SetupClipPlanesInVu0Memory() {
    ForgetSkeletonBindPose();
    for (int i = 0; i < kPlanes; ++i) StoreQuad(platform::Vu0(), kVu0Planes + uint32_t(i), ms_planes[i]);
}

// ---- Box ----

Box::Box() {
    for (Vector3& c : m_corners) c = Vector3(0.0f, 0.0f, 0.0f, 1.0f);
}

void Box::StartCullTest(uint32_t entry, const Matrix44* objectToWorld) const {
    platform::VuUnit& vu0 = platform::Vu0();
    ForgetSkeletonBindPose();
    for (int i = 0; i < kCorners; ++i) StoreQuad(vu0, kVu0Corners + uint32_t(i), m_corners[i]);
    // The matrix entry without a matrix falls back to the plain test, which takes the corners as
    // world positions; a matrix passed with the other entry is ignored.
    if (entry == kVu0BoxTestMatrixEntry && objectToWorld != nullptr) {
        for (int r = 0; r < 4; ++r) std::memcpy(vu0.vf[4 + r], objectToWorld->m[r], 16);
        Vu0BoxTestWithMatrix(vu0);
    } else {
        Vu0BoxTest(vu0);
    }
}

int Box::FinishCullTest() { return platform::Vu0().vi[6] != 0 ? kVisible : kCulled; }

int Box::CullTest(const Matrix44* objectToWorld) const {
    StartCullTest(TestEntry(objectToWorld != nullptr), objectToWorld);
    return FinishCullTest();
}
