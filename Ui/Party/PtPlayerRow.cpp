/*
 * Builds a player's row from child frames and nests his hero rows in it, each made by
 * PtHeroRowProc with a child id derived from the hero's agent. Selection travels both ways: a
 * label reports a click, the row turns it into a PtSelection for its parent, and the parent's
 * selection message is passed down to light the right label. Party notes reach the player row,
 * which adds, removes and renumbers hero rows. Layout is answered before the instance sees a
 * message, by functions that either measure or place. The ready button is a separate proc without
 * an object, which reads the ready state each time it paints.
 */
#include "Ui/Party/PtPlayerRow.h"

#include <algorithm>
#include <initializer_list>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Client/State/PyCli.h"
#include "Engine/AgentView/AvSelect.h"
#include "Engine/AgentView/AvFacade.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlInstance.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlDropMenu.h"
#include "Ui/Controls/UiTip.h"
#include "Ui/Game/GmLive.h"
#include "Ui/Game/Hud/GmAgentStatus.h"
#include "Ui/Party/PtAgentRows.h"
#include "Ui/Party/PtAssistButton.h"
#include "Ui/Party/PtCommanderButton.h"
#include "Ui/Party/PtUtil.h"

namespace {
constexpr const char* kSource = "PtPlayerRow";
constexpr uint32_t    kStack = 0x130, kPlaceReady = 0x94, kPlaceButton = 0x86, kPlaceFill = 0x60;
// The label is measured with this but placed with kPlaceFill, so measuring and placing it use
// different rules.
constexpr uint32_t    kMeasureLabel = 0x22;
constexpr float       kHeroIndent = 20, kHeroGap = 2;

const uint32_t* Words(uintptr_t w) { return reinterpret_cast<const uint32_t*>(w); }
// A child that is absent or disabled takes no room in the row.
bool            Takes(FrameId c) { return c && FrameIsEnabled(c); }
// The row's own style bits below 0x8000, which its hero rows take on.
uint32_t ItemStyle(FrameId row) {
    uint32_t style = 0;
    for (uint32_t bit = 1; bit <= 0x4000; bit <<= 1)
        if (FrameTestStyle(row, bit)) style |= bit;
    return style;
}

// ---------------------------------------------------------------- hero row
class CHeroFrame : public CCtlDialog {
public:
    uint32_t agent = 0, heroId = PT_HERO_ID_NONE, owner = 0;
    // Zero-based place in the owner's hero list; -1 until the player row sends PT_HERO_MSG_SLOT.
    int32_t  slot = -1;
    // Also records whether the hero notes were registered, so that TearDown unregisters exactly
    // what Init registered.
    bool     own = false;

