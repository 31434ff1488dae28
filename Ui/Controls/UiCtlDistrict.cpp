// The district selector and the district choice dialog (see UiCtlDistrict.h).
#include "Ui/Controls/UiCtlDistrict.h"

#include <algorithm>
#include <set>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Client/Const/LangApi.h"
#include "Client/Net/GcApi.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlDropList.h"
#include "Shell/Pr.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlDlg.h"
#include "Ui/Controls/UiCtlEditSkin.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiDistrict.h"
#include "Ui/Controls/UiDistrictRules.h"

namespace {

constexpr uint32_t kTextChoiceName = 68160, kTextEntry = 68159, kTextAny = 68155, kTextDistrict = 68157,
                   kTextChoose = 68165, kTextConfirm = 1144, kTextYes = 25, kTextNo = 26, kTextOk = 35,
                   kTextTravel = 687, kTextCancel = 24, kTextInternationalLanguage = 3;
constexpr uint32_t kListStyle = 0x300, kOkStyle = 0x24300, kCancelStyle = 0x22300, kConfirmStyle = 0x254000;
constexpr float    kDropHeight = 150;
// Preference values of the last regional district.
constexpr uint32_t kPrLastRegionalLanguage = 5, kPrLastRegionalRegion = 6;
// The selector's and dialog's questions about their state.
constexpr uint32_t kMsgGetState = FRAME_MSG_FIRST_USER + 0x100;

// Snapshot the selector copies out for kMsgGetState. The getters at the end of the file fill it
// with kNotSet and 0 before they send the message, so those values remain if nothing answers.
struct SelectorState {
    DistrictChoice current, shown;
    uint32_t       hide;
};

// Start value of current_ and shown_. Its map and region both fail the validity tests below, so
// code that reads a choice before one was set takes the "nothing chosen" path.
constexpr DistrictChoice kNotSet{DISTRICT_MAP_NONE, DISTRICT_REGION_NONE, DISTRICT_LANGUAGE_NONE, DISTRICT_NONE};

bool Same(const DistrictChoice& a, const DistrictChoice& b) {
    return a.map == b.map && a.region == b.region && a.language == b.language && a.district == b.district;
}
// DISTRICT_MAP_NONE is the exclusive upper limit, so "no map" fails here. The callers test this
// before they cast a map to unsigned for the count store.
bool MapValid(int32_t map) { return map >= 0 && map < DISTRICT_MAP_NONE; }
bool LanguageValid(int32_t language) { return language >= 0 && language <= 10; }

// The count store is keyed by the unsigned form of the region, so -2 becomes 0xFFFFFFFE.
// Comparisons with a pair's districtKey must use the same conversion.
uint32_t Key(int32_t region) { return uint32_t(region); }

// The district count of a map's region and language: 1 without counts (or
// with a count of 0), at most UI_DISTRICT_MAX_PER_MAP.
uint32_t DistrictCount(int32_t map, int32_t region, int32_t language) {
    // With no usable answer the count is 1 rather than 0, so a list still offers district 1.
    // NobodyThere is the function that tells a real count of 0 from a missing one.
    if (!MapValid(map) || !LanguageValid(language) || !UiDistrictCountsContextExists() ||
        !UiDistrictCountsKnown(uint32_t(map), Key(region)))
        return 1;
    uint32_t n = UiDistrictCountsGet(uint32_t(map), Key(region), uint32_t(language));
    // The cap limits how many items a reported number can put into a list. A current district
    // above it is still offered, because Rebuild and FillDistricts add it separately.
    if (n > UI_DISTRICT_MAX_PER_MAP) {
        LogMsg(LOG_LEVEL_ERROR, u"Ui: %u districts reported for map %d, region %d; %u shown", n, map, region,
               UI_DISTRICT_MAX_PER_MAP);
        n = UI_DISTRICT_MAX_PER_MAP;
    }
    return std::max(n, 1u);
}
// Whether the counts are there and show nobody in the region and language.
bool NobodyThere(int32_t map, int32_t region, int32_t language) {
    // The "known" test comes before the count is read, so counts that have not arrived are never
    // taken for an empty district.
    return MapValid(map) && LanguageValid(language) && UiDistrictCountsContextExists() &&
           UiDistrictCountsKnown(uint32_t(map), Key(region)) &&
           UiDistrictCountsGet(uint32_t(map), Key(region), uint32_t(language)) == 0;
}

// Counts missing or stale: requested, and true when an answer is awaited.
// Fresh counts (or no map): false. A pair that has no counts and no query
// out (its last query failed) counts as fresh to the store, but is asked
// for again: the store itself holds a failed pair back for 30 s.
bool RequestIfNeeded(int32_t map, int32_t region) {
    // False tells the caller to open its list at once. Without a map there is nothing to ask for,
    // and DistrictCount then falls back to 1.
    if (!MapValid(map) || !UiDistrictCountsContextExists()) return false;
    const uint32_t m = uint32_t(map), key = Key(region);
    // Neither known nor pending means no answer came and none is on its way. The state alone would
    // read as fresh and end the function here, so this flag forces another request.
    const bool failedBefore = !UiDistrictCountsKnown(m, key) && !UiDistrictCountsPending(m, key);
    if (UiDistrictCountsGetState(m, key) == UI_DISTRICT_FRESH && !failedBefore) return false;
    // The result is read back from the store after the request, not assumed. If the store sends
    // nothing, waiting would leave the caller's list hidden with no counts broadcast to show it
    // again.
    UiDistrictCountsRequest(uint32_t(map), Key(region));
    // A query that could not go out (one failed a moment ago) is not waited for.
    return UiDistrictCountsPending(uint32_t(map), Key(region));
}

// Both "any" kinds read the same and differ only in what choosing them does. The region must be
// valid for every kind but CHOOSE, since DistrictChoiceName asserts on others; Add checks this
// first.
const TextWord* EntryText(const UiDistrictEntry& e) {
    switch (e.kind) {
    case UI_DISTRICT_ENTRY_ANY:
    case UI_DISTRICT_ENTRY_ANY_DIALOG:
        return TextEncodeIdArgs(kTextEntry, TEXT_PARAM_SEG1, DistrictChoiceName(e.region, e.language), TEXT_PARAM_SEG2,
                                TextEncodeId(kTextAny), TEXT_PARAM_END);
    case UI_DISTRICT_ENTRY_DISTRICT:
        return TextEncodeIdArgs(kTextEntry, TEXT_PARAM_SEG1, DistrictChoiceName(e.region, e.language), TEXT_PARAM_SEG2,
                                TextEncodeIdArgs(kTextDistrict, TEXT_PARAM_NUM1, e.district, TEXT_PARAM_END),
                                TEXT_PARAM_END);
    case UI_DISTRICT_ENTRY_CHOOSE: return TextEncodeId(kTextChoose);
    default: ASSERT(!"district entry kind"); return TextEncodeId(kTextChoose);
    }
}

// A missing list, or one that does not answer, counts as empty because n starts at 0.
uint32_t ListCount(FrameId list) {
    uint32_t n = 0;
    if (list) FrameSendMessage(list, CTL_DROPLIST_MSG_COUNT, reinterpret_cast<uintptr_t>(&n), 0);
    return n;
}
// Looks an item up by its packed value, not its text, and gives the first match or -1. Select
// ignores -1, so the two can be chained without a test between them.
int32_t FindValue(FrameId list, uint32_t value) {
    const uint32_t n = ListCount(list);
    for (uint32_t i = 0; i < n; ++i)
        if (CtlDropListGetItemValue(list, i) == value) return int32_t(i);
    return -1;
}
// A negative index leaves the selection as it is; it does not clear it.
void Select(FrameId list, int32_t index) {
    if (list && index >= 0) FrameSendMessage(list, CTL_DROPLIST_MSG_SELECT, uintptr_t(index), 0);
}
// The value of the selected item, or `none`.
uint32_t SelectedValue(FrameId list, uint32_t none) {
    // The index is checked against the count before the value is read, so an empty list or a
    // selection past the end yields `none`.
    const int32_t i = list ? CtlDropListGetSelection(list) : -1;
    return i >= 0 && uint32_t(i) < ListCount(list) ? CtlDropListGetItemValue(list, uint32_t(i)) : none;
}

FrameSize Measured(FrameId f, float w, float h) { return f ? FrameMeasure(f, {w, h}) : FrameSize{0, 0}; }

// ---------------------------------------------------------------- selector

class CUiCtlDistrict : public CUiFrame {
public:
    // The list starts empty and is filled by Rebuild, which runs on a new choice, on opening and
    // when awaited counts arrive. The counts broadcast ends the wait for counts, and the other
    // three end the wait after travel; without registration the list would stay hidden.
    void OnCreate(uintptr_t) override {
        FrameSetMouseMask(frame, 0, 0xFFFFFFFFu);
        const FrameId list = FrameCreate(frame, kListStyle, UI_DISTRICT_CHILD_LIST, UiCtlDropListSkinProc, 0, nullptr);
        CtlDropListSetMaxDropHeight(list, kDropHeight);
        for (uint32_t msg : {uint32_t(UI_DISTRICT_MSG_ARRIVED_A), uint32_t(UI_DISTRICT_MSG_TRAVEL_DONE),
                             uint32_t(UI_MSG_DISTRICT_COUNTS), uint32_t(UI_DISTRICT_MSG_ARRIVED_B)})
            FrameRegisterBroadcast(frame, msg);
        UpdateVisibility();
    }
    void OnShow(uintptr_t) override { UpdateVisibility(); }

