// Preference blobs: the account and character groups as the servers keep
// them, the writer, the reader, and the upgrades of blobs that older clients
// wrote. Blobs come from the network: the reader checks every length against
// the end of the blob and stops at the first record that does not fit.
#include <cstring>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/BitIo.h"
#include "Base/rtl/BufferFilter.h"
#include "Base/rtl/RtlMath.h"
#include "Base/rtl/Str.h"
#include "Client/Const/Const.h"
#include "Client/State/CharCliRequest.h"
#include "Shell/CharCliTextBinding.h"
#include "Shell/NetHooks.h"
#include "Shell/PrInternal.h"

namespace {

// Turns the account and character parts of g_pr into byte streams and back. A blob is a 16-bit
// version followed by tagged records, each with a 16-bit payload length. The writers append
// records to one growing array; the readers move a shared Cursor over them and hand each row to
// the store operations. PrApplyBlob first lifts an older blob to the current version, one step
// function per version, and only then dispatches on the tags. Writer and reader must agree on
// layout, ids and row order, so a changed layout needs a new version and a new step.
const char kPrData[] = "PrData";
// Indexed by kind: 8 for the account, 5 for the character. Raising a number also needs a further
// entry at the end of the matching step table, because the upgrade chain runs up to this version.
constexpr uint16_t kVersion[2] = {8, 5};
constexpr uint32_t kUploadLimit = 2048;

// ---------------------------------------------------------------- byte helpers

void Put8(Array<uint8_t>* out, uint32_t v) { ArrayAdd(out, (uint8_t)v); }
// Low byte first whatever the machine's own byte order, to match Get16: 0x0102 is stored as 02 01.
void Put16(Array<uint8_t>* out, uint32_t v) {
    ArrayAdd(out, (uint8_t)v);
    ArrayAdd(out, (uint8_t)(v >> 8));
}
void PutBytes(Array<uint8_t>* out, const uint8_t* p, uint32_t n) {
    // An empty copy leaves early because memcpy needs valid pointers even for zero bytes.
    if (!n) return;
    std::memcpy(ArrayAppend(out, n), p, n);
}
uint32_t Get16(const uint8_t* p) { return p[0] | (uint32_t)p[1] << 8; }

// A bounded reading position.
struct Cursor {
    const uint8_t* p;
    const uint8_t* end;
    // Relies on p never passing end; the subtraction is unsigned, so a position beyond the end
    // would look like a huge remainder. Callers therefore test before they advance.
    bool Has(uint32_t n) const { return (uint32_t)(end - p) >= n; }
    uint32_t Left() const { return (uint32_t)(end - p); }
};

bool TestBit(const uint8_t* bits, uint32_t i) { return bits[i >> 3] & (1u << (i & 7)); }

// Bytes of a bit set holding the ids of a kind: whole 32-bit words up to the
// highest id, none when the kind has no entry.
template <class Def, uint32_t N>
uint32_t BitSetBytes(const Def (&defs)[N], uint32_t kind) {
    // Starts at -1 so that a kind without rows (no bytes) stays distinct from one whose highest id
    // is 0 (4 bytes).
    int32_t highest = -1;
    for (const Def& d : defs)
        if (d.group == kind && (int32_t)d.id > highest) highest = (int32_t)d.id;
    // A highest id of 40 gives 40 / 32 + 1 = 2 words, so 8 bytes.
    return highest < 0 ? 0 : 4 * ((uint32_t)highest / 32 + 1);
}

// Starts a record; returns where its length goes.
uint32_t BeginRecord(Array<uint8_t>* out, char tag) {
    Put8(out, (uint8_t)tag);
    // Kept as an index, not a pointer, because later appends may move the array's storage.
    // EndRecord needs exactly this value.
    const uint32_t at = out->count;
    Put16(out, 0);
    return at;
}
void EndRecord(Array<uint8_t>* out, uint32_t at) {
    // The two length bytes do not count themselves: with `at` 3 and 15 bytes in the array, the
    // payload is 10 bytes long.
    const uint32_t length = out->count - at - 2;
    ASSERT_AT(length <= 0xFFFF, kPrData, 600);
    out->data[at] = (uint8_t)length;
    out->data[at + 1] = (uint8_t)(length >> 8);
}

// ---------------------------------------------------------------- window entries

int32_t Rounded(float x) { return MathRoundToInt(x); }

// One pair {P, Q} of a window entry; returns whether it takes the short form.
bool EncodePair(int32_t first, int32_t second, bool firstAnchor, bool secondAnchor, int32_t* p, uint32_t* q) {
    int32_t qq;
    // The anchored edge becomes P and Q is the distance from it to the other number. First
    // anchored with 10 and 200 gives P 10, Q 190; second anchored with 300 and 20 gives P 20, Q
    // 280; with no anchor, -50 and 150 give P -50 and the sum 100.
    if (firstAnchor) *p = first, qq = second - first;
    else if (secondAnchor) *p = second, qq = first - second;
    else *p = first, qq = first + second;
    uint32_t q16 = (uint16_t)qq;
    // Q travels unsigned, so a result whose 16-bit form has the top bit set, such as -5, is stored
    // as 0.
    if (q16 & 0x8000) q16 = 0;
    *q = q16;
    // Both halves must fit one byte each: P 10 with Q 190 is short, while P 20 with Q 280 takes
    // the four-byte form.
    return q16 < 255 && *p >= -126 && *p <= 126;
}

// Inverse of EncodePair, and the anchor flags must be the ones used for encoding. Without an
// anchor, P -50 and Q 100 give back -50 and 100 + 50 = 150.
void DecodePair(int32_t p, int32_t q, bool firstAnchor, bool secondAnchor, float* first, float* second) {
    if (firstAnchor) *first = (float)p, *second = (float)(q + p);
    else if (secondAnchor) *second = (float)p, *first = (float)(q + p);
    else *first = (float)p, *second = (float)(q - p);
}

void WriteWindowEntry(Array<uint8_t>* out, const PrWindowRecord& r) {
    const uint32_t f = r.flags;
    int32_t hp, vp;
    uint32_t hq, vq;
    // Numbers 0 and 2 form the horizontal pair, 1 and 3 the vertical one. Each pair picks its own
    // short form, so an entry takes 5, 7 or 9 bytes with the flag byte.
    const bool hShort = EncodePair(Rounded(r.number[0]), Rounded(r.number[2]), f & PR_WINDOW_ANCHOR_H_FIRST,
                                   f & PR_WINDOW_ANCHOR_H_SECOND, &hp, &hq);
    const bool vShort = EncodePair(Rounded(r.number[1]), Rounded(r.number[3]), f & PR_WINDOW_ANCHOR_V_FIRST,
                                   f & PR_WINDOW_ANCHOR_V_SECOND, &vp, &vq);
    // Bit 0 stays, bits 2 to 5 move down to 1 to 4, and bit 1 is not written; bits 5 and 6 tell
    // the reader the pair sizes. Flags 0x15 become 0x0B before the size bits are added.
    Put8(out, (f & 1) | ((f >> 2) & 0xF) << 1 | (hShort ? 0x20 : 0) | (vShort ? 0x40 : 0));
    // Horizontal goes before vertical, the order in which ReadWindows takes the pairs.
    if (hShort) Put8(out, (uint8_t)(int8_t)hp), Put8(out, hq);
    else Put16(out, (uint16_t)(int16_t)hp), Put16(out, hq);
    if (vShort) Put8(out, (uint8_t)(int8_t)vp), Put8(out, vq);
    else Put16(out, (uint16_t)(int16_t)vp), Put16(out, vq);
}

// Reads one pair; false when it does not fit.
bool ReadPair(Cursor* c, bool isShort, int32_t* p, int32_t* q) {
    // P is sign-extended and Q is not, in both forms: the short bytes CE 64 read as P -50 and Q
    // 100.
    if (isShort) {
        if (!c->Has(2)) return false;
        *p = (int8_t)c->p[0];
        *q = c->p[1];
        c->p += 2;
    } else {
        if (!c->Has(4)) return false;
        *p = (int16_t)Get16(c->p);
        *q = (int32_t)Get16(c->p + 2);
        c->p += 4;
    }
    return true;
}

// ---------------------------------------------------------------- record writers

void WriteFlags(Array<uint8_t>* out, uint32_t kind) {
    // The payload is the byte count n, n bytes saying which ids are present, then n bytes with
    // their values. The present bits let a reader tell a cleared flag from one the writer did not
    // know.
    const uint32_t n = BitSetBytes(kPrFlagDefs, kind);
    const uint32_t at = BeginRecord(out, 'f');
    Put8(out, n);
    // This pointer is good only until the next append, so both sets are filled before anything
    // else is added.
    uint8_t* present = ArrayAppend(out, 2 * n);
    std::memset(present, 0, 2 * n);
    for (uint32_t i = 0; i < PR_FLAG_COUNT; ++i) {
        const PrFlagDef& d = kPrFlagDefs[i];
        if (d.group != kind) continue;
        present[d.id >> 3] |= (uint8_t)(1u << (d.id & 7));
        // Any non-zero flag word is sent as one set bit, so the exact word does not survive the
        // trip.
        if (g_pr.flags[i]) present[n + (d.id >> 3)] |= (uint8_t)(1u << (d.id & 7));
    }
    EndRecord(out, at);
}

void WriteKeys(Array<uint8_t>* out) {
    const uint32_t* defaults = ConstKeyGetDefaultMap();
    const uint32_t at = BeginRecord(out, 'K');
    // The number of pairs is known only after the loop, so a placeholder is written here and
    // patched through its index afterwards.
    const uint32_t countAt = out->count;
    Put16(out, 0);
    uint32_t count = 0;
    for (uint32_t i = 0; i < PR_KEY_COUNT; ++i) {
        // Only bindings that differ from the default map are sent; with none changed the record
        // still goes out with a count of 0.
        if (g_pr.keys[i] == defaults[i]) continue;
        // Key codes travel in 16 bits, and a larger one would lose its upper half.
        ASSERT_AT(g_pr.keys[i] <= 0xFFFF, kPrData, 657);
        Put16(out, i);
        Put16(out, g_pr.keys[i]);
        ++count;
    }
    out->data[countAt] = (uint8_t)count;
    out->data[countAt + 1] = (uint8_t)(count >> 8);
    EndRecord(out, at);
}

void WriteStrings(Array<uint8_t>* out, uint32_t kind) {
    const uint32_t at = BeginRecord(out, 's');
    for (uint32_t i = 0; i < PR_STRING_COUNT; ++i) {
        // Strings carry no id: the reader matches them by table order within the kind. Adding,
        // removing or reordering rows of a kind therefore changes the format.
        if (kPrStringDefs[i].group != kind) continue;
        // The count byte holds at most 254 characters and the terminator;
        // a longer text is cut there, and the count always matches the units.
        uint32_t length = StrLen(g_pr.strings[i]);
        if (length > 254) length = 254;
        // The count includes the terminator, so "abc" is written as 4 and four 16-bit units, 9
        // bytes in all, and an empty text as 1 and a single zero unit.
        Put8(out, length + 1);
        for (uint32_t u = 0; u < length; ++u) Put16(out, g_pr.strings[i][u]);
        Put16(out, 0);
    }
    EndRecord(out, at);
}

void WriteValues(Array<uint8_t>* out, uint32_t kind) {
    // The payload is n, n bytes of present bits, then a bit stream without ids, in which the order
    // alone says which value a code belongs to.
    const uint32_t n = BitSetBytes(kPrValueDefs, kind);
    const uint32_t at = BeginRecord(out, 'v');
    Put8(out, n);
    const uint32_t bitsAt = out->count;
    std::memset(ArrayAppend(out, n), 0, n);
    // Row index by id, for the increasing-id order of the stream.
    int32_t byId[8 * 256];
    for (uint32_t id = 0; id < 8 * n; ++id) byId[id] = -1;
    for (uint32_t i = 0; i < PR_VALUE_COUNT; ++i) {
        const PrValueDef& d = kPrValueDefs[i];
        if (d.group != kind) continue;
        out->data[bitsAt + (d.id >> 3)] |= (uint8_t)(1u << (d.id & 7));
        byId[d.id] = (int32_t)i;
    }
    BitWriter w;
    BitWriterInit(&w, out);
    // Walks by id rather than by table row, since the reader goes through the present bits in
    // rising order.
    for (uint32_t id = 0; id < 8 * n; ++id) {
        if (byId[id] < 0) continue;
        const uint32_t code = PrGetValueCode((uint32_t)byId[id]);
        // Zero has no highest set bit, so it is counted as one bit wide.
        const uint32_t bits = code ? MathHighBit(code) + 1 : 1;
        // Two bits select a width of 4, 8, 16 or 32. Code 5 needs 3 bits and goes out in 4; code
        // 200 needs 8 bits, which is not below 8, so it takes 16.
        const uint32_t c = bits < 4 ? 0 : bits < 8 ? 1 : bits < 16 ? 2 : 3;
        BitWriterWrite(&w, 2, c);
        BitWriterWrite(&w, 4u << c, code);
    }
    // The last byte may be only partly filled; it has to be in the array before EndRecord measures
    // the length.
    BitWriterFlush(&w);
    EndRecord(out, at);
}

void WriteWindows(Array<uint8_t>* out, uint32_t kind) {
    const uint32_t n = BitSetBytes(kPrWindowDefs, kind);
    const uint32_t at = BeginRecord(out, 'w');
    Put8(out, n);
    const uint32_t bitsAt = out->count;
    std::memset(ArrayAppend(out, n), 0, n);
    int32_t byId[8 * 256];
    for (uint32_t id = 0; id < 8 * n; ++id) byId[id] = -1;
    for (uint32_t i = 0; i < PR_WINDOW_COUNT; ++i) {
        const PrWindowDef& d = kPrWindowDefs[i];
        const uint32_t f = g_pr.windows[i].flags;
        if (d.group != kind || ((f & PR_WINDOW_OPEN) && (f & PR_WINDOW_PLACED))) continue;
        out->data[bitsAt + (d.id >> 3)] |= (uint8_t)(1u << (d.id & 7));
        byId[d.id] = (int32_t)i;
    }
    // Entries follow in rising id order and name no id themselves, so they must match the present
    // bits one for one.
    for (uint32_t id = 0; id < 8 * n; ++id)
        if (byId[id] >= 0) WriteWindowEntry(out, g_pr.windows[byId[id]]);
    EndRecord(out, at);
}

// ---------------------------------------------------------------- record readers
// Each parses its payload from its own structure, starting after the tag and
// length, and returns false when it does not fit.

bool ReadFlags(Cursor* c, uint32_t kind) {
    if (!c->Has(1)) return false;
    const uint32_t n = c->p[0];
    // One check covers the count and both sets. n is at most 255, so the sum cannot overflow.
    if (!c->Has(1 + 2 * n)) return false;
    const uint8_t* present = c->p + 1;
    const uint8_t* values = present + n;
    for (uint32_t id = 0; id < 8 * n; ++id) {
        if (!TestBit(present, id)) continue;
        const int32_t i = PrFindFlagById(id);
        // An id without a row, or one whose row belongs to another group, is passed over, so a
        // character blob cannot change account flags. Ids not marked present keep their stored
        // value.
        if (i >= 0 && kPrFlagDefs[i].group == kind) PrStoreFlag((uint32_t)i, TestBit(values, id) ? 1 : 0);
    }
    c->p += 1 + 2 * n;
    return true;
}

bool ReadKeys(Cursor* c, uint32_t kind, bool wide) {
    // The wide form ('K') has a 16-bit count, index and code; the narrow form ('k') of older blobs
    // uses one byte for each.
    const uint32_t head = wide ? 2 : 1, pair = wide ? 4 : 2;
    if (!c->Has(head)) return false;
    const uint32_t count = wide ? Get16(c->p) : c->p[0];
    c->p += head;
    uint32_t table[PR_KEY_COUNT];
    // Works on a copy that begins with the current bindings. Keys the record does not list stay as
    // they are, and a record that fails halfway changes no binding.
    std::memcpy(table, g_pr.keys, sizeof table);
    for (uint32_t k = 0; k < count; ++k) {
        if (!c->Has(pair)) return false;
        const uint32_t index = wide ? Get16(c->p) : c->p[0];
        const uint32_t code = wide ? Get16(c->p + 2) : c->p[1];
        c->p += pair;
        // The index comes from the blob and would otherwise write past the table.
        if (index >= PR_KEY_COUNT) return false;
        table[index] = code;
    }
    // For another kind the pairs are still parsed, to move the cursor past the record, and then
    // dropped.
    if (kind == PR_GROUP_ACCOUNT) PrApplyKeyBindings(table);
    return true;
}

bool ReadStrings(Cursor* c, uint32_t kind) {
    for (uint32_t i = 0; i < PR_STRING_COUNT; ++i) {
        if (kPrStringDefs[i].group != kind) continue;
        if (!c->Has(1)) return false;
        const uint32_t count = c->p[0];
        if (!c->Has(1 + 2 * count)) return false;
        const uint8_t* units = c->p + 1;
        // Advances by the full count even if the text is cut below, so the next string is found at
        // the right place.
        c->p += 1 + 2 * count;
        // A count of 0 leaves the stored text alone, whereas a count of 1 with a zero unit stores
        // an empty text.
        if (!count) continue;
        char16_t text[PR_STRING_UNITS];
        uint32_t u = 0;
        // Stops one unit short of the buffer to leave room for the terminator, which is added
        // whether or not the blob sent one.
        for (; u < count && u < PR_STRING_UNITS - 1; ++u) text[u] = (char16_t)Get16(units + 2 * u);
        text[u] = 0;
        PrStoreString(i, text);
    }
    return true;
}

bool ReadValues(Cursor* c, uint32_t kind) {
    if (!c->Has(1)) return false;
    const uint32_t n = c->p[0];
    if (!c->Has(1 + n)) return false;
    const uint8_t* present = c->p + 1;
    BitReader r;
    // The bit reader gets all bytes left in the blob, because the stream's length follows only
    // from the codes themselves.
    BitReaderInit(&r, present + n, c->Left() - 1 - n);
    for (uint32_t id = 0; id < 8 * n; ++id) {
        if (!TestBit(present, id)) continue;
        const uint32_t width = 4u << BitReaderRead(&r, 2);
        // The code is read before its id is looked up: an unknown value must still be consumed, or
        // all later codes would be read from the wrong bit.
        const uint32_t code = BitReaderRead(&r, width);
        // Codes already read in this record stay stored; only this one and the rest are given up.
        if (r.error) return false;
        const int32_t i = PrFindValueById(id);
        if (i >= 0 && kPrValueDefs[i].group == kind) PrStoreValueCode((uint32_t)i, code);
    }
    // Continues after the last byte the stream touched, which matches the writer's flush to a
    // whole byte.
    c->p = present + n + BitReaderBytesUsed(&r);
    return true;
}

bool ReadWindows(Cursor* c, uint32_t kind) {
    if (!c->Has(1)) return false;
    const uint32_t n = c->p[0];
    if (!c->Has(1 + n)) return false;
    const uint8_t* present = c->p + 1;
    c->p += 1 + n;
    for (uint32_t id = 0; id < 8 * n; ++id) {
        if (!TestBit(present, id)) continue;
        if (!c->Has(1)) return false;
        const uint32_t fb = *c->p++;
        int32_t hp, hq, vp, vq;
        // Bits 0x20 and 0x40 give the sizes of the two pairs, which must be read even for an
        // unknown id to reach the next entry.
        if (!ReadPair(c, fb & 0x20, &hp, &hq) || !ReadPair(c, fb & 0x40, &vp, &vq)) return false;
        PrWindowRecord r;
        // Undoes the writer's packing: 0x0B gives 1 | 5 << 2 = 0x15. Bit 1 of the flags comes back
        // as 0.
        r.flags = (fb & 1) | ((fb >> 1) & 0xF) << 2;
        DecodePair(hp, hq, r.flags & PR_WINDOW_ANCHOR_H_FIRST, r.flags & PR_WINDOW_ANCHOR_H_SECOND, &r.number[0],
                   &r.number[2]);
        DecodePair(vp, vq, r.flags & PR_WINDOW_ANCHOR_V_FIRST, r.flags & PR_WINDOW_ANCHOR_V_SECOND, &r.number[1],
                   &r.number[3]);
        const int32_t i = PrFindWindowById(id);
        if (i >= 0 && kPrWindowDefs[i].group == kind) PrStoreWindow((uint32_t)i, &r);
    }
    return true;
}

// ---------------------------------------------------------------- upgrades
// Each step reads the records of one version and writes the next; a record
// it does not know fails the step, and with it the blob.

// Copies a {count (8 bits), 2 x count bytes} payload.
bool CopyCounted(Cursor* c, Array<uint8_t>* out) {
    // The first test must come before p[0] is read; the second then covers the count and its pairs
    // or bit sets.
    if (!c->Has(1) || !c->Has(1 + 2u * c->p[0])) return false;
    const uint32_t n = 1 + 2u * c->p[0];
    PutBytes(out, c->p, n);
    c->p += n;
    return true;
}

// Steps over a window record of the old form {n, n bytes of bits, entries},
// copying it; windows 44-72 are closed on the way when `closeMiddle`.
bool CopyOldWindows(Cursor* c, Array<uint8_t>* out, bool closeMiddle) {
    if (!c->Has(1) || !c->Has(1 + (uint32_t)c->p[0])) return false;
    const uint32_t n = c->p[0];
    const uint8_t* present = c->p + 1;
    PutBytes(out, c->p, 1 + n);
    c->p += 1 + n;
    for (uint32_t id = 0; id < 8 * n; ++id) {
        if (!TestBit(present, id)) continue;
        if (!c->Has(1)) return false;
        uint32_t fb = c->p[0];
        // Flag byte plus two pairs: with only 0x20 set, 1 + 2 + 4 = 7 bytes.
        const uint32_t size = 1 + (fb & 0x20 ? 2 : 4) + (fb & 0x40 ? 2 : 4);
        if (!c->Has(size)) return false;
        const int32_t index = PrFindWindowById(id);
        // The range is tested on the table row, not on the id from the blob; an unknown id gives
        // -1 and is copied unchanged.
        if (closeMiddle && index >= 44 && index <= 72) fb &= ~1u;
        Put8(out, fb);
        PutBytes(out, c->p + 1, size - 1);
        c->p += size;
    }
    return true;
}

bool StartStep(uint32_t size, const uint8_t* data, Cursor* c, Array<uint8_t>* out) {
    // Also protects the cursor, which starts after the two version bytes.
    if (size < 2) return false;
    *c = {data + 2, data + size};
    // Writes the version this step produces, so each step moves a blob by exactly one.
    Put16(out, Get16(data) + 1);
    return true;
}

// Account 1 -> 2: the flags word becomes present and value words.
int Account1To2(uint32_t size, const uint8_t* data, void*, Array<uint8_t>* out) {
    Cursor c;
    if (!StartStep(size, data, &c, out)) return 0;
    while (c.Has(1)) {
        const uint8_t tag = *c.p++;
        Put8(out, tag);
        if (tag == 'f') {
            if (!c.Has(2)) return 0;
            const uint32_t w = Get16(c.p);
            c.p += 2;
            Put16(out, 0x0078);
            // Bits 3 to 6 are marked present. Bits 3 to 5 keep their value and bit 6 is inverted:
            // a word of 0x0048 becomes values of 0x0008.
            Put16(out, (w & 0x38) | (~w & 0x40));
        } else if (tag == 'k') {
            if (!CopyCounted(&c, out)) return 0;
        } else {
            return 0;
        }
    }
    return 1;
}

// Account 2 -> 3: the flag words become byte sets of two bytes.
int Account2To3(uint32_t size, const uint8_t* data, void*, Array<uint8_t>* out) {
    Cursor c;
    if (!StartStep(size, data, &c, out)) return 0;
    while (c.Has(1)) {
        const uint8_t tag = *c.p++;
        Put8(out, tag);
        if (tag == 'f') {
            if (!c.Has(4)) return 0;
            // The two words already lie in memory as two present bytes and two value bytes, so a
            // leading count of 2 is all that is added.
            Put8(out, 2);
            PutBytes(out, c.p, 4);
            c.p += 4;
        } else if (tag == 'k') {
            if (!CopyCounted(&c, out)) return 0;
        } else {
            return 0;
        }
    }
    return 1;
}

// Account 3 -> 4: every record gains its length; windows 44-72 close.
int Account3To4(uint32_t size, const uint8_t* data, void*, Array<uint8_t>* out) {
    Cursor c;
    if (!StartStep(size, data, &c, out)) return 0;
    while (c.Has(1)) {
        const uint8_t tag = *c.p++;
        const uint32_t at = BeginRecord(out, (char)tag);
        bool ok;
        if (tag == 'f' || tag == 'k' || tag == 's') ok = CopyCounted(&c, out);
        else if (tag == 'w') ok = CopyOldWindows(&c, out, true);
        else ok = false;
        if (!ok) return 0;
        EndRecord(out, at);
    }
    return 1;
}

// Account 4 -> 5 up to 7 -> 8: the layout stayed; only the version moves.
int AccountBump(uint32_t size, const uint8_t* data, void*, Array<uint8_t>* out) {
    Cursor c;
    if (!StartStep(size, data, &c, out)) return 0;
    PutBytes(out, c.p, c.Left());
    return 1;
}

// Character 2 -> 3: {flags byte, key pairs to the end} becomes records.
int Character2To3(uint32_t size, const uint8_t* data, void*, Array<uint8_t>* out) {
    Cursor c;
    if (!StartStep(size, data, &c, out)) return 0;
    if (!c.Has(1)) return 0;
    const uint32_t f = *c.p++;
    const uint32_t pairs = c.Left() / 2;
    // The pair count goes into a single byte and a pair is two bytes, so an odd remainder or more
    // than 255 pairs cannot be expressed.
    if (c.Left() % 2 || pairs > 255) return 0;
    Put8(out, 'f');
    // Bits 0, 1 and 2 move to 3, 4 and 5: a byte of 5 becomes 0x28.
    Put16(out, (f & 1 ? 0x08 : 0) | (f & 2 ? 0x10 : 0) | (f & 4 ? 0x20 : 0));
    if (pairs) {
        Put8(out, 'k');
        Put8(out, pairs);
        PutBytes(out, c.p, 2 * pairs);
    }
    return 1;
}

// Character 3 -> 4: the flags word is both the present and the value bits.
int Character3To4(uint32_t size, const uint8_t* data, void*, Array<uint8_t>* out) {
    Cursor c;
    if (!StartStep(size, data, &c, out)) return 0;
    while (c.Has(1)) {
        const uint8_t tag = *c.p++;
        Put8(out, tag);
        if (tag == 'f') {
            if (!c.Has(2)) return 0;
            // Only set flags become present, so a cleared one is absent and the reader leaves the
            // stored value alone.
            PutBytes(out, c.p, 2);
            PutBytes(out, c.p, 2);
            c.p += 2;
        } else if (tag == 'k') {
            if (!CopyCounted(&c, out)) return 0;
        } else {
            return 0;
        }
    }
    return 1;
}

// Character 4 -> 5: flags become byte sets in a record with its length (the
// version-5 reader needs it to find the payload); the key pairs and the old
// window list are dropped.
int Character4To5(uint32_t size, const uint8_t* data, void*, Array<uint8_t>* out) {
    Cursor c;
    if (!StartStep(size, data, &c, out)) return 0;
    while (c.Has(1)) {
        const uint8_t tag = *c.p++;
        if (tag == 'f') {
            if (!c.Has(4)) return 0;
            const uint32_t at = BeginRecord(out, 'f');
            Put8(out, 2);
            PutBytes(out, c.p, 4);
            c.p += 4;
            EndRecord(out, at);
        } else if (tag == 'k') {
            if (!c.Has(1) || !c.Has(1 + 2u * c.p[0])) return 0;
            c.p += 1 + 2u * c.p[0];
        } else if (tag == 'w') {
            if (!c.Has(1)) return 0;
            const uint32_t count = *c.p++;
            for (uint32_t e = 0; e < count; ++e) {
                if (!c.Has(2)) return 0;
                const uint32_t fb = c.p[1];
                // An old entry has one byte before its flag byte, hence 2 rather than 1 ahead of
                // the pairs.
                const uint32_t n = 2 + (fb & 0x20 ? 2 : 4) + (fb & 0x40 ? 2 : 4);
                if (!c.Has(n)) return 0;
                c.p += n;
            }
        } else {
            return 0;
        }
    }
    return 1;
}

// The index is the version a step starts from. Versions 4 to 7 share one step, as only the version
// number changes.
const BufferFilterProc kAccountSteps[8] = {nullptr,     Account1To2, Account2To3, Account3To4,
                                           AccountBump, AccountBump, AccountBump, AccountBump};
const BufferFilterProc kCharacterSteps[5] = {nullptr, nullptr, Character2To3, Character3To4, Character4To5};

void ResetWindowQuietly(uint32_t index) {
    PrWindowRecord def;
    PrDefaultWindow(index, &def);
    PrStoreWindow(index, &def);
}

}  // namespace

