/*
 * Keeps stacks of 3x4 matrices in one global and freezes the current projection and view into
 * reference-counted snapshots. Builders such as GrTransLookAt and GrTransOrtho make a matrix and
 * its inverse; Apply appends the first to the chosen stack and, for the projection, puts the
 * second in front on the mirror stack. The mirror thus follows the projection as its inverse,
 * which unprojection and the snapshot corners rely on. Changes that pass through Touch drop the
 * cached snapshot, and GrTransGetView builds the next one on demand. Matrices multiply column
 * vectors, with the translation in the fourth column.
 */
#include "Engine/Gr/GrView.h"

#include <cmath>

#include "Base/rtl/Assert.h"
#include "Engine/Gr/GrDevice.h"

namespace {

// Entry 0 of each stack stays the identity and mark 0 points at it, so marks[markCount] can be
// read even before the first push.
struct Stacks {
    GrTransStack s[GR_STACK_COUNT];
    Stacks() { Reset(); }
    void Reset() {
        for (auto& st : s) {
            st.marks[0] = 0;
            st.markCount = 0;
            st.top = 0;
            GrMatrixIdentity(&st.entries[0]);
        }
    }
};
Stacks g_stacks;
// The cache owns one reference to this snapshot; null means that the next GrTransGetView has to
// build one.
GrView* g_cached = nullptr;
GrView* g_free = nullptr;

// Reaches stacks 0 to 4 only; the mirror, stack 5, is changed through Inv() alongside the
// projection.
GrTransStack& S(uint32_t s) {
    ASSERT(s <= GR_STACK_BUMP);
    return g_stacks.s[s];
}
GrTransStack& Inv() { return g_stacks.s[GR_STACK_INVERSE_PROJECTION]; }

// A snapshot that someone else still holds lives on after this, but is no longer the current one.
void DropView() {
    if (g_cached) {
        GrView* v = g_cached;
        g_cached = nullptr;
        GrViewRelease(v);
    }
}
void Touch(uint32_t s) {
    if (s == GR_STACK_PROJECTION || s == GR_STACK_VIEW) DropView();
}

// The entry the next appended matrix goes to.
GrTransMatrix* Next(GrTransStack& st) {
    // Index 95 is the last usable entry. Each appended matrix takes a new one until a pop, revert
    // or reset lowers top, so long chains within one level use up the stack too.
    ASSERT(st.top + 1 < GR_STACK_ENTRIES);
    return &st.entries[st.top + 1];
}
const GrTransMatrix& Top(const GrTransStack& st) { return st.entries[st.top]; }

void AppendRows(GrTransStack& st, const float (&r)[3][4], uint32_t flags) {
    GrMatrixMultiplyRows(Next(st), Top(st), r[0], r[1], r[2], flags);
    ++st.top;
}
void PreAppendRows(GrTransStack& st, const float (&r)[3][4], uint32_t flags) {
    GrMatrixPreMultiplyRows(Next(st), r[0], r[1], r[2], flags, Top(st));
    ++st.top;
}
// An explicit matrix and, for the projection stack, its inverse on the mirror.
void Apply(uint32_t s, const float (&m)[3][4], const float (&inv)[3][4], uint32_t flags) {
    GrTransStack& st = S(s);
    AppendRows(st, m, flags);
    // Since (P * M)^-1 = M^-1 * P^-1, the inverse goes to the left of the mirror's top. Other
    // stacks ignore inv, so callers may pass zeros for them.
    if (s == GR_STACK_PROJECTION) PreAppendRows(Inv(), inv, flags);
    Touch(s);
}
// Copy-on-write: the entry saved by the innermost push is never changed.
GrTransMatrix* Writable(GrTransStack& st) {
    // The two are equal only while the level has no entry of its own, so its first edit copies and
    // later edits reuse that copy.
    if (st.top == st.marks[st.markCount]) {
        *Next(st) = Top(st);
        ++st.top;
    }
    return &st.entries[st.top];
}
void ResetLevel(GrTransStack& st) {
    // Drops what the level has built but keeps the saved entry. With a mark of 4 and top at 9, top
    // becomes 5, which the caller must then fill.
    const uint32_t t = st.marks[st.markCount] + 1;
    ASSERT(t < GR_STACK_ENTRIES);
    st.top = t;
}
void PushOn(GrTransStack& st) {
    ASSERT(st.markCount + 1 < GR_STACK_MARKS);
    st.markCount += 1;
    st.marks[st.markCount] = st.top;
}
void PopOn(GrTransStack& st, uint32_t n) {
    ASSERT(n >= 1 && n <= st.markCount);
    // Returns to the top from before the oldest of the n pushes. With marks {0, 2, 5, 7} and n =
    // 2, top becomes 5 and one level remains.
    st.top = st.marks[st.markCount - n + 1];
    st.markCount -= n;
}
void RevertOn(GrTransStack& st, uint32_t n) {
    ASSERT(st.markCount + 1 < GR_STACK_MARKS);
    ASSERT(n <= st.markCount + 1);
    // Writing the extra mark first lets n = 0 act as a plain push. With marks {0, 3, 5} and top 8,
    // n = 1 keeps both levels and sets top to 5, undoing the current level's work; n = 2 leaves
    // one level and top at 3.
    st.marks[st.markCount + 1] = st.top;
    st.markCount = st.markCount + 1 - n;
    st.top = st.marks[st.markCount];
}

Vec3 Unit(const Vec3& v) { return Vec3DivideCopy(v, std::sqrt(Vec3LengthSq(v))); }

void Diag(float (&m)[3][4], float a, float b, float c) {
    const float r[3][4] = {{a, 0, 0, 0}, {0, b, 0, 0}, {0, 0, c, 0}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) m[i][j] = r[i][j];
}
uint32_t ScaleFlags(float x, float y, float z) {
    // Small differences still count as uniform: (1, 1, 1.005) gives 0.000025 and stays uniform,
    // (1, 1, 1.02) gives 0.0004 and does not.
    return ((y - z) * (y - z) + (x - y) * (x - y) >= 0.0001f) ? (GR_MATRIX_SCALED | GR_MATRIX_NONUNIFORM)
                                                             : GR_MATRIX_SCALED;
}

}  // namespace

