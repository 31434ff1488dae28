// The quest log's list pane: titled, collapsible groups of entries (the
// current map's, the primary quests', and one per region), the groups and
// the entries in each kept in order, one selection across the groups, and
// the rows of the quests and of the mission entry.
#include <string>
#include <unordered_map>

#include "Base/rtl/Array.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/CharCliQuest.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrForm.h"
#include "Shell/Text.h"
#include "Ui/Controls/GmCtlSelection.h"
#include "Ui/Controls/UiCtlGroupHeader.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Quest/Quest.h"

namespace {

// Group messages.
enum : uint32_t {
    // The entry messages further down reuse some of these numbers: 74 is kGroupTitle to a group
    // but kEntryKey to an entry. A message must therefore go to the right kind of frame, since the
    // number alone does not tell them apart.
    kGroupLost = 70, kGroupGained = 71, kGroupAdd = 72, kGroupIsEmpty = 73, kGroupTitle = 74, kGroupSelected = 75,
    kGroupKind = 76, kGroupRemove = 77, kGroupSelect = 78,
};
// Group notifications to the list: select me (the selection list's own
// code), an entry lost the selection, an entry was selected, re-sort me.
enum : uint32_t { kGroupNotifySelectMe = 7, kGroupNotifyLost = 8, kGroupNotifySelected = 9, kGroupNotifyResort = 10 };
// Entry messages and notifications.
enum : uint32_t { kEntryKey = 74, kEntryRefresh = 75, kEntryName = 76, kEntryFlag = 77, kEntrySortFlag = 72,
                  kEntryShownName = 73 };
// Equal to kGroupNotifyLost, without a clash: entries notify their group, and groups notify the
// outer list.
constexpr uint32_t kEntryNotifyRenamed = 8;
enum : uint32_t { kGroupChildHeader = 0, kGroupChildList = 1 };
enum : uint32_t { kEntryChildSelection = 0, kEntryChildName = 1 };
// Marked changes how the name is shown and First moves the entry up within its group. The other
// bits choose the group in QuestGroupFor.
constexpr uint32_t kQuestFlagMarked = 0x2, kQuestFlagFirst = 0x4, kQuestFlagMap = 0x10, kQuestFlagPrimary = 0x20,
                   kQuestFlagOtherRegion = 0x40;

// The groups' expanded states by title, for the program's life.
std::unordered_map<std::u16string, bool>& GroupStates() {
    // Kept outside the group frames, because a group is removed with its last entry and must find
    // its state again when it is recreated.
    static std::unordered_map<std::u16string, bool> states;
    return states;
}

// Copies the text up to its zero terminator into an owned string, which can then serve as a map
// key. Null gives an empty string.
std::u16string Words(const uint16_t* encoded) {
    std::u16string s;
    for (; encoded && *encoded; ++encoded) s.push_back(char16_t(*encoded));
    return s;
}

// Reads a key passed by address in a message parameter. Null becomes QUEST_KEY_EMPTY, so callers
// test the key's kind rather than the pointer.
QuestKey KeyOf(uintptr_t w) {
    const auto* k = reinterpret_cast<const QuestKey*>(w);
    return k ? *k : QUEST_KEY_EMPTY;
}

// A map id outside the mission table, or a mission without a name, still gives a title, built
// around the empty text. The range test must come before ConstMissionGet.
const uint16_t* MapGroupTitle() {
    const uint32_t    map = MsCliGetMapId();
    const MissionDef* def = map < MISSION_MAP_COUNT ? ConstMissionGet(map) : nullptr;
    const uint32_t    name = def && def->nameTextId ? def->nameTextId : QUEST_TEXT_EMPTY;
    return TextEncodeIdArgs(QUEST_TEXT_GROUP_MAP, TEXT_PARAM_SEG1, TextEncodeId(name), TEXT_PARAM_END);
}

// Kind stays 0, the value of the map group, if the frame does not answer.
uint32_t GroupKindOf(FrameId group) {
    uint32_t kind = 0;
    FrameSendMessage(group, kGroupKind, reinterpret_cast<uintptr_t>(&kind), 0);
    return kind;
}
std::u16string GroupTitleOf(FrameId group) {
    std::u16string title;
    FrameSendMessage(group, kGroupTitle, reinterpret_cast<uintptr_t>(&title), 0);
    return title;
}

// The list's order: group kind, then title.
uint32_t GroupOrder(FrameId first, FrameId second) {
    // Nonzero means that first belongs after second: kinds 2 and 0 give 1, kinds 0 and 2 give 0.
    // Equal titles of the same kind also give 0, so neither is placed after the other.
    const uint32_t a = GroupKindOf(first), b = GroupKindOf(second);
    if (a != b) return b < a;
    return StrCompareN(GroupTitleOf(second).c_str(), GroupTitleOf(first).c_str(), 0xFFFFFFFFu) < 0;
}

// A group's order: flagged entries first, then by shown name.
uint32_t EntryOrder(FrameId first, FrameId second) {
    // Uses the same convention as GroupOrder: nonzero puts first after second. With flags 0 and 1
    // the answer is 1, so the flagged second entry leads. Both values start at 0, which leaves an
    // unanswered query unflagged.
    uint32_t fa = 0, fb = 0;
    FrameSendMessage(first, kEntrySortFlag, reinterpret_cast<uintptr_t>(&fa), 0);
    FrameSendMessage(second, kEntrySortFlag, reinterpret_cast<uintptr_t>(&fb), 0);
    if (fa != fb) return fb > fa;
    // The names compared are the texts the name controls hold now, not the encoded ones. An entry
    // therefore has to be sorted again once its text is decoded; OnChildNotify starts that.
    std::u16string na, nb;
    FrameSendMessage(first, kEntryShownName, reinterpret_cast<uintptr_t>(&na), 0);
    FrameSendMessage(second, kEntryShownName, reinterpret_cast<uintptr_t>(&nb), 0);
    return StrCompareN(nb.c_str(), na.c_str(), 0xFFFFFFFFu) < 0;
}

// ------------------------------------------------------------ entries
class CQuestEntry : public CUiFrame {
public:
    // Init comes first because Refresh calls Name(), which in a quest row depends on the id that
    // Init stores. The children must exist before Select and Refresh, which look them up by child
    // id.
    void OnCreate(uintptr_t w) override {
        Init(KeyOf(w));
        if (const FrameId sel = FrameCreate(frame, 0, kEntryChildSelection, GmCtlSelectionProc, 0, u"Selection"))
            FrameSetLayer(sel, -1);
        if (const FrameId name = FrameCreate(frame, CTL_TEXTML_STYLE_TEXT_OPTION, kEntryChildName, CtlTextMlProc, 0,
                                             u"TxtName"))
            FrameSendMessage(name, CTL_TEXTML_SET_TEXT_FLAGS, 64, 0);
        FrameApplyForm(frame, u"GmQuestLog-Entry");
        FrameRegisterBroadcast(frame, FRAME_MSG_FONT_SET);
        Select(false);
        Refresh();
    }
    // Undoes the registration made in OnCreate. A subclass that overrides this must call it too.
    void OnDestroy() override { FrameUnregisterBroadcast(frame, FRAME_MSG_FONT_SET); }
    // Button 0 only asks the parent list for the selection. The row changes its look later, when
    // the list answers with CTL_FRAMELIST_ITEM_MSG_SELECTED.
    void OnMouseDown(uintptr_t w) override {
        const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
        if (m && m->button == 0) FrameNotifyParent(frame, CTL_FRAMELIST_ITEM_SELECT, 0, 0);
    }
    // Hover uses its own bit of the selection control, so it does not disturb the selected state
    // that Select keeps in the other bit.
    void OnMouseOver(uintptr_t w) override {
        if (const FrameId sel = FrameGetChild(frame, kEntryChildSelection))
            FrameSendMessage(sel, GM_CTL_SELECTION_MSG_SET_BIT1, w, 0);
    }
    // When the name has been decoded, the shown text may sort differently. The group receives this
    // notification wrapped in CTL_FRAMELIST_NOTIFY_ITEM and sorts this one item again.
    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (n && n->childId == kEntryChildName && n->code == CTL_TEXTML_NOTIFY_DECODED && n->wparam == 0)
            FrameNotifyParent(frame, kEntryNotifyRenamed, 0, 0);
    }
    // Queries write their answer through the pointer in w, and a null pointer is ignored. Messages
    // not listed here go to the subclass through Own, whose answer decides whether they count as
    // handled; only handled ones set result to 0.
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
        switch (rec->msg) {
        case CTL_FRAMELIST_ITEM_MSG_UNSELECTED: Select(false); break;
        case CTL_FRAMELIST_ITEM_MSG_SELECTED: Select(true); break;
        case kEntryRefresh: Refresh(); break;
        case kEntryKey:
            if (auto* out = reinterpret_cast<QuestKey*>(w)) *out = Key();
            break;
        case kEntrySortFlag:
            if (auto* out = reinterpret_cast<uint32_t*>(w)) *out = SortFlag();
            break;
        case kEntryShownName:
            if (auto* out = reinterpret_cast<std::u16string*>(w)) {
                Array<char16_t> text;
                // The count may include the terminator, which must not end up in the string: "Ab"
                // with a count of 3 is copied as 2 characters. Testing count first keeps the index
                // from going below zero on empty text.
                CtlTextMlGetText(FrameGetChild(frame, kEntryChildName), &text);
                out->assign(text.data ? text.data : u"", text.count && text.data[text.count - 1] == 0
                                                             ? text.count - 1
                                                             : text.count);
            }
            break;
        default: return Own(rec, w);
        }
        *result = 0;
        return true;
    }

