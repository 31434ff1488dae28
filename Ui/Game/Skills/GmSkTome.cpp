// The skill tome dialog (see GmSkTome.h).
#include "Ui/Game/Skills/GmSkTome.h"

#include <algorithm>
#include <vector>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Client/Const/ConstSkill.h"
#include "Client/State/AcctCli.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/ItemCli.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderChNames.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrFont.h"
#include "Shell/Text.h"
#include "Ui/Controls/GmCtlSkList.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Game/GmLive.h"
#include "Ui/Game/Skills/GmSkDialog.h"

namespace {

constexpr const char* kSource = "GmSkTome";

enum : uint32_t {
    kTextLearn = 58763,
    kTextCancel = 24,
    kTextHint = 58764,
    kTextHeaderOnePerBar = 58898,  // + 1 for the other skills
};

enum : uint32_t {
    kNoteProfessions = 0x1000004Eu,
    kNoteSkillGained = 0x10000051u,
    kNoteOwnedReplaced = 0x1000005Fu,
    kNoteSkillLost = 0x10000060u,
    kNoteAccountUnlock = 0x100000C0u,
    kNoteAccountReplaced = 0x100000C1u,
};

constexpr uint32_t kStyleLearn = 0x20100;
constexpr uint32_t kSkillFlagOnePerBar = 0x4;
constexpr uint32_t kMaxProfession = 10;
constexpr float    kButtonWidth = 100;

struct Tome {
    FrameId  frame = 0;
    // Copied from the parameters only after they pass the checks in Create; in a refused window
    // they stay 0.
    uint32_t item = 0, profession = 0, onePerBar = 0;
    bool     refused = false;  // opened with data out of range: goes on the next frame
};

FrameId Child(const Tome* t, uint32_t id) { return FrameGetChild(t->frame, id); }

// A skill is on offer when its profession is the tome's, its one-per-bar flag matches the tome's
// kind and its campaign is among the account's chapters.
bool Teaches(const Tome* t, uint32_t skill) {
    const SkillDef* d = ConstSkillGet(skill);
    if (!d || d->profession != t->profession) return false;
    // Both sides are reduced to true or false first, so any nonzero onePerBar counts. A tome of
    // one kind never lists skills of the other.
    if (((d->flags & kSkillFlagOnePerBar) != 0) != (t->onePerBar != 0)) return false;
    // The test against 32 keeps the shift within the mask's width. With mask 5 (binary 101),
    // campaign 2 gives 5 >> 2 & 1 = 1 and passes, while campaign 1 gives 0.
    return d->campaign < 32 && (MsCliGetChapterMask() >> d->campaign & 1);
}

// The learn button shows only for a selected skill whose entry lacks the tag flag. Learn makes the
// same test again before it acts.
void UpdateLearn(const Tome* t) {
    const FrameId learn = Child(t, GM_SKTOME_CHILD_LEARN);
    const GmSkListEntryRecord sel = GmSkDialogSelection(Child(t, GM_SKTOME_CHILD_LIST));
    if (learn) FrameShow(learn, sel.skill && !(sel.value & GM_SKLIST_ENTRY_FLAG_TAG903));
}

// Rebuilds the whole list instead of patching it, so one routine serves every kind of unlock
// change.
void Fill(const Tome* t) {
    const FrameId list = Child(t, GM_SKTOME_CHILD_LIST);
    if (!list || t->refused) return;
    // Read before the list is cleared, because clearing removes the entry it comes from.
    const GmSkListEntryRecord kept = GmSkDialogSelection(list);
    FrameSendMessage(list, GM_SKLIST_MSG_CLEAR, 0, 0);
    const std::vector<uint32_t>& unlocked = AcctCliUnlockGetSkillBits();
    // Starts at 1, as 0 means no skill, and stops at the end of the account's bit words, which may
    // cover fewer skills than exist. Skill 70 is bit 6 of word 2.
    for (uint32_t skill = 1; skill < CONST_SKILL_NONE && skill / 32 < unlocked.size(); ++skill) {
        if (!(unlocked[skill / 32] >> (skill % 32) & 1) || !Teaches(t, skill)) continue;
        // Skills the character already has stay in the list and are marked as owned.
        GmSkDialogAdd(list, skill, CharCliSkillGetUnlockState(skill) ? GM_SKDLG_ENTRY_OWNED : 0);
    }
    if (kept.skill) FrameSendMessage(list, GM_SKLIST_MSG_SELECT_SKILL, kept.skill, 0);
    // Needed even when the same skill is selected again, since its entry's flags may have changed,
    // for instance after it was learned.
    UpdateLearn(t);
}

void Create(Tome* t, const GmSkTomeParams* p) {
    const FrameId f = t->frame;
    // Item 0 and professions above 10 are refused; profession 0 passes. As in the placement
    // dialog, a refused window is destroyed later, outside its create message.
    if (!p || !p->item || p->profession > kMaxProfession) {
        LogMsgA(LOG_LEVEL_ERROR, "GmSkTome: refused a tome of item %u, profession %u (item 0 or profession above 10)",
                p ? p->item : 0, p ? p->profession : 0);
        t->refused = true;
        GmSkDialogCloseSoon(f);
        return;
    }
    t->item = p->item;
    t->profession = p->profession;
    t->onePerBar = p->onePerBar;
    const FrameId learn = FrameCreate(f, kStyleLearn, GM_SKTOME_CHILD_LEARN, UiCtlBtnProc, 0, nullptr);
    CtlBtnSetText(learn, TextEncodeId(kTextLearn));
    const FrameId cancel = FrameCreate(f, 0, GM_SKTOME_CHILD_CANCEL, UiCtlBtnProc, 0, nullptr);
    CtlBtnSetText(cancel, TextEncodeId(kTextCancel));
    const FrameId list = FrameCreate(f, 0, GM_SKTOME_CHILD_LIST, GmCtlSkListProc, 0, nullptr);
    FrameSendMessage(list, GM_SKLIST_MSG_SET_FILTER, uintptr_t(-3), 0);
    FrameSendMessage(list, GM_SKLIST_MSG_SET_OWNER, CharCliGetControlledAgent(), 0);
    FrameSendMessage(list, GM_SKLIST_MSG_SET_LIST_KIND, 2, 0);
    // Gives text 58898 for a one-per-bar tome and 58899 for the others; both get the profession's
    // name as their argument.
    const uint32_t header = kTextHeaderOnePerBar + (t->onePerBar ? 0 : 1);
    FrameSendMessage(list, GM_SKLIST_MSG_SET_CAPTION,
                     reinterpret_cast<uintptr_t>(TextEncodeIdArgs(
                         header, TEXT_PARAM_SEG1, TextEncodeId(ConstCharGetProfessionNameId(t->profession)),
                         TEXT_PARAM_END)),
                     0);
    const FrameId hint = FrameCreate(f, 0, GM_SKTOME_CHILD_HINT, CtlTextMlProc, 0, nullptr);
    CtlTextMlSetText(hint, TextEncodeId(kTextHint));
    // Fill returns early when there is no list, so the button's state is settled here first.
    UpdateLearn(t);
    Fill(t);
}

void Learn(const Tome* t) {
    const GmSkListEntryRecord sel = GmSkDialogSelection(Child(t, GM_SKTOME_CHILD_LIST));
    // The selection is read afresh at the click, so the choice sent is the one the list holds now.
    if (!sel.skill || (sel.value & GM_SKLIST_ENTRY_FLAG_TAG903)) return;
    // The tome may have gone from the inventory meanwhile: the server is not
    // asked about an item the client no longer knows.
    if (ItemCliItemExists(t->item)) ItemCliSendSkillTomeChoice(t->item, sel.skill);
    else LogMsgA(LOG_LEVEL_NOTICE, "GmSkTome: tome item %u is gone; skill %u not learned", t->item, sel.skill);
    // The window goes in both cases, whether the choice was sent or the item had vanished.
    FrameDestroy(t->frame);
}

// Works upward from the button row and downward from the hint, and the list gets what is left.
// With height 400, hint 40, font 16 and row 30, the hint spans 360 to 400 and the list 38 to 352.
void Layout(const Tome* t, const FrameClientInfo* info) {
    const float w = info->width, h = info->height, f = FrameGetFontHeight(t->frame);
    const float row = GmSkDialogButtonRow(t->frame, GM_SKTOME_CHILD_CANCEL, GM_SKTOME_CHILD_LEARN, w, kButtonWidth);
    float top = h;
    if (const FrameId hint = Child(t, GM_SKTOME_CHILD_HINT)) {
        // Measured at the full width, so the height allows for the hint's wrapped lines.
        const float hh = FrameMeasure(hint, {w, 0}).height;
        FrameSetRect(hint, {0, top - hh}, {w, hh});
        top -= hh;
    }
    if (const FrameId list = Child(t, GM_SKTOME_CHILD_LIST)) {
        const float bottom = row + f / 2;
        top -= f / 2;
        // In a very low window top can fall below bottom; the height is then held at 0 instead of
        // going negative.
        FrameSetRect(list, {0, bottom}, {w, std::max(0.0f, top - bottom)});
    }
}

const uint32_t kNotes[] = {kNoteProfessions,   kNoteSkillGained,     kNoteOwnedReplaced,      kNoteSkillLost,
                           kNoteAccountUnlock, kNoteAccountReplaced, GM_SKTOME_NOTE_ITEM_GONE};

const uint32_t* Words(uintptr_t w) { return reinterpret_cast<const uint32_t*>(w); }

}  // namespace

