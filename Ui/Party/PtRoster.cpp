/*
 * Keeps a party's roster as a stack of frame lists, one row per member, with one selection shared
 * by all of them. Init fills the lists from the clients' current state and registers for
 * broadcasts; Handle passes later broadcasts to OnNote, which adds and removes rows and keeps the
 * counts in step. Rows report clicks and refreshes through their list to OnChild, which changes
 * the selection or moves a minion. The parent hears of selection changes and of the roster
 * becoming empty or filled, and can ask for the selection and for whether anything changed. Layout
 * both measures and places the stack.
 */
#include "Ui/Party/PtRoster.h"

#include "Base/rtl/Array.h"
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Client/State/CharCliPet.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/MsCli.h"
#include "Client/State/PyCli.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlGroupHeader.h"
#include "Ui/Party/PtAgentRows.h"
#include "Ui/Party/PtPartyEntry.h"
#include "Ui/Party/PtPlayerRow.h"

namespace {
constexpr const char* kSource = "PtRoster";
constexpr uint32_t    kHeaderStyle = 0x2300, kStack = 0x130, kMouseMask = 17;

const uint32_t* Words(uintptr_t w) { return reinterpret_cast<const uint32_t*>(w); }

// The party, invitations and outpost fields are set once in Init and then stay fixed; TearDown
// depends on that to unregister the same messages that Init registered.
class CRosterFrame : public CCtlDialog {
public:
    uint32_t    party = 0;
    // Set by added and removed rows and by opening or closing a section, not by a mere selection
    // change. Answering PT_ROSTER_MSG_CHANGED resets it, so each answer covers the time since the
    // one before.
    uint32_t    changed = 0;
    // With valid at 0 nothing is selected. For a hero the id is a packed pair whose first half is
    // the owning player's number.
    PtSelection selection{};
    // Members per PT_SEL_ kind, with total as their sum. Pets and minions are never counted, so a
    // roster showing nothing but minions still has a total of 0.
    uint32_t    count[10] = {};
    uint32_t    total = 0;
    bool        invitations = false;
    bool        outpost = false;

    FrameId List(uint32_t id) const { return FrameGetChild(frame, id); }

    // The creation parameter points to the party id. Lists have to be made before anything is
    // added to them, because AddItem asserts that its list exists.
    void Init(uintptr_t creation) {
        ASSERT_AT(creation != 0, kSource, 30);
        party = *reinterpret_cast<const uint32_t*>(creation);
        invitations = FrameTestStyle(frame, PT_ROSTER_STYLE_INVITATIONS);
        outpost = MsCliGetInstanceType() == 0;
        if (!invitations) {
            CtlFrameList(frame, 0, PT_ROSTER_LIST_PLAYERS);
            CtlFrameList(frame, 0, PT_ROSTER_LIST_HENCHMEN);
            AddSection(PT_ROSTER_LIST_PETS, PT_ROSTER_HEADER_PETS, PT_ROSTER_TEXT_PETS);
            AddSection(PT_ROSTER_LIST_MINIONS, PT_ROSTER_HEADER_MINIONS, PT_ROSTER_TEXT_MINIONS);
        }
        if (FrameTestStyle(frame, PT_ROSTER_STYLE_TITLE)) {
            const FrameId title = FrameCreate(frame, kHeaderStyle, PT_ROSTER_CHILD_TITLE, CtlTextMlProc, 0, nullptr);
            // A party without a title text keeps its title frame, merely without text set.
            if (const TextWord* text = PtTeamTitleText(party))
                FrameSendMessage(title, CTL_TEXTML_SET_TEXT, reinterpret_cast<uintptr_t>(text), 0);
            if (FrameTestStyle(frame, PT_ROSTER_STYLE_TITLE_DIM)) FrameSetAlpha(title, 0.7f);
        }
        // Parties inviting or invited are shown in an outpost alone. The invitation roster lists
        // the parties inviting this one, the normal roster those this one has invited, and each
        // registers just the matching addition message.
        if (outpost) {
            Array<uint32_t> parties;
            if (invitations) {
                CtlFrameList(frame, 0, PT_ROSTER_LIST_INVITING);
                PyCliEnumInvitingParties(&parties);
                FrameRegisterBroadcast(frame, PY_CLI_NOTE_INVITING_ADDED);
            } else {
                CtlFrameList(frame, 0, PT_ROSTER_LIST_INVITED);
                PyCliEnumInvitedParties(&parties);
                FrameRegisterBroadcast(frame, PY_CLI_NOTE_INVITED_ADDED);
            }
            FrameRegisterBroadcast(frame, PY_CLI_NOTE_LIST_REMOVED);
            for (uint32_t i = 0; i < parties.count; ++i) AddParty(parties[i]);
        }
        // An invitation roster has no member lists, so it must stop before the players are added
        // and the membership messages are registered.
        if (invitations) return;
        // The players the party has now, in index order; the feed announces
        // every later change.
        const uint32_t players = PyCliGetPlayerCount(party);
        // A player number of 0 is skipped. No entry words are given here, so AddPlayer uses its
        // defaults.
        for (uint32_t i = 0; i < players; ++i)
            if (const uint32_t player = PyCliGetPlayer(party, i)) AddPlayer(player, nullptr, 0);
        for (uint32_t m : kMembership) FrameRegisterBroadcast(frame, m);
    }
    // Mirrors the conditions in Init; a broadcast newly registered there needs its counterpart
    // here.
    void TearDown() {
        if (outpost) {
            FrameUnregisterBroadcast(frame, invitations ? PY_CLI_NOTE_INVITING_ADDED : PY_CLI_NOTE_INVITED_ADDED);
            FrameUnregisterBroadcast(frame, PY_CLI_NOTE_LIST_REMOVED);
        }
        if (!invitations)
            for (uint32_t m : kMembership) FrameUnregisterBroadcast(frame, m);
    }