    // With the full-width style the list takes the whole client width, otherwise its own measured
    // width. The height is the measured one in both cases.
    void OnRect(uintptr_t w) override {
        const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
        const FrameId list = List();
        if (!info || !list) return;
        const FrameSize m = Measured(list, info->width, info->height);
        const float width = FrameTestStyle(frame, UI_DISTRICT_FULL_WIDTH) ? info->width : m.width;
        FrameSetRect(list, {0, 0}, {width, m.height});
    }
    // Claims all the available width and just the height of the closed list's own measure. A
    // missing list gives height 0.
    void OnQuerySize(uintptr_t w) override {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        if (!q || !q->answer) return;
        q->answer[0] = q->availWidth;
        q->answer[1] = Measured(List(), q->availWidth, q->availHeight).height;
    }

    // Notifications come from three children: the drop list, the choice dialog and the
    // confirmation box. The last two each hold one hide bit while they are open, and their answers
    // clear it here.
    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        switch (n->childId) {
        case UI_DISTRICT_CHILD_LIST:
            if (n->code == CTL_DROPLIST_CHANGED) Chosen(uint32_t(n->wparam));
            else if (n->code == CTL_DROPLIST_OPENED) AboutToOpen();
            break;
        case UI_DISTRICT_CHILD_DIALOG: {
            // On cancel the dialog sends a null pointer, so c may only be read in the OK and
            // CHANGED branches.
            const auto* c = reinterpret_cast<const DistrictChoice*>(n->wparam);
            if (n->code == UI_DISTRICT_DIALOG_OK) {
                SetHide(hide_ & ~UI_DISTRICT_HIDE_DIALOG);
                // The dialog bit is cleared first, because Travel sets a bit of its own and the
                // list must then stay hidden for that reason alone. The choice belongs to the
                // dialog and is used while its notification is still running.
                if (FrameTestStyle(frame, UI_DISTRICT_TRAVEL)) Travel(*c);
                else FrameNotifyParent(frame, UI_DISTRICT_CHOSEN, reinterpret_cast<uintptr_t>(c), 0);
            } else if (n->code == UI_DISTRICT_DIALOG_CANCEL) {
                SetHide(hide_ & ~UI_DISTRICT_HIDE_DIALOG);
                // The list still has the entry selected that opened the dialog, so the selection
                // goes back to the present district.
                SelectCurrent();
            } else if (n->code == UI_DISTRICT_DIALOG_CHANGED) {
                // Mirrors each change in the open dialog, so UiCtlDistrictGetShown reports it
                // before OK is pressed. A later Rebuild can also offer this choice as an extra
                // entry.
                shown_ = *c;
            }
            break;
        }
        case UI_DISTRICT_CHILD_CONFIRM:
            // Button 4 was labelled "no" and button 6 "yes" when Chosen made the box, so the
            // labels there and the codes here must change together.
            if (n->code == DLG_MSG_RESULT_BUTTON4) {
                SetHide(hide_ & ~UI_DISTRICT_HIDE_CONFIRM);
                SelectCurrent();
            } else if (n->code == DLG_MSG_RESULT_BUTTON6) {
                SetHide(hide_ & ~UI_DISTRICT_HIDE_CONFIRM);
                // The box carries no choice of its own. shown_ still holds the one that Chosen
                // stored before it opened the box.
                Travel(shown_);
            }
            break;
        default: break;
        }
    }

