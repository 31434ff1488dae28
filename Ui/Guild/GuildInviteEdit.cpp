/*
 * Runs the name entry through one frame class whose main state is a pointer to its row of a
 * constant table; cost, length limit, texts and request type come from that row. Typing shows or
 * hides the invite button, pressing it leads to Invite, and Invite opens an error box, opens a
 * confirmation or goes straight to Send. The name is not stored: both steps read it from the edit
 * box through Typed. Both boxes are children of the entry, so the confirmation's result comes back
 * through OnChildNotify.
 */
#include "Ui/Guild/GuildInviteEdit.h"

#include <string>

#include "Base/rtl/Assert.h"
#include "Client/State/GuCli.h"
#include "Client/State/ItemCli.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Frame/FrForm.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlEditSkin.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlMsgBox.h"
#include "Ui/Game/GmGold.h"
#include "Ui/Guild/GuildInvitation.h"
#include "Ui/Guild/GuildTransaction.h"

namespace {

constexpr uint32_t kEditStyle = 0x92E000, kGoldStyle = 0x21000, kConfirmStyle = 0x254030;

// Indexed by GuildInviteKind, so the rows must stay in that enum's order: alliance, guest, member.
// maxLength may not exceed GUCLI_GUILD_NAME_UNITS, because Typed sizes its buffer by that
// constant.
constexpr GuildInviteEditKind kKinds[GUILD_INVITE_KINDS] = {
    {1000, 28231, GUCLI_GUILD_NAME_UNITS, GUILD_TEXT_NONE_ID, GUCLI_REQ_INVITE_GUILD, 523},
    {100, 28232, GUCLI_NAME_UNITS, GUILD_TEXT_NONE_ID, GUCLI_REQ_INVITE_GUEST, 524},
    {100, 28233, GUCLI_NAME_UNITS, GUILD_TEXT_NONE_ID, GUCLI_REQ_INVITE_MEMBER, 525},
};

// A gold amount as the item client writes it (a plain number before its
// texts are bound).
const TextWord* GoldText(uint32_t amount) {
    if (const ItemCliText16* text = ItemCliFormatGold(amount, 0)) return text;
    return TextEncodeIdArgs(GM_GOLD_TEXT_NUMBER, TEXT_PARAM_NUM1, amount, TEXT_PARAM_END);
}

class CGuildInviteEdit : public CUiFrame {
public:
    void OnCreate(uintptr_t w) override {
        // Set before the children are made, since the steps below and the later handlers read it
        // without a null check. It points into the constant table, so there is nothing to free.
        kind_ = &GuildInviteEditKindGet(uint32_t(w));
        if (const FrameId invite = FrameCreate(
                frame, 0, GUILD_EDIT_CHILD_INVITE, UiCtlBtnProc,
                reinterpret_cast<uintptr_t>(TextEncodeIdArgs(GUILD_TEXT_LITERAL, TEXT_PARAM_STR1, u"+",
                                                             TEXT_PARAM_END)),
                u"BtnInvite"))
            FrameShow(invite, false);
        if (const FrameId edit = FrameCreate(frame, kEditStyle, GUILD_EDIT_CHILD_EDIT, UiCtlEditBoxProc, 0,
                                             u"EditInvite")) {
            FrameSendMessage(edit, CTL_EDIT_SET_MAXLENGTH, kind_->maxLength + 1, 0);
            if (kind_->hintText != GUILD_TEXT_NONE_ID)
                FrameSendMessage(edit, CTL_EDIT_SET_HINT, reinterpret_cast<uintptr_t>(TextEncodeId(kind_->hintText)),
                                 0);
        }
        if (kind_->goldCost) {
            if (const FrameId gold = FrameCreate(frame, kGoldStyle, GUILD_EDIT_CHILD_GOLD, GmGoldProc, 0, u"Gold"))
                FrameSendMessage(gold, GM_GOLD_MSG_SET_AMOUNT, kind_->goldCost, 0);
        }
        // The gold child exists only for a kind with a cost, so the form is chosen by the same
        // test.
        FrameApplyForm(frame, kind_->goldCost ? u"GuildInviteEdit" : u"GuildInviteEdit-NoGold");
    }

    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (!n) return;
        switch (n->childId) {
        case GUILD_EDIT_CHILD_EDIT:
            if (n->code == CTL_EDIT_CHANGED) {
                if (const FrameId invite = Child(GUILD_EDIT_CHILD_INVITE)) FrameShow(invite, !Typed().empty());
            } else if (n->code == CTL_EDIT_ENTER) {
                if (const FrameId invite = Child(GUILD_EDIT_CHILD_INVITE)) FrameSendMessage(invite, CTL_BTN_ACTIVATE, 0, 0);
            }
            break;
        case GUILD_EDIT_CHILD_INVITE:
            // Only a shown button invites: Enter in an empty box does nothing.
            if (n->code == 6 && FrameIsShown(n->frame)) Invite();
            break;
        case GUILD_EDIT_CHILD_CONFIRM:
            // Another result sends nothing and leaves the typed name in the box.
            if (n->code == UI_MSG_BOX_RESULT_FIRST) Send();
            break;
        default: break;
        }
    }

private:
    const GuildInviteEditKind* kind_ = nullptr;

