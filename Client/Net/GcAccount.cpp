// The account cache. Main event context only; no lock.
#include "Client/Net/GcAccount.h"
#include "Client/Net/GcCred.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Assert.h"

#include <cstring>

namespace {

// Holds one process-wide record that setters fill and getters read through C(). Masks are stored
// raw and after GcApplyContentGrant, and each replacement moves a serial. Features are sorted on
// arrival so that lookups can halve the list. Names pass through GcTextCopy into zero-filled
// 20-unit fields, which is what lets whole fields be compared with memcmp. Nothing here locks, so
// calls must stay on one thread.
struct Cache {
    uint64_t rawContent = 0, rawFeature = 0, effContent = 0, effFeature = 0;
    uint32_t accountType = 0;
    uint32_t masksSerial = 0;
    Array<uint32_t> features{64};
    Array<GcCharacterSummary> characters{1};
    char16_t current[20] = {};
    uint32_t pings[10] = {};
};

Cache& C() {
    static Cache* c = new Cache;  // lives as long as the process
    return *c;
}

// The id is the low half of an entry: 0x00050012 has id 18 and value 5.
uint16_t Id(uint32_t entry) { return uint16_t(entry); }

// In-place quicksort on the 16-bit id.
void Sort(uint32_t* a, int lo, int hi) {
    // Recursing into the shorter part and looping on the longer keeps the stack depth logarithmic,
    // even for badly split input.
    while (lo < hi) {
        const uint16_t pivot = Id(a[(lo + hi) / 2]);
        int i = lo, j = hi;
        while (i <= j) {
            while (Id(a[i]) < pivot) ++i;
            while (Id(a[j]) > pivot) --j;
            // Both indices step past every swap, so the scan also ends when all ids are equal.
            if (i <= j) {
                const uint32_t t = a[i];
                a[i++] = a[j];
                a[j--] = t;
            }
        }
        // With lo 0, j 2, i 3 and hi 9, 2 < 6 holds: 0..2 is sorted by the call and 3..9 by the
        // loop.
        if (j - lo < hi - i) {
            Sort(a, lo, j);
            lo = i;
        } else {
            Sort(a, i, hi);
            hi = j;
        }
    }
}

}  // namespace

void GcAccountSetMasks(uint64_t content, uint64_t feature, uint32_t accountType) {
    Cache& c = C();
    c.rawContent = content;
    c.rawFeature = feature;
    c.accountType = accountType;
    ++c.masksSerial;
    // The grant works on copies split into halves, so the raw masks stay as received.
    GcMask64 a{uint32_t(content), uint32_t(content >> 32)}, b{uint32_t(feature), uint32_t(feature >> 32)};
    GcApplyContentGrant(&a, &b, accountType);
    c.effContent = uint64_t(a.high) << 32 | a.low;
    c.effFeature = uint64_t(b.high) << 32 | b.low;
}

uint64_t GcGetContentMask(uint32_t effective) { return effective ? C().effContent : C().rawContent; }
uint64_t GcGetFeatureMask(uint32_t effective) { return effective ? C().effFeature : C().rawFeature; }
uint32_t GcGetAccountType() { return C().accountType; }
uint32_t GcAccountMasksSerial() { return C().masksSerial; }

// A count of 0 empties the list and never reads entries, which may then be null.
void GcAccountSetFeatures(const uint32_t* entries, uint32_t count) {
    Array<uint32_t>& f = C().features;
    ArrayAdjustSizeChunked(&f, count, count);
    if (count) std::memcpy(f.data, entries, count * 4);
    if (count > 1) Sort(f.data, 0, int(count) - 1);
}

// A listed value of 0 looks the same as a missing id. An id above 65535 matches nothing, because
// entries hold 16 bits.
uint32_t GcGetAccountFeature(uint32_t id) {
    const Array<uint32_t>& f = C().features;
    uint32_t lo = 0, hi = f.count;
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        const uint16_t m = Id(f.data[mid]);
        if (m == id) return f.data[mid] >> 16;
        if (m < id) lo = mid + 1;
        else hi = mid;
    }
    return 0;
}

GcCharacterSummary* GcAccountAddCharacter(const char16_t* name) {
    char16_t key[20];
    // Names are cut to 19 units and zero-filled; stray bytes after the terminator would make equal
    // names differ.
    GcTextCopy(key, 20, name);
    Array<GcCharacterSummary>& a = C().characters;
    for (GcCharacterSummary& s : a)
        if (std::memcmp(s.name, key, sizeof key) == 0) return &s;
    GcCharacterSummary* s = ArrayAppend(&a, 1);
    std::memset(s, 0, sizeof *s);
    std::memcpy(s->name, key, sizeof key);
    // The pointer leads into the array, so use it before the list is changed again.
    return s;
}

uint32_t GcAccountCharacterCount() { return C().characters.count; }

int GcGetCharacter(uint32_t index, GcCharacterSummary* out) {
    ASSERT(out != nullptr);
    const Array<GcCharacterSummary>& a = C().characters;
    if (index >= a.count) {
        std::memset(out, 0, sizeof *out);
        return 0;
    }
    *out = a.data[index];
    return 1;
}

void GcFindCharacter(const char16_t* name, GcCharacterSummary* out) {
    ASSERT(out != nullptr);
    // Clearing first gives the no-match result, but it also means name must not point into out.
    std::memset(out, 0, sizeof *out);
    char16_t key[20];
    GcTextCopy(key, 20, name ? name : C().current);
    for (const GcCharacterSummary& s : C().characters)
        if (std::memcmp(s.name, key, sizeof key) == 0) {
            *out = s;
            return;
        }
}

void GcAccountSetCurrentCharacter(const char16_t* name) { GcTextCopy(C().current, 20, name); }
const char16_t* GcAccountCurrentCharacter() { return C().current; }
void GcAccountFreeCharacters() { ArrayDestroy(&C().characters); }

void GcAccountAddPing(uint32_t ms) {
    if (ms > 5000) return;
    uint32_t* p = C().pings;
    // The regions overlap, hence memmove; the tenth and oldest value drops out.
    std::memmove(p + 1, p, 9 * 4);
    p[0] = ms;
}

void GcAccountClearPings() { std::memset(C().pings, 0, sizeof C().pings); }

// The sum stops at the first zero slot: 40, 60, 0 gives latest 40 and average 50. Either pointer
// may be null.
uint32_t GcGetPingStats(uint32_t* latest, uint32_t* average) {
    const uint32_t* p = C().pings;
    uint64_t sum = 0;
    uint32_t n = 0;
    while (n < 10 && p[n]) sum += p[n++];
    const uint32_t avg = n ? uint32_t(sum / n) : 0;
    if (latest) *latest = p[0];
    if (average) *average = avg;
    return avg;
}

void GcAccountResetForTest() {
    Cache& c = C();
    c.rawContent = c.rawFeature = c.effContent = c.effFeature = 0;
    c.accountType = 0;
    ArrayDestroy(&c.features);
    ArrayDestroy(&c.characters);
    std::memset(c.current, 0, sizeof c.current);
    GcAccountClearPings();
}