    // Returns true for the two messages addressed to the selector (set and get state) and false
    // for the broadcasts, even when a broadcast was acted on.
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
        *result = 0;
        switch (rec->msg) {
        case UI_DISTRICT_SET: {
            ASSERT(w);
            const DistrictChoice c = *reinterpret_cast<const DistrictChoice*>(w);
            // Setting the same choice again changes nothing, so an open list is neither closed nor
            // refilled.
            if (Same(c, current_)) return true;
            current_ = c;
            if (const FrameId list = List()) FrameSendMessage(list, CTL_DROPLIST_MSG_CLOSE, 0, 0);
            Rebuild();
            // Rebuild prefers the entry that was selected before, which would leave the old
            // district showing after a change. A visible list is therefore moved to the new one,
            // while a hidden list keeps what Rebuild selected.
            if (FrameIsVisible(List())) SelectCurrent();
            return true;
        }
        case kMsgGetState: {
            auto* s = reinterpret_cast<SelectorState*>(w);
            *s = {current_, shown_, hide_};
            return true;
        }
        case UI_MSG_DISTRICT_COUNTS: {
            const auto* pair = reinterpret_cast<const UiDistrictPair*>(w);
            // Only the pair that AboutToOpen waits for counts here; answers for other maps or
            // regions, or when nothing is awaited, pass by. The bit is cleared and the items
            // rebuilt before the list is opened, so it opens visible and with the new counts.
            if (pair && (hide_ & UI_DISTRICT_HIDE_COUNTS) && MapValid(current_.map) &&
                pair->mapId == uint32_t(current_.map) && pair->districtKey == Key(current_.region)) {
                SetHide(hide_ & ~UI_DISTRICT_HIDE_COUNTS);
                Rebuild();
                if (const FrameId list = List()) FrameSendMessage(list, CTL_DROPLIST_MSG_OPEN, 0, 0);
            }
            return false;
        }
        case UI_DISTRICT_MSG_TRAVEL_DONE:
            // A nonzero wParam leaves the travel bit set and the list hidden. Zero is handled like
            // an arrival.
            if (w != 0) return false;
            [[fallthrough]];
        case UI_DISTRICT_MSG_ARRIVED_A:
        case UI_DISTRICT_MSG_ARRIVED_B:
            SetHide(hide_ & ~UI_DISTRICT_HIDE_TRAVEL);
            SelectCurrent();
            return false;
        default: return false;
        }
    }

