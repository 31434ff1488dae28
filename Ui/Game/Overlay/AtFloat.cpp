/*
 * Builds, animates and ends the short-lived texts and numbers that rise over an agent. A frame
 * procedure creates the object on the create message, its Create reads the sender's record, and
 * frame updates then drive Tick until the float destroys its own frame, which deletes the object.
 * Plain texts move by a speed and fade by a table row; numbers and model texts follow a set of
 * time curves. New floats are pushed sideways off those in the shared list s_floats before they
 * join it. Model texts get their model later, when the decoded text arrives. AtModelNumberInit and
 * AtModelInit have to run first, as numbers take their materials and model floats their durations
 * from there.
 */
#include "Ui/Game/Overlay/AtFloat.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Engine/AgentView/AvChar.h"
#include "Engine/AgentView/AvFacade.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrView.h"
#include "Shell/Pr.h"
#include "Engine/Frame/FrImgList.h"
#include "Ui/Controls/UiIcon.h"
#include "Ui/Game/Camera/GmCam.h"

namespace {
// MakeText creates the text under this id and TextChild looks it up again, for a floating text and
// for a number's label alike.
constexpr uint32_t kTextChild = 2;
constexpr uint32_t kTextStyle = 0x184280;   // the floating text's control (tintable)
constexpr uint32_t kLabelStyle = 0x184200;  // a number's label
constexpr uint32_t kLayoutFlags = 16;
constexpr float    kTextStart = -15.0f;      // offset y of a new floating text
constexpr float    kNumberStart = -20.0f;
constexpr uint32_t kFloaterScalePref = 7;
constexpr uint32_t kRelationFriendly = 3;
constexpr uint32_t kYellow = 0xFFFFFF00u, kLightRed = 0xFFFF8080u;
constexpr uint32_t kTextureUnshared = 0x20;
constexpr uint32_t kSortOrder = 11;

// Lifetimes follow from travel / speed: kind 0 lasts 50 / 40 = 1.25 s, kind 1 lasts 50 / 25 = 2 s.
constexpr AtFloatKind kKinds[2] = {{50, 40, 0.05f, 0.5f}, {50, 25, 0.25f, 0.75f}};

// The float list, creation order.
struct FloatList {
    AtFloat* first = nullptr;
    AtFloat* last = nullptr;
    uint32_t count = 0;
} s_floats;
// Flipped by every AtFloatSpread call, even one that moves nothing, so successive floats try
// opposite sides; the first goes left.
bool s_spreadLeft = false;

// The links live inside the object, so the list allocates nothing and owns nothing. A second
// append of a linked object is ignored, which keeps count right.
void ListAppend(AtFloat* o) {
    if (o->floatLink.linked) return;
    o->floatLink = {s_floats.last, nullptr, true};
    if (s_floats.last) s_floats.last->floatLink.next = o;
    else s_floats.first = o;
    s_floats.last = o;
    ++s_floats.count;
}

// Called from the destructor, so it must accept an object that never joined, such as a model text
// destroyed before its decoded text came.
void ListUnlink(AtFloat* o) {
    AtFloatLink& l = o->floatLink;
    if (!l.linked) return;
    if (l.prev) l.prev->floatLink.next = l.next;
    else s_floats.first = l.next;
    if (l.next) l.next->floatLink.prev = l.prev;
    else s_floats.last = l.prev;
    l = AtFloatLink{};
    --s_floats.count;
}

// Digit cells and materials, and the image list of the skill icons drawn
// beside numbers, built once.
Handle          s_digits[5] = {};
// Shared by the numbers: each one with a skill icon holds a cell from creation until its
// destructor.
HFrameImageList s_icons = nullptr;
bool   s_curvesBuilt = false;

// Curve keys of the three sets.
constexpr AtCurveKey kSize0[] = {{0, 0.757401f}};
// The first value is 0.001 and not 0 because AtModelFloat::Tick destroys the frame as soon as
// opacity is 0, which a tick with no time elapsed would otherwise hit.
constexpr AtCurveKey kOpacity0[] = {{0, 0.001f},        {0.200865f, 0.37137f}, {0.424039f, 1},
                                    {0.837391f, 1},     {1.080876f, 0.37137f}, {1.25f, 0}};
constexpr AtCurveKey kHeight01[] = {{0, 42.102146f}, {1.25f, 150}};
constexpr AtCurveKey kSize1[] = {{0, 0.757401f}, {0.07879f, 1.230104f}, {0.248886f, 0.88414f}};
constexpr AtCurveKey kOpacity12[] = {{0, 1}, {1.12f, 1}, {1.25f, 0}};
constexpr AtCurveKey kSize2[] = {{0, 0.432134f}, {0.218691f, 0.757401f}};
constexpr AtCurveKey kHeight2[] = {{0, 22.102146f}};

// The curve keeps a pointer to the key array, so the arrays need static lifetime; the count comes
// from the array's type and cannot drift from it.
template <size_t N>
constexpr AtCurve Curve(const AtCurveKey (&k)[N], bool smooth) {
    return AtCurve{k, uint32_t(N), smooth};
}
// The durations stay 0 until AtModelInit fills them in. A float ticked before that would end on
// its first step of more than 0 seconds.
AtCurveSet s_sets[AT_CURVE_SETS] = {
    {Curve(kSize0, true), Curve(kOpacity0, true), Curve(kHeight01, false), 0},
    {Curve(kSize1, true), Curve(kOpacity12, true), Curve(kHeight01, true), 0},
    {Curve(kSize2, false), Curve(kOpacity12, false), Curve(kHeight2, false), 0},
};

float LastTime(const AtCurve& c) { return c.keys[c.count - 1].time; }

FrameId TextChild(const AtFloat* o) { return FrameGetChild(o->frame, kTextChild); }

FrameId MakeText(FrameId parent, uint32_t style, uint32_t colour, const uint16_t* text, uint32_t textStyle) {
    const FrameId t = FrameCreate(parent, style, kTextChild, CtlTextProc, 0, nullptr);
    FrameSendMessage(t, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&colour), 0);
    if (text) CtlTextSetText(t, text);
    FrameSendMessage(t, CTL_TEXT_SET_STYLE, kLayoutFlags, 0);
    FrameSetTextStyle(t, textStyle);
    return t;
}

