/*
 * Drives four frame classes through window procedures that hand per-instance work to CtlInstance,
 * while the procs themselves answer messages that concern a whole class or its layout. A handler
 * returns true with result 0 for a message it consumes and false for the rest. What the text and
 * mode buttons show is worked out afresh from PyCli, so notifications act as triggers and carry
 * little data. The mode and toggle classes share their image lists among all their frames, from
 * the class's first use until its last frame is gone. The button objects enter themselves in
 * GmLive, which lets the query functions at the end find them by frame id.
 */
#include "Ui/Party/PtPartyButtons.h"

#include <algorithm>
#include <initializer_list>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Client/State/CharCliHero.h"
#include "Client/State/CharCliRequest.h"
#include "Client/State/MsCli.h"
#include "Client/State/PyCli.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlText.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiTip.h"
#include "Ui/Game/GmLive.h"
#include "Ui/Party/PtUtil.h"

namespace {
constexpr const char* kSource = "PtPartyButtons";
constexpr uint32_t    kNoteLeadership = 0x1000011F;
constexpr uint32_t    kStyleFaced = 0x20000, kButtonFlags = 3;
constexpr uint32_t    kPlaceRow = 0x86;
constexpr uint32_t    kHoverLayer = 5;

struct TypeRow {
    uint32_t label, tooltip;
};
// Indexed by PtPartyButtonType, so the rows must keep the order of that enum and reach up to
// PT_BUTTON_ACTION_B. Init does not read the tooltip of row 0, because RefreshRemove picks the
// remove button's tooltip from the selection.
constexpr TypeRow kTypes[4] = {{1209, 1209}, {1212, 39942}, {79358, 79355}, {57810, 52266}};
enum : uint32_t {
    kTipRemove = 1209, kTipWithdraw = 1211, kTipNotOwnHero = 51805, kTipNotLeader = 51806,
};

// Turns a file id into the short name the image list loader takes. The one cell value is passed
// for both dimensions, so cells are square.
HFrameImageList Named(uint32_t fileId, uint32_t format, int32_t op, uint32_t arg, uint32_t cell, uint32_t sheetW,
                      uint32_t sheetH, uint32_t cells) {
    char16_t name[4];
    FileNameFromId(fileId, name);
    return FrameImageListCreateNamed(format, op, arg, cell, cell, sheetW, sheetH, name, cells);
}
// Takes pointers to the static handles so that it can null them after closing. The null matters:
// the first-use branches assert that both handles are empty, and would fail when the class is used
// again after its last frame went.
void Release(std::initializer_list<HFrameImageList*> lists) {
    for (HFrameImageList* h : lists) {
        ASSERT_AT(*h != nullptr, kSource, 45);
        HandleClose(*h);
        *h = nullptr;
    }
}
// The hover image of the mode and toggle buttons is one file; each class
// keeps its own list of it, as each makes and drops its lists on its own.
HFrameImageList HoverList() { return Named(PT_BUTTON_HOVER_FILE, 21, 14, 0x100000, 32, 32, 32, 1); }

// Counts players, heroes and henchmen together, so one player with two heroes gives 3. With no
// party it gives 0, which keeps the leave button disabled.
uint32_t OwnMembers() {
    const uint32_t party = PyCliGetMyPartyId();
    return party ? PyCliGetPlayerCount(party) + PyCliGetHeroCount(party) + PyCliGetHenchmanCount(party) : 0;
}

// ---------------------------------------------------------------- text buttons
class CPartyButtonFrame : public CCtlDialog {
public:
    // One past the last real type, so Activate would do nothing until Init has stored the type.
    uint32_t    type = 4;
    uint32_t    pressed = 0;
    // Starts at the "no text" id so that the first real id differs from it and SetTooltip does not
    // skip it.
    uint32_t    tooltip = PT_TEXT_NONE;
    PtSelection selection{};

    // The same array is used to subscribe and to unsubscribe, so a note added here is covered in
    // both directions. A new note also needs a case in Handle, unless PtIsPartyMembershipMsg
    // recognises it.
    static constexpr uint32_t kNotes[] = {
        PT_NOTE_SEARCH_CLOSED,  PT_NOTE_SEARCH_OPENED, PT_NOTE_HENCHMAN_ADDED, PT_NOTE_HENCHMAN_REMOVED,
        PT_NOTE_HERO_ADDED,     PT_NOTE_HERO_REMOVED,  PT_NOTE_PLAYER_ADDED,   PT_NOTE_PLAYER_REMOVED,
        kNoteLeadership,        PY_CLI_NOTE_BUSY,
    };

