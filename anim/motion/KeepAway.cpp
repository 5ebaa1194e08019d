/*
 * Corrects a character's ground step after the frame's move. Constrain takes the step from the
 * track's previous position to the record's present one, passes its end point through the contact
 * circle, the ball circle and the keep-out rectangles in that order, and writes it back if it
 * changed. The rules share the start p0, but each works on the end point the one before it left,
 * so a later rule has the last word. The geometry functions keep no state. Ground points are (z,
 * x) while corners and edges are stored x first, so the order swaps wherever the two meet.
 */
#include "anim/motion/KeepAway.h"

#include <cmath>

#include "anim/motion/AnimationRequest.h"
#include "anim/motion/AnimationSelection.h"
#include "anim/motion/MotionState.h"
#include "anim/motion/MotionTrack.h"
#include "anim/motion/ParamProposition.h"
#include "anim/motion/SelectTemplate.h"

namespace MotionUnit {

namespace {

float Length(float a, float b) { return std::sqrt(a * a + b * b); }

// Foot point of p on the edge: the distance along it.
float AlongEdge(const SKeepOutEdge& e, const Ground& p) {
    // Edge points are (x, z); a ground point is (z, x).
    const float footAlong = (p.b - e.startX) * e.dirX + (p.a - e.startZ) * e.dirZ;
    // Measured along the edge's x component, or along z for an edge that
    // runs along z.
    const float fx = e.startX + e.dirX * footAlong;
    const float fz = e.startZ + e.dirZ * footAlong;
    // An edge running along z has no usable x component, so its z is used instead. A zero-length
    // edge has neither and answers 0, which FindNearEdge turns down because it wants t above 0.
    if (std::fabs(e.dirX) > 1e-5f) return (fx - e.startX) / e.dirX;
    return e.dirZ != 0.0f ? (fz - e.startZ) / e.dirZ : 0.0f;
}

}  // namespace

// Splits the step into a radial part towards o and a sideways part (ta, tb), and shortens the
// radial part alone. With p0 = (0, 0), o = (2, 0), r = 0.8 and p = (1.5, 0) the sideways part is 0
// and allowed is 2 - 0.8 = 1.2, so the step ends on the rim at (1.2, 0). A step away from o is
// left as it is unless push-out applies.
Ground KeepOutOfCircle(const Ground& p0, const Ground& p, const Ground& o, float r, bool pushOut) {
    Ground out = p;
    const float sa = p.a - p0.a, sb = p.b - p0.b;
    const float qa = o.a - p0.a, qb = o.b - p0.b;
    const float q = Length(qa, qb);
    if (q > 0.0f) {
        const float ua = qa / q, ub = qb / q;
        const float radial = ua * sa + ub * sb;
        if (radial > 0.0f) {
            const float ta = sa - radial * ua, tb = sb - radial * ub;
            const float t = Length(ta, tb);
            if (t < r) {
                float allowed = q - std::sqrt(r * r - t * t);
                // A start already inside the circle can give a negative value; 0 stops the
                // approach without throwing him back, which is left to push-out. The cap below
                // keeps a short step from being lengthened.
                if (allowed < 0.0f) allowed = 0.0f;
                if (allowed > radial) allowed = radial;
                out.a = p0.a + ta + ua * allowed;
                out.b = p0.b + tb + ub * allowed;
            }
        }
    }
    if (pushOut) {
        const float da = out.a - o.a, db = out.b - o.b;
        const float d = Length(da, db);
        // At the centre itself there is no direction to push in, and the division would fail. With
        // r = 0.8, d = 0.5 goes to 0.6, while d = 0.75 goes to 0.8 and not beyond.
        if (d < r && d > 0.0f) {
            const float to = (r - d < kPushOutPerFrame) ? r : d + kPushOutPerFrame;
            out.a = o.a + da / d * to;
            out.b = o.b + db / d * to;
        }
    }
    return out;
}

void MakeKeepOutEdges(const float corners[4][4], SKeepOutEdge edges[4]) {
    for (int j = 0; j < 4; ++j) {
        const float* c = corners[j];
        // The mask wraps corner 3 round to corner 0, which closes the rectangle.
        const float* n = corners[(j + 1) & 3];
        SKeepOutEdge& e = edges[j];
        e.startX = c[0];
        e.startZ = c[2];
        const float dx = n[0] - c[0], dz = n[2] - c[2];
        e.length = Length(dx, dz);
        e.dirX = e.length > 0.0f ? dx / e.length : 0.0f;
        e.dirZ = e.length > 0.0f ? dz / e.length : 0.0f;
    }
}

bool IsInsideKeepOutRect(const float corners[4][4], const Ground& p) {
    // Minimum and maximum let the two opposite corners come in either order. The box tested has
    // its sides along the axes.
    const float x0 = std::fmin(corners[0][0], corners[2][0]), x1 = std::fmax(corners[0][0], corners[2][0]);
    const float z0 = std::fmin(corners[0][2], corners[2][2]), z1 = std::fmax(corners[0][2], corners[2][2]);
    return p.b > x0 && p.b < x1 && p.a > z0 && p.a < z1;
}

int32_t FindNearEdge(const SKeepOutEdge edges[4], const Ground& p0, float limitSq) {
    int32_t best = -1;
    float bestSq = limitSq;
    for (int32_t j = 0; j < 4; ++j) {
        const SKeepOutEdge& e = edges[j];
        const float t = AlongEdge(e, p0);
        if (!(t > 0.0f && t < e.length)) continue;
        const float fx = e.startX + e.dirX * t, fz = e.startZ + e.dirZ * t;
        const float dx = fx - p0.b, dz = fz - p0.a;
        const float dSq = dx * dx + dz * dz;
        // The comparison is strict, so of two equally near edges the lower index is kept.
        if (dSq < bestSq) {
            bestSq = dSq;
            best = j;
        }
    }
    return best;
}

Ground SlideAlongEdge(const SKeepOutEdge& e, const Ground& p0, const Ground& p) {
    const float t = AlongEdge(e, p0);
    const float fx = e.startX + e.dirX * t, fz = e.startZ + e.dirZ * t;
    // Towards the foot point, in ground order.
    float na = fz - p0.a, nb = fx - p0.b;
    const float n = Length(na, nb);
    // With p0 on the edge's line there is no direction towards it, so the step is kept. Below, a
    // step parallel to the edge or away from it is kept too.
    if (n <= 0.0f) return p;
    na /= n, nb /= n;
    const float sa = p.a - p0.a, sb = p.b - p0.b;
    const float r = na * sa + nb * sb;
    if (r <= 0.0f) return p;
    // What is left is the step's length less its part towards the edge, not its sideways part: 0.3
    // towards and 0.4 along give 0.5 - 0.3 = 0.2 along the edge. A step straight at the edge
    // leaves 0, and he stays at p0.
    const float left = Length(sa, sb) - r;
    // Along the edge, the way the step was going.
    const float along = e.dirZ * sa + e.dirX * sb;
    const float sign = along < 0.0f ? -1.0f : 1.0f;
    return Ground{p0.a + sign * e.dirZ * left, p0.b + sign * e.dirX * left};
}

Ground StayOutsideRect(const float corners[4][4], const Ground& p0, const Ground& p) {
    if (IsInsideKeepOutRect(corners, p0) || !IsInsideKeepOutRect(corners, p)) return p;
    const float x0 = std::fmin(corners[0][0], corners[2][0]), x1 = std::fmax(corners[0][0], corners[2][0]);
    const float z0 = std::fmin(corners[0][2], corners[2][2]), z1 = std::fmax(corners[0][2], corners[2][2]);
    // The lines p0 lies beyond, and how far the step went past each.
    const float xLine = p0.b <= x0 ? x0 : p0.b >= x1 ? x1 : p.b;
    // Where p0 lies between the two lines of an axis, the line takes p's own coordinate, which
    // marks that axis as not crossed. p is strictly inside here, so a crossed line cannot equal
    // it.
    const float zLine = p0.a <= z0 ? z0 : p0.a >= z1 ? z1 : p.a;
    const float pastX = std::fabs(p.b - xLine), pastZ = std::fabs(p.a - zLine);
    Ground out = p;
    // When both lines were crossed at a corner, the smaller correction is taken: 0.1 past the x
    // line and 0.2 past the z line puts x back on its line and keeps z.
    if (xLine != p.b && (zLine == p.a || pastX <= pastZ))
        out.b = xLine;
    else
        out.a = zLine;
    return out;
}

namespace {

constexpr uint32_t kPushOutActivityFlags = (1u << 24) | (1u << 30);

float Distance3(const Vector3& a, float x, float y, float z) {
    const float dx = a.x - x, dy = a.y - y, dz = a.z - z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

int32_t GroupOf(const CSelectTemplate* entry) {
    return entry != nullptr && entry->paramList != nullptr ? entry->paramList->group : -1;
}

}  // namespace

void CMotionTrack::Constrain() {
    if (m_pRecord == nullptr) return;
    CSelectAnim* running = GetSelection();
    if (keepAway[0] != 0 || keepAway[1] != 0) {
        // Near another body or the ball the contact motions take plain steps.
        if (running != nullptr && running->request != nullptr)
            running->request->contactMode = CParamIdList::kContactPlain;
        // Without a selection the group is -1, which is neither of the two exempt groups below.
        const int32_t group = GroupOf(running != nullptr ? running->entry : nullptr);
        CMotionState* next = m_pCurrent != nullptr ? m_pCurrent->GetNext() : nullptr;
        const CParamIdList* nextRequest = next != nullptr ? next->GetRequest() : nullptr;
        if (group != 121 && group != 28 && m_pCurrent != nullptr && m_pCurrent->GetStateKind() == 2 &&
            nextRequest != nullptr && nextRequest->GetCurrentProposition() != nullptr &&
            nextRequest->GetCurrentProposition()->GetGroup() == 61)
            m_pCurrent->StopForKeepAway();
    }
    CMotionCharacter* me = m_pRecord->owner;
    // The flag is read after the contact-mode and stop requests, so those also reach a character
    // whose position corrections are off. A record without an owner is still corrected, just
    // without notifications.
    if (me != nullptr && me->GetCollisionFlag() == 0) return;

    MotionVector start = previousPosition, now = m_pRecord->position;
    start.Resolve();
    now.Resolve();
    if (!start.HasXY() || !now.HasXY()) return;
    const Ground p0{start.x, start.y};
    Ground p{now.x, now.y};

    if (keepAway[0] != 0 && contactCharacter != nullptr && contactCharacter->GetMotionRecord() != nullptr) {
        MotionVector centre = contactCharacter->GetMotionRecord()->position;
        centre.Resolve();
        if (centre.HasXY()) {
            const Ground o{centre.x, centre.y};
            const float r = 2.0f * kKeepAwayBodyRadius;
            // The priority category and the activity flags are for players only, so the class test
            // has to come first. Either flag bit is enough.
            const bool pushOut = me != nullptr && me->GetAiClassId() == CMotionCharacter::kPlayerClassId &&
                                 me->GetCollisionPriorityCategory() != 1 &&
                                 (me->GetActivityFlags() & kPushOutActivityFlags) != 0;
            if (std::hypot(p.a - o.a, p.b - o.b) <= r) p = KeepOutOfCircle(p0, p, o, r, pushOut);
            const Vector3 other = contactCharacter->GetAiPosition();
            // The notification goes by the AI's 3-D positions, not the corrected ground point, so
            // it can come without a correction.
            if (me != nullptr && Distance3(me->GetAiPosition(), other.x, other.y, other.z) <= r) me->OnKeepAway();
        }
    }
    if (keepAway[1] != 0) {
        // ballPosition is (x, height, z), so index 2 goes first in a ground point.
        const Ground o{ballPosition[2], ballPosition[0]};
        const float r = ballRadius + kKeepAwayBodyRadius;
        if (std::hypot(p.a - o.a, p.b - o.b) <= r) p = KeepOutOfCircle(p0, p, o, r, false);
        if (me != nullptr && Distance3(me->GetAiPosition(), ballPosition[0], ballPosition[1], ballPosition[2]) <= r)
            me->OnKeepAway();
    }
    if (keepAway[2] != 0) {
        const float reachSq = me != nullptr ? me->GetReachRadiusSq() : 0.13f;
        for (const SKeepOutRect& rect : keepOut) {
            if (rect.used == 0) continue;
            SKeepOutEdge edges[4];
            MakeKeepOutEdges(rect.corners, edges);
            const bool inside = IsInsideKeepOutRect(rect.corners, p0);
            // The step is bent only for a character who starts on the permitted side; one on the
            // wrong side can walk back freely.
            if (rect.side == SKeepOutRect::kKeepsIn ? inside : !inside) {
                // The limit is a squared distance, so doubling it stretches the reach by about
                // 1.41: the fallback 0.13 gives 0.26, and edges nearer than about 0.51 m count.
                const int32_t edge = FindNearEdge(edges, p0, 2.0f * reachSq);
                if (edge >= 0) {
                    if (me != nullptr) me->OnKeepOutEdge(1, edges, 4, rect.kind);
                    p = SlideAlongEdge(edges[edge], p0, p);
                }
                if (rect.side != SKeepOutRect::kKeepsIn) p = StayOutsideRect(rect.corners, p0, p);
            }
            if (me != nullptr) {
                const Vector3 ai = me->GetAiPosition();
                const bool aiInside = IsInsideKeepOutRect(rect.corners, Ground{ai.z, ai.x});
                if (rect.side == SKeepOutRect::kKeepsIn ? !aiInside : aiInside) me->OnKeepAway();
            }
        }
    }
    if (p.a != now.x || p.b != now.y) {
        m_pRecord->position.x = p.a;
        m_pRecord->position.y = p.b;
        // The polar form is renewed if the record holds one, so that it still agrees with the x
        // and y just written.
        if (m_pRecord->position.HasPolar()) m_pRecord->position.UpdatePolar();
    }
}

}  // namespace MotionUnit
