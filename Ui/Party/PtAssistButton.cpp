/*
 * Draws a small picture button whose look comes from a two-bit flags word kept per button. The
 * side and newest messages change that word, painting turns it into a cell of one shared image
 * list, and the text-draw message decides whether the key label appears. PtAssistButtonProc
 * answers the class, size and list-lifetime messages itself and hands the rest to the button's
 * CAssistButtonFrame. That object joins the GmLive list in Init and leaves it in TearDown, which
 * is how PtAssistButtonCell finds it from a frame id.
 */
#include "Ui/Party/PtAssistButton.h"

#include <algorithm>

#include "Base/rtl/Assert.h"
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/File.h"
#include "Client/Const/Const.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Frame/FrText.h"
#include "Shell/Text.h"
#include "Ui/Game/GmLive.h"

namespace {
constexpr const char* kSource = "PtAssistButton";
constexpr float       kFlashPeriod = 0.5f;
constexpr float       kHoverGrow = 0.1f;

HFrameImageList s_cells = nullptr;

class CAssistButtonFrame : public CCtlDialog {
public:
    uint32_t flags = 0;

    // The newest flag is bit 0 and counts double, the side flag is bit 1 shifted down: flags 1
    // give cell 2, flags 2 give cell 1, flags 3 give cell 3.
    uint32_t Cell() const { return 2 * (flags & PT_ASSIST_FLAG_NEWEST) + (flags >> 1 & 1); }

    void Init(uintptr_t) {
        GmLive<CAssistButtonFrame>::Add(this);
        FrameSendMessage(frame, CTL_BTN_SET_FLASH, reinterpret_cast<uintptr_t>(&kFlashPeriod), 0);
        SetLabel();
        FrameRegisterBroadcast(frame, FRAME_MSG_KEY_TABLE);
    }
    void TearDown() {
        // Mirrors Init. The erase needs the entry Init added, because erasing end() is undefined.
        FrameUnregisterBroadcast(frame, FRAME_MSG_KEY_TABLE);
        auto& all = GmLive<CAssistButtonFrame>::All();
        all.erase(std::find(all.begin(), all.end(), this));
    }

    void SetLabel() {
        // The search starts from a zeroed iterator, so the first entry found for the action names
        // the key; with none the unbound text is used.
        uint32_t iterator = 0, key = 0;
        CtlBtnSetText(frame, FrameFindKeyTableEntry(PT_ASSIST_ACTION, &iterator, &key)
                                 ? ConstKeyGetName(key)
                                 : TextEncodeId(PT_ASSIST_TEXT_UNBOUND));
    }
    void SetFlag(uint32_t bit, bool on) {
        const uint32_t was = flags;
        flags = on ? flags | bit : flags & ~bit;
        // Setting a flag to the value it already has causes no repaint.
        if (flags != was) FrameInvalidate(frame);
    }

    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t l, uint32_t* result) {
        switch (rec->msg) {
        case FRAME_MSG_KEY_TABLE: SetLabel(); return false;
        case FRAME_MSG_PAINT_LAYER: {
            const auto* p = reinterpret_cast<const FramePaintRecord*>(w);
            // Other layers, and a missing image list, still count as handled: break leads to the
            // true at the end, with nothing drawn.
            if (!p || p->layer != CTL_BTN_ELEMENT_FACE || !s_cells) break;
            FrameRect r{p->left, p->bottom, p->right, p->top};
            if (FrameIsMouseOver(frame)) {
                // Grows the picture by a tenth on each side: a 32 x 16 face is drawn 38.4 x 19.2
                // around the same centre.
                const float dx = (r.right - r.left) * kHoverGrow, dy = (r.top - r.bottom) * kHoverGrow;
                r = {r.left - dx, r.bottom - dy, r.right + dx, r.top + dy};
            }
            FrameAddImageListCell(frame, r, s_cells, Cell(), 0, nullptr);
            break;
        }
        case CTL_BTN_TEXT_DRAW: {
            const auto* t = reinterpret_cast<const FrameTextDrawRecord*>(w);
            if (!t || !PtAssistLabelShown(flags, t->count)) break;
            const FrameRect r = (flags & PT_ASSIST_FLAG_RIGHT) ? FrameRect{12, 0, 32, 13} : FrameRect{0, 0, 18, 13};
            FrameAddText(frame, t->text, t->count, r, t->layoutFlags, -1, t->fontFlags, 0xFFFFFFFFu, t->results,
                         t->models, 6);
            break;
        }
        case FRAME_MSG_HOVER:
            if (w) {
                // The search starts at the button itself and ends at 0 when no frame up the parent
                // chain has the style, so nothing is raised then.
                FrameId popup = frame;
                while (popup && !FrameTestStyle(popup, 0x20)) popup = FrameGetParent(popup);
                if (popup) FrameBringToFront(popup);
            }
            FrameInvalidate(frame);
            return false;
        case PT_ASSIST_MSG_GET_SIDE:
            ASSERT_AT(l != 0, kSource, 90);
            *reinterpret_cast<uint32_t*>(l) = flags >> 1 & 1;
            break;
        case PT_ASSIST_MSG_SET_SIDE: SetFlag(PT_ASSIST_FLAG_RIGHT, w != 0); break;
        case PT_ASSIST_MSG_SET_NEWEST: SetFlag(PT_ASSIST_FLAG_NEWEST, w != 0); break;
        default: return false;
        }
        *result = 0;
        return true;
    }
};
}  // namespace

bool PtAssistLabelShown(uint32_t flags, uint32_t characters) {
    // Empty labels and those of three or more characters are left out.
    return (flags & PT_ASSIST_FLAG_NEWEST) && characters >= 1 && characters <= 2;
}

uint32_t PtAssistButtonCell(FrameId button) {
    const CAssistButtonFrame* b = GmLive<CAssistButtonFrame>::Find(button);
    ASSERT(b != nullptr);
    return b->Cell();
}

HFrameImageList PtAssistButtonImageList() { return s_cells; }

uint32_t PtAssistButtonProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: CtlBtnSetChrome(reinterpret_cast<FrameClassInfo*>(w)); return 0;
    case FRAME_MSG_PROC_FIRST_USE: {
        // A list still held here would be overwritten without being closed.
        ASSERT_AT(!s_cells, kSource, 110);
        char16_t name[4];
        FileNameFromId(PT_ASSIST_FILE, name);
        s_cells = FrameImageListCreateNamed(2, 7, 18, 32, 16, 64, 32, name, 4);
        return 0;
    }
    case FRAME_MSG_LAST_FRAME_GONE:
        if (s_cells) HandleClose(s_cells);
        // Cleared so that a later first use passes its assert and painting skips the closed list.
        s_cells = nullptr;
        return 0;
    case FRAME_MSG_SIZE_QUERY: {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        q->answer[0] = PT_ASSIST_WIDTH;
        q->answer[1] = PT_ASSIST_HEIGHT;
        return 0;
    }
    default: return CtlInstance<CAssistButtonFrame>::Proc(rec, w, l);
    }
}
