#pragma once
// The pitch as the AI reasons about it, in metres: it lies along x with the
// goal lines at x = +-51.90185 (side 0 the end at negative x, side 1 the end
// at positive x), z runs across it and y is height. Each end has its goal,
// goal area and penalty area as regions that answer whether a point lies
// inside them, with a margin and inclusive or strict bounds.
#include <cstdint>

#include "core/Vector3.h"

namespace Ai {

class PitchRegion {
public:
    virtual ~PitchRegion() = default;
    // Sets the region up for an end (0 or 1) at a scale.
    virtual void Setup(int32_t side, float scale) = 0;
    // Inside, the margin in from every bound; inclusive admits the bounds
    // themselves.
    virtual bool Contains(const Vector3& point, float margin, bool inclusive) const = 0;

    int32_t GetSide() const { return m_side; }
    float GetScale() const { return m_scale; }

protected:
    void SetSideAndScale(int32_t side, float scale) {
        m_side = side;
        m_scale = scale;
    }
    // Negative for side 0, positive for side 1.
    float Signed(float value) const { return m_side == 0 ? -value : value; }
    // The other half of the pitch from this end.
    bool OnOtherHalf(const Vector3& point) const { return m_side == 0 ? point.x > 0.0f : point.x < 0.0f; }

private:
    int32_t m_side = -1;
    float m_scale = 1.0f;
};

class PitchGoal : public PitchRegion {
public:
    void Setup(int32_t side, float scale) override;
    bool Contains(const Vector3& point, float margin, bool inclusive) const override;

    float GetGoalLineX() const { return m_goalLineX; }
    float GetMouthWidth() const { return m_mouthWidth; }
    float GetNetDepth() const { return m_netDepth; }
    float GetHeight() const { return m_height; }
    // Points into the pitch; normal . p + plane offset is how far p lies in
    // front of the goal line.
    const Vector3& GetNormal() const { return m_normal; }
    float GetPlaneOffset() const { return m_planeOffset; }

private:
    float m_goalLineX = 0.0f;
    float m_mouthWidth = 0.0f;
    float m_netDepth = 0.0f;
    float m_height = 0.0f;
    Vector3 m_normal;
    float m_planeOffset = 0.0f;
};

// The goal area and the penalty area: a box in front of the goal line.
class PitchBox : public PitchRegion {
public:
    bool Contains(const Vector3& point, float margin, bool inclusive) const override;

    float GetFrontLineX() const { return m_frontLineX; }
    float GetHalfWidth() const { return m_halfWidth; }
    float GetWidth() const { return m_width; }
    float GetDepth() const { return m_depth; }

protected:
    void SetBox(float frontLineX, float halfWidth, float depth);

private:
    float m_frontLineX = 0.0f;
    float m_halfWidth = 0.0f;
    float m_width = 0.0f;
    float m_depth = 0.0f;
};

class PitchGoalArea : public PitchBox {
public:
    void Setup(int32_t side, float scale) override;
};

class PitchPenaltyArea : public PitchBox {
public:
    void Setup(int32_t side, float scale) override;
    float GetPenaltySpotX() const { return m_penaltySpotX; }

private:
    float m_penaltySpotX = 0.0f;
};

// Lines the set-piece code measures against; as regions they hold no point.
class PitchGoalMouth : public PitchRegion {
public:
    void Setup(int32_t side, float scale) override;
    bool Contains(const Vector3&, float, bool) const override { return false; }

    // How far from the halfway line the crossing zone starts.
    float GetZoneLineX() const { return m_zoneLineX; }
    float GetHalfGoalWidth() const { return m_halfGoalWidth; }

private:
    float m_zoneLineX = 0.0f;
    float m_halfGoalWidth = 0.0f;
};

class PitchPenaltyArc : public PitchRegion {
public:
    void Setup(int32_t side, float scale) override;
    bool Contains(const Vector3&, float, bool) const override { return false; }

    float GetFrontLineX() const { return m_frontLineX; }
    float GetArcDepth() const { return m_arcDepth; }
    float GetHalfWidth() const { return m_halfWidth; }
    float GetArcHalfWidth() const { return m_arcHalfWidth; }

private:
    float m_frontLineX = 0.0f;
    float m_arcDepth = 0.0f;
    float m_halfWidth = 0.0f;
    float m_arcHalfWidth = 0.0f;
};

class Pitch : public PitchRegion {
public:
    // Made by the AI start-up (scale 1 in a match), deleted at shut-down.
    static void Create(float scale);
    static void Destroy();
    static Pitch* m_pInstance;

    // The side does not matter to the whole pitch.
    void Setup(int32_t side, float scale) override;
    bool Contains(const Vector3& point, float margin, bool inclusive) const override;

    float GetWidth() const { return m_width; }
    float GetLength() const { return m_length; }
    float GetInverseWidth() const { return m_inverseWidth; }
    float GetInverseLength() const { return m_inverseLength; }
    float GetCentreCircleRadius() const { return m_centreCircleRadius; }
    const PitchGoal& GetGoal(int32_t side) const { return m_goals[side]; }
    const PitchGoalArea& GetGoalArea(int32_t side) const { return m_goalAreas[side]; }
    const PitchPenaltyArea& GetPenaltyArea(int32_t side) const { return m_penaltyAreas[side]; }
    const PitchGoalMouth& GetGoalMouth() const { return m_goalMouth; }
    const PitchPenaltyArc& GetPenaltyArc() const { return m_penaltyArc; }

    // The third of the pitch length the position lies in, counted from the
    // side's own end: 0 own third, 1 middle, 2 the far third.
    int32_t GetThird(const Vector3& position, int32_t side) const;
    // In the half the side attacks (side 0 the positive-x end), at least
    // 27.52811 m from the halfway line, wider than the goal and wider than
    // the line from the near post to the penalty area's front corner.
    bool IsInCrossingZone(const Vector3& position, int32_t side) const;
    // Onto the pitch shrunk by the margin; y unchanged.
    void ClampInside(Vector3& point, float margin) const;
    // A coordinate beyond its trigger margin moves to its inset margin.
    void PullInside(Vector3& point, float inset, float sideTrigger, float endTrigger) const {
        PullInside(point, inset, inset, endTrigger, sideTrigger);
    }
    void PullInside(Vector3& point, float endInset, float sideInset, float endTrigger, float sideTrigger) const;
    // Seconds until the moving point reaches the pitch shrunk by the margin:
    // kNever when it lies outside that or never gets there. The flag says
    // whether a touchline (rather than a goal line) is reached first; it is
    // left alone when the answer is kNever for a point outside.
    float GetTimeToBoundary(const Vector3& position, const Vector3& velocity, float margin, bool* touchline) const;
    float GetTimeToBoundary(const Vector3& position, const Vector3& velocity, float margin) const;
    // As above, but a point already within the margin measures to the edge.
    float GetTimeToLeave(const Vector3& position, const Vector3& velocity, float margin) const;

    static constexpr float kNever = 9e20f;

private:
    float m_width = 0.0f;
    float m_length = 0.0f;
    float m_inverseWidth = 0.0f;
    float m_inverseLength = 0.0f;
    float m_centreCircleRadius = 0.0f;
    PitchGoal m_goals[2];
    PitchGoalArea m_goalAreas[2];
    PitchPenaltyArea m_penaltyAreas[2];
    PitchGoalMouth m_goalMouth;
    PitchPenaltyArc m_penaltyArc;
};

}  // namespace Ai
