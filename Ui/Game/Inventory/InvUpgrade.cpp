// The upgrade window (see InvUpgrade.h).
#include "Ui/Game/Inventory/InvUpgrade.h"

#include <algorithm>

#include "Base/rtl/Log.h"
#include "Client/State/ItemCli.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrNonclient.h"
#include "Shell/Text.h"
#include "Ui/Controls/GmCtlItemImage.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlInstance.h"

namespace {

// Shows the outcome of a proposed item upgrade and collects the player's decision on it. OnCreate
// reads the creation record once and fills the child frames with texts and an icon; nothing of the
// record is kept afterwards. OnQuerySize and OnRect look the children up by id, measure them and
// arrange them. Applying sends ItemCliSendMsg136, while cancelling, closing or destroying the
// window sends ItemCliSendMsg135. The flag answered_ is shared by both paths, so one window sends
// just one of the two.
constexpr uint32_t kTextStyle = 0x300, kButtonStyle = 0x20300;
constexpr uint32_t kResultTextStyle = 7;
constexpr uint32_t kComponentFlags = 1, kTargetFlags = 65, kResultFlags = 65, kNameFlags = 69;

// The description (or name) of an item the window names; the empty text
// for an item the item client no longer knows.
const uint16_t* ItemText(uint32_t item, uint32_t flags, bool name) {
    // The zero test comes first, so an absent id never reaches the item client. Both cases are
    // logged and leave the window usable with a blank text.
    if (!item || !ItemCliItemExists(item)) {
        LogMsgA(LOG_LEVEL_NOTICE, "InvUpgrade: item %u is unknown; its text is left empty", item);
        return TextEncodeId(1);
    }
    return name ? ItemCliItemGetName(item, flags, 0) : ItemCliItemGetDescription(item, flags, 0);
}

class CInvUpgrade : public CUiFrame {
public:
    void OnCreate(uintptr_t w) override {
        // Starts zeroed, so opening without a record gives ids of 0: ItemText then logs and
        // returns the empty text for each text asked of it, and the icon is told
        // GM_ITEM_SOURCE_NONE.
        InvUpgradeRecord r{};
        if (const auto* p = reinterpret_cast<const InvUpgradeRecord*>(w)) r = *p;
        else LogMsgA(LOG_LEVEL_ERROR, "InvUpgrade: opened without an upgrade; it shows none");
        FrameSetTitle(frame, TextEncodeId(INV_UPGRADE_TEXT_TITLE));
        if (const FrameId t = Text(INV_UPGRADE_CHILD_EXPLAIN))
            CtlTextMlSetText(t, TextEncodeIdArgs(INV_UPGRADE_TEXT_EXPLAIN, TEXT_PARAM_SEG1,
                                                 ItemText(r.component, kComponentFlags, false), TEXT_PARAM_SEG2,
                                                 ItemText(r.target, kTargetFlags, false), TEXT_PARAM_END));
        if (const FrameId icon = FrameCreate(frame, 0, INV_UPGRADE_CHILD_ICON, GmCtlItemImageProc, 0, nullptr)) {
            // This record lives on the stack, so the pointer sent on the next line is good only
            // while that send runs.
            const GmCtlItemImageShow show{0, r.result, r.result ? uint32_t(GM_ITEM_SOURCE_ITEM) : uint32_t(GM_ITEM_SOURCE_NONE)};
            FrameSendMessage(icon, GM_ITEM_IMAGE_MSG_SHOW, reinterpret_cast<uintptr_t>(&show), 0);
        }
        if (const FrameId t = Text(INV_UPGRADE_CHILD_RESULT)) {
            FrameSetTextStyle(t, kResultTextStyle);
            CtlTextMlSetText(t, ItemText(r.result, kResultFlags, false));
        }
        if (const FrameId t = Text(INV_UPGRADE_CHILD_NAME)) CtlTextMlSetText(t, ItemText(r.result, kNameFlags, true));
        Button(INV_UPGRADE_CHILD_CANCEL, INV_UPGRADE_TEXT_CANCEL);
        Button(INV_UPGRADE_CHILD_APPLY, INV_UPGRADE_TEXT_TITLE);
    }

    bool Handle(FrameMsgRecord* rec, uintptr_t, uintptr_t, uint32_t*) {
        // A close (the cancel button, the close box, Escape, close-all) tells
        // the server before the ordinary handling; so does a window
        // destroyed without a close (the registry replacing or dropping it),
        // so that the server never waits on an upgrade nobody can answer.
        if (rec->msg == FRAME_MSG_CLOSE_QUERY || rec->msg == FRAME_MSG_DESTROY) Cancel();
        // False leaves the message to the ordinary handling, so a close still goes on after
        // Cancel. The destroy that follows a close finds answered_ set and sends nothing more.
        return false;
    }

    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        // Once an answer is out further notifications are dropped, so a second click on apply
        // cannot send a second message.
        if (!n || n->code != 6 || answered_) return;
        if (n->childId == INV_UPGRADE_CHILD_CANCEL) {
            // Sends nothing here: the close comes back to Handle as a close query, and Cancel does
            // the sending there.
            FrameClose(frame);
        } else if (n->childId == INV_UPGRADE_CHILD_APPLY) {
            // Must be set before the frame is destroyed, because FRAME_MSG_DESTROY runs Cancel,
            // which would otherwise send a cancel right after the apply.
            answered_ = true;
            ItemCliSendMsg136();
            if (!FrameIsDestroying(frame)) FrameDestroy(frame);
        }
    }

