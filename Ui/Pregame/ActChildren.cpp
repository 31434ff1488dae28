// The account screens' children by state (see ActChildren.h).
#include "Ui/Pregame/ActChildren.h"

#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrFont.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Pregame/ActFrLogin.h"
#include "Ui/Pregame/CharCreateTextButton.h"
#include "Ui/Pregame/UiPregame.h"

namespace {
constexpr uint32_t kTextStyleCaption = 8;
}  // namespace

// Returns the child of the last row that belongs to the state and has the focus flag; it does not
// set the focus itself, so the caller has to.
FrameId ActShowStateChildren(FrameId frame, const ActChildRow* rows, size_t count, int32_t state, bool hasNext) {
    FrameId focus = 0;
    for (size_t i = 0; i < count; ++i) {
        const ActChildRow& c = rows[i];
        FrameId    child = FrameGetChild(frame, c.id);
        // A negative state belongs to no row and so hides all existing children; testing the sign
        // first also keeps it out of the shift. State 2 tests mask bit 4.
        const bool in = state >= 0 && (c.states & ActStateBit(state));
        if (!in) {
            if (child) {
                // A child that was never made stays unmade. An existing one is kept with its
                // contents for the next showing.
                FrameShow(child, false);
                FrameEnable(child, false);
            }
            continue;
        }
        if (!child) {
            // A label button takes its text id itself; a client button is
            // handed the encoded label.
            uintptr_t arg = 0;
            if (c.proc == UiTextButtonProc) arg = c.textId;
            else if (c.proc == UiCtlBtnProc && c.textId) arg = reinterpret_cast<uintptr_t>(TextEncodeId(c.textId));
            child = FrameCreate(frame, c.style, c.id, c.proc, arg, c.name);
            // A failed creation skips only this row, and the next call tries again because the
            // child is still not found.
            if (!child) continue;
            FrameSetLayer(child, c.layer);
            if (c.border) FrameAddHandler(child, UiPregamePanelProc, 0);
            if (c.proc == CtlTextProc && c.textId) {
                CtlTextSetText(child, TextEncodeId(c.textId));
                FrameSetTextStyle(child, kTextStyleCaption);
            } else if (c.proc == CtlTextMlProc) {
                CtlTextMlSetText(child, TextEncodeId(c.textId));
            } else if (c.proc == CtlDefProc || c.proc == ActFrLoginBottomBarProc) {
                FrameSetMouseMask(child, 0, 0xFFFFFFFFu);  // the bar and the border only show
            }
        }
        FrameEnable(child, true);
        // A row waiting for a next state is created and enabled but stays hidden until a call
        // passes hasNext as true.
        FrameShow(child, !c.withNext || hasNext);
        if (c.focus) focus = child;
    }
    return focus;
}
