/*
 * Draws and runs the store's buttons, a text label beside a square picture cell, with an optional
 * pulsing glow over the picture. StoreButtonProc deals with what concerns the procedure as a whole
 * (the shared image lists, the style at creation, layout and size) and passes the rest to a
 * CStoreButton for each frame. The style picks the list, and visibility, hover and selection pick
 * the cell. A paint creates the glow model, and the message before each render then changes its
 * alpha without a repaint.
 */
#include "Ui/Store/StoreButton.h"

#include <algorithm>

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Gr/GrModel.h"
#include "Ui/Store/StoreHelpers.h"
#include "Ui/Controls/UiSpring.h"

namespace {

// The order matters: StoreButtonList returns an index into this table and into g_lists.
constexpr uint32_t kListFiles[5] = {200541, 200542, 200543, 200544, 200547};
constexpr uint32_t kLabelStyle = 768, kTabTextStyle = 7, kGlowCell = 3;
constexpr float    kPulsePeriod = 0.5f;

HFrameImageList g_lists[5];
// Counts uses of the procedure; the lists are created when it leaves 0 and closed when it returns
// there.
uint32_t        g_listsInUse = 0;
// OnCreate does not receive the style, so StoreButtonProc leaves it here just before passing the
// create message on.
uint32_t        g_creatingStyle = 0;  // the style of the button being created

bool IsTab(uint32_t style) { return style & (STORE_BUTTON_STYLE_TAB | STORE_BUTTON_STYLE_TAB_ALT); }

class CStoreButton : public CCtlDialog {
public:
    // Keeps the pointer alone, so the text must stay valid until OnCreate hands it to the label.
    void Init(uintptr_t creation) { label_ = reinterpret_cast<const uint16_t*>(creation); }
    void OnCreate(Ui::CCtlLayout*) override {
        // Copied before the label is created, so that the shared variable is not needed after this
        // point.
        style_ = g_creatingStyle;
        const FrameId label = FrameCreate(frame, kLabelStyle, STORE_BUTTON_LABEL, CtlTextProc, 0, u"TxtLabel");
        if (label_) CtlTextSetText(label, label_);
        if (IsTab(style_)) FrameSendMessage(label, CTL_TEXT_SET_STYLE, kTabTextStyle, 0);
        UpdateColour();
    }
    void TearDown() { ReleaseGlow(); }

    // System messages return false even when they were acted on. User messages are claimed with a
    // result of 0, unknown ones included.
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t l, uint32_t* result) {
        switch (rec->msg) {
        case FRAME_MSG_PAINT: OnContent(w); return false;
        case FRAME_MSG_VISIBILITY: UpdateColour(); return false;
        case FRAME_MSG_MOUSE_DOWN:
            if (w && reinterpret_cast<const FrameMouseRecord*>(w)->button == 0) Activate();
            return false;
        case FRAME_MSG_HOVER:
            UpdateColour();
            FrameInvalidate(frame);
            return false;
        // Arrives through the registration SetPulse makes, so a button that does not pulse does no
        // work here.
        case FRAME_MSG_BEFORE_RENDER:
            if (w) Animate(reinterpret_cast<const FrameRenderRecord*>(w)->frameTime);
            return false;
        case STORE_BUTTON_MSG_ACTIVATE: Activate(); break;
        case STORE_BUTTON_MSG_PULSE: SetPulse(w != 0); break;
        // Changes the selection silently; unlike Activate it neither notifies the parent nor plays
        // the click.
        case STORE_BUTTON_MSG_SELECT:
            selected_ = w != 0;
            FrameInvalidate(frame);
            break;
        case STORE_BUTTON_MSG_GET_STATE:
            if (l) *reinterpret_cast<StoreButtonState*>(l) = State();
            break;
        default:
            if (rec->msg < FRAME_MSG_FIRST_USER) return false;
            break;  // other user messages are ignored
        }
        *result = 0;
        return true;
    }