    FrameId Child(uint32_t id) const { return FrameGetChild(frame, id); }

    std::u16string Typed() const {
        const FrameId edit = Child(GUILD_EDIT_CHILD_EDIT);
        if (!edit) return {};
        // Sized for the longest name of the kinds. The terminator is written at maxLength whatever
        // the edit box returned, so the conversion to a string ends inside the buffer.
        char16_t buffer[GUCLI_GUILD_NAME_UNITS + 1] = {};
        FrameSendMessage(edit, CTL_EDIT_GET_TEXT, kind_->maxLength + 1, reinterpret_cast<uintptr_t>(buffer));
        buffer[kind_->maxLength] = 0;
        return buffer;
    }

    void Invite() {
        // Boxes of an earlier attempt go first, which frees their child ids and keeps an old
        // confirmation from sending after a new gold check.
        for (uint32_t old : {GUILD_EDIT_CHILD_ERROR, GUILD_EDIT_CHILD_CONFIRM})
            if (const FrameId f = Child(old)) FrameDestroy(f);
        const std::u16string name = Typed();
        const int32_t        carried = ItemCliHasControlledInventory() ? ItemCliGetGold() : 0;
        // A negative amount becomes 0 before the conversion; -1 as unsigned would be over four
        // billion and pass the check below.
        const uint32_t       gold = carried > 0 ? uint32_t(carried) : 0;
        // With 30 gold carried and a cost of 100 the error names 100 - 30 = 70; with exactly 100
        // the check passes.
        if (gold < kind_->goldCost) {
            GuildOpenErrorBox(frame, GUILD_EDIT_CHILD_ERROR,
                              TextEncodeIdArgs(kind_->noGoldText, TEXT_PARAM_SEG1,
                                               GoldText(kind_->goldCost - gold), TEXT_PARAM_STR2,
                                               name.c_str(), TEXT_PARAM_END));
            return;
        }
        if (!kind_->goldCost || kind_->confirmText == GUILD_TEXT_NONE_ID) {
            Send();
            return;
        }
        UiCtlMsgBoxCreate(frame, kConfirmStyle, GUILD_EDIT_CHILD_CONFIRM,
                          TextEncodeIdArgs(kind_->confirmText, TEXT_PARAM_SEG1, GoldText(kind_->goldCost),
                                           TEXT_PARAM_STR2, name.c_str(), TEXT_PARAM_END));
    }

    void Send() {
        // A local copy: the pointers given to the request point into it, so they hold until Send
        // returns.
        const std::u16string name = Typed();
        if (name.empty()) return;  // emptied while the confirmation was open
        GuildRequestBegin(kind_->requestType, reinterpret_cast<uintptr_t>(name.c_str()), name.c_str());
        // The frame may be gone once the request has begun, so it is checked before its children
        // are touched.
        if (!FrameIsValid(frame)) return;
        if (const FrameId edit = Child(GUILD_EDIT_CHILD_EDIT))
            FrameSendMessage(edit, CTL_EDIT_SET_TEXT, reinterpret_cast<uintptr_t>(u""), 0);
        if (const FrameId invite = Child(GUILD_EDIT_CHILD_INVITE)) FrameShow(invite, false);
    }
};

}  // namespace

const GuildInviteEditKind& GuildInviteEditKindGet(uint32_t kind) {
    ASSERT(kind < GUILD_INVITE_KINDS);
    return kKinds[kind];
}

uint32_t GuildInviteEditProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CGuildInviteEdit>::Proc(rec, wparam, lparam);
}
