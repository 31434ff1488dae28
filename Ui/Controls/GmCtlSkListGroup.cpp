// The rows of a skill list: a group (a header with its label and count over
// its own selection list of entries) and an entry (one skill in one of the
// three looks).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrCursor.h"
#include "Engine/Frame/FrPrefetch.h"
#include "Engine/Frame/FrText.h"
#include "Shell/Text.h"
#include "Ui/Controls/GmCtlSelection.h"
#include "Ui/Controls/GmCtlSkImage.h"
#include "Ui/Controls/GmCtlSkList.h"
#include "Ui/Controls/GmCtlSkStat.h"
#include "Ui/Controls/GmCtlSkServices.h"
#include "Ui/Controls/UiCtlGroupHeader.h"
#include "Client/Const/ConstSkill.h"

namespace {

// Text of a group's header: SetHeaderText passes it the encoded label as a segment and the group's
// entry count as a number.
constexpr uint32_t kHeaderText = 59833;
// Text of an entry's name followed by its tag; RefreshName uses it for entries that carry a tag
// and are not dimmed.
constexpr uint32_t kNameWithTag = 31485;
constexpr uint32_t kGridLayoutStyle = 0x94;

// ---------------------------------------------------------------- groups

struct Group {
    FrameId         frame;
    // Passed on to the entries, where it decides how their tooltips are made; 0 stands for a list
    // of no one.
    uint32_t        owner = 0;
    // Kept in encoded form because the header text is encoded afresh from it whenever the count
    // changes. An empty label also means that the group is created without a header.
    std::u16string  label;    // encoded; empty for none
    // Used for ordering, not for the header. It is empty until FRAME_MSG_TEXT_DECODED arrives, at
    // which point the group is sorted again in its parent.
    std::u16string  decoded;  // the label as shown, once decoded
    // Kept by hand beside the list: AddEntry and TakeEntries raise it, RemoveEntry lowers it. The
    // header text and the answer to GM_SKLIST_GROUP_MSG_IS_EMPTY come from here, so code that adds
    // or removes entries has to go through those functions.
    uint32_t        count = 0;
    // 0 or 1. The list frame's enabled state mirrors it, and PlaceGroup goes by that enabled
    // state, so the two have to change together as they do in SetExpanded.
    uint32_t        expanded = 0;
    // First criterion of GmCtlSkListGroupCompare, in ascending order; the decoded label decides
    // between equal keys.
    int32_t         sortKey = -1;
    // The look given to entries as they come in. It starts at none, so the first SetView with a
    // real look gets past the test for no change.
    uint32_t        view = GM_SKLIST_VIEW_NONE;
    // The header's and the list's frames as last found: a regrouping asks
    // for them many times per group, and a child-id lookup misses memory
    // each time. They are checked before use (the header may have been
    // handed on to another group, or either destroyed).
    FrameId         header = 0;
    // Notes held by ListOf and HeaderOf, to be read through those two and not directly, since the
    // frame noted here may be gone.
    FrameId         list = 0;
    // The list's entries in its order as last seen: a regrouping gathers
    // them from here once the list is checked to have these very children
    // in this order (which asks for each entry on its own), instead of
    // stepping from entry to entry through memory.
    std::vector<FrameId> entries;
    // Made to take entries at once: the header's text is first set, and the
    // layout update of an open/close first done, once they are in.
    bool textDue = false;
    // Set by SetExpanded while textDue holds, and cleared by TakeEntries, which then does the
    // postponed layout once for the open state and the new entries together.
    bool layoutDue = false;
};

Group* GroupOf(const FrameMsgRecord* rec) { return reinterpret_cast<Group*>(FrameGetUserData(rec->frame)); }

// The group procedure's data of a group frame (null for another frame).
const Group* GroupData(FrameId frame) {
    // The handler is tested first because the user data of a frame run by another procedure would
    // be something other than a Group. The result can still be null for a group frame whose data
    // is not set yet or already taken away.
    if (!FrameHasHandler(frame, GmCtlSkListGroupProc)) return nullptr;
    return reinterpret_cast<const Group*>(FrameGetUserData(frame));
}

// A group's child of an id, through the group's note of it while that is
// still the child of that id.
FrameId ChildOf(FrameId group, FrameId* known, uint32_t childId) {
    // The validity test has to come first, as the parent and child id may be asked only of a
    // living frame. A note that fails a test is replaced by a fresh lookup; if that finds nothing,
    // 0 is noted and the next call looks again.
    const FrameId f = *known;
    if (f && FrameIsValid(f) && FrameGetParent(f) == group && FrameGetChildId(f) == childId) return f;
    return *known = FrameGetChild(group, childId);
}
FrameId ListOf(Group* g) { return ChildOf(g->frame, &g->list, GM_SKLIST_GROUP_CHILD_LIST); }
FrameId HeaderOf(Group* g) { return ChildOf(g->frame, &g->header, GM_SKLIST_GROUP_CHILD_HEADER); }

// Does nothing for a group without a label, since such a group has no header. Call it after the
// count has changed, as the number is encoded into the text at that moment.
void SetHeaderText(Group* g) {
    const FrameId header = HeaderOf(g);
    if (!header) return;
    const auto* label = reinterpret_cast<const uint16_t*>(g->label.c_str());
    FrameSendMessage(header, UI_GROUP_HEADER_SET_NAME,
                     reinterpret_cast<uintptr_t>(TextEncodeIdArgs(kHeaderText, TEXT_PARAM_SEG1, label, TEXT_PARAM_NUM1,
                                                                  g->count, TEXT_PARAM_END)),
                     0);
}

// Notes the list's entries in their order (the frame list's items are its
// children in their order).
void KeepEntries(Group* g, FrameId list) {
    std::vector<FrameId>& kept = g->entries;
    // The count serves as a first guess of the number of children, so that one call is normally
    // enough. If the list reports another number, the vector is resized to that and filled again:
    // with a count of 4 and 6 children, the second call fetches 6.
    kept.resize(g->count);
    const uint32_t n = FrameGetChildren(list, kept.data(), uint32_t(kept.size()));
    if (n != kept.size()) {
        kept.resize(n);
        FrameGetChildren(list, kept.data(), n);
    }
}

// The entries of the list in order (the frame list's items are its
// children in their order).
template <class F>
void ForEachEntry(FrameId list, F f) {
    FrameId item = FrameEnumChild(list, FRAME_REL_FIRST, 0);
    while (item) {
        // The step to the next entry is taken before the function is called, so the walk does not
        // have to start from the current entry after the function has worked on it.
        const FrameId now = item;
        item = FrameEnumChild(list, FRAME_REL_NEXT, now);
        f(now, FrameGetChildId(now));
    }
}

// Counts by probing the child ids of the skill for number 0, 1, 2 and so on up to the first that
// is missing. It therefore relies on the numbers of one skill having no gaps: with numbers 0, 1
// and 3 present it would answer 2. The result is also the next free number, which AddEntry and
// TakeEntries use. An empty list is answered without a probe.
uint32_t CountOf(FrameId list, uint32_t skill) {
    if (!FrameEnumChild(list, FRAME_REL_FIRST, 0)) return 0;
    uint32_t n = 0;
    while (n < 0x10000 && CtlFrameListGetItem(list, GmSkListEntryChildId(skill, n))) ++n;
    return n;
}

// The entry procedure's data of an entry frame (null for another frame):
// the groups read their entries' records, names and settings from it
// without a message each.
struct Entry;
// Entry is still an incomplete type here, as its definition follows further down with the entry
// procedure. The group code can hold pointers to it but has to read its fields through these
// functions.
const Entry* EntryData(FrameId frame);
GmSkListEntryRecord EntryRecord(const Entry* e);
const std::u16string& EntryName(const Entry* e);
void EntryGetNamed(const Entry* e, GmSkListNamedEntry* out);
bool EntryHas(const Entry* e, uint32_t owner, uint32_t view);
void PrefetchEntry(const Entry* e);
void PrefetchEntryName(const Entry* e);

// A walk that reads the data of many entries waits on each entry's frame,
// then on its data, then on its name: each is asked for some entries ahead.
constexpr size_t kFrameAhead = 12, kDataAhead = 6, kNameAhead = 3;
// Call it once per step with i rising from 0. The first call asks for the first twelve frames;
// after that each step asks for one frame, one entry's data and one name. At i = 4 these are the
// frame of entry 16, the data of entry 10 and the name of entry 7. By then the frame of entry 10
// was asked for earlier, so reading its user data should not wait. These are hints and change no
// result.
template <class Id>
void PrefetchAhead(const Id& frames, size_t n, size_t i) {
    if (i == 0)
        for (size_t k = 0; k < std::min(n, kFrameAhead); ++k) FramePrefetch(frames[k]);
    if (i + kFrameAhead < n) FramePrefetch(frames[i + kFrameAhead]);
    // Finding the data means reading the frame, so a frame that is no longer valid has to be
    // passed over here, unlike in the plain frame prefetch above.
    if (i + kDataAhead < n && FrameIsValid(frames[i + kDataAhead]))
        if (const Entry* d = EntryData(frames[i + kDataAhead])) PrefetchEntry(d);
    if (i + kNameAhead < n && FrameIsValid(frames[i + kNameAhead]))
        if (const Entry* d = EntryData(frames[i + kNameAhead])) PrefetchEntryName(d);
}

// Reads the entry's data directly where possible, else asks by message. The record starts as {0,
// 0}, which is what the caller gets if nobody fills it in. Skill 0 cannot be confused with an
// entry, as the entry procedure asserts a skill other than 0.
GmSkListEntryRecord RecordOf(FrameId entry) {
    if (const Entry* d = EntryData(entry)) return EntryRecord(d);
    GmSkListEntryRecord r{0, 0};
    FrameSendMessage(entry, GM_SKLIST_ENTRY_MSG_GET_RECORD, reinterpret_cast<uintptr_t>(&r), 0);
    return r;
}

// Answers {0, 0} when nothing is selected or the selected id no longer has an item.
GmSkListEntryRecord SelectedRecord(FrameId list) {
    uint32_t id = 0;
    if (!CtlFrameListGetSelection(list, &id)) return {0, 0};
    const FrameId e = CtlFrameListGetItem(list, id);
    return e ? RecordOf(e) : GmSkListEntryRecord{0, 0};
}

// The grid of the icon looks: rows of equal cells centred in the width.
FrameSize ItemSize(FrameId first) { return FrameMeasure(first, {0, 0}); }

// Fills the rows from left to right with cells of the first item's size, so the items are taken to
// be of one size. With a width of 200 and cells of 84 there are floor(200 / 84) = 2 columns, and a
// row starts at (200 - 168) / 2 = 16. Five items then make rows beginning at item 0, 2 and 4.
void GridLayout(const FrameId* items, uint32_t count, const FrameClientInfo* info) {
    if (!count) return;
    const FrameSize item = ItemSize(items[0]);
    // Entries without a look measure 0 by 0; leaving here keeps the column count from dividing by
    // zero.
    if (item.width <= 0 || item.height <= 0) return;
    // At least one column is kept even when the width is smaller than a cell. With none, the row
    // loop would step by 0 and not end.
    const uint32_t columns = std::max(1u, uint32_t(std::floor(info->width / item.width)));
    FrameRect r{0, 0, info->width, info->height};
    for (uint32_t i = 0; i < count; i += columns) {
        FrameRect row = r;
        // The margin is reckoned from the full number of columns, not from the items in this row,
        // so a last row that is not full lines up with the rows above it.
        row.left = (info->width - float(columns) * item.width) / 2;
        for (uint32_t j = i; j < std::min(count, i + columns); ++j) {
            // The cells of a row share one rectangle, handed over by address, so the placement of
            // one cell is what moves the next one along.
            FramePlaceRequest req{0x9, item.width, item.height, 0, 0, 0, 0};
            FramePlace(items[j], kGridLayoutStyle, &row, &req);
        }
        // Takes one cell height off the remaining area, from which the next row's rectangle is
        // copied.
        FrameRectTrim(0x10, &r, item.height);
    }
}

// The counterpart of GridLayout and bound to the same column formula; if the two differed, the
// measured height would not fit the rows placed. For five cells of 84 in a width of 200 it answers
// 2 * 84 = 168 wide and (5 + 1) / 2 = 3 rows, 252 high. An empty list answers 0 by 0, and cells
// without a size leave the answer untouched.
void GridMeasure(const FrameId* items, uint32_t count, FrameSizeQuery* query) {
    if (!count) {
        query->answer[0] = query->answer[1] = 0;
        return;
    }
    const FrameSize item = ItemSize(items[0]);
    if (item.width <= 0 || item.height <= 0) return;
    const uint32_t columns = std::max(1u, uint32_t(std::floor(query->availWidth / item.width)));
    query->answer[0] = float(columns) * item.width;
    query->answer[1] = float((count + columns - 1) / columns) * item.height;
}

// One walk for two purposes: with an extent it measures and gathers the space needed, without one
// it places the frames. Sharing the steps keeps the size query and the layout in agreement, so a
// change to one branch needs its twin changed too. The rectangle is a copy and can be trimmed
// freely.
void PlaceGroup(Group* g, FrameRect r, FrameSize* extent) {
    const FrameId header = HeaderOf(g);
    const FrameId list = ListOf(g);
    if (header) {
        if (extent) FramePlaceMeasure(header, 0x130, &r, nullptr, extent);
        else FramePlace(header, 0x130, &r, nullptr);
    }
    // A closed group has its list disabled, so it takes up the height of its header alone.
    // SetExpanded must therefore switch the list before it asks for a new layout.
    if (!list || !FrameIsEnabled(list)) return;
    // The trim of 10 sets the list in under its header; a group without a header gives its list
    // the full width.
    if (header) {
        if (extent) FrameRectTrimAccum(4, &r, 10, extent);
        else FrameRectTrim(4, &r, 10);
    }
    // Lists measure their rows with no height to spare: the entries' own
    // height is the group's, where the placement fills what it is given.
    if (extent) FramePlaceMeasure(list, 0x130, &r, nullptr, extent);
    else FramePlace(list, 0x60, &r, nullptr);
}

// Turns what the header and the list report into the group's own notifications to its parent.
// Header code 6 becomes a toggle request: the group does not open or close itself, but waits for
// GM_SKLIST_GROUP_MSG_SET_EXPANDED. Children with another id are ignored.
void GroupNotify(Group* g, const FrameNotifyRecord* n) {
    const FrameId frame = g->frame;
    if (n->childId == GM_SKLIST_GROUP_CHILD_HEADER) {
        if (n->code == 6) FrameNotifyParent(frame, GM_SKLIST_GROUP_NOTIFY_TOGGLE, 0, 0);
        else if (n->code == 7 && n->wparam == 0) FrameNotifyParent(frame, GM_SKLIST_GROUP_NOTIFY_RESORT, 0, 0);
        return;
    }
    if (n->childId != GM_SKLIST_GROUP_CHILD_LIST) return;
    switch (n->code) {
    case CTL_FRAMELIST_NOTIFY_ITEM: {
        // An entry's notification arrives wrapped in the list's: the outer wparam points to the
        // entry's own record. Its arguments are passed on unchanged, because for the icon size and
        // the drag question they hold the address of a variable in DragStart that the receiver may
        // write its answer to.
        const auto* e = reinterpret_cast<const FrameNotifyRecord*>(n->wparam);
        if (e->code == GM_SKLIST_ENTRY_NOTIFY_ICON_SIZE)
            FrameNotifyParent(frame, GM_SKLIST_GROUP_NOTIFY_ICON_SIZE, e->wparam, e->lparam);
        else if (e->code == GM_SKLIST_ENTRY_NOTIFY_MAY_DRAG)
            FrameNotifyParent(frame, GM_SKLIST_GROUP_NOTIFY_MAY_DRAG, e->wparam, e->lparam);
        else if (e->code == GM_SKLIST_ENTRY_NOTIFY_NAMED)
            CtlFrameListSortItem(n->frame, e->childId);
        return;
    }
    case CTL_FRAMELIST_NOTIFY_UNSELECTED: FrameNotifyParent(frame, GM_SKLIST_GROUP_NOTIFY_UNSELECTED, 0, 0); return;
    case CTL_FRAMELIST_NOTIFY_SELECTED: {
        FrameNotifyParent(frame, GM_SKLIST_GROUP_NOTIFY_SELECTED, 0, 0);
        // The parent may react to the notification by destroying this group, and the destroy
        // message deletes g. The local copy of the frame id is tested for that reason before g is
        // used again.
        if (!FrameIsValid(frame) || FrameIsDestroying(frame)) return;
        const GmSkListEntryRecord r = SelectedRecord(ListOf(g));
        // The record lies on this function's stack, so the pointer is good for the duration of the
        // notification; a receiver that wants to keep the record has to copy it.
        FrameNotifyParent(frame, GM_SKLIST_GROUP_NOTIFY_SELECTION, reinterpret_cast<uintptr_t>(&r), 0);
        return;
    }
    default: return;
    }
}

// Makes a new entry frame, then gives it the group's owner and look. The order matters little to
// the entry, but both are needed: it is created without an owner and without a look, and builds
// its children when the look is set.
void AddEntry(Group* g, const GmSkListEntryRecord& r) {
    const FrameId list = ListOf(g);
    // The count of entries of this skill is the next free number: if the list already has two of
    // skill 5, the new one gets number 2 and the id 5 + (2 << 16) = 131077.
    const uint32_t id = GmSkListEntryChildId(r.skill, CountOf(list, r.skill));
    const uint32_t style = FrameTestStyle(g->frame, GM_SKLIST_STYLE_TYPED) ? uint32_t(GM_SKLIST_STYLE_TYPED) : 0u;
    const FrameId entry = CtlFrameListAddItem(list, style, id, GmCtlSkListEntryProc, reinterpret_cast<uintptr_t>(&r));
    // If no item was made, the count and the header stay as they are.
    if (!entry) return;
    FrameSendMessage(entry, GM_SKLIST_ENTRY_MSG_SET_OWNER, g->owner, 0);
    FrameSendMessage(entry, GM_SKLIST_ENTRY_MSG_SET_VIEW, g->view, 0);
    ++g->count;
    SetHeaderText(g);
}

// Entry frames moved in from other groups (of a list with the same style),
// in the order they are given: each goes into its place as a new entry
// would, under the child id a new one would have; the header's count is
// set once.
void TakeEntries(Group* g, const FrameId* entries, uint32_t count) {
    // Works in three steps: gather the living frames and their skills, number them, then hand them
    // to the list in one call. It may be called with no entries, which still sets a header text
    // and does a layout that were put off at creation.
    const FrameId list = ListOf(g);
    std::vector<FrameId> frames;
    frames.reserve(count);
    // The index leads back to the frame's place after sorting, so ids can be handed out by skill
    // while the frames keep the order they were given in.
    std::vector<std::pair<uint32_t, uint32_t>> bySkill;  // skill, index in frames
    bySkill.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        PrefetchAhead(entries, count, i);
        // Frames that are gone are left out, so frames may be shorter than the input; the indexes
        // refer to frames, not to entries.
        if (!FrameIsValid(entries[i])) continue;
        bySkill.push_back({RecordOf(entries[i]).skill, uint32_t(frames.size())});
        frames.push_back(entries[i]);
    }
    // The entries of one skill are numbered in their order after those the
    // list has.
    std::vector<uint32_t> ids(frames.size());
    // Pairs sort by skill and then by index, so entries of one skill stay in their given order and
    // each skill needs one CountOf.
    std::sort(bySkill.begin(), bySkill.end());
    for (size_t i = 0; i < bySkill.size();) {
        const uint32_t skill = bySkill[i].first;
        // Has to be read before the frames are adopted, as the adopted ones would be counted too.
        // If the list has two of skill 5 and the frames are of skills 5, 9 and 5, the first and
        // third get numbers 2 and 3, and the entry of skill 9 gets number 0 if the list has none
        // of that skill.
        uint32_t n = CountOf(list, skill);
        for (; i < bySkill.size() && bySkill[i].first == skill; ++i)
            ids[bySkill[i].second] = GmSkListEntryChildId(skill, n++);
    }
    CtlFrameListAdoptItems(list, frames.data(), ids.data(), uint32_t(frames.size()));
    bool taken = false;
    for (FrameId e : frames) {
        // Counts those frames that really ended up in this list.
        if (!FrameIsValid(e) || FrameGetParent(e) != list) continue;
        const Entry* d = EntryData(e);
        // An entry that already has the right owner and look needs neither message, which saves
        // two messages per frame when moving between groups with equal settings.
        if (!d || !EntryHas(d, g->owner, g->view)) {
            FrameSendMessage(e, GM_SKLIST_ENTRY_MSG_SET_OWNER, g->owner, 0);
            FrameSendMessage(e, GM_SKLIST_ENTRY_MSG_SET_VIEW, g->view, 0);
        }
        ++g->count;
        taken = true;
    }
    if (taken || g->textDue) SetHeaderText(g);
    // Cleared before the layout below, so that from here on SetExpanded updates the layout at once
    // again.
    g->textDue = false;
    if (g->layoutDue && FrameIsValid(g->frame)) {
        g->layoutDue = false;
        FrameUpdateLayout(g->frame);
    }
    // Their frames were just moved in: the walk finds them in the cache.
    if (FrameIsValid(list)) KeepEntries(g, list);
}