    // Makes UiCtlBtnProc the base of the class and passes it the label as encoded text. The
    // creation parameter must point at a type from 0 to 3; Init uses the same type as an index
    // into kTypes without a check of its own.
    static void StyleQuery(FrameClassInfo* info) {
        const auto* t = reinterpret_cast<const uint32_t*>(info->createParam);
        ASSERT_AT(t != nullptr && *t <= PT_BUTTON_ACTION_B, kSource, 70);
        *info->baseProc = UiCtlBtnProc;
        *info->baseFlags = kButtonFlags;
        *info->baseParam = reinterpret_cast<uintptr_t>(TextEncodeId(PtPartyButtonLabel(*t)));
        *info->style |= kStyleFaced;
    }
    // Copies the type out of the creation parameter, so the pointer is not needed afterwards. The
    // remove button starts with no valid selection, hence hidden and with the plain remove
    // tooltip; the other types get the fixed tooltip of their row.
    void Init(uintptr_t creation) {
        type = *reinterpret_cast<const uint32_t*>(creation);
        GmLive<CPartyButtonFrame>::Add(this);
        GmSubscribe(frame, kNotes, true);
        if (type == PT_BUTTON_REMOVE) RefreshRemove();
        else SetTooltip(kTypes[type].tooltip);
        if (type == PT_BUTTON_LEAVE) RefreshLeave();
    }
    // Undoes Init: the object must leave the live list before it goes away, or a lookup by frame
    // id could return a dead pointer. The erase relies on Init having added this object.
    void TearDown() {
        GmSubscribe(frame, kNotes, false);
        auto& all = GmLive<CPartyButtonFrame>::All();
        all.erase(std::find(all.begin(), all.end(), this));
    }

    // Setting an id that is already shown is a no-op, so the refresh methods can call this on each
    // notification without rebuilding the tip.
    void SetTooltip(uint32_t id) {
        if (id == tooltip) return;
        tooltip = id;
        UiTipSetText(frame, 0, TextEncodeId(id));
    }
    // Recomputes enabled state, visibility and tooltip from the stored selection and the current
    // party state. It can be called at any time and as often as needed, since it reads everything
    // anew. Enabling depends on the busy flag alone; visibility also depends on who is selected
    // and whether the own player leads.
    void RefreshRemove() {
        const bool     busy = PyCliIsBusy() != 0, leading = PyCliIsLeader() != 0;
        const uint32_t own = MsCliGetPlayerNumber();
        FrameEnable(frame, !busy);
        FrameNotifyParent(frame, PT_BUTTON_NOTIFY_REFRESHED, 0, 0);
        bool shown = false;
        if (!busy && selection.valid) {
            uint32_t owner = 0;
            switch (selection.kind) {
            // A hero may be removed by the player who brought it, leader or not. Only the owner
            // half of the packed id matters here, so the agent half is not asked for.
            case PT_SEL_HERO: PtUnpackPair(selection.id, &owner, nullptr), shown = owner == own; break;
            // A leader can remove other players but not himself; for that there is the leave
            // button.
            case PT_SEL_PLAYER: shown = leading && selection.id != own; break;
            default: shown = leading; break;
            }
        }
        FrameShow(frame, shown);
        uint32_t tip = kTipRemove;
        if (shown) tip = selection.kind == PT_SEL_INVITED ? kTipWithdraw : kTipRemove;
        else if (selection.valid && selection.kind == PT_SEL_HERO) tip = kTipNotOwnHero;
        else if (selection.valid && !(selection.kind == PT_SEL_PLAYER && leading)) tip = kTipNotLeader;
        SetTooltip(tip);
    }
    void RefreshLeave() {
        // Heroes and henchmen count as members here, so a player alone with one hero can still
        // leave. The button is off while a party request is pending, as PyCliIsBusy reports it.
        FrameEnable(frame, OwnMembers() >= 2 && !PyCliIsBusy());
        FrameNotifyParent(frame, PT_BUTTON_NOTIFY_REFRESHED, 0, 0);
    }

