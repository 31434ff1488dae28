/*
 * Packs the flat words into a byte record and reads such a record back. Decoding looks at the
 * version first: a current record is read straight from the caller's bytes, an older one is copied
 * and taken through the step table. Both ways end in ReadCurrent, which checks the length and item
 * count before it fills the flat form. The encoder asserts on a bad item count, while the decoder
 * logs bad input and returns 0.
 */
#include "Client/State/MsCliSummary.h"

#include "Base/rtl/Array.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"

#include <bit>
#include <cstring>

namespace {

// The record is little-endian, as the machines this client runs on.
static_assert(std::endian::native == std::endian::little);
// Copying through memcpy allows any address; the item fields, starting at byte 37, are not
// aligned.
uint32_t Get16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
uint32_t Get32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void Put16(uint8_t* p, uint32_t v) {
    const uint16_t w = uint16_t(v);
    std::memcpy(p, &w, 2);
}
void Put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// One step carries a record of version v (the index) to version v + 1 in
// place; it returns 0 when the record cannot be carried forward. The
// layouts of the versions before 6 are not known to this client, so no
// step exists and an older record is refused rather than misread.
using UpgradeStep = int (*)(Array<uint8_t>* record, int* upgraded);
// The empty initializer leaves each entry null, so versions 0 to 5 all end in the refusal below. A
// step belongs at the index of the version it starts from.
constexpr UpgradeStep kUpgradeSteps[MSCLI_SUMMARY_VERSION] = {};

}  // namespace

void MsCliEncodeSummaryData(const uint32_t flat[MSCLI_SUMMARY_WORDS], Array<uint8_t>* out) {
    const uint32_t n = flat[MSCLI_SW_ITEM_COUNT];
    // Checked before the size is worked out, since n also bounds the reads of the item words. Five
    // items take 37 + 25 = 62 bytes.
    ASSERT(n <= MSCLI_SUMMARY_MAX_ITEMS);
    uint8_t* p = ArrayAppend(out, MSCLI_SUMMARY_HEAD + MSCLI_SUMMARY_ITEM * n);
    Put16(p + 0, MSCLI_SUMMARY_VERSION);
    Put16(p + 2, flat[MSCLI_SW_MAP]);
    Put32(p + 4, flat[MSCLI_SW_LOCATION_CODE]);
    Put32(p + 8, flat[MSCLI_SW_APPEARANCE]);
    for (uint32_t i = 0; i < 4; ++i) Put32(p + 12 + 4 * i, flat[MSCLI_SW_LOCATION + i]);
    // Each value is masked before its shift, so one too large cannot spill into its neighbour.
    // Campaign 2, level 20, PvP 1, secondary 3 and flag 0 give 2 + 320 + 512 + 3072 = 0xF42.
    const uint32_t packed = (flat[MSCLI_SW_CAMPAIGN] & 0xF) | (flat[MSCLI_SW_LEVEL] & 0x1F) << 4 |
                            (flat[MSCLI_SW_PVP] & 1) << 9 | (flat[MSCLI_SW_SECONDARY] & 0xF) << 10 |
                            (flat[MSCLI_SW_FLAG] & 1) << 14;
    Put32(p + 28, packed);
    p[32] = uint8_t(n);
    // The unused bytes are written too, so equal flat forms give equal records.
    std::memset(p + 33, 0, 4);
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t* item = p + MSCLI_SUMMARY_HEAD + MSCLI_SUMMARY_ITEM * i;
        Put16(item, flat[MSCLI_SW_ITEM_FIRST + i]);
        Put16(item + 2, flat[MSCLI_SW_ITEM_SECOND + i]);
        item[4] = uint8_t(flat[MSCLI_SW_ITEM_THIRD + i]);
    }
}

