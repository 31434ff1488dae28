// The skill capture dialog (see GmSkCapture.h).
#include "Ui/Game/Skills/GmSkCapture.h"

#include <algorithm>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Client/Const/ConstSkill.h"
#include "Client/Const/PlaceholderConstCredits.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliProfession.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/CharCliRequest.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderChNames.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrFont.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiTip.h"
#include "Ui/Game/GmLive.h"
#include "Ui/Game/Skills/GmSkDialog.h"

namespace {

constexpr const char* kSource = "GmSkCapture";

enum : uint32_t {
    kTextNoName = 3,
    kTextCapture = 863,
    kTextCancel = 864,
    kTextSomeNew = 865,
    kTextAllOwned = 866,
    kTextNoSkills = 867,
    kTextHeaderPair = 868,
    kTextHeaderPrimary = 869,
    kTextHint = 861,
    kTextClosedChapter = 71304,
};

// A broadcast whose payload starts with the id of the skill just gained; OnGained gets that first
// word.
constexpr uint32_t kNoteSkillGained = 0x10000051u;
constexpr uint32_t kStyleCapture = 0x220000, kStyleAgentItem = 0x80000;
constexpr uint32_t kHintTextStyle = 8;
constexpr uint32_t kChapters = 6;
constexpr float    kButtonWidth = 120, kAgentIndent = 20;

// State of one dialog window, found again from its frame through GmLive. Create sets refused once,
// when Valid rejects the offer; such a window has no children and no subscriptions, sends no
// answer when closed, and goes on the next time tick.
struct Capture {
    FrameId frame = 0;
    bool    refused = false;
};

FrameId Child(const Capture* c, uint32_t id) { return FrameGetChild(c->frame, id); }

// The bound on campaign comes first because shifting a 32-bit mask by 32 or more is undefined.
// With mask 0x5, campaign 2 gives 1 and campaign 1 gives 0.
bool ChapterOpen(const SkillDef* d) { return d->campaign < 32 && (MsCliGetChapterMask() >> d->campaign & 1); }

// Brings the capture button in line with the list's selection. Create calls it last, when both
// button and list exist; afterwards it runs on a selection notification and when a listed skill
// turns owned.
void UpdateCapture(const Capture* c) {
    const FrameId button = Child(c, GM_SKCAPTURE_CHILD_CAPTURE);
    if (!button) return;
    const GmSkListEntryRecord sel = GmSkDialogSelection(Child(c, GM_SKCAPTURE_CHILD_LIST));
    // Tests the id before the table lookup: 0 means nothing is selected, and ids from
    // CONST_SKILL_NONE up are no skills.
    const SkillDef* d = sel.skill && sel.skill < CONST_SKILL_NONE ? ConstSkillGet(sel.skill) : nullptr;
    const bool open = d && ChapterOpen(d);
    // The button shows for a real skill of an open chapter whose entry is not dimmed, so an owned
    // skill hides it.
    FrameShow(button, d && open && !(sel.value & GM_SKLIST_ENTRY_FLAG_DIMMED));
    // Campaigns 0 to 5 have their chapter title looked up; a higher number falls to the branch
    // that clears the tooltip.
    if (d && !open && d->campaign < kChapters)
        UiTipSetText(button, 0,
                     TextEncodeIdArgs(kTextClosedChapter, TEXT_PARAM_SEG1, TextEncodeId(d->nameText), TEXT_PARAM_SEG2,
                                      TextEncodeId(ConstChapterGetTitleId(d->campaign)), TEXT_PARAM_END));
    else FrameClearTooltip(button);
}

// The offer comes from the server: a record whose counts or pointers do not
// fit is refused whole; single bad ids are left out.
bool Valid(const GmSkCaptureParams* p) {
    if (!p) return false;
    if (p->agentCount > GM_SKCAPTURE_MAX_AGENTS || p->skillCount > GM_SKCAPTURE_MAX_SKILLS) return false;
    // A null pointer is accepted with a count of zero, so the loops in Create never read through
    // null.
    return (p->agents || !p->agentCount) && (p->skills || !p->skillCount);
}

const uint16_t* ProfessionName(uint32_t profession) { return TextEncodeId(ConstCharGetProfessionNameId(profession)); }

// Builds the children from the offer, which is read here and not kept. The list gets its filter,
// owner, kind and caption before its skills, and UpdateCapture comes last because it reads the
// list's selection.
void Create(Capture* c, const GmSkCaptureParams* p) {
    const FrameId f = c->frame;
    if (!Valid(p)) {
        LogMsgA(LOG_LEVEL_ERROR, "GmSkCapture: refused a capture offer of %u agents and %u skills (at most %u and %u)",
                p ? p->agentCount : 0, p ? p->skillCount : 0, GM_SKCAPTURE_MAX_AGENTS, GM_SKCAPTURE_MAX_SKILLS);
        // The flag is what the window procedure checks on the tick requested by
        // GmSkDialogCloseSoon; without it the tick would be passed on and the empty window would
        // stay.
        c->refused = true;
        GmSkDialogCloseSoon(f);
        return;
    }
    const FrameId capture = FrameCreate(f, kStyleCapture, GM_SKCAPTURE_CHILD_CAPTURE, UiCtlBtnProc, 0, nullptr);
    CtlBtnSetText(capture, TextEncodeId(kTextCapture));
    const FrameId cancel = FrameCreate(f, 0, GM_SKCAPTURE_CHILD_CANCEL, UiCtlBtnProc, 0, nullptr);
    CtlBtnSetText(cancel, TextEncodeId(kTextCancel));
    const FrameId agents = CtlFrameList(f, 0, GM_SKCAPTURE_CHILD_AGENTS);
    for (uint32_t i = 0; i < p->agentCount; ++i) {
        const uint32_t agent = p->agents[i];
        // Agent 0 is not looked up; it and an agent without a name both show the kTextNoName text.
        const CharCliText16* name = agent ? CharCliCharacterGetName(agent) : nullptr;
        const FrameId item = CtlFrameListAddItem(agents, kStyleAgentItem, i, CtlTextMlProc, 0);
        CtlTextMlSetText(item, name ? name : TextEncodeId(kTextNoName));
    }
    const uint32_t player = CharCliGetControlledAgent();
    const FrameId list = FrameCreate(f, 0, GM_SKCAPTURE_CHILD_LIST, GmCtlSkListProc, 0, nullptr);
    FrameSendMessage(list, GM_SKLIST_MSG_SET_FILTER, 0, 0);
    FrameSendMessage(list, GM_SKLIST_MSG_SET_OWNER, player, 0);
    FrameSendMessage(list, GM_SKLIST_MSG_SET_LIST_KIND, 0, 0);
    const uint32_t primary = player ? CharCliCharacterGetPrimaryProfession(player) : 0;
    uint32_t secondary = player ? CharCliCharacterGetSecondaryProfession(player) : 0;
    // A secondary equal to the primary counts as none, so the caption names one profession. This
    // also covers the case without a controlled character, where both are 0.
    if (secondary == primary) secondary = 0;
    const uint16_t* header =
        secondary ? TextEncodeIdArgs(kTextHeaderPair, TEXT_PARAM_SEG1, ProfessionName(primary), TEXT_PARAM_SEG2,
                                     ProfessionName(secondary), TEXT_PARAM_END)
                  : TextEncodeIdArgs(kTextHeaderPrimary, TEXT_PARAM_SEG1, ProfessionName(primary), TEXT_PARAM_END);
    FrameSendMessage(list, GM_SKLIST_MSG_SET_CAPTION, reinterpret_cast<uintptr_t>(header), 0);
    const FrameId hint = FrameCreate(f, 0, GM_SKCAPTURE_CHILD_HINT, CtlTextMlProc, 0, nullptr);
    FrameSetTextStyle(hint, kHintTextStyle);
    CtlTextMlSetText(hint, TextEncodeId(kTextHint));
    uint32_t offered = 0, fresh = 0;
    for (uint32_t i = 0; i < p->skillCount; ++i) {
        const uint32_t skill = p->skills[i];
        // Bad ids are skipped before they are counted, so an offer made up of nothing else ends
        // with the kTextNoSkills status.
        if (!skill || skill >= CONST_SKILL_NONE) {
            LogMsgA(LOG_LEVEL_ERROR, "GmSkCapture: offered skill %u is no skill; left out", skill);
            continue;
        }
        const bool owned = CharCliSkillGetUnlockState(skill) != 0;
        GmSkDialogAdd(list, skill, owned ? GM_SKDLG_ENTRY_OWNED : 0);
        ++offered;
        fresh += owned ? 0 : 1;
    }
    const FrameId status = FrameCreate(f, 0, GM_SKCAPTURE_CHILD_STATUS, CtlTextMlProc, 0, nullptr);
    // Three ids of which one is bad and one owned give offered 2 and fresh 1, hence kTextSomeNew.
    // With both good ones owned, fresh is 0 and the text is kTextAllOwned.
    CtlTextMlSetText(status, TextEncodeId(!offered ? kTextNoSkills : fresh ? kTextSomeNew : kTextAllOwned));
    UpdateCapture(c);
}

// Turns a listed skill into an owned one while the dialog is open, by removing its entry and
// adding it again with the owned flags.
void OnGained(const Capture* c, uint32_t skill) {
    const FrameId list = Child(c, GM_SKCAPTURE_CHILD_LIST);
    uint32_t count = 0;
    if (!list || !skill) return;
    // count starts at 0, so a skill that is not in the list, or a list that gives no answer,
    // leaves everything as it is.
    FrameSendMessage(list, GM_SKLIST_MSG_COUNT_SKILL, skill, reinterpret_cast<uintptr_t>(&count));
    if (!count) return;
    // The selection is read before the entry is removed and set again by skill id after the new
    // one is in, so replacing the selected entry does not lose the player's choice.
    const GmSkListEntryRecord sel = GmSkDialogSelection(list);
    FrameSendMessage(list, GM_SKLIST_MSG_REMOVE, skill, 0);
    GmSkDialogAdd(list, skill, GM_SKDLG_ENTRY_OWNED);
    if (sel.skill) FrameSendMessage(list, GM_SKLIST_MSG_SELECT_SKILL, sel.skill, 0);
    UpdateCapture(c);
}

// Heights are measured from the bottom edge: the button row sits at 0 and the texts are stacked
// down from h. With h 480, font height 12, status 12, hint 40, agents 60 and row 30, top goes 468,
// 456, 416, 356, 344, and the list gets y 30 and height 314.
void Layout(const Capture* c, const FrameClientInfo* info) {
    const float w = info->width, h = info->height;
    if (w <= 0 || h <= 0) return;
    const float f = FrameGetFontHeight(c->frame);
    const float row = GmSkDialogButtonRow(c->frame, GM_SKCAPTURE_CHILD_CANCEL, GM_SKCAPTURE_CHILD_CAPTURE, w, kButtonWidth);
    float top = h;
    // Places one child directly under top and moves top down by its height. The height is measured
    // at the width the child will get; a child that does not exist takes no room.
    const auto strip = [&](uint32_t id, float indent) {
        const FrameId child = Child(c, id);
        if (!child) return;
        const float width = std::max(0.0f, w - indent);
        const float height = FrameMeasure(child, {width, 0}).height;
        FrameSetRect(child, {indent, top - height}, {width, height});
        top -= height;
    };
    strip(GM_SKCAPTURE_CHILD_STATUS, 0);
    top -= f;
    strip(GM_SKCAPTURE_CHILD_HINT, 0);
    strip(GM_SKCAPTURE_CHILD_AGENTS, kAgentIndent);
    top -= f;
    // When the texts reach down to the buttons the height is clamped to 0 rather than going
    // negative.
    if (const FrameId list = Child(c, GM_SKCAPTURE_CHILD_LIST)) FrameSetRect(list, {0, row}, {w, std::max(0.0f, top - row)});
}

// The same array serves to subscribe and to unsubscribe, which keeps the two in step.
const uint32_t kNotes[] = {kNoteSkillGained, GM_SKCAPTURE_NOTE_END};

}  // namespace