// Moves offset, rectangle and position together: the rectangle lets AtFloatSpread test again
// without projecting, and the offset makes the shift last through later Place calls, which rebuild
// the other two.
void Shift(AtFloat* o, float dx) {
    o->offset.x += dx;
    o->rect.left += dx;
    o->rect.right += dx;
    o->pos.x = o->rect.left;
}

// Returns -1 for an agent that is not valid, which AtModelScale takes as "leave distance out".
float SquaredEyeDistance(uint32_t agent) {
    if (!AvIsAgentValid(agent)) return -1;
    Vec3 eye, target, at;
    float fov = 0;
    GmCamGetView(&eye, &target, &fov);
    AvGetAgentPosition(agent, &at);
    const float dx = at.x - eye.x, dy = at.y - eye.y, dz = at.z - eye.z;
    return dx * dx + dy * dy + dz * dz;
}

// Starts from identity, so the scale replaces the previous one instead of multiplying it on each
// tick; push and pop leave the shared stack as it was.
void SetUniformScale(Handle model, float s) {
    GrTransPush(GR_STACK_MODEL);
    GrTransIdentity(GR_STACK_MODEL);
    GrTransScale(GR_STACK_MODEL, s);
    GrModelSetTransform(model, 0);
    GrTransPop(GR_STACK_MODEL, 1);
}

