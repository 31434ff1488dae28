// The image control. Drawing fits the picture into the content rectangle
// by the style's mode and remembers where the whole picture lies, so that
// messages 70 and 71 map points between the frame and the picture.
#include "Engine/Controls/CtlImg.h"

#include <cmath>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrView.h"

namespace {

constexpr uint32_t kLayer = 5;
constexpr uint32_t kLayerMask = 1u << kLayer;

// Notifications of the mouse messages an owner gives back to the control.
constexpr uint32_t kNotifyPress = 7, kNotifyHover = 6, kNotifyDragEnd = 8;

// Per-frame state, created and deleted by CtlImgProc. The texture handle inside image is the
// control's own duplicate.
struct ImgState {
    CtlImgImage                  image{};
    // Where the whole picture lies in frame coordinates, written by Draw. It is empty until the
    // first drawing and may reach beyond the frame when the picture is cropped.
    FrameRect                    picture{0, 0, 0, 0};
    std::vector<CtlImgTransform> transforms;
};

ImgState* StateOf(const FrameMsgRecord* rec) {
    return rec->frame && rec->userData ? reinterpret_cast<ImgState*>(*rec->userData) : nullptr;
}

// The struct copy brings in the caller's texture handle, which the next line replaces with a
// duplicate. The old handle is closed last, so setting the same texture again keeps it open.
void SetImage(ImgState* s, FrameId frame, const CtlImgImage& image) {
    HandleRecord* old = s->image.texture;
    s->image = image;
    s->image.texture = image.texture ? HandleDuplicate(image.texture) : nullptr;
    if (old) HandleClose(old);
    FrameInvalidate(frame);
    FrameInvalidateLayout(frame);
}

// Recomputes the fit at each drawing from the current style and content size, so the stored
// picture rectangle belongs to what was last drawn.
void Draw(ImgState* s, FrameId frame, const FrameContentRecord& c) {
    FrameUpdateLayout(frame);
    const CtlImgFit fit = CtlImgFitPicture(FrameTestStyle(frame, CTL_IMG_FIT_MASK), c.width, c.height, s->image);
    s->picture = fit.picture;
    HandleRecord* model = nullptr;
    // A model is asked for only when there are transforms to put on it; otherwise the pointer
    // stays null and drawing ends here.
    FrameAddImage(frame, fit.quad, s->image.texture, fit.extent, fit.origin, kLayer,
                  s->transforms.empty() ? nullptr : &model);
    if (!model) return;
    for (const CtlImgTransform& t : s->transforms) {
        // Starting from identity for each entry keeps one stage's transform from carrying over
        // into the next.
        GrTransIdentity(GR_STACK_TEXTURE);
        GrTransMultiplyRows(GR_STACK_TEXTURE, t.rows[0], t.rows[1], t.rows[2]);
        GrModelSetTexTransform(model, t.stage);
    }
    HandleClose(model);
}

// Rejects zero, negative, infinite and NaN sizes, each of which would spoil the aspect divisions.
bool Usable(float v) { return std::isfinite(v) && v > 0; }

}  // namespace

// Works out the quad to draw, the part of the texture it shows and where the whole picture would
// lie. The initial value is the stretched case: full frame, full texture part.
CtlImgFit CtlImgFitPicture(uint32_t style, float w, float h, const CtlImgImage& image) {
    CtlImgFit f{{0, 0, w, h}, {image.extent[0], image.extent[1]}, {image.origin[0], image.origin[1]}, {0, 0, w, h}};
    const uint32_t mode = style & CTL_IMG_FIT_MASK;
    // A fitting mode needs both aspects; an empty frame or a picture without
    // a natural size is stretched, which draws nothing or the plain part.
    if (!mode || !Usable(w) || !Usable(h) || !Usable(image.naturalWidth) || !Usable(image.naturalHeight)) return f;
    const float frameAspect = w / h;
    const float pictureAspect = image.naturalWidth / image.naturalHeight;
    if (mode & CTL_IMG_CONTAIN) {
        float qw = w, qh = h;
        // A frame wider than the picture keeps its height and narrows the quad. A square picture
        // in a 200 by 100 frame gets a width of 100 and lies from x 50 to 150.
        if (frameAspect > pictureAspect) qw = w * (pictureAspect / frameAspect);
        else qh = h * (frameAspect / pictureAspect);
        const float x = (w - qw) / 2, y = (h - qh) / 2;
        f.quad = {x, y, x + qw, y + qh};
        f.picture = f.quad;
        return f;
    }
    // fx and fy are the shares of the picture that remain visible, one of them being 1. For a
    // square picture in a 200 by 100 frame they are 1 and 0.5, so the whole picture would measure
    // 200 by 200.
    const float fx = frameAspect > pictureAspect ? 1.0f : frameAspect / pictureAspect;
    const float fy = frameAspect > pictureAspect ? pictureAspect / frameAspect : 1.0f;
    f.extent = {image.extent[0] * fx, image.extent[1] * fy};
    const float pw = w / fx, ph = h / fy;  // the whole picture at the drawn scale
    if (mode & CTL_IMG_COVER_CENTRE) {
        // Half of the hidden share is skipped at the start of each axis. In the example above the
        // origin moves by a quarter of the extent, and the picture reaches from y -50 to 150.
        f.origin = {image.origin[0] + image.extent[0] * (1 - fx) / 2, image.origin[1] + image.extent[1] * (1 - fy) / 2};
        f.picture = {(w - pw) / 2, (h - ph) / 2, (w + pw) / 2, (h + ph) / 2};
    } else {
        // The texture's origin is its top left corner (v grows downwards),
        // so the picture hangs from the content's top left corner and is cut
        // on the right and at the bottom.
        f.picture = {0, h - ph, pw, h};
    }
    return f;
}

