/*
 * Keeps one row per party in step with the party feed, the list's selection and the world target.
 * The row never highlights itself on a click or a new target: it reports the choice to its parent,
 * and the highlight and colours change only when the selection message comes back. Count, leader
 * name and tooltip are read anew from the party client on each membership note for this party. The
 * tooltip is served by a provider object of its own that knows only the party id and rebuilds its
 * text on request.
 */
#include "Ui/Party/PtPartyEntry.h"

#include <vector>

#include "Base/rtl/AssertAt.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/PyCli.h"
#include "Engine/AgentView/AvChar.h"
#include "Engine/AgentView/AvSelect.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrForm.h"
#include "Ui/Controls/GmCtlSelection.h"
#include "Ui/Controls/UiTip.h"
#include "Ui/Game/Commanders/GmNameProfLabel.h"
#include "Ui/Party/PtRoster.h"
#include "Ui/Party/PtUtil.h"

namespace {
constexpr const char* kSource = "PtPartyEntry";
constexpr uint32_t    kNameStyle = 0x8000, kCountStyle = 0x88000;
constexpr uint32_t    kColourNormal = 0xFFF0F0F0, kColourSelected = 0xFFFFEAB8;
// The broadcast a target change arrives with; Handle checks its length before reading the target.
constexpr uint32_t    kNoteTarget = UiMsgAgentView;  // six words, the target in word 4
constexpr uint32_t    kTargetWord = 4;
constexpr uint32_t    kHighlightSelected = GM_CTL_SELECTION_MSG_SET_BIT2;
constexpr uint32_t    kHighlightHover = GM_CTL_SELECTION_MSG_SET_BIT1;

const uint32_t* Words(uintptr_t w) { return reinterpret_cast<const uint32_t*>(w); }

// The notifications that change who is in the party, and with them the
// tooltip's lines.
bool NamesMembers(uint32_t msg) {
    // The first test is a numeric range, so it relies on the henchman and hero notes having
    // consecutive ids; the two player notes are compared one by one.
    return (msg >= PT_NOTE_HENCHMAN_ADDED && msg <= PT_NOTE_HERO_REMOVED) || msg == PT_NOTE_PLAYER_ADDED ||
           msg == PT_NOTE_PLAYER_REMOVED;
}

class CEntryTip final : public CUiTipProvider {
public:
    explicit CEntryTip(uint32_t party) : party_(party) {}
    // Copies the text into a member, so the returned pointer stays good until the next call or the
    // provider's end. The closing 0 is always added, so even an empty text yields a valid one-word
    // string.
    const uint16_t* GetText() override {
        const TextWord* t = PtPartyEntryTipText(party_);
        text_.clear();
        for (; t && *t; ++t) text_.push_back(*t);
        text_.push_back(0);
        return text_.data();
    }
    // Answers 1 only for a change in this tooltip's own party; the first word of such a note is
    // the party id.
    uint32_t OnMessage(const FrameMsgRecord* rec, uintptr_t w, uintptr_t) override {
        return NamesMembers(rec->msg) && w && Words(w)[0] == party_ ? 1 : 0;
    }
    // Filters the shared list with the same test OnMessage uses, so no note is subscribed to that
    // would then be ignored for its kind.
    void GetBroadcasts(Array<uint32_t>* ids) override {
        for (uint32_t m : PT_MEMBERSHIP_NOTES)
            if (NamesMembers(m)) ArrayAppend(ids, 1)[0] = m;
    }

private:
    uint32_t              party_;
    std::vector<uint16_t> text_;
};
// The factory must stay the first member: the block is passed as a UiTipProviderParam and MakeTip
// casts it back to reach the party id behind it.
struct TipBlock {
    UiTipProviderFactory factory;
    uint32_t             party;
};
CUiTipProvider* MakeTip(const UiTipProviderParam* block) {
    return new CEntryTip(reinterpret_cast<const TipBlock*>(block)->party);
}

// Adds one member to the text. The first line has no text before it and is returned alone; later
// ones get the join in front, so three members have two joins. A missing profession or name
// becomes the empty text, so both segments are always filled.
const TextWord* Line(const TextWord* so_far, uint32_t id, const TextWord* profession, const CharCliText16* name) {
    const TextWord* line =
        TextEncodeIdArgs(id, TEXT_PARAM_SEG1, profession ? profession : TextEncodeId(TEXT_ID_EMPTY),
                         TEXT_PARAM_SEG2, name ? name : TextEncodeId(TEXT_ID_EMPTY), TEXT_PARAM_END);
    return so_far ? TextConcat(TextConcatId(so_far, PT_ENTRY_TEXT_JOIN), line) : line;
}

class CPartyEntry : public CCtlDialog {
public:
    uint32_t party = 0;
    uint32_t kind = PT_SEL_INVITED;

