#include "platform/GsRaster.h"

#include <algorithm>
#include <cmath>

#include "platform/GsRegs.h"

namespace platform {
namespace {

using i128 = __int128;

int64_t FloorDiv(i128 num, i128 den) {
    if (den < 0) {
        num = -num;
        den = -den;
    }
    i128 q = num / den;
    if ((num % den) != 0 && num < 0) --q;
    return static_cast<int64_t>(q);
}

int CeilDiv(int64_t num, int64_t den) {
    // den > 0
    int64_t q = num / den;
    if (num % den != 0 && num > 0) ++q;
    return static_cast<int>(q);
}

// A double in fixed point, held inside 2^50 (a sliver triangle's gradients
// can be enormous; its few pixels may then be off, never undefined).
int64_t ToFixed(double v) {
    constexpr double kLimit = 1125899906842624.0;  // 2^50: 2048 steps stay inside 2^63
    v = v < -kLimit ? -kLimit : (v > kLimit ? kLimit : (v == v ? v : 0.0));
    return int64_t(std::floor(v));
}

// A colour or fog value of a fixed-point attribute, held to 0-255 (only a
// sliver's clamped gradients can step outside).
GS_INLINE int Channel(int64_t fixed) {
    const int64_t v = fixed >> 16;
    return int(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Integer attributes carried across a primitive: red, green, blue, alpha,
// depth, fog, U, V; fixed point with 16 fraction bits plus a half for
// rounding.
constexpr int kAttrs = 8;
constexpr int kFrac = 16;

struct Corner {
    int64_t x, y;  // window coordinates, 12.4
    int64_t a[kAttrs];
    double s, t, q;
};

Corner MakeCorner(const GsVertex& v, const GsPixelPipe& p) {
    Corner c;
    c.x = int64_t(v.x) - p.ofx;
    c.y = int64_t(v.y) - p.ofy;
    c.a[0] = v.r;
    c.a[1] = v.g;
    c.a[2] = v.b;
    c.a[3] = v.a;
    c.a[4] = v.z;
    c.a[5] = v.f;
    c.a[6] = v.u;
    c.a[7] = v.v;
    c.s = v.s;
    c.t = v.t;
    c.q = v.q;
    return c;
}

// A fragment's texturing and plot. u, v in sixteenths of a texel.
inline void Fragment(GsPixelPipe& p, int x, int y, const int64_t* a, double s, double t, double q, bool flatColour,
                     const int* flat) {
    int r, g, b, al;
    if (flatColour) {
        r = flat[0];
        g = flat[1];
        b = flat[2];
        al = flat[3];
    } else {
        r = int(a[0] >> kFrac);
        g = int(a[1] >> kFrac);
        b = int(a[2] >> kFrac);
        al = int(a[3] >> kFrac);
    }
    if (p.tme) {
        int u, v;
        float qq = 1.0f;
        if (p.fst) {
            u = int(a[6] >> kFrac);
            v = int(a[7] >> kFrac);
        } else {
            qq = float(q);
            const double iq = q != 0.0 ? 1.0 / q : 0.0;
            u = GsFloor(s * iq * p.texW16);
            v = GsFloor(t * iq * p.texH16);
        }
        p.Modulate(p.Sample(u, v, qq), r, g, b, al);
    }
    p.Plot(x, y, uint32_t(a[4] >> kFrac), r, g, b, al, int(a[5] >> kFrac));
}

// One row of a triangle: kTex 0 untextured, 1 UV, 2 ST; only the attributes
// the kind needs are stepped.
template <bool kFlat, int kTex>
GS_INLINE void TriangleSpan(GsPixelPipe& p, int x0, int x1, int y, int64_t* a, const int64_t* stepX, double s, double t,
                  double q, double ds, double dt, double dq, const int* flat) {
    for (int x = x0; x <= x1; ++x) {
        int r, g, b, al;
        if (kFlat) {
            r = flat[0];
            g = flat[1];
            b = flat[2];
            al = flat[3];
        } else {
            r = Channel(a[0]);
            g = Channel(a[1]);
            b = Channel(a[2]);
            al = Channel(a[3]);
        }
        if (kTex == 1) {
            p.Modulate(p.Sample(int(a[6] >> kFrac), int(a[7] >> kFrac), 1.0f), r, g, b, al);
        } else if (kTex == 2) {
            const double iq = q != 0.0 ? 1.0 / q : 0.0;
            const int u = GsFloor(s * iq * p.texW16), v = GsFloor(t * iq * p.texH16);
            p.Modulate(p.Sample(u, v, float(q)), r, g, b, al);
        }
        p.Plot(x, y, uint32_t(a[4] >> kFrac), r, g, b, al, Channel(a[5]));
        if (!kFlat)
            for (int k = 0; k < 4; ++k) a[k] += stepX[k];
        a[4] += stepX[4];
        a[5] += stepX[5];
        if (kTex == 1) {
            a[6] += stepX[6];
            a[7] += stepX[7];
        }
        if (kTex == 2) {
            s += ds;
            t += dt;
            q += dq;
        }
    }
}

// A triangle of one kind (flat or Gouraud; untextured, UV or ST), drawn on a
// copy of the pipe that nothing else can reach, so its settings stay in
// registers through the spans.
template <bool kFlat, int kTex>
void DrawTriangleT(GsPixelPipe& pipe, const GsVertex& v0, const GsVertex& v1, const GsVertex& v2, int& drawnY0,
                   int& drawnY1) {
    GsPixelPipe p = pipe;
    Corner c[3] = {MakeCorner(v0, p), MakeCorner(v1, p), MakeCorner(v2, p)};
    const int flat[4] = {v2.r, v2.g, v2.b, v2.a};
    std::sort(std::begin(c), std::end(c), [](const Corner& l, const Corner& r) { return l.y < r.y; });
    const Corner &A = c[0], &B = c[1], &C = c[2];
    const int64_t cross = (B.x - A.x) * (C.y - A.y) - (C.x - A.x) * (B.y - A.y);
    if (cross == 0) return;
    const int y0 = std::max(CeilDiv(A.y, 16), p.scy0), y1 = std::min(CeilDiv(C.y, 16) - 1, p.scy1);
    if (y0 > y1) return;

    // Attribute planes: value(X, Y) = a0 + (nx (X - Ax) + ny (Y - Ay)) / cross,
    // set up in doubles (exact enough that the half added for rounding keeps
    // every value at a vertex), stepped in 16-bit fixed point.
    const double inv = 1.0 / double(cross);
    const int64_t Yr = int64_t(y0) * 16;
    const int xr = std::max(CeilDiv(std::min({A.x, B.x, C.x}), 16), p.scx0);
    const int64_t Xr = int64_t(xr) * 16;
    int64_t base[kAttrs], stepX[kAttrs], stepY[kAttrs];
    for (int k = 0; k < kAttrs; ++k) {
        const int64_t db = B.a[k] - A.a[k], dc = C.a[k] - A.a[k];
        const double nx = double(db) * double(C.y - A.y) - double(dc) * double(B.y - A.y);
        const double ny = double(dc) * double(B.x - A.x) - double(db) * double(C.x - A.x);
        const double gx = nx * inv, gy = ny * inv;
        const double at = double(A.a[k]) + gx * double(Xr - A.x) + gy * double(Yr - A.y);
        base[k] = ToFixed(at * 65536.0) + (1 << (kFrac - 1));
        stepX[k] = ToFixed(gx * 16.0 * 65536.0);
        stepY[k] = ToFixed(gy * 16.0 * 65536.0);
    }
    double fnx[3], fny[3];
    const double fa[3] = {A.s, A.t, A.q}, fb[3] = {B.s, B.t, B.q}, fc[3] = {C.s, C.t, C.q};
    for (int k = 0; k < 3; ++k) {
        const double db = fb[k] - fa[k], dc = fc[k] - fa[k];
        fnx[k] = (db * double(C.y - A.y) - dc * double(B.y - A.y)) * inv;
        fny[k] = (dc * double(B.x - A.x) - db * double(C.x - A.x)) * inv;
    }
    const double ds = fnx[0] * 16, dt = fnx[1] * 16, dq = fnx[2] * 16;
    const bool longLeft = cross > 0;
    for (int y = y0; y <= y1; ++y) {
        const int64_t Y = int64_t(y) * 16;
        // x of the long edge A-C and of the short edge at this row.
        const Corner& s0 = Y < B.y ? A : B;
        const Corner& s1 = Y < B.y ? B : C;
        const int64_t longNum = A.x * (C.y - A.y) + (Y - A.y) * (C.x - A.x), longDen = (C.y - A.y) * 16;
        const int64_t shortNum = s0.x * (s1.y - s0.y) + (Y - s0.y) * (s1.x - s0.x), shortDen = (s1.y - s0.y) * 16;
        const int lx = longLeft ? CeilDiv(longNum, longDen) : CeilDiv(shortNum, shortDen);
        const int rx = (longLeft ? CeilDiv(shortNum, shortDen) : CeilDiv(longNum, longDen)) - 1;
        const int x0 = std::max(lx, xr), x1 = std::min(rx, p.scx1);
        if (x0 <= x1) {
            const int64_t X = int64_t(x0) * 16, dxr = x0 - xr;
            int64_t a[kAttrs];
            for (int k = 0; k < kAttrs; ++k) a[k] = base[k] + stepX[k] * dxr;
            double s = A.s + fnx[0] * double(X - A.x) + fny[0] * double(Y - A.y);
            double t = A.t + fnx[1] * double(X - A.x) + fny[1] * double(Y - A.y);
            double q = A.q + fnx[2] * double(X - A.x) + fny[2] * double(Y - A.y);
            TriangleSpan<kFlat, kTex>(p, x0, x1, y, a, stepX, s, t, q, ds, dt, dq, flat);
        }
        for (int k = 0; k < kAttrs; ++k) base[k] += stepY[k];
    }
    pipe.pixels = p.pixels;
    drawnY0 = y0;
    drawnY1 = y1;
}

}  // namespace

void GsRasterizer::Prepare() {
    if (m_stateValid) return;
    const uint64_t prim = m_regs[kGsRegPrim];
    // PRMODECONT clear: the attributes come from PRMODE, the type from PRIM.
    const uint64_t attrs = GsBits(m_regs[kGsRegPrmodecont], 0, 1) ? prim : m_regs[kGsRegPrmode];
    m_prim = (uint32_t(attrs) & 0x7F8) | (uint32_t(prim) & 7);
    m_pipe.Configure(m_regs, m_prim, m_memory, m_clut, m_textures);
    m_stateValid = true;
}

void GsRasterizer::AddVertex(const GsVertex& v, bool kick) {
    const uint32_t type = GsBits(m_regs[kGsRegPrim], 0, 3);
    uint32_t need;
    switch (type) {
    case kGsPoint: need = 1; break;
    case kGsLine: case kGsLineStrip: case kGsSprite: need = 2; break;
    case kGsTriangle: case kGsTriangleStrip: case kGsTriangleFan: need = 3; break;
    default: return;
    }
    if (m_count < need) {
        m_queue[m_count++] = v;
    } else {
        // The strips keep their last vertices, the fan its first.
        if (type == kGsTriangleFan) {
            m_queue[1] = m_queue[2];
        } else {
            for (uint32_t i = 0; i + 1 < need; ++i) m_queue[i] = m_queue[i + 1];
        }
        m_queue[need - 1] = v;
    }
    if (m_count < need) return;
    const bool strip = type == kGsLineStrip || type == kGsTriangleStrip || type == kGsTriangleFan;
    if (kick) {
        Prepare();
        switch (type) {
        case kGsPoint: DrawPoint(m_queue[0]); break;
        case kGsLine: case kGsLineStrip: DrawLine(m_queue[0], m_queue[1]); break;
        case kGsSprite: DrawSprite(m_queue[0], m_queue[1]); break;
        default: DrawTriangle(m_queue[0], m_queue[1], m_queue[2]); break;
        }
    }
    if (!strip) m_count = 0;
}

void GsRasterizer::Drawn(int minY, int maxY) {
    if (m_textures.Empty() || minY > maxY) return;
    // Drawing over a texture in use makes its texels stale.
    const GsBuffer& fb = m_pipe.fb;
    const uint32_t pageH = 1u << fb.hShift;
    const uint32_t first = fb.bp + uint32_t(minY) / pageH * fb.pagesAcross * 32;
    const uint32_t last = fb.bp + (uint32_t(maxY) / pageH + 1) * fb.pagesAcross * 32 - 1;
    const uint32_t zFirst = m_pipe.zb.bp, zLast = m_pipe.zb.bp + (uint32_t(maxY) / pageH + 1) * fb.pagesAcross * 32 - 1;
    bool dropped = m_textures.Invalidate(first, last);
    if (m_pipe.zwrite) dropped |= m_textures.Invalidate(zFirst, zLast);
    if (dropped) m_stateValid = false;
}

void GsRasterizer::DrawPoint(const GsVertex& v) {
    GsPixelPipe& p = m_pipe;
    const Corner c = MakeCorner(v, p);
    const int x = int((c.x + 8) >> 4), y = int((c.y + 8) >> 4);
    if (x < p.scx0 || x > p.scx1 || y < p.scy0 || y > p.scy1) return;
    int64_t a[kAttrs];
    for (int k = 0; k < kAttrs; ++k) a[k] = c.a[k] << kFrac;
    Fragment(p, x, y, a, c.s, c.t, c.q, false, nullptr);
    Drawn(y, y);
}

void GsRasterizer::DrawLine(const GsVertex& v0, const GsVertex& v1) {
    GsPixelPipe& p = m_pipe;
    const Corner c0 = MakeCorner(v0, p), c1 = MakeCorner(v1, p);
    const bool gouraud = (m_prim & kGsPrimIip) != 0;
    const int flat[4] = {v1.r, v1.g, v1.b, v1.a};
    const int64_t dx = c1.x - c0.x, dy = c1.y - c0.y;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const int64_t major0 = xMajor ? c0.x : c0.y, dMajor = xMajor ? dx : dy, dMinor = xMajor ? dy : dx;
    const int64_t minor0 = xMajor ? c0.y : c0.x;
    if (dMajor == 0) return;
    const int64_t lo = std::min(major0, major0 + dMajor), hi = std::max(major0, major0 + dMajor);
    int first = CeilDiv(lo, 16), end = CeilDiv(hi, 16);
    int minY = 1 << 30, maxY = -(1 << 30);
    for (int m = first; m < end; ++m) {
        const int64_t step = int64_t(m) * 16 - major0;  // distance along the major axis
        const int64_t minor = minor0 + FloorDiv(i128(step) * dMinor * 2 + dMajor, i128(2) * dMajor);
        const int n = int((minor + 8) >> 4);
        const int x = xMajor ? m : n, y = xMajor ? n : m;
        if (x < p.scx0 || x > p.scx1 || y < p.scy0 || y > p.scy1) continue;
        int64_t a[kAttrs];
        for (int k = 0; k < kAttrs; ++k)
            a[k] = (c0.a[k] << kFrac) + FloorDiv(i128(c1.a[k] - c0.a[k]) * step << kFrac, dMajor) + (1 << (kFrac - 1));
        const double f = double(step) / double(dMajor);
        Fragment(p, x, y, a, c0.s + (c1.s - c0.s) * f, c0.t + (c1.t - c0.t) * f, c0.q + (c1.q - c0.q) * f, !gouraud,
                 flat);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    Drawn(minY, maxY);
}

void GsRasterizer::DrawSprite(const GsVertex& v0, const GsVertex& v1) {
    GsPixelPipe& p = m_pipe;
    Corner c0 = MakeCorner(v0, p), c1 = MakeCorner(v1, p);
    // The second vertex gives colour, depth and fog; the corners give the
    // texture coordinates.
    if (c0.x > c1.x) {
        std::swap(c0.x, c1.x);
        std::swap(c0.a[6], c1.a[6]);
        std::swap(c0.s, c1.s);
    }
    if (c0.y > c1.y) {
        std::swap(c0.y, c1.y);
        std::swap(c0.a[7], c1.a[7]);
        std::swap(c0.t, c1.t);
    }
    const int x0 = std::max(CeilDiv(c0.x, 16), p.scx0), x1 = std::min(CeilDiv(c1.x, 16) - 1, p.scx1);
    const int y0 = std::max(CeilDiv(c0.y, 16), p.scy0), y1 = std::min(CeilDiv(c1.y, 16) - 1, p.scy1);
    if (x0 > x1 || y0 > y1) return;
    const int flat[4] = {v1.r, v1.g, v1.b, v1.a};
    const int64_t wx = c1.x - c0.x, wy = c1.y - c0.y;
    int64_t a[kAttrs] = {};
    a[4] = int64_t(v1.z) << kFrac;
    a[5] = int64_t(v1.f) << kFrac;
    // U and V step per pixel (16 fraction bits).
    const int64_t du = FloorDiv(i128(c1.a[6] - c0.a[6]) * 16 << kFrac, wx);
    const int64_t dv = FloorDiv(i128(c1.a[7] - c0.a[7]) * 16 << kFrac, wy);
    const double ds = (c1.s - c0.s) * 16.0 / double(wx), dt = (c1.t - c0.t) * 16.0 / double(wy);
    const double q = v1.q;
    const int64_t u0 = (c0.a[6] << kFrac) + FloorDiv(i128(c1.a[6] - c0.a[6]) * (int64_t(x0) * 16 - c0.x) << kFrac, wx);
    const double s0 = c0.s + (c1.s - c0.s) * double(int64_t(x0) * 16 - c0.x) / double(wx);
    for (int y = y0; y <= y1; ++y) {
        a[7] = (c0.a[7] << kFrac) + FloorDiv(i128(c1.a[7] - c0.a[7]) * (int64_t(y) * 16 - c0.y) << kFrac, wy);
        const double t = c0.t + dt * double(int64_t(y) * 16 - c0.y) / 16.0;
        a[6] = u0;
        double s = s0;
        for (int x = x0; x <= x1; ++x) {
            Fragment(p, x, y, a, s, t, q, true, flat);
            a[6] += du;
            s += ds;
        }
    }
    (void)dv;
    Drawn(y0, y1);
}

void GsRasterizer::DrawTriangle(const GsVertex& v0, const GsVertex& v1, const GsVertex& v2) {
    static void (*const table[2][3])(GsPixelPipe&, const GsVertex&, const GsVertex&, const GsVertex&, int&, int&) = {
        {DrawTriangleT<false, 0>, DrawTriangleT<false, 1>, DrawTriangleT<false, 2>},
        {DrawTriangleT<true, 0>, DrawTriangleT<true, 1>, DrawTriangleT<true, 2>},
    };
    const bool gouraud = (m_prim & kGsPrimIip) != 0;
    int y0 = 0, y1 = -1;
    table[gouraud ? 0 : 1][m_pipe.tme ? (m_pipe.fst ? 1 : 2) : 0](m_pipe, v0, v1, v2, y0, y1);
    Drawn(y0, y1);
}

}  // namespace platform