    // Init and TearDown both walk this table, so a message added to it is registered and
    // unregistered together. It also needs a case in OnNote and has to pass the test at the end of
    // Handle.
    static constexpr uint32_t kMembership[7] = {
        PT_NOTE_HENCHMAN_ADDED, PT_NOTE_HENCHMAN_REMOVED, PT_NOTE_HENCHMEN_CLEARED, PT_NOTE_PLAYER_ADDED,
        PT_NOTE_PLAYER_REMOVED, PT_NOTE_MINION_ADDED,     PT_NOTE_MINION_REMOVED,
    };

    // A list, then its header (made disabled: it is enabled when its list
    // gets its first minion), opened.
    void AddSection(uint32_t list, uint32_t header, uint32_t text) {
        const FrameId l = CtlFrameList(frame, 0, list);
        const FrameId h = FrameCreate(frame, kHeaderStyle, header, UiCtlGroupHeaderProc,
                                      reinterpret_cast<uintptr_t>(TextEncodeId(text)), nullptr);
        FrameSendMessage(h, UI_GROUP_HEADER_SET_OPEN, 1, 0);
        // The list starts enabled and the header disabled. Layout skips disabled frames, so an
        // empty section shows no header, yet its list is ready for the first row.
        FrameEnable(l, true);
        FrameEnable(h, false);
    }

    // To be called once for each row that AddItem really added, or the count and the rows drift
    // apart.
    void Raise(uint32_t index) {
        ASSERT_AT(index <= 9, kSource, 90);
        ++count[index];
        // The parent is told with 1 when the roster gets its first counted member, and with 0 from
        // Lower when the last one goes; changes between those are not announced.
        if (++total == 1) FrameNotifyParent(frame, PT_ROSTER_NOTIFY_COUNT, 1, 0);
        changed = 1;
    }
    // A count that would go below zero means the party feed removed a member
    // the roster never had: the removal is refused with a log line.
    bool Lower(uint32_t index, uint32_t by) {
        ASSERT_AT(index <= 9, kSource, 99);
        // The counts are unsigned: taking 1 from 0 would wrap to 4294967295 and the roster would
        // never again count as empty.
        if (count[index] < by) {
            LogMsgA(LOG_LEVEL_ERROR, "Party roster %u: removing %u of kind %u, which holds %u; ignored", party, by,
                    index, count[index]);
            return false;
        }
        count[index] -= by;
        total -= by;
        // The test of by keeps a clearing of an already empty henchman list, which lowers by 0,
        // from announcing emptiness a second time.
        if (by && total == 0) FrameNotifyParent(frame, PT_ROSTER_NOTIFY_COUNT, 0, 0);
        changed = 1;
        return true;
    }