// The end of a number's or model text's set-up.
void Start(AtModelFloat* o) {
    // The model stays almost without size until the first Tick sets its real scale.
    if (o->model) SetUniformScale(o->model, 0.0025f);
    const float textScale = FrameFontTierScale(FrameFontGetTier());
    // Taken once: the float keeps this scale even if the camera or the agent moves afterwards.
    o->scale = AtModelScale(textScale, PrGetValue(kFloaterScalePref), SquaredEyeDistance(o->agent));
    o->flags |= AT_FLAG_UPPER_BODY;
    o->Place();
    AtBaseCommitPos(o);
    if (s_floats.count >= 2) {
        AtFloatSpread(o, 10);
    } else if (s_floats.count == 1) {
        // With one other float whose rectangle is still all zero there is nothing to test against,
        // so the new one simply moves right by its own scaled width plus 10: width 32 at scale 1
        // gives 42.
        if (AtRectIsSet(s_floats.first->rect)) AtFloatSpread(o, 10);
        else Shift(o, o->modelSize.width * o->scale + 10);
    }
    // Saved after the spread and before the first Tick. Tick writes offset.y anew from the height
    // curve and adds savedOffset.y, while offset.x keeps the sideways shift.
    o->savedOffset = o->offset;
    AtBaseHide(o);
    FrameRegisterBroadcast(o->frame, FRAME_MSG_FRAME_UPDATE);
    ListAppend(o);
    FrameShow(o->frame, false);
}

// A geoset of quads {x0, y0, x1, y1, u0, v0, u1, v1}, v1 at the lower edge.
HGrGeoset QuadGeoset(const float (*quads)[8], uint32_t n) {
    struct Vertex {
        float x, y, z, u, v;
    };
    // Room for 7 quads, so n must not exceed 7; the callers here pass at most 6 glyphs or one
    // icon.
    Vertex v[4 * 7];
    uint16_t idx[6 * 7];
    for (uint32_t q = 0; q < n; ++q) {
        const float* r = quads[q];
        v[4 * q + 0] = {r[0], r[1], 0, r[4], r[7]};
        v[4 * q + 1] = {r[2], r[1], 0, r[6], r[7]};
        v[4 * q + 2] = {r[2], r[3], 0, r[6], r[5]};
        v[4 * q + 3] = {r[0], r[3], 0, r[4], r[5]};
        const uint16_t b = uint16_t(4 * q);
        // Two triangles share the diagonal from corner 0 to corner 2; quad 1, for example, uses 4,
        // 5, 6 and 4, 6, 7.
        const uint16_t tri[6] = {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)};
        std::copy(tri, tri + 6, idx + 6 * q);
    }
    Fvf fvf{};
    uint32_t size = 0;
    GrFvfCompose(false, 1, 0, &fvf, &size);
    return GrGeosetCreate(4 * n, fvf, v, 6 * n, idx, 0);
}

// A frame model of parts, each a geoset over its material; the geosets go
// with the call.
Handle PartsModel(uint32_t n, HGrGeoset* geosets, const Handle* materials) {
    HGrModel model = nullptr;
    // One missing geoset means no model, yet the others are still closed below. Materials are left
    // to the caller, since the digit material belongs to s_digits.
    if (std::all_of(geosets, geosets + n, [](HGrGeoset g) { return g != nullptr; }))
        model = GrModelCreate(n, geosets, materials, nullptr, nullptr);
    for (uint32_t i = 0; i < n; ++i)
        if (geosets[i]) HandleClose(geosets[i]);
    if (model) {
        GrModelSetTag(model, FRAME_MODEL_TAG);
        GrModelSetLayer(model, FRAME_MODEL_LAYER);
    }
    return model;
}

Handle DigitMaterial(uint32_t fileId) {
    char16_t name[4];
    FileNameFromId(fileId, name);
    HGrTexture t = GrTextureCreateFromFile(name, kTextureUnshared);
    if (!t) return nullptr;
    const int32_t op = 0;
    HGrMaterial m = GrMaterialCreate(1, &t, &op, nullptr, nullptr, nullptr, AT_MATERIAL_FLAGS, kSortOrder);
    HandleClose(t);
    return m;
}
}  // namespace

// ---------------------------------------------------------------- tables
const AtFloatKind& AtFloatKindRow(uint32_t kind) {
    ASSERT_AT(kind < 2, "AtFloat", 60);
    return kKinds[kind];
}