// The pointer leads into the stack itself, so later changes can overwrite the matrix; copy it to
// keep it.
const GrTransMatrix* GrTransGetTop(uint32_t s) { return &Top(S(s)); }
const GrTransStack* GrTransGetStack(uint32_t s) {
    ASSERT(s < GR_STACK_COUNT);
    return &g_stacks.s[s];
}

void GrTransResetAll() {
    DropView();
    g_stacks.Reset();
}

void GrTransIdentity(uint32_t s) {
    GrTransStack& st = S(s);
    ResetLevel(st);
    GrMatrixIdentity(&st.entries[st.top]);
    if (s == GR_STACK_PROJECTION) {
        ResetLevel(Inv());
        GrMatrixIdentity(&Inv().entries[Inv().top]);
    }
    Touch(s);
}

void GrTransLoad(uint32_t s, const GrTransMatrix& m) {
    GrTransStack& st = S(s);
    ResetLevel(st);
    st.entries[st.top] = m;
}

void GrTransPush(uint32_t s) {
    PushOn(S(s));
    // The mirror gets its own mark at the same moment, so one later pop or revert count fits both
    // stacks.
    if (s == GR_STACK_PROJECTION) PushOn(Inv());
    Touch(s);
}

void GrTransPop(uint32_t s, uint32_t n) {
    PopOn(S(s), n);
    if (s == GR_STACK_PROJECTION) PopOn(Inv(), n);
    Touch(s);
}

void GrTransRevert(uint32_t s, uint32_t n) {
    RevertOn(S(s), n);
    if (s == GR_STACK_PROJECTION) RevertOn(Inv(), n);
    Touch(s);
}

// Replaces the innermost level by its parent times the inverse of the top matrix. That is the
// inverse of the whole top, not just of what was appended since the push.
void GrTransInvertLevel(uint32_t s) {
    GrTransStack& st = S(s);
    ASSERT(st.markCount >= 1);
    // Copied because the pop below lowers top, and Next can then hand out the very entry this
    // matrix was in.
    const GrTransMatrix t = Top(st);
    GrTransMatrix inv;
    if (s == GR_STACK_PROJECTION) {
        inv = Top(Inv());
    } else {
        inv = t;
        if (inv.flags & (GR_MATRIX_NONUNIFORM | GR_MATRIX_PROJECTIVE))
            GrMatrixInvert(&inv);
        else
            GrMatrixInvertRigid(&inv);
    }
    PopOn(st, 1);
    GrMatrixMultiply(Next(st), inv, Top(st));
    ++st.top;
    if (s == GR_STACK_PROJECTION) {
        GrTransStack& iv = Inv();
        PopOn(iv, 1);
        // (P * T^-1)^-1 is T * P^-1, so the matrix from before the inversion goes on the left
        // here.
        GrMatrixMultiply(Next(iv), Top(iv), t);
        ++iv.top;
    }
    Touch(s);
}

