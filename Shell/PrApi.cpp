// Getters and setters of the preferences store, the store operations behind
// them, the limits of the value rows, the delayed save and the defaults.
#include <cstring>
#include <initializer_list>

#include "Base/Exe/ExeTime.h"
#include "Base/Os/OsPath.h"
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/RtlMath.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Time.h"
#include "Client/Const/Const.h"
#include "Client/Const/LangApi.h"
#include "Shell/Evt.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Gr/GrDevice.h"
#include "Shell/NetHooks.h"
#include "Shell/PlaceholderPrValueLists.h"
#include "Shell/PrInternal.h"

// Keeps the preferences in one global store, g_pr, and passes changes through a common path. A
// public setter checks that the store is loaded and the index is in range, lets a store operation
// limit, compare and keep the new value, and marks the entry's group for saving. One timer per
// group later writes the group to the local profile or to a server blob. The store operations
// announce most changes but never schedule a save, so the defaults, which go through them, leave
// the groups unmarked.
static_assert(CONST_KEY_MAP_COUNT == PR_KEY_COUNT, "the key bindings are the default key map's size");

PrStore g_pr;

namespace {

const char kPrApi[] = "PrApi";
// The largest unsigned number, so the first real delay computed in PrMarkDirty is smaller and
// replaces it.
constexpr uint32_t kNoSave = 0xFFFFFFFFu;
// Milliseconds from a group's first unsaved change to its save: index 1 is used for window
// records, index 0 for the other entries.
constexpr uint32_t kDelays[2] = {3000, 30000};

void (*s_valueListSource)(uint32_t, const PrValueCodePair**, uint32_t*) = PrValueListProvider;

// Frame-system payload: two words, the second pointer-sized for windows.
struct PrMessage {
    uint32_t index;
    uint32_t value;
};
// The payload lives in this stack frame and is gone once FrameBroadcast returns.
void Broadcast(uint32_t code, uint32_t index, uint32_t value) {
    const PrMessage m = {index, value};
    FrameBroadcast(code, reinterpret_cast<uintptr_t>(&m), 0);
}

void BroadcastWindow(uint32_t index) {
    // The message points at the record in the store itself, not at a copy, so the record must be
    // updated before this call.
    const PrWindowMessage m = {index, &g_pr.windows[index]};
    FrameBroadcast(PR_MSG_WINDOW, reinterpret_cast<uintptr_t>(&m), 0);
}

void CheckLoaded() { ASSERT_AT(g_pr.loaded, kPrApi, 120); }

// The pair of a value id in the code map, or where it would go.
uint32_t CodeMapLowerBound(uint32_t id) {
    // Binary search; it needs the map sorted by its value field, which here holds preference ids.
    // With ids 3, 7, 12, looking up 7 gives 1 and looking up 8 gives 2, the place to insert it. An
    // id above all others gives the count, so callers test the bound before reading.
    uint32_t lo = 0, hi = g_pr.codeMap.count;
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        if (g_pr.codeMap.data[mid].value < id) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

// Stores without announcing, so that PrSetValue can schedule the save before listeners run. The
// limited value goes to *stored even when nothing changed; the result tells whether it did.
uint32_t StoreValueQuiet(uint32_t index, uint32_t value, uint32_t* stored) {
    const PrValueDef& def = kPrValueDefs[index];
    // Limiting comes first, so the comparison and the code lookup both see the value that will be
    // kept.
    if (def.limit) value = def.limit(index, value);
    *stored = value;
    if (value == g_pr.values[index]) return 0;
    if (def.list) {
        const uint32_t code = PrValueToCode(index, value);
        const uint32_t at = CodeMapLowerBound(def.id);
        const bool present = at < g_pr.codeMap.count && g_pr.codeMap.data[at].value == def.id;
        // The map holds only the rows whose stored code differs from the value: a pair {1, 1}
        // needs no entry, a pair {2, 5} needs one with code 5. A leftover entry must go, because
        // PrGetValueCode would return its old code.
        if (code == value) {
            if (present) ArrayRemoveAt(&g_pr.codeMap, at);
        } else if (present) {
            g_pr.codeMap.data[at].code = code;
        } else {
            // Grow by one, shift the tail up, then fill the gap, which keeps the ids sorted.
            // Inserting at 1 into three entries makes the count 4 and moves 4 - 1 - 1 = 2 of them.
            ArrayAdd(&g_pr.codeMap, PrValueCodePair{0, 0});
            ArrayMove(&g_pr.codeMap, at + 1, at, g_pr.codeMap.count - 1 - at);
            g_pr.codeMap.data[at] = {def.id, code};
        }
    }
    g_pr.values[index] = value;
    return 1;
}

uint32_t ChoicePosition(uint32_t index, int32_t value) {
    const PrChoiceDef& def = kPrChoiceDefs[index];
    for (uint32_t i = 0; i < def.count; ++i)
        if (def.values[i] == value) return i;
    // A value that is not in the list selects the first entry.
    return 0;
}

void SetFlagAs(uint32_t index, uint32_t value) { PrStoreFlag(index, value); }
void SetValueAs(uint32_t index, uint32_t value) { PrStoreValue(index, value); }
// The store keeps list positions, while the defaults are written as values, so they are translated
// here.
void SetChoiceAs(uint32_t index, int32_t value) { PrStoreChoicePosition(index, ChoicePosition(index, value)); }

void PrSaveTimer(const EvtTimerInfo* info);

void WriteGroup(uint32_t group) {
    if (group == PR_GROUP_LOCAL) PrProfileSave();
    else PrWriteBlob(group);
}

// Back to "nothing pending" after a save or a discard.
void ClearGroupSave(uint32_t group) {
    // lastSave is stamped even when nothing was written, as after a discard or a save skipped
    // during playback.
    PrGroupSave& s = g_pr.save[group];
    s.dirty = 0;
    s.firstChange = 0;
    s.remaining = kNoSave;
    s.lastSave = TimeGetMs();
}

// Timers need both contexts; the start-up thread may have neither.
bool HaveEventContext() { return ExeGetContext() && EvtGetContext(); }

void PrSaveTimer(const EvtTimerInfo* info) {
    // The timer's user word carries the group number given to EvtAddTimer.
    const uint32_t group = info->user;
    if (group >= PR_GROUP_COUNT) return;
    if (g_pr.save[group].dirty) WriteGroup(group);
    ClearGroupSave(group);
}

}  // namespace

// ---------------------------------------------------------------- lookups

namespace {

// Row index by id for each table, built once from the definitions (ids are
// below 128 in every table); -1 where no row has the id.
constexpr uint32_t kIdLimit = 128;

template <class Def, uint32_t N>
struct IdIndex {
    // One signed byte per id is enough, since row numbers stay below 128 and -1 marks an unused
    // id.
    int8_t row[kIdLimit];
    explicit IdIndex(const Def (&defs)[N]) {
        for (int8_t& r : row) r = -1;
        for (uint32_t i = 0; i < N; ++i) {
            // Two rows with the same id would make a lookup ambiguous, so a duplicate fails here.
            // The range test comes first and keeps the array access in bounds.
            ASSERT_AT(defs[i].id < kIdLimit && row[defs[i].id] < 0, kPrApi, 140);
            row[defs[i].id] = (int8_t)i;
        }
    }
    // Ids outside the table are allowed and give -1, which callers must check before using the
    // result as an index.
    int32_t Find(uint32_t id) const { return id < kIdLimit ? row[id] : -1; }
};

}  // namespace

int32_t PrFindFlagById(uint32_t id) {
    // Built on the first call and kept for the rest of the run.
    static const IdIndex<PrFlagDef, PR_FLAG_COUNT> index(kPrFlagDefs);
    return index.Find(id);
}

int32_t PrFindValueById(uint32_t id) {
    static const IdIndex<PrValueDef, PR_VALUE_COUNT> index(kPrValueDefs);
    return index.Find(id);
}

int32_t PrFindWindowById(uint32_t id) {
    static const IdIndex<PrWindowDef, PR_WINDOW_COUNT> index(kPrWindowDefs);
    return index.Find(id);
}

// ---------------------------------------------------------------- limits

uint32_t PrClampRange(uint32_t row, uint32_t value) {
    const PrValueDef& def = kPrValueDefs[row];
    // A value out of range becomes the minimum, not the nearest bound: with a range of 10 to 20,
    // 25 gives 10.
    return value < def.minimum || value > def.maximum ? def.minimum : value;
}

uint32_t PrClampLanguage(uint32_t, uint32_t value) {
    // 0 to 10 and 17 pass; any other number, such as 12, is replaced by the user's language.
    if (value != 17 && value > 10) value = (uint32_t)OsGetUserLanguage();
    // Tested last, so a user language of 7 is turned into 0 as well.
    return value == 7 ? 0 : value;
}

uint32_t PrClampAudioLanguage(uint32_t, uint32_t value) {
    if (LangIsValid((int32_t)value)) return value;
    const int32_t user = OsGetUserLanguage();
    // The user's language must pass the same test before it is used; 0 is the last resort.
    return LangIsValid(user) ? (uint32_t)user : 0;
}

void PrValueList(uint32_t row, const PrValueCodePair** pairs, uint32_t* count) {
    *pairs = nullptr;
    *count = 0;
    // Both results are cleared beforehand, so a source that fills in nothing is caught by the
    // assertion and callers may read pairs[0] unchecked.
    s_valueListSource(row, pairs, count);
    ASSERT_AT(*pairs && *count, kPrApi, 180);
}

void PrSetValueListSource(void (*source)(uint32_t, const PrValueCodePair**, uint32_t*)) {
    // Null brings back the built-in provider.
    s_valueListSource = source ? source : PrValueListProvider;
}

// The value must be in the row's list; a missing one is an assertion failure. The row must have a
// list function, which callers check first.
uint32_t PrValueToCode(uint32_t index, uint32_t value) {
    const PrValueCodePair* pairs;
    uint32_t count;
    kPrValueDefs[index].list(index, &pairs, &count);
    for (uint32_t i = 0; i < count; ++i)
        if (pairs[i].value == value) return pairs[i].code;
    EdAssertFail("value not in the value list", kPrApi, 201);
}

uint32_t PrCodeToValue(uint32_t index, uint32_t code) {
    const PrValueCodePair* pairs;
    uint32_t count;
    kPrValueDefs[index].list(index, &pairs, &count);
    for (uint32_t i = 0; i < count; ++i)
        if (pairs[i].code == code) return pairs[i].value;
    // An unknown code is tolerated, unlike an unknown value in PrValueToCode: the first pair's
    // value stands in for it.
    return pairs[0].value;
}

// ---------------------------------------------------------------- store operations

uint32_t PrStoreFlag(uint32_t index, uint32_t value) {
    ASSERT_AT(index < PR_FLAG_COUNT, kPrApi, 220);
    // Flags are compared as true or false: with 1 stored, a new 5 is no change and the 1 stays.
    if ((g_pr.flags[index] != 0) == (value != 0)) return 0;
    g_pr.flags[index] = value;
    Broadcast(PR_MSG_FLAG, index, value);
    return 1;
}

uint32_t PrStoreValue(uint32_t index, uint32_t value) {
    ASSERT_AT(index < PR_VALUE_COUNT, kPrApi, 228);
    uint32_t stored;
    if (StoreValueQuiet(index, value, &stored)) Broadcast(PR_MSG_VALUE, index, stored);
    // The result is the value now held, after limiting, not a sign that something changed.
    return g_pr.values[index];
}

void PrStoreValueCode(uint32_t index, uint32_t code) {
    ASSERT_AT(index < PR_VALUE_COUNT, kPrApi, 235);
    // Rows with a list translate the code first; for the others the code is the value itself.
    PrStoreValue(index, kPrValueDefs[index].list ? PrCodeToValue(index, code) : code);
}

uint32_t PrGetValueCode(uint32_t index) {
    ASSERT_AT(index < PR_VALUE_COUNT, kPrApi, 240);
    const PrValueDef& def = kPrValueDefs[index];
    if (def.list) {
        const uint32_t at = CodeMapLowerBound(def.id);
        if (at < g_pr.codeMap.count && g_pr.codeMap.data[at].value == def.id) return g_pr.codeMap.data[at].code;
    }
    // With no entry in the map, the code equals the value.
    return g_pr.values[index];
}

uint32_t PrStoreChoicePosition(uint32_t index, uint32_t position) {
    ASSERT_AT(index < PR_CHOICE_COUNT, kPrApi, 250);
    // A position from outside the program (the profile) may lie beyond the
    // list: it is refused, and the choice keeps what it has.
    if (position >= kPrChoiceDefs[index].count) {
        LogMsg(LOG_LEVEL_ERROR, u"Pref: Choice %s position %u is past its list of %u entries; refused",
               kPrChoiceDefs[index].name, position, kPrChoiceDefs[index].count);
        return 0;
    }
    if (g_pr.choices[index] == position) return 0;
    g_pr.choices[index] = position;
    Broadcast(PR_MSG_CHOICE, index, position);
    return 1;
}

uint32_t PrStoreString(uint32_t index, const char16_t* text) {
    ASSERT_AT(index < PR_STRING_COUNT && text, kPrApi, 262);
    const PrStringDef& def = kPrStringDefs[index];
    char16_t filtered[PR_STRING_UNITS];
    // The filter works on a copy, so the caller's text stays untouched and the comparison sees the
    // text as it would be kept.
    StrCopy(filtered, text, PR_STRING_UNITS);
    if (def.filter) def.filter(filtered);
    // Without the case-sensitive bit a change of case alone is no change: "Anna" over a stored
    // "anna" leaves "anna". Strings have no change message, so the result is the caller's only
    // sign of a change.
    const int same = def.flags & PR_STRING_CASE_SENSITIVE
                         ? StrCompareN(filtered, g_pr.strings[index], PR_STRING_UNITS)
                         : StrCompareNI(filtered, g_pr.strings[index], PR_STRING_UNITS);
    if (same == 0) return 0;
    StrCopy(g_pr.strings[index], filtered, PR_STRING_UNITS);
    return 1;
}

void PrDefaultWindow(uint32_t index, PrWindowRecord* record) {
    std::memset(record, 0, sizeof *record);
    // 3 is open plus placed, 2 is placed alone; the four numbers stay 0.
    record->flags = kPrWindowDefs[index].flags & PR_WINDOW_DEF_OPEN ? 3 : 2;
}

uint32_t PrStoreWindow(uint32_t index, const PrWindowRecord* record) {
    ASSERT_AT(index < PR_WINDOW_COUNT && record, kPrApi, 282);
    // Equality is judged on rounded numbers, so moving from 10.2 to 10.4 neither replaces the
    // record nor sends a message.
    if (PrWindowRecordEqual(record, &g_pr.windows[index])) return 0;
    g_pr.windows[index] = *record;
    BroadcastWindow(index);
    return 1;
}

void PrApplyKeyBindings(const uint32_t* table) {
    // The table may be the store's own array, which must not be copied onto itself; the frame
    // system still receives it.
    if (table != g_pr.keys) std::memcpy(g_pr.keys, table, sizeof g_pr.keys);
    FrameSetKeyTable(PR_KEY_COUNT, g_pr.keys);
}

// ---------------------------------------------------------------- delayed save

uint32_t PrIsReplaying() { return HaveEventContext() && EvtIsPlayback() ? 1 : 0; }

// Schedules the group's save. The delay runs from the first unsaved change, so a stream of changes
// cannot push the save back for ever. A window change at 0 ms asks for 30000; a flag change at
// 1000 ms has 3000 - 1000 = 2000 left, which is less, so the timer is set to 2 seconds.
void PrMarkDirty(uint32_t group, uint32_t delayIndex) {
    ASSERT_AT(group < PR_GROUP_COUNT && delayIndex < 2, kPrApi, 300);
    // Changes made while recorded events play back are never saved.
    if (PrIsReplaying()) return;
    PrGroupSave& s = g_pr.save[group];
    const uint32_t now = TimeGetMs();
    if (!s.dirty) s.firstChange = now;
    // Unsigned subtraction stays right when the millisecond clock wraps: 0x10 - 0xFFFFFFF0 is 32.
    const uint32_t since = now - s.firstChange;
    const uint32_t delay = kDelays[delayIndex];
    const uint32_t left = since < delay ? delay - since : 0;
    // The wait only ever shrinks, so a slow window change cannot delay a save already due sooner.
    if (left < s.remaining) s.remaining = left;
    s.dirty = 1;
    // Without an event context (the start-up thread) no timer can run; the
    // group then waits for the quit handler's save or the next change.
    if (!HaveEventContext()) return;
    // The old timer is removed first, leaving one per group; the event timer takes seconds.
    EvtRemoveTimer(PrSaveTimer, group);
    EvtAddTimer(PrSaveTimer, group, (float)s.remaining * 0.001f);
}

void PrSaveDone(uint32_t group) {
    ASSERT_AT(group < PR_GROUP_COUNT, kPrApi, 318);
    // The pending timer has no work left once the group is saved.
    if (HaveEventContext()) EvtRemoveTimer(PrSaveTimer, group);
    ClearGroupSave(group);
}

void PrResetSaveState() {
    for (uint32_t g = 0; g < PR_GROUP_COUNT; ++g) {
        if (HaveEventContext()) EvtRemoveTimer(PrSaveTimer, g);
        // Unlike ClearGroupSave, this also zeroes the time of the last save.
        g_pr.save[g] = {0, 0, kNoSave, 0};
    }
}

// ---------------------------------------------------------------- getters and setters

uint32_t PrIsLoaded() { return g_pr.loaded; }

uint32_t PrGetFlag(uint32_t index) {
    CheckLoaded();
    ASSERT_AT(index < PR_FLAG_COUNT, kPrApi, 330);
    // Test the result against 0: the store keeps the nonzero number it was given, which need not
    // be 1.
    return g_pr.flags[index];
}

void PrSetFlag(uint32_t index, uint32_t value) {
    CheckLoaded();
    ASSERT_AT(index < PR_FLAG_COUNT, kPrApi, 336);
    // Only a real change starts the save delay.
    if (PrStoreFlag(index, value)) PrMarkDirty(kPrFlagDefs[index].group, 0);
}

uint32_t PrGetValue(uint32_t index) {
    CheckLoaded();
    ASSERT_AT(index < PR_VALUE_COUNT, kPrApi, 342);
    return g_pr.values[index];
}

void PrSetValue(uint32_t index, uint32_t value) {
    CheckLoaded();
    ASSERT_AT(index < PR_VALUE_COUNT, kPrApi, 348);
    const PrValueDef& def = kPrValueDefs[index];
    // For entries marked as checked, an out-of-range value is an error in the calling code: it is
    // logged and then fails an assertion. Other entries are limited without notice.
    if (def.flags & PR_VALUE_CHECKED) {
        const uint32_t limited = def.limit ? def.limit(index, value) : value;
        if (limited != value) {
            LogMsg(LOG_LEVEL_ERROR, u"Pref: Client value out of range (pref: %u, value: %u, clamped: %u)", index, value,
                   limited);
            EdAssertFail("preference value out of range", kPrApi, 289);
        }
    }
    uint32_t stored;
    StoreValueQuiet(index, value, &stored);
    // Runs even when the value is unchanged, unlike the flag and choice setters, and so does the
    // broadcast. Listeners receive the limited value, not the one passed in.
    PrMarkDirty(def.group, 0);
    Broadcast(PR_MSG_VALUE, index, stored);
}

int32_t PrGetChoice(uint32_t index) {
    CheckLoaded();
    ASSERT_AT(index < PR_CHOICE_COUNT, kPrApi, 366);
    // The store holds a position, which must lie inside the list; PrStoreChoicePosition keeps it
    // there by refusing others.
    return kPrChoiceDefs[index].values[g_pr.choices[index]];
}

void PrSetChoice(uint32_t index, int32_t value) {
    CheckLoaded();
    ASSERT_AT(index < PR_CHOICE_COUNT, kPrApi, 372);
    if (PrStoreChoicePosition(index, ChoicePosition(index, value))) PrMarkDirty(kPrChoiceDefs[index].group, 0);
}

const char16_t* PrGetString(uint32_t index) {
    CheckLoaded();
    ASSERT_AT(index < PR_STRING_COUNT, kPrApi, 378);
    // This points into the store, so a later PrSetString changes the text behind the pointer. Copy
    // it to keep it.
    return g_pr.strings[index];
}

void PrSetString(uint32_t index, const char16_t* text) {
    CheckLoaded();
    ASSERT_AT(index < PR_STRING_COUNT && text, kPrApi, 384);
    if (PrStoreString(index, text)) PrMarkDirty(kPrStringDefs[index].group, 0);
}

void PrGetWindow(uint32_t index, PrWindowRecord* record) {
    CheckLoaded();
    ASSERT_AT(index < PR_WINDOW_COUNT && record, kPrApi, 390);
    *record = g_pr.windows[index];
}

void PrSetWindow(uint32_t index, const PrWindowRecord* record) {
    CheckLoaded();
    ASSERT_AT(index < PR_WINDOW_COUNT && record, kPrApi, 396);
    // Delay index 1 gives window records the 30-second wait.
    if (PrStoreWindow(index, record)) PrMarkDirty(kPrWindowDefs[index].group, 1);
}

uint32_t PrGetWindowVisible(uint32_t index) {
    CheckLoaded();
    ASSERT_AT(index < PR_WINDOW_COUNT, kPrApi, 402);
    return g_pr.windows[index].flags & PR_WINDOW_OPEN;
}

void PrSetWindowVisible(uint32_t index, uint32_t open) {
    CheckLoaded();
    ASSERT_AT(index < PR_WINDOW_COUNT, kPrApi, 408);
    PrWindowRecord& r = g_pr.windows[index];
    // Both sides are reduced to the open bit, so any nonzero open means open, and the toggle below
    // runs only when the state really differs.
    if ((r.flags & PR_WINDOW_OPEN) == (open ? PR_WINDOW_OPEN : 0u)) return;
    r.flags ^= PR_WINDOW_OPEN;
    PrMarkDirty(kPrWindowDefs[index].group, 1);
    BroadcastWindow(index);
}

uint32_t PrIsWindowDefault(uint32_t index) {
    CheckLoaded();
    ASSERT_AT(index < PR_WINDOW_COUNT, kPrApi, 418);
    PrWindowRecord def;
    PrDefaultWindow(index, &def);
    return PrWindowRecordEqual(&def, &g_pr.windows[index]);
}

void PrResetWindow(uint32_t index) {
    CheckLoaded();
    ASSERT_AT(index < PR_WINDOW_COUNT, kPrApi, 426);
    PrWindowRecord def;
    PrDefaultWindow(index, &def);
    // Going through the setter makes a reset save and announce itself like any other change, and
    // does nothing when the window already has its default.
    PrSetWindow(index, &def);
}

uint32_t PrWindowRecordEqual(const PrWindowRecord* a, const PrWindowRecord* b) {
    if (a->flags != b->flags) return 0;
    // Differences that vanish in rounding do not count, which spares a save and a message for
    // them.
    for (int i = 0; i < 4; ++i)
        if (MathRoundToInt(a->number[i]) != MathRoundToInt(b->number[i])) return 0;
    return 1;
}

void PrWindowToPlacement(const PrWindowRecord* record, PrFramePlacement* placement) {
    const uint32_t f = record->flags;
    // The two layouts order the anchor bits differently: record bits 0x02, 0x04, 0x08, 0x10, 0x20
    // become 0x01, 0x02, 0x10, 0x08, 0x04. A record with 0x0F gives 0x13; its open bit has no
    // counterpart and is lost.
    placement->flags = (f & 0x02 ? 0x01u : 0) | (f & 0x04 ? 0x02u : 0) | (f & 0x08 ? 0x10u : 0) |
                       (f & 0x10 ? 0x08u : 0) | (f & 0x20 ? 0x04u : 0);
    placement->number[0] = record->number[0];
    // Numbers 1 and 3 trade places; 0 and 2 keep theirs. PrWindowFromPlacement swaps them back, so
    // the two functions must change together.
    placement->number[1] = record->number[3];
    placement->number[2] = record->number[2];
    placement->number[3] = record->number[1];
}

// Builds the new record without storing it; the caller passes it to PrSetWindow to make it take
// effect.
void PrWindowFromPlacement(uint32_t index, const PrFramePlacement* placement, PrWindowRecord* record) {
    CheckLoaded();
    ASSERT_AT(index < PR_WINDOW_COUNT && placement && record, kPrApi, 450);
    *record = g_pr.windows[index];
    const uint32_t p = placement->flags;
    // Clears the five bits a placement can express and keeps the rest of the stored flags.
    // Placement 0x13 gives 0x0E, and a window that was open ends with 0x0F.
    uint32_t f = record->flags & ~0x3Eu;
    f |= (p & 0x01 ? 0x02u : 0) | (p & 0x02 ? 0x04u : 0) | (p & 0x04 ? 0x20u : 0) | (p & 0x08 ? 0x10u : 0) |
         (p & 0x10 ? 0x08u : 0);
    record->flags = f;
    record->number[0] = placement->number[0];
    record->number[3] = placement->number[1];
    record->number[2] = placement->number[2];
    record->number[1] = placement->number[3];
}

const uint32_t* PrGetKeyBindings() {
    CheckLoaded();
    return g_pr.keys;
}

void PrSetKeyBindings(uint32_t count, const uint32_t* table) {
    CheckLoaded();
    ASSERT_AT(count == PR_KEY_COUNT && table, kPrApi, 472);
    // An identical table causes no save and no update of the frame system.
    if (std::memcmp(table, g_pr.keys, sizeof g_pr.keys) == 0) return;
    std::memcpy(g_pr.keys, table, sizeof g_pr.keys);
    PrMarkDirty(PR_GROUP_ACCOUNT, 0);
    FrameSetKeyTable(PR_KEY_COUNT, g_pr.keys);
}

uint32_t PrGetChatFilterMode() {
    const int32_t territory = ShellNet().getTerritory();
    // These territories override the user's flags.
    if (territory == 5 || territory == 6) return 3;
    // Flag 2 wins when both flags are set; with neither set the mode is 1.
    if (PrGetFlag(2)) return 2;
    if (!PrGetFlag(3)) return 1;
    return 0;
}

void PrSetChatFilterMode(uint32_t mode) {
    ASSERT_AT(mode <= 2, kPrApi, 490);
    // Mode 2 sets flag 2 alone, mode 0 sets flag 3 alone and mode 1 clears both, matching the
    // order of tests in PrGetChatFilterMode.
    PrSetFlag(2, mode == 2);
    PrSetFlag(3, mode == 0);
}

// ---------------------------------------------------------------- graphics defaults

void PrGetGraphicsDefaults(uint32_t fromDevice, uint32_t out[6]) {
    // The adapter query fills only caps and memory, so a and b keep 1 on that path. When a device
    // is asked for but does not exist, all four are 0 and the result is {0, 0, 0, 1, 1, 2}.
    uint32_t caps = 0, memory = 0, a = 1, b = 1;
    if (fromDevice) {
        // Before the user interface creates the device nothing is known of it.
        const bool device = GrDeviceIsCreated();
        caps = device ? GrDeviceGetActiveProp(nullptr, 19) : 0;
        memory = device ? GrDeviceGetActiveProp(nullptr, 25) : 0;
        a = device ? GrDeviceGetActiveProp(nullptr, 20) : 0;
        b = device ? GrDeviceGetActiveProp(nullptr, 21) : 0;
    } else {
        GrAdapterGetInfo(0, 0, 0, nullptr, &caps, &memory);
    }
    PrGraphicsDefaultsFor(caps, memory, a, b, out);
}

void PrGraphicsDefaultsFor(uint32_t caps, uint32_t memory, uint32_t a, uint32_t b, uint32_t out[6]) {
    // Adding half a megabyte before the shift rounds to the nearest: 33,500,000 bytes give 32. The
    // 64-bit sum cannot overflow for sizes near 4 GB.
    const uint64_t m = ((uint64_t)memory + 0x80000) >> 20;  // megabytes, rounded
    const bool c100 = caps & 0x100, c8000 = caps & 0x8000, c800000 = caps & 0x800000;
    // As an example, caps 0x808100 with 64 MB and a = b = 1 gives out = {0, 1, 2, 2, 3, 0}; out[0]
    // stays 0 because it needs a of at least 2.
    out[2] = !(c100 && m >= 32) ? 0 : b < 1 ? 1 : b < 2 ? 2 : 3;
    out[4] = !(m >= 16 && c100 && (a || b)) ? 1 : (m > 32 && c8000) ? 3 : 2;
    out[3] = m > 32 && b >= 1 ? 2 : 1;
    out[1] = c8000 && m >= 64 && c800000 && a >= 1 ? 1 : 0;
    out[0] = c8000 && c800000 && a >= 2 ? 1 : 0;
    out[5] = m <= 8 ? 2 : m <= 16 ? 1 : 0;
}

// ---------------------------------------------------------------- defaults

void PrApplyWindowDefaults() {
    // Covers windows of all groups. Only records that differ from their default are replaced and
    // announced.
    for (uint32_t i = 0; i < PR_WINDOW_COUNT; ++i) {
        PrWindowRecord def;
        PrDefaultWindow(i, &def);
        PrStoreWindow(i, &def);
    }
}

void PrApplyAccountDefaults() {
    PrStoreString(PR_STRING_SLOT_ORDER, u"");
    // The entries set here belong to account settings that a blob may later overwrite; as no save
    // is scheduled, the defaults alone never reach the server.
    for (uint32_t i = 0; i <= 10; ++i) SetFlagAs(i, 0);
    SetFlagAs(18, 1), SetFlagAs(21, 1), SetFlagAs(22, 0);
    SetFlagAs(23, 1), SetFlagAs(24, 1);
    for (uint32_t i = 36; i <= 43; ++i) SetFlagAs(i, 0);
    SetFlagAs(47, 1), SetFlagAs(50, 1), SetFlagAs(51, 0);
    SetFlagAs(52, 0), SetFlagAs(53, 0);
    for (uint32_t i : {57u, 58u, 59u}) SetFlagAs(i, 1);
    SetFlagAs(60, 0);
    for (uint32_t i : {61u, 62u, 63u, 64u}) SetFlagAs(i, 1);
    SetFlagAs(79, 1);
    SetFlagAs(66, 0);
    SetFlagAs(70, 1);
    for (uint32_t i = 85; i <= 91; ++i) SetFlagAs(i, 0);
    for (uint32_t i : {0u, 16u, 17u, 18u}) {
        const PrValueCodePair* pairs;
        uint32_t count;
        PrValueList(i, &pairs, &count);
        // The first pair of a list is its default, so the order of a list matters: the built-in
        // list for row 0 starts with {1, 1}, which makes 1 the default.
        SetValueAs(i, pairs[0].value);
    }
    SetValueAs(40, 0);
    // Also hands the default keys to the frame system, so they work at once.
    PrApplyKeyBindings(ConstKeyGetDefaultMap());
}

void PrApplyCharacterDefaults() {
    for (uint32_t i = 11; i <= 16; ++i) SetFlagAs(i, 1);
    SetFlagAs(48, 1);
    SetFlagAs(49, 0);
}

void PrApplyLocalDefaults() {
    const uint32_t language = (uint32_t)OsGetUserLanguage();
    SetValueAs(PR_VALUE_LANGUAGE, language);
    SetValueAs(PR_VALUE_LANGUAGE_AUDIO, language);
    SetFlagAs(19, 1);
    uint32_t g[6];
    // 0 asks for suggestions from the adapter, which needs no graphics device. g[0] is not applied
    // here.
    PrGetGraphicsDefaults(0, g);
    // The suggestions are values, not positions, so they go through the list lookup; one missing
    // from the list would select its first entry.
    SetChoiceAs(PR_CHOICE_REFLECTIONS, (int32_t)g[2]);
    SetChoiceAs(PR_CHOICE_TERRAIN_QUALITY, (int32_t)g[4]);
    SetChoiceAs(PR_CHOICE_SHADOW_QUALITY, (int32_t)g[3]);
    SetFlagAs(PR_FLAG_POST_PROCESS, g[1]);
    SetValueAs(PR_VALUE_TEXTURE_LOD, g[5]);
    SetValueAs(8, 0);  // FullscreenGamma
    SetFlagAs(65, 1);
    SetFlagAs(84, 0);
    SetChoiceAs(1, 0);  // MultiSample
    SetChoiceAs(3, 3);  // ShaderQuality
    SetValueAs(23, 0);  // TexFilterMode
    // Set by position: the default is whatever the list names first.
    PrStoreChoicePosition(PR_CHOICE_UI_SCALE, 0);
    SetChoiceAs(7, 0);  // FpsLimit
    SetFlagAs(83, 0);
    SetValueAs(38, 0);  // ScreenBorderless
    SetValueAs(13, 0);  // Refresh
    SetValueAs(14, 1024), SetValueAs(15, 768);
    SetValueAs(30, 0), SetValueAs(31, 0);
    SetValueAs(32, 1024), SetValueAs(33, 768);
    SetValueAs(PR_VALUE_VOL_MASTER, 100);
    for (uint32_t i : {PR_VALUE_VOL_BACKGROUND, PR_VALUE_VOL_EFFECT, PR_VALUE_VOL_MUSIC, PR_VALUE_VOL_DIALOG,
                       PR_VALUE_VOL_UI})
        SetValueAs(i, 75);
    SetValueAs(36, 75);   // CameraFov
    SetValueAs(37, 100);  // CameraRotationSpeed
    SetValueAs(7, 50);    // FloaterScale
    SetValueAs(9, 1);     // InventoryBag
    SetValueAs(2, 0);     // ChatTab
    SetValueAs(1, 0);     // ChatState
    SetValueAs(3, 18), SetValueAs(5, 18);
    SetValueAs(4, 7), SetValueAs(6, 7);
    SetValueAs(PR_VALUE_SOUND_QUALITY, 2);
    for (uint32_t i : {54u, 55u, 56u, 78u}) SetFlagAs(i, 0);
    for (uint32_t i : {67u, 68u, 71u, 72u}) SetFlagAs(i, 1);
    SetFlagAs(82, 0);
    SetFlagAs(45, 1);
    SetValueAs(34, 0), SetValueAs(35, 0);
    for (uint32_t i = 73; i <= 77; ++i) SetFlagAs(i, 1);
}

// ---------------------------------------------------------------- reset

void PrDiscardAndReset() {
    CheckLoaded();
    // What the account and character groups hold unsaved is written before
    // the reset, not dropped: a change made moments before a login or a
    // character switch still reaches the server.
    for (uint32_t group : {PR_GROUP_ACCOUNT, PR_GROUP_CHARACTER}) {
        // The timer goes first, so it cannot fire later for a group already dealt with here.
        if (HaveEventContext()) EvtRemoveTimer(PrSaveTimer, group);
        // During playback unsaved changes are dropped rather than written.
        if (g_pr.save[group].dirty && !PrIsReplaying()) WriteGroup(group);
        ClearGroupSave(group);
    }
    // This must follow the writes above, which serialise the store as it is now. The defaults mark
    // nothing dirty, so they do not overwrite what was just sent; the other local settings stay as
    // they are.
    PrApplyWindowDefaults();
    PrApplyAccountDefaults();
    PrApplyCharacterDefaults();
}

void PrResetForTest() {
    // Timers and save state go first, so no pending save can write out the emptied store.
    PrResetSaveState();
    // From here on the public getters and setters assert until the store is loaded again.
    g_pr.loaded = 0;
    std::memset(g_pr.flags, 0, sizeof g_pr.flags);
    std::memset(g_pr.values, 0, sizeof g_pr.values);
    std::memset(g_pr.choices, 0, sizeof g_pr.choices);
    std::memset(g_pr.strings, 0, sizeof g_pr.strings);
    std::memset(g_pr.windows, 0, sizeof g_pr.windows);
    std::memset(g_pr.keys, 0, sizeof g_pr.keys);
    ArrayTruncate(&g_pr.codeMap, 0);
    s_valueListSource = PrValueListProvider;
}