    bool AddItem(uint32_t list, uint32_t id, uint32_t style, FrameProc proc, uintptr_t param) {
        const FrameId l = List(list);
        ASSERT_AT(l != 0, kSource, 110);
        // The child id is the member's own id, so it must be unique within a list. Callers raise
        // the count only when this method returns true, which keeps a repeated announcement from
        // counting twice.
        if (CtlFrameListGetItem(l, id)) {
            LogMsgA(LOG_LEVEL_ERROR, "Party roster %u: list %u already shows %u; second addition ignored", party,
                    list, id);
            return false;
        }
        const FrameId item = CtlFrameListAddItem(l, style, id, proc, param);
        // A row added while the roster is hidden starts hidden as well; Show reveals it later with
        // the others.
        FrameShow(item, FrameIsVisible(frame));
        changed = 1;
        return true;
    }
    uint32_t ItemStyle() const {
        uint32_t style = 0;
        // Collects the roster's own style bits from 0x1 to 0x4000 for its rows, so a roster with
        // 0x1000 and 0x2 set gives its rows 0x1002. Higher bits are not handed on.
        for (uint32_t bit = 1; bit <= 0x4000; bit <<= 1)
            if (FrameTestStyle(frame, bit)) style |= bit;
        return style;
    }

    void AddParty(uint32_t id) {
        const uint32_t list = invitations ? PT_ROSTER_LIST_INVITING : PT_ROSTER_LIST_INVITED;
        const uint32_t style = invitations ? uint32_t(PT_ROSTER_STYLE_INVITATIONS) : 0u;
        // The parameter is the address of a local copy of the id, valid only until this method
        // returns. The row entries built in AddPlayer and AddMinion are passed by local address in
        // the same way.
        if (!AddItem(list, id, style, PtPartyEntryProc, reinterpret_cast<uintptr_t>(&id))) return;
        Raise(invitations ? PT_SEL_INVITING : PT_SEL_INVITED);
        // The count is 1 right after the first party was raised, so the first inviting party is
        // selected without a click.
        if (invitations && count[PT_SEL_INVITING] == 1) SelectNeighbourParty();
    }

    // Each list follows the party client's announcement of that list: the
    // inviting parties (0x1000011E) in invitation mode, the invited ones
    // (0x1000011D) otherwise; removal kinds 0 and 2 leave the inviting list.

    // Removes the item by child id; false (with a log line) when the list
    // does not show it.
    bool RemoveItem(uint32_t list, uint32_t kind, uint32_t id) {
        const FrameId l = List(list);
        if (!l || !CtlFrameListGetItem(l, id)) {
            LogMsgA(LOG_LEVEL_ERROR, "Party roster %u: list %u has no %u to remove; ignored", party, list, id);
            return false;
        }
        // The selection has to be cleared while the row is still in the list: the row is told of
        // it through RowOf, which asserts that it finds the row, and the search for a neighbouring
        // party starts from it.
        if (selection.valid && selection.kind == kind && selection.id == id) ClearSelection();
        CtlFrameListRemoveItem(l, id);
        return Lower(kind, 1);
    }

    // A player entry {player number, called agent, flags}: what the
    // notification carries of it, a present player calling nobody beyond.
    void AddPlayer(uint32_t player, const uint32_t* given, size_t words) {
        uint32_t entry[3] = {player, 0, PT_PLAYER_FLAG_PRESENT};
        // Word 0 is the player number, already set, so copying starts at 1 and stops at the end of
        // the shorter side. Two given words replace the called agent and leave the flags at
        // present; with none given the pointer is never read.
        for (size_t i = 1; i < words && i < 3; ++i) entry[i] = given[i];
        const PtRowParam p{party, entry};
        if (AddItem(PT_ROSTER_LIST_PLAYERS, player, ItemStyle(), PtPlayerRowProc, reinterpret_cast<uintptr_t>(&p)))
            Raise(PT_SEL_PLAYER);
    }