private:
    FrameId List() const { return FrameGetChild(frame, UI_DISTRICT_CHILD_LIST); }

    // The one place that changes hide_ after construction, so the list's visibility cannot fall
    // out of step with the bits.
    void SetHide(uint32_t bits) {
        hide_ = bits;
        UpdateVisibility();
    }
    void UpdateVisibility() {
        // Every reason to hide must be gone. If the dialog and travel bits are both set, clearing
        // one still leaves the list hidden.
        if (const FrameId list = List()) FrameShow(list, FrameIsVisible(frame) && hide_ == 0);
    }

    // A current choice whose region no table knows (the server's word):
    // logged once per choice, and only "any district" is offered.
    bool CurrentUsable() const {
        // "No region" is usable whatever the language, because Rebuild then offers the full
        // dialog. Any other region needs both a valid region and a valid language.
        return current_.region == DISTRICT_REGION_NONE ||
               (DistrictRegionValid(current_.region) && LanguageValid(current_.language));
    }

    // Adds an entry unless its packed value is already in `added`, so Rebuild can propose
    // overlapping entries freely and the first one fixes the position. CHOOSE is exempt from the
    // region test because it is added without a region.
    void Add(std::vector<uint32_t>* added, const UiDistrictEntry& e) {
        if (e.kind != UI_DISTRICT_ENTRY_CHOOSE && !DistrictRegionValid(e.region)) {
            LogMsg(LOG_LEVEL_ERROR, u"Ui: district region %d refused", e.region);
            return;
        }
        const uint32_t v = UiCtlDistrictEntryValue(e);
        if (std::find(added->begin(), added->end(), v) != added->end()) return;
        added->push_back(v);
        CtlDropListAddItem(List(), EntryText(e), v);
    }

    // Tells whether the territory leaves nothing to pick besides the current region and language;
    // Rebuild then leaves out the entries for other regions and the dialog. The first different
    // pair settles it, so the order of the regions has no effect on the result.
    bool NothingElse(int32_t territory) const {
        if (MapValid(current_.map) && ConstMissionGet(uint32_t(current_.map))->mapType == 19 &&
            DistrictRegionCompatible(territory, DISTRICT_REGION_INTERNATIONAL))
            return true;
        for (int32_t r : {0, 2, 1, 4, 3, 6, 5, -2}) {
            if (!DistrictRegionCompatible(territory, r)) continue;
            uint32_t count = 0;
            const int32_t* langs = DistrictLanguageList(r, &count);
            for (uint32_t i = 0; i < count; ++i)
                if (r != current_.region || langs[i] != current_.language) return false;
        }
        return true;
    }

    // Refills the list from current_ and shown_: any district, the numbered ones, the last shown
    // choice, other languages of the region, one entry across the regional/international divide,
    // and last the full dialog. Sending CLEAR drops the old items, so the selection is read before
    // it.
    void Rebuild() {
        const FrameId list = List();
        if (!list) return;
        const uint32_t none = 0xFFFFFFFFu;
        const uint32_t remembered = SelectedValue(list, none);
        FrameSendMessage(list, CTL_DROPLIST_MSG_CLEAR, 0, 0);
        std::vector<uint32_t> added;
        if (!CurrentUsable()) {
            LogMsg(LOG_LEVEL_ERROR, u"Ui: district choice of region %d, language %d refused", current_.region,
                   current_.language);
            // Value 0 is a placeholder and not a packed choice. CurrentValue returns the same 0
            // for an unusable choice, and Chosen refuses to act on it.
            added.push_back(0);
            CtlDropListAddItem(list, TextEncodeId(kTextAny), 0);
            Select(list, 0);
            return;
        }
        if (current_.region == DISTRICT_REGION_NONE) {
            // Nothing chosen yet: only the full dialog.
            Add(&added, {current_.region, current_.language, UI_DISTRICT_ENTRY_CHOOSE, 0});
            Select(list, 0);
            return;
        }
        const DistrictChoice& c = current_;
        Add(&added, {c.region, c.language, UI_DISTRICT_ENTRY_ANY, 0});
        const uint32_t n = DistrictCount(c.map, c.region, c.language);
        for (uint32_t d = 1; d <= n; ++d) Add(&added, {c.region, c.language, UI_DISTRICT_ENTRY_DISTRICT, d});
        // Keeps the present district in the list when the counts do not reach it. With 3 districts
        // reported and the player in 5, the numbered entries are 1, 2, 3 and 5; without this,
        // CurrentValue would find no match.
        if (c.district > 0 && uint32_t(c.district) > n)
            Add(&added, {c.region, c.language, UI_DISTRICT_ENTRY_DISTRICT, uint32_t(c.district)});
        const DistrictChoice& s = shown_;
        // The last shown choice gets an entry only if the ones above lack it: another region or
        // language, or a district beyond the count. With n = 3, shown district 2 of the same
        // region and language is already listed, but 6 is added.
        if (s.region != DISTRICT_REGION_NONE && DistrictRegionValid(s.region) && LanguageValid(s.language) &&
            (s.region != c.region || s.language != c.language ||
             (s.district > 0 && uint32_t(s.district) > n && s.district != c.district)))
            Add(&added, {s.region, s.language, s.district > 0 ? UI_DISTRICT_ENTRY_DISTRICT : UI_DISTRICT_ENTRY_ANY,
                         s.district > 0 ? uint32_t(s.district) : 0});
        const int32_t u = int32_t(PrGetValue(PR_VALUE_LANGUAGE));
        uint32_t count = 0;
        const int32_t* langs = DistrictLanguageList(c.region, &count);
        // Of the region's other languages, only language 0 and the player's preferred one are
        // offered here. The rest are reached through the dialog.
        for (uint32_t i = 0; i < count; ++i)
            if (langs[i] != c.language && (langs[i] == 0 || langs[i] == u))
                Add(&added, {c.region, langs[i], UI_DISTRICT_ENTRY_ANY, 0});
        const int32_t t = GcGetTerritory();
        if (!NothingElse(t)) {
            // From the international region one regional entry is offered, and from a regional one
            // the international entry if the territory allows it. The way back prefers the
            // remembered regional district.
            if (c.region == DISTRICT_REGION_INTERNATIONAL) {
                const int32_t pr = int32_t(PrGetValue(kPrLastRegionalRegion));
                const int32_t pl = int32_t(PrGetValue(kPrLastRegionalLanguage));
                // The stored pair comes from preferences and may no longer suit the account. It is
                // used only if the territory allows the region and DistrictLanguageForKind returns
                // the language unchanged; otherwise the territory itself serves as the region.
                const bool stored = DistrictRegionValid(pr) && pl <= 10 &&
                                    DistrictRegionCompatible(t, pr) && DistrictLanguageForKind(pr, pl) == pl;
                if (stored) Add(&added, {pr, pl, UI_DISTRICT_ENTRY_ANY, 0});
                else if (t >= 0 && t < DISTRICT_REGION_NONE)
                    Add(&added, {t, DistrictLanguageForKind(t, u), UI_DISTRICT_ENTRY_ANY, 0});
                else LogMsg(LOG_LEVEL_ERROR, u"Ui: account territory %d has no districts", t);
            } else if (DistrictRegionCompatible(t, DISTRICT_REGION_INTERNATIONAL)) {
                Add(&added, {DISTRICT_REGION_INTERNATIONAL, DistrictLanguageForKind(DISTRICT_REGION_INTERNATIONAL, 0),
                             UI_DISTRICT_ENTRY_ANY, 0});
            }
            // This entry has no region or language, so its value is the same whatever the current
            // district is. Chosen fills in the current ones when it is picked.
            Add(&added, {DISTRICT_REGION_NONE, DISTRICT_LANGUAGE_NONE, UI_DISTRICT_ENTRY_CHOOSE, 0});
        }
        // The earlier selection is kept if its value still exists, since its index may have moved.
        // Otherwise the current choice is selected.
        const int32_t again = remembered == none ? -1 : FindValue(list, remembered);
        Select(list, again >= 0 ? again : FindValue(list, CurrentValue()));
    }

    // Must pack the current choice exactly as Rebuild packs its items, or FindValue misses it. A
    // district above 0 is a DISTRICT entry; 0 or less is "any" with district 0.
    uint32_t CurrentValue() const {
        if (!CurrentUsable()) return 0;
        if (current_.region == DISTRICT_REGION_NONE)
            return UiCtlDistrictEntryValue({current_.region, current_.language, UI_DISTRICT_ENTRY_CHOOSE, 0});
        const bool one = current_.district > 0;
        return UiCtlDistrictEntryValue({current_.region, current_.language,
                                        one ? UI_DISTRICT_ENTRY_DISTRICT : UI_DISTRICT_ENTRY_ANY,
                                        one ? uint32_t(current_.district) : 0});
    }
    void SelectCurrent() { Select(List(), FindValue(List(), CurrentValue())); }

    // Turns the picked item into a choice, then opens the dialog, tells the parent, or asks for
    // confirmation before travel. Which one depends on the entry's kind and the selector's travel
    // style.
    void Chosen(uint32_t index) {
        const FrameId list = List();
        // The placeholder for an unusable choice must not reach the decoder: its value 0 would
        // decode to region 0, language 0.
        if (!list || index >= ListCount(list) || !CurrentUsable()) return;
        const UiDistrictEntry e = UiCtlDistrictEntryDecode(CtlDropListGetItemValue(list, index));
        DistrictChoice choice{current_.map, e.region, e.language, 0};
        bool dialog = false;
        switch (e.kind) {
        case UI_DISTRICT_ENTRY_ANY: break;
        case UI_DISTRICT_ENTRY_ANY_DIALOG: dialog = true; break;
        case UI_DISTRICT_ENTRY_CHOOSE:
            choice = {current_.map, current_.region, current_.language, 0};
            dialog = true;
            break;
        case UI_DISTRICT_ENTRY_DISTRICT: choice.district = int32_t(e.district); break;
        default: ASSERT(!"district entry kind"); return;
        }
        // Stored before any of the paths below, because the "yes" answer of the confirmation box
        // travels to shown_.
        shown_ = choice;
        const bool travel = FrameTestStyle(frame, UI_DISTRICT_TRAVEL);
        if (dialog) {
            // A dialog still open is destroyed first, so that only one child carries this id.
            if (const FrameId old = FrameGetChild(frame, UI_DISTRICT_CHILD_DIALOG)) FrameDestroy(old);
            const FrameId d = FrameCreate(frame, travel ? 0x1010u : 0x10u, UI_DISTRICT_CHILD_DIALOG,
                                          UiCtlDistrictDialogProc, 0, nullptr);
            FrameSendMessage(d, UI_DISTRICT_SET, reinterpret_cast<uintptr_t>(&choice), 0);
            SetHide(hide_ | UI_DISTRICT_HIDE_DIALOG);
            return;
        }
        if (!travel) {
            // When the counts show nobody in that region and language, a numbered district is
            // pointless and the parent is told "any" (0). shown_ keeps the number that was picked.
            if (NobodyThere(choice.map, choice.region, choice.language)) choice.district = 0;
            FrameNotifyParent(frame, UI_DISTRICT_CHOSEN, reinterpret_cast<uintptr_t>(&choice), 0);
            return;
        }
        // Map, region, language and district must all match for the confirmation to be skipped. A
        // different district number on the same map still asks.
        if (MapValid(choice.map) && uint32_t(choice.map) == MsCliGetMapId() && choice.region == GcGetDistrictRegion() &&
            choice.language == MsCliGetDistrictRegion() && uint32_t(choice.district) == MsCliGetDistrict())
            return;  // the instance the player is in
        if (const FrameId old = FrameGetChild(frame, UI_DISTRICT_CHILD_CONFIRM)) FrameDestroy(old);
        const FrameId box = DlgMsg(frame, kConfirmStyle, UI_DISTRICT_CHILD_CONFIRM, TextEncodeId(kTextConfirm));
        // The hide bit is set only once the box exists. It is the box's answer that clears the
        // bit, so setting it without a box would leave the list hidden.
        if (!FrameIsValid(box)) return;
        FrameAddHandler(box, UiCtlDlgProc, 0);
        DlgMsgSetTextId(box, DLG_MSG_SET_BUTTON6, kTextYes);
        DlgMsgSetTextId(box, DLG_MSG_SET_BUTTON4, kTextNo);
        SetHide(hide_ | UI_DISTRICT_HIDE_CONFIRM);
    }

    // Runs when the list reports that it opened: closes it again, then either waits for counts or
    // refills and reopens it. The player thus sees items built from the latest counts.
    void AboutToOpen() {
        const FrameId list = List();
        FrameSendMessage(list, CTL_DROPLIST_MSG_CLOSE, 0, 0);
        if (!CurrentUsable()) return;
        if (RequestIfNeeded(current_.map, current_.region)) {
            // The list stays hidden until the counts broadcast for this map and region arrives;
            // that handler clears the bit, rebuilds and opens it.
            SetHide(hide_ | UI_DISTRICT_HIDE_COUNTS);
            return;
        }
        Rebuild();
        if (FrameIsValid(list)) FrameSendMessage(list, CTL_DROPLIST_MSG_OPEN, 0, 0);
    }

    // Listeners get a pointer to the caller's choice, meant for the length of the broadcast. The
    // travel bit set here is cleared by an arrival message or by a travel-done message with wParam
    // 0.
    void Travel(const DistrictChoice& choice) {
        FrameBroadcast(UI_DISTRICT_MSG_TRAVEL, reinterpret_cast<uintptr_t>(&choice), 0);
        if (FrameIsValid(frame)) SetHide(hide_ | UI_DISTRICT_HIDE_TRAVEL);
    }

    // current_ is the district the owner last set and changes only through UI_DISTRICT_SET. shown_
    // is the last one picked in the list or dialog, so the two differ while a choice is open or
    // awaits travel.
    DistrictChoice current_ = kNotSet, shown_ = kNotSet;
    // One bit per reason to hide the list: open dialog, open confirmation, awaited counts, travel
    // under way.
    uint32_t       hide_ = 0;
};

