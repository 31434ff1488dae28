// The engine's transform stacks (projection, view, model, texture,
// bump-environment, and the internal inverse-projection mirror of the first)
// and the view snapshots built from them. Interactive thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Gr/grint.h"
#include "Engine/Gr/GrMatrix.h"

enum : uint32_t {
    GR_STACK_PROJECTION = 0,
    GR_STACK_VIEW = 1,
    GR_STACK_MODEL = 2,
    GR_STACK_TEXTURE = 3,
    GR_STACK_BUMP = 4,
    GR_STACK_INVERSE_PROJECTION = 5,
    GR_STACK_COUNT = 6,
    GR_STACK_MARKS = 30,
    GR_STACK_ENTRIES = 96,
};

// Field-of-view kinds of GrTransPerspective.
enum : uint32_t { GR_FOV_DIAGONAL = 0, GR_FOV_HORIZONTAL = 1, GR_FOV_VERTICAL = 2 };

struct GrTransStack {
    uint32_t marks[GR_STACK_MARKS];
    uint32_t markCount;
    GrTransMatrix entries[GR_STACK_ENTRIES];
    uint32_t top;
};

struct GrPlane4 {
    float nx, ny, nz, d;
};
struct GrRect {
    float x0, y0, x1, y1;
};

class GrView : public GrIdObject {
public:
    float depthLength = 0.0f;
    GrTransMatrix viewMatrix{};
    GrTransMatrix projection{};
    GrPlane4 planes[5]{};     // left, bottom, right, top, far; inside when n.p + d <= 0
    Vec3 corners[5]{};        // origin (or ortho centre at depth 0), far corners
    std::vector<GrPlane4> extraPlanes;
    GrView* freeNext = nullptr;
};

const GrTransMatrix* GrTransGetTop(uint32_t s);
const GrTransStack*  GrTransGetStack(uint32_t s);  // for inspection
void GrTransIdentity(uint32_t s);
void GrTransLoad(uint32_t s, const GrTransMatrix& m);
void GrTransPush(uint32_t s);
void GrTransPop(uint32_t s, uint32_t n);
void GrTransRevert(uint32_t s, uint32_t n);
void GrTransInvertLevel(uint32_t s);
void GrTransMultiplyRows(uint32_t s, const float r0[4], const float r1[4], const float r2[4]);
void GrTransMultiplyInverseView(uint32_t s);
void GrTransLookAt(uint32_t s, const Vec3& eye, const Vec3& target, const Vec3& up);
void GrTransRotate(uint32_t s, const Vec3& axis, float angle);
void GrTransScale(uint32_t s, float f);
void GrTransScale3(uint32_t s, const Vec3& f);
void GrTransScaleTranslate(uint32_t s, const Vec3& scale, const Vec3& translation);
void GrTransTranslate(uint32_t s, const Vec3& v);
void GrTransStrip(uint32_t s, uint32_t mode);
void GrTransFrustum(uint32_t s, const GrRect& r, float d);
void GrTransPerspective(uint32_t s, uint32_t kind, float fov, float d, float aspect);
void GrTransPerspectiveDevice(uint32_t s, uint32_t kind, float fov, float d);
float GrTransConvertFov(uint32_t from, uint32_t to, float fov, float aspect);
void GrTransOrtho(uint32_t s, const GrRect& r, float depth);
void GrTransRemapRect(uint32_t s, const GrRect& a, const GrRect& b, const Vec2& offset, const Vec2& scale,
                      bool projective);
void GrTransUnprojectPoint(Vec3* out, bool farPlane, float x, float y);
void GrTransUnprojectDir(Vec3* out, float x, float y);
void GrTransTransformPoints(uint32_t s, bool inverse, uint32_t n, Vec3* points);
void GrTransTransformVectors(uint32_t s, bool inverse, uint32_t n, Vec3* vectors);
void GrTransTransformVec4s(uint32_t n, Vec4* v);
void GrTransGetProjectionSlopes(float out[2]);
// Loads a texture matrix on stack s for view-space positions: a position's
// place on the screen of a projection with the given slopes
// (GrTransGetProjectionSlopes), the screen rectangle (-1, 1)-(1, -1) mapped
// onto the texture rectangle, then scaled about the rectangle's centre and
// offset. The result is projective: divide by its third coordinate.
void GrTransSetProjectiveTexture(uint32_t s, const float slopes[2], const GrRect& textureRect, const Vec2& offset,
                                 const Vec2& scale);
// Puts all six stacks back to their start state (tests and shutdown).
void GrTransResetAll();

// Snapshots.
GrView* GrTransGetView();
void    GrViewAddRef(GrView* view);
void    GrViewRelease(GrView* view);
void    GrViewSetClipQuads(uint32_t n, const Vec3 (*quads)[4]);
// Gives the current view count / 4 occluder quads (four points each): what
// lies wholly behind one of them is culled. A count of 0 clears them.
void    GrTransSetOccluders(uint32_t count, const Vec3* points);
void    GrViewGetPlanes(const GrView* view, const GrPlane4** planes, const Vec3** corners);
const GrTransMatrix* GrViewGetMatrix(const GrView* view);
struct GrViewCullInfo {
    uint32_t id;
    const GrPlane4* planes;
    float depthLength;
    uint32_t clipCount;
    const GrPlane4* clipPlanes;
};
void GrViewGetCullInfo(const GrView* view, GrViewCullInfo* info);
// Called when the last graphics device goes: drops the cache and destroys
// the recycled snapshots.
void GrViewDevicesGone();
// The last device went away: the view snapshots go with it.
void GrTransDropViews();
uint32_t GrViewFreeCount();

// Device callback 38: view and projection in device form and the eye.
void DdiTransGetView(uint32_t viewId, float viewOut[16], float projOut[16], Vec3* eye);
