// The concise skill text offer (see ActDlgConciseSkillTextOffer.h).
#include "Ui/Pregame/ActDlgConciseSkillTextOffer.h"

#include <algorithm>

#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrFont.h"
#include "Shell/Pr.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlDlg.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Game/Skills/GmSkHelpers.h"
#include "Client/Const/ConstSkill.h"

namespace {

constexpr uint32_t kStyleBits = 0x80, kButtonStyle = 0x20300, kTextStyle = 0x300;
constexpr uint32_t kTextConcise = 81865, kTextFull = 81866, kTextQuestion = 81867, kTextConciseExample = 81868,
                   kTextFullExample = 81869;
// The notification code of a pressed button.
constexpr uint32_t kPressed = 6;

// Lays out two buttons and three texts from the bottom edge up and answers with a single press.
// OnQuerySize and OnRect must agree on the gaps between children, or the content will not fit the
// size asked for.
class CActDlgConciseSkillTextOffer : public CUiFrame {
public:
    static void StyleQuery(FrameClassInfo* info) { *info->style |= kStyleBits; }

    void OnCreate(uintptr_t) override {
        Button(ACT_SKILL_OFFER_CHILD_CONCISE, kTextConcise);
        Button(ACT_SKILL_OFFER_CHILD_FULL, kTextFull);
        Text(ACT_SKILL_OFFER_CHILD_QUESTION, TextEncodeId(kTextQuestion));
        // Both examples describe the same skill under the same name, so that only the length of
        // the description differs.
        const SkillDef* skill = ConstSkillGet(ACT_SKILL_OFFER_SKILL);
        const TextWord* name = TextEncodeId(skill->nameText);
        // The second argument of GmSkillGetDescription picks the form: 1 here for the concise
        // text, 0 below for the full one.
        Text(ACT_SKILL_OFFER_CHILD_CONCISE_TEXT,
             TextEncodeIdArgs(kTextConciseExample, TEXT_PARAM_SEG1, name, TEXT_PARAM_SEG2,
                              GmSkillGetDescription(ACT_SKILL_OFFER_SKILL, 1), TEXT_PARAM_END));
        Text(ACT_SKILL_OFFER_CHILD_FULL_TEXT,
             TextEncodeIdArgs(kTextFullExample, TEXT_PARAM_SEG1, name, TEXT_PARAM_SEG2,
                              GmSkillGetDescription(ACT_SKILL_OFFER_SKILL, 0), TEXT_PARAM_END));
    }

    // Adds the dialog handler once creation is finished, and returns false so that the message is
    // still processed further.
    bool Handle(FrameMsgRecord* rec, uintptr_t, uintptr_t, uint32_t*) {
        if (rec->msg == FRAME_MSG_CREATED) FrameAddHandler(frame, UiCtlDlgProc, 0);
        return false;
    }

    // Stores the answer before telling the parent, so a parent that reads the preferences on the
    // notification finds them already set. Presses from other children are ignored.
    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (!n || n->code != kPressed) return;
        if (n->childId != ACT_SKILL_OFFER_CHILD_CONCISE && n->childId != ACT_SKILL_OFFER_CHILD_FULL) return;
        const bool concise = n->childId == ACT_SKILL_OFFER_CHILD_CONCISE;
        PrSetFlag(ACT_SKILL_OFFER_PREF_CONCISE, concise ? 1 : 0);
        PrSetFlag(ACT_SKILL_OFFER_PREF_OFFER, 0);
        // The parent may destroy the dialog while handling the notification, and this object with
        // it. The id is therefore copied first, and no member is touched afterwards.
        const FrameId self = frame;
        FrameNotifyParent(self, concise ? ACT_SKILL_OFFER_CHOSE_CONCISE : ACT_SKILL_OFFER_CHOSE_FULL, 0, 0);
        if (FrameIsValid(self)) FrameDestroy(self);
    }