// ---------------------------------------------------------------- dialog

struct DialogState {
    DistrictChoice choice;
};

// Dialog with three dependent lists: region types, languages and districts. Each is filled from
// the selection in those before it, so refills run in that order. The lists themselves hold the
// choice, which Choice reads back; the parent hears of each change and of OK or cancel, after
// which the dialog destroys itself.
class CUiCtlDistrictDialog : public CUiFrame {
public:
    // Bases the class on UiCtlDlgProc. The selector's confirmation box gets the same procedure as
    // an added handler instead.
    static void StyleQuery(FrameClassInfo* info) {
        *info->style |= 0x20;
        *info->baseProc = UiCtlDlgProc;
    }

    void OnCreate(uintptr_t) override {
        const uint32_t okText = FrameTestStyle(frame, UI_DISTRICT_FULL_WIDTH) ? kTextTravel : kTextOk;
        FrameCreate(frame, kOkStyle, UI_DISTRICT_DLG_OK, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(okText)),
                    nullptr);
        FrameCreate(frame, kCancelStyle, UI_DISTRICT_DLG_CANCEL, UiCtlBtnProc,
                    reinterpret_cast<uintptr_t>(TextEncodeId(kTextCancel)), nullptr);
        // The lists stay empty until UI_DISTRICT_SET arrives, so the creator must send it. Only
        // the district list gets a height limit, since its length follows the reported counts.
        for (uint32_t id : {UI_DISTRICT_DLG_DISTRICTS, UI_DISTRICT_DLG_LANGUAGES, UI_DISTRICT_DLG_REGIONS}) {
            const FrameId list = FrameCreate(frame, kListStyle, id, UiCtlDropListSkinProc, 0, nullptr);
            if (id == UI_DISTRICT_DLG_DISTRICTS) CtlDropListSetMaxDropHeight(list, kDropHeight);
        }
        FrameRegisterBroadcast(frame, UI_MSG_DISTRICT_COUNTS);
    }

    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        switch (n->childId) {
        case UI_DISTRICT_DLG_OK:
        case UI_DISTRICT_DLG_CANCEL: {
            if (n->code != 6) return;
            const bool ok = n->childId == UI_DISTRICT_DLG_OK;
            const DistrictChoice c = Choice();
            // OK with an incomplete choice is logged and leaves the dialog open. Cancel skips this
            // test and always closes.
            if (ok && !(MapValid(c.map) && DistrictRegionValid(c.region) && LanguageValid(c.language) && c.district >= 0)) {
                // Nothing the territory allows was there to choose.
                LogMsg(LOG_LEVEL_ERROR, u"Ui: incomplete district choice (map %d, region %d, language %d) refused",
                       c.map, c.region, c.language);
                return;
            }
            const FrameId self = frame;
            // The parent is told before the frame is destroyed, and the pointer is to a local
            // copy, so the parent must take what it needs during the call.
            FrameNotifyParent(self, ok ? UI_DISTRICT_DIALOG_OK : UI_DISTRICT_DIALOG_CANCEL,
                              ok ? reinterpret_cast<uintptr_t>(&c) : 0, 0);
            FrameDestroy(self);
            return;
        }
        case UI_DISTRICT_DLG_DISTRICTS:
            if (n->code == CTL_DROPLIST_CHANGED) {
                // An opening list is closed first and then either waits for counts or is refilled
                // and reopened, like the selector's own list. While waiting_ is set, further
                // openings are ignored.
                NotifyChanged();
            } else if (n->code == CTL_DROPLIST_OPENED && !waiting_) {
                const FrameId list = Child(UI_DISTRICT_DLG_DISTRICTS);
                FrameSendMessage(list, CTL_DROPLIST_MSG_CLOSE, 0, 0);
                const DistrictChoice c = Choice();
                if (RequestIfNeeded(map_, c.region)) {
                    waiting_ = true;
                    ShowLists();
                    return;
                }
                FillDistricts(c.district);
                FrameSendMessage(list, CTL_DROPLIST_MSG_OPEN, 0, 0);
            }
            return;
        case UI_DISTRICT_DLG_LANGUAGES:
            if (n->code != CTL_DROPLIST_CHANGED) return;
            // The district number is read before the refill clears the list, and is kept across a
            // language change. The refill is needed because the count depends on the language, and
            // for type 3 so does the region.
            FillDistricts(Choice().district);
            NotifyChanged();
            return;
        case UI_DISTRICT_DLG_REGIONS:
            if (n->code != CTL_DROPLIST_CHANGED) return;
            // The old language and district mean nothing in a new region, so the first language
            // and "any district" are selected. Languages come first because the district count
            // depends on them.
            FillLanguages(DISTRICT_LANGUAGE_NONE);
            FillDistricts(0);
            NotifyChanged();
            return;
        default: return;
        }
    }

    void OnRect(uintptr_t w) override {
        const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
        if (!info) return;
        // Brings widest_ up to date before the lists are placed with those widths.
        Measure();
        FrameRect r{0, 0, info->width, info->height};
        float buttons = 0;
        for (uint32_t id : {UI_DISTRICT_DLG_CANCEL, UI_DISTRICT_DLG_OK})
            if (const FrameId b = Child(id)) {
                FramePlaceRequest req{0, 0, 0, 0, 0, 0, 0};
                FramePlace(b, 0x89, &r, &req);
                buttons = std::max(buttons, req.outHeight);
            }
        // The buttons were placed against r by pointer, so it is set to the full client area again
        // before the tallest button's height is trimmed off for the lists.
        r = {0, 0, info->width, info->height};
        FrameRectTrim(1, &r, buttons);
        if (const FrameId d = Child(UI_DISTRICT_DLG_DISTRICTS)) {
            FramePlaceRequest req{0x4, widest_[0], 0, 0, 0, 0, 0};
            FramePlace(d, 0x98, &r, &req);
        }
        const FrameId l = Child(UI_DISTRICT_DLG_LANGUAGES);
        // For the international type the language list is disabled and holds a single item, so it
        // is not placed.
        if (l && FrameIsEnabled(l)) {
            FramePlaceRequest req{0x4, widest_[1], 0, 0, 0, 0, 0};
            FramePlace(l, 0x98, &r, &req);
        }
        if (const FrameId g = Child(UI_DISTRICT_DLG_REGIONS)) FramePlace(g, 0x30, &r, nullptr);
    }

    void OnQuerySize(uintptr_t w) override {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        if (!q || !q->answer) return;
        Measure();
        float row = 0, buttons = 0, tallest = 0;
        for (uint32_t id : {UI_DISTRICT_DLG_CANCEL, UI_DISTRICT_DLG_OK}) {
            const FrameSize s = Measured(Child(id), q->availWidth, q->availHeight);
            row += s.width;
            buttons = std::max(buttons, s.height);
        }
        for (uint32_t id : {UI_DISTRICT_DLG_DISTRICTS, UI_DISTRICT_DLG_LANGUAGES, UI_DISTRICT_DLG_REGIONS})
            tallest = std::max(tallest, Measured(Child(id), q->availWidth, q->availHeight).height);
        // Wide enough for both the button row and the three lists side by side. A row of 200 with
        // lists of 120, 90 and 100 gives 310.
        q->answer[0] = std::max(row, widest_[0] + widest_[1] + widest_[2]);
        q->answer[1] = tallest + buttons;
    }

    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
        *result = 0;
        switch (rec->msg) {
        case UI_DISTRICT_SET: {
            ASSERT(w);
            const DistrictChoice c = *reinterpret_cast<const DistrictChoice*>(w);
            // map_ must be set before the fills, because FillDistricts asks for the counts of that
            // map. The fills then go from region to language to district, each reading the
            // selection made before it.
            map_ = c.map;
            FillRegions(c.region);
            FillLanguages(c.language);
            FillDistricts(c.district);
            return true;
        }
        case kMsgGetState:
            reinterpret_cast<DialogState*>(w)->choice = Choice();
            return true;
        case UI_MSG_DISTRICT_COUNTS: {
            const auto* pair = reinterpret_cast<const UiDistrictPair*>(w);
            const DistrictChoice c = Choice();
            // The answer must match the map and the region that the lists give now. waiting_ is
            // cleared before the refill because ShowLists, which ends FillDistricts, keeps every
            // list hidden while it is set.
            if (pair && waiting_ && MapValid(map_) && pair->mapId == uint32_t(map_) && pair->districtKey == Key(c.region)) {
                waiting_ = false;
                FillDistricts(c.district);
                if (const FrameId d = Child(UI_DISTRICT_DLG_DISTRICTS)) FrameSendMessage(d, CTL_DROPLIST_MSG_OPEN, 0, 0);
            }
            return false;
        }
        default: return false;
        }
    }