    // Which list a minion goes to by its definition flags (a minion whose
    // definition has not come counts as one without flags): a pet of the
    // player to the pets, another minion to the minions unless it is of a
    // kind the minion window shows; a roster with style 0x1000 keeps only the
    // marked kind. 0 when the roster shows it nowhere.
    uint32_t MinionList(uint32_t agent) const {
        const uint32_t* info = CharCliFindAgentInfo(agent);
        const uint32_t  flags = info ? info[CHARCLI_INFO_FLAGS] : 0;
        // This test comes before the pet lookup, so under this style an unmarked pet is left out
        // too.
        if (FrameTestStyle(frame, PT_ROSTER_STYLE_MINION_FLAG_ONLY) && !(flags & CHARCLI_DEF_FLAG_MINION_MARKED))
            return 0;
        CharCliPetRecord pet;
        // Pets are settled before the window flags are looked at, so a pet that carries one of
        // those flags still appears among the pets.
        if (CharCliPetFind(agent, &pet)) return PT_ROSTER_LIST_PETS;
        if (flags & (CHARCLI_DEF_FLAG_MINION_WINDOW | CHARCLI_DEF_FLAG_MINION_SECOND)) return 0;
        return PT_ROSTER_LIST_MINIONS;
    }
    void AddMinion(const uint32_t* entry) {
        const uint32_t agent = entry[0];
        const uint32_t list = MinionList(agent);
        if (!list) return;
        const bool isPet = list == PT_ROSTER_LIST_PETS;
        const PtRowParam p{party, entry};
        // No Raise follows, since minions stay out of the counts; RemoveMinion accordingly lowers
        // nothing.
        if (!AddItem(list, agent, ItemStyle(), PtTeamAgentRowProc, reinterpret_cast<uintptr_t>(&p))) return;
        FrameEnable(FrameGetChild(frame, isPet ? PT_ROSTER_HEADER_PETS : PT_ROSTER_HEADER_MINIONS), true);
        FrameInvalidateLayout(frame);
    }
    bool RemoveMinion(uint32_t agent) {
        // Both lists are searched instead of asking MinionList, whose answer may have changed
        // since the row was added.
        for (uint32_t list : {uint32_t(PT_ROSTER_LIST_MINIONS), uint32_t(PT_ROSTER_LIST_PETS)}) {
            const FrameId l = List(list);
            if (!l || !CtlFrameListGetItem(l, agent)) continue;
            CtlFrameListRemoveItem(l, agent);
            if (CtlGet77(l))
                FrameEnable(FrameGetChild(frame, list == PT_ROSTER_LIST_PETS ? PT_ROSTER_HEADER_PETS
                                                                              : PT_ROSTER_HEADER_MINIONS),
                            false);
            changed = 1;
            FrameInvalidateLayout(frame);
            return true;
        }
        // A minion the roster does not show leaves without a word.
        if (MinionList(agent))
            LogMsgA(LOG_LEVEL_ERROR, "Party roster %u: no minion %u to remove; ignored", party, agent);
        return false;
    }

    // The row that shows a selection record.
    FrameId RowOf(const PtSelection& s) const {
        uint32_t list = 0, item = 0;
        switch (s.kind) {
        case PT_SEL_HENCHMAN: list = PT_ROSTER_LIST_HENCHMEN, item = uint32_t(s.id); break;
        // A hero has no item of its own in the roster's lists. The record goes to the owner's
        // player row: for the pair of player 5 and some hero, item becomes 5.
        case PT_SEL_HERO: PtUnpackPair(s.id, &item, nullptr), list = PT_ROSTER_LIST_PLAYERS; break;
        case PT_SEL_INVITING: list = PT_ROSTER_LIST_INVITING, item = uint32_t(s.id); break;
        case PT_SEL_INVITED: list = PT_ROSTER_LIST_INVITED, item = uint32_t(s.id); break;
        case PT_SEL_PLAYER: list = PT_ROSTER_LIST_PLAYERS, item = uint32_t(s.id); break;
        default: ASSERT_AT(false, kSource, 180);
        }
        const FrameId l = List(list);
        ASSERT_AT(l != 0, kSource, 183);
        const FrameId row = CtlFrameListGetItem(l, item);
        ASSERT_AT(row != 0, kSource, 185);
        return row;
    }
    // The row receives the whole record and reads from valid whether it is being selected or
    // deselected.
    void Tell(const PtSelection& s) { FrameSendMessage(RowOf(s), PT_ROW_MSG_SELECTION, reinterpret_cast<uintptr_t>(&s), 0); }
    void NotifySelection() {
        FrameNotifyParent(frame, PT_ROSTER_NOTIFY_SELECTION, reinterpret_cast<uintptr_t>(&selection), 0);
    }