uint32_t GmSkCaptureProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    Capture* c = GmLive<Capture>::Find(rec->frame);
    switch (rec->msg) {
    case FRAME_MSG_CREATE:
        ASSERT_AT(!c, kSource, __LINE__);
        // The state is registered before Create runs, so a message that reaches the window while
        // its children are built can find it.
        c = GmLive<Capture>::Add(new Capture{rec->frame});
        Create(c, reinterpret_cast<const GmSkCaptureParams*>(w));
        if (!c->refused) GmSubscribe(rec->frame, kNotes, true);
        return FrameCallNext(rec, w, l);
    case FRAME_MSG_DESTROY:
        if (c) {
            // Mirrors the test at creation: a refused window never subscribed.
            if (!c->refused) GmSubscribe(rec->frame, kNotes, false);
            GmLive<Capture>::Remove(c);
        }
        return FrameCallNext(rec, w, l);
    case FRAME_MSG_CLOSE_QUERY:
        // The close box refuses the offer as the cancel button does.
        if (c && !c->refused) CharCliSendMsg96();
        return FrameCallNext(rec, w, l);
    case FRAME_MSG_CLIENT_RECT:
        if (c && w) Layout(c, reinterpret_cast<const FrameClientInfo*>(w));
        return 0;
    case FRAME_MSG_SIZE_QUERY: {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        q->answer[0] = GM_SKCAPTURE_WIDTH;
        q->answer[1] = GM_SKCAPTURE_HEIGHT;
        return 0;
    }
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (!c || !n) return 0;
        if (n->childId == GM_SKCAPTURE_CHILD_CAPTURE && n->code == FRAME_NOTIFY_FIRST_USER) {
            // The selection is read again at the click, and no skill or a dimmed entry is ignored,
            // so the request does not depend on the button having been hidden in time.
            const GmSkListEntryRecord sel = GmSkDialogSelection(Child(c, GM_SKCAPTURE_CHILD_LIST));
            if (!sel.skill || (sel.value & GM_SKLIST_ENTRY_FLAG_DIMMED)) return 0;
            CharCliSendMsg97(sel.skill);
            // The request goes out first, since destroying the frame leads to FRAME_MSG_DESTROY,
            // which removes c. Nothing may use c after this call.
            FrameDestroy(c->frame);
        } else if (n->childId == GM_SKCAPTURE_CHILD_CANCEL && n->code == FRAME_NOTIFY_FIRST_USER) {
            CharCliSendMsg96();
            FrameDestroy(c->frame);
        } else if (n->childId == GM_SKCAPTURE_CHILD_LIST && n->code == GM_SKLIST_NOTIFY_SELECTION) {
            UpdateCapture(c);
        }
        return 0;
    }
    case kNoteSkillGained:
        if (c && w) OnGained(c, reinterpret_cast<const uint32_t*>(w)[0]);
        return 0;
    case GM_SKCAPTURE_NOTE_END:
        // The offer has ended, so the window goes without sending a choice or a refusal.
        if (c) FrameDestroy(c->frame);
        return 0;
    case FRAME_MSG_TIME_ADVANCED:
        // Completes the removal begun in Create; for a dialog that is in use the tick is passed
        // on.
        if (c && c->refused) {
            FrameDestroy(rec->frame);
            return 0;
        }
        return FrameCallNext(rec, w, l);
    default: return FrameCallNext(rec, w, l);
    }
}