protected:
    // Called once from OnCreate, before the children exist, so an implementation may store the key
    // but must not touch the name or selection controls.
    virtual void            Init(const QuestKey& key) = 0;
    virtual QuestKey        Key() const = 0;
    // Must not return null, since Refresh asserts on it. For a missing name, return the encoded
    // empty text.
    virtual const uint16_t* Name() const = 0;
    virtual uint32_t        SortFlag() const = 0;
    // Hook for messages the base class does not know. Returning false reports the message as not
    // handled.
    virtual bool            Own(FrameMsgRecord*, uintptr_t) { return false; }

    // Fetches the name anew each time, so it serves both creation and a later rename. Sorting is
    // not done here but follows from the control's decoded notification.
    void Refresh() {
        const uint16_t* name = Name();
        ASSERT(name != nullptr);
        const FrameId text = FrameGetChild(frame, kEntryChildName);
        CtlTextMlSetText(text, name);
        if (text) FrameSendMessage(text, CTL_TEXTML_SET_TEXT_FLAGS, 0, 0);
    }

private:
    // Changes the row's look only; which entry is selected is the list's state. The colour is
    // passed as the address of a local, so it is valid only during the send.
    void Select(bool on) {
        if (const FrameId sel = FrameGetChild(frame, kEntryChildSelection))
            FrameSendMessage(sel, GM_CTL_SELECTION_MSG_SET_BIT2, on ? 1 : 0, 0);
        if (const FrameId text = FrameGetChild(frame, kEntryChildName)) {
            const uint32_t colour = on ? QUEST_COLOUR_LABEL : QUEST_COLOUR_NAME;
            FrameSendMessage(text, CTL_TEXTML_SET_TEXT_COLOUR, reinterpret_cast<uintptr_t>(&colour), 0);
        }
    }
};