uint32_t GmSkTomeProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    Tome* t = GmLive<Tome>::Find(rec->frame);
    switch (rec->msg) {
    case FRAME_MSG_CREATE:
        ASSERT_AT(!t, kSource, __LINE__);
        t = GmLive<Tome>::Add(new Tome{rec->frame});
        Create(t, reinterpret_cast<const GmSkTomeParams*>(w));
        // Subscribed after Create has filled the list, and only for a window that was not refused;
        // destroy undoes it under the same condition.
        if (!t->refused) GmSubscribe(rec->frame, kNotes, true);
        return FrameCallNext(rec, w, l);
    case FRAME_MSG_DESTROY:
        if (t) {
            if (!t->refused) GmSubscribe(rec->frame, kNotes, false);
            GmLive<Tome>::Remove(t);
        }
        return FrameCallNext(rec, w, l);
    case FRAME_MSG_CLIENT_RECT:
        if (t && w) Layout(t, reinterpret_cast<const FrameClientInfo*>(w));
        return 0;
    case FRAME_MSG_SIZE_QUERY: {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        q->answer[0] = GM_SKTOME_WIDTH;
        q->answer[1] = GM_SKTOME_HEIGHT;
        return 0;
    }
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (!t || !n) return 0;
        // Learn and the cancel branch can destroy the frame, and the state t points to goes with
        // it, so nothing after this chain may use t.
        if (n->childId == GM_SKTOME_CHILD_LEARN && n->code == FRAME_NOTIFY_FIRST_USER) Learn(t);
        else if (n->childId == GM_SKTOME_CHILD_CANCEL && n->code == FRAME_NOTIFY_FIRST_USER) FrameDestroy(t->frame);
        else if (n->childId == GM_SKTOME_CHILD_LIST && n->code == GM_SKLIST_NOTIFY_SELECTION) UpdateLearn(t);
        return 0;
    }
    // Either profession is enough: a tome of profession 5 stays open for primary 1 and secondary
    // 5, and closes once neither is 5. Changes of other agents are ignored.
    case kNoteProfessions:
        // {agent, primary, secondary}: a controlled character that no longer
        // has the tome's profession cannot learn from it.
        if (t && w && Words(w)[0] == CharCliGetControlledAgent() && Words(w)[1] != t->profession &&
            Words(w)[2] != t->profession)
            FrameDestroy(t->frame);
        return 0;
    case kNoteSkillGained:
    case kNoteOwnedReplaced:
    case kNoteSkillLost:
    case kNoteAccountUnlock:
    case kNoteAccountReplaced:
        // Account notes can change which skills are listed and character notes which are marked as
        // owned; a full refill covers both.
        if (t) Fill(t);
        return 0;
    case GM_SKTOME_NOTE_ITEM_GONE:
        // The second word is the item that went; the loss of any other item leaves the window
        // open.
        if (t && w && Words(w)[1] == t->item) FrameDestroy(t->frame);
        return 0;
    case FRAME_MSG_TIME_ADVANCED:
        if (t && t->refused) {
            FrameDestroy(rec->frame);
            return 0;
        }
        return FrameCallNext(rec, w, l);
    default: return FrameCallNext(rec, w, l);
    }
}
