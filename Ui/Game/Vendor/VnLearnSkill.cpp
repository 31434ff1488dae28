// The skill trainer page (see VnLearnSkill.h).
#include "Ui/Game/Vendor/VnLearnSkill.h"

#include "Base/rtl/Array.h"
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Client/Const/ConstSkill.h"
#include "Client/State/CharCliDialog.h"
#include "Client/State/CharCliProfession.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/CharCliRequest.h"
#include "Client/State/ItemCli.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderChNames.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrForm.h"
#include "Shell/Text.h"
#include "Ui/Controls/GmCtlSkList.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Game/GmLive.h"
#include "Ui/Game/Vendor/VnService.h"

namespace {

// Runs one purchase at a time against live character state. Build creates the child frames and
// fills the list, and from then on Refresh derives the cost line and the accept button from the
// current selection, gold and points. Accept sends the answer and records the skill in pending,
// which keeps the button hidden until an unlock notice for that skill or a failure notice clears
// it. The procedure ties these together: it finds the page object by frame, subscribes to the
// client notes on create, and turns each note into a Refresh, a row update or a close.
constexpr uint32_t CONST_PROFESSION_LAST = 10;  // professions 0 (none) to 10


constexpr const char* kSource = "VnLearnSkill";

enum : uint32_t {
    kNoteProfessions = 0x1000004Eu,  // {agent, ...}
    kNoteSkillUnlocked = 0x10000051u,  // {skill, ...}
    kNoteStat = 0x10000066u,         // wParam the stat index
    kNoteGold = 0x100000E9u,
};
// One array serves both the subscribe on create and the unsubscribe on destroy, so the two stay
// matched. A note added here also needs its own case in VnLearnSkillProc, or it falls through to
// FrameCallNext.
const uint32_t kNotes[] = {kNoteProfessions, kNoteSkillUnlocked, kNoteStat, VN_NOTE_REQUEST_FAILED, kNoteGold};

constexpr uint32_t kButtonStyle = 0x220000;
constexpr uint32_t kCostColour = 0xFFF0F0F0u;
constexpr uint32_t kMapFlagPvp = 0x40000;
constexpr uint32_t kMapTypePvp = 4;
constexpr uint32_t kSkillFlagTrainer = 0x10;        // unlock state not shown
constexpr uint32_t kSkillFlagKeepsId = 0x400000;    // listed as itself, bought as its variant
constexpr uint32_t kSkillPlaceholder = 3;           // no skill to list again

struct LearnSkill {
    FrameId  frame = 0;
    uint32_t pending = 0;  // the skill asked for, 0 = none
};

bool PvpMap() { return (MsCliGetMapFlags() & kMapFlagPvp) || MsCliGetMapType() == kMapTypePvp; }

FrameId Child(const LearnSkill* t, uint32_t id) { return FrameGetChild(t->frame, id); }

// The record starts as {0, 0}, so a page without its list child reads as having nothing selected.
GmSkListEntryRecord Selection(const LearnSkill* t) {
    GmSkListEntryRecord sel{0, 0};
    if (const FrameId list = Child(t, VN_LEARN_CHILD_LIST))
        FrameSendMessage(list, GM_SKLIST_MSG_GET_SELECTED, reinterpret_cast<uintptr_t>(&sel), 0);
    return sel;
}

// Takes nothing from the caller and reads everything anew, so it can be called after any change.
// The cost line is written even when the accept button ends up hidden.
void Refresh(const LearnSkill* t) {
    const GmSkListEntryRecord sel = Selection(t);
    const uint32_t price = VnLearnSkillPrice();
    const bool points = CharCliGetStat(VN_STAT_POINTS) != 0;
    // Bit 0 of the row value marks a row that cannot be bought. An owned row (3) and an owned,
    // flagged row (3 | 4 = 7) have it set, while a row that is only flagged (4) does not and stays
    // buyable. The price is widened to 64 bits so that a large unsigned price cannot turn negative
    // in the comparison with the gold.
    const bool show = sel.skill && !t->pending && !(sel.value & 1) && VnCarriedGold() >= int64_t(price) && points;
    if (const FrameId accept = Child(t, VN_LEARN_CHILD_ACCEPT)) FrameShow(accept, show);
    if (const FrameId cost = Child(t, VN_LEARN_CHILD_COST)) {
        Array<TextWord> line;
        VnTextAppendCost(&line, price, 1, true);
        CtlTextMlSetText(cost, TextEncodeIdArgs(VN_LEARN_TEXT_COST, TEXT_PARAM_SEG1, line.data, TEXT_PARAM_END));
    }
}

// Called from Build alone. A later change of professions closes the page instead of rewriting the
// caption.
void SetCaption(const LearnSkill* t) {
    const AgentId agent = CharCliGetControlledAgent();
    // A character whose professions the server has not named yet (or named
    // past the table) reads as having none.
    const auto known = [](uint32_t p) { return p <= CONST_PROFESSION_LAST ? p : 0u; };
    const uint32_t primary = known(CharCliCharacterGetPrimaryProfession(agent));
    const uint32_t secondary = known(CharCliCharacterGetSecondaryProfession(agent));
    const TextWord* one = TextEncodeId(ConstCharGetProfessionNameId(primary));
    const TextWord* caption =
        secondary ? TextEncodeIdArgs(VN_LEARN_TEXT_CAPTION_TWO, TEXT_PARAM_SEG1, one, TEXT_PARAM_SEG2,
                                     TextEncodeId(ConstCharGetProfessionNameId(secondary)), TEXT_PARAM_END)
                  : TextEncodeIdArgs(VN_LEARN_TEXT_CAPTION_ONE, TEXT_PARAM_SEG1, one, TEXT_PARAM_END);
    if (const FrameId list = Child(t, VN_LEARN_CHILD_LIST))
        FrameSendMessage(list, GM_SKLIST_MSG_SET_CAPTION, reinterpret_cast<uintptr_t>(caption), 0);
}

FrameId Button(FrameId parent, uint32_t id, uint32_t textId, const char16_t* name) {
    const FrameId b = FrameCreate(parent, kButtonStyle, id, UiCtlBtnProc, 0, name);
    if (b) CtlBtnSetText(b, TextEncodeId(textId));
    return b;
}

// The children are created before the form is applied to them, and the rows are added before
// Refresh reads the selection. The list must exist for rows to be added, but the page still builds
// without it.
void Build(LearnSkill* t, const VnLearnSkillRecord* r) {
    const FrameId f = t->frame;
    Button(f, VN_LEARN_CHILD_ACCEPT, VN_LEARN_TEXT_ACCEPT, u"BtnAccept");
    Button(f, VN_LEARN_CHILD_CANCEL, VN_TEXT_EXIT, u"BtnCancel");
    const FrameId list = FrameCreate(f, 0, VN_LEARN_CHILD_LIST, GmCtlSkListProc, 0, u"ListStock");
    if (list) {
        FrameSendMessage(list, GM_SKLIST_MSG_SET_FILTER, uintptr_t(-3), 0);
        FrameSendMessage(list, GM_SKLIST_MSG_SET_OWNER, CharCliGetControlledAgent(), 0);
        FrameSendMessage(list, GM_SKLIST_MSG_SET_LIST_KIND, 3, 0);
    }
    if (const FrameId cost = FrameCreate(f, 0, VN_LEARN_CHILD_COST, CtlTextMlProc, 0, u"TxtCost"))
        FrameSendMessage(cost, CTL_TEXTML_SET_TEXT_COLOUR, reinterpret_cast<uintptr_t>(&kCostColour), 0);
    FrameApplyForm(f, u"VnLearnSkill");
    for (uint32_t i = 0; list && r->pairs && i < r->count; ++i) {
        // Pairs lie flat in the array: entry 2 has its skill in word 4 and its flag in word 5.
        const uint32_t skill = r->pairs[2 * i], flag = r->pairs[2 * i + 1];
        uint32_t rowFlags = flag ? uint32_t(VN_LEARN_ROW_FLAGGED) : 0u;
        const SkillDef* d = ConstSkillGet(skill);
        // The unlock state is asked for the id the trainer teaches, not for the variant the row
        // may show. A skill with no definition, or with the trainer flag, is never marked as owned
        // here.
        if (d && !(d->flags & kSkillFlagTrainer) && CharCliSkillGetUnlockState(skill)) rowFlags |= VN_LEARN_ROW_OWNED;
        const GmSkListEntryRecord row{VnLearnSkillListed(skill), rowFlags};
        FrameSendMessage(list, GM_SKLIST_MSG_ADD, reinterpret_cast<uintptr_t>(&row), 0);
    }
    Refresh(t);
    SetCaption(t);
}

// Expects a selected skill and no request under way. Refresh keeps the button hidden when either
// condition fails, so the asserts guard against a call by another path.
void Accept(LearnSkill* t) {
    ASSERT_AT(!t->pending, kSource, __LINE__);
    const GmSkListEntryRecord sel = Selection(t);
    ASSERT_AT(sel.skill != 0, kSource, __LINE__);
    uint32_t asked = sel.skill;
    const SkillDef* d = ConstSkillGet(asked);
    // A skill that keeps its id is listed as itself but asked for as its variant. With made-up
    // ids, a selected skill 100 whose altSkill is 200 is asked for as 200, and the answer sent is
    // 200 | 0x0A000000 = 0x0A0000C8.
    if (d && (d->flags & kSkillFlagKeepsId) && d->altSkill != CONST_SKILL_NONE) asked = d->altSkill;
    // A character that cannot act sends nothing: the page stays idle, so the
    // player can try again, rather than waiting for an answer that never comes.
    if (!CharCliSendDialogAnswer(asked | VN_LEARN_ANSWER_FLAG)) {
        LogMsgA(LOG_LEVEL_NOTICE, "VnLearnSkill: skill %u not asked for: the character cannot act", asked);
        return;
    }
    // Set only once the answer has gone out, and to the id asked for rather than the id listed,
    // because SkillUnlocked compares it with the skill in the notice.
    t->pending = asked;
    if (const FrameId accept = Child(t, VN_LEARN_CHILD_ACCEPT)) FrameShow(accept, false);
}

// Does two independent jobs: it marks the skill's row as owned, and it ends the wait if this is
// the skill asked for. The placeholder skips only the first job.
void SkillUnlocked(LearnSkill* t, uint32_t skill) {
    if (skill != kSkillPlaceholder) {
        const uint32_t listed = VnLearnSkillListed(skill);
        const FrameId list = Child(t, VN_LEARN_CHILD_LIST);
        uint32_t held = 0;
        if (list) FrameSendMessage(list, GM_SKLIST_MSG_COUNT_SKILL, listed, reinterpret_cast<uintptr_t>(&held));
        // The count keeps an unlock from adding a skill that this trainer does not list. A held
        // row is removed and added again to give it its new flags.
        if (held) {
            FrameSendMessage(list, GM_SKLIST_MSG_REMOVE, listed, 0);
            const GmSkListEntryRecord row{listed, VN_LEARN_ROW_OWNED};
            FrameSendMessage(list, GM_SKLIST_MSG_ADD, reinterpret_cast<uintptr_t>(&row), 0);
        }
    }
    if (t->pending && skill == t->pending) {
        // Cleared before Refresh, which would otherwise still see a request under way and keep the
        // button hidden.
        t->pending = 0;
        VnPlaySound(VN_SOUND_BUY_DONE);
        Refresh(t);
    }
}

const uint32_t* Words(uintptr_t w) { return reinterpret_cast<const uint32_t*>(w); }

}  // namespace