namespace {

int ReadCurrent(uint32_t length, const uint8_t* data, uint32_t flat[MSCLI_SUMMARY_WORDS]) {
    if (length < MSCLI_SUMMARY_HEAD) {
        LogMsg(LOG_LEVEL_ERROR, u"Character summary refused: %u bytes, at least %u needed", length, MSCLI_SUMMARY_HEAD);
        return 0;
    }
    const uint32_t n = data[32];
    // The count comes from the record itself, so the length is tested again with it: 3 items need
    // 52 bytes. The limit of five also keeps the writes below inside their word ranges. Bytes
    // after the last item are ignored.
    if (n > MSCLI_SUMMARY_MAX_ITEMS || length < MSCLI_SUMMARY_HEAD + MSCLI_SUMMARY_ITEM * n) {
        LogMsg(LOG_LEVEL_ERROR, u"Character summary refused: %u items in %u bytes", n, length);
        return 0;
    }
    flat[MSCLI_SW_MAP] = Get16(data + 2);
    flat[MSCLI_SW_LOCATION_CODE] = Get32(data + 4);
    flat[MSCLI_SW_APPEARANCE] = Get32(data + 8);
    for (uint32_t i = 0; i < 4; ++i) flat[MSCLI_SW_LOCATION + i] = Get32(data + 12 + 4 * i);
    const uint32_t packed = Get32(data + 28);
    flat[MSCLI_SW_CAMPAIGN] = packed & 0xF;
    // The shift binds tighter than the mask: 0xF42 >> 4 is 0xF4, and its low five bits are 20.
    flat[MSCLI_SW_LEVEL] = packed >> 4 & 0x1F;
    flat[MSCLI_SW_PVP] = packed >> 9 & 1;
    flat[MSCLI_SW_SECONDARY] = packed >> 10 & 0xF;
    flat[MSCLI_SW_FLAG] = packed >> 14 & 1;
    flat[MSCLI_SW_ITEM_COUNT] = n;
    // One call clears all fifteen item words, which relies on the three ranges lying next to each
    // other (7, 12, 17). Items past the count thus read as 0, not as what the caller had there.
    std::memset(flat + MSCLI_SW_ITEM_FIRST, 0, 3 * MSCLI_SUMMARY_MAX_ITEMS * sizeof(uint32_t));
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* item = data + MSCLI_SUMMARY_HEAD + MSCLI_SUMMARY_ITEM * i;
        flat[MSCLI_SW_ITEM_FIRST + i] = Get16(item);
        flat[MSCLI_SW_ITEM_SECOND + i] = Get16(item + 2);
        flat[MSCLI_SW_ITEM_THIRD + i] = item[4];
    }
    return 1;
}

}  // namespace

int MsCliDecodeSummaryData(uint32_t length, const uint8_t* data, uint32_t flat[MSCLI_SUMMARY_WORDS],
                           int* upgraded) {
    if (upgraded) *upgraded = 0;
    // Two bytes are needed to read the version; the full length is checked once the layout is
    // known.
    if (length <= 1 || !data) {
        LogMsg(LOG_LEVEL_ERROR, u"Character summary refused: %u bytes", length);
        return 0;
    }
    const uint32_t version = Get16(data);
    if (version > MSCLI_SUMMARY_VERSION) {
        LogMsg(LOG_LEVEL_ERROR, u"Character summary refused: version %u is newer than %u", version,
               MSCLI_SUMMARY_VERSION);
        return 0;
    }
    if (version == MSCLI_SUMMARY_VERSION) return ReadCurrent(length, data, flat);
    Array<uint8_t> carried(64);
    std::memcpy(ArrayAppend(&carried, length), data, length);
    for (uint32_t v = version; v < MSCLI_SUMMARY_VERSION; ++v) {
        int raised = 0;
        if (!kUpgradeSteps[v] || !kUpgradeSteps[v](&carried, &raised)) {
            LogMsg(LOG_LEVEL_ERROR, u"Character summary refused: version %u cannot be carried forward", version);
            return 0;
        }
        // Can already be raised when a later step refuses the record, so it tells something only
        // together with a result of 1.
        if (raised && upgraded) *upgraded = 1;
    }
    // A step may change the length, so the array's own count is passed, not the caller's.
    return ReadCurrent(carried.count, carried.data, flat);
}
