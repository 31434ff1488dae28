// The shy text (see UiCtlTextShy.h).
#include "Ui/Controls/UiCtlTextShy.h"

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrContent.h"
#include "Ui/Controls/UiCtlChrome.h"
#include "Ui/Controls/UiCtlInstance.h"

namespace {

// Keeps just the target's child id, not its frame: Over looks the sibling up again at each test,
// so a target that is created later or has gone needs no bookkeeping here.
class CUiCtlTextShy : public CUiFrame {
public:
    static void StyleQuery(FrameClassInfo* info) { *info->baseProc = CtlTextProc; }

    // Hover changes mostly concern other frames, so this one asks for the broadcast; the first
    // branch of Handle depends on it.
    void OnCreate(uintptr_t) override { FrameRegisterBroadcast(frame, FRAME_MSG_HOVER_CHANGED); }

    // Fades only when the answer of Over changes. A pointer moving from one child of the target to
    // another is over it before and after, so nothing restarts.
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t*) {
        if (rec->msg == FRAME_MSG_HOVER_CHANGED && w) {
            const auto* h = reinterpret_cast<const FrameHoverRecord*>(w);
            const bool now = Over(h->current, target_), before = Over(h->previous, target_);
            if (now != before) Fade(now);
        } else if (rec->msg == UI_TEXT_SHY_SET_TARGET && uint32_t(w) != target_) {
            // A new target can put a resting pointer over it, or no longer over it, without a
            // hover change, so the fade is decided here from the frame now under the mouse.
            const FrameId under = FrameGetMouseFrame();
            const bool before = Over(under, target_), now = Over(under, uint32_t(w));
            if (now != before) Fade(now);
            // Stored after the comparison, because `before` has to be judged against the old
            // target.
            target_ = uint32_t(w);
        }
        // False for the two handled messages as well: they are observed here, not claimed.
        return false;
    }

private:
    // Whether `f` is the target sibling or lies below it.
    bool Over(FrameId f, uint32_t target) const {
        if (!f || target == UI_TEXT_SHY_NO_TARGET) return false;
        const FrameId parent = FrameGetParent(frame);
        ASSERT(parent != 0);
        // The id is looked up among the parent's children; an id with no child yields 0, which
        // counts as not over.
        const FrameId t = FrameGetChild(parent, target);
        return t && (t == f || FrameIsAncestorOf(t, f));
    }
    void Fade(bool out) {
        if (out) FrameFade(frame, 1.0f, UI_TEXT_SHY_FAINT, UI_TEXT_SHY_FADE_OUT_SECONDS, 0);
        else FrameFade(frame, UI_TEXT_SHY_FAINT, 1.0f, UI_TEXT_SHY_FADE_IN_SECONDS, 0);
    }

    uint32_t target_ = UI_TEXT_SHY_NO_TARGET;
};

}  // namespace

uint32_t UiCtlTextShyProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CUiCtlTextShy>::Proc(rec, wparam, lparam);
}

// ---------------------------------------------------------------- divider line

namespace {

// Thick is tested first, so it wins when both style bits are set.
uint32_t DividerArt(FrameId frame) {
    if (FrameTestStyle(frame, UI_DIVIDER_STYLE_THICK)) return UI_DIVIDER_ART_THICK;
    if (FrameTestStyle(frame, UI_DIVIDER_STYLE_ALT)) return UI_DIVIDER_ART_ALT;
    return UI_DIVIDER_ART_THIN;
}

// The y axis points up, so bottom is the smaller value.
void DrawDivider(FrameId frame, const FrameContentRecord* c) {
    FrameRect r{c->client[0], c->client[1], c->client[2], c->client[3]};
    ASSERT(r.left <= r.right && r.bottom <= r.top);
    char16_t name[4];
    FileNameFromId(DividerArt(frame), name);
    // A vertical divider is the horizontal one drawn in exchanged
    // coordinates: its model is turned back by the rows that exchange x and
    // y (shifted by half a unit), so the image runs along the line.
    const bool vertical = FrameTestStyle(frame, UI_DIVIDER_STYLE_VERTICAL) != 0;
    // For example, a client area {10, 20, 11, 120} becomes {20, 10, 120, 11}: 100 long and 1 high,
    // like a horizontal line.
    if (vertical) r = {r.bottom, r.left, r.top, r.right};
    HandleRecord* model = nullptr;
    if (FrameTestStyle(frame, UI_DIVIDER_STYLE_THICK)) {
        // Done after the exchange, so the extra 7 and 8 units lengthen the bar at its ends in
        // either direction.
        r.left -= 7.0f;
        r.right += 8.0f;
        static const float kBorders[4] = {5, 0, 5, 0};
        // The model is asked for only when vertical; otherwise the pointer stays null and the
        // function ends before the transform.
        FrameAddBorderImage(frame, r, kBorders, name, {32, 16}, uichrome::kImageOp, 0, 0, vertical ? &model : nullptr);
    } else {
        static const uint32_t kLine[4] = {0, 0, 32, 1};
        FrameAddImageFile(frame, r, name, {32, 4}, kLine, uichrome::kImageOp, 0, 0, vertical ? &model : nullptr);
    }
    if (!model) return;
    // A point drawn at (120, 10) lands at (10.5, 120.5).
    static const float kExchange[3][4] = {{0, 1, 0, 0.5f}, {1, 0, 0, 0.5f}, {0, 0, 1, 0}};
    FrameSetModelTransform(frame, model, kExchange);
    HandleClose(model);
}

}  // namespace

uint32_t UiCtlDividerProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t) {
    const FrameId frame = rec->frame;
    if (!frame) return 0;
    const float p = FrameGetPixelSize();
    switch (rec->msg) {
    case FRAME_MSG_CREATE: FrameSetMouseMask(frame, 0, 0xFFFFFFFFu); break;
    case FRAME_MSG_INSETS_QUERY:
        if (FrameTestStyle(frame, UI_DIVIDER_STYLE_THICK)) uichrome::SetInsets(wparam, 0, 0, 0, 0);
        else if (FrameTestStyle(frame, UI_DIVIDER_STYLE_VERTICAL)) uichrome::SetInsets(wparam, 3 * p, 0, 3 * p, 0);
        else uichrome::SetInsets(wparam, 0, 4 * p, 0, 3 * p);
        break;
    case FRAME_MSG_SIZE_QUERY: {
        auto* q = reinterpret_cast<FrameSizeQuery*>(wparam);
        // Only the thickness is fixed, in screen pixels; the length takes all the room offered. A
        // thick horizontal bar offered 200 answers 200 by 12 pixels.
        const float thick = FrameTestStyle(frame, UI_DIVIDER_STYLE_THICK) ? 12 * p : p;
        const bool vertical = FrameTestStyle(frame, UI_DIVIDER_STYLE_VERTICAL) != 0;
        q->answer[0] = vertical ? thick : q->availWidth;
        q->answer[1] = vertical ? q->availHeight : thick;
        break;
    }
    case FRAME_MSG_PAINT: {
        const auto* c = reinterpret_cast<const FrameContentRecord*>(wparam);
        if (c && (c->layers & uichrome::Bit(0))) DrawDivider(frame, c);
        break;
    }
    default: break;
    }
    return 0;
}