    void Select(const PtSelection& r) {
        // A request to deselect something that is not the current selection is dropped, so a late
        // one cannot undo a newer choice.
        if (!r.valid && !(selection.valid && selection.kind == r.kind && selection.id == r.id)) return;
        if (selection.valid) {
            // The old row is told first, while kind and id still name it. Going from player 5 to
            // henchman 9, player 5 gets its record with valid 0, henchman 9 gets one with valid 1,
            // and the parent is notified once at the end.
            selection.valid = 0;
            Tell(selection);
        }
        if (r.valid) {
            selection = r;
            Tell(selection);
        } else {
            selection = {};
        }
        NotifySelection();
    }
    void ClearSelection() {
        // In invitation mode losing the selected party moves the selection to a neighbour, and
        // Select has then done all the telling. With no other party left this falls through to an
        // empty selection.
        if (invitations && selection.valid && selection.kind == PT_SEL_INVITING && SelectNeighbourParty()) return;
        if (selection.valid) {
            selection.valid = 0;
            Tell(selection);
        }
        selection = {};
        NotifySelection();
    }
    bool SelectNeighbourParty() {
        ASSERT_AT(invitations, kSource, 220);
        const FrameId l = List(PT_ROSTER_LIST_INVITING);
        FrameId       found = 0;
        uint32_t      id = 0;
        if (selection.valid) {
            const uint32_t cur = uint32_t(selection.id);
            // The next party is preferred, then the previous one. With 4, 7 and 9 listed in that
            // order, leaving 7 selects 9 and leaving 9 selects 7; with nothing selected the first
            // is taken.
            CtlFrameListEnumItem(l, CTL_FRAMELIST_ENUM_NEXT, cur, &found, &id);
            if (!found) CtlFrameListEnumItem(l, CTL_FRAMELIST_ENUM_PREV, cur, &found, &id);
        } else {
            CtlFrameListEnumItem(l, CTL_FRAMELIST_ENUM_FIRST, 0, &found, &id);
        }
        if (!found) return false;
        Select({PT_SEL_INVITING, 1, id});
        return true;
    }

    void OnNote(uint32_t msg, const uint32_t* w, size_t words) {
        switch (msg) {
        case PY_CLI_NOTE_INVITED_ADDED:
        case PY_CLI_NOTE_INVITING_ADDED: AddParty(w[0]); return;
        case PY_CLI_NOTE_LIST_REMOVED:
            if (w[1] > 3) return;
            // The two sides match when the removal concerns the list this roster shows: kind 2 is
            // acted on in invitation mode, kind 1 or 3 in normal mode, and the other roster
            // ignores it.
            if ((w[1] == 0 || w[1] == 2) == invitations)
                RemoveItem(invitations ? PT_ROSTER_LIST_INVITING : PT_ROSTER_LIST_INVITED,
                           invitations ? PT_SEL_INVITING : PT_SEL_INVITED, w[0]);
            return;
        default: break;
        }
        // This filter must follow the invitation messages above, whose first word is the id of the
        // listed party and not of the roster's own.
        if (w[0] != party) return;
        switch (msg) {
        case PT_NOTE_HENCHMAN_ADDED: {
            const PtRowParam p{party, &w[1]};
            if (AddItem(PT_ROSTER_LIST_HENCHMEN, w[1], ItemStyle(), PtHenchmanRowProc, reinterpret_cast<uintptr_t>(&p)))
                Raise(PT_SEL_HENCHMAN);
            break;
        }
        case PT_NOTE_HENCHMAN_REMOVED: RemoveItem(PT_ROSTER_LIST_HENCHMEN, PT_SEL_HENCHMAN, w[1]); break;
        case PT_NOTE_HENCHMEN_CLEARED:
            // Cleared before the list is emptied, since the selected henchman's row must still
            // exist to be told.
            if (selection.valid && selection.kind == PT_SEL_HENCHMAN) ClearSelection();
            FrameSendMessage(List(PT_ROSTER_LIST_HENCHMEN), CTL_FRAMELIST_MSG_CLEAR, 0, 0);
            Lower(PT_SEL_HENCHMAN, count[PT_SEL_HENCHMAN]);
            break;
        // The leading party word is cut off, so a message of four words gives AddPlayer three:
        // player, called agent and flags.
        case PT_NOTE_PLAYER_ADDED: AddPlayer(w[1], w + 1, words - 1); break;
        case PT_NOTE_PLAYER_REMOVED: {
            // RemoveItem compares with the player kind alone, so a selected hero of the leaving
            // player has to be cleared here, while the owner's row is still there to receive it.
            if (selection.valid && selection.kind == PT_SEL_HERO) {
                uint32_t owner = 0;
                PtUnpackPair(selection.id, &owner, nullptr);
                if (owner == w[1]) ClearSelection();
            }
            RemoveItem(PT_ROSTER_LIST_PLAYERS, PT_SEL_PLAYER, w[1]);
            break;
        }
        case PT_NOTE_MINION_ADDED: AddMinion(&w[1]); break;
        case PT_NOTE_MINION_REMOVED: RemoveMinion(w[1]); break;
        default: break;
        }
    }