    // Sends the request that fits the selected kind, then forgets the selection and hides the
    // button at once without waiting for the party feed. A second activation therefore stops at
    // the first line until a new selection arrives.
    void RemoveSelected() {
        if (!selection.valid) return;
        switch (selection.kind) {
        case PT_SEL_HENCHMAN: PyCliKickHenchman(uint32_t(selection.id)); break;
        case PT_SEL_HERO: {
            uint32_t owner = 0, agent = 0;
            PtUnpackPair(selection.id, &owner, &agent);
            ASSERT_AT(owner != 0 && agent != 0, kSource, 140);
            // The selection comes from rows the party feed made; a hero the
            // character client no longer has active is not ours to dismiss.
            const CharCliHeroRecord* hero = CharCliHeroFindByAgent(agent);
            if (owner != MsCliGetPlayerNumber() || !hero) {
                LogMsgA(LOG_LEVEL_ERROR, "Party button: hero %u of player %u is not an active hero of the player; "
                        "not dismissed", agent, owner);
                break;
            }
            // The request takes the hero id from the character client's record, not the agent id
            // the selection carries.
            CharCliSendHeroRemoveFromParty(hero->hero);
            break;
        }
        case PT_SEL_INVITED: PyCliCancelInvitation(uint32_t(selection.id)); break;
        case PT_SEL_PLAYER: PyCliKickPlayer(uint32_t(selection.id)); break;
        // This kind has nothing to remove; it is listed so that it does not run into the assert
        // below.
        case PT_SEL_INVITING: break;
        default: ASSERT_AT(false, kSource, 155);
        }
        // Also reached when a hero was refused above, so a stale selection does not linger on the
        // button.
        selection = {};
        RefreshRemove();
    }
    // Common end of a mouse click and of PT_BUTTON_MSG_ACTIVATE. The parent is told first, while
    // the selection and the party are still as they were before the action.
    void Activate(bool notify) {
        if (notify) FrameNotifyParent(frame, PT_BUTTON_NOTIFY_ACTIVATING, 0, 0);
        switch (type) {
        case PT_BUTTON_REMOVE: RemoveSelected(); break;
        case PT_BUTTON_LEAVE:
            PyCliLeaveParty();
            // Leaving the party and dismissing the heroes are separate requests; the special id
            // stands for all heroes, so no loop over them is needed.
            CharCliSendHeroRemoveFromParty(PT_HERO_DISMISS_ALL);
            break;
        case PT_BUTTON_ACTION_A: FrameBroadcast(PT_NOTE_ACTION_A, 0, 0); break;
        case PT_BUTTON_ACTION_B: FrameBroadcast(PT_NOTE_ACTION_B, 0, 0); break;
        default: break;
        }
    }

    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
        switch (rec->msg) {
        case FRAME_MSG_MOUSE_DOWN: {
            const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
            // Only the left button arms the press. The message is still reported as not consumed,
            // so the base button can track it as well.
            if (m && m->button == FRAME_BUTTON_LEFT) pressed = 1;
            return false;
        }
        case FRAME_MSG_MOUSE_UP: {
            const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
            // The press is cleared on release wherever the pointer is, but the action runs only if
            // it is still over the button. Pressing, dragging off and letting go therefore cancels
            // the click.
            if (m && m->button == FRAME_BUTTON_LEFT && pressed) {
                pressed = 0;
                if (m->over) Activate(true);
            }
            return false;
        }
        case PT_BUTTON_MSG_SELECTION:
            ASSERT_AT(w != 0, kSource, 190);
            // The record is copied, so the sender may pass one from its stack. Every type stores
            // it, but only the remove button reacts.
            selection = *reinterpret_cast<const PtSelection*>(w);
            if (type == PT_BUTTON_REMOVE) RefreshRemove();
            break;
        case PT_BUTTON_MSG_ACTIVATE: Activate(true); break;
        case PT_NOTE_SEARCH_CLOSED:
        case PT_NOTE_SEARCH_OPENED: FrameInvalidate(frame); break;
        case kNoteLeadership:
            if (type == PT_BUTTON_REMOVE) RefreshRemove();
            break;
        // Being busy blocks both removing and leaving, so either type has to look again.
        case PY_CLI_NOTE_BUSY:
            if (type == PT_BUTTON_LEAVE) RefreshLeave();
            if (type == PT_BUTTON_REMOVE) RefreshRemove();
            break;
        default:
            // Members coming or going change the count that RefreshLeave tests. The remove button
            // does not refresh here; it follows the selection, leadership and busy notes.
            if (!PtIsPartyMembershipMsg(rec->msg)) return false;
            if (type == PT_BUTTON_LEAVE) RefreshLeave();
            break;
        }
        *result = 0;
        return true;
    }
};

