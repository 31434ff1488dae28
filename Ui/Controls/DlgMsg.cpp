// The message box: its children by button set, the skin handlers, the
// results it tells its parent, and its layout and preferred size.
#include "Ui/Controls/DlgMsg.h"

#include <algorithm>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlImg.h"
#include "Shell/Evt.h"
#include "Shell/Text.h"

namespace {

// Creation styles of the children (0x300: the box places them).
constexpr uint32_t kTextStyle = 0x20300;
constexpr uint32_t kCheckStyle = 0x8300;
// The four share 0x220300 and differ in two bits: the left end of a row has 0x4000, the right end
// 0x2000, a lone button both and a middle one neither.
constexpr uint32_t kButtonAlone = 0x226300, kButtonRight = 0x222300, kButtonLeft = 0x224300, kButtonMiddle = 0x220300;

// Placement and trim flags of the layout.
constexpr uint32_t kPlaceButton = 0x89;   // right, bottom, consuming width
constexpr uint32_t kPlaceIcon = 0x94;     // left, top, consuming width
constexpr uint32_t kPlaceCheck = 0x105;   // left, bottom, consuming height
constexpr uint32_t kPlaceText = 0x114;    // left, top, consuming height
// The same edge bits are used in the placement flags above: 0x89 is right 0x8 and bottom 0x1 plus
// 0x80 for consuming width, and 0x114 is top 0x10 and left 0x4 plus 0x100 for consuming height.
constexpr uint32_t kTrimBottom = 0x1, kTrimLeft = 0x4, kTrimRight = 0x8, kTrimTop = 0x10;
constexpr float kMargin = 10, kIconRightMargin = 20, kTextGap = 14, kTextGapOverCheck = 16;

// The buttons in the order the layout places them, right to left.
constexpr uint32_t kButtonOrder[] = {DLG_MSG_CHILD_BUTTON2, DLG_MSG_CHILD_BUTTON5, DLG_MSG_CHILD_BUTTON4,
                                     DLG_MSG_CHILD_BUTTON6};

// A handle of this file's own, shared by all boxes, set by DlgMsgSetIconImageList and closed by
// ReleaseIcons on the quit event. Null means no icons are available.
HFrameImageList g_icons = nullptr;

void ReleaseIcons(const EvtDispatchInfo*, const void*) {
    if (!g_icons) return;
    HandleClose(g_icons);
    g_icons = nullptr;
}

// True only if all the given bits are set, which is what the pairs in ButtonsFor need; a plain &
// would accept either one.
bool Has(uint32_t style, uint32_t bits) { return (style & bits) == bits; }

// Which button children exist, and each one's creation style.
struct ButtonSet {
    uint32_t style[7] = {};  // by child id; 0 = absent
};
// Buttons 5 and 2 together win over everything else. Next, unless both 6 and 4 are asked for,
// there is one button: 5 if its bit is set, otherwise 2. So a style with no button bits, or with 6
// but not 4, still gets button 2 and the box can be answered. With 6 and 4 both set, button 2
// joins them as a third if asked for.
ButtonSet ButtonsFor(uint32_t s) {
    ButtonSet set;
    if (Has(s, DLG_MSG_BUTTON5 | DLG_MSG_BUTTON2)) {
        set.style[DLG_MSG_CHILD_BUTTON5] = kButtonLeft;
        set.style[DLG_MSG_CHILD_BUTTON2] = kButtonRight;
    } else if (!Has(s, DLG_MSG_BUTTON6 | DLG_MSG_BUTTON4)) {
        set.style[(s & DLG_MSG_BUTTON5) ? DLG_MSG_CHILD_BUTTON5 : DLG_MSG_CHILD_BUTTON2] = kButtonAlone;
    } else if (s & DLG_MSG_BUTTON2) {
        set.style[DLG_MSG_CHILD_BUTTON6] = kButtonLeft;
        set.style[DLG_MSG_CHILD_BUTTON4] = kButtonMiddle;
        set.style[DLG_MSG_CHILD_BUTTON2] = kButtonRight;
    } else {
        set.style[DLG_MSG_CHILD_BUTTON6] = kButtonLeft;
        set.style[DLG_MSG_CHILD_BUTTON4] = kButtonRight;
    }
    return set;
}

// The icon cell an icon style shows.
uint32_t IconCell(uint32_t style) {
    // Icon 2 wins over icon 0 when both bits are set; any other icon bit shows cell 1.
    if (style & DLG_MSG_ICON2) return 2;
    if (style & DLG_MSG_ICON0) return 0;
    return 1;
}

void BuildChildren(FrameId box, uint32_t style, const uint16_t* encoded) {
    if (style & DLG_MSG_ICON_BITS) {
        const FrameId icon = FrameCreate(box, 0, DLG_MSG_CHILD_ICON, CtlImgProc, 0, nullptr);
        // Without an image list the icon child still exists, only without a picture, and the
        // layout keeps its space. DLG_MSG_SET_ICON can give it one later.
        if (g_icons) {
            FrameCellCoords coords{};
            HandleRecord* texture = FrameImageListGetCell(g_icons, IconCell(style), &coords);
            const FrameSize size = FrameImageListGetCellSize(g_icons);
            CtlImgSetImage(icon, texture, size, {coords.extent.x, coords.extent.y}, {coords.origin.x, coords.origin.y});
            // The cell lookup returns a handle that belongs to this function, so it is closed once
            // the image control has been given the texture.
            if (texture) HandleClose(texture);
        }
    }
    // The markup text's creation record holds the encoded text.
    const uint16_t* const text[1] = {encoded};
    const CtlViewContent content{0, CtlTextMlProc, reinterpret_cast<uintptr_t>(text)};
    FrameCreate(box, kTextStyle, DLG_MSG_CHILD_TEXT, CtlViewProc, reinterpret_cast<uintptr_t>(&content), nullptr);
    const ButtonSet set = ButtonsFor(style);
    for (uint32_t id = DLG_MSG_CHILD_BUTTON2; id <= DLG_MSG_CHILD_BUTTON6; ++id) {
        uint32_t childStyle = set.style[id];
        // The check box's id lies among the button ids, but ButtonsFor knows nothing of it, so its
        // style comes from the check box flag instead.
        if (id == DLG_MSG_CHILD_CHECK) childStyle = (style & DLG_MSG_CHECKBOX) ? kCheckStyle : 0;
        if (childStyle) FrameCreate(box, childStyle, id, CtlBtnProc, 0, nullptr);
    }
}

// Asks the box's own handlers, by message, which skins its children should get. It runs on the
// created message, after BuildChildren, because it can only skin children that exist. A handler
// that does not answer leaves both entries null and the children plain.
void PushSkin(FrameId box) {
    DlgMsgSkin skin{nullptr, nullptr};
    FrameSendMessage(box, DLG_MSG_SKIN, reinterpret_cast<uintptr_t>(&skin), 0);
    // The message runs other handlers, and one of them may have destroyed the box.
    if (!FrameIsValid(box)) return;
    if (skin.button) {
        // The range includes the check box, so it gets the button skin too; ids with no child are
        // skipped.
        for (uint32_t id = DLG_MSG_CHILD_BUTTON2; id <= DLG_MSG_CHILD_BUTTON6; ++id)
            if (const FrameId child = FrameGetChild(box, id)) FrameAddHandler(child, skin.button, 0);
    }
    if (skin.text)
        if (const FrameId view = FrameGetChild(box, DLG_MSG_CHILD_TEXT)) FrameAddHandler(view, skin.text, 0);
}

// The result of a child's notification; false for one the box ignores.
bool ResultOf(const FrameNotifyRecord& n, uint32_t* result, uintptr_t* value, bool* closes) {
    *value = 0;
    *closes = true;
    switch (n.childId) {
    // The result is filled in even when the code does not match; only the return value says
    // whether it counts.
    case DLG_MSG_CHILD_BUTTON2: *result = DLG_MSG_RESULT_BUTTON2; return n.code == FRAME_NOTIFY_FIRST_USER;
    case DLG_MSG_CHILD_BUTTON4: *result = DLG_MSG_RESULT_BUTTON4; return n.code == FRAME_NOTIFY_FIRST_USER;
    case DLG_MSG_CHILD_BUTTON5: *result = DLG_MSG_RESULT_BUTTON5; return n.code == FRAME_NOTIFY_FIRST_USER;
    case DLG_MSG_CHILD_BUTTON6: *result = DLG_MSG_RESULT_BUTTON6; return n.code == FRAME_NOTIFY_FIRST_USER;
    case DLG_MSG_CHILD_CHECK:
        *result = DLG_MSG_RESULT_CHECK;
        *value = n.code == 7 ? 1 : 0;
        *closes = false;
        // Code 7 reports a value of 1 and code 8 a value of 0. Neither closes the box.
        return n.code == 7 || n.code == 8;
    case DLG_MSG_CHILD_TEXT:
        *result = DLG_MSG_RESULT_LINK;
        *value = n.wparam;
        // closes is still true here, so following a link closes the box just as a button does,
        // unless the box is kept open.
        return n.code == 7;
    default: return false;
    }
}

// Tells the parent; the box goes away afterwards when the press closes it,
// unless it is kept open or the parent destroyed it already.
void Report(FrameId box, uint32_t style, const FrameNotifyRecord& n) {
    uint32_t result = 0;
    uintptr_t value = 0;
    bool closes = true;
    if (!ResultOf(n, &result, &value, &closes)) return;
    // The parent hears first, while the box and its children still exist. It may destroy the box
    // in answer, hence the validity test before FrameDestroy.
    FrameNotifyParent(box, result, value, 0);
    if (closes && !(style & DLG_MSG_KEEP_OPEN) && FrameIsValid(box)) FrameDestroy(box);
}

// The children the layout steps place; 0 for those that do not exist.
struct Parts {
    FrameId buttons[4];  // in kButtonOrder
    FrameId icon, check, text;
};
// Buttons are simply looked up, as the style bits do not map one to one to the buttons made. Icon
// and check box are looked up only if the style has them.
Parts PartsOf(FrameId box, uint32_t style) {
    Parts p{};
    for (uint32_t i = 0; i < 4; ++i) p.buttons[i] = FrameGetChild(box, kButtonOrder[i]);
    if (style & DLG_MSG_ICON_BITS) p.icon = FrameGetChild(box, DLG_MSG_CHILD_ICON);
    if (style & DLG_MSG_CHECKBOX) p.check = FrameGetChild(box, DLG_MSG_CHILD_CHECK);
    p.text = FrameGetChild(box, DLG_MSG_CHILD_TEXT);
    return p;
}

// Carves up the client rectangle step by step, and each step sees only what the earlier ones left,
// so the order is the layout. PreferredSize follows the same steps with measuring calls; a change
// to one has to be made in the other.
void Layout(FrameId box, uint32_t style, const FrameClientInfo* info) {
    const Parts p = PartsOf(box, style);
    FrameRect r{info->left, info->bottom, info->right, info->top};
    // 1-2. The button row along the bottom, right to left. Each button
    // takes its width from the row alone: the message and the icon above
    // it keep the box's whole width.
    float row = 0;
    FrameRect buttons = r;
    for (FrameId b : p.buttons) {
        if (!b) continue;
        FramePlaceRequest req{0x4, DLG_MSG_BUTTON_MIN_WIDTH, 0, 0, 0, 0, 0};
        // Takes the button's width off `buttons`, so the next one lands to its left, while r stays
        // whole until the row's height is known.
        FramePlace(b, kPlaceButton, &buttons, &req);
        // Placing a child can run handlers that destroy the box; nothing of it may be touched
        // after that.
        if (!FrameIsValid(box)) return;
        // The tallest button sets the height of the row.
        row = std::max(row, req.outHeight);
    }
    FrameRectTrim(kTrimBottom, &r, row);
    // 3. The icon at the top left.
    if (p.icon) {
        FramePlaceRequest req{0x1 | 0x8, DLG_MSG_ICON_SIZE, DLG_MSG_ICON_SIZE, 0, 0, 0, 0};
        // Consumes width, so the check box and the message placed later both stand to the right of
        // the icon.
        FramePlace(p.icon, kPlaceIcon, &r, &req);
        FrameRectTrim(kTrimLeft, &r, kMargin);
    }
    // 4. The check box above the buttons.
    float gap = kTextGap;
    if (p.check) {
        FrameRectTrim(kTrimBottom, &r, kMargin);
        FramePlace(p.check, kPlaceCheck, &r, nullptr);
        if (!FrameIsValid(box)) return;
        gap = kTextGapOverCheck;
    }
    // 5-6. The message in what is left, inside its margins.
    FrameRectTrim(kTrimBottom, &r, gap);
    FrameRectTrim(kTrimTop, &r, kMargin);
    if (p.icon) FrameRectTrim(kTrimRight, &r, kIconRightMargin);
    if (p.text) FramePlace(p.text, kPlaceText, &r, nullptr);
}

void PreferredSize(FrameId box, uint32_t style, FrameSizeQuery* q) {
    const Parts p = PartsOf(box, style);
    // The starting width the message is wrapped to. An icon widens it, so that the icon column
    // does not come out of the text's share.
    float width = (style & DLG_MSG_WIDE) ? DLG_MSG_WIDE_CONTENT_WIDTH : DLG_MSG_CONTENT_WIDTH;
    if (p.icon) width += DLG_MSG_ICON_EXTRA_WIDTH;
    // The height on offer may be negative; it is raised to 0 so that the rectangle is not upside
    // down.
    FrameRect r{0, 0, width, std::max(0.0f, q->availHeight)};
    FrameSize row{0, 0}, icon{0, 0}, check{0, 0}, margins{0, 0}, text{0, 0};
    FrameRect buttons = r;
    for (FrameId b : p.buttons) {
        if (!b) continue;
        FramePlaceRequest req{0x4, DLG_MSG_BUTTON_MIN_WIDTH, 0, 0, 0, 0, 0};
        FramePlaceMeasure(b, kPlaceButton, &buttons, &req, &row);
        // Leaves q->answer as it was, since there is no box left to give a size for.
        if (!FrameIsValid(box)) return;
    }
    FrameRectTrim(kTrimBottom, &r, row.height);
    if (p.icon) {
        FramePlaceRequest req{0x1 | 0x8, DLG_MSG_ICON_SIZE, DLG_MSG_ICON_SIZE, 0, 0, 0, 0};
        FramePlaceMeasure(p.icon, kPlaceIcon, &r, &req, &icon);
        // Adds the margin of 10 to the icon's own measured size, so icon.width stands for the
        // whole column. The trims below do the same for check and margins.
        FrameRectTrimAccum(kTrimLeft, &r, kMargin, &icon);
    }
    float gap = kTextGap;
    if (p.check) {
        FrameRectTrimAccum(kTrimBottom, &r, kMargin, &check);
        FramePlaceMeasure(p.check, kPlaceCheck, &r, nullptr, &check);
        if (!FrameIsValid(box)) return;
        gap = kTextGapOverCheck;
    }
    FrameRectTrimAccum(kTrimBottom, &r, gap, &margins);
    FrameRectTrimAccum(kTrimTop, &r, kMargin, &margins);
    if (p.icon) FrameRectTrimAccum(kTrimRight, &r, kIconRightMargin, &margins);
    if (p.text) {
        FramePlaceMeasure(p.text, kPlaceText, &r, nullptr, &text);
        if (!FrameIsValid(box)) return;
    }
    // The icon column stands left of the check box and of the message.
    const float w = std::max({row.width, icon.width + check.width, icon.width + text.width + margins.width});
    // Icon and message share a band, so the taller counts; check box and buttons stack below it.
    // An icon 48 high beside a text of 20 with margins of 14 + 10 gives 48, and a row of 30 makes
    // 78.
    const float h = std::max(icon.height, text.height + margins.height) + check.height + row.height;
    // A short message still gets the minimum size.
    q->answer[0] = std::max(w, DLG_MSG_MIN_WIDTH);
    q->answer[1] = std::max(h, DLG_MSG_MIN_HEIGHT);
}

// A box without that child ignores the request, so a caller may set labels without knowing the
// button set.
void SetLabel(FrameId box, uint32_t childId, uintptr_t encoded) {
    if (const FrameId child = FrameGetChild(box, childId)) CtlSet76(child, encoded);
}

// Stricter than SetLabel: reading or setting the check state of a box made without a check box is
// a caller error and asserts.
FrameId CheckBox(FrameId box, uint32_t style) {
    ASSERT(style & DLG_MSG_CHECKBOX);
    const FrameId check = FrameGetChild(box, DLG_MSG_CHILD_CHECK);
    ASSERT(check != 0);
    return check;
}

}  // namespace