// ---------------------------------------------------------------- writing

void PrEncodeBlob(uint32_t kind, Array<uint8_t>* out) {
    ASSERT_AT(kind <= 1, kPrData, 560);
    ArrayTruncate(out, 0);
    Put16(out, kVersion[kind]);
    // The reader dispatches on tags and accepts any order of records, but rows inside a record
    // have a fixed order.
    WriteFlags(out, kind);
    if (kind == PR_GROUP_ACCOUNT) WriteKeys(out);
    WriteStrings(out, kind);
    WriteValues(out, kind);
    WriteWindows(out, kind);
}

void PrWriteBlob(uint32_t kind) {
    ASSERT_AT(kind <= 1, kPrData, 570);
    Array<uint8_t> blob(256);
    PrEncodeBlob(kind, &blob);
    if (kind == PR_GROUP_ACCOUNT) {
        // Tested on the encoded size, since strings, codes and window pairs vary in length.
        ASSERT_AT(blob.count <= kUploadLimit, kPrData, 574);
        ShellNet().uploadPrefs(blob.count, blob.data);
    } else {
        // Message 75 of the character client: sent only while the player's
        // character is present.
        CharCliSendPreferenceBlock(blob.count, blob.data);
    }
}

// ---------------------------------------------------------------- reading

void PrApplyBlob(uint32_t kind, uint32_t size, const uint8_t* bytes) {
    ASSERT_AT(kind <= 1, kPrData, 590);
    if (!bytes || size < 2) return;
    const uint32_t received = Get16(bytes);
    const uint32_t expected = kVersion[kind];
    // A blob from a newer client is ignored as a whole, leaving the store untouched.
    if (received > expected) return;
    Array<uint8_t> upgraded(256);
    if (received < expected) {
        const BufferFilterProc* steps = kind == PR_GROUP_ACCOUNT ? kAccountSteps : kCharacterSteps;
        // A chain that does not reach the current version stores nothing, because records are
        // applied only after all steps are done.
        if (BufferFilterChain(size, bytes, received, expected, steps, nullptr, &upgraded) != expected) return;
        ASSERT_AT(upgraded.count >= 2 && Get16(upgraded.data) == expected, kPrData, 600);
        // From here the records come from `upgraded`, which must live until the loop ends;
        // `received` keeps the original version for the resets below.
        bytes = upgraded.data;
        size = upgraded.count;
    }
    Cursor c = {bytes + 2, bytes + size};
    while (c.Has(1)) {
        if (!c.Has(3)) break;
        const uint8_t tag = c.p[0];
        const uint32_t length = Get16(c.p + 1);
        c.p += 3;
        bool ok;
        // Known tags are measured by their own reader. The length serves only to step over an
        // unknown tag.
        switch (tag) {
            case 'f': ok = ReadFlags(&c, kind); break;
            case 'K': ok = ReadKeys(&c, kind, true); break;
            case 'k': ok = ReadKeys(&c, kind, false); break;
            case 's': ok = ReadStrings(&c, kind); break;
            case 'v': ok = ReadValues(&c, kind); break;
            case 'w': ok = ReadWindows(&c, kind); break;
            default:
                ok = c.Has(length);
                if (ok) c.p += length;
        }
        // Records applied before the break stay applied.
        if (!ok) break;
    }
    if (kind != PR_GROUP_ACCOUNT) return;
    // Comes after the records so that the default replaces what an old account blob said about
    // these windows. It also runs when the loop stopped early.
    switch (received) {
        case 4: ResetWindowQuietly(18), ResetWindowQuietly(56); break;
        case 5: ResetWindowQuietly(7); break;
        case 6: ResetWindowQuietly(73); break;
        case 7: ResetWindowQuietly(55); break;
        default: break;
    }
}

void PrApplyAccountBlob(uint32_t size, const uint8_t* bytes) {
    ASSERT_AT(g_pr.loaded, kPrData, 640);
    ASSERT_AT(size || !bytes, kPrData, 641);
    PrApplyBlob(PR_GROUP_ACCOUNT, size, bytes);
    // Hands the bindings over even when the blob was refused or had no key record.
    PrApplyKeyBindings(g_pr.keys);
}

void PrApplyCharacterBlob(uint32_t size, const uint8_t* bytes) {
    ASSERT_AT(g_pr.loaded, kPrData, 648);
    ASSERT_AT(size || !bytes, kPrData, 649);
    // Cleared before the blob is read, and also when there is no blob, so an open state from
    // earlier does not linger. Writing the flag directly bypasses PrStoreWindow and its broadcast.
    g_pr.windows[93].flags &= ~PR_WINDOW_OPEN;
    PrApplyBlob(PR_GROUP_CHARACTER, size, bytes);
}
