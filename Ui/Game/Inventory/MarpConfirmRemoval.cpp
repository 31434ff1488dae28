// The removal confirmation (see MarpConfirmRemoval.h).
#include "Ui/Game/Inventory/MarpConfirmRemoval.h"

#include <algorithm>
#include <memory>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Rtl.h"
#include "Client/State/ItemCli.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrFont.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlDlg.h"
#include "Ui/Controls/UiCtlInstance.h"

namespace {

// Asks the player to confirm an action on an item and reports the answer to the frame that opened
// the question. MarpConfirmRemoval creates the dialog as a child of the opener, and OnCreate
// copies the parameters and builds the question with its two buttons. Both buttons and a close
// lead to Answer, which notifies the opener once with the item id. An opener can park a word or a
// pair of words in the dialog by message and read them back later. Whether an item needs the
// question at all is asked separately through MarpConfirmFirst.
constexpr uint32_t kQuestionStyle = 0x300, kConfirmStyle = 0x24300, kCancelStyle = 0x22300;
constexpr uint32_t kNameFlags = 247;

class CMarpConfirmRemoval : public CUiFrame {
public:
    static void StyleQuery(FrameClassInfo* info) { *info->style |= FRAME_STYLE_MODAL | FRAME_STYLE_POPUP; }

    void OnCreate(uintptr_t w) override {
        const auto* p = reinterpret_cast<const MarpConfirmRemovalParam*>(w);
        ASSERT(p != nullptr);
        ASSERT(p->item != 0 && p->kind < MARP_KIND_COUNT);
        // MarpConfirmRemoval passes a record on its own stack, so the values have to be copied
        // while the creation runs.
        item_ = p->item, second_ = p->second, kind_ = p->kind;
        Button(MARP_CHILD_CONFIRM, kConfirmStyle, MARP_TEXT_CONFIRM);
        Button(MARP_CHILD_CANCEL, kCancelStyle, MARP_TEXT_CANCEL);
        const FrameId q = FrameCreate(frame, kQuestionStyle, MARP_CHILD_QUESTION, CtlTextMlProc, 0, nullptr);
        // The second item takes precedence in the wording, but the answer still carries the first:
        // with item 10 and second 20 the question names 20 and the opener is told 10.
        const uint32_t named = second_ ? second_ : item_;
        const uint16_t* name = nullptr;
        if (ItemCliItemExists(named)) name = ItemCliItemGetName(named, kNameFlags, 0);
        else LogMsgA(LOG_LEVEL_ERROR, "MarpConfirmRemoval: item %u is gone; the question names no item", named);
        if (q)
            CtlTextMlSetText(q, TextEncodeIdArgs(MarpConfirmRemovalText(kind_), TEXT_PARAM_SEG1,
                                                 name ? name : TextEncodeId(1), TEXT_PARAM_END));
    }

    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t l, uint32_t* result) {
        *result = 0;
        switch (rec->msg) {
        case FRAME_MSG_CREATED: FrameAddHandler(frame, UiCtlDlgProc, UI_DLG_CLOSE); return false;
        case FRAME_MSG_CLOSE_QUERY: Answer(MARP_NOTIFY_CANCELLED, false); return false;
        case MARP_MSG_GET_ITEM:
            if (l) *reinterpret_cast<uint32_t*>(l) = item_;
            return true;
        case MARP_MSG_GET_WORD:
            // Reading is allowed only after MARP_MSG_SET_WORD has stored something; the pair below
            // follows the same rule.
            ASSERT(word_ != nullptr);
            if (l) *reinterpret_cast<uint32_t*>(l) = *word_;
            return true;
        case MARP_MSG_GET_PAIR:
            ASSERT(pair_ != nullptr);
            if (l) std::copy(pair_.get(), pair_.get() + 2, reinterpret_cast<uint32_t*>(l));
            return true;
        case MARP_MSG_SET_WORD:
            // Allocated on the first set, so a null pointer means that no word was ever stored.
            // Later sets overwrite the same storage.
            if (!word_) word_ = std::make_unique<uint32_t>();
            *word_ = uint32_t(w);
            return true;
        case MARP_MSG_SET_PAIR:
            // The parameter must point at two 32-bit words. They are copied, so the sender may
            // drop its array afterwards.
            ASSERT(w != 0);
            if (!pair_) pair_ = std::make_unique<uint32_t[]>(2);
            std::copy(reinterpret_cast<const uint32_t*>(w), reinterpret_cast<const uint32_t*>(w) + 2, pair_.get());
            return true;
        default: return false;
        }
    }

    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (!n || n->code != 6) return;
        if (n->childId == MARP_CHILD_CONFIRM) Answer(MARP_NOTIFY_CONFIRMED, true);
        else if (n->childId == MARP_CHILD_CANCEL) Answer(MARP_NOTIFY_CANCELLED, true);
    }

    // The question at the top at its measured size; one font height below
    // it the cancel button at the right and the confirm button to its left.
    void OnRect(uintptr_t w) override {
        const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
        if (!info) return;
        const FrameSize confirm = Measure(MARP_CHILD_CONFIRM, 0), cancel = Measure(MARP_CHILD_CANCEL, 0);
        const FrameSize question = Measure(MARP_CHILD_QUESTION, info->width);
        // Capped at the client height, so that a long question does not start below the lower
        // edge.
        const float qh = std::min(question.height, info->height);
        if (const FrameId q = FrameGetChild(frame, MARP_CHILD_QUESTION))
            FrameSetRect(q, {0, info->height - qh}, {std::min(question.width, info->width), qh});
        // Heights count upward. In a client of 300 by 200 with a question 60 high and a font
        // height of 12, top is 128; buttons of 100 by 24 then sit at y 104, cancel at x 200 and
        // confirm at x 100.
        const float top = info->height - qh - FrameGetFontHeight(frame);
        if (const FrameId b = FrameGetChild(frame, MARP_CHILD_CANCEL))
            FrameSetRect(b, {info->width - cancel.width, top - cancel.height}, cancel);
        if (const FrameId b = FrameGetChild(frame, MARP_CHILD_CONFIRM))
            FrameSetRect(b, {info->width - cancel.width - confirm.width, top - confirm.height}, confirm);
    }

    void OnQuerySize(uintptr_t w) override {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        if (!q || !q->answer) return;
        const FrameSize confirm = Measure(MARP_CHILD_CONFIRM, 0), cancel = Measure(MARP_CHILD_CANCEL, 0);
        // The two buttons alone set the width and the question wraps inside it. The height adds up
        // the same parts that OnRect stacks: question, one font height and the taller button.
        const float width = confirm.width + cancel.width;
        const FrameSize question = Measure(MARP_CHILD_QUESTION, width);
        q->answer[0] = width;
        q->answer[1] = question.height + std::max(confirm.height, cancel.height) + FrameGetFontHeight(frame);
    }