// ---------------------------------------------------------------- mode selector
HFrameImageList s_modeFace = nullptr, s_modeHover = nullptr;
// One pair of lists serves all toggle buttons; PtImageToggleButtonProc makes and releases it, and
// painting only reads it.
HFrameImageList s_toggleFace = nullptr, s_toggleHover = nullptr;

// Draws on the face layer and ignores the other layers. The hover image is added on a higher layer
// than the face, so it lies on top of it. A null list is skipped, leaving that part undrawn.
void Paint(FrameId frame, const FramePaintRecord* p, HFrameImageList face, HFrameImageList hover, uint32_t cell,
           bool visible) {
    if (p->layer != CTL_BTN_ELEMENT_FACE) return;
    const FrameRect r{p->left, p->bottom, p->right, p->top};
    if (face) FrameAddImageListCell(frame, r, face, cell, 0, nullptr);
    if (hover && visible && FrameIsMouseOver(frame)) FrameAddImageListCell(frame, r, hover, 0, kHoverLayer, nullptr);
}
// The buttons are square, so one size fills both answers. w must point to the query record.
void AnswerSize(uintptr_t w, float size) {
    auto* q = reinterpret_cast<FrameSizeQuery*>(w);
    q->answer[0] = size;
    q->answer[1] = size;
}

class CModeButtonFrame : public CCtlDialog {
public:
    // The mode this button stands for and requests when pressed, not the mode the party is in.
    uint32_t mode = 0;
    void Init(uintptr_t creation) {
        ASSERT_AT(creation != 0, kSource, 230);
        mode = *reinterpret_cast<const uint32_t*>(creation);
        ASSERT_AT(mode <= 1, kSource, 232);
        GmLive<CModeButtonFrame>::Add(this);
        UiTipSetText(frame, 0, TextEncodeId(mode ? PT_MODE_TEXT_ALT : PT_MODE_TEXT_NORMAL));
        FrameRegisterBroadcast(frame, PY_CLI_NOTE_BUSY);
    }
    void TearDown() {
        FrameUnregisterBroadcast(frame, PY_CLI_NOTE_BUSY);
        auto& all = GmLive<CModeButtonFrame>::All();
        all.erase(std::find(all.begin(), all.end(), this));
    }
    // Picks the face: 1 when this button's mode is the current one, 0 when it can be chosen, 2
    // when the player may not change it now; the button of mode 1 uses the same three shifted by
    // 3. Example: the party is in mode 0 and the player does not lead, so the button of mode 1
    // gets 2 + 3 = 5.
    uint32_t Cell() const {
        const uint32_t current = PyCliIsAltMode() ? 1 : 0;
        const uint32_t s = current == mode ? 1 : (PyCliIsLeader() && !PyCliIsBusy()) ? 0 : 2;
        return mode ? s + 3 : s;
    }
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
        switch (rec->msg) {
        case FRAME_MSG_PAINT_LAYER:
            if (w) Paint(frame, reinterpret_cast<const FramePaintRecord*>(w), s_modeFace, s_modeHover, Cell(), true);
            break;
        case FRAME_MSG_MOUSE_DOWN: {
            const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
            // The mode is requested on press, not on release. Nothing is stored here: the face
            // changes once PyCli reports the new mode and the button is painted again.
            if (m && m->button == FRAME_BUTTON_LEFT) PyCliSetMode(mode);
            return false;
        }
        case FRAME_MSG_HOVER: FrameInvalidate(frame); return false;
        // The choice between available and blocked faces depends on the busy flag. A change of
        // mode is not listened for here; the selector repaints both buttons for that.
        case PY_CLI_NOTE_BUSY: FrameInvalidate(frame); break;
        default: return false;
        }
        *result = 0;
        return true;
    }
};

// One walk serves both measuring and placing, so the two cannot drift apart: with an extent it
// measures, with null it places. The same rectangle goes by address to each call in turn, so the
// order of the ids is part of the layout. Children that do not exist are skipped.
void PlaceRow(FrameId frame, FrameRect r, FrameSize* extent) {
    for (uint32_t id : {uint32_t(PT_MODE_CHILD_NORMAL), uint32_t(PT_MODE_CHILD_ALT), uint32_t(PT_MODE_CHILD_TEXT)}) {
        const FrameId c = FrameGetChild(frame, id);
        if (!c) continue;
        if (extent) FramePlaceMeasure(c, kPlaceRow, &r, nullptr, extent);
        else FramePlace(c, kPlaceRow, &r, nullptr);
    }
}