// The offset starts at -15, so adding 15 gives the distance travelled. Kind 0 at offset 22.5 has p
// = 37.5 / 50 = 0.75, past its fade-out start of 0.5, so alpha is 0.25 * 255 / 0.5 = 127.5,
// rounded to 128. The clamp keeps an offset outside the travel from wrapping the byte.
uint8_t AtFloatFade(uint32_t kind, float offsetY) {
    const AtFloatKind& k = AtFloatKindRow(kind);
    const float p = (offsetY + 15) / k.travel;
    float a = 255;
    if (p < k.fadeInEnd) a = p * 255 / k.fadeInEnd;
    else if (p > k.fadeOutStart) a = (1 - p) * 255 / (1 - k.fadeOutStart);
    return uint8_t(std::clamp(std::lround(a), 0L, 255L));
}

float AtCurveEval(const AtCurve& c, float t) {
    const AtCurveKey* k = c.keys;
    const uint32_t n = c.count;
    // At or past the last key the value holds, which also covers single-key curves. The search
    // below therefore has a key on either side of t.
    if (n == 1 || t >= k[n - 1].time) return k[n - 1].value;
    if (t < k[0].time) return k[0].value;
    uint32_t lo = 0, hi = n - 1;  // k[lo].time <= t < k[hi].time
    while (hi - lo > 1) {
        const uint32_t mid = (lo + hi) / 2;
        if (k[mid].time <= t) lo = mid;
        else hi = mid;
    }
    const float span = k[hi].time - k[lo].time;
    const float u = span == 0 ? 0 : (t - k[lo].time) / span;
    if (!c.smooth) return k[lo].value + u * (k[hi].value - k[lo].value);
    // At the ends of the curve the missing neighbour is replaced by the end key itself. The spline
    // passes through p1 and p2 but may overshoot between them, so callers clamp the result.
    const float p0 = k[lo == 0 ? 0 : lo - 1].value, p1 = k[lo].value, p2 = k[hi].value;
    const float p3 = k[hi + 1 < n ? hi + 1 : n - 1].value;
    return p1 + u * (0.5f * (p2 - p0) + u * (p0 - 2.5f * p1 + 2 * p2 - 0.5f * p3 + u * 0.5f * (3 * p1 - p0 - 3 * p2 + p3)));
}

const AtCurveSet& AtCurveSetGet(uint32_t index) {
    ASSERT_AT(index < AT_CURVE_SETS, "AtModelFloat", 421);
    return s_sets[index];
}

bool AtCurveSetCheck(uint32_t index, const char* from) {
    if (index < AT_CURVE_SETS) return true;
    LogMsgA(LOG_LEVEL_ERROR, "%s: curve set %u does not exist (0..2); refused", from, index);
    return false;
}

// A text scale above 1 shrinks the float (2 gives 0.5), and the preference maps 0 to 0.7 and 100
// to 1.5. Distance takes the factor from 1.1 at the eye down to 1.0 at 1000 units (d2 = 1000000).
// Far away that factor turns negative, so the floor of 0.5 is needed.
float AtModelScale(float textScale, uint32_t floaterScale, float d2) {
    float s = std::fmin(1.0f, 1.0f / textScale);
    s *= float(floaterScale) * 0.01f * 0.8f + 0.7f;
    if (d2 >= 0) s *= 1.1f - d2 * 3.3333333e-7f * 0.3f;
    return std::fmax(s, 0.5f);
}

// Returns the number of cells used, at most 6. For example -305 gives cells 10, 3, 0, 5 and
// returns 4; zero is a lone digit without a sign.
uint32_t AtModelNumberGlyphs(int32_t number, uint32_t cells[6]) {
    if (number == 0) {
        cells[0] = 0;
        return 1;
    }
    // Negated in 64 bits because the lowest int32_t has no positive counterpart in 32 bits.
    uint32_t magnitude = number < 0 ? uint32_t(-(int64_t(number))) : uint32_t(number);
    const uint32_t digits = magnitude < 10 ? 1 : magnitude < 100 ? 2 : magnitude < 1000 ? 3 : magnitude < 10000 ? 4 : 5;
    // 1234567 shows as 34567. Five digits are still written when the remainder is small, so 100023
    // shows as 00023.
    magnitude %= 100000;  // six or more digits: the five lowest
    cells[0] = number < 0 ? 10 : 11;
    for (uint32_t i = digits; i > 0; --i, magnitude /= 10) cells[i] = magnitude % 10;
    return digits + 1;
}