private:
    FrameId Child(uint32_t id) const { return FrameGetChild(frame, id); }

    // The region list holds types, not regions. -1 means that nothing is selected.
    int32_t Type() const { return int32_t(SelectedValue(Child(UI_DISTRICT_DLG_REGIONS), uint32_t(-1))); }

    // Rebuilds the choice from the three selections. The region is derived, since several regions
    // share a type: type 3 with language 6 gives region 3, with language 8 region 4. Empty lists
    // give the "none" values.
    DistrictChoice Choice() const {
        const int32_t type = Type();
        const int32_t language = int32_t(SelectedValue(Child(UI_DISTRICT_DLG_LANGUAGES), uint32_t(DISTRICT_LANGUAGE_NONE)));
        const int32_t district = int32_t(SelectedValue(Child(UI_DISTRICT_DLG_DISTRICTS), uint32_t(DISTRICT_NONE)));
        const int32_t region =
            type >= 0 && type < DISTRICT_TYPE_COUNT ? DistrictRegionOfType(type, language) : int32_t(DISTRICT_REGION_NONE);
        return {map_, region, language, district};
    }

    void NotifyChanged() {
        const DistrictChoice c = Choice();
        FrameNotifyParent(frame, UI_DISTRICT_DIALOG_CHANGED, reinterpret_cast<uintptr_t>(&c), 0);
    }

    void FillRegions(int32_t region) {
        const FrameId list = Child(UI_DISTRICT_DLG_REGIONS);
        FrameSendMessage(list, CTL_DROPLIST_MSG_CLEAR, 0, 0);
        const int32_t t = GcGetTerritory();
        // Regions are collapsed into types, so a territory that allows regions 1, 3 and 4 gets one
        // item of type 3. The order on screen comes from the loop below, not from the set.
        std::set<int32_t> allowed;
        for (int32_t r : {0, 1, 2, 3, 4, 5, 6, -2})
            if (DistrictRegionCompatible(t, r)) allowed.insert(DistrictTypeOfRegion(r));
        for (int32_t type : {0, 4, 3, 1, 2, 5})
            if (allowed.count(type)) CtlDropListAddItem(list, TextEncodeId(DistrictTypeNameText(type)), uint32_t(type));
        int32_t want = -1;
        if (DistrictRegionValid(region)) {
            want = DistrictTypeOfRegion(region);
        } else {
            // The server's word for the current district's region.
            const int32_t server = GcGetDistrictRegion();
            if (DistrictRegionValid(server)) want = DistrictTypeOfRegion(server);
            else LogMsg(LOG_LEVEL_ERROR, u"Ui: district region %d of the game server refused", server);
        }
        // If the wanted type is not offered, the first one is selected instead. With no types at
        // all nothing is selected, Type gives -1 and the later fills have no region to work with.
        int32_t index = want >= 0 ? FindValue(list, uint32_t(want)) : -1;
        if (index < 0 && ListCount(list) > 0) {
            if (want >= 0) LogMsg(LOG_LEVEL_ERROR, u"Ui: district type %d not offered to territory %d", want, t);
            index = 0;
        }
        Select(list, index);
    }

    void FillLanguages(int32_t language) {
        const FrameId list = Child(UI_DISTRICT_DLG_LANGUAGES);
        FrameSendMessage(list, CTL_DROPLIST_MSG_CLEAR, 0, 0);
        const int32_t type = Type();
        if (type < 0) {
            ShowLists();
            return;
        }
        uint32_t count = 0;
        // International districts have one fixed language item, which supplies the language for
        // Choice. The list is disabled below and, with a single item, is also hidden.
        if (type == DISTRICT_TYPE_INTERNATIONAL) {
            const int32_t* langs = DistrictLanguageList(DISTRICT_REGION_INTERNATIONAL, &count);
            CtlDropListAddItem(list, TextEncodeId(kTextInternationalLanguage), uint32_t(langs[0]));
        } else {
            const int32_t t = GcGetTerritory();
            // Collects shown languages, not those of the tables, so duplicates merge and items
            // come out in ascending order. For type 3, regions 1, 3 and 4 contribute languages 1,
            // 6 and 8, which DistrictRegionOfType can turn back into a region.
            std::set<int32_t> shown;
            for (int32_t r = 6; r >= 0; --r) {
                if (DistrictTypeOfRegion(r) != type || !DistrictRegionCompatible(t, r)) continue;
                const int32_t* langs = DistrictLanguageList(r, &count);
                for (uint32_t i = 0; i < count; ++i) shown.insert(DistrictShownLanguage(r, langs[i]));
            }
            for (int32_t l : shown) CtlDropListAddItem(list, TextEncodeId(LangGetNameTextId(l)), uint32_t(l));
        }
        // DISTRICT_LANGUAGE_NONE or a language the type lacks is not found, and the first item is
        // taken.
        const int32_t index = FindValue(list, uint32_t(language));
        Select(list, index >= 0 ? index : 0);
        FrameEnable(list, type != DISTRICT_TYPE_INTERNATIONAL);
        ShowLists();
    }

    void FillDistricts(int32_t district) {
        const FrameId list = Child(UI_DISTRICT_DLG_DISTRICTS);
        FrameSendMessage(list, CTL_DROPLIST_MSG_CLEAR, 0, 0);
        const DistrictChoice c = Choice();
        // "Any" has value 0 and index 0, and district d up to the count has index d.
        CtlDropListAddItem(list, TextEncodeId(kTextAny), 0);
        const uint32_t n = DistrictRegionValid(c.region) ? DistrictCount(map_, c.region, c.language) : 1;
        for (uint32_t d = 1; d <= n; ++d)
            CtlDropListAddItem(list, TextEncodeIdArgs(kTextDistrict, TEXT_PARAM_NUM1, d, TEXT_PARAM_END), d);
        // A district beyond the count is added at the end so it can stay selected. With a count of
        // 4 and district 7, the items are any, 1 to 4 and 7, and index 5 is selected.
        if (district > 0 && uint32_t(district) > n)
            CtlDropListAddItem(list, TextEncodeIdArgs(kTextDistrict, TEXT_PARAM_NUM1, uint32_t(district), TEXT_PARAM_END),
                               uint32_t(district));
        const int32_t index = district > 0 ? FindValue(list, uint32_t(district)) : 0;
        Select(list, index >= 0 ? index : 0);
        ShowLists();
    }

    // A list shows while no counts are awaited and it offers a choice.
    void ShowLists() {
        // Once filled, the district list has at least "any" and district 1, so only waiting hides
        // it. A region or language list with a single item stays hidden, but its selection still
        // feeds Choice.
        for (uint32_t id : {UI_DISTRICT_DLG_DISTRICTS, UI_DISTRICT_DLG_LANGUAGES, UI_DISTRICT_DLG_REGIONS})
            if (const FrameId l = Child(id)) FrameShow(l, !waiting_ && ListCount(l) >= 2);
    }

    // The widths only grow, so the dialog does not shrink when a list is refilled with shorter
    // names. The huge limits ask for the natural width, and a disabled list keeps the width it
    // had.
    void Measure() {
        const uint32_t ids[3] = {UI_DISTRICT_DLG_DISTRICTS, UI_DISTRICT_DLG_LANGUAGES, UI_DISTRICT_DLG_REGIONS};
        for (int i = 0; i < 3; ++i) {
            const FrameId l = Child(ids[i]);
            if (l && FrameIsEnabled(l)) widest_[i] = std::max(widest_[i], Measured(l, 1e6f, 1e6f).width);
        }
    }

    float   widest_[3] = {0, 0, 0};  // district, language, region lists
    int32_t map_ = DISTRICT_MAP_NONE;
    // Set when opening the district list had to request counts; cleared by their broadcast. All
    // three lists are hidden meanwhile, so the region being waited for cannot be changed through
    // them.
    bool    waiting_ = false;
};

}  // namespace

