#pragma once
// A block of the stands filled with supporters: its side (home, away or
// neutral: neutral sections take a side by the crowd value), its popularity,
// its rows of seats and the box it fills. Each row is laid with a strip of
// people cut from one of the side's crowd pictures: the farther rows from
// the lower pictures, the nearer from the higher, split by how popular and
// how full the section is; a row holds as many people as fit its length,
// from a random column of the picture. Now and then a row lends a place to
// the sections' shared boundary points, where thrown objects start from.
// The sections answer whether a point lies in an excited part of the crowd.
//
// Made from a "CROWD_SECTION" element of the scene (or a "SECTION" of the
// stadium folder's "CrowdSections.xml"): attributes `type` ("home", "away",
// "neutral"; anything else neutral) and `popularity`, or children "END" (0
// home, 1 away) and "POPULARITY"; optional "MIN" and "MAX" corners (metres)
// of its box, else the rows' extent and 3 m above them; "CROWD_ROW"s, each
// two "VERTEX" with "POS" (x, y, z) and "RGB" (r, g, b and optionally r2,
// g2, b2; 0-1).
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Vector3.h"
#include "scene/entity/ZelEntity.h"

class CrowdRsm;
class RenderInstance;
class XmlNode;

class CrowdSectionEntity : public ZelEntity {
public:
    enum SectionType : int32_t { kHome = 0, kAway = 1, kNeutral = 2 };
    static constexpr int kMaxBoundaryPoints = 100;
    static constexpr int kPictureColumns = 8;
    // One supporter's width in the stands, metres.
    static constexpr float kPersonWidth = 0.6f;

    struct Row {
        Vector3 start, end;
        uint8_t colour[2][3] = {};   // each vertex's colour
        uint8_t colour2[2][3] = {};  // and second colour (two-colour rows)
        int32_t colourMode = 1;      // 2: the two-colour shader
        int32_t picture = -1;        // the side's picture index
        int32_t people = 0;
        int32_t startColumn = 0;
        // The picture's columns the strip runs over, in 1/4096.
        int32_t u0 = 0, u1 = 0;
    };
    // A section given by its box alone.
    struct Section {
        Vector3 min, max;
        int32_t popularity = 0;
        int32_t end = 0;
    };

    // From its element, its rows split among its side's pictures (none: the
    // rows take none). Malformed corners or positions stop the program
    // naming the document.
    CrowdSectionEntity(const XmlNode* element, const char* document);
    CrowdSectionEntity(const Section& box);
    ~CrowdSectionEntity() override;

    int CullTest(ViewPort&, CameraGraphics&) override { return 2; }
    // Files a crowd renderer for each picture its rows use (made when the
    // match's render graph has the crowd's leaf and its shader exists).
    void SubmitRenderInstances() override;
    void UpdateCachedValues() override;
    const std::vector<std::unique_ptr<CrowdRsm>>& GetRenderers() const { return m_renderers; }

    // The rows a picture covers: with n rows, P pictures and q = popularity
    // x fill / 100, the farthest rows take the lowest picture that gets
    // any (at least two rows), the last one runs to the nearest row. Fills
    // `pictureOfRow` (n entries, -1 for none).
    static void SplitRows(int32_t rows, int32_t pictures, int32_t q, int32_t* pictureOfRow);
    // The people a row of that length holds (a half rounds down).
    static int32_t PeopleInRow(float length);

    int32_t GetType() const { return m_type; }
    int32_t GetPopularity() const { return m_popularity; }
    const std::vector<Row>& GetRows() const { return m_rows; }
    int32_t GetSmallestPicture() const { return m_smallestPicture; }
    const Vector3& GetMin() const { return m_min; }
    const Vector3& GetMax() const { return m_max; }
    // The side whose supporters fill it: home or away as its type says, a
    // neutral section the crowd's neutral side.
    int32_t GetSide() const { return m_type == kHome ? 0 : m_type == kAway ? 1 : Crowd().neutralSide; }
    bool Contains(const Vector3& p) const {
        return p.x > m_min.x && p.x < m_max.x && p.y > m_min.y && p.y < m_max.y && p.z > m_min.z && p.z < m_max.z;
    }

    // The sections' list (in creation order), those the list owns (read
    // from the stadium's document or added) and the fills.
    static void LoadSections(const char* path);
    static void AddSection(const Section& section);
    static void ClearSections();
    static size_t SectionCount() { return All().size(); }
    static const CrowdSectionEntity* SectionAt(size_t i) { return All()[i]; }
    // What the crowd manager says of the crowd: how full each end is (0 to
    // 100), whose supporters fill the neutral sections (the away side's from
    // a crowd value of 90) and how many pictures each side has.
    static void SetFills(int32_t home, int32_t away) { Crowd().fills[0] = home, Crowd().fills[1] = away; }
    static int32_t GetFill(int side) { return Crowd().fills[side == 1 ? 1 : 0]; }
    static void SetNeutralSide(int32_t side) { Crowd().neutralSide = side == 1 ? 1 : 0; }
    static void SetPictureCounts(int32_t home, int32_t away) { Crowd().pictures[0] = home, Crowd().pictures[1] = away; }
    static int32_t GetPictureCount(int side) { return Crowd().pictures[side == 1 ? 1 : 0]; }
    // The sections' pictures for a section of the type (from its element's
    // `type` attribute or "END" child).
    static int32_t TypeOf(const XmlNode* element);
    // The first section whose box strictly contains the point: whether half
    // its popularity plus half its side's fill is at least 60. False when no
    // box holds the point.
    static bool IsExcitedSectionAt(const Vector3& point);

    // The shared boundary points (at most 100) and one at random (false
    // when there is none).
    static int32_t BoundaryPointCount() { return int32_t(Boundary().size()); }
    static const Vector3* BoundaryPoints() { return Boundary().data(); }
    static bool RandomBoundaryPoint(Vector3* out);
    static void CleanupAllStaticDataPostGame() { Boundary().clear(); }

private:
    void ReadRows(const XmlNode* element, const char* document);
    void MakeRenderInstances();

    static std::vector<CrowdSectionEntity*>& All();
    static std::vector<std::unique_ptr<CrowdSectionEntity>>& Owned();
    static std::vector<Vector3>& Boundary();
    struct CrowdFigures {
        int32_t fills[2] = {75, 75};
        int32_t neutralSide = 0;
        int32_t pictures[2] = {0, 0};
    };
    static CrowdFigures& Crowd() {
        static CrowdFigures figures;
        return figures;
    }

    std::vector<Row> m_rows;
    std::vector<std::unique_ptr<CrowdRsm>> m_renderers;
    std::vector<std::unique_ptr<RenderInstance>> m_instances;
    Vector3 m_min, m_max;
    int32_t m_type = kNeutral;
    int32_t m_popularity = 0;
    int32_t m_smallestPicture = 127;
};