// The 3x3 part must be a pure rotation, because its transpose is taken as its inverse.
void GrTransMultiplyRows(uint32_t s, const float r0[4], const float r1[4], const float r2[4]) {
    float m[3][4], inv[3][4];
    for (int j = 0; j < 4; ++j) {
        m[0][j] = r0[j];
        m[1][j] = r1[j];
        m[2][j] = r2[j];
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) inv[i][j] = m[j][i];
        // The inverse translation is -R^T * t. Rows (0, 1, 0, 5), (-1, 0, 0, 0), (0, 0, 1, 0) give
        // (0, -5, 0).
        inv[i][3] = -(m[0][i] * m[0][3] + m[1][i] * m[1][3] + m[2][i] * m[2][3]);
    }
    Apply(s, m, inv, GR_MATRIX_ROTATED);
}

void GrTransMultiplyInverseView(uint32_t s) {
    GrTransStack& st = S(s);
    const GrTransMatrix v = Top(g_stacks.s[GR_STACK_VIEW]);
    GrTransMatrix vi = v;
    GrMatrixInvertRigid(&vi);
    GrMatrixMultiply(Next(st), Top(st), vi);
    ++st.top;
    if (s == GR_STACK_PROJECTION) {
        GrTransStack& iv = Inv();
        // The appended matrix is the inverse view, so its own inverse is the view itself.
        GrMatrixMultiply(Next(iv), v, Top(iv));
        ++iv.top;
    }
    Touch(s);
}

// Builds a view whose z axis points from e to c. The two must differ and u must not be parallel to
// that direction, or Unit divides by zero. For e = (0, 0, -5), c at the origin and u = (0, 1, 0),
// the axes are the world's and the z translation is 5, so c lands at depth 5.
void GrTransLookAt(uint32_t s, const Vec3& e, const Vec3& c, const Vec3& u) {
    const float ul = std::sqrt(Vec3LengthSq(u));
    ASSERT(std::fabs(ul - 1.0f) < 0.01f);
    const Vec3 f = Unit(Vec3Sub(c, e));
    const Vec3 sx = Unit(Vec3Cross(u, f));
    // u need not be perpendicular to f; this second cross product squares up the three axes.
    const Vec3 up = Unit(Vec3Cross(f, sx));
    const float m[3][4] = {{sx.x, sx.y, sx.z, -Vec3Dot(sx, e)},
                           {up.x, up.y, up.z, -Vec3Dot(up, e)},
                           {f.x, f.y, f.z, -Vec3Dot(f, e)}};
    // The axes as columns undo the rotation, and the fourth column puts the view's origin back at
    // the eye.
    const float inv[3][4] = {{sx.x, up.x, f.x, e.x}, {sx.y, up.y, f.y, e.y}, {sx.z, up.z, f.z, e.z}};
    Apply(s, m, inv, GR_MATRIX_ROTATED);
}

// The angle is in radians and the axis must have unit length. The signs set the direction: a
// quarter turn about z takes (1, 0, 0) to (0, -1, 0).
void GrTransRotate(uint32_t s, const Vec3& a, float angle) {
    ASSERT(std::fabs(Vec3LengthSq(a) - 1.0f) < 0.02f);
    const float c = std::cos(angle), sn = std::sin(angle), k = 1.0f - c;
    const float m[3][4] = {{c + k * a.x * a.x, k * a.x * a.y + sn * a.z, k * a.x * a.z - sn * a.y, 0},
                           {k * a.x * a.y - sn * a.z, c + k * a.y * a.y, sn * a.x + k * a.y * a.z, 0},
                           {k * a.x * a.z + sn * a.y, k * a.y * a.z - sn * a.x, c + k * a.z * a.z, 0}};
    float inv[3][4];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) inv[i][j] = m[j][i];
        inv[i][3] = 0.0f;
    }
    Apply(s, m, inv, GR_MATRIX_ROTATED);
}

void GrTransScale(uint32_t s, float f) {
    ASSERT(s != GR_STACK_VIEW);
    if (s != GR_STACK_TEXTURE) ASSERT(f > 0.0f && f < 10000.0f);
    float m[3][4], inv[3][4];
    Diag(m, f, f, f);
    if (s == GR_STACK_PROJECTION) ASSERT(f != 0.0f);
    // Only the mirror needs the reciprocal, so a texture scale of 0 causes no division.
    const float r = s == GR_STACK_PROJECTION ? 1.0f / f : 0.0f;
    Diag(inv, r, r, r);
    Apply(s, m, inv, GR_MATRIX_SCALED);
}