uint32_t VnLearnSkillPrice() {
    // With a total of 12 and 5 points left, 7 are spent and the price is entry 7 of the table. A
    // total of 3 with 5 points left gives -2, which is priced as entry 0.
    const int32_t spent = CharCliGetStat(VN_LEARN_STAT_TOTAL) - CharCliGetStat(VN_STAT_POINTS);
    // The table's lookup takes any index; a count below zero is none spent.
    return CharCliGetLearnPrice(spent < 0 ? 0u : uint32_t(spent));
}

// Build and SkillUnlocked both map ids through here, so that a row can be found again under the id
// it was added with.
uint32_t VnLearnSkillListed(uint32_t skill) {
    if (!PvpMap()) return skill;
    const SkillDef* d = ConstSkillGet(skill);
    if (d && d->altSkill != CONST_SKILL_NONE && !(d->flags & kSkillFlagKeepsId)) return d->altSkill;
    return skill;
}

uint32_t VnLearnSkillProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    LearnSkill* t = GmLive<LearnSkill>::Find(rec->frame);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        ASSERT_AT(!t, kSource, __LINE__);
        const auto* r = reinterpret_cast<const VnLearnSkillRecord*>(w);
        ASSERT_AT(r && r->head.kind == VN_KIND_LEARN_SKILL, kSource, __LINE__);
        // Added before Build, so that a notification from a child sent while the page is being
        // built already finds its object.
        t = GmLive<LearnSkill>::Add(new LearnSkill{rec->frame});
        Build(t, r);
        // Subscribed only after Build, so a note does not reach a half-built page through this
        // subscription.
        GmSubscribe(rec->frame, kNotes, true);
        return FrameCallNext(rec, w, l);
    }
    case FRAME_MSG_DESTROY:
        if (t) {
            GmSubscribe(rec->frame, kNotes, false);
            GmLive<LearnSkill>::Remove(t);
        }
        return FrameCallNext(rec, w, l);
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (!t || !n) return 0;
        if (n->childId == VN_LEARN_CHILD_CANCEL && n->code == FRAME_NOTIFY_FIRST_USER) VnNotifyClose(t->frame);
        else if (n->childId == VN_LEARN_CHILD_ACCEPT && n->code == FRAME_NOTIFY_FIRST_USER) Accept(t);
        else if (n->childId == VN_LEARN_CHILD_LIST && n->code == GM_SKLIST_NOTIFY_SELECTION) Refresh(t);
        return 0;
    }
    case kNoteProfessions:
        // The note names an agent, and changes to other characters are ignored.
        if (t && w && Words(w)[0] == CharCliGetControlledAgent()) VnNotifyClose(t->frame);
        return 0;
    case kNoteSkillUnlocked:
        if (t && w) SkillUnlocked(t, Words(w)[0]);
        return 0;
    case kNoteStat:
        if (t && w == VN_STAT_POINTS) Refresh(t);  // the stat index itself
        return 0;
    case kNoteGold:
        if (t) Refresh(t);
        return 0;
    case VN_NOTE_REQUEST_FAILED:
        // The first word is the vendor kind, so the failure of another kind of request does not
        // end this page's wait. The second word goes on to the error display. Pending is cleared
        // before Refresh so that the accept button can return for another try.
        if (t && w && Words(w)[0] == VN_KIND_LEARN_SKILL) {
            t->pending = 0;
            Refresh(t);
            VnShowError(t->frame, VN_LEARN_CHILD_ERROR, VN_KIND_LEARN_SKILL, Words(w)[1]);
        }
        return 0;
    // Consumed here without being passed on, and the page keeps its rows and any pending request.
    case VN_MSG_RESET:
        return 0;
    default: return FrameCallNext(rec, w, l);
    }
}