// Hostility matters for kind 0 with a number of 0 or below; kind 2 takes index 1 and other kinds
// index 2, whatever the number.
uint32_t AtModelNumberMaterialIndex(int32_t kind, int32_t number, bool sourceHostile) {
    if (kind == 0) return number > 0 ? 0 : (sourceHostile ? 4 : 3);
    return kind == 2 ? 1 : 2;
}

// ---------------------------------------------------------------- floats
AtFloat::~AtFloat() { ListUnlink(this); }

bool AtFloat::Place() { return AtBasePlace(this); }

// Without a text child the answer is 0 x 0, as for a number without a label; model floats take
// their rectangle from modelSize instead.
FrameSize AtFloat::Measure(FrameSize available) {
    const FrameId t = TextChild(this);
    return t ? FrameMeasure(t, available) : FrameSize{0, 0};
}

// The text child is made before Place, because placing sizes the rectangle by the frame's
// contents. The spread needs that rectangle, so it follows, and the list is joined last.
void AtFloat::Create(uintptr_t record) {
    const auto* rec = reinterpret_cast<const AtFloatRecord*>(record);
    ASSERT_AT(rec, "AtFloat", 109);
    agent = uint32_t(rec->agent);
    kind = int32_t(rec->kind);
    colour = uint32_t(rec->colour);
    floatKind = rec->fast ? 0 : 1;
    offset.y = kTextStart;
    sizeFactor = 1.0f;
    MakeText(frame, kTextStyle, colour, rec->text, uint32_t(rec->style));
    flags |= AT_FLAG_ABOVE_HEAD;
    Place();
    AtBaseCommitPos(this);
    AtFloatSpread(this, 4);
    // The position committed above predates the spread, so the overlay is hidden until the first
    // Tick places and commits it again.
    AtBaseHide(this);
    FrameRegisterBroadcast(frame, FRAME_MSG_FRAME_UPDATE);
    ListAppend(this);
    FrameShow(frame, false);
}

void AtFloat::Tick(float dt) {
    const AtFloatKind& k = AtFloatKindRow(floatKind);
    offset.y += k.speed * dt;
    if (offset.y + 15 > k.travel) {
        FrameDestroy(frame);  // deletes this object
        return;
    }
    // Replaces the alpha byte and keeps the colour, so the alpha sent in the record has no effect
    // after the first tick.
    colour = (colour & 0x00FFFFFFu) | uint32_t(AtFloatFade(floatKind, offset.y)) << 24;
    if (const FrameId t = TextChild(this)) FrameSendMessage(t, CTL_TEXT_SET_TINT, reinterpret_cast<uintptr_t>(&colour), 0);
    Place();
    AtBaseCommitPos(this);
}

// Moving left puts the right edge exactly on the neighbour's left edge, and touching is no
// overlap. Moving right can take several passes, each twice as far: 0..10 against 4..20 moves by
// 6, 12 and 24 to 42..52. The gap is added once at the end, not per neighbour.
void AtFloatSpread(AtFloat* o, float gap) {
    s_spreadLeft = !s_spreadLeft;
    const float dir = s_spreadLeft ? -1.0f : 1.0f;
    bool shifted = false;
    for (AtFloat* e = s_floats.first; e;) {
        if (e != o && AtRectOverlap(o->rect, e->rect)) {
            Shift(o, dir * (o->rect.right - e->rect.left));
            shifted = true;
            // A move can land on a float that was already passed, so the test starts over from the
            // first; the side stays the same throughout.
            e = s_floats.first;
            continue;
        }
        e = e->floatLink.next;
    }
    if (shifted) Shift(o, dir * gap);
}