    void Init(uintptr_t creation) {
        ASSERT_AT(creation != 0, kSource, 60);
        party = *reinterpret_cast<const uint32_t*>(creation);
        ASSERT_AT(party != 0, kSource, 62);
        // Fixed at creation from the row's style. Together with the party id it identifies the row
        // in selection messages.
        kind = FrameTestStyle(frame, PT_ROSTER_STYLE_INVITATIONS) ? PT_SEL_INVITING : PT_SEL_INVITED;
        const FrameId highlight = FrameCreate(frame, 0, PT_ENTRY_CHILD_SELECTION, GmCtlSelectionProc, 0, u"Selection");
        FrameSetLayer(highlight, -1);
        FrameCreate(frame, kNameStyle, PT_ENTRY_CHILD_NAME, GmNameProfLabelProc, 0, u"NameProf");
        FrameCreate(frame, kCountStyle, PT_ENTRY_CHILD_COUNT, CtlTextProc, 0, u"TxtCount");
        RefreshCount();
        RefreshLeader();
        // A target chosen before the row existed sends no further note, so it is looked up once
        // here. This may report the row to the parent while it is still being created.
        if (const uint32_t agent = AvGetTargetOrCandidate()) OnTarget(agent);
        FrameRegisterBroadcast(frame, kNoteTarget);
        PtRegisterPartyMembershipMsgs(frame);
    }
    void TearDown() {
        FrameUnregisterBroadcast(frame, kNoteTarget);
        PtUnregisterPartyMembershipMsgs(frame);
    }

    // The record lives on the stack, so a receiver that wants to keep it must copy it during the
    // notification.
    void Chosen() {
        const PtSelection sel{kind, 1, party};
        FrameNotifyParent(frame, PT_ROW_NOTIFY_SELECT, reinterpret_cast<uintptr_t>(&sel), 0);
    }
    // Only players count: an agent without a player number is ignored, and so is a player of
    // another party. Targeting a hero of the party therefore does not choose the row.
    void OnTarget(uint32_t agent) {
        const uint32_t player = AvCharGetPlayerNumber(agent);
        if (player && PyCliFindPlayerIndex(party, player, nullptr)) Chosen();
    }

    // Fewer than two members means nothing worth counting or listing, so count and tooltip both go
    // and the form without a count is applied. From two on, the tooltip is created only if there
    // is none yet, because the provider follows later changes itself; the number is written each
    // time.
    void RefreshCount() {
        const uint32_t n = PtPartyMemberCount(party);
        const FrameId  count = FrameGetChild(frame, PT_ENTRY_CHILD_COUNT);
        if (n < 2) {
            FrameClearTooltip(frame);
            FrameEnable(count, false);
            FrameApplyForm(frame, u"PartyEntry-NoCount");
            return;
        }
        if (!FrameHasTooltip(frame)) {
            const TipBlock block{MakeTip, party};
            FrameSetTooltip(frame, 0, UiTipProviderProc, &block, sizeof block);
        }
        FrameEnable(count, true);
        FrameSendMessage(count, CTL_TEXT_SET_ENCODED,
                         reinterpret_cast<uintptr_t>(TextEncodeIdArgs(PT_ENTRY_TEXT_COUNT, TEXT_PARAM_NUM1, n,
                                                                      TEXT_PARAM_END)),
                         0);
        FrameApplyForm(frame, u"PartyEntry");
    }
    void RefreshLeader() {
        // The player at index 0 is taken as the leader. If there is none, the old name stays.
        if (const uint32_t leader = PyCliGetPlayer(party, 0))
            FrameSendMessage(FrameGetChild(frame, PT_ENTRY_CHILD_NAME), GM_NAME_PROF_SET_PLAYER, leader, 0);
    }

    void OnSelection(const PtSelection& s) {
        // Both must match, since the two lists use the same kind of id and one message may concern
        // either.
        if (s.kind != kind || s.id != party) return;
        FrameSendMessage(FrameGetChild(frame, PT_ENTRY_CHILD_SELECTION), kHighlightSelected, s.valid, 0);
        // The colour is sent by address, once to the name and once to the count, so that both
        // always agree. A message with valid = 0 takes the row back to the normal colour.
        const uint32_t colour = s.valid ? kColourSelected : kColourNormal;
        FrameSendMessage(FrameGetChild(frame, PT_ENTRY_CHILD_NAME), GM_NAME_PROF_SET_COLOUR,
                         reinterpret_cast<uintptr_t>(&colour), 0);
        FrameSendMessage(FrameGetChild(frame, PT_ENTRY_CHILD_COUNT), CTL_TEXT_SET_COLOUR,
                         reinterpret_cast<uintptr_t>(&colour), 0);
    }