// Row of one quest. It stores just the id and looks the quest up on each use, so a quest that has
// left the log shows the empty text and sorts as unflagged instead of relying on old data.
class CQuestChallengeEntry final : public CQuestEntry {
protected:
    void Init(const QuestKey& key) override {
        ASSERT(key.kind == QUEST_KEY_QUEST);
        quest_ = key.id;
        // Delivers the rename notes that Own filters. OnDestroy must take this registration back.
        FrameRegisterBroadcast(frame, QUEST_NOTE_RENAMED);
    }
    QuestKey        Key() const override { return {QUEST_KEY_QUEST, quest_}; }
    const uint16_t* Name() const override {
        // The quest must be found before its info is read, because the row can outlive the quest's
        // place in the log.
        if (!CharCliQuestFind(quest_)) return TextEncodeId(QUEST_TEXT_EMPTY);
        CharCliQuestInfo info{};
        CharCliQuestGetInfo(quest_, &info);
        // Null and empty names both become the encoded empty text, which keeps the result non-null
        // for Refresh and gives the marked form below a valid argument.
        const uint16_t* name = info.text2 && *info.text2 ? info.text2 : TextEncodeId(QUEST_TEXT_EMPTY);
        if (info.flags & kQuestFlagMarked)
            return TextEncodeIdArgs(QUEST_TEXT_NAME_MARKED, TEXT_PARAM_SEG1, name, TEXT_PARAM_END);
        return name;
    }
    uint32_t SortFlag() const override {
        if (!CharCliQuestFind(quest_)) return 0;
        CharCliQuestInfo info{};
        CharCliQuestGetInfo(quest_, &info);
        return (info.flags & kQuestFlagFirst) ? 1 : 0;
    }
    // Rename notes are broadcast, so each quest row compares the id and refreshes only for its
    // own. It returns false even after a refresh, leaving the note unhandled as far as Handle is
    // concerned.
    bool Own(FrameMsgRecord* rec, uintptr_t w) override {
        if (rec->msg == QUEST_NOTE_RENAMED) {
            const auto* id = reinterpret_cast<const uint32_t*>(w);
            if (id && *id == quest_) Refresh();
        }
        return false;
    }

public:
    void OnDestroy() override {
        FrameUnregisterBroadcast(frame, QUEST_NOTE_RENAMED);
        // The base class still holds its own font registration, which is released here.
        CQuestEntry::OnDestroy();
    }

private:
    uint32_t quest_ = 0;
};