void GrTransScale3(uint32_t s, const Vec3& f) {
    ASSERT(s != GR_STACK_VIEW);
    if (s != GR_STACK_TEXTURE && s != GR_STACK_BUMP) ASSERT(f.x > 0.0f && f.y > 0.0f && f.z > 0.0f);
    float m[3][4], inv[3][4];
    Diag(m, f.x, f.y, f.z);
    Diag(inv, 0, 0, 0);
    if (s == GR_STACK_PROJECTION) {
        ASSERT(f.x != 0.0f && f.y != 0.0f && f.z != 0.0f);
        Diag(inv, 1.0f / f.x, 1.0f / f.y, 1.0f / f.z);
    }
    Apply(s, m, inv, ScaleFlags(f.x, f.y, f.z));
}

void GrTransScaleTranslate(uint32_t s, const Vec3& sc, const Vec3& t) {
    ASSERT(s != GR_STACK_VIEW);
    if (s != GR_STACK_TEXTURE) ASSERT(sc.x > 0.0f && sc.y > 0.0f && sc.z > 0.0f);
    const float m[3][4] = {{sc.x, 0, 0, t.x}, {0, sc.y, 0, t.y}, {0, 0, sc.z, t.z}};
    float inv[3][4] = {};
    if (s == GR_STACK_PROJECTION) {
        ASSERT(sc.x != 0.0f && sc.y != 0.0f && sc.z != 0.0f);
        // Solves q = sc * p + t for p. With sc = 2 and t = 6, 1 maps to 8, and 8 / 2 - 3 gives 1
        // again.
        const float r[3][4] = {{1.0f / sc.x, 0, 0, -t.x / sc.x},
                               {0, 1.0f / sc.y, 0, -t.y / sc.y},
                               {0, 0, 1.0f / sc.z, -t.z / sc.z}};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j) inv[i][j] = r[i][j];
    }
    Apply(s, m, inv, ScaleFlags(sc.x, sc.y, sc.z));
}

// Edits the top in place instead of appending, so a run of translations takes at most one entry.
// The mirror gets the opposite translation from the left.
void GrTransTranslate(uint32_t s, const Vec3& v) {
    GrTransMatrix* m = Writable(S(s));
    GrMatrixTranslate(m, *m, v);
    if (s == GR_STACK_PROJECTION) {
        GrTransMatrix* i = Writable(Inv());
        GrMatrixPreTranslate(i, *i, Vec3Negate(v));
    }
    Touch(s);
}

void GrTransStrip(uint32_t s, uint32_t mode) {
    GrMatrixStrip(Writable(S(s)), mode);
    if (s == GR_STACK_PROJECTION) GrMatrixStrip(Writable(Inv()), mode);
    Touch(s);
}

// Maps the rectangle r at distance d to -1..1 with a third coordinate of 1; dividing by that
// coordinate is left to later. With x from 0 to 2 and d = 1, a is 1 and ox is -1, so x = 2 gives 1
// and x = 0 gives -1. The rectangle's sides and d must not be zero.
void GrTransFrustum(uint32_t s, const GrRect& r, float d) {
    ASSERT(s != GR_STACK_VIEW);
    const float a = 2.0f / (r.x1 - r.x0), b = 2.0f / (r.y1 - r.y0);
    const float ox = -(r.x1 + r.x0) / ((r.x1 - r.x0) * d);
    const float oy = -(r.y1 + r.y0) / ((r.y1 - r.y0) * d);
    const float m[3][4] = {{a, 0, ox, 0}, {0, b, oy, 0}, {0, 0, 1.0f / d, 0}};
    const float inv[3][4] = {{1.0f / a, 0, -ox * d / a, 0}, {0, 1.0f / b, -oy * d / b, 0}, {0, 0, d, 0}};
    uint32_t flags = GR_MATRIX_SCALED | GR_MATRIX_NONUNIFORM;
    if (ox != 0.0f || oy != 0.0f) flags |= GR_MATRIX_PROJECTIVE;
    Apply(s, m, inv, flags);
}

void GrTransPerspective(uint32_t s, uint32_t kind, float fov, float d, float aspect) {
    ASSERT(kind <= GR_FOV_VERTICAL);
    // Half the window's extent at distance d, along the direction that fov measures; fov is the
    // full angle in radians.
    const float t = std::tan(fov * 0.5f) * d;
    float w, h;
    if (kind == GR_FOV_DIAGONAL) {
        // The limit stops the height from shrinking on wider screens, which gain width instead.
        // With t = 1, an aspect of 4/3 gives h = 0.6 and w = 0.8; an aspect of 2.5 gives h = 0.49
        // and w = 1.23.
        const float a = aspect < 1.777778f ? aspect : 1.777778f;
        h = t / std::sqrt(a * a + 1.0f);
        w = h * aspect;
    } else if (kind == GR_FOV_HORIZONTAL) {
        w = t;
        h = w / aspect;
    } else {
        h = t;
        w = h * aspect;
    }
    GrTransFrustum(s, {-w, -h, w, h}, d);
}

