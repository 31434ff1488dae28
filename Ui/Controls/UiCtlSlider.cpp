// The slider look and the heading label (see UiCtlSlider.h).
#include "Ui/Controls/UiCtlSlider.h"

#include "Base/rtl/Assert.h"
#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlSlider.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Ui/Controls/UiCtlArt.h"

namespace {

constexpr float          kTrackThickness = 16.0f;
constexpr float          kThumbSize = 32.0f;
constexpr int32_t        kStageOp = 7;
constexpr FrameImageSize kTrackImage{32, 16};
constexpr FrameImageSize kThumbImage{32, 32};
// Covers the whole of the 32 x 32 thumb image.
constexpr uint32_t       kThumbSource[4] = {0, 0, 32, 32};

// Paints the element the paint record names (its "layer" field) into the
// slider's content layer of that element, handing the model back when the
// record asks for it.
void PaintElement(FrameId frame, FramePaintRecord* p) {
    // The image depends on the frame's visibility at the moment of painting, so a change of
    // visibility needs a repaint to show.
    const UiCtlArtName name(UiCtlSliderArt(p->layer, FrameIsVisible(frame)));
    const FrameRect r{p->left, p->bottom, p->right, p->top};
    const uint32_t layer = CtlSliderElementLayer(p->layer);
    HandleRecord*  model = nullptr;
    // On entry a non-null p->model is only a request for the model. Without it the image calls get
    // a null out pointer and no handle has to be closed here.
    HandleRecord** out = p->model ? &model : nullptr;
    if (p->layer == CTL_SLIDER_ELEM_TRACK) FrameAddBorderImageThirds(frame, r, name, kTrackImage, kStageOp, 0, layer, out);
    else FrameAddImageFile(frame, r, name, kThumbImage, kThumbSource, kStageOp, 0, layer, out);
    // The request value is replaced even when no model came back, so the caller then reads null.
    // Otherwise it reads a handle whose reference is given up just below.
    if (p->model) {
        p->model = model;
        if (model) HandleClose(model);  // the layer holds its own reference
    }
}

}  // namespace

uint32_t UiCtlSliderArt(uint32_t element, bool shown) {
    // Any element other than the track gets thumb art, so callers filter the element first.
    if (element == CTL_SLIDER_ELEM_TRACK) return shown ? UI_ART_SLIDER_TRACK : UI_ART_SLIDER_TRACK_HIDDEN;
    return shown ? UI_ART_SLIDER_THUMB : UI_ART_SLIDER_THUMB_HIDDEN;
}

uint32_t UiCtlSliderProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    // Names the slider as the base, then still passes the query on.
    case FRAME_MSG_CLASS_QUERY: *reinterpret_cast<FrameClassInfo*>(w)->baseProc = CtlSliderProc; break;
    case FRAME_MSG_PAINT_LAYER: {
        auto* p = reinterpret_cast<FramePaintRecord*>(w);
        // Other layers, or a record without a frame, go to the next handler. The track and thumb
        // return 0 without going further, so this skin alone paints them.
        if (!rec->frame || (p->layer != CTL_SLIDER_ELEM_TRACK && p->layer != CTL_SLIDER_ELEM_THUMB)) break;
        PaintElement(rec->frame, p);
        return 0;
    }
    case FRAME_MSG_VISIBILITY:
        // Makes PaintElement run again and pick the other image pair, before the message carries
        // on down the chain.
        if (rec->frame) FrameInvalidate(rec->frame);
        break;
    case CTL_SLIDER_METRICS:
        // The caller owns the metrics structure and must pass its address in l.
        ASSERT(l != 0);
        *reinterpret_cast<CtlSliderMetrics*>(l) = CtlSliderMetrics{kTrackThickness, kThumbSize, kThumbSize};
        return 0;
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

// Both messages handled here also travel on to the next handler; on creation the text style is set
// before that happens.
uint32_t UiCtlHeadingTextProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_CLASS_QUERY) *reinterpret_cast<FrameClassInfo*>(w)->baseProc = CtlTextProc;
    else if (rec->msg == FRAME_MSG_CREATE && rec->frame) FrameSetTextStyle(rec->frame, UI_CTL_HEADING_TEXT_STYLE);
    return FrameCallNext(rec, w, l);
}