// Acts on the message first and then passes it on. Creation comes in two steps: create builds the
// children, created asks for their skins. The box keeps no object of its own; everything is worked
// out from its style and its children each time.
uint32_t DlgMsgProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    const uint32_t style = rec->style;
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: {
        auto* info = reinterpret_cast<FrameClassInfo*>(wparam);
        *info->baseProc = CtlFocusChromeProc;
        *info->style |= FRAME_STYLE_MODAL | FRAME_STYLE_POPUP;
        break;
    }
    case FRAME_MSG_CREATE: BuildChildren(frame, style, reinterpret_cast<const uint16_t*>(wparam)); break;
    case FRAME_MSG_CREATED: PushSkin(frame); break;
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(wparam);
        // Only the box's own children report results.
        if (n && n->frame && FrameGetChild(frame, n->childId) == n->frame) Report(frame, style, *n);
        break;
    }
    case FRAME_MSG_CLIENT_RECT: Layout(frame, style, reinterpret_cast<const FrameClientInfo*>(wparam)); break;
    case FRAME_MSG_SIZE_QUERY: PreferredSize(frame, style, reinterpret_cast<FrameSizeQuery*>(wparam)); break;
    case DLG_MSG_GET_CHECK: {
        ASSERT(lparam != 0);
        *reinterpret_cast<uintptr_t*>(lparam) = CtlGet72(CheckBox(frame, style)) ? 1 : 0;
        break;
    }
    case DLG_MSG_SET_TEXT:
        if (const FrameId view = FrameGetChild(frame, DLG_MSG_CHILD_TEXT)) {
            if (const FrameId text = CtlViewGetContent(view); text && wparam)
                CtlTextMlSetText(text, reinterpret_cast<const uint16_t*>(wparam));
        }
        if (FrameIsValid(frame)) FrameInvalidate(frame);
        break;
    case DLG_MSG_SET_BUTTON2: SetLabel(frame, DLG_MSG_CHILD_BUTTON2, wparam); break;
    case DLG_MSG_SET_CHECK:
        ASSERT(wparam <= 1);
        CtlSet71(CheckBox(frame, style), wparam);
        break;
    case DLG_MSG_SET_CHECK_TEXT: SetLabel(frame, DLG_MSG_CHILD_CHECK, wparam); break;
    case DLG_MSG_SET_BUTTON4: SetLabel(frame, DLG_MSG_CHILD_BUTTON4, wparam); break;
    case DLG_MSG_SET_BUTTON5: SetLabel(frame, DLG_MSG_CHILD_BUTTON5, wparam); break;
    case DLG_MSG_SET_BUTTON6: SetLabel(frame, DLG_MSG_CHILD_BUTTON6, wparam); break;
    case DLG_MSG_SET_ICON:
        if (const FrameId icon = FrameGetChild(frame, DLG_MSG_CHILD_ICON)) FrameSendMessage(icon, CTL_IMG_MSG_SET_IMAGE, wparam, 0);
        if (FrameIsValid(frame)) FrameInvalidate(frame);
        break;
    default: break;
    }
    // A handler or the parent may have destroyed the box during the switch, and the message then
    // must not travel on. A message without a frame is still passed on.
    if (frame && !FrameIsValid(frame)) return 0;
    return FrameCallNext(rec, wparam, lparam);
}

