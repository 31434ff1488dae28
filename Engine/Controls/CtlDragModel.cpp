// The drag model frame (see CtlDragModel.h).
#include "Engine/Controls/CtlDragModel.h"

#include "Base/rtl/Assert.h"
#include "Base/rtl/Handle.h"

namespace {

struct DragModel {
    HandleRef model;  // a duplicate of the shown model, or none
};

// Null when there is no slot, before creation has filled it, and after destruction has zeroed it.
DragModel* Data(const FrameMsgRecord* rec) {
    return rec->userData ? reinterpret_cast<DragModel*>(*rec->userData) : nullptr;
}

// The old duplicate is released before its reference is overwritten. With a null handle the frame
// ends up holding no model. The repaint is needed because the model is only handed over while
// painting.
void SetModel(FrameId frame, DragModel* d, Handle model) {
    ASSERT(d != nullptr);
    HandleRefRelease(&d->model);
    d->model.handle = model ? HandleDuplicate(model) : nullptr;
    FrameInvalidate(frame);
}

}  // namespace

uint32_t CtlDragModelProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_PAINT: {
        const DragModel* d = Data(rec);
        const auto* c = reinterpret_cast<const FrameContentRecord*>(w);
        // Bit 5 is 0x20, so the model is added only when the paint request includes layer 5,
        // although it goes to layer 4.
        if (d && d->model.handle && c && (c->layers & 0x20)) {
            HandleRecord* const models[1] = {d->model.handle};
            FrameAddModels(frame, 1, models, CTL_DRAG_MODEL_LAYER);
        }
        return 0;
    }
    case FRAME_MSG_CREATE: {
        ASSERT(rec->userData && *rec->userData == 0);
        auto* d = new DragModel{};
        *rec->userData = reinterpret_cast<uintptr_t>(d);
        FrameSetMouseMask(frame, 0, 0xFFFFFFFFu);
        const auto* first = reinterpret_cast<const Handle*>(w);
        if (first && *first) SetModel(frame, d, *first);
        return 0;
    }
    case FRAME_MSG_DESTROY: {
        DragModel* d = Data(rec);
        if (!d) return 0;
        // The duplicate belongs to this object and is released before the memory that holds the
        // reference goes away.
        HandleRefRelease(&d->model);
        delete d;
        *rec->userData = 0;
        return 0;
    }
    case CTL_DRAG_MODEL_SET: {
        // The pointer must be valid, but the handle it points to may be null, which takes the
        // model away.
        ASSERT(w != 0);
        SetModel(frame, Data(rec), *reinterpret_cast<const Handle*>(w));
        return 0;
    }
    default: return 0;  // every other message ends here
    }
}