// Takes away the entry of this skill with the highest number. That keeps the numbers gapless from
// 0, as CountOf requires: of the numbers 0, 1 and 2, number 2 goes and the next AddEntry uses it
// again. The caller must make sure that the group has such an entry, as both asserts demand it.
void RemoveEntry(Group* g, uint32_t skill) {
    const FrameId list = ListOf(g);
    const uint32_t n = CountOf(list, skill);
    ASSERT(n > 0);
    ASSERT(g->count > 0);
    CtlFrameListRemoveItem(list, GmSkListEntryChildId(skill, n - 1));
    --g->count;
    SetHeaderText(g);
}

// Passes the look on to the entries, which rebuild their children for it, and then chooses how the
// list arranges them. The icon looks use the grid procedures; for other looks 0 is handed over in
// their place.
void SetView(Group* g, uint32_t view) {
    if (view == g->view) return;
    g->view = view;
    const FrameId list = ListOf(g);
    ForEachEntry(list, [&](FrameId e, uint32_t) { FrameSendMessage(e, GM_SKLIST_ENTRY_MSG_SET_VIEW, view, 0); });
    const bool grid = view == GM_SKLIST_VIEW_LARGE || view == GM_SKLIST_VIEW_SMALL;
    CtlSet82(list, grid ? reinterpret_cast<uintptr_t>(&GridLayout) : 0);
    CtlSet83(list, grid ? reinterpret_cast<uintptr_t>(&GridMeasure) : 0);
    // Between the two icon looks the grid keeps its procedures but not its
    // cell size: the list and the group are laid out afresh either way.
    FrameInvalidateLayout(list);
    FrameInvalidateLayout(g->frame);
}