    // The entry holds three words: agent, owner, hero id. A hero of another player gets only the
    // label; the commander button and the on/off notes are for the own player's heroes.
    void Init(uintptr_t creation) {
        const auto* p = reinterpret_cast<const PtRowParam*>(creation);
        ASSERT_AT(p != nullptr && p->entry != nullptr, kSource, 40);
        agent = p->entry[0];
        owner = p->entry[1];
        heroId = p->entry[2];
        GmLive<CHeroFrame>::Add(this);
        FrameCreate(frame, PtRowLabelStyle(frame) | 0x300, PT_ROW_CHILD_LABEL, PtRowLabelProc,
                    reinterpret_cast<uintptr_t>(&agent), nullptr);
        own = owner == MsCliGetPlayerNumber();
        if (!own) return;
        const FrameId button = FrameCreate(frame, 0x300, PT_ROW_CHILD_COMMANDER, PtCommanderButtonProc, 0, nullptr);
        // The query carries the address of this variable as its reply slot. Whoever knows the
        // state writes it during the broadcast, so it can be read on the next line; if nobody
        // answers it stays 0 and the button starts unchecked.
        uint32_t      open = 0;
        const struct {
            uint32_t  agent;
            uint32_t* reply;
        } ask{agent, &open};
        FrameBroadcast(PT_NOTE_HERO_QUERY, reinterpret_cast<uintptr_t>(&ask), sizeof ask);
        FrameSendMessage(button, CTL_BTN_SET_CHECKED, open ? 1 : 0, 0);
        FrameRegisterBroadcast(frame, PT_NOTE_HERO_ON);
        FrameRegisterBroadcast(frame, PT_NOTE_HERO_OFF);
    }
    void TearDown() {
        if (own) {
            FrameUnregisterBroadcast(frame, PT_NOTE_HERO_ON);
            FrameUnregisterBroadcast(frame, PT_NOTE_HERO_OFF);
        }
        auto& all = GmLive<CHeroFrame>::All();
        all.erase(std::find(all.begin(), all.end(), this));
    }
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
        // Zero for heroes of other players, which have no such button.
        const FrameId button = FrameGetChild(frame, PT_ROW_CHILD_COMMANDER);
        switch (rec->msg) {
        case PT_HERO_MSG_SLOT:
            // The slot is kept zero-based, but the button shows it counted from 1: slot 2 reads as
            // 3.
            slot = int32_t(w);
            if (button)
                CtlBtnSetText(button, TextEncodeIdArgs(PT_COMMANDER_LABEL_TEXT, TEXT_PARAM_NUM1, uint32_t(w) + 1,
                                                       TEXT_PARAM_END));
            break;
        case PT_ROW_MSG_SELECTION: {
            const auto* s = reinterpret_cast<const PtSelection*>(w);
            // Owner and agent are compared as one packed id, so a message for another hero leaves
            // this label as it is.
            if (s && s->kind == PT_SEL_HERO && s->id == PtPackPair(owner, agent))
                FrameSendMessage(FrameGetChild(frame, PT_ROW_CHILD_LABEL), PT_LABEL_MSG_SELECTED, s->valid, 0);
            break;
        }
        case PT_NOTE_HERO_ON:
        case PT_NOTE_HERO_OFF:
            // The note goes to all own hero rows; the agent in its first word picks the one whose
            // button changes.
            if (w && Words(w)[0] == agent)
                FrameSendMessage(button, CTL_BTN_SET_CHECKED, rec->msg == PT_NOTE_HERO_ON ? 1 : 0, 0);
            break;
        case FRAME_MSG_NOTIFY: {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (!n) break;
            if (n->childId == PT_ROW_CHILD_LABEL && n->code == PT_ROW_LABEL_SELECTED) {
                // Translates the label's own notification into the selection record the party
                // lists understand. It lives on the stack and is valid only during the call.
                const PtSelection sel{PT_SEL_HERO, n->wparam ? 1u : 0u, PtPackPair(owner, agent)};
                FrameNotifyParent(frame, PT_ROW_NOTIFY_SELECT, reinterpret_cast<uintptr_t>(&sel), 0);
            } else if (n->childId == PT_ROW_CHILD_COMMANDER && (n->code == 7 || n->code == 8)) {
                // Listeners get the hero id here, while the on and off notes that come back name
                // the agent.
                const uint32_t note[1] = {heroId};
                FrameBroadcast(n->code == 7 ? PT_NOTE_HERO_CLICK : PT_NOTE_HERO_DOUBLE_CLICK,
                               reinterpret_cast<uintptr_t>(note), sizeof note);
            }
            break;
        }
        default: return false;
        }
        *result = 0;
        return true;
    }
};

// With an extent the children are measured, without one they are placed. Whatever is taken off the
// left of the rectangle must be added to the extent's width too, or the row would ask for less
// room than it uses.
void HeroLayout(FrameId row, FrameRect r, FrameSize* extent) {
    const FrameId button = FrameGetChild(row, PT_ROW_CHILD_COMMANDER);
    if (button) {
        if (extent) FramePlaceMeasure(button, kPlaceButton, &r, nullptr, extent);
        else FramePlace(button, kPlaceButton, &r, nullptr);
    } else {
        // Without a commander button the label is indented by a fixed width instead. A row like
        // that needs 20 + 2 plus its label.
        r.left += kHeroIndent;
        if (extent) extent->width += kHeroIndent;
    }
    r.left += kHeroGap;
    if (extent) extent->width += kHeroGap;
    if (const FrameId label = FrameGetChild(row, PT_ROW_CHILD_LABEL)) {
        if (extent) FramePlaceMeasure(label, kMeasureLabel, &r, nullptr, extent);
        else FramePlace(label, kPlaceFill, &r, nullptr);
    }
}