void     AtFloatListInit() { s_floats = FloatList{}; }
uint32_t AtFloatListCount() { return s_floats.count; }
AtFloat* AtFloatListFirst() { return s_floats.first; }
AtFloat* AtFloatListNext(const AtFloat* o) { return o->floatLink.next; }

// ---------------------------------------------------------------- model floats
AtModelFloat::~AtModelFloat() {
    if (model) HandleClose(model);
}

// Uses the fixed scale and not the curve's current size, so the rectangle does not pulse with the
// glyphs.
bool AtModelFloat::Place() {
    if (!AtBaseProject(this)) return false;
    AtBaseSetRect(this, scale * modelSize.width, scale * modelSize.height);
    return true;
}

void AtModelFloat::Tick(float dt) {
    if (!model) return;
    // Checked before AtCurveSetGet, which asserts on a bad index; here the float is logged and
    // ended instead. FrameDestroy deletes this object, so each call of it is followed by a return.
    if (!AtCurveSetCheck(curveSet, "AtModelFloat")) {
        FrameDestroy(frame);
        return;
    }
    const AtCurveSet& set = AtCurveSetGet(curveSet);
    elapsed += dt;
    if (elapsed > set.duration) {
        FrameDestroy(frame);
        return;
    }
    const float size = std::fmax(AtCurveEval(set.size, elapsed) * scale, 0.0f);
    // The smooth curves overshoot: set 1 at 0.56 s lies halfway between two keys of value 1 and
    // evaluates to 1.0625.
    opacity = std::clamp(AtCurveEval(set.opacity, elapsed), 0.0f, 1.0f);
    // For a number above 0 at scale 1 the height runs from 42.1 - 20 = 22.1 to 150 - 20 = 130 over
    // 1.25 s.
    offset.y = AtCurveEval(set.height, elapsed) * scale + savedOffset.y;
    if (opacity == 0 || size == 0) {
        FrameDestroy(frame);
        return;
    }
    FrameSetAlpha(frame, opacity);
    SetUniformScale(model, size);
    Place();
    AtBaseCommitPos(this);
}

AtModelNumber::~AtModelNumber() {
    // AtModelNumberShutdown may already have closed the list and set it to null, in which case
    // there is no cell left to give back.
    if (iconCell >= 0 && s_icons) FrameImageListFreeCell(s_icons, uint32_t(iconCell));
}