    // From the top: the question, the full example, its button, the concise
    // example, its button, with two font heights before each button's example
    // and one before each button.
    void OnRect(uintptr_t w) override {
        const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
        if (!info) return;
        const float font = FrameGetFontHeight(frame);
        struct Step {
            uint32_t child;
            float    gapAfter;
        } const steps[] = {{ACT_SKILL_OFFER_CHILD_QUESTION, 2},
                           {ACT_SKILL_OFFER_CHILD_FULL_TEXT, 1},
                           {ACT_SKILL_OFFER_CHILD_FULL, 2},
                           {ACT_SKILL_OFFER_CHILD_CONCISE_TEXT, 1},
                           {ACT_SKILL_OFFER_CHILD_CONCISE, 0}};
        // Heights are counted down from the top edge. With a height of 300, a font height of 10
        // and a question 40 high, the question sits at 260 and the full example starts below 260 -
        // 2 * 10 = 240.
        float top = info->height;
        for (const Step& s : steps) {
            const FrameId child = FrameGetChild(frame, s.child);
            // A missing child takes up neither its height nor its gap.
            if (!child) continue;
            const FrameSize size = FrameMeasure(child, {info->width, 0});
            top -= size.height;
            // Buttons keep their measured width; texts get the whole width, the one they were
            // measured with.
            FrameSetRect(child, {0, top}, {IsButton(s.child) ? size.width : info->width, size.height});
            top -= s.gapAfter * font;
        }
    }

    // Measures the buttons first, because the wider of them may widen the column in which the
    // texts wrap.
    void OnQuerySize(uintptr_t w) override {
        const auto* q = reinterpret_cast<const FrameSizeQuery*>(w);
        if (!q || !q->answer) return;
        const FrameSize concise = Measure(ACT_SKILL_OFFER_CHILD_CONCISE, 0), full = Measure(ACT_SKILL_OFFER_CHILD_FULL, 0);
        // Buttons 120 and 90 wide give a column of 400; one 450 wide makes it 450.
        const float column = std::max({float(ACT_SKILL_OFFER_MIN_TEXT_WIDTH), concise.width, full.width});
        const FrameSize question = Measure(ACT_SKILL_OFFER_CHILD_QUESTION, column);
        const FrameSize conciseText = Measure(ACT_SKILL_OFFER_CHILD_CONCISE_TEXT, column);
        const FrameSize fullText = Measure(ACT_SKILL_OFFER_CHILD_FULL_TEXT, column);
        q->answer[0] = std::max({concise.width, full.width, conciseText.width, fullText.width, question.width});
        // The six font heights are the sum of the gaps in OnRect, 2 + 1 + 2 + 1; a change to one
        // needs the same change to the other.
        q->answer[1] = concise.height + full.height + question.height + conciseText.height + fullText.height +
                       6 * FrameGetFontHeight(frame);
    }

private:
    static bool IsButton(uint32_t child) {
        return child == ACT_SKILL_OFFER_CHILD_CONCISE || child == ACT_SKILL_OFFER_CHILD_FULL;
    }
    void Button(uint32_t id, uint32_t text) {
        FrameCreate(frame, kButtonStyle, id, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(text)), nullptr);
    }
    void Text(uint32_t id, const TextWord* text) {
        const FrameId f = FrameCreate(frame, kTextStyle, id, CtlTextMlProc, 0, nullptr);
        CtlTextMlSetText(f, text);
    }
    // A missing child measures 0 by 0, so it adds nothing to the sums and maxima of OnQuerySize.
    FrameSize Measure(uint32_t child, float width) const {
        const FrameId f = FrameGetChild(frame, child);
        return f ? FrameMeasure(f, {width, 0}) : FrameSize{0, 0};
    }
};

}  // namespace

uint32_t ActDlgConciseSkillTextOfferProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CActDlgConciseSkillTextOffer>::Proc(rec, wparam, lparam);
}