    // The label beside a square of the rectangle's height on the picture side.
    void Place(const FrameClientInfo& info) {
        // Tabs have their picture on the left and other buttons on the right. The gap reserves
        // that square, and OnContent has to paint on the same side.
        const uint32_t side = IsTab(style_) ? Ui::CTL_PLACE_LEFT : Ui::CTL_PLACE_RIGHT;
        layout.Clear();
        layout.BeginRowFlags(Ui::CTL_PLACE_FILL_WIDTH | Ui::CTL_PLACE_FILL_HEIGHT);
        layout.AddGapFlags(std::max(0.0f, info.height), side);
        layout.AddFrameFlags(STORE_BUTTON_LABEL, side | Ui::CTL_PLACE_CENTER);
        layout.EndGroup();
    }
    // The label's size widened by a square of its height.
    void Prefer(const FrameSizeQuery& q) {
        // The label measured as the query asks (0 = no bound), not through
        // a layout of the available size, which a preferred-size query gives
        // as 0 and would squeeze the label to nothing.
        const FrameId   label = FrameGetChild(frame, STORE_BUTTON_LABEL);
        const FrameSize s = label ? FrameMeasure(label, {q.availWidth, q.availHeight}) : FrameSize{0, 0};
        // The picture's square takes the height the button is placed at;
        // a query that names that height gets a width that leaves the label
        // all of its own, else the square is the label's height.
        const float side = q.availHeight > s.height ? q.availHeight : s.height;
        if (q.answer) {
            q.answer[0] = s.width + side;
            q.answer[1] = s.height;
        }
    }

private:
    StoreButtonState State() const {
        uint32_t colour = 0;
        if (const FrameId label = FrameGetChild(frame, STORE_BUTTON_LABEL))
            FrameSendMessage(label, CTL_TEXT_GET_COLOUR, 0, reinterpret_cast<uintptr_t>(&colour));
        return {StoreButtonList(style_),
                StoreButtonCell(style_, FrameIsShown(frame), FrameIsMouseOver(frame), selected_),
                selected_ ? 1u : 0u,
                pulse_ ? 1u : 0u,
                colour,
                spring_.current};
    }
    void Activate() {
        // Set before the parent is notified, so a parent that asks for the state in reply already
        // sees the button selected.
        selected_ = true;
        FrameNotifyParent(frame, FRAME_NOTIFY_FIRST_USER, 0, 0);
        FrameInvalidate(frame);
        StorePlayClick();
    }
    void UpdateColour() {
        // Not being shown is tested first, so a hover has no effect on the colour of such a
        // button.
        const uint32_t c = !FrameIsShown(frame)      ? STORE_BUTTON_COLOUR_HIDDEN
                           : FrameIsMouseOver(frame) ? STORE_BUTTON_COLOUR_HOVER
                                                     : STORE_BUTTON_COLOUR_NORMAL;
        if (const FrameId label = FrameGetChild(frame, STORE_BUTTON_LABEL))
            FrameSendMessage(label, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&c), 0);
    }
    void OnContent(uintptr_t w) {
        if (!w) return;
        const auto& c = *reinterpret_cast<const FrameContentRecord*>(w);
        // The picture belongs to layer bit 1; a paint that does not ask for it adds nothing.
        if (!(c.layers & 1)) return;
        HFrameImageList list = g_lists[StoreButtonList(style_)];
        if (!list) return;
        // The square fits the smaller side: at 200 x 32 it covers x 168 to 200, or 0 to 32 on a
        // tab.
        const float side = std::min(c.width, c.height);
        const float left = IsTab(style_) ? 0.0f : c.width - side;
        const FrameRect square{left, 0, left + side, side};
        const uint32_t  cell = StoreButtonCell(style_, FrameIsShown(frame), FrameIsMouseOver(frame), selected_);
        HandleRecord*   model = nullptr;
        AddCell(list, cell, square, 0, &model);
        // A button that is not shown can still be painted, and its picture is then tinted.
        if (model && !FrameIsShown(frame)) {
            const uint32_t faded = 0x8F8F8F8F;
            GrModelSetColor(model, &faded);
        }
        if (model) HandleClose(model);
        // Every paint adds a new glow model, so the reference to the previous one is released
        // first. The new model does not know the fade yet and gets its alpha at once, instead of
        // waiting for the next animation step.
        if (pulse_) {
            ReleaseGlow();
            AddCell(list, kGlowCell, square, 1, &glow_);
            SetGlowAlpha();
        }
    }
    // One cell as a model of the frame's content layer; with `model` the
    // caller gets a reference of its own.
    void AddCell(HFrameImageList list, uint32_t cell, const FrameRect& rect, uint32_t layer, HandleRecord** model) {
        // The cell's material comes with a reference, which is closed once the image has been
        // added. Without a material nothing is added and the caller's model pointer stays as it
        // was.
        FrameCellCoords coords{};
        HandleRecord*   material = FrameImageListGetCell(list, cell, &coords);
        if (!material) return;
        FrameAddImage(frame, rect, material, coords.extent, coords.origin, layer, model);
        HandleClose(material);
    }
    void SetPulse(bool on) {
        // A repeated request is dropped, which keeps broadcast registrations and removals in pairs
        // and lets a running pulse go on without a restart.
        if (on == pulse_) return;
        pulse_ = on;
        if (on) {
            spring_.current = 0.0f;
            spring_.target   = 1.0f;
            FrameRegisterBroadcast(frame, FRAME_MSG_BEFORE_RENDER);
        } else {
            FrameUnregisterBroadcast(frame, FRAME_MSG_BEFORE_RENDER);
            ReleaseGlow();
        }
        FrameInvalidate(frame);
    }
    void Animate(float dt) {
        if (!pulse_) return;
        UiSpringStep(&spring_, dt);
        // The turn comes shortly before the ends, at 0.9 and 0.1, because a spring slows down near
        // its target and might not reach it exactly. Checking the target as well makes it turn
        // once per swing.
        if (spring_.current > 0.9f && spring_.target == 1.0f) spring_.target = 0.0f;
        else if (spring_.current < 0.1f && spring_.target == 0.0f) spring_.target = 1.0f;
        SetGlowAlpha();
    }
    void SetGlowAlpha() {
        if (!glow_) return;
        // The clamp keeps a spring that overshoots from leaving the byte range; 0.5 gives 127.
        const float a = std::clamp(spring_.current, 0.0f, 1.0f) * 255.0f;
        GrModelSetAlpha(glow_, uint8_t(a));
    }
    void ReleaseGlow() {
        if (glow_) HandleClose(glow_);
        glow_ = nullptr;
    }

    const uint16_t* label_ = nullptr;
    uint32_t        style_ = 0;
    // A reference of the button's own to the last painted glow, null while there is none; TearDown
    // releases it.
    HandleRecord*   glow_ = nullptr;
    UiSpring     spring_{kPulsePeriod, 0.0f, 1.0f, 0.0f};
    bool            pulse_ = false;
    bool            selected_ = false;
};

}  // namespace