    // Gaps of half a font height: the explanation along the top, the two
    // buttons along the lower edge at the right (cancel rightmost), and
    // between them the icon at the left with the result's text and, below
    // it, its name to the icon's right.
    void OnRect(uintptr_t w) override {
        const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
        if (!info) return;
        const float gap = FrameGetFontHeight(frame) / 2;
        const FrameSize cancel = Measure(INV_UPGRADE_CHILD_CANCEL, 0), apply = Measure(INV_UPGRADE_CHILD_APPLY, 0);
        const FrameSize explain = Measure(INV_UPGRADE_CHILD_EXPLAIN, info->width);
        // Heights count upward from the lower edge, so top starts at the full height and moves
        // down as rows are used. The buttons sit at y 0.
        float top = info->height;
        Place(INV_UPGRADE_CHILD_EXPLAIN, 0, top - explain.height, info->width, explain.height);
        top -= explain.height + gap;
        Place(INV_UPGRADE_CHILD_CANCEL, info->width - cancel.width, 0, cancel.width, cancel.height);
        // With a client width of 300, a gap of 8, cancel 80 wide and apply 90 wide, cancel starts
        // at 220 and apply at 300 - 80 - 8 - 90 = 122.
        Place(INV_UPGRADE_CHILD_APPLY, info->width - cancel.width - gap - apply.width, 0, apply.width, apply.height);
        Place(INV_UPGRADE_CHILD_ICON, 0, top - INV_UPGRADE_ICON_HEIGHT, INV_UPGRADE_ICON_WIDTH, INV_UPGRADE_ICON_HEIGHT);
        // With a gap of 8 the text column starts at 60. The clamp keeps its width from going
        // negative when the window is narrower than that.
        const float left = INV_UPGRADE_ICON_WIDTH + gap, width = std::max(0.0f, info->width - left);
        const FrameSize result = Measure(INV_UPGRADE_CHILD_RESULT, width), name = Measure(INV_UPGRADE_CHILD_NAME, width);
        Place(INV_UPGRADE_CHILD_RESULT, left, top - result.height, width, result.height);
        Place(INV_UPGRADE_CHILD_NAME, left, top - result.height - name.height, width, name.height);
    }

    void OnQuerySize(uintptr_t w) override {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        if (!q || !q->answer) return;
        const float gap = FrameGetFontHeight(frame) / 2;
        const FrameSize cancel = Measure(INV_UPGRADE_CHILD_CANCEL, 0), apply = Measure(INV_UPGRADE_CHILD_APPLY, 0);
        const float buttons = cancel.width + gap + apply.width;
        const float width = std::max(buttons, INV_UPGRADE_ICON_WIDTH + gap + buttons);
        // The text column comes out as wide as the button row: with buttons of 80 and 90 and a gap
        // of 8 the row is 178, the window 52 + 8 + 178 = 238 and the text column 178 again.
        const float textWidth = width - INV_UPGRADE_ICON_WIDTH - gap;
        // The middle band takes the taller of the icon and the two stacked texts: texts of 40 and
        // 16 make 56, so the icon's 64 wins, while 60 and 16 make 76.
        const float middle = std::max(INV_UPGRADE_ICON_HEIGHT, Measure(INV_UPGRADE_CHILD_RESULT, textWidth).height +
                                                                   Measure(INV_UPGRADE_CHILD_NAME, textWidth).height);
        q->answer[0] = width;
        // The explanation is measured at the final width, as OnRect does with the client width,
        // since its height depends on where the lines wrap.
        q->answer[1] = Measure(INV_UPGRADE_CHILD_EXPLAIN, width).height + gap + middle + gap +
                       std::max(cancel.height, apply.height);
    }

private:
    // Reached from both the close query and the destroy, so the flag is tested and set here before
    // sending.
    void Cancel() {
        if (answered_) return;
        answered_ = true;
        ItemCliSendMsg135();
    }
    FrameId Text(uint32_t id) { return FrameCreate(frame, kTextStyle, id, CtlTextMlProc, 0, nullptr); }
    void Button(uint32_t id, uint32_t text) {
        FrameCreate(frame, kButtonStyle, id, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(text)), nullptr);
    }
    // A child that could not be created measures as zero and Place skips it, so the layout still
    // works for the others.
    FrameSize Measure(uint32_t id, float width) const {
        const FrameId f = FrameGetChild(frame, id);
        return f ? FrameMeasure(f, {width, 0}) : FrameSize{0, 0};
    }
    void Place(uint32_t id, float x, float y, float w, float h) const {
        if (const FrameId f = FrameGetChild(frame, id)) FrameSetRect(f, {x, y}, {w, h});
    }

    bool answered_ = false;  // the confirm or the cancel went out
};

}  // namespace

uint32_t InvUpgradeProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CInvUpgrade>::Proc(rec, wparam, lparam);
}