// ---------------------------------------------------------------- player row
class CPlayerFrame : public CCtlDialog {
public:
    uint32_t party = 0, player = 0;
    // Agents of the heroes shown, packed at the front with zeros behind. The index is the slot
    // number, and PlayerLayout stops at the first zero, so no gap may be left.
    uint32_t heroes[PT_PLAYER_HERO_SLOTS] = {};
    // The hero now selected in this row, and the agent this player last called; 0 means none for
    // both.
    uint32_t selectedHero = 0, called = 0;

    static constexpr uint32_t kNotes[] = {PT_NOTE_HERO_POOL, PT_NOTE_HERO_ADDED,     PT_NOTE_HERO_REMOVED,
                                          PT_NOTE_CALL,      PT_NOTE_PLAYER_PRESENT, PT_NOTE_PLAYER_ABSENT};

    FrameId C(uint32_t id) const { return FrameGetChild(frame, id); }

    // The entry holds the player number, the agent he called (0 for none) and flags. Children are
    // created first and the notes registered last, so heroes already in the party come from the
    // loop below and later ones from PT_NOTE_HERO_ADDED.
    void Init(uintptr_t creation) {
        const auto* p = reinterpret_cast<const PtRowParam*>(creation);
        ASSERT_AT(p != nullptr && p->entry != nullptr, kSource, 150);
        party = p->party;
        player = p->entry[0];
        GmLive<CPlayerFrame>::Add(this);
        // Player numbers past the character client's range have no agent.
        const AgentId mine = CharCliGetControlledAgent();
        // The test for a non-zero agent is needed: without it, a player who has no agent would
        // equal a client that controls none, 0 against 0.
        const bool    own = mine != 0 && player <= CHARCLI_MAX_PLAYER && CharCliPlayerGetAgent(player) == mine;
        if (own && MsCliGetInstanceType() == 0 && !MsCliIsObserving()) {
            static const UiCtlDropMenuCreate kReady{PtReadyButtonProc, 0};
            FrameCreate(frame, 0x300, PT_PLAYER_CHILD_READY, UiCtlDropMenuProc, reinterpret_cast<uintptr_t>(&kReady),
                        u"Ready");
        }
        const FrameId assist = FrameCreate(frame, 0x20, PT_PLAYER_CHILD_ASSIST, PtAssistButtonProc, 0, nullptr);
        // Starts disabled because no call is known yet; SetCall enables it.
        FrameEnable(assist, false);
        // The label is made without an agent and then tied to the player number by message.
        const uint32_t noAgent = 0;
        const FrameId  label = FrameCreate(frame, PtRowLabelStyle(frame) | 0x300, PT_PLAYER_CHILD_LABEL,
                                           PtRowLabelProc, reinterpret_cast<uintptr_t>(&noAgent), nullptr);
        FrameSendMessage(label, GM_STATUS_MSG_SET_PLAYER, player, 0);
        // Has to follow the message that sets the player, because that same message is what brings
        // the label back when the player is present again.
        if (!(p->entry[2] & PT_PLAYER_FLAG_PRESENT)) FrameSendMessage(label, GM_STATUS_MSG_SET_ENABLED, 0, 0);
        if (const uint32_t agent = p->entry[1]) {
            SetCall(agent);
            // The mark for the newest call goes to this row only if the agent the client names is
            // this player's own.
            const uint32_t newest = PyCliGetNewestMemberAgent();
            const bool     mineNewest = newest && player <= CHARCLI_MAX_PLAYER && newest == CharCliPlayerGetAgent(player);
            FrameSendMessage(assist, PT_ASSIST_MSG_SET_NEWEST, mineNewest ? 1 : 0, 0);
        }
        for (uint32_t i = 0; const PyCliHeroEntry* h = PyCliGetHero(party, i); ++i)
            if (h->owner == player) AddHero(&h->agent);
        for (uint32_t m : kNotes) FrameRegisterBroadcast(frame, m);
    }
    // Unregisters the same list Init registered and leaves the live list, which PlayerLayout and
    // the query functions search.
    void TearDown() {
        for (uint32_t m : kNotes) FrameUnregisterBroadcast(frame, m);
        auto& all = GmLive<CPlayerFrame>::All();
        all.erase(std::find(all.begin(), all.end(), this));
    }