// The tests run in order of precedence, so a style with both the tab and the next bit uses list 0.
// A style with none of the bits uses list 0 too.
uint32_t StoreButtonList(uint32_t style) {
    if (style & STORE_BUTTON_STYLE_TAB) return 0;
    if (style & STORE_BUTTON_STYLE_TAB_ALT) return 4;
    if (style & STORE_BUTTON_STYLE_NEXT) return 2;
    if (style & STORE_BUTTON_STYLE_PREV) return 1;
    if (style & STORE_BUTTON_STYLE_OTHER) return 3;
    return 0;
}

// Hover wins over selection, and selection changes the picture of tabs only; a selected button of
// another kind keeps cell 0.
uint32_t StoreButtonCell(uint32_t style, bool visible, bool hovered, bool selected) {
    if (visible && hovered) return 1;
    if (selected && IsTab(style)) return 2;
    return 0;
}

uint32_t StoreButtonProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    switch (rec->msg) {
    case FRAME_MSG_PROC_FIRST_USE:
        if (g_listsInUse++ == 0) {
            for (uint32_t i = 0; i < 5; ++i) {
                char16_t name[4];
                FileNameFromId(kListFiles[i], name);
                g_lists[i] = FrameImageListCreateNamed(17, 7, 26, 64, 64, 128, 128, name, 4);
            }
        }
        break;
    case FRAME_MSG_LAST_FRAME_GONE:
        ASSERT(g_listsInUse > 0);
        if (--g_listsInUse == 0) {
            for (HFrameImageList& l : g_lists) {
                if (l) HandleClose(l);
                l = nullptr;
            }
        }
        break;
    case FRAME_MSG_CLIENT_RECT:
        // The slot stays empty until the object exists, so a rectangle that arrives earlier is not
        // laid out. The message then goes on to the instance as usual.
        if (rec->userData && *rec->userData && wparam)
            CtlInstance<CStoreButton>::Get(rec)->Place(*reinterpret_cast<const FrameClientInfo*>(wparam));
        break;
    case FRAME_MSG_SIZE_QUERY:
        if (rec->userData && *rec->userData && wparam) {
            // The handlers next in line answer first and Prefer writes last, so its size is the
            // one that stands. Returning here keeps the query from CtlInstance, which would pass
            // it on a second time.
            const uint32_t r = FrameCallNext(rec, wparam, lparam);
            CtlInstance<CStoreButton>::Get(rec)->Prefer(*reinterpret_cast<const FrameSizeQuery*>(wparam));
            return r;
        }
        break;
    case FRAME_MSG_CREATE: g_creatingStyle = rec->style; break;
    default: break;
    }
    return CtlInstance<CStoreButton>::Proc(rec, wparam, lparam);
}