    void OnChild(const FrameNotifyRecord& n) {
        if ((n.childId == PT_ROSTER_HEADER_MINIONS || n.childId == PT_ROSTER_HEADER_PETS) &&
            n.code == UI_GROUP_HEADER_TOGGLED) {
            // Closing a section disables its list, which Layout then leaves out, while the header
            // stays in place to open it again.
            FrameEnable(List(n.childId == PT_ROSTER_HEADER_MINIONS ? PT_ROSTER_LIST_MINIONS : PT_ROSTER_LIST_PETS),
                        n.wparam != 0);
            FrameInvalidateLayout(frame);
            changed = 1;
            return;
        }
        if (n.childId > PT_ROSTER_LIST_INVITED || n.code != CTL_FRAMELIST_NOTIFY_ITEM || !n.wparam) return;
        // A row's notification arrives wrapped: the list sends its own record, whose wparam points
        // to the record the row sent.
        const auto* row = reinterpret_cast<const FrameNotifyRecord*>(n.wparam);
        if (row->code == PT_ROW_NOTIFY_SELECT && row->wparam) {
            Select(*reinterpret_cast<const PtSelection*>(row->wparam));
        } else if (row->code == PT_ROW_NOTIFY_REFRESHED && n.childId == PT_ROSTER_LIST_MINIONS) {
            const FrameId pets = List(PT_ROSTER_LIST_PETS);
            const uint32_t agent = uint32_t(row->wparam);
            // A minion already shown among the pets is left as it is; adding it again would be
            // refused as a duplicate.
            if (pets && CtlFrameListGetItem(pets, agent)) return;
            const uint32_t entry[1] = {agent};
            // The row is taken out and added anew so that MinionList decides again with what is
            // now known of the minion. It may return to the same list, move to the pets or vanish
            // from the roster.
            CtlFrameListRemoveItem(List(PT_ROSTER_LIST_MINIONS), agent);
            // The header is switched off before AddMinion runs, so a minion that returns to this
            // list switches it on again.
            if (CtlGet77(List(PT_ROSTER_LIST_MINIONS)))
                FrameEnable(FrameGetChild(frame, PT_ROSTER_HEADER_MINIONS), false);
            AddMinion(entry);
        }
    }

    void Show(bool shown) {
        const uint32_t m = shown ? kMouseMask : 0u, keep = shown ? ~kMouseMask : 0xFFFFFFFFu;
        FrameSetMouseMask(frame, m, keep);
        for (uint32_t id = PT_ROSTER_LIST_PLAYERS; id <= PT_ROSTER_CHILD_TITLE; ++id) {
            const FrameId c = FrameGetChild(frame, id);
            if (!c || id == PT_ROSTER_HEADER_MINIONS || id == PT_ROSTER_HEADER_PETS) continue;
            FrameSetMouseMask(c, m, keep);
            // The title lies beyond the list ids and has no items to walk.
            if (id > PT_ROSTER_LIST_INVITED) continue;
            uint32_t cursor = 0;
            for (FrameId item = 0;;) {
                // The first pass has no item and asks for the first one; later passes continue
                // from the id the previous call left in cursor, until no item comes back.
                CtlFrameListEnumItem(c, item ? CTL_FRAMELIST_ENUM_NEXT : CTL_FRAMELIST_ENUM_FIRST, cursor, &item,
                                     &cursor);
                if (!item) break;
                FrameShow(item, shown);
            }
        }
    }