// Builds one model from the digits and an optional icon, adds a label as a child frame in mode 2,
// and widens modelSize with each addition, since Start places and spreads by it.
void AtModelNumber::Create(uintptr_t record) {
    const auto* rec = reinterpret_cast<const AtNumberRecord*>(record);
    ASSERT_AT(rec, "AtModelNumber", 436);
    offset.y = kNumberStart;
    agent = uint32_t(rec->agent);
    icon = uint32_t(rec->icon);
    iconMode = uint32_t(rec->iconMode);
    kind = int32_t(rec->kind);
    source = uint32_t(rec->source);
    value = int32_t(rec->number);
    curveSet = value <= 0 ? 1 : 0;
    elapsed = 0;
    ASSERT_AT(iconCell == -1, "AtModelNumber", 387);
    // The glyphs: half-overlapping 32 x 32 quads, the sign first.
    uint32_t cells[6];
    const uint32_t c = AtModelNumberGlyphs(value, cells);
    modelSize = {16.0f * float(c), 52};
    const float x0 = -8.0f * float(c);
    float quads[6][8];
    for (uint32_t i = 0; i < c; ++i) {
        // The texture is a 4 x 4 grid: cell 10 is column 2, row 2, so u = v = 0.5. With four
        // glyphs x0 is -32 and the quads begin at -32, -16, 0 and 16.
        const float u = float(cells[i] % 4) * 0.25f, v = float(cells[i] / 4) * 0.25f;
        const float x = x0 + 16.0f * float(i);
        const float q[8] = {x, 0, x + 32, 32, u, v, u + 0.25f, v + 0.25f};
        std::copy(q, q + 8, quads[i]);
    }
    // A source that is no longer valid counts as not hostile; a valid one counts as hostile for
    // every relation except friendly.
    const bool hostile = AvIsAgentValid(source) && AvCharGetRelation(source) != kRelationFriendly;
    HGrGeoset geosets[2] = {};
    Handle    materials[2] = {s_digits[AtModelNumberMaterialIndex(kind, value, hostile)], nullptr};
    uint32_t  parts = 0;
    if (materials[0]) geosets[parts++] = QuadGeoset(quads, c);
    // The skill's icon as a second part, 10 units right of the digits.
    if (iconMode == 1 && icon && s_icons && parts == 1) {
        iconCell = int32_t(FrameImageListAllocCell(s_icons));
        UiIconDrawSkill(s_icons, uint32_t(iconCell), icon, 0);
        FrameCellCoords at{};
        materials[1] = FrameImageListGetCell(s_icons, uint32_t(iconCell), &at);
        if (materials[1]) {
            const float x = x0 + modelSize.width + 10;
            const float q[1][8] = {{x, 0, x + 32, 32, at.origin.x, at.origin.y, at.origin.x + at.extent.x,
                                    at.origin.y + at.extent.y}};
            geosets[parts++] = QuadGeoset(q, 1);
            // The gap of 10 plus the icon's 32. With four glyphs the icon spans 42 to 74.
            modelSize.width += 42;
        }
    }
    if (parts) model = PartsModel(parts, geosets, materials);
    // The cell's material handle is closed here after the model is built, whereas materials[0] is
    // borrowed from s_digits and must stay open.
    if (materials[1]) HandleClose(materials[1]);
    if (iconMode == 2 && icon) {
        const uint32_t labelColour = hostile ? kYellow : kLightRed;
        const FrameId label = MakeText(frame, kLabelStyle, labelColour, rec->label, uint32_t(rec->labelStyle));
        const FrameSize m = FrameMeasure(label, {0, 0});
        // Centres the label on the model's width: a label of 100 under a model of 64 starts at x =
        // -18.
        FrameSetRect(label, {-(m.width - modelSize.width) / 2, -20}, m);
        modelSize.width = std::fmax(modelSize.width, m.width);
        modelSize.height += m.height;
    }
    Start(this);
}

// Only stores the record and asks for decoding. The fields are set first because OnText lays the
// text out with them; until it runs, the float has no model, gets no updates through Start and is
// not in the list.
void AtModelText::Create(uintptr_t record) {
    const auto* rec = reinterpret_cast<const AtModelTextRecord*>(record);
    ASSERT_AT(rec, "AtModelText", 140);
    agent = uint32_t(rec->agent);
    kind = int32_t(rec->kind);
    textColour = uint32_t(rec->colour);
    textStyle = uint32_t(rec->style);
    source = uint32_t(rec->source);
    value = 0;
    curveSet = 2;
    elapsed = 0;
    FrameSetTextStyle(frame, textStyle);
    if (rec->text) FrameDecodeText(frame, rec->text, 0);
}

void AtModelText::OnText(const char16_t* decoded) {
    // Once a model exists further decoded texts are ignored, so the model is not replaced and
    // Start runs once.
    if (!decoded || model) return;
    uint32_t n = 0;
    while (decoded[n]) ++n;
    // The index in the array where this text begins; the copy includes the terminating zero.
    mark = int32_t(text.count);
    std::copy(decoded, decoded + n + 1, ArrayAppend(&text, n + 1));
    const FrameRect room{0, 0, float(n) * 32, 32};
    const FrameSize m = FrameMeasureText(frame, decoded, n, room, 0, -1, 0, nullptr);
    modelSize = m;
    FrameModelList models{4};
    FrameLayoutText(frame, decoded, n, room, 0, -1, 0, textColour, nullptr, &models);
    ASSERT_AT(models.count >= 1, "AtModelText", 210);
    model = models.data[0];
    // The first model is kept and closed by the destructor; the rest are closed here, as nothing
    // else holds on to them.
    for (uint32_t i = 1; i < models.count; ++i) HandleClose(models.data[i]);
    Start(this);
}