    // The stored agent and the button's enabled state change together, so an enabled button has an
    // agent to target.
    void SetCall(uint32_t agent) {
        called = agent;
        FrameEnable(C(PT_PLAYER_CHILD_ASSIST), agent != 0);
    }
    // entry: {hero agent, owner, hero id}
    void AddHero(const uint32_t* entry) {
        const uint32_t agent = entry[0];
        // As the array has no gaps, the first zero is also the end of the list, and a new hero is
        // appended.
        uint32_t*      free = std::find(heroes, heroes + PT_PLAYER_HERO_SLOTS, 0u);
        if (free == heroes + PT_PLAYER_HERO_SLOTS || C(agent + PT_PLAYER_CHILD_HERO_FIRST) ||
            std::find(heroes, heroes + PT_PLAYER_HERO_SLOTS, agent) != heroes + PT_PLAYER_HERO_SLOTS) {
            // The party feed names more heroes than a player may bring, or
            // one twice: the extra is refused rather than ending the client.
            LogMsgA(LOG_LEVEL_ERROR, "Party row of player %u: hero %u not added (%s)", player, agent,
                    free == heroes + PT_PLAYER_HERO_SLOTS ? "seven already" : "already shown");
            return;
        }
        *free = agent;
        // The parameter and the entry it points to are valid only during creation; the hero row
        // copies the words it needs.
        const PtRowParam p{party, entry};
        const FrameId    row = FrameCreate(frame, ItemStyle(frame) | 0x300,
                                           agent + PT_PLAYER_CHILD_HERO_FIRST, PtHeroRowProc,
                                           reinterpret_cast<uintptr_t>(&p), nullptr);
        // A row added while the player row is hidden must start hidden as well.
        FrameShow(row, FrameIsVisible(frame));
        // The hero row does not know its place until told, so the slot goes out right after
        // creation.
        FrameSendMessage(row, PT_HERO_MSG_SLOT, uint32_t(free - heroes), 0);
        FrameInvalidateLayout(frame);
    }
    // The zero test matters because a search for agent 0 would find an empty slot. An agent not in
    // the list, or one without a row, is logged and ignored.
    void RemoveHero(uint32_t agent) {
        uint32_t* at = std::find(heroes, heroes + PT_PLAYER_HERO_SLOTS, agent);
        const FrameId row = agent ? C(agent + PT_PLAYER_CHILD_HERO_FIRST) : 0;
        if (!agent || at == heroes + PT_PLAYER_HERO_SLOTS || !row) {
            LogMsgA(LOG_LEVEL_ERROR, "Party row of player %u: no hero %u to remove; ignored", player, agent);
            return;
        }
        // The deselection is reported while the hero row still exists, so the parent does not keep
        // a selection that points at a destroyed row.
        if (selectedHero == agent) {
            const PtSelection sel{PT_SEL_HERO, 0, PtPackPair(player, agent)};
            FrameNotifyParent(frame, PT_ROW_NOTIFY_SELECT, reinterpret_cast<uintptr_t>(&sel), 0);
        }
        FrameDestroy(row);
        // Closes the gap by moving later heroes down one. From {5, 8, 9, 0, ...}, removing 8
        // leaves {5, 9, 0, ...}.
        std::move(at + 1, heroes + PT_PLAYER_HERO_SLOTS, at);
        // Needed when all slots were full: the move leaves the last agent in its old place too,
        // and it would appear twice.
        heroes[PT_PLAYER_HERO_SLOTS - 1] = 0;
        // Only the heroes behind the gap changed place, so only they get a new number; in the
        // example above, 9 goes from slot 2 to 1.
        for (uint32_t* s = at; s < heroes + PT_PLAYER_HERO_SLOTS && *s; ++s)
            FrameSendMessage(C(*s + PT_PLAYER_CHILD_HERO_FIRST), PT_HERO_MSG_SLOT, uint32_t(s - heroes), 0);
        FrameInvalidateLayout(frame);
    }
    // The words are the caller, the agent called and the player whose call ended. An ended call
    // for this player is dealt with first and nothing else is looked at. Example: caller 4 with
    // agent 120 makes row 4 enable its button and take the newest mark, while the other rows lose
    // the mark but keep their own calls.
    void OnCall(const uint32_t* w) {
        const uint32_t caller = w[0], agent = w[1], ended = w[2];
        const FrameId  assist = C(PT_PLAYER_CHILD_ASSIST);
        if (ended == player) return SetCall(0);
        if (caller && caller != player) FrameSendMessage(assist, PT_ASSIST_MSG_SET_NEWEST, 0, 0);
        if (caller == player) {
            SetCall(agent);
            FrameSendMessage(assist, PT_ASSIST_MSG_SET_NEWEST, 1, 0);
        }
    }
    void PlaceAssist() {
        const FrameRect r = FrameGetOuterRect(frame);
        // True when the row's middle is in the left half of the screen or exactly at its centre;
        // the button then sits at the row's right edge, towards the middle.
        const bool      side = (r.left + r.right) / 2 <= FrameGetScreenSize().width / 2;
        const FrameId   assist = C(PT_PLAYER_CHILD_ASSIST);
        uint32_t        now = 0;
        FrameSendMessage(assist, PT_ASSIST_MSG_GET_SIDE, 0, reinterpret_cast<uintptr_t>(&now));
        // The layout is invalidated only if the side really changes, so moving the row about
        // within one half costs no new layout.
        if ((now != 0) == side) return;
        FrameSendMessage(assist, PT_ASSIST_MSG_SET_SIDE, side ? 1 : 0, 0);
        FrameInvalidateLayout(frame);
    }
    void Ready(uint32_t kind) {
        // A request is sent only if it would change the state, so choosing the entry that already
        // applies does nothing.
        const bool ready = PyCliIsMemberReady(party, player) != 0;
        switch (kind) {
        case PT_READY_CHOOSE_READY:
            if (!ready) PyCliSetReady(1);
            break;
        case PT_READY_CHOOSE_NOT_READY:
            if (ready) PyCliSetReady(0);
            break;
        default: ASSERT_AT(false, kSource, 260);
        }
    }
    void FillReadyMenu(FrameId menu) {
        // The order here is the order of the menu. The same value identifies the entry and comes
        // back in UI_DROPMENU_CHOSEN, where Ready switches on it.
        for (uint32_t kind : {uint32_t(PT_READY_CHOOSE_READY), uint32_t(PT_READY_CHOOSE_NOT_READY)}) {
            const UiCtlDropMenuAddRec add{
                kind, nullptr,
                {PtReadyButtonProc, kind,
                 TextEncodeId(kind == PT_READY_CHOOSE_READY ? PT_PLAYER_TEXT_READY : PT_PLAYER_TEXT_NOT_READY)}};
            FrameSendMessage(menu, UI_DROPMENU_ADD, reinterpret_cast<uintptr_t>(&add), 0);
        }
    }

    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t l, uint32_t* result) {
        switch (rec->msg) {
        case PT_ROW_MSG_SELECTION: {
            const auto* s = reinterpret_cast<const PtSelection*>(w);
            if (!s) break;
            if (s->kind == PT_SEL_PLAYER && s->id == player) {
                FrameSendMessage(C(PT_PLAYER_CHILD_LABEL), PT_LABEL_MSG_SELECTED, s->valid, 0);
            } else if (s->kind == PT_SEL_HERO) {
                uint32_t owner = 0, agent = 0;
                PtUnpackPair(s->id, &owner, &agent);
                // Messages about heroes of other players stop here; the hero row itself would
                // ignore them too, but it is not looked up.
                if (owner != player) break;
                // Remembered so that RemoveHero knows whether it has to report a deselection.
                selectedHero = s->valid ? agent : 0;
                if (const FrameId row = agent ? C(agent + PT_PLAYER_CHILD_HERO_FIRST) : 0)
                    FrameSendMessage(row, PT_ROW_MSG_SELECTION, w, 0);
            }
            break;
        }
        case PT_NOTE_HERO_ADDED:
            // The note is {party, agent, owner, hero id}, hence the 16-byte minimum. Skipping the
            // first word leaves just the entry AddHero expects.
            if (w && l >= 4 * sizeof(uint32_t) && Words(w)[0] == party && Words(w)[2] == player) AddHero(Words(w) + 1);
            break;
        case PT_NOTE_HERO_REMOVED:
            // Here three words are enough: the party, the agent to remove and its owner.
            if (w && l >= 3 * sizeof(uint32_t) && Words(w)[0] == party && Words(w)[2] == player)
                RemoveHero(Words(w)[1]);
            break;
        case PT_NOTE_CALL:
            // Carries no party id; OnCall sorts the message out by player number.
            if (w && l >= 3 * sizeof(uint32_t)) OnCall(Words(w));
            break;
        case PT_NOTE_PLAYER_PRESENT:
        case PT_NOTE_PLAYER_ABSENT:
            if (!w || l < 2 * sizeof(uint32_t) || Words(w)[0] != party || Words(w)[1] != player) break;
            if (rec->msg == PT_NOTE_PLAYER_PRESENT) {
                FrameSendMessage(C(PT_PLAYER_CHILD_LABEL), GM_STATUS_MSG_SET_PLAYER, player, 0);
            } else {
                // The row stays in place for an absent player; only its label and assist button
                // are disabled.
                FrameSendMessage(C(PT_PLAYER_CHILD_LABEL), GM_STATUS_MSG_SET_ENABLED, 0, 0);
                FrameEnable(C(PT_PLAYER_CHILD_ASSIST), false);
            }
            break;
        case PT_NOTE_HERO_POOL: break;
        case FRAME_MSG_MOVED: PlaceAssist(); return false;
        case FRAME_MSG_VISIBILITY: PtRowShow(frame, w != 0); return false;
        case FRAME_MSG_NOTIFY: {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (!n) break;
            if (n->childId == PT_PLAYER_CHILD_LABEL && n->code == PT_ROW_LABEL_SELECTED) {
                const PtSelection sel{PT_SEL_PLAYER, n->wparam ? 1u : 0u, player};
                FrameNotifyParent(frame, PT_ROW_NOTIFY_SELECT, reinterpret_cast<uintptr_t>(&sel), 0);
            } else if (n->childId == PT_PLAYER_CHILD_READY && n->code == UI_DROPMENU_FILL) {
                // The notification names the menu frame that wants its entries.
                FillReadyMenu(n->frame);
            } else if (n->childId == PT_PLAYER_CHILD_READY && n->code == UI_DROPMENU_CHOSEN) {
                Ready(uint32_t(n->wparam));
            } else if (n->childId == PT_PLAYER_CHILD_ASSIST && n->code == 6) {
                // The called agent may have gone since the call, so it is checked before it
                // becomes the target.
                if (called && AvIsAgentValid(called)) AvSetTargetAgent(called);
            } else if (n->childId >= PT_PLAYER_CHILD_HERO_FIRST && n->code == PT_ROW_NOTIFY_SELECT) {
                // Hero rows have the ids from PT_PLAYER_CHILD_HERO_FIRST up. Their selection
                // record already names owner and hero, so it is passed on unchanged.
                FrameNotifyParent(frame, PT_ROW_NOTIFY_SELECT, n->wparam, 0);
            }
            break;
        }
        default: return false;
        }
        *result = 0;
        return true;
    }
};