    // The title, then headers and lists top down (y upwards), each only
    // while enabled.
    void Layout(FrameRect r, FrameSize* extent) {
        // With extent given the method only measures, otherwise it places. Both passes must take
        // the same steps, or the height answered to a size query would not fit the placement. A
        // title 20 high takes 22 with its gap, so a top of 300 becomes 278 for the lists.
        if (const FrameId title = FrameGetChild(frame, PT_ROSTER_CHILD_TITLE)) {
            const float width = r.right - r.left;
            const float h = FrameMeasure(title, {width - 8, r.top - r.bottom}).height;
            if (extent) extent->height += h + 2;
            else {
                FrameSetSize(title, {width - 8, h});
                FrameSetPosTopDown(title, {4, 0});
            }
            r.top -= h + 2;
        }
        for (uint32_t i = PT_ROSTER_LIST_PLAYERS; i <= PT_ROSTER_LIST_INVITED; ++i) {
            const uint32_t header = i == PT_ROSTER_LIST_PETS      ? uint32_t(PT_ROSTER_HEADER_PETS)
                                    : i == PT_ROSTER_LIST_MINIONS ? uint32_t(PT_ROSTER_HEADER_MINIONS)
                                                                  : 0u;
            // The header comes before its list so that it is stacked above it; lists without a
            // header give 0 here, which the loop skips.
            for (FrameId c : {header ? FrameGetChild(frame, header) : FrameId(0), List(i)}) {
                if (!c || !FrameIsEnabled(c)) continue;
                if (extent) FramePlaceMeasure(c, kStack, &r, nullptr, extent);
                else FramePlace(c, kStack, &r, nullptr);
            }
        }
    }

    // True means the message is fully answered with the result, false that the control template
    // should still process it.
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t l, uint32_t* result) {
        *result = 0;
        switch (rec->msg) {
        // Returns false so that the template sees the visibility change as well.
        case FRAME_MSG_VISIBILITY: Show(w != 0); return false;
        case FRAME_MSG_NOTIFY:
            if (w) OnChild(*reinterpret_cast<const FrameNotifyRecord*>(w));
            return true;
        case FRAME_MSG_CLIENT_RECT: {
            if (!w) return false;
            const auto* i = reinterpret_cast<const FrameClientInfo*>(w);
            Layout({i->left, i->bottom, i->right, i->top}, nullptr);
            return true;
        }
        case FRAME_MSG_SIZE_QUERY: {
            if (!w) return false;
            auto*     q = reinterpret_cast<FrameSizeQuery*>(w);
            FrameSize extent{0, 0};
            Layout({0, 0, q->availWidth, q->availHeight}, &extent);
            // The roster takes the full width offered and reports the height its contents need.
            q->answer[0] = q->availWidth;
            q->answer[1] = extent.height;
            return true;
        }
        case PT_ROSTER_MSG_SELECTION:
            ASSERT_AT(w != 0, kSource, 330);
            *reinterpret_cast<PtSelection*>(w) = selection;
            // The caller receives a copy, with valid at 0 when nothing is selected.
            return true;
        case PT_ROSTER_MSG_CHANGED:
            if (w) *reinterpret_cast<uint32_t*>(w) = changed;
            // The flag is reset even when the caller passes no place for the answer.
            changed = 0;
            return true;
        default:
            if (w && (PtIsPartyMembershipMsg(rec->msg) || rec->msg == PT_NOTE_MINION_ADDED ||
                      rec->msg == PT_NOTE_MINION_REMOVED || rec->msg == PY_CLI_NOTE_INVITED_ADDED ||
                      rec->msg == PY_CLI_NOTE_INVITING_ADDED || rec->msg == PY_CLI_NOTE_LIST_REMOVED)) {
                // For these broadcasts l is the payload size in bytes, so 16 bytes make 4 words.
                OnNote(rec->msg, Words(w), l / sizeof(uint32_t));
                return true;
            }
            return false;
        }
    }
};

}  // namespace

uint32_t PtRosterProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    // The placement and the size answer are the roster's own; the template
    // would give them to its layout object, which holds nothing here.
    if ((rec->msg == FRAME_MSG_CLIENT_RECT || rec->msg == FRAME_MSG_SIZE_QUERY) && w && rec->userData &&
        *rec->userData) {
        // Reached only when the frame's user data holds an instance; before that, and whenever
        // Handle declines, the template's procedure takes the message.
        uint32_t result = 0;
        if (CtlInstance<CRosterFrame>::Get(rec)->Handle(rec, w, l, &result)) return result;
    }
    return CtlInstance<CRosterFrame>::Proc(rec, w, l);
}

