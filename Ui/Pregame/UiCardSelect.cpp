// The card carousel control and its track maths.
#include "Ui/Pregame/UiCardSelect.h"

#include <cmath>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrRender.h"
#include "Engine/Gr/GrView.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Pregame/UiServices.h"

// ---------------------------------------------------------------- track maths

void UiCardPathBuild(UiCardPath* path, uint32_t S, float H, float endDepth, float middleDepth) {
    // The points lie on half an ellipse from x = -H to x = H at y = 0, with the depth bulging by
    // the sine. Two or more slots are required so that there is at least one point.
    ASSERT(path != nullptr && S >= 2);
    const uint32_t N = S - 1;
    ArrayTruncate(&path->points, 0);
    for (uint32_t k = 0; k < N; ++k) {
        // With a single point (two slots) the angle 0/0 is taken as 0.
        const float theta = N > 1 ? 3.14159265f * float(k) / float(N - 1) : 0.0f;
        ArrayAdd(&path->points, Vec3{-H * std::cos(theta), 0.0f,
                                     endDepth + H * (middleDepth - endDepth) * std::sin(theta)});
    }
}

// A Catmull-Rom curve through the points. With six points t = 0.5 gives s = 2.5, so the position
// lies halfway between points 2 and 3, with 1 and 4 as outer neighbours. The tangent is the
// derivative by u, not by t, so callers should use its direction only.
void UiCardPathEval(const UiCardPath& path, float t, Vec3* pos, Vec3* tan) {
    ASSERT(t >= 0.0f && t <= 1.0f);
    ASSERT(path.points.count >= 1 && pos != nullptr && tan != nullptr);
    const uint32_t N = path.points.count;
    const float    s = t * float(N - 1);
    const uint32_t i1 = uint32_t(std::floor(s));
    const uint32_t i2 = uint32_t(std::ceil(s));
    const float    u = s - float(i1);
    // At the ends the missing neighbour is replaced by the end point itself. At t = 0 the points
    // P0, P1 and P2 are then all the same and the tangent is zero, a case Step has to handle.
    const Vec3&    P0 = path.points.data[i1 == 0 ? 0 : i1 - 1];
    const Vec3&    P1 = path.points.data[i1];
    const Vec3&    P2 = path.points.data[i2];
    const Vec3&    P3 = path.points.data[i2 + 1 >= N ? i2 : i2 + 1];
    auto eval = [u](float p0, float p1, float p2, float p3, float* p, float* d) {
        const float c1 = (p2 - p0) * 0.5f;
        const float c2 = p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3;
        const float c3 = (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * 0.5f;
        *p = p1 + u * (c1 + u * (c2 + u * c3));
        *d = c1 + u * (2.0f * c2 + 3.0f * u * c3);
    };
    eval(P0.x, P1.x, P2.x, P3.x, &pos->x, &tan->x);
    eval(P0.y, P1.y, P2.y, P3.y, &pos->y, &tan->y);
    eval(P0.z, P1.z, P2.z, P3.z, &pos->z, &tan->z);
}

float UiCardParam(uint32_t n, uint32_t S, int32_t i, float scroll) {
    ASSERT(S >= 2);
    const float span = float(S - 1);
    // Cards stand 1 / (S - 1) apart and the row is centred on 0.5 when scroll is 0. Three cards on
    // five slots come to 0.25, 0.5 and 0.75. The result may lie outside 0 to 1, which means off
    // the track.
    return 0.5f - (float(n) - 1.0f) / (2.0f * span) + float(i) / span + scroll;
}

float UiCardScrollLimit(uint32_t n, uint32_t S) {
    ASSERT(S >= 2);
    // A negative result means that all cards fit and nothing scrolls: with 7 slots that is up to 5
    // cards. Beyond that the limit is positive, for instance (4.5 - 1.5) / 6 = 0.5 for 10 cards.
    // The sum n + 2 avoids an unsigned subtraction that could wrap.
    if (n + 2 <= S) return -1.0f;
    return ((float(n) - 1.0f) / 2.0f - (float(S) / 2.0f - 2.0f)) / float(S - 1);
}

// ---------------------------------------------------------------- the control

namespace {

constexpr float kDefaultAngle = 1.3089969f;  // 75 degrees
// Together with the eye distance this makes the view exactly visibleWidth wide at depth 0: a width
// of 2 gives twice atan(0.7673), the default 75 degrees.
constexpr float kHalfTan = 0.38366350f;       // tan(37.5 degrees) / 2
constexpr float kEyeDistance = 1.3032253f;    // 1 / tan(37.5 degrees)
constexpr float kPi = 3.14159265f;

void PlaySound(uint32_t id) {
    char16_t name[4];
    FileNameFromId(id, name);
    // The handle is closed at once because nothing here stops or changes the sound later. A null
    // result is passed over.
    if (HSound s = UiSoundPlay(name, 0)) HandleClose(s);
}

// The vector must not be zero. Step replaces a vanishing tangent before it calls this.
Vec3 Normalise(const Vec3& v) {
    const float l2 = v.x * v.x + v.y * v.y + v.z * v.z;
    const float r = MathFastInvSqrtOf(l2);
    return Vec3{v.x * r, v.y * r, v.z * r};
}

// Pushes the projection and view stacks and sets the carousel's camera.
struct CameraScope {
    // A size of zero in either direction falls back to an aspect of 1, so that nothing is divided
    // by zero before the control has been given a rectangle.
    CameraScope(float angle, float width, float height) {
        GrTransPush(GR_STACK_PROJECTION);
        GrTransPush(GR_STACK_VIEW);
        const float aspect = (width == 0.0f || height == 0.0f) ? 1.0f : width / height;
        GrTransIdentity(GR_STACK_PROJECTION);
        GrTransPerspective(GR_STACK_PROJECTION, GR_FOV_HORIZONTAL, angle, 100.0f, aspect);
        GrTransIdentity(GR_STACK_VIEW);
        GrTransLookAt(GR_STACK_VIEW, Vec3{0, 0, -kEyeDistance}, Vec3{0, 0, 0}, Vec3{0, 1, 0});
    }
    ~CameraScope() {
        GrTransPop(GR_STACK_VIEW, 1);
        GrTransPop(GR_STACK_PROJECTION, 1);
    }
    CameraScope(const CameraScope&) = delete;
    CameraScope& operator=(const CameraScope&) = delete;
};

// The control owns its cards and keeps an appearing spring for each at the same index. Mouse and
// key messages change the pointer, the selection and the scroll target; the message before
// rendering runs Step, which moves and places the cards, and OnCache then draws those that Step
// marked as drawn. Parents are told of selection and highlight through notices and may change the
// cards while handling them.
class CUiCardSelect : public CUiFrame {
public:
    ~CUiCardSelect() override { Clear(); }

    static void StyleQuery(FrameClassInfo* info) { *info->style |= FRAME_STYLE_CLIP_CHILDREN; }

    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t l, uint32_t* result);

    void OnCreate(uintptr_t w) override;
    void OnDestroy() override;
    void OnAction(uintptr_t w) override;
    void OnMouseDown(uintptr_t w) override;
    void OnMouseMove(uintptr_t w) override;
    void OnCache(uintptr_t w) override;
    void OnRect(uintptr_t w) override;
    void OnText(uintptr_t w) override;
    void OnFontChanged(uintptr_t w) override;
    void OnMessage67(uintptr_t w) override;

private:
    uint32_t Count() const { return cards.count; }
    float    Param(int32_t i) const { return UiCardParam(Count(), params.slotCount, i, scroll.current); }
    void     Geometry(float aspect, bool sized);
    void     Ray(Vec3* origin, Vec3* dir) const;
    void     Select(uint32_t index, uint32_t doubleClick);
    void     ScrollIntoView();
    void     Step(float dt);
    void     Clear();
    void     LayOut(uint32_t i) { cards[i]->LayOutCaption(frame, pixelWidth, pixelHeight); }

    // The card rectangle given to new cards: 0.875 of `outer`, which has the full card size from
    // the parameters.
    float                inner[4] = {};
    float                outer[4] = {};
    Array<CUiCard*>      cards{64};
    float                width = 0, height = 0;
    // Parallel to `cards`: both are added to and emptied together.
    Array<UiSpring>      appear{16};
    float                viewAngle = kDefaultAngle;
    // In the control's normalised coordinates, -1 to 1 across; Step scrolls when x is beyond 0.75
    // on either side.
    float                pointerX = 0, pointerY = 0;
    UiCardSelectParams   params{};
    Array<HGrModel>      drawList{64};
    // -1 for none. The value can outlive the cards it referred to, so code that uses it as an
    // index compares it with Count() first.
    int32_t              selected = -1;
    UiSpring             scroll{0.5f, 0, 0, 0};
    UiCardPath           path;
    // 0 before the first step, 1 after it, 2 from the second on. The appearing clock stands still
    // during these two steps, so a long first frame does not use up the animation.
    uint32_t             warmUp = 0;
    float                pixelWidth = 0, pixelHeight = 0;
    Vec3                 textScale{1, 1, 1};
    float                elapsed = 0;
    float                visibleWidth = 2;
    // These pointers are compared and not followed, so they may refer to cards that have since
    // been deleted.
    std::vector<const CUiCard*> drawnCards;  // the cards drawn, then the selected one
};

void CUiCardSelect::OnCreate(uintptr_t w) {
    const auto* p = reinterpret_cast<const UiCardSelectParams*>(w);
    ASSERT(p != nullptr);
    ASSERT(p->slotCount >= 2);
    params = *p;
    FrameRegisterBroadcast(frame, FRAME_MSG_FONT_SET);
    FrameRegisterBroadcast(frame, FRAME_MSG_BEFORE_RENDER);
    // Its cards' models count their own changes, and Step notes a change of
    // the cards drawn: a still carousel is not drawn again.
    FrameSetStillNotice(frame, true);
    for (uint32_t key : {28u, 29u, 30u, 31u}) FrameBindKey(frame, key, FRAME_BIND_ANY_MODIFIERS);
    // Sets the card rectangle and the track now, because cards may be added before the control
    // gets its size. Pixel sizes have to wait for OnRect.
    Geometry(1.0f, false);
}

void CUiCardSelect::OnDestroy() {
    FrameUnregisterBroadcast(frame, FRAME_MSG_FONT_SET);
    FrameUnregisterBroadcast(frame, FRAME_MSG_BEFORE_RENDER);
    Clear();
}

// Leaves the selected index and the scroll position as they are, so a list that is filled again
// carries on from them.
void CUiCardSelect::Clear() {
    for (uint32_t i = 0; i < cards.count; ++i) delete cards[i];
    ArrayTruncate(&cards, 0);
    ArrayTruncate(&appear, 0);
}

void CUiCardSelect::Geometry(float aspect, bool sized) {
    const float w = params.cardWidth, h = params.cardHeight;
    outer[0] = -w / 2, outer[1] = -h / 2, outer[2] = w / 2, outer[3] = h / 2;
    for (int k = 0; k < 4; ++k) inner[k] = 0.875f * outer[k];
    // At a width of 2 the visible height is 2 / aspect, which must exceed the card's height by a
    // fifth. With a height of 1 an aspect of 1 passes; an aspect of 2 shows only 1.0, so the view
    // is widened to 2.4 to give a height of 1.2.
    if (2.0f / aspect > 1.2f * h) {
        visibleWidth = 2.0f;
        viewAngle = kDefaultAngle;
    } else {
        visibleWidth = aspect * 1.2f * h;
        viewAngle = 2.0f * std::atan(visibleWidth * kHalfTan);
    }
    // Half a card is added at either end of the visible width, so that cards enter and leave the
    // track at the rim of the view.
    UiCardPathBuild(&path, params.slotCount, (w + visibleWidth) / 2, params.endDepth, params.middleDepth);
    if (!sized) return;
    // The card's size in pixels at the track's middle depth.
    Vec4 c[3] = {{inner[0], inner[1], params.middleDepth, 1},
                 {inner[2], inner[1], params.middleDepth, 1},
                 {inner[0], inner[3], params.middleDepth, 1}};
    {
        CameraScope camera(viewAngle, width, height);
        GrTransPush(GR_STACK_MODEL);
        GrTransIdentity(GR_STACK_MODEL);
        // Three corners are enough: the first and second give the width, the first and third the
        // height. After the division by w the coordinates run from -1 to 1, hence the factor of
        // half the control's size below.
        GrTransTransformVec4s(3, c);
        GrTransPop(GR_STACK_MODEL, 1);
    }
    for (Vec4& v : c)
        if (v.w != 0.0f) v.x /= v.w, v.y /= v.w;
    // A divisor above 1 lays the text out for a smaller card and textScale enlarges it again, so
    // the caption looks bigger. Zero counts as 1.
    const float divisor = params.textDivisor != 0.0f ? params.textDivisor : 1.0f;
    pixelWidth = (c[1].x - c[0].x) * width / 2.0f / divisor;
    pixelHeight = (c[2].y - c[0].y) * height / 2.0f / divisor;
    // Card units per layout pixel: an inner width of 0.7 over 140 pixels gives 0.005. Place
    // applies this to the glyph models.
    textScale = Vec3{pixelWidth != 0.0f ? (inner[2] - inner[0]) / pixelWidth : 1.0f,
                     pixelHeight != 0.0f ? (inner[3] - inner[1]) / pixelHeight : 1.0f, 1.0f};
    // Existing glyphs were made for the old pixel size, so captions already decoded are laid out
    // again.
    for (uint32_t i = 0; i < Count(); ++i)
        if (cards[i]->Decoded()) LayOut(i);
}

void CUiCardSelect::OnRect(uintptr_t w) {
    const auto* r = reinterpret_cast<const FrameClientInfo*>(w);
    width = r->width;
    height = r->height;
    Geometry(height != 0.0f ? width / height : 1.0f, true);
}

// Must use the same camera as the drawing, or the ray would miss what is under the pointer.
void CUiCardSelect::Ray(Vec3* origin, Vec3* dir) const {
    CameraScope camera(viewAngle, width, height);
    GrTransUnprojectPoint(origin, false, pointerX, pointerY);
    GrTransUnprojectDir(dir, pointerX, pointerY);
}

// Takes the new index before telling the parent, so a parent that asks for the selection while
// handling the notice gets the new one.
void CUiCardSelect::Select(uint32_t index, uint32_t doubleClick) {
    PlaySound(UI_CARD_SOUND_SELECT);
    selected = int32_t(index);
    UiCardNotifyRecord n{doubleClick, index};
    FrameNotifyParent(frame, UI_CARD_NOTIFY_SELECT, reinterpret_cast<uintptr_t>(&n), 0);
    // The flag goes out as the double-click bit and the parent can write to it. If it is not zero
    // on return, the selected flags and the scroll position stay as they were, although `selected`
    // already holds the new index.
    if (n.flag != 0) return;
    for (uint32_t i = 0; i < Count(); ++i) cards[i]->flags &= ~UI_CARD_SELECTED;
    // The parent may have changed the cards meanwhile.
    if (selected >= 0 && uint32_t(selected) < Count()) cards[uint32_t(selected)]->flags |= UI_CARD_SELECTED;
    ScrollIntoView();
}

void CUiCardSelect::ScrollIntoView() {
    if (selected < 0) return;
    int32_t first = -1;
    for (uint32_t i = 0; i < Count(); ++i) {
        const float t = Param(int32_t(i));
        if (t >= 0.0f && t <= 1.0f) {
            first = int32_t(i);
            break;
        }
    }
    const float t = Param(selected);
    int32_t     aim;
    // The selected card moves to the place where card `aim` is now. With 10 cards, 7 slots and
    // scroll 0, cards 2 to 7 are on the track; choosing card 7 at 0.917 gives aim 6 at 0.75, so
    // the row moves one slot to the left. A card between 0.1 and 0.9 causes no scrolling.
    if (t > 0.9f) aim = first + int32_t(params.slotCount) - 3;
    else if (t < 0.1f) aim = first + 1;
    else return;
    scroll.target = scroll.current - (t - Param(aim));
}

// One frame of motion. The order matters: scrolling is settled and clamped before the cards are
// placed, and a card is placed before it is tested against the ray.
void CUiCardSelect::Step(float dt) {
    const uint32_t n = Count();
    // 1. Warm-up.
    if (warmUp == 0) warmUp = 1;
    else if (warmUp == 1) warmUp = 2;
    else elapsed += dt;
    // 2. Appearing, one card after another over half a second (a single
    // card starts at once).
    for (uint32_t i = 0; i < n; ++i) {
        // Five cards start after 0, 0.125, 0.25, 0.375 and 0.5 seconds.
        const float delay = n > 1 ? 0.5f * float(i) / float(n - 1) : 0.0f;
        if (!(elapsed - delay > 0.0f)) continue;
        UiSpringStep(&appear[i], dt);
        // The flag makes the sound play once per card; a restart clears it.
        if (!(cards[i]->flags & UI_CARD_APPEARED)) {
            cards[i]->flags |= UI_CARD_APPEARED;
            PlaySound(UI_CARD_SOUND_APPEAR);
        }
    }
    // 3. The pick ray.
    Vec3 origin, dir;
    Ray(&origin, &dir);
    // 4, 5. Scrolling, and at the edges while the spring has settled.
    UiSpringStep(&scroll, dt);
    const bool over = FrameIsMouseOver(frame);
    const float S = float(params.slotCount);
    // Waits for the spring so that edge scrolling does not fight a scroll that a selection has
    // started.
    if (over && std::fabs(scroll.current - scroll.target) < 0.001f) {
        if (pointerX < -0.75f) {
            // m goes from 0 at the threshold to 1 at the rim, and its square makes the start
            // gentle: at x = -0.875 the speed is a quarter of the full 8 / S per second. Current
            // and target move together, which keeps the spring at rest.
            const float m = (-pointerX - 0.75f) * 4.0f;
            scroll.current = scroll.target = scroll.current + m * m * (8.0f / S) * dt;
        } else if (pointerX > 0.75f) {
            const float m = (pointerX - 0.75f) * 4.0f;
            scroll.current = scroll.target = scroll.current - m * m * (8.0f / S) * dt;
        }
    }
    // 6. Clamp.
    const float L = UiCardScrollLimit(n, params.slotCount);
    // The target is set along with the current value, so that the spring does not pull the row
    // past the limit again in the next frame.
    if (L < 0.0f) {
        scroll.current = scroll.target = 0.0f;
    } else if (scroll.current > L) {
        scroll.current = scroll.target = L;
    } else if (scroll.current < -L) {
        scroll.current = scroll.target = -L;
    }
    // 7, 8. Placement and highlight.
    for (uint32_t i = 0; i < n; ++i) {
        CUiCard*    card = cards[i];
        const float t = Param(int32_t(i));
        // UiCardPathEval accepts 0 to 1 and nothing else, so cards off the track must be left out
        // here. Their springs and transforms stand still until they return.
        if (!(t >= 0.0f && t <= 1.0f)) {
            card->flags &= ~UI_CARD_DRAWN;
            continue;
        }
        const float a = appear[i].current;
        if (a > 0.0f) card->flags |= UI_CARD_DRAWN;
        else card->flags &= ~UI_CARD_DRAWN;
        card->Step(dt, int32_t(i) == selected);
        Vec3 p, T;
        UiCardPathEval(path, t, &p, &T);
        // At t = 0 the tangent is zero and has no direction; the card then faces straight ahead.
        T = (T.x * T.x + T.y * T.y + T.z * T.z) < 1e-8f ? Vec3{1, 0, 0} : Normalise(T);
        // The track is level, so turning T by 90 degrees about the vertical gives the card's depth
        // axis, and Y completes the set. For T = (1, 0, 0) the result is Z = (0, 0, 1) and Y = (0,
        // 1, 0), an unturned card.
        const Vec3 Z = Normalise(Vec3{-T.z, 0, T.x});
        const Vec3 Y{Z.y * T.z - Z.z * T.y, Z.z * T.x - Z.x * T.z, Z.x * T.y - Z.y * T.x};
        // The matrix has T, Y, Z and the position as its columns, so the card's x runs along the
        // track and its origin lands on p.
        const float r0[4] = {T.x, Y.x, Z.x, p.x}, r1[4] = {T.y, Y.y, Z.y, p.y}, r2[4] = {T.z, Y.z, Z.z, p.z};
        GrTransPush(GR_STACK_MODEL);
        GrTransIdentity(GR_STACK_MODEL);
        GrTransMultiplyRows(GR_STACK_MODEL, r0, r1, r2);
        // A new card lies edge-on at a = 0 with -90 degrees and has swung upright at a = 1.
        GrTransRotate(GR_STACK_MODEL, Vec3{1, 0, 0}, a * kPi / 2 - kPi / 2);
        card->Place(textScale);
        GrTransPop(GR_STACK_MODEL, 1);

        // The selected card counts as highlighted wherever the pointer is, which saves the ray
        // test for it.
        bool lit = int32_t(i) == selected;
        if (!lit && over) {
            CameraScope camera(viewAngle, width, height);
            lit = card->HitTest(origin, dir);
        }
        const bool was = (card->flags & UI_CARD_HIGHLIGHTED) != 0;
        // The parent hears of changes only, not of a state that lasts from frame to frame.
        if (lit == was) continue;
        card->flags ^= UI_CARD_HIGHLIGHTED;
        UiCardNotifyRecord note{lit ? 1u : 0u, i};
        FrameNotifyParent(frame, UI_CARD_NOTIFY_HIGHLIGHT, reinterpret_cast<uintptr_t>(&note), 0);
        // Silent in the first step after creation or a restart, when the highlight is being set up
        // rather than changed by the user.
        if (warmUp != 1) PlaySound(UI_CARD_SOUND_HIGHLIGHT);
        // `n` and the loop's view of the array are out of date then. The remaining cards are
        // placed in the next frame.
        if (Count() != n) return;  // the parent changed the cards
    }
}

void CUiCardSelect::OnMessage67(uintptr_t w) {
    const auto* r = reinterpret_cast<const FrameRenderRecord*>(w);
    // The cards' motion (the selected card's running border light, their
    // springs) shows only inside the carousel.
    const uint64_t before = GrPictureChangeCount();
    Step(r ? r->frameTime : 0.0f);
    if (GrPictureChangeCount() != before && FrameIsValid(frame)) FrameNoteChangeIn(frame, before);
    // The models count their own changes; which of them are drawn is the
    // carousel's: a card coming onto the track or leaving it, or another
    // selected, changes the picture.
    std::vector<const CUiCard*> shown;
    for (uint32_t i = 0; i < Count(); ++i)
        if (cards[i]->flags & UI_CARD_DRAWN) shown.push_back(cards[i]);
    // The selection is stored as an extra last entry, null for none, so choosing another card
    // changes the vector even when the same cards are shown.
    shown.push_back(selected >= 0 && uint32_t(selected) < Count() ? cards[uint32_t(selected)] : nullptr);
    if (shown != drawnCards) FrameNoteChange();
    drawnCards = std::move(shown);
}

// Just notes the position. The highlight is worked out once per frame in Step, which also catches
// cards that move under a resting pointer.
void CUiCardSelect::OnMouseMove(uintptr_t w) {
    const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
    pointerX = m->x;
    pointerY = m->y;
}

void CUiCardSelect::OnMouseDown(uintptr_t w) {
    const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
    // The press carries the pointer's position too (in the control's
    // normalised coordinates, as moves do).
    pointerX = m->x;
    pointerY = m->y;
    Vec3 origin, dir;
    Ray(&origin, &dir);
    // Ray has already dropped its own camera, and HitTest needs one on the stacks.
    CameraScope camera(viewAngle, width, height);
    for (uint32_t i = 0; i < Count(); ++i) {
        const float t = Param(int32_t(i));
        // Cards are tried by index and the first hit ends the search. The return after it also
        // matters because the parent may have changed the cards while handling the notice.
        if (!(t >= 0.0f && t <= 1.0f) || !cards[i]->HitTest(origin, dir)) continue;
        if (cards[i]->flags & UI_CARD_ENABLED) Select(i, m->doubleClick & 1);
        else FrameNotifyParent(frame, UI_CARD_NOTIFY_DISABLED, i, 0);
        return;
    }
}

void CUiCardSelect::OnAction(uintptr_t w) {
    const auto* k = reinterpret_cast<const FrameKeyRecord*>(w);
    const uint32_t n = Count();
    if (n == 0 || k->code < 28 || k->code > 31) return;
    const bool forward = k->code == 30 || k->code == 31;
    int32_t    i = selected;
    // With no usable selection the start lies just outside the row, so the first move lands on an
    // end: with five cards, 5 gives (5 - 1 + 5) % 5 = 4 going back, and -1 gives 0 going forward.
    if (i < 0 || uint32_t(i) >= n) i = forward ? -1 : int32_t(n);
    // At most one full round, passing over disabled cards and coming last to the card it started
    // from. When none is enabled nothing happens.
    for (uint32_t tries = 0; tries < n; ++tries) {
        i = forward ? (i + 1) % int32_t(n) : (i - 1 + int32_t(n)) % int32_t(n);
        if (cards[uint32_t(i)]->flags & UI_CARD_ENABLED) {
            Select(uint32_t(i), 0);
            return;
        }
    }
}

// Models got their transforms in Step; here they receive the view, which has to be set under the
// carousel's camera before they are rendered. The clear runs even when there is nothing to draw.
void CUiCardSelect::OnCache(uintptr_t) {
    ArrayTruncate(&drawList, 0);
    for (uint32_t i = 0; i < Count(); ++i)
        if (cards[i]->flags & UI_CARD_DRAWN) cards[i]->AddToDrawList(&drawList, int32_t(i) == selected);
    CameraScope camera(viewAngle, width, height);
    if (drawList.count) GrModelSetViewMulti(drawList.count, drawList.data);
    GrDeviceClear(nullptr, 2, 0);
    if (drawList.count) GrDeviceRender(nullptr, drawList.count, drawList.data, 0);
}

void CUiCardSelect::OnText(uintptr_t w) {
    FrameNoteChange();
    const auto* t = reinterpret_cast<const FrameDecodedTextRecord*>(w);
    // The cookie is the card index passed to FrameDecodeText. An answer for an index that no
    // longer exists is dropped.
    if (t->cookie >= Count() || !t->text) return;
    cards[t->cookie]->AddDecodedCaption(t->text);
    LayOut(t->cookie);
}

void CUiCardSelect::OnFontChanged(uintptr_t) {
    FrameNoteChange();
    for (uint32_t i = 0; i < Count(); ++i) {
        CUiCard* card = cards[i];
        card->DropDecodedCaption();
        // The answer arrives through OnText, which lays the caption out in the new font. Cards
        // without a caption have nothing to decode.
        if (card->Encoded()[0]) FrameDecodeText(frame, reinterpret_cast<const uint16_t*>(card->Encoded()), i);
    }
}

// Handles the carousel's own messages and returns false for others. The range test below relies on
// the message numbers lying together from UI_CARD_MSG_ADD to UI_CARD_MSG_SET_CAPTION.
bool CUiCardSelect::Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t l, uint32_t* result) {
    *result = 0;
    // Every order but the two questions may change the cards drawn.
    if (rec->msg >= UI_CARD_MSG_ADD && rec->msg <= UI_CARD_MSG_SET_CAPTION && rec->msg != UI_CARD_MSG_GET_SELECTED &&
        rec->msg != UI_CARD_MSG_ON_TRACK)
        FrameNoteChange();
    switch (rec->msg) {
    case UI_CARD_MSG_ADD: {
        const auto* a = reinterpret_cast<const UiCardAddRecord*>(w);
        ASSERT(a != nullptr);
        const float tex[4] = {a->uMin, a->vMin, a->uMax, a->vMax};
        auto* card = new CUiCard(inner, a->picture, tex);
        if (a->enabled) card->flags |= UI_CARD_ENABLED;
        // The card and its spring must be added as a pair, since Step uses one index for both.
        ArrayAdd(&cards, card);
        ArrayAdd(&appear, UiSpring{0.2f, 0.0f, 1.0f, 0.0f});
        return true;
    }
    case UI_CARD_MSG_CLEAR: Clear(); return true;
    case UI_CARD_MSG_DISABLE: {
        ASSERT(w < Count());
        const uint32_t i = uint32_t(w);
        cards[i]->flags &= ~UI_CARD_ENABLED;
        // Renews the glyphs in the disabled colour; enabling a card does the same for the other
        // colour.
        LayOut(i);
        if (selected == int32_t(i)) {
            // Looks for the next enabled card and wraps round: with four cards and card 2 disabled
            // the order is 3, 0, 1. If there is none, the selection stays where it is.
            for (uint32_t k = 1; k < Count(); ++k) {
                const uint32_t j = (i + k) % Count();
                if (cards[j]->flags & UI_CARD_ENABLED) {
                    Select(j, 0);
                    break;
                }
            }
        }
        return true;
    }
    case UI_CARD_MSG_ENABLE:
        ASSERT(w < Count());
        cards[w]->flags |= UI_CARD_ENABLED;
        LayOut(uint32_t(w));
        return true;
    case UI_CARD_MSG_GET_SELECTED:
        ASSERT(l != 0);
        *reinterpret_cast<int32_t*>(l) = selected;
        return true;
    case UI_CARD_MSG_ON_TRACK: {
        ASSERT(l != 0);
        const float t = Param(int32_t(w));
        *reinterpret_cast<uint32_t*>(l) = (t >= 0.0f && t <= 1.0f) ? 1 : 0;
        return true;
    }
    case UI_CARD_MSG_RESTART:
        ASSERT(cards.count == appear.count);
        // Starts the appearing sequence again from the warm-up. Clearing the appeared flags lets
        // the sounds play once more; selection and scroll position are kept.
        warmUp = 0;
        elapsed = 0;
        for (uint32_t i = 0; i < Count(); ++i) {
            appear[i].current = 0;
            appear[i].target = 1.0f;
            cards[i]->flags &= ~UI_CARD_APPEARED;
        }
        return true;
    case UI_CARD_MSG_SELECT:
        // The parent's own choice: it is neither reported back nor accompanied by a sound.
        selected = int32_t(w);
        ScrollIntoView();
        return true;
    case UI_CARD_MSG_SET_PICTURE: {
        const auto* p = reinterpret_cast<const UiCardPictureRecord*>(w);
        ASSERT(p != nullptr && p->index < Count());
        cards[p->index]->SetPicture(p->material);
        return true;
    }
    case UI_CARD_MSG_SET_CAPTION: {
        const auto* c = reinterpret_cast<const UiCardCaptionRecord*>(w);
        ASSERT(c != nullptr && c->index < Count() && c->text != nullptr);
        cards[c->index]->SetCaption(c->text, (c->flags & 1) != 0);
        // Asks for the decoded text with the card index as cookie; OnText stores it and makes the
        // glyphs. Until then the card shows its previous ones.
        FrameDecodeText(frame, c->text, c->index);
        return true;
    }
    default: return false;
    }
}

}  // namespace

uint32_t UiCardSelectProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    return UiCtlInstance<CUiCardSelect>::Proc(rec, w, l);
}