// ---------------------------------------------------------------- resources
void AtModelNumberInit() {
    if (s_digits[0]) return;
    for (uint32_t i = 0; i < 5; ++i) s_digits[i] = DigitMaterial(AT_DIGIT_FILES[i]);
    if (!s_icons) s_icons = UiIconCreateImageList(1, 0);
}

// The pointers are set to null so that a later AtModelNumberInit builds anew and numbers destroyed
// afterwards skip their cell.
void AtModelNumberShutdown() {
    if (s_icons) HandleClose(s_icons);
    s_icons = nullptr;
    for (Handle& m : s_digits) {
        if (m) HandleClose(m);
        m = nullptr;
    }
}

// Each of the three sets comes to 1.25 s, the last opacity key. The result stays valid over a
// shutdown, so the flag is not reset.
void AtModelInit() {
    if (s_curvesBuilt) return;
    for (AtCurveSet& set : s_sets)
        set.duration = std::max({LastTime(set.size), LastTime(set.opacity), LastTime(set.height)});
    s_curvesBuilt = true;
}

// ---------------------------------------------------------------- procedures
namespace {
template <class T>
uint32_t Build(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    // The object is attached before Create runs, because Create already adds children to the frame
    // or sets its text style.
    AtBaseMake<T>(rec->frame)->Create(w);
    return FrameCallNext(rec, w, l);
}

// The cast relies on frames with these procedures carrying an AtFloat or a class derived from it.
// Null is returned while no object is attached, as on the create message.
AtFloat* Float(FrameMsgRecord* rec) { return rec->frame ? static_cast<AtFloat*>(AtBaseFromFrame(rec->frame)) : nullptr; }
}  // namespace

uint32_t AtFloatFrameProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    AtFloat* o = Float(rec);
    switch (rec->msg) {
        case FRAME_MSG_CREATE:
            return Build<AtFloat>(rec, w, l);
        case FRAME_MSG_DESTROY:
            // Deletes the object through its virtual destructor, which also takes it off the float
            // list; o must not be used after this.
            AtBaseRelease(rec->frame);
            return FrameCallNext(rec, w, l);
        case FRAME_MSG_SIZE_QUERY:
            if (o && w) {
                const auto* q = reinterpret_cast<const FrameSizeQuery*>(w);
                AtBaseAnswerSize(w, o->Measure({q->availWidth, q->availHeight}));
            }
            return 0;
        case FRAME_MSG_FRAME_UPDATE:
            // Tick may destroy the frame and with it o, so nothing touches o afterwards.
            if (o && w) o->Tick(reinterpret_cast<const FrameUpdateRecord*>(w)->smoothedSeconds);
            return 0;
        default:
            return AtBaseProc(rec, w, l);
    }
}

uint32_t AtModelProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_PAINT) {
        auto* o = static_cast<AtModelFloat*>(Float(rec));
        if (o && o->model) {
            HandleRecord* m = o->model;
            FrameAddModels(rec->frame, 1, &m, 0);
        }
        return 0;
    }
    return AtFloatFrameProc(rec, w, l);
}

uint32_t AtModelNumberFrameProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    // Handled here, because the create case further down the chain would build a plain AtFloat.
    if (rec->msg == FRAME_MSG_CREATE) return Build<AtModelNumber>(rec, w, l);
    return AtModelProc(rec, w, l);
}

uint32_t AtModelTextFrameProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_CREATE) return Build<AtModelText>(rec, w, l);
    if (rec->msg == FRAME_MSG_TEXT_DECODED) {
        auto* o = static_cast<AtModelText*>(Float(rec));
        const auto* d = reinterpret_cast<const FrameDecodedTextRecord*>(w);
        if (o && d) o->OnText(d->text);
        return 0;
    }
    return AtModelProc(rec, w, l);
}