// Each message ends here with 0; nothing is passed on to another handler.
uint32_t CtlImgProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    (void)lparam;
    ImgState* s = StateOf(rec);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        ASSERT(*rec->userData == 0);
        s = new ImgState;
        *rec->userData = reinterpret_cast<uintptr_t>(s);
        FrameSetMouseMask(rec->frame, 0, 0xFFFFFFFFu);
        // wparam points to a pointer to the first image, and either may be null for a control that
        // starts empty.
        const auto* const* first = reinterpret_cast<const CtlImgImage* const*>(wparam);
        if (first && *first) SetImage(s, rec->frame, **first);
        return 0;
    }
    case FRAME_MSG_DESTROY:
        if (s) {
            if (s->image.texture) HandleClose(s->image.texture);
            delete s;
            *rec->userData = 0;
        }
        return 0;
    case FRAME_MSG_PAINT: {
        const auto* c = reinterpret_cast<const FrameContentRecord*>(wparam);
        if (s && c && s->image.texture && (c->layers & kLayerMask)) Draw(s, rec->frame, *c);
        return 0;
    }
    case FRAME_MSG_MOUSE_DOWN: FrameNotifyParent(rec->frame, kNotifyPress, wparam, 0); return 0;
    case FRAME_MSG_HOVER: FrameNotifyParent(rec->frame, kNotifyHover, wparam, 0); return 0;
    case FRAME_MSG_DRAG_END: FrameNotifyParent(rec->frame, kNotifyDragEnd, wparam, 0); return 0;
    case FRAME_MSG_SIZE_QUERY: {
        const auto* q = reinterpret_cast<const FrameSizeQuery*>(wparam);
        if (!s || !q) return 0;
        float w = s->image.naturalWidth, h = s->image.naturalHeight;
        // Only shrinks, keeping the aspect. 400 by 200 offered 200 by 50 first becomes 200 by 100,
        // then 100 by 50. The other side is scaled first, while the old value is still there to
        // divide by.
        if (w > q->availWidth && w > 0) h *= q->availWidth / w, w = q->availWidth;
        if (h > q->availHeight && h > 0) w *= q->availHeight / h, h = q->availHeight;
        q->answer[0] = w;
        q->answer[1] = h;
        return 0;
    }
    case CTL_IMG_MSG_TO_FRAME: {
        ASSERT(s && wparam && lparam);
        const auto* p = reinterpret_cast<const FramePoint*>(wparam);
        // Picture points run from 0 to 1 with y downwards, frame points upwards, hence the 1 - y.
        // With a picture from (50, 0) to (150, 100), the point (0.25, 0.25) lands on (75, 75).
        const FrameRect& r = s->picture;
        *reinterpret_cast<FramePoint*>(lparam) = {r.left + (r.right - r.left) * p->x,
                                                  r.bottom + (1 - p->y) * (r.top - r.bottom)};
        return 0;
    }
    case CTL_IMG_MSG_TO_PICTURE: {
        ASSERT(s && wparam && lparam);
        const auto* p = reinterpret_cast<const FramePoint*>(wparam);
        const FrameRect& r = s->picture;
        // Without a drawn area the answer stays (0, 0), which avoids dividing by zero. Points
        // outside the picture are not clamped and give values below 0 or above 1.
        FramePoint out{0, 0};
        if (r.right > r.left && r.top > r.bottom)
            out = {(p->x - r.left) / (r.right - r.left), 1 - (p->y - r.bottom) / (r.top - r.bottom)};
        *reinterpret_cast<FramePoint*>(lparam) = out;
        return 0;
    }
    case CTL_IMG_MSG_SET_IMAGE:
        ASSERT(s && wparam);
        SetImage(s, rec->frame, *reinterpret_cast<const CtlImgImage*>(wparam));
        return 0;
    case CTL_IMG_MSG_TRANSFORMS: {
        ASSERT(s && wparam);
        const auto* list = reinterpret_cast<const CtlImgTransformList*>(wparam);
        ASSERT(list->count == 0 || list->entries != nullptr);
        // Replaces the earlier list with a copy, so the caller's array may go afterwards; a count
        // of 0 removes the transforms. The wanted size does not depend on them, so a repaint is
        // enough.
        s->transforms.assign(list->entries, list->entries + list->count);
        FrameInvalidate(rec->frame);
        return 0;
    }
    default: return 0;
    }
}

// The record lives on the stack for the length of the send. The control duplicates the texture, so
// the caller keeps its own handle and still has to close it.
void CtlImgSetImage(FrameId frame, HandleRecord* texture, FrameSize natural, FramePoint extent, FramePoint origin) {
    const CtlImgImage image{texture, {extent.x, extent.y}, {origin.x, origin.y}, natural.width, natural.height};
    FrameSendMessage(frame, CTL_IMG_MSG_SET_IMAGE, reinterpret_cast<uintptr_t>(&image), 0);
}