// ---------------------------------------------------------------- rules

uint32_t UiCtlDistrictEntryValue(const UiDistrictEntry& e) {
    // A district of 0x1000 or more would spill into the kind bits above it.
    ASSERT(e.kind <= UI_DISTRICT_ENTRY_DISTRICT && e.district < 0x1000);
    // Packs region in bits 24 to 31, language in 16 to 23, kind in 12 to 15 and district in 0 to
    // 11. Region 2, language 1, district 5 gives 0x02010005 plus the kind shifted by 12. The byte
    // casts keep a negative region from overrunning the other fields: -2 becomes 0xFE.
    return (uint32_t(uint8_t(int8_t(e.region))) << 24) | (uint32_t(uint8_t(int8_t(e.language))) << 16) |
           (e.kind << 12) | e.district;
}

UiDistrictEntry UiCtlDistrictEntryDecode(uint32_t v) {
    // Going through int8_t restores the sign, so a top byte of 0xFE is region -2 again and not
    // 254.
    const UiDistrictEntry e{int32_t(int8_t(uint8_t(v >> 24))), int32_t(int8_t(uint8_t(v >> 16))), (v >> 12) & 0xF,
                            v & 0xFFF};
    ASSERT(e.kind <= UI_DISTRICT_ENTRY_DISTRICT);
    return e;
}