private:
    // One answer per dialog: the buttons answer and destroy it; a close
    // through the chrome answers 7 and lets the close go on.
    void Answer(uint32_t code, bool destroy) {
        if (answered_) return;
        // Set before the opener is told, because the opener may close the dialog in response,
        // which would come back here through the close query.
        answered_ = true;
        // The opener may destroy the dialog during the notification and this object with it, so
        // afterwards only the local copy of the frame id is used.
        const FrameId self = frame;
        FrameNotifyParent(self, code, item_, 0);
        if (destroy && FrameIsValid(self) && !FrameIsDestroying(self)) FrameDestroy(self);
    }
    void Button(uint32_t id, uint32_t style, uint32_t text) {
        const FrameId b = FrameCreate(frame, style, id, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(text)),
                                      nullptr);
        if (b) FrameSetHandlerFlags(b, UiCtlBtnProc, UI_BTN_MIN_100, UI_BTN_MIN_100);
    }
    FrameSize Measure(uint32_t id, float width) const {
        const FrameId f = FrameGetChild(frame, id);
        return f ? FrameMeasure(f, {width, 0}) : FrameSize{0, 0};
    }

    // The kind starts at a value that MarpConfirmRemovalText rejects, so using it before OnCreate
    // has set it would trip the assertion.
    uint32_t                    item_ = 0, second_ = 0, kind_ = MARP_KIND_COUNT;
    std::unique_ptr<uint32_t>   word_;
    std::unique_ptr<uint32_t[]> pair_;
    bool                        answered_ = false;
};

}  // namespace

// Kind 1 has no text, and its 0 entry just keeps the table aligned with the kinds. Kind 3 gives
// 78776, and kinds 6 to 9 share 78779.
uint32_t MarpConfirmRemovalText(uint32_t kind) {
    static constexpr uint32_t kTexts[MARP_KIND_COUNT] = {78775, 0, 79421, 78776, 78777, 78778, 78779, 78779, 78779, 78779};
    ASSERT(kind < MARP_KIND_COUNT && kind != 1);
    return kTexts[kind];
}

uint32_t MarpConfirmRemovalProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CMarpConfirmRemoval>::Proc(rec, wparam, lparam);
}

FrameId MarpConfirmRemoval(FrameId opener, uint32_t childId, uint32_t item, uint32_t second, uint32_t kind) {
    // An older question under the same id goes first, so the opener has one at a time. Handle
    // answers on a close query and not on a destroy, so the replaced question sends no answer.
    if (const FrameId old = FrameGetChild(opener, childId)) FrameDestroy(old);
    const MarpConfirmRemovalParam p{item, second, kind};
    return FrameCreate(opener, 0, childId, MarpConfirmRemovalProc, reinterpret_cast<uintptr_t>(&p), nullptr);
}

namespace {
MarpConfirmRule g_confirmRule = nullptr;
}  // namespace

bool MarpConfirmFirst(uint32_t item) {
    // An installed rule decides alone; its result is returned unchanged.
    if (g_confirmRule) return g_confirmRule(item);
    return StubReturnZero() != 0;
}

// One rule serves the whole process. Setting a new one replaces the last, and null removes it.
void MarpSetConfirmRule(MarpConfirmRule rule) { g_confirmRule = rule; }