// Goes through ready control, label, assist button and heroes in that order, each call getting the
// same rectangle by address. A null extent means place, otherwise measure.
void PlayerLayout(FrameId row, FrameRect r, FrameSize* extent) {
    const CPlayerFrame* p = GmLive<CPlayerFrame>::Find(row);
    float               readyWidth = 0;
    if (const FrameId ready = FrameGetChild(row, PT_PLAYER_CHILD_READY); Takes(ready)) {
        FramePlaceRequest out{};
        if (extent) {
            // Measured into its own size so that only the width reaches the row; the control's
            // height does not make the row taller.
            FrameSize e{0, 0};
            FramePlaceMeasure(ready, kPlaceReady, &r, &out, &e);
            extent->width += e.width;
        } else {
            FramePlace(ready, kPlaceReady, &r, &out);
        }
        readyWidth = out.outWidth;
    }
    // Filled with where the label went, which the assist button needs for its vertical position.
    FramePlaceRequest labelAt{};
    if (const FrameId label = FrameGetChild(row, PT_PLAYER_CHILD_LABEL)) {
        if (extent) FramePlaceMeasure(label, kStack, &r, &labelAt, extent);
        else FramePlace(label, kStack, &r, &labelAt);
    }
    // Only placed, never measured: the button sits outside the space the row asks for, at its
    // right edge or left of it.
    if (const FrameId assist = FrameGetChild(row, PT_PLAYER_CHILD_ASSIST); assist && !extent) {
        const FrameSize s = FrameMeasure(assist, {0, 0});
        uint32_t        side = 0;
        FrameSendMessage(assist, PT_ASSIST_MSG_GET_SIDE, 0, reinterpret_cast<uintptr_t>(&side));
        // On the left it must clear the ready control as well. With r.left at 23, a button 16 wide
        // and a ready control 23 wide, x is 23 - 16 - 23 = -16.
        const float x = side ? r.right : r.left - s.width - readyWidth;
        // Centres the button on the label: a label at 40 with height 20 and a button 16 high give
        // 42.
        const float y = labelAt.outY + (labelAt.outHeight - s.height) / 2;
        FrameSetRect(assist, {x, y}, s);
    }
    // No object is registered for the frame, so there is no hero list to lay out; the children
    // above are handled regardless.
    if (!p) return;
    for (uint32_t agent : p->heroes) {
        if (!agent) break;
        const FrameId hero = FrameGetChild(row, agent + PT_PLAYER_CHILD_HERO_FIRST);
        if (!hero) continue;
        if (extent) FramePlaceMeasure(hero, kStack, &r, nullptr, extent);
        else FramePlace(hero, kStack, &r, nullptr);
    }
}