    void OnMouseDown(const FrameMouseRecord* m) {
        if (!m || m->button != FRAME_BUTTON_LEFT) return;
        if (const uint32_t leader = PyCliGetPlayer(party, 0)) {
            // The first word tells 3 for a double click from 6 for a single one, the second names
            // the leader.
            const uint32_t click[2] = {m->doubleClick ? uint32_t(PT_ENTRY_DOUBLE_CLICK) : uint32_t(PT_ENTRY_CLICK),
                                       leader};
            FrameBroadcast(PT_ENTRY_PLAYER_CLICK, reinterpret_cast<uintptr_t>(click), sizeof click);
        }
        // The row is reported even when no leader is known and the broadcast was left out.
        Chosen();
    }

    // The tooltip opens towards the screen's centre.
    void PlaceTooltip() {
        // Compares the row's middle with the screen's. On a screen 1000 wide, a row from 700 to
        // 900 has its middle at 800, past 500, and gets the pair 10, 12; a row in the left half
        // gets 12, 10.
        const FrameRect r = FrameGetOuterRect(frame);
        const bool      right = (r.left + r.right) / 2 > FrameGetScreenSize().width / 2;
        FrameSetTooltipPlacement(frame, right ? 10 : 12, right ? 12 : 10, {0, 0});
    }

    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t l, uint32_t* result) {
        switch (rec->msg) {
        case PT_ROW_MSG_SELECTION:
            if (w) OnSelection(*reinterpret_cast<const PtSelection*>(w));
            break;
        case kNoteTarget:
            // Word 4 is readable only if at least five words, 20 bytes, were sent. A target of 0
            // is passed over, so clearing the target leaves the selection alone.
            if (w && l >= (kTargetWord + 1) * sizeof(uint32_t)) {
                if (const uint32_t agent = Words(w)[kTargetWord]) OnTarget(agent);
            }
            break;
        case FRAME_MSG_MOUSE_DOWN: OnMouseDown(reinterpret_cast<const FrameMouseRecord*>(w)); break;
        case FRAME_MSG_HOVER:
            FrameSendMessage(FrameGetChild(frame, PT_ENTRY_CHILD_SELECTION), kHighlightHover, w, 0);
            return false;
        case FRAME_MSG_MOVED: PlaceTooltip(); return false;
        default:
            if (!PtIsPartyMembershipMsg(rec->msg)) return false;
            // Notes about other parties are still reported as handled, just without effect.
            if (!w || Words(w)[0] != party) break;
            RefreshCount();
            // Only players coming or going can change who stands at index 0; heroes and henchmen
            // cannot.
            if (rec->msg == PT_NOTE_PLAYER_ADDED || rec->msg == PT_NOTE_PLAYER_REMOVED) RefreshLeader();
            break;
        }
        *result = 0;
        return true;
    }
};
}  // namespace

const TextWord* PtPartyEntryTipText(uint32_t party) {
    const TextWord* text = nullptr;
    for (uint32_t i = 0, player; (player = PyCliGetPlayer(party, i)) != 0; ++i) {
        text = Line(text, PT_ENTRY_TEXT_MEMBER, GmAgentProfessionText(CharCliPlayerGetAgent(player), true),
                    CharCliPlayerGetNameText(player));
        for (uint32_t h = 0; const PyCliHeroEntry* hero = PyCliGetHero(party, h); ++h)
            if (hero->owner == player)
                text = Line(text, PT_ENTRY_TEXT_HERO, GmAgentProfessionText(hero->agent, true),
                            CharCliCharacterGetName(hero->agent));
    }
    for (uint32_t i = 0, agent; (agent = PyCliGetHenchman(party, i)) != 0; ++i)
        text = Line(text, PT_ENTRY_TEXT_MEMBER, GmAgentProfessionText(agent, true), CharCliCharacterGetName(agent));
    // An unknown or empty party yields the empty text, so the result is not a null left over from
    // the start.
    return text ? text : TextEncodeId(TEXT_ID_EMPTY);
}

uint32_t PtPartyEntryProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    return CtlInstance<CPartyEntry>::Proc(rec, w, l);
}