// Row of the mission entry. It keeps no state: its key and name are fixed and its flag is 0, so it
// sorts by name among the unflagged quests.
class CQuestMissionEntry final : public CQuestEntry {
protected:
    void Init(const QuestKey& key) override { ASSERT(key.kind == QUEST_KEY_MISSION); }
    // The id carries no meaning here, since QuestEntryChildId maps every key that is not a quest
    // to child 0.
    QuestKey        Key() const override { return {QUEST_KEY_MISSION, 0xFFFFFFFFu}; }
    const uint16_t* Name() const override { return TextEncodeId(QUEST_TEXT_MISSION_ENTRY); }
    uint32_t        SortFlag() const override { return 0; }
};

// ------------------------------------------------------------ groups
class CQuestEntryGroup : public CUiFrame {
public:
    void OnCreate(uintptr_t w) override {
        const auto* g = reinterpret_cast<const QuestGroupOf*>(w);
        // The title is read right below, both for the header and for the saved state, so the
        // creator must supply it.
        ASSERT(g != nullptr && g->title != nullptr);
        title_ = Words(g->title);
        kind_ = g->kind;
        FrameCreate(frame, 0x300, kGroupChildHeader, UiCtlGroupHeaderProc, reinterpret_cast<uintptr_t>(g->title),
                    u"Header");
        const FrameId list = FrameCreate(frame, 0x300, kGroupChildList, CtlSelFrameListProc, 0, u"ListEntries");
        // Set before any entry can be added, so that entries are ordered from the first one on.
        if (list) CtlFrameListSetSortProc(list, EntryOrder);
        // Inserts "open" only when the title has no saved state. A new title therefore starts
        // expanded, while a group that was collapsed, emptied and created again finds its stored
        // false and starts collapsed.
        const bool open = GroupStates().try_emplace(title_, true).first->second;
        if (const FrameId header = FrameGetChild(frame, kGroupChildHeader))
            FrameSendMessage(header, UI_GROUP_HEADER_SET_OPEN, open ? 1 : 0, 0);
        // The list's enabled state is what marks the group as expanded. OnRect and OnQuerySize
        // read it, and entries that are not enabled are refused the selection.
        if (list) FrameEnable(list, open);
    }
    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (!n) return;
        if (n->childId == kGroupChildHeader) {
            if (n->code == UI_GROUP_HEADER_TOGGLED) {
                // Layout is invalidated after the list is switched, because the group's height
                // depends on that state. The new state is saved under the title for a later group
                // with the same one.
                if (const FrameId list = List()) FrameEnable(list, n->wparam != 0);
                FrameInvalidateLayout(frame);
                GroupStates()[title_] = n->wparam != 0;
            } else if (n->code == UI_GROUP_HEADER_NAME_DECODED && n->wparam == 0) {
                // The outer order compares shown titles, so once the header has decoded its name
                // this group may belong elsewhere.
                FrameNotifyParent(frame, kGroupNotifyResort, 0, 0);
            }
            return;
        }
        if (n->childId != kGroupChildList) return;
        if (n->code == CTL_FRAMELIST_NOTIFY_ITEM && n->wparam) {
            // An entry's notification arrives inside the list's own: wparam points to the inner
            // record, whose childId names the entry to sort again.
            const auto* item = reinterpret_cast<const FrameNotifyRecord*>(n->wparam);
            if (item->code == kEntryNotifyRenamed && List()) CtlFrameListSortItem(List(), item->childId);
        } else if (n->code == CTL_FRAMELIST_NOTIFY_UNSELECTED) {
            // The key is a local passed by address, so receivers must copy it during the call. It
            // is the empty key if the item can no longer be found.
            const QuestKey key = EntryKey(uint32_t(n->wparam));
            FrameNotifyParent(frame, kGroupNotifyLost, reinterpret_cast<uintptr_t>(&key), 0);
        } else if (n->code == CTL_FRAMELIST_NOTIFY_SELECTED) {
            const QuestKey key = EntryKey(uint32_t(n->wparam));
            const FrameId  self = frame;
            // The group first claims the outer selection, so that a group holding it before can
            // clear its entry and report the loss before the new selection is announced. A handler
            // may destroy this frame meanwhile; hence the copy in self and the validity test, with
            // no member read afterwards.
            FrameNotifyParent(self, kGroupNotifySelectMe, 0, 0);
            if (FrameIsValid(self)) FrameNotifyParent(self, kGroupNotifySelected, reinterpret_cast<uintptr_t>(&key), 0);
        }
    }
    void OnRect(uintptr_t w) override {
        const auto* c = reinterpret_cast<const FrameClientInfo*>(w);
        if (!c) return;
        const FrameId header = FrameGetChild(frame, kGroupChildHeader);
        // The header gets the height it measures for this width, and the list starts right below.
        // With a header of 20 and a list of 60, the list sits at 20 with height 60; collapsed, it
        // is hidden with height 0.
        const float   h = header ? FrameMeasure(header, {c->width, 0}).height : 0;
        if (header) {
            FrameSetPosTopDown(header, {0, 0});
            FrameSetSize(header, {c->width, h});
        }
        if (const FrameId list = List()) {
            FrameShow(list, FrameIsEnabled(list));
            FrameSetPosTopDown(list, {0, h});
            FrameSetSize(list, {c->width, FrameIsEnabled(list) ? FrameMeasure(list, {c->width, 0}).height : 0});
        }
    }
    // Must add up the same parts as OnRect. A header of 20 and a list of 60 give 80 when expanded
    // and 20 when collapsed; a different sum would clip the list or leave a gap.
    void OnQuerySize(uintptr_t w) override {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        if (!q || !q->answer) return;
        const FrameId header = FrameGetChild(frame, kGroupChildHeader);
        float         h = header ? FrameMeasure(header, {q->availWidth, 0}).height : 0;
        if (const FrameId list = List(); list && FrameIsEnabled(list))
            h += FrameMeasure(list, {q->availWidth, 0}).height;
        q->answer[0] = q->availWidth;
        q->answer[1] = h;
    }
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
        const FrameId list = List();
        switch (rec->msg) {
        // Another group took the outer selection. Clearing the inner list keeps a single selected
        // entry across all groups.
        case CTL_FRAMELIST_ITEM_MSG_UNSELECTED:
            if (list) FrameSendMessage(list, CTL_FRAMELIST_MSG_SEL_CLEAR, 0, 0);
            break;
        case CTL_FRAMELIST_ITEM_MSG_SELECTED:
            // A group selected without a selected entry offers its first one. The test for an
            // existing selection matters when the group claimed the selection for an entry just
            // picked, which must not be replaced by the first.
            if (list && !CtlFrameListGetSelection(list, nullptr)) {
                FrameId  first = 0;
                uint32_t child = 0;
                CtlFrameListEnumItem(list, CTL_FRAMELIST_ENUM_FIRST, 0, &first, &child);
                if (first && FrameIsEnabled(first)) FrameSendMessage(list, CTL_FRAMELIST_MSG_SEL_SET, child, 0);
            }
            break;
        case kGroupAdd: {
            const QuestKey key = KeyOf(w);
            // The child id is derived from the key, so adding the same quest twice finds the
            // existing item and changes nothing.
            const uint32_t child = QuestEntryChildId(key);
            if (list && !CtlFrameListGetItem(list, child))
                CtlFrameListAddItem(list, 0, child,
                                    key.kind == QUEST_KEY_QUEST ? QuestChallengeEntryProc : QuestMissionEntryProc,
                                    reinterpret_cast<uintptr_t>(&key));
            break;
        }
        // Lets the outer list drop a group after its last entry is gone. Without a list, the group
        // counts as empty.
        case kGroupIsEmpty:
            if (auto* out = reinterpret_cast<uint32_t*>(w)) {
                FrameId first = 0;
                if (list) CtlFrameListEnumItem(list, CTL_FRAMELIST_ENUM_FIRST, 0, &first, nullptr);
                *out = first == 0;
            }
            break;
        case kGroupTitle:
            // Returns the header's decoded name, used for sorting, and not title_, which holds the
            // encoded form.
            if (auto* out = reinterpret_cast<std::u16string*>(w)) {
                Array<char16_t> name;
                if (const FrameId header = FrameGetChild(frame, kGroupChildHeader))
                    FrameSendMessage(header, UI_GROUP_HEADER_GET_NAME, reinterpret_cast<uintptr_t>(&name), 0);
                out->assign(name.data ? name.data : u"");
            }
            break;
        case kGroupSelected:
            if (auto* out = reinterpret_cast<QuestKey*>(w)) {
                uint32_t child = 0;
                *out = list && CtlFrameListGetSelection(list, &child) ? EntryKey(child) : QUEST_KEY_EMPTY;
            }
            break;
        case kGroupKind:
            if (auto* out = reinterpret_cast<uint32_t*>(w)) *out = kind_;
            break;
        case kGroupRemove: {
            // The outer list sends this to its groups without knowing which one holds the entry,
            // so an absent entry is a normal case.
            const uint32_t child = QuestEntryChildId(KeyOf(w));
            if (list && CtlFrameListGetItem(list, child)) CtlFrameListRemoveItem(list, child);
            break;
        }
        case kGroupSelect: {
            const uint32_t child = QuestEntryChildId(KeyOf(w));
            const FrameId  self = frame;
            // An entry of a collapsed group cannot take the selection.
            const FrameId item = list ? CtlFrameListGetItem(list, child) : 0;
            if (item && FrameIsEnabled(item)) FrameSendMessage(list, CTL_FRAMELIST_MSG_SEL_SET, child, 0);
            // The group claims the outer selection even if the entry was missing or disabled.
            // SEL_SET may run handlers that destroy this frame, so self is tested first and no
            // member is read after it.
            if (FrameIsValid(self)) FrameNotifyParent(self, kGroupNotifySelectMe, 0, 0);
            break;
        }
        default: return false;
        }
        *result = 0;
        return true;
    }