void GrTransPerspectiveDevice(uint32_t s, uint32_t kind, float fov, float d) {
    // The default device's screen size; no device yet gives a square aspect.
    uint32_t w = 0, h = 0;
    if (GrDeviceGetDefaultId() != GR_ID_INVALID) {
        w = GrDeviceGetActiveProp(nullptr, 10);
        h = GrDeviceGetActiveProp(nullptr, 11);
    }
    const float aspect = (w == 0 || h == 0) ? 1.0f : float(w) / float(h);
    GrTransPerspective(s, kind, fov, d, aspect);
}

float GrTransConvertFov(uint32_t from, uint32_t to, float fov, float aspect) {
    ASSERT(from <= GR_FOV_VERTICAL && to <= GR_FOV_VERTICAL);
    if (from == to) return fov;
    const float t = std::tan(fov * 0.5f), q = std::sqrt(aspect * aspect + 1.0f);
    float r = 0.0f;
    // Equal kinds have already returned, so the six cases cover the rest. Vertical to horizontal
    // is key 7: 90 degrees at an aspect of 16/9 has t = 1, r = 1.78 and a result of about 121
    // degrees.
    switch (from * 3 + to) {
        case 0 * 3 + 1: r = t * aspect / q; break;
        case 0 * 3 + 2: r = t / q; break;
        case 1 * 3 + 0: r = t * q / aspect; break;
        case 1 * 3 + 2: r = t / aspect; break;
        case 2 * 3 + 0: r = t * q; break;
        case 2 * 3 + 1: r = t * aspect; break;
    }
    return 2.0f * std::atan(r);
}

// For r = {0, 0, 640, 480}, x = 0 gives -1 and x = 640 gives 1; the inverse turns 1 back into 320
// + 320 = 640. Depth 0..depth becomes 0..1.
void GrTransOrtho(uint32_t s, const GrRect& r, float depth) {
    const float w = r.x1 - r.x0, h = r.y1 - r.y0;
    const float m[3][4] = {{2.0f / w, 0, 0, -(r.x0 + r.x1) / w},
                           {0, 2.0f / h, 0, -(r.y0 + r.y1) / h},
                           {0, 0, 1.0f / depth, 0}};
    const float inv[3][4] = {{w / 2.0f, 0, 0, (r.x0 + r.x1) / 2.0f},
                             {0, h / 2.0f, 0, (r.y0 + r.y1) / 2.0f},
                             {0, 0, depth, 0}};
    // The orthographic flag later decides how GrTransGetView builds the side planes and which
    // device form DdiTransGetView writes.
    Apply(s, m, inv, GR_MATRIX_SCALED | GR_MATRIX_NONUNIFORM | GR_MATRIX_ORTHOGRAPHIC);
}

void GrTransRemapRect(uint32_t s, const GrRect& a, const GrRect& b, const Vec2& offset, const Vec2& scale,
                      bool projective) {
    ASSERT(s != GR_STACK_VIEW);
    const float sx = (b.x1 - b.x0) / (a.x1 - a.x0) * scale.x;
    const float sy = (b.y1 - b.y0) / (a.y1 - a.y0) * scale.y;
    // For a from -1 to 1 and b from 0 to 4, with unit scale and no offset, sx and ox are both 2,
    // so -1 goes to 0 and 1 to 4.
    const float ox = ((b.x0 + b.x1) - (a.x0 + a.x1)) * 0.5f + offset.x;
    const float oy = ((b.y0 + b.y1) - (a.y0 + a.y1)) * 0.5f + offset.y;
    uint32_t flags = (sx == 1.0f && sy == 1.0f) ? 0u
                     : (sx == sy)               ? uint32_t(GR_MATRIX_SCALED)
                                                : uint32_t(GR_MATRIX_SCALED | GR_MATRIX_NONUNIFORM);
    if (projective) {
        if (ox != 0.0f || oy != 0.0f) flags |= GR_MATRIX_PROJECTIVE;
        // The offset sits in the depth column, so it is multiplied by z and comes out whole after
        // the divide by z.
        const float m[3][4] = {{sx, 0, ox, 0}, {0, sy, oy, 0}, {0, 0, 1, 0}};
        const float inv[3][4] = {{1.0f / sx, 0, -ox / sx, 0}, {0, 1.0f / sy, -oy / sy, 0}, {0, 0, 1, 0}};
        Apply(s, m, inv, flags);
    } else {
        const float m[3][4] = {{sx, 0, 0, ox}, {0, sy, 0, oy}, {0, 0, 1, 0}};
        const float inv[3][4] = {{1.0f / sx, 0, 0, -ox / sx}, {0, 1.0f / sy, 0, -oy / sy}, {0, 0, 1, 0}};
        Apply(s, m, inv, flags);
    }
}