void SetExpanded(Group* g, uint32_t expanded) {
    // Brought to 0 or 1 first, so that a value such as 2 for a group that is already open counts
    // as no change.
    expanded = expanded ? 1 : 0;
    if (expanded == g->expanded) return;
    g->expanded = expanded;
    if (const FrameId header = HeaderOf(g))
        FrameSendMessage(header, UI_GROUP_HEADER_SET_OPEN, expanded, 0);
    // This is what shows or hides the entries in the layout, since PlaceGroup skips a disabled
    // list.
    FrameEnable(ListOf(g), expanded != 0);
    FrameInvalidateLayout(g->frame);
    // A group that is about to take its entries would be laid out twice, once empty and once full.
    // TakeEntries does the update for both.
    if (g->textDue) g->layoutDue = true;
    else FrameUpdateLayout(g->frame);
}

}  // namespace

// Packs the skill into the low 16 bits and the running number among entries of that skill into the
// high 16 bits. Skill 5 with number 0 gives 5, with number 1 it gives 65541. Both asserts guard
// the packing, as a larger skill would spill into the number. Callers that receive a skill from
// outside test its range first.
uint32_t GmSkListEntryChildId(uint32_t skill, uint32_t n) {
    ASSERT(skill < 0x10000);
    ASSERT(n < 0x10000);
    return skill + (n << 16);
}