class CModeSelectorFrame : public CCtlDialog {
public:
    void Init(uintptr_t) {
        // The creation parameter is a pointer to the mode, so the values need an address; static
        // storage keeps it valid. Note that the child ids run opposite to the modes: child 0 is
        // mode 1 and child 1 is mode 0.
        static const uint32_t kAlt = 1, kNormal = 0;
        FrameCreate(frame, 0x300, PT_MODE_CHILD_ALT, PtModeButtonProc, reinterpret_cast<uintptr_t>(&kAlt), u"BtnAlt");
        FrameCreate(frame, 0x300, PT_MODE_CHILD_NORMAL, PtModeButtonProc, reinterpret_cast<uintptr_t>(&kNormal),
                    u"BtnNormal");
        FrameCreate(frame, 0x300, PT_MODE_CHILD_TEXT, CtlTextProc, 0, u"TxtMode");
        FrameRegisterBroadcast(frame, PY_CLI_NOTE_MODE);
        // Has to come after the three children exist, since it writes the text child and repaints
        // the buttons.
        Refresh();
    }
    void TearDown() { FrameUnregisterBroadcast(frame, PY_CLI_NOTE_MODE); }
    // Repaints the two buttons on their behalf, then asks for a new layout, because the new mode
    // name may need a different width.
    void Refresh() {
        CtlTextSetText(FrameGetChild(frame, PT_MODE_CHILD_TEXT),
                       TextEncodeId(PyCliIsAltMode() ? PT_MODE_TEXT_ALT : PT_MODE_TEXT_NORMAL));
        FrameInvalidate(FrameGetChild(frame, PT_MODE_CHILD_ALT));
        FrameInvalidate(FrameGetChild(frame, PT_MODE_CHILD_NORMAL));
        FrameInvalidateLayout(frame);
    }
    bool Handle(FrameMsgRecord* rec, uintptr_t, uintptr_t, uint32_t* result) {
        if (rec->msg != PT_MODE_MSG_REFRESH && rec->msg != PY_CLI_NOTE_MODE) return false;
        Refresh();
        *result = 0;
        return true;
    }
};

// ---------------------------------------------------------------- invite toggle
class CImageToggleButtonFrame : public CCtlDialog {
public:
    // Set only between a left press and its release; despite the class name no lasting on or off
    // state is kept here.
    uint32_t pressed = 0;
    void Init(uintptr_t) {
        GmLive<CImageToggleButtonFrame>::Add(this);
        UiTipSetText(frame, 0, TextEncodeId(PT_TOGGLE_TEXT_TIP));
    }
    void TearDown() {
        auto& all = GmLive<CImageToggleButtonFrame>::All();
        all.erase(std::find(all.begin(), all.end(), this));
    }
    // The hidden state wins over the pressed one: not visible gives 8, otherwise pressed gives 7
    // and idle 6.
    uint32_t Cell() const { return !FrameIsVisible(frame) ? 8 : pressed ? 7 : 6; }
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
        // Converted for all messages but read only in the mouse cases, since for others w is a
        // different record or a plain value.
        const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
        switch (rec->msg) {
        case FRAME_MSG_PAINT_LAYER:
            if (w)
                Paint(frame, reinterpret_cast<const FramePaintRecord*>(w), s_toggleFace, s_toggleHover, Cell(),
                      FrameIsVisible(frame));
            break;
        case FRAME_MSG_MOUSE_DOWN:
            if (m && m->button == FRAME_BUTTON_LEFT) {
                pressed = 1;
                FrameInvalidate(frame);
            }
            return false;
        case FRAME_MSG_MOUSE_UP:
            if (m && m->button == FRAME_BUTTON_LEFT && pressed) {
                pressed = 0;
                FrameInvalidate(frame);
                FrameNotifyParent(frame, PT_TOGGLE_NOTIFY_CLICKED, 0, 0);
            }
            return false;
        case FRAME_MSG_HOVER: FrameInvalidate(frame); return false;
        // Raises the same notification as a click without touching the pressed state, so the
        // parent cannot tell the two apart.
        case PT_BUTTON_MSG_ACTIVATE: FrameNotifyParent(frame, PT_TOGGLE_NOTIFY_CLICKED, 0, 0); break;
        default: return false;
        }
        *result = 0;
        return true;
    }
};
}  // namespace