bool DistrictRegionValid(int32_t region) {
    // The international region is tested by itself because it lies outside the range of the
    // regional ones. DISTRICT_REGION_NONE is not valid.
    return region == DISTRICT_REGION_INTERNATIONAL || (region >= 0 && region < DISTRICT_REGION_NONE);
}

// Several regions to one type: 1, 3 and 4 all give type 3. The caller must check the region first,
// as anything else asserts.
int32_t DistrictTypeOfRegion(int32_t region) {
    switch (region) {
    case 0: return 0;
    case 6: return 1;
    case 5: return 2;
    case 1:
    case 3:
    case 4: return 3;
    case 2: return 4;
    case DISTRICT_REGION_INTERNATIONAL: return 5;
    default: ASSERT(!"district region"); return 0;
    }
}

// The inverse of DistrictTypeOfRegion. Only type 3 needs the language: 1, 6 and 8 lead to regions
// 1, 3 and 4, and any other language gives no region, which the dialog's OK then refuses.
int32_t DistrictRegionOfType(int32_t type, int32_t language) {
    switch (type) {
    case 0: return 0;
    case 1: return 6;
    case 2: return 5;
    case 3: return language == 1 ? 1 : language == 6 ? 3 : language == 8 ? 4 : DISTRICT_REGION_NONE;
    case 4: return 2;
    case 5: return DISTRICT_REGION_INTERNATIONAL;
    default: ASSERT(!"district type"); return DISTRICT_REGION_NONE;
    }
}

// Regions 1, 3, 4, 5 and 6 have one fixed language for display, whatever language is passed. The
// values for 1, 3 and 4 are the ones DistrictRegionOfType expects, so the two functions must be
// changed together.
int32_t DistrictShownLanguage(int32_t region, int32_t language) {
    switch (region) {
    case 1: return 1;
    case 3: return 6;
    case 4: return 8;
    case 5:
    case 6: return 7;
    default: return language;
    }
}

uint32_t DistrictTypeNameText(int32_t type) {
    // Indexed by type. Types 1 to 3 share one text, which is why DistrictChoiceName adds the
    // language to it.
    static constexpr uint32_t kNames[DISTRICT_TYPE_COUNT] = {68161, 68162, 68162, 68162, 68163, 68164};
    ASSERT(type >= 0 && type < DISTRICT_TYPE_COUNT);
    return kNames[type];
}

// The region must be valid, or DistrictTypeOfRegion asserts. International is named by its type
// alone; region 3 becomes text 68162 combined with the name of language 6.
const TextWord* DistrictChoiceName(int32_t region, int32_t language) {
    const int32_t type = DistrictTypeOfRegion(region);
    if (type == DISTRICT_TYPE_INTERNATIONAL) return TextEncodeId(DistrictTypeNameText(type));
    return TextEncodeIdArgs(kTextChoiceName, TEXT_PARAM_SEG1, TextEncodeId(DistrictTypeNameText(type)), TEXT_PARAM_SEG2,
                            TextEncodeId(LangGetNameTextId(DistrictShownLanguage(region, language))), TEXT_PARAM_END);
}

uint32_t UiCtlDistrictProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CUiCtlDistrict>::Proc(rec, wparam, lparam);
}

uint32_t UiCtlDistrictDialogProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CUiCtlDistrictDialog>::Proc(rec, wparam, lparam);
}

DistrictChoice UiCtlDistrictGetShown(FrameId selector) {
    // The fields start out as "not set", so that is the answer if the frame does not handle the
    // message.
    SelectorState s{kNotSet, kNotSet, 0};
    FrameSendMessage(selector, kMsgGetState, reinterpret_cast<uintptr_t>(&s), 0);
    return s.shown;
}
uint32_t UiCtlDistrictGetHideBits(FrameId selector) {
    SelectorState s{kNotSet, kNotSet, 0};
    FrameSendMessage(selector, kMsgGetState, reinterpret_cast<uintptr_t>(&s), 0);
    return s.hide;
}
DistrictChoice UiCtlDistrictDialogGetChoice(FrameId dialog) {
    DialogState s{kNotSet};
    FrameSendMessage(dialog, kMsgGetState, reinterpret_cast<uintptr_t>(&s), 0);
    return s.choice;
}