uint32_t GmCtlSkListGroupProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    if (!frame) return FrameCallNext(rec, wparam, lparam);
    // Null until FRAME_MSG_CREATE has set the user data and again after FRAME_MSG_DESTROY; the
    // first switch holds the cases that can cope with that.
    Group* g = GroupOf(rec);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        const auto* p = reinterpret_cast<const GmSkListGroupParams*>(wparam);
        ASSERT(p != nullptr);
        g = new Group;
        g->frame = frame;
        // Set before the children are created, so that messages reaching the group during their
        // creation already find its data.
        FrameSetUserData(frame, reinterpret_cast<uintptr_t>(g));
        // The label is copied up to its terminator, so the caller's text need not outlive the
        // creation.
        for (const uint16_t* t = p->label; t && *t; ++t) g->label.push_back(char16_t(*t));
        g->sortKey = p->sortKey;
        if (!g->label.empty()) {
            FrameId header = p->header;
            // A header offered by the caller is taken over instead of making a new one, provided
            // that it is alive, not being destroyed and really a group header. Otherwise a fresh
            // one is created.
            if (header && FrameIsValid(header) && !FrameIsDestroying(header) && FrameHasHandler(header, UiCtlGroupHeaderProc))
                FrameSetParent(header, frame, GM_SKLIST_GROUP_CHILD_HEADER);
            else
                header = FrameCreate(frame, 768, GM_SKLIST_GROUP_CHILD_HEADER, UiCtlGroupHeaderProc, 0, nullptr);
            g->header = header;
            // A header taken over may still show the open state of its former group, while a new
            // group starts closed.
            FrameSendMessage(header, UI_GROUP_HEADER_SET_OPEN, g->expanded, 0);
            // The label as shown orders the groups of one sort key.
            FrameDecodeText(frame, reinterpret_cast<const uint16_t*>(g->label.c_str()), 0);
        }
        const FrameId list = FrameCreate(frame, 0x8300, GM_SKLIST_GROUP_CHILD_LIST, CtlSelFrameListProc, 0, nullptr);
        g->list = list;
        CtlSet84(list, reinterpret_cast<uintptr_t>(p->compare));
        // Matches the initial closed state; SetExpanded would return early for a group that is
        // already closed and so could not do this later.
        FrameEnable(list, false);
        // The caller promises to send GM_SKLIST_GROUP_MSG_TAKE afterwards. Until then the header
        // has no text of this group, which spares one that would show a count of 0.
        if (p->takes) g->textDue = true;
        else SetHeaderText(g);
        return 0;
    }
    case FRAME_MSG_DESTROY:
        // The user data is taken away before the deletion, so a late message finds null and is
        // passed on instead of reaching freed memory.
        FrameSetUserData(frame, 0);
        delete g;
        return 0;
    case FRAME_MSG_TEXT_DECODED: {
        const auto* d = reinterpret_cast<const FrameDecodedTextRecord*>(wparam);
        if (!g || d->cookie != 0) break;
        g->decoded = d->text ? d->text : u"";
        // The new label may change the group's place among its siblings, since
        // GmCtlSkListGroupCompare reads it.
        if (const FrameId parent = FrameGetParent(frame)) CtlFrameListSortItem(parent, FrameGetChildId(frame));
        return 0;
    }
    default: break;
    }
    // From here on the cases use g without testing it.
    if (!g) return FrameCallNext(rec, wparam, lparam);
    switch (rec->msg) {
    case FRAME_MSG_NOTIFY: GroupNotify(g, reinterpret_cast<const FrameNotifyRecord*>(wparam)); return 0;
    case FRAME_MSG_CLIENT_RECT: {
        const auto* info = reinterpret_cast<const FrameClientInfo*>(wparam);
        // Without an area there is nothing to place, and the children keep the places they had.
        if (info->width <= 0 || info->height <= 0) return 0;
        PlaceGroup(g, {0, 0, info->width, info->height}, nullptr);
        return 0;
    }
    case FRAME_MSG_SIZE_QUERY: {
        auto*     q = reinterpret_cast<FrameSizeQuery*>(wparam);
        FrameSize extent{0, 0};
        // Same walk as the layout above, but the extent makes it measure without placing.
        PlaceGroup(g, {0, 0, q->availWidth, q->availHeight}, &extent);
        q->answer[0] = extent.width;
        q->answer[1] = extent.height;
        return 0;
    }
    case GM_SKLIST_GROUP_MSG_CLEAR_SELECTION: CtlCmd86(ListOf(g)); return 0;
    case GM_SKLIST_GROUP_MSG_SELECT_FIRST: {
        const FrameId list = ListOf(g);
        uint32_t      id = 0;
        // An existing selection is kept; the first entry is chosen only when there is none. An
        // empty list leaves first at 0 and nothing is selected.
        if (CtlFrameListGetSelection(list, &id)) return 0;
        FrameId first = 0;
        CtlFrameListEnumItem(list, CTL_FRAMELIST_ENUM_FIRST, 0, &first, &id);
        if (first) CtlSet88(list, id);
        return 0;
    }
    case GM_SKLIST_GROUP_MSG_ADD: {
        const auto* r = reinterpret_cast<const GmSkListEntryRecord*>(wparam);
        ASSERT(r != nullptr);
        AddEntry(g, *r);
        return 0;
    }
    case GM_SKLIST_GROUP_MSG_TAKE:
        // A null pointer is allowed when the number of entries is 0, which is how a group with
        // nothing to take gets its header text and layout.
        ASSERT(wparam != 0 || lparam == 0);
        TakeEntries(g, reinterpret_cast<const FrameId*>(wparam), uint32_t(lparam));
        return 0;
    case GM_SKLIST_GROUP_MSG_REMOVE: RemoveEntry(g, uint32_t(wparam)); return 0;
    case GM_SKLIST_GROUP_MSG_IS_EMPTY:
        *reinterpret_cast<uint32_t*>(wparam) = g->count == 0 ? 1 : 0;
        return 0;
    case GM_SKLIST_GROUP_MSG_GET_LABEL:
        ASSERT(wparam != 0);
        *reinterpret_cast<std::u16string*>(wparam) = g->decoded;
        return 0;
    case GM_SKLIST_GROUP_MSG_GET_SELECTED:
        *reinterpret_cast<GmSkListEntryRecord*>(wparam) = SelectedRecord(ListOf(g));
        return 0;
    // A skill beyond 16 bits cannot be in the list and is answered with 0, before it could reach
    // the assert in GmSkListEntryChildId.
    case GM_SKLIST_GROUP_MSG_COUNT_SKILL:
        *reinterpret_cast<uint32_t*>(lparam) = uint32_t(wparam) < 0x10000 ? CountOf(ListOf(g), uint32_t(wparam)) : 0;
        return 0;
    case GM_SKLIST_GROUP_MSG_GET_ENTRIES: {
        // Entries are appended and the vector is not emptied, so one vector can gather the entries
        // of several groups. The same holds for the named entries below.
        auto* out = reinterpret_cast<std::vector<GmSkListEntryRecord>*>(wparam);
        ForEachEntry(ListOf(g), [&](FrameId e, uint32_t) { out->push_back(RecordOf(e)); });
        return 0;
    }
    case GM_SKLIST_GROUP_MSG_GET_NAMED_ENTRIES: {
        auto* out = reinterpret_cast<std::vector<GmSkListNamedEntry>*>(wparam);
        // The entries' ids first, as kept or else in one walk of the list's
        // children: their data is then read with no walk between them, so
        // that the reads of one entry need not wait for the step to the next.
        const FrameId list = ListOf(g);
        if (!FrameChildrenAre(list, g->entries.data(), uint32_t(g->entries.size()))) KeepEntries(g, list);
        // A copy, because the messages sent in the loop could lead to the group's own vector being
        // changed while it is walked.
        const std::vector<FrameId> entries = g->entries;
        for (size_t i = 0; i < entries.size(); ++i) {
            const FrameId e = entries[i];
            PrefetchAhead(entries, entries.size(), i);
            GmSkListNamedEntry named;
            if (const Entry* d = EntryData(e)) EntryGetNamed(d, &named);
            else FrameSendMessage(e, GM_SKLIST_ENTRY_MSG_GET_NAMED, reinterpret_cast<uintptr_t>(&named), 0);
            // The entry fills in the record, the name and whether the name has been decoded; its
            // frame is added here.
            named.frame = e;
            out->push_back(std::move(named));
        }
        return 0;
    }
    case GM_SKLIST_GROUP_MSG_GET_SORT_KEY: *reinterpret_cast<int32_t*>(wparam) = g->sortKey; return 0;
    case GM_SKLIST_GROUP_MSG_SELECT_SKILL: {
        const uint32_t skill = uint32_t(wparam);
        const FrameId  list = ListOf(g);
        // Number 0 exists whenever the skill is in the list at all, as the numbers have no gaps,
        // so this one lookup decides whether there is something to select. The range test keeps a
        // large skill away from the assert.
        if (skill >= 0x10000 || !CtlFrameListGetItem(list, GmSkListEntryChildId(skill, 0))) return 0;
        CtlSet88(list, GmSkListEntryChildId(skill, 0));
        // Selecting may have set off handlers that destroyed the group, so the frame is tested
        // before it notifies.
        if (FrameIsValid(frame)) FrameNotifyParent(frame, GM_SKLIST_GROUP_NOTIFY_SELECTED, 0, 0);
        return 0;
    }
    case GM_SKLIST_GROUP_MSG_SET_OWNER: {
        const uint32_t owner = uint32_t(wparam);
        if (owner == g->owner) return 0;
        g->owner = owner;
        // New entries get the owner from g, but those already in the list have to be told.
        ForEachEntry(ListOf(g), [&](FrameId e, uint32_t) { FrameSendMessage(e, GM_SKLIST_ENTRY_MSG_SET_OWNER, owner, 0); });
        return 0;
    }
    case GM_SKLIST_GROUP_MSG_SET_VIEW: SetView(g, uint32_t(wparam)); return 0;
    case GM_SKLIST_GROUP_MSG_SET_EXPANDED: SetExpanded(g, uint32_t(wparam)); return 0;
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

// The groups' own data is read when both are groups of this procedure (as
// the entries' names are), else their sort keys and labels are asked for.
uint32_t GmCtlSkListGroupCompare(FrameId first, FrameId second) {
    // Answers 1 if the first group belongs after the second, else 0, with equal groups giving 0.
    // Keys 7 and 3 give 1, keys 3 and 7 give 0. With equal keys the decoded labels are compared in
    // full. Both ways of reading must order alike, or the result would depend on whether the data
    // could be reached directly.
    const Group* ga = GroupData(first);
    const Group* gb = GroupData(second);
    if (ga && gb) {
        if (ga->sortKey != gb->sortKey) return gb->sortKey < ga->sortKey ? 1 : 0;
        return StrCompareN(ga->decoded.c_str(), gb->decoded.c_str(), 0xFFFFFFFFu) > 0 ? 1 : 0;
    }
    int32_t a = 0, b = 0;
    FrameSendMessage(first, GM_SKLIST_GROUP_MSG_GET_SORT_KEY, reinterpret_cast<uintptr_t>(&a), 0);
    FrameSendMessage(second, GM_SKLIST_GROUP_MSG_GET_SORT_KEY, reinterpret_cast<uintptr_t>(&b), 0);
    if (a != b) return b < a ? 1 : 0;
    std::u16string la, lb;
    FrameSendMessage(first, GM_SKLIST_GROUP_MSG_GET_LABEL, reinterpret_cast<uintptr_t>(&la), 0);
    FrameSendMessage(second, GM_SKLIST_GROUP_MSG_GET_LABEL, reinterpret_cast<uintptr_t>(&lb), 0);
    return StrCompareN(la.c_str(), lb.c_str(), 0xFFFFFFFFu) > 0 ? 1 : 0;
}

// Orders entries by their decoded names, answering 1 if the first belongs after the second. A name
// that has not been decoded is empty and so sorts to the front; GM_SKLIST_ENTRY_NOTIFY_NAMED makes
// the group sort the entry again when the name arrives.
uint32_t GmCtlSkListEntryCompare(FrameId first, FrameId second) {
    const Entry* da = EntryData(first);
    const Entry* db = EntryData(second);
    if (da && db) return StrCompareN(EntryName(da).c_str(), EntryName(db).c_str(), 0xFFFFFFFFu) > 0 ? 1 : 0;
    std::u16string a, b;
    FrameSendMessage(first, GM_SKLIST_ENTRY_MSG_GET_NAME, reinterpret_cast<uintptr_t>(&a), 0);
    FrameSendMessage(second, GM_SKLIST_ENTRY_MSG_GET_NAME, reinterpret_cast<uintptr_t>(&b), 0);
    return StrCompareN(a.c_str(), b.c_str(), 0xFFFFFFFFu) > 0 ? 1 : 0;
}

// ---------------------------------------------------------------- entries

namespace {

struct Entry {
    FrameId        frame;
    uint32_t       skill = 0;
    // Carries the flag bits for the two tags and for dimming; the entry hands the whole word back
    // unchanged in its record.
    uint32_t       value = 0xFFFFFFFFu;
    // 0 for no one. It is used for the tooltip and goes into the drag block.
    uint32_t       owner = 0;
    std::u16string name;
    bool           named = false;  // the name's decode has come back
    // Decides which children exist, their layout and the entry's size. Without a look the entry
    // has no children and measures 0 by 0.
    uint32_t       view = GM_SKLIST_VIEW_NONE;
};

Entry* EntryOf(const FrameMsgRecord* rec) { return reinterpret_cast<Entry*>(FrameGetUserData(rec->frame)); }

// Tests the handler first, for the same reason as GroupData does.
const Entry* EntryData(FrameId frame) {
    if (!FrameHasHandler(frame, GmCtlSkListEntryProc)) return nullptr;
    return reinterpret_cast<const Entry*>(FrameGetUserData(frame));
}
GmSkListEntryRecord EntryRecord(const Entry* e) { return {e->skill, e->value}; }
const std::u16string& EntryName(const Entry* e) { return e->name; }
void EntryGetNamed(const Entry* e, GmSkListNamedEntry* out) {
    out->record = {e->skill, e->value};
    out->name = e->name;
    out->named = e->named;
}
bool EntryHas(const Entry* e, uint32_t owner, uint32_t view) { return e->owner == owner && e->view == view; }
void PrefetchEntry(const Entry* e) { __builtin_prefetch(e); }
void PrefetchEntryName(const Entry* e) { __builtin_prefetch(e->name.data()); }

bool HasTag(const Entry* e) { return (e->value & (GM_SKLIST_ENTRY_FLAG_TAG903 | GM_SKLIST_ENTRY_FLAG_TAG904)) != 0; }
bool Dimmed(const Entry* e) { return (e->value & GM_SKLIST_ENTRY_FLAG_DIMMED) != 0; }
// Meaningful only after HasTag, as an entry without a tag would also give 904. If both flags are
// set, 903 wins.
uint32_t TagText(const Entry* e) { return (e->value & GM_SKLIST_ENTRY_FLAG_TAG903) ? 903 : 904; }

// Does nothing if the tipSkill service is not set. The tooltip's data contains the owner, so this
// has to run again when the owner changes.
void SetTooltip(const Entry* e) {
    const FrameProc tip = GmCtlSkGetServices().tipSkill;
    if (!tip) return;
    // At the owner's rank, or over the whole range for a list of no one.
    const GmTipSkillData d = e->owner ? GmTipSkillData{e->skill, 0, 0, e->owner, 0} : GmTipSkillData{e->skill, 0, 1, 0, 0};
    FrameSetTooltip(e->frame, 0, tip, &d, sizeof d);
}

// The icon looks use a fixed placement. A detailed row takes the side from the half of the screen
// its centre lies in, so it has to be worked out again when the entry moves: on a screen 1920
// wide, a centre at x = 1500 is beyond 960 and gives 3 and 12, one at 400 gives 5 and 10.
void SetTooltipPlacement(const Entry* e) {
    if (e->view != GM_SKLIST_VIEW_DETAILED) {
        FrameSetTooltipPlacement(e->frame, 12, 3, {0, 0});
        return;
    }
    FramePoint p{}; FrameSize s{};
    FrameGetGeometry(e->frame, &p, &s, nullptr, nullptr);
    const FramePoint centre = FrameMapPoint(e->frame, {s.width / 2, s.height / 2}, 0);
    const bool right = centre.x > FrameGetScreenSize().width / 2;
    FrameSetTooltipPlacement(e->frame, right ? 3 : 5, right ? 12 : 10, {0, 0});
}

// Called both when the name has been decoded and when the children have been built, as either can
// come first. The icon looks have no name child and return here.
void RefreshName(const Entry* e) {
    const FrameId name = FrameGetChild(e->frame, GM_SKLIST_ENTRY_CHILD_NAME);
    if (!name) return;
    // A tagged entry that is dimmed shows its tag in a child of its own, made in BuildChildren, so
    // the name stays plain there.
    if (HasTag(e) && !Dimmed(e)) {
        CtlTextSetText(name, TextEncodeIdArgs(kNameWithTag, TEXT_PARAM_STR1, e->name.c_str(), TEXT_PARAM_SEG2,
                                              TextEncodeId(TagText(e)), TEXT_PARAM_END));
    } else {
        CtlTextSetLiteral(name, e->name.c_str());
    }
}

void MakeStat(FrameId entry, uint32_t childId, uint32_t skill, uint32_t type) {
    const GmCtlSkStatParams p{skill, type};
    const FrameId f = FrameCreate(entry, 256, childId, GmCtlSkStatProc, reinterpret_cast<uintptr_t>(&p), nullptr);
    if (f) FrameSetMouseMask(f, 0, 0xFFFFFFFFu);
}

FrameId MakeIcon(FrameId entry) {
    const FrameId icon = FrameCreate(entry, 0, GM_SKLIST_ENTRY_CHILD_ICON, GmCtlSkImageProc, 0, nullptr);
    if (icon) FrameSetMouseMask(icon, 0, 0xFFFFFFFFu);
    return icon;
}

// Expects an entry without children and with its look already set. The icon looks get an icon
// alone; the detailed look adds the highlight, the name and either the stats or the tag.
void BuildChildren(Entry* e) {
    const FrameId frame = e->frame;
    const FrameId icon = MakeIcon(frame);
    if (e->view == GM_SKLIST_VIEW_DETAILED) {
        const FrameId hl = FrameCreate(frame, 0, GM_SKLIST_ENTRY_CHILD_HIGHLIGHT, GmCtlSelectionProc, 0, nullptr);
        FrameSetLayer(hl, -1);
        const FrameId name = FrameCreate(frame, 0x80100, GM_SKLIST_ENTRY_CHILD_NAME, CtlTextProc, 0, nullptr);
        FrameSendMessage(name, CTL_TEXT_SET_STYLE, 0, 0);
        const SkillDef* def = ConstSkillGet(e->skill);
        uint32_t colour = 0;
        // If both flags are set the first colour wins; with neither, the text keeps its default
        // colour.
        if (def->flags & 0x2000000u) colour = 0xFFB932E6u;
        else if (def->flags & 4u) colour = 0xFFE6B932u;
        if (colour) FrameSendMessage(name, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&colour), 0);
        // The tag takes the place of the stats only when the entry is both tagged and dimmed.
        // EntryLayout goes by whether the tag child exists, so the two kinds must not be mixed.
        if (!HasTag(e) || !Dimmed(e)) {
            const bool energy = ConstSkillGetEnergyCost(def->energyCostCode) != 0;
            if (energy && def->adrenaline) {
                // Static, so the message is logged for the first such skill and then not again,
                // however many rows are built.
                static bool logged = false;
                if (!logged)
                    LogMsgA(LOG_LEVEL_ERROR,
                            "GmCtlSkList: skill %u has an energy and an adrenaline cost; the energy cost is shown",
                            e->skill);
                logged = true;
            }
            // There is one place for the cost, so energy goes before adrenaline; a skill with
            // neither gets no cost child and EntryLayout leaves the column blank.
            if (energy) MakeStat(frame, GM_SKLIST_ENTRY_CHILD_STAT_COST, e->skill, 3);
            else if (def->adrenaline) MakeStat(frame, GM_SKLIST_ENTRY_CHILD_STAT_COST, e->skill, 1);
            if (def->activationTime != 0) MakeStat(frame, GM_SKLIST_ENTRY_CHILD_STAT_ACTIVATION, e->skill, 5);
            if (def->recharge != 0 && def->recharge != 0x7FFFFFFFu)
                MakeStat(frame, GM_SKLIST_ENTRY_CHILD_STAT_RECHARGE, e->skill, 6);
            // One place for four outcomes: the first condition that holds decides, and if none
            // does the child is not made.
            if (def->values[2][0] == 0x20000) MakeStat(frame, GM_SKLIST_ENTRY_CHILD_STAT_OTHER, e->skill, 7);
            else if (def->byte54) MakeStat(frame, GM_SKLIST_ENTRY_CHILD_STAT_OTHER, e->skill, 4);
            else if (def->byte52 && (def->flags & 1u)) MakeStat(frame, GM_SKLIST_ENTRY_CHILD_STAT_OTHER, e->skill, 9);
        } else {
            const FrameId tag = FrameCreate(frame, 0x88100, GM_SKLIST_ENTRY_CHILD_TAG, CtlTextProc, 0, nullptr);
            FrameSendMessage(tag, CTL_TEXT_SET_STYLE, 2, 0);
            CtlTextSetText(tag, TextEncodeId(TagText(e)));
        }
        RefreshName(e);
    }
    FrameSendMessage(icon, GM_SK_IMAGE_MSG_OVERLAY4, GmCtlSkGetServices().isAvailable(e->skill) ? 0 : 1, 0);
    FrameSendMessage(icon, GM_SK_IMAGE_MSG_DIMMED, Dimmed(e) ? 1 : 0, 0);
    FrameSendMessage(icon, GM_SK_IMAGE_MSG_SET_SKILL, e->skill, 0);
}

// Cuts pieces off one shrinking rectangle, so the order of the steps is the layout: highlight,
// icon, then the tag or the stats, and the name in what is left.
void EntryLayout(const Entry* e, float w, float h) {
    FrameRect r{0, 0, w, h};
    const FrameId frame = e->frame;
    const FrameId icon = FrameGetChild(frame, GM_SKLIST_ENTRY_CHILD_ICON);
    if (e->view == GM_SKLIST_VIEW_LARGE || e->view == GM_SKLIST_VIEW_SMALL) {
        FrameRectTrim(0x1D, &r, 2);
        if (icon) FramePlace(icon, 0x60, &r, nullptr);
        return;
    }
    if (e->view != GM_SKLIST_VIEW_DETAILED) return;
    FrameRectTrim(1, &r, 1);
    if (const FrameId hl = FrameGetChild(frame, GM_SKLIST_ENTRY_CHILD_HIGHLIGHT)) FramePlace(hl, 0x60, &r, nullptr);
    FrameRectTrim(4, &r, 1);
    if (icon) {
        // The icon is square and its side follows the row's height; the limit at 0 keeps a very
        // low row from giving a negative size.
        const float side = std::max(h - r.bottom - 2, 0.0f);
        FramePlaceRequest req{9, side, side, 0, 0, 0, 0};
        FramePlace(icon, 0x86, &r, &req);
    }
    FrameRectTrim(8, &r, 2);
    if (const FrameId tag = FrameGetChild(frame, GM_SKLIST_ENTRY_CHILD_TAG)) {
        // The tag is placed in a copy, so it does not narrow the space left for the name.
        FrameRect t = r;
        FrameRectTrim(0x10, &t, 8);
        FramePlace(tag, 0x98, &t, nullptr);
    } else {
        // The order of the ids is the order of the columns. A missing recharge, activation or cost
        // still uses up its width of 35, so the columns line up from row to row. The other stat
        // comes last, and when missing leaves its width to the name.
        for (uint32_t id : {GM_SKLIST_ENTRY_CHILD_STAT_RECHARGE, GM_SKLIST_ENTRY_CHILD_STAT_ACTIVATION,
                            GM_SKLIST_ENTRY_CHILD_STAT_COST, GM_SKLIST_ENTRY_CHILD_STAT_OTHER}) {
            const FrameId stat = FrameGetChild(frame, id);
            if (stat) {
                FramePlaceRequest req{4, 35, 0, 0, 0, 0, 0};
                FramePlace(stat, 0x8A, &r, &req);
            } else if (id != GM_SKLIST_ENTRY_CHILD_STAT_OTHER) {
                FrameRectTrim(8, &r, 35);
            }
        }
    }
    FrameRectTrim(4, &r, 3);
    FrameRectTrim(8, &r, 5);
    FrameRectTrim(0x10, &r, 8);
    if (const FrameId name = FrameGetChild(frame, GM_SKLIST_ENTRY_CHILD_NAME)) FramePlace(name, 0x94, &r, nullptr);
}

// Selects the entry, asks upwards whether it may be dragged and how large the icon is to be, and
// then starts the drag. Each notification can run code that destroys the entry and with it e,
// hence the tests after each one before e is used.
void DragStart(Entry* e, const FrameMouseRecord* m) {
    const FrameId frame = e->frame;
    if (!m || m->button != 0) return;
    FrameNotifyParent(frame, CTL_FRAMELIST_ITEM_SELECT, 0, 0);
    if (!FrameIsValid(frame) || FrameIsDestroying(frame)) return;
    // Dragging is allowed unless a receiver of the notification writes 0 here; likewise the size
    // below stays 56 by 56 if nobody answers.
    uint32_t allowed = 1;
    FrameNotifyParent(frame, GM_SKLIST_ENTRY_NOTIFY_MAY_DRAG, reinterpret_cast<uintptr_t>(&allowed), 0);
    if (!FrameIsValid(frame) || FrameIsDestroying(frame) || !allowed) return;
    FrameSize size{56, 56};
    FrameNotifyParent(frame, GM_SKLIST_ENTRY_NOTIFY_ICON_SIZE, reinterpret_cast<uintptr_t>(&size), 0);
    if (!FrameIsValid(frame) || FrameIsDestroying(frame)) return;
    // The last two arguments are half the size, which puts the pointer at the middle of the icon.
    const FrameId cursor = FrameAttachCursorFrame(0, GmCtlSkImageProc, 0, size.width, size.height, size.width / 2,
                                                  size.height / 2);
    if (cursor) {
        FrameSendMessage(cursor, GM_SK_IMAGE_MSG_OVERLAY4, GmCtlSkGetServices().isAvailable(e->skill) ? 0 : 1, 0);
        FrameSendMessage(cursor, GM_SK_IMAGE_MSG_DIMMED, Dimmed(e) ? 1 : 0, 0);
        FrameSendMessage(cursor, GM_SK_IMAGE_MSG_SET_SKILL, e->skill, 0);
    }
    // The drop target learns the skill, its owner and that it came from a list, not from a
    // numbered slot.
    const GmSkDragBlock block{e->skill, e->owner, GM_SK_DRAG_SLOT_LIST};
    FrameBeginDrag(frame, m->button, 0, GM_SK_DRAG_TYPE, &block, sizeof block);
}

}  // namespace

