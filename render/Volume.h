#pragma once
// Bounding volumes: boxes of eight corners that scene-graph nodes, resources
// and effects are culled by. The camera's five clip planes are worked out
// once per viewport (CalcClipPlanesInWorldSpace) and put into vector unit
// 0's data memory (SetupClipPlanesInVu0Memory); each box test then copies
// its corners beside them and runs the unit's box test (entry 10 with an
// object-to-world matrix, 11 without). Nothing else may use unit 0's
// quadwords 0 to 17 or its registers vf4 to vf7 between the plane upload and
// a viewport's last test.
//
// A "VOLUME" element holds a "BOX" of eight "PT" children, "x,y,z,w" each,
// one per corner in order.
#include <cstdint>

#include "core/Matrix44.h"
#include "core/Vector3.h"

class CameraGraphics;
class XmlNode;
class Box;
namespace platform {
struct VuUnit;
}

class Volume {
public:
    // Unit 0's data memory during a test (quadwords), and the answers.
    static constexpr uint32_t kVu0Planes = 0, kVu0Corners = 10;
    static constexpr uint32_t kVu0BoxTestMatrixEntry = 10, kVu0BoxTestEntry = 11;
    static constexpr int kVisible = 5, kCulled = 0;
    static constexpr int kPlanes = 5;

    virtual ~Volume() = default;

    // The box of the element's first "BOX" child (other children are passed
    // over); null without one. A "BOX" without eight "x,y,z,w" points stops
    // the program naming the document.
    static Box* ExtractFromXml(const XmlNode* element, const char* document);
    // The box of the ranges: corners (x2, y2, z2), (x2, y2, z1), (x1, y2, z1),
    // (x1, y2, z2), (x2, y1, z2), (x2, y1, z1), (x1, y1, z1), (x1, y1, z2).
    static Box* Create(float x1, float x2, float y1, float y2, float z1, float z2);

    // The five world planes (inside when plane . (x, y, z, 1) >= 0: left,
    // right, top, bottom, near) of the camera's full-screen clip matrix.
    static void CalcClipPlanesInWorldSpace(const CameraGraphics& camera);
    static void SetupClipPlanesInVu0Memory();
    static const Vector3* ClipPlanes() { return ms_planes; }

    // kVisible when the volume may be seen through the uploaded planes,
    // kCulled when not; the matrix, when given, places it in the world.
    virtual int CullTest(const Matrix44* objectToWorld = nullptr) const = 0;

private:
    static inline Vector3 ms_planes[kPlanes];
};

class Box : public Volume {
public:
    static constexpr int kCorners = 8;

    // A box whose corners are all the origin (w = 1) until set.
    Box();

    int CullTest(const Matrix44* objectToWorld = nullptr) const override;

    // The split test: the entry for a test with or without a matrix; the
    // start copies the corners (and the matrix) into unit 0 and starts the
    // test; the finish waits for it and answers kVisible or kCulled.
    static uint32_t TestEntry(bool withMatrix) { return withMatrix ? kVu0BoxTestMatrixEntry : kVu0BoxTestEntry; }
    void StartCullTest(uint32_t entry, const Matrix44* objectToWorld) const;
    static int FinishCullTest();

    Vector3& Corner(int i) { return m_corners[i]; }
    const Vector3& Corner(int i) const { return m_corners[i]; }
    // Corners 1 and 7: opposite corners of a box made by Create.
    Vector3 GetCorner1() const { return m_corners[1]; }
    void GetCorner1(Vector3* out) const { *out = m_corners[1]; }
    Vector3 GetCorner7() const { return m_corners[7]; }
    void GetCorner7(Vector3* out) const { *out = m_corners[7]; }

private:
    alignas(128) Vector3 m_corners[kCorners];
};

// Unit 0's box tests: with the planes in quadwords 0 to 4 and the corners
// in 10 to 17 (placed by the matrix in vf4 to vf7 for entry 10), vi[6] is
// nonzero exactly when no plane has all eight corners outside it.
void Vu0BoxTestWithMatrix(platform::VuUnit& vu0);
void Vu0BoxTest(platform::VuUnit& vu0);