private:
    // Encoded title, the key into GroupStates. It must stay unchanged for the life of the group,
    // or a toggle would be saved under another title.
    std::u16string title_;
    // Main sort key among groups: 0 for the map, 1 for primary quests, 2 and 3 for the two region
    // kinds, as set by QuestGroupFor.
    uint32_t       kind_ = 0;

    FrameId  List() const { return FrameGetChild(frame, kGroupChildList); }
    // Asks the entry itself for its key instead of reversing the child id. A missing item gives
    // QUEST_KEY_EMPTY.
    QuestKey EntryKey(uint32_t child) const {
        QuestKey      key = QUEST_KEY_EMPTY;
        const FrameId item = List() ? CtlFrameListGetItem(List(), child) : 0;
        if (item) FrameSendMessage(item, kEntryKey, reinterpret_cast<uintptr_t>(&key), 0);
        return key;
    }
};

// ------------------------------------------------------------ list
class CQuestList : public CUiFrame {
public:
    void OnCreate(uintptr_t) override {
        // The groups live in one selecting list, which is child 0 of this frame. Its order is set
        // before any group is added.
        if (const FrameId list = FrameCreate(frame, 0x380, 0, CtlSelFrameListProc, 0, u"ListGroups"))
            CtlFrameListSetSortProc(list, GroupOrder);
    }
    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (!n || n->childId != 0 || n->code != CTL_FRAMELIST_NOTIFY_ITEM || !n->wparam) return;
        // A group's notification is wrapped by the list, so the inner record is unpacked here. For
        // lost and selected, its wparam is the address of the key on the group's stack and is
        // passed on as it is; the owner must copy the key before returning.
        const auto* g = reinterpret_cast<const FrameNotifyRecord*>(n->wparam);
        if (g->code == kGroupNotifyLost) FrameNotifyParent(frame, QUEST_LIST_NOTIFY_UNSELECTED, g->wparam, 0);
        else if (g->code == kGroupNotifySelected) FrameNotifyParent(frame, QUEST_LIST_NOTIFY_SELECTED, g->wparam, 0);
        else if (g->code == kGroupNotifyResort && List()) CtlFrameListSortItem(List(), g->childId);
    }
    void OnRect(uintptr_t w) override {
        const auto* c = reinterpret_cast<const FrameClientInfo*>(w);
        if (const FrameId list = List(); list && c) {
            // The list gets its full measured height, even where that exceeds the height of this
            // frame.
            FrameSetPosTopDown(list, {0, 0});
            FrameSetSize(list, {c->width, FrameMeasure(list, {c->width, 0}).height});
        }
    }
    void OnQuerySize(uintptr_t w) override {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        if (!q || !q->answer || !List()) return;
        const FrameSize s = FrameMeasure(List(), {q->availWidth, 0});
        q->answer[0] = s.width;
        q->answer[1] = s.height;
    }
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
        const FrameId list = List();
        switch (rec->msg) {
        case QUEST_LIST_MSG_ADD: {
            const QuestKey key = KeyOf(w);
            QuestGroupOf   g{};
            // A key that QuestGroupFor refuses adds nothing, not even an empty group. The reason
            // has been logged there.
            if (!list || !QuestGroupFor(key, &g)) break;
            FrameId group = CtlFrameListGetItem(list, g.key);
            // Groups are created on demand, with the group key as child id, so later entries of
            // the same region find the first one's group. The address of g serves only for
            // creation, where the group copies the title and kind it keeps.
            if (!group) group = CtlFrameListAddItem(list, 0, g.key, QuestEntryGroupProc, reinterpret_cast<uintptr_t>(&g));
            if (group) FrameSendMessage(group, kGroupAdd, reinterpret_cast<uintptr_t>(&key), 0);
            FrameInvalidateLayout(frame);
            break;
        }
        case QUEST_LIST_MSG_GET_SELECTED:
            if (auto* out = reinterpret_cast<QuestKey*>(w)) {
                uint32_t child = 0;
                *out = QUEST_KEY_EMPTY;
                // The caller gets the empty key unless a group is selected; that group then
                // overwrites it with its own selected entry's key, or again with the empty key.
                if (list && CtlFrameListGetSelection(list, &child))
                    if (const FrameId group = CtlFrameListGetItem(list, child))
                        FrameSendMessage(group, kGroupSelected, reinterpret_cast<uintptr_t>(out), 0);
            }
            break;
        case QUEST_LIST_MSG_REMOVE: {
            const QuestKey key = KeyOf(w);
            if (!list) break;
            // Group ids are collected before anything is removed, because the enumeration steps on
            // from the previous child id and would lose its place if that group vanished.
            std::vector<uint32_t> groups;
            FrameId               group = 0;
            uint32_t              child = 0;
            CtlFrameListEnumItem(list, CTL_FRAMELIST_ENUM_FIRST, 0, &group, &child);
            while (group) {
                groups.push_back(child);
                FrameId next = 0;
                CtlFrameListEnumItem(list, CTL_FRAMELIST_ENUM_NEXT, child, &next, &child);
                group = next;
            }
            // Groups are searched instead of calling QuestGroupFor, which refuses a quest that has
            // already left the log and follows the current flags, not those at the time of adding.
            for (uint32_t id : groups) {
                const FrameId g = CtlFrameListGetItem(list, id);
                if (!g) continue;
                FrameSendMessage(g, kGroupRemove, reinterpret_cast<uintptr_t>(&key), 0);
                // Stays 0 if the group frame is already gone. A group whose only entry was removed
                // answers 1 and is taken out too, after checking that the list and the item still
                // exist, since removing an entry can run handlers.
                uint32_t empty = 0;
                if (FrameIsValid(g)) FrameSendMessage(g, kGroupIsEmpty, reinterpret_cast<uintptr_t>(&empty), 0);
                if (empty && FrameIsValid(list) && CtlFrameListGetItem(list, id)) CtlFrameListRemoveItem(list, id);
            }
            if (FrameIsValid(frame)) FrameInvalidateLayout(frame);
            break;
        }
        case QUEST_LIST_MSG_SELECT: {
            const QuestKey key = KeyOf(w);
            if (!list) break;
            // Selecting the empty key, or passing null, means selecting nothing.
            if (key.kind == QUEST_KEY_NONE) {
                FrameSendMessage(list, CTL_FRAMELIST_MSG_SEL_CLEAR, 0, 0);
                break;
            }
            QuestGroupOf g{};
            // Finds the group from the quest's current flags and region, but does not create it:
            // an entry must be added before it can be selected.
            const FrameId group = QuestGroupFor(key, &g) ? CtlFrameListGetItem(list, g.key) : 0;
            if (!group) {
                LogMsgA(LOG_LEVEL_ERROR, "Quest log: no group holds entry {%u, %u} to select", key.kind, key.id);
                break;
            }
            // The group selects the entry in its own list and then claims the outer selection, so
            // the notifications follow the same path as a click.
            FrameSendMessage(group, kGroupSelect, reinterpret_cast<uintptr_t>(&key), 0);
            break;
        }
        default: return false;
        }
        *result = 0;
        return true;
    }