void GrTransUnprojectPoint(Vec3* out, bool farPlane, float x, float y) {
    // The mirror expects coordinates from before the divide, hence x and y times w. The near
    // choice uses 1/1024, as depth 0 would put every screen position of a perspective view at the
    // eye.
    const float w = farPlane ? 1.0f : 1.0f / 1024.0f;
    const Vec3 v = GrMatrixTransformPoint(Top(Inv()), {x * w, y * w, w});
    *out = GrMatrixInverseTransformPoint(Top(g_stacks.s[GR_STACK_VIEW]), v);
}

void GrTransUnprojectDir(Vec3* out, float x, float y) {
    const Vec3 v = GrMatrixTransformVector(Top(Inv()), {x, y, 1.0f});
    const Vec3 w = GrMatrixInverseTransformVector(Top(g_stacks.s[GR_STACK_VIEW]), v);
    Vec3NormalizeFast(out, w);
}

void GrTransTransformPoints(uint32_t s, bool inverse, uint32_t n, Vec3* p) {
    const GrTransMatrix& m = Top(S(s));
    if (!inverse) {
        GrMatrixTransformPoints(m, n, p, p);
    } else if (s == GR_STACK_PROJECTION) {
        GrMatrixTransformPoints(Top(Inv()), n, p, p);
    } else {
        for (uint32_t i = 0; i < n; ++i) p[i] = GrMatrixInverseTransformPoint(m, p[i]);
    }
}

void GrTransTransformVectors(uint32_t s, bool inverse, uint32_t n, Vec3* v) {
    const GrTransMatrix& m = Top(S(s));
    if (!inverse) {
        for (uint32_t i = 0; i < n; ++i) v[i] = GrMatrixTransformVector(m, v[i]);
    } else if (s == GR_STACK_PROJECTION) {
        for (uint32_t i = 0; i < n; ++i) v[i] = GrMatrixTransformVector(Top(Inv()), v[i]);
    } else {
        for (uint32_t i = 0; i < n; ++i) v[i] = GrMatrixInverseTransformVector(m, v[i]);
    }
}

void GrTransTransformVec4s(uint32_t n, Vec4* v) {
    float m[16];
    GrMatrixToDeviceProjection(Top(g_stacks.s[GR_STACK_PROJECTION]), m);
    for (uint32_t i = 0; i < n; ++i) {
        const Vec4 a = v[i];
        float r[4];
        for (int j = 0; j < 4; ++j) r[j] = a.x * m[j] + a.y * m[4 + j] + a.z * m[8 + j] + a.w * m[12 + j];
        v[i] = {r[0], r[1], r[2], r[3]};
    }
}

// Gives half the window's width and height at distance 1. A centred frustum with half-width 1 at d
// = 2 has p[0][0] = 1 and p[2][2] = 0.5, so the first slope is 0.5.
void GrTransGetProjectionSlopes(float out[2]) {
    const auto& p = Top(g_stacks.s[GR_STACK_PROJECTION]).m;
    out[0] = p[2][2] / p[0][0];
    out[1] = p[2][2] / p[1][1];
}

void GrTransSetProjectiveTexture(uint32_t s, const float slopes[2], const GrRect& r, const Vec2& offset,
                                 const Vec2& scale) {
    ASSERT(s != GR_STACK_VIEW && s != GR_STACK_PROJECTION && slopes[0] != 0.0f && slopes[1] != 0.0f);
    // Screen x = x / (z * slope x), screen y = y / (z * slope y); screen
    // (-1, 1) is the rectangle's first corner, (1, -1) its second.
    const float hx = (r.x1 - r.x0) * 0.5f * scale.x, hy = (r.y1 - r.y0) * 0.5f * scale.y;
    const float cx = (r.x0 + r.x1) * 0.5f + offset.x, cy = (r.y0 + r.y1) * 0.5f + offset.y;
    GrTransMatrix m{};
    m.m[0][0] = hx / slopes[0];
    m.m[0][2] = cx;
    // Negative because screen y = 1 belongs to the first corner. For a rectangle from 0 to 1, with
    // unit scale and no offset, it gives -0.5 + 0.5 = 0.
    m.m[1][1] = -hy / slopes[1];
    m.m[1][2] = cy;
    m.m[2][2] = 1.0f;
    m.flags = GR_MATRIX_SCALED | GR_MATRIX_NONUNIFORM | GR_MATRIX_PROJECTIVE;
    GrTransLoad(s, m);
}