uint32_t GmCtlSkListEntryProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    if (!frame) return FrameCallNext(rec, wparam, lparam);
    Entry* e = EntryOf(rec);
    if (rec->msg == FRAME_MSG_CREATE) {
        const auto* r = reinterpret_cast<const GmSkListEntryRecord*>(wparam);
        ASSERT(r != nullptr && r->skill != 0);
        e = new Entry;
        e->frame = frame;
        FrameSetUserData(frame, reinterpret_cast<uintptr_t>(e));
        // Copied, because the record belongs to the sender and AddEntry passes on a reference it
        // was itself given.
        e->skill = r->skill;
        e->value = r->value;
        // The cookie 0 marks this as the first decode; the answer then tells the list that the
        // name is known.
        FrameDecodeText(frame, TextEncodeId(ConstSkillGet(e->skill)->nameText), 0);
        SetTooltip(e);
        // The entry asks for this broadcast to decode its name again when fonts are set.
        FrameRegisterBroadcast(frame, FRAME_MSG_FONT_SET);
        return 0;
    }
    if (!e) return FrameCallNext(rec, wparam, lparam);
    switch (rec->msg) {
    case FRAME_MSG_DESTROY:
        // Cleared before the deletion, so later messages end at the null test above.
        FrameSetUserData(frame, 0);
        delete e;
        return 0;
    case FRAME_MSG_MOUSE_DOWN: DragStart(e, reinterpret_cast<const FrameMouseRecord*>(wparam)); return 0;
    case FRAME_MSG_HOVER: {
        const bool grid = e->view == GM_SKLIST_VIEW_LARGE || e->view == GM_SKLIST_VIEW_SMALL;
        // The icon looks have no highlight child, so the icon itself shows the hover state.
        if (grid) FrameSendMessage(FrameGetChild(frame, GM_SKLIST_ENTRY_CHILD_ICON), GM_SK_IMAGE_MSG_OVERLAY8, wparam, 0);
        else if (const FrameId hl = FrameGetChild(frame, GM_SKLIST_ENTRY_CHILD_HIGHLIGHT))
            FrameSendMessage(hl, GM_CTL_SELECTION_MSG_SET_BIT1, wparam, 0);
        return 0;
    }
    // Takes down the icon that DragStart attached to the cursor.
    case FRAME_MSG_DRAG_END: FrameDetachCursorFrame(); return 0;
    // Leaves by break, so the message still goes on to the next procedure, as does the font
    // broadcast.
    case FRAME_MSG_MOVED: SetTooltipPlacement(e); break;
    case FRAME_MSG_CLIENT_RECT: {
        const auto* info = reinterpret_cast<const FrameClientInfo*>(wparam);
        EntryLayout(e, info->width, info->height);
        return 0;
    }
    case FRAME_MSG_SIZE_QUERY: {
        auto* q = reinterpret_cast<FrameSizeQuery*>(wparam);
        switch (e->view) {
        case GM_SKLIST_VIEW_LARGE: q->answer[0] = q->answer[1] = 84; break;
        case GM_SKLIST_VIEW_SMALL: q->answer[0] = q->answer[1] = 44; break;
        // A detailed row takes whatever width it is offered and is 26 high; the icon looks are
        // squares and do not depend on the space offered, which is what lets the grid measure with
        // a query of 0 by 0.
        case GM_SKLIST_VIEW_DETAILED: q->answer[0] = q->availWidth; q->answer[1] = 26; break;
        default: q->answer[0] = q->answer[1] = 0; break;
        }
        return 0;
    }
    case FRAME_MSG_TEXT_DECODED: {
        const auto* d = reinterpret_cast<const FrameDecodedTextRecord*>(wparam);
        e->name = d->text ? d->text : u"";
        e->named = true;
        RefreshName(e);
        // A decode started with another cookie updates the name shown but does not ask the list to
        // sort the entry again.
        if (d->cookie == 0) FrameNotifyParent(frame, GM_SKLIST_ENTRY_NOTIFY_NAMED, 0, 0);
        return 0;
    }
    case FRAME_MSG_FONT_SET: {
        const auto* f = reinterpret_cast<const FrameFontSetRecord*>(wparam);
        FrameDecodeText(frame, TextEncodeId(ConstSkillGet(e->skill)->nameText), f ? f->flagBit1 : 0);
        break;
    }
    case CTL_FRAMELIST_ITEM_MSG_UNSELECTED:
    case CTL_FRAMELIST_ITEM_MSG_SELECTED: {
        const bool on = rec->msg == CTL_FRAMELIST_ITEM_MSG_SELECTED;
        // In a typed list the selection is not marked on the entry. Unselecting still goes through
        // and clears a mark.
        if (on && FrameTestStyle(frame, GM_SKLIST_STYLE_TYPED)) return 0;
        if (e->view == GM_SKLIST_VIEW_DETAILED) {
            if (const FrameId hl = FrameGetChild(frame, GM_SKLIST_ENTRY_CHILD_HIGHLIGHT))
                FrameSendMessage(hl, GM_CTL_SELECTION_MSG_SET_BIT2, on, 0);
        } else if (const FrameId icon = FrameGetChild(frame, GM_SKLIST_ENTRY_CHILD_ICON)) {
            FrameSendMessage(icon, GM_SK_IMAGE_MSG_OVERLAY14, on, 0);
        }
        return 0;
    }
    case GM_SKLIST_ENTRY_MSG_GET_NAME: *reinterpret_cast<std::u16string*>(wparam) = e->name; return 0;
    case GM_SKLIST_ENTRY_MSG_GET_NAMED: {
        auto* n = reinterpret_cast<GmSkListNamedEntry*>(wparam);
        n->record = {e->skill, e->value};
        n->name = e->name;
        n->named = e->named;
        return 0;
    }
    case GM_SKLIST_ENTRY_MSG_GET_RECORD:
        *reinterpret_cast<GmSkListEntryRecord*>(wparam) = {e->skill, e->value};
        return 0;
    case GM_SKLIST_ENTRY_MSG_SET_OWNER:
        // Setting a new tooltip is the sole effect of another owner, so an equal owner needs no
        // work.
        if (uint32_t(wparam) != e->owner) {
            e->owner = uint32_t(wparam);
            SetTooltip(e);
        }
        return 0;
    case GM_SKLIST_ENTRY_MSG_SET_VIEW: {
        const uint32_t view = uint32_t(wparam);
        ASSERT(view <= GM_SKLIST_VIEW_DETAILED);
        if (view == e->view) return 0;
        // Stored before the children are built, as BuildChildren and SetTooltipPlacement read it.
        e->view = view;
        // The looks have different children and FrameGetChild finds them by id, so the old set is
        // removed first; otherwise two icons would share one id.
        FrameDestroyChildren(frame);
        BuildChildren(e);
        SetTooltipPlacement(e);
        FrameInvalidateLayout(frame);
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}