private:
    FrameId List() const { return FrameGetChild(frame, 0); }
};

}  // namespace

// Flipping the top bit keeps quests apart from the mission entry: quest 0 becomes 0x80000000 and
// quest 5 becomes 0x80000005, while the mission entry has child id 0.
uint32_t QuestEntryChildId(const QuestKey& key) {
    return key.kind == QUEST_KEY_QUEST ? key.id ^ 0x80000000u : 0;
}

// Fills in the group's list key, sort kind and encoded title. On false, out is left untouched and
// the reason has been logged.
bool QuestGroupFor(const QuestKey& key, QuestGroupOf* out) {
    if (key.kind == QUEST_KEY_MISSION) {
        *out = {0, 0, MapGroupTitle()};
        return true;
    }
    if (key.kind != QUEST_KEY_QUEST) {
        LogMsgA(LOG_LEVEL_ERROR, "Quest log: entry of unknown kind %u refused", key.kind);
        return false;
    }
    // Range and presence are checked before the info is read, so the code below works only on a
    // quest the log holds.
    if (key.id > QUEST_MAX_ID) {
        LogMsgA(LOG_LEVEL_ERROR, "Quest log: quest id %#x above %#x refused", key.id, QUEST_MAX_ID);
        return false;
    }
    if (!CharCliQuestFind(key.id)) {
        LogMsgA(LOG_LEVEL_ERROR, "Quest log: quest %u is not in the log", key.id);
        return false;
    }
    CharCliQuestInfo info{};
    CharCliQuestGetInfo(key.id, &info);
    // Quests without a region name use the encoded empty text, so they share one hash instead of
    // passing null to StrHash.
    const uint16_t* region = info.name && *info.name ? info.name : TextEncodeId(QUEST_TEXT_EMPTY);
    const uint32_t  hash = StrHash(reinterpret_cast<const char16_t*>(region));
    // The order of the tests sets the priority when several flags are present: 0x30, map and
    // primary, goes to the map group, and 0x60 to the primary one. The map group's key 0 is also
    // used for the mission entry, so the current map's quests join it there.
    if (info.flags & kQuestFlagMap) *out = {0, 0, MapGroupTitle()};
    else if (info.flags & kQuestFlagPrimary) *out = {1, 1, TextEncodeId(QUEST_TEXT_GROUP_PRIMARY)};
    else if (info.flags & kQuestFlagOtherRegion)
        *out = {hash, 2, TextEncodeIdArgs(QUEST_TEXT_GROUP_REGION_OTHER, TEXT_PARAM_SEG1, region, TEXT_PARAM_END)};
    else *out = {hash, 3, TextEncodeIdArgs(QUEST_TEXT_GROUP_REGION, TEXT_PARAM_SEG1, region, TEXT_PARAM_END)};
    return true;
}

// Affects groups created afterwards, which start expanded again. Existing groups keep their
// present state, because they read the table only in OnCreate.
void QuestGroupStatesClear() { GroupStates().clear(); }

uint32_t QuestListProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CQuestList>::Proc(rec, wparam, lparam);
}
// The creation parameter must point to a QuestGroupOf with a non-null title; OnCreate asserts
// this.
uint32_t QuestEntryGroupProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CQuestEntryGroup>::Proc(rec, wparam, lparam);
}
// The creation parameter must point to a QuestKey of kind QUEST_KEY_QUEST, which Init asserts. The
// key is copied, so it may be a local of the caller.
uint32_t QuestChallengeEntryProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CQuestChallengeEntry>::Proc(rec, wparam, lparam);
}
uint32_t QuestMissionEntryProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CQuestMissionEntry>::Proc(rec, wparam, lparam);
}