// The encoded text travels as the creation parameter and reaches BuildChildren as the create
// message's wparam.
FrameId DlgMsg(FrameId parent, uint32_t style, uint32_t childId, const uint16_t* encoded) {
    return FrameCreate(parent, style, childId, DlgMsgProc, reinterpret_cast<uintptr_t>(encoded), nullptr);
}

// For the class query of a box built on this one: it makes DlgMsgProc the base procedure and adds
// the given style bits to those already there. The returned info lets the caller set more.
FrameClassInfo* DlgMsgDerive(uintptr_t classQuery, uint32_t style) {
    auto* info = reinterpret_cast<FrameClassInfo*>(classQuery);
    *info->style |= style;
    *info->baseProc = DlgMsgProc;
    return info;
}

// setMsg is one of the messages that take encoded text as wparam, such as DLG_MSG_SET_TEXT or
// DLG_MSG_SET_BUTTON2.
void DlgMsgSetTextId(FrameId box, uint32_t setMsg, uint32_t textId) {
    FrameSendMessage(box, setMsg, reinterpret_cast<uintptr_t>(TextEncodeId(textId)), 0);
}

void DlgMsgSetIconImageList(HFrameImageList list) {
    ASSERT(list != nullptr);
    // Duplicated before the old handle is closed, so passing in the list already held works too.
    // The caller keeps its own handle.
    HFrameImageList kept = HandleDuplicate(list);
    if (g_icons) HandleClose(g_icons);
    g_icons = kept;
    // Removing first keeps ReleaseIcons registered once, however often the list is replaced.
    EvtRemoveHandler(EVT_QUIT, ReleaseIcons);
    EvtAddHandler(EVT_QUIT, ReleaseIcons, 0);
}

// Returns the held handle itself, not a duplicate, so the caller must not close it. It is null
// before a list is set and after ReleaseIcons has run.
HFrameImageList DlgMsgGetIconImageList() { return g_icons; }