// ---------------------------------------------------------------- snapshots
namespace {
Vec3 DeviceToWorld(const GrTransMatrix& v, const GrTransMatrix& pinv, const Vec3& d) {
    return GrMatrixInverseTransformPoint(v, GrMatrixTransformPoint(pinv, d));
}
// The order of the points decides which way the normal faces, so swapping two of them swaps inside
// and outside.
GrPlane4 PlaneOf(const Vec3& p0, const Vec3& p1, const Vec3& p2) {
    const Vec3 n = GrTriangleNormal(p0, p1, p2);
    return {n.x, n.y, n.z, -Vec3Dot(n, p0)};
}
}  // namespace

// Hands out the cache's own reference without adding one. A caller that keeps the snapshot past
// the next change of projection or view needs GrViewAddRef.
GrView* GrTransGetView() {
    if (g_cached) return g_cached;
    ASSERT(GrDeviceLiveCount() >= 1);
    GrView* v;
    if (g_free) {
        v = g_free;
        g_free = v->freeNext;
        v->freeNext = nullptr;
        // GrViewRelease leaves the count at 1 on recycled snapshots, and that 1 now stands for the
        // cache's reference.
        ASSERT(v->refcount == 1);
    } else {
        v = new GrView;
        v->refcount = 1;
    }
    GrIdRegister(v, GR_ID_VIEW);
    const GrTransMatrix& V = Top(g_stacks.s[GR_STACK_VIEW]);
    const GrTransMatrix& Pi = Top(Inv());
    v->viewMatrix = V;
    v->projection = Top(g_stacks.s[GR_STACK_PROJECTION]);
    // The far corners have depth 1, so their values are the same before and after the divide.
    static const Vec3 kDev[5] = {{0, 0, 0}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
    Vec3* c = v->corners;
    for (int i = 0; i < 5; ++i) c[i] = DeviceToWorld(V, Pi, kDev[i]);
    if (!(v->projection.flags & GR_MATRIX_ORTHOGRAPHIC)) {
        // In perspective the four side planes meet at c[0], the eye.
        v->planes[0] = PlaneOf(c[1], c[4], c[0]);
        v->planes[1] = PlaneOf(c[2], c[1], c[0]);
        v->planes[2] = PlaneOf(c[3], c[2], c[0]);
        v->planes[3] = PlaneOf(c[4], c[3], c[0]);
        v->planes[4] = PlaneOf(c[1], c[2], c[3]);
    } else {
        // Orthographic sides have no common point, so each plane takes its third point from depth
        // 0.
        static const Vec3 kNear[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
        Vec3 b[4];
        for (int i = 0; i < 4; ++i) b[i] = DeviceToWorld(V, Pi, kNear[i]);
        v->planes[0] = PlaneOf(c[1], c[4], b[3]);
        v->planes[1] = PlaneOf(c[2], c[1], b[0]);
        v->planes[2] = PlaneOf(c[3], c[2], b[1]);
        v->planes[3] = PlaneOf(c[4], c[3], b[2]);
        v->planes[4] = PlaneOf(c[3], c[4], c[1]);
    }
    const Vec3 centre = Vec3MulScalar(Vec3Add(Vec3Add(c[1], c[2]), Vec3Add(c[3], c[4])), 0.25f);
    // depthLength runs from this point to the far centre: a centred frustum with d = 1024 under a
    // rigid view gives 1023.
    const Vec3 nearCentre = DeviceToWorld(V, Pi, {0, 0, 1.0f / 1024.0f});
    v->depthLength = std::sqrt(Vec3LengthSq(Vec3Sub(centre, nearCentre)));
    g_cached = v;
    return v;
}

void GrViewAddRef(GrView* view) { ++view->refcount; }

void GrViewRelease(GrView* view) {
    ASSERT(view->refcount >= 1);
    if (view->refcount > 1) {
        --view->refcount;
        return;
    }
    GrIdUnregister(view);
    // Emptied here because GrTransGetView does not reset the clip planes when it reuses a
    // snapshot.
    view->extraPlanes.clear();
    view->freeNext = g_free;
    g_free = view;
}

// Stores five planes per quad in the current snapshot: the quad's own, then one through the eye
// and each edge. They go with that snapshot, so set them after the projection and view; even a
// push on those stacks drops them.
void GrViewSetClipQuads(uint32_t n, const Vec3 (*quads)[4]) {
    GrView* view = GrTransGetView();
    view->extraPlanes.resize(size_t(n) * 5);
    const Vec3 eye = GrMatrixInverseTransformPoint(view->viewMatrix, {0, 0, 0});
    for (uint32_t q = 0; q < n; ++q) {
        const Vec3* Q = quads[q];
        GrPlane4* out = &view->extraPlanes[size_t(q) * 5];
        GrPlane4 p = PlaneOf(Q[0], Q[1], Q[2]);
        // The eye must be on the positive side, so that points behind the quad have n.p + d <= 0.
        // With the eye at the origin and a quad at z = 5 the plane is (0, 0, -1, 5): the eye gives
        // 5, z = 8 gives -3.
        const bool flipped = p.nx * (eye.x - Q[0].x) + p.ny * (eye.y - Q[0].y) + p.nz * (eye.z - Q[0].z) < 0.0f;
        if (flipped) p = {-p.nx, -p.ny, -p.nz, -p.d};
        out[0] = p;
        for (int i = 0; i < 4; ++i) {
            const Vec3& a = Q[i];
            const Vec3& b = Q[(i + 1) % 4];
            Vec3 nn;
            Vec3NormalizeFast(&nn, Vec3Cross(Vec3Sub(b, a), Vec3Sub(eye, a)));
            GrPlane4 side = {nn.x, nn.y, nn.z, -Vec3Dot(nn, eye)};
            // The side normals follow the quad's winding, so they turn together with its own
            // plane.
            if (flipped) side = {-side.nx, -side.ny, -side.nz, -side.d};
            out[1 + i] = side;
        }
    }
}

void GrTransSetOccluders(uint32_t count, const Vec3* points) {
    ASSERT(count == 0 || points);
    static_assert(sizeof(Vec3[4]) == 4 * sizeof(Vec3));
    // Points after the last full group of four are ignored: 7 points make one quad.
    GrViewSetClipQuads(count / 4, reinterpret_cast<const Vec3(*)[4]>(points));
}

void GrViewGetPlanes(const GrView* view, const GrPlane4** planes, const Vec3** corners) {
    *planes = view->planes;
    *corners = view->corners;
}

const GrTransMatrix* GrViewGetMatrix(const GrView* view) { return &view->viewMatrix; }

// The pointers lead into the snapshot, so they last only while it is held, and GrViewSetClipQuads
// can move the clip planes.
void GrViewGetCullInfo(const GrView* view, GrViewCullInfo* info) {
    info->id = view->id;
    info->planes = view->planes;
    info->depthLength = view->depthLength;
    info->clipCount = uint32_t(view->extraPlanes.size());
    info->clipPlanes = view->extraPlanes.data();
}

void GrViewDevicesGone() {
    // Comes first so that the cached snapshot, if nobody else holds it, reaches the free list and
    // is deleted below.
    DropView();
    while (g_free) {
        GrView* v = g_free;
        g_free = v->freeNext;
        ASSERT(v->id == GR_ID_INVALID && v->kind == GrIdKindUnregistered && v->refcount == 1);
        v->refcount = 0;
        delete v;
    }
}

void GrTransDropViews() { GrViewDevicesGone(); }

uint32_t GrViewFreeCount() {
    uint32_t n = 0;
    for (GrView* v = g_free; v; v = v->freeNext) ++n;
    return n;
}

void DdiTransGetView(uint32_t viewId, float viewOut[16], float projOut[16], Vec3* eye) {
    const GrView* v = GrIdGet<const GrView>(GR_ID_VIEW, viewId);
    ASSERT(v);  // id 0 names no view
    GrMatrixToDevice(v->viewMatrix, viewOut);
    if (v->projection.flags & GR_MATRIX_ORTHOGRAPHIC)
        GrMatrixToDevice(v->projection, projOut);
    else
        GrMatrixToDeviceProjection(v->projection, projOut);
    const auto& m = v->viewMatrix.m;
    Vec3 e = {-(m[0][0] * m[0][3] + m[1][0] * m[1][3] + m[2][0] * m[2][3]),
              -(m[0][1] * m[0][3] + m[1][1] * m[1][3] + m[2][1] * m[2][3]),
              -(m[0][2] * m[0][3] + m[1][2] * m[1][3] + m[2][2] * m[2][3])};
    if (v->viewMatrix.flags & GR_MATRIX_SCALED) {
        // A uniform scale k makes the sum above k * k times too large, and k * k is the first
        // column's squared length. For k = 2 and an eye at x = 3, the translation is -6, the sum
        // 12, and 12 / 4 = 3.
        const float k = 1.0f / (m[0][0] * m[0][0] + m[1][0] * m[1][0] + m[2][0] * m[2][0]);
        e = {e.x * k, e.y * k, e.z * k};
    }
    *eye = e;
}