// ---------------------------------------------------------------- ready button
HFrameImageList s_readyA = nullptr, s_readyB = nullptr, s_readyC = nullptr;
// The name is built in a local buffer for the load call; the single cell size makes the cells
// square.
HFrameImageList Named(uint32_t file, uint32_t format, int32_t op, uint32_t arg, uint32_t cell, uint32_t w, uint32_t h,
                      uint32_t cells) {
    char16_t name[4];
    FileNameFromId(file, name);
    return FrameImageListCreateNamed(format, op, arg, cell, cell, w, h, name, cells);
}
bool OwnReady() {
    // The proc has no row object to take a party id from, so 0 is passed as the party.
    return PyCliIsMemberReady(0, MsCliGetPlayerNumber()) != 0;
}
}  // namespace

// Serves both as the face of the drop-down and as the face of its menu entries. It keeps no state
// per frame, and what it does not answer goes to the next proc.
uint32_t PtReadyButtonProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: UiCtlDropMenuSetChrome(reinterpret_cast<FrameClassInfo*>(w)); return 0;
    case FRAME_MSG_PROC_FIRST_USE:
        ASSERT_AT(!s_readyA && !s_readyB && !s_readyC, kSource, 400);
        s_readyA = Named(PT_READY_FILE_A, 19, 7, 18, 24, 64, 64, 3);
        s_readyB = Named(PT_READY_FILE_B, 2, 7, 18, 22, 256, 64, 21);
        s_readyC = Named(PT_READY_FILE_C, 21, 14, 0x100000, 32, 32, 32, 1);
        return 0;
    case FRAME_MSG_LAST_FRAME_GONE:
        for (HFrameImageList* h : {&s_readyA, &s_readyB, &s_readyC}) {
            ASSERT_AT(*h != nullptr, kSource, 410);
            // Closed and nulled together, so that the assert on the next first use holds.
            HandleClose(*h);
            *h = nullptr;
        }
        return 0;
    case FRAME_MSG_CREATE:
        // Create and destroy are observed and then passed on, so the next proc in the chain still
        // sees them.
        if (rec->frame) FrameRegisterBroadcast(rec->frame, PT_NOTE_READY);
        break;
    case FRAME_MSG_DESTROY:
        if (rec->frame) FrameUnregisterBroadcast(rec->frame, PT_NOTE_READY);
        break;
    case PT_NOTE_READY:
        // The second word is the player number; the button shows only the own state, so changes of
        // others cause no repaint.
        if (rec->frame && w && l >= 2 * sizeof(uint32_t) && Words(w)[1] == MsCliGetPlayerNumber())
            FrameInvalidate(rec->frame);
        return 0;
    case FRAME_MSG_SIZE_QUERY: {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        q->answer[0] = 23;
        q->answer[1] = 23;
        return 0;
    }
    case FRAME_MSG_PAINT_LAYER: {
        const auto* p = reinterpret_cast<const FramePaintRecord*>(w);
        if (!p || !rec->frame) break;
        const FrameRect r{p->left, p->bottom, p->right, p->top};
        const uint32_t  part = p->layer;
        if ((part == UI_DROPBTN_PART_FACE_OPEN || part == UI_DROPBTN_PART_FACE) && s_readyA) {
            // Cell 0 is for a frame that is not visible, which wins over open (2) and closed (1).
            const uint32_t cell = !FrameIsVisible(rec->frame) ? 0 : part == UI_DROPBTN_PART_FACE_OPEN ? 2 : 1;
            FrameAddImageListCell(rec->frame, r, s_readyA, cell, 0, nullptr);
        } else if (part == UI_DROPBTN_PART_HIGHLIGHT && s_readyC) {
            FrameAddImageListCell(rec->frame, r, s_readyC, 0, 2, nullptr);
        } else if ((part == UI_DROPBTN_PART_ARROW_OPEN || part == UI_DROPBTN_PART_ARROW) && s_readyB) {
            const bool ready = OwnReady();
            // The ready mark is drawn on layer 1, above the face on 0 and below the highlight on
            // 2.
            FrameAddImageListCell(rec->frame, r, s_readyB, ready ? 19 : 20, 1, nullptr);
            // The tooltip is set while painting, so the repaint caused by PT_NOTE_READY updates
            // the picture and the text together.
            UiTipSetText(rec->frame, 0, TextEncodeId(ready ? PT_PLAYER_TEXT_READY : PT_PLAYER_TEXT_NOT_READY));
        }
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

// Copies all slots, unused ones as 0, so out must have room for seven values whatever the number
// of heroes. The row must be live.
void PtPlayerRowHeroes(FrameId row, uint32_t out[7]) {
    const CPlayerFrame* p = GmLive<CPlayerFrame>::Find(row);
    ASSERT(p != nullptr);
    std::copy(p->heroes, p->heroes + PT_PLAYER_HERO_SLOTS, out);
}
uint32_t PtPlayerRowCalled(FrameId row) {
    const CPlayerFrame* p = GmLive<CPlayerFrame>::Find(row);
    ASSERT(p != nullptr);
    return p->called;
}
// Gives -1 for a hero row that has not been told its slot.
int32_t PtHeroRowSlot(FrameId row) {
    const CHeroFrame* h = GmLive<CHeroFrame>::Find(row);
    ASSERT(h != nullptr);
    return h->slot;
}

namespace {
// Shares the two geometry messages between both row kinds, with the layout function fixed at
// compile time. False means the message is something else and the caller must go on with it.
template <void (*Layout)(FrameId, FrameRect, FrameSize*)>
bool RowGeometry(FrameMsgRecord* rec, uintptr_t w, uint32_t* result) {
    if (!rec->frame || !w) return false;
    if (rec->msg == FRAME_MSG_CLIENT_RECT) {
        const auto* i = reinterpret_cast<const FrameClientInfo*>(w);
        Layout(rec->frame, {i->left, i->bottom, i->right, i->top}, nullptr);
    } else if (rec->msg == FRAME_MSG_SIZE_QUERY) {
        auto*     q = reinterpret_cast<FrameSizeQuery*>(w);
        FrameSize extent{0, 0};
        // Measures within the available space from a zero extent, which then becomes the row's
        // size.
        Layout(rec->frame, {0, 0, q->availWidth, q->availHeight}, &extent);
        q->answer[0] = extent.width;
        q->answer[1] = extent.height;
    } else {
        return false;
    }
    *result = 0;
    return true;
}
}  // namespace

uint32_t PtPlayerRowProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    uint32_t result = 0;
    if (RowGeometry<PlayerLayout>(rec, w, &result)) return result;
    return CtlInstance<CPlayerFrame>::Proc(rec, w, l);
}
uint32_t PtHeroRowProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    uint32_t result = 0;
    if (RowGeometry<HeroLayout>(rec, w, &result)) return result;
    // Done before the message goes on to the instance, whose Handle has no case for it; the player
    // row makes the same call inside its own Handle.
    if (rec->msg == FRAME_MSG_VISIBILITY && rec->frame) PtRowShow(rec->frame, w != 0);
    return CtlInstance<CHeroFrame>::Proc(rec, w, l);
}