// The bound check covers the whole table: type 3 reads the last row, and 4 or more gives
// PT_TEXT_NONE.
uint32_t PtPartyButtonLabel(uint32_t type) { return type <= PT_BUTTON_ACTION_B ? kTypes[type].label : PT_TEXT_NONE; }

// Reads the id SetTooltip last stored, so for the remove button the answer follows the selection.
// The frame must be a live party button, which the assert enforces.
uint32_t PtPartyButtonTooltip(FrameId button) {
    const CPartyButtonFrame* b = GmLive<CPartyButtonFrame>::Find(button);
    ASSERT(b != nullptr);
    return b->tooltip;
}
// The cell is computed at the call, so it can already differ from what was last painted.
uint32_t PtModeButtonCell(FrameId button) {
    const CModeButtonFrame* b = GmLive<CModeButtonFrame>::Find(button);
    ASSERT(b != nullptr);
    return b->Cell();
}
uint32_t PtImageToggleButtonCell(FrameId button) {
    const CImageToggleButtonFrame* b = GmLive<CImageToggleButtonFrame>::Find(button);
    ASSERT(b != nullptr);
    return b->Cell();
}
HFrameImageList PtModeButtonFaceList() { return s_modeFace; }
HFrameImageList PtImageToggleFaceList() { return s_toggleFace; }

uint32_t PtPartyButtonProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    return CtlInstance<CPartyButtonFrame>::Proc(rec, w, l);
}

uint32_t PtModeSelectorProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    // Layout is answered here from the child frames alone, without the selector object. Other
    // messages go on to the instance.
    if (rec->msg == FRAME_MSG_CLIENT_RECT && w && rec->frame) {
        const auto* i = reinterpret_cast<const FrameClientInfo*>(w);
        PlaceRow(rec->frame, {i->left, i->bottom, i->right, i->top}, nullptr);
        return 0;
    }
    if (rec->msg == FRAME_MSG_SIZE_QUERY && w && rec->frame) {
        auto*     q = reinterpret_cast<FrameSizeQuery*>(w);
        // The extent starts at zero and grows with each child measured within the available space;
        // the result becomes the selector's own size.
        FrameSize extent{0, 0};
        PlaceRow(rec->frame, {0, 0, q->availWidth, q->availHeight}, &extent);
        q->answer[0] = extent.width;
        q->answer[1] = extent.height;
        return 0;
    }
    return CtlInstance<CModeSelectorFrame>::Proc(rec, w, l);
}

uint32_t PtModeButtonProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: CtlBtnSetChrome(reinterpret_cast<FrameClassInfo*>(w)); return 0;
    case FRAME_MSG_PROC_FIRST_USE:
        // Both lists must be empty here, as a second load would lose the handles already held.
        ASSERT_AT(!s_modeFace && !s_modeHover, kSource, 380);
        // The six cells are exactly the values 0 to 5 that Cell can return.
        s_modeFace = Named(PT_MODE_FACE_FILE, 2, 7, 18, 22, 128, 64, 6);
        s_modeHover = HoverList();
        return 0;
    case FRAME_MSG_LAST_FRAME_GONE: Release({&s_modeFace, &s_modeHover}); return 0;
    case FRAME_MSG_SIZE_QUERY: AnswerSize(w, PT_MODE_BUTTON_SIZE); return 0;
    default: return CtlInstance<CModeButtonFrame>::Proc(rec, w, l);
    }
}

uint32_t PtImageToggleButtonProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: CtlBtnSetChrome(reinterpret_cast<FrameClassInfo*>(w)); return 0;
    case FRAME_MSG_PROC_FIRST_USE:
        ASSERT_AT(!s_toggleFace && !s_toggleHover, kSource, 395);
        // The sheet holds 21 cells, of which this button draws 6 to 8. A lower count would have to
        // stay at 9 or more.
        s_toggleFace = Named(PT_TOGGLE_FACE_FILE, 2, 7, 18, 22, 256, 64, 21);
        s_toggleHover = HoverList();
        return 0;
    case FRAME_MSG_LAST_FRAME_GONE: Release({&s_toggleFace, &s_toggleHover}); return 0;
    case FRAME_MSG_SIZE_QUERY: AnswerSize(w, PT_TOGGLE_SIZE); return 0;
    default: return CtlInstance<CImageToggleButtonFrame>::Proc(rec, w, l);
    }
}
