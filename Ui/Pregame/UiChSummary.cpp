/*
 * Fills, compares and packs one decoded character summary. Decoding goes from record bytes through
 * a flat array of words into the fields, and encoding takes the same path back, so both sides must
 * use the same MSCLI_SW_ index for a field. Updating takes live values, compares them with the
 * stored ones and writes them when something differs. Items are triples in the summary but three
 * parallel columns in the flat words and in the update's arguments; two helpers bridge the two
 * shapes.
 */
#include "Ui/Pregame/UiChSummary.h"

#include "Base/rtl/Assert.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/MsCliSummary.h"
#include "Client/State/PlaceholderCharSvc.h"

#include <cstring>

namespace {

// Campaign, items, level, pvp, secondary and flag keep the values they had; just the appearance
// and the location are written.
void SetAppearanceOnly(CUiChSummary* s, uint32_t appearance) {
    s->appearance = appearance;
    s->mapId = 0;
    s->locationCode = UI_CH_SUMMARY_NEW_LOCATION;
    std::memset(s->location, 0, sizeof s->location);
}

void SetItems(CUiChSummary* s, uint32_t n, const uint32_t* first, const uint32_t* second, const uint32_t* third) {
    // Storage grows only when n exceeds the capacity. Going from four items to two changes the
    // count alone.
    if (n > s->items.capacity) ArrayAdjustSizeChunked(&s->items, n, n);
    s->items.count = n;
    UiChSummaryItem* it = s->items.data;
    for (uint32_t i = 0; i < n; ++i) it[i] = {first[i], second[i], third[i]};
}

bool ItemsEqual(const CUiChSummary* s, uint32_t n, const uint32_t* first, const uint32_t* second,
                const uint32_t* third) {
    // Items match by position: the same triples in another order count as a difference.
    if (s->items.count != n) return false;
    for (uint32_t i = 0; i < n; ++i) {
        const UiChSummaryItem& it = s->items[i];
        if (it.first != first[i] || it.second != second[i] || it.third != third[i]) return false;
    }
    return true;
}

// A map id past the mission table is no map and never reaches the table.
bool MayStoreLocation(uint32_t mapId) {
    if (mapId >= MISSION_MAP_COUNT) return true;
    return !(ConstMissionGet(mapId)->flags & MISSION_FLAG_NO_STORED_LOCATION);
}

}  // namespace

// Level, pvp and secondary stay as they are, like the items.
void UiChSummaryReset(CUiChSummary* s, uint32_t mapId) {
    s->appearance = 0;
    s->campaign = 1;
    std::memset(s->location, 0, sizeof s->location);
    s->mapId = mapId;
    s->locationCode = UI_CH_SUMMARY_NEW_LOCATION;
    s->flag = 0;
}

int UiChSummaryDecode(CUiChSummary* s, uint32_t length, const uint8_t* data, int* upgraded) {
    if (upgraded) *upgraded = 0;
    if (length == 8) {
        // Lowest byte first: 78 56 34 12 gives 0x12345678. The last four of the eight bytes are
        // not read.
        SetAppearanceOnly(s, uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 |
                                 uint32_t(data[3]) << 24);
        return 1;
    }
    if (length == 1 && data[0] == 0) {
        SetAppearanceOnly(s, 0);
        return 1;
    }
    // The record is decoded into this local array first, so no field of s changes before the
    // outcome is known.
    uint32_t flat[MSCLI_SUMMARY_WORDS];
    if (!MsCliDecodeSummaryData(length, data, flat, upgraded)) {
        UiChSummaryReset(s, 0);
        return 0;
    }
    s->appearance = flat[MSCLI_SW_APPEARANCE];
    s->campaign = flat[MSCLI_SW_CAMPAIGN];
    for (uint32_t i = 0; i < 4; ++i) s->location[i] = flat[MSCLI_SW_LOCATION + i];
    SetItems(s, flat[MSCLI_SW_ITEM_COUNT], flat + MSCLI_SW_ITEM_FIRST, flat + MSCLI_SW_ITEM_SECOND,
             flat + MSCLI_SW_ITEM_THIRD);
    s->level = flat[MSCLI_SW_LEVEL];
    s->mapId = flat[MSCLI_SW_MAP];
    s->locationCode = flat[MSCLI_SW_LOCATION_CODE];
    s->pvp = flat[MSCLI_SW_PVP];
    s->secondary = flat[MSCLI_SW_SECONDARY];
    s->flag = flat[MSCLI_SW_FLAG];
    return 1;
}

void UiChSummaryEncode(const CUiChSummary* s, Array<uint8_t>* out) {
    const uint32_t n = s->items.count;
    // Checked before the copy loop, since each item column in flat has a fixed place and a longer
    // list would run on into the words behind it.
    ASSERT(n <= MSCLI_SUMMARY_MAX_ITEMS);
    uint32_t flat[MSCLI_SUMMARY_WORDS];
    flat[MSCLI_SW_APPEARANCE] = s->appearance;
    flat[MSCLI_SW_CAMPAIGN] = s->campaign;
    for (uint32_t i = 0; i < 4; ++i) flat[MSCLI_SW_LOCATION + i] = s->location[i];
    flat[MSCLI_SW_ITEM_COUNT] = n;
    const UiChSummaryItem* it = s->items.data;
    for (uint32_t i = 0; i < n; ++i) {
        flat[MSCLI_SW_ITEM_FIRST + i] = it[i].first;
        flat[MSCLI_SW_ITEM_SECOND + i] = it[i].second;
        flat[MSCLI_SW_ITEM_THIRD + i] = it[i].third;
    }
    flat[MSCLI_SW_LEVEL] = s->level;
    flat[MSCLI_SW_MAP] = s->mapId;
    flat[MSCLI_SW_LOCATION_CODE] = s->locationCode;
    flat[MSCLI_SW_PVP] = s->pvp;
    flat[MSCLI_SW_SECONDARY] = s->secondary;
    flat[MSCLI_SW_FLAG] = s->flag;
    MsCliEncodeSummaryData(flat, out);
}

// The comparison covers everything but flag, which is stored along with a change elsewhere. A
// return of 1 means that some compared value differed, not that the location was stored: a map
// that may not be stored still counts as a difference.
int UiChSummaryUpdate(CUiChSummary* s, uint32_t pvp, uint32_t takeLocation, uint32_t mapId, uint32_t locationCode,
                      const uint32_t block[4], uint32_t appearance, uint32_t campaign, uint32_t itemCount,
                      const uint32_t* first, const uint32_t* second, const uint32_t* third, uint32_t secondary,
                      uint32_t level, uint32_t flag) {
    ASSERT(itemCount <= MSCLI_SUMMARY_MAX_ITEMS);
    const bool sameLocation =
        !takeLocation || (s->mapId == mapId && s->locationCode == locationCode &&
                          std::memcmp(s->location, block, sizeof s->location) == 0);
    if (s->pvp == pvp && s->appearance == appearance && s->level == level && s->campaign == campaign &&
        s->secondary == secondary && sameLocation && ItemsEqual(s, itemCount, first, second, third))
        return 0;
    if (takeLocation && MayStoreLocation(mapId)) {
        s->mapId = mapId;
        s->locationCode = locationCode;
        std::memcpy(s->location, block, sizeof s->location);
    }
    s->appearance = appearance;
    s->flag = flag;
    s->campaign = campaign;
    s->secondary = secondary;
    s->level = level;
    s->pvp = pvp;
    // Runs after the new pvp and campaign are in place, as it tests the pair just stored.
    if (pvp && s->campaign == 1) s->campaign = 0;
    SetItems(s, itemCount, first, second, third);
    return 1;
}

// The third pointer may be null for a caller that needs just two values; first and second must be
// given.
int UiChSummaryGetItem(const CUiChSummary* s, uint32_t index, uint32_t* first, uint32_t* second, uint32_t* third) {
    ASSERT(first && second);
    if (index >= s->items.count) {
        *first = *second = 0;
        if (third) *third = 0;
        return 0;
    }
    *first = s->items[index].first;
    *second = s->items[index].second;
    if (third) *third = s->items[index].third;
    return 1;
}

uint32_t UiChSummaryGetPrimary(const CUiChSummary* s) { return CharCliAppearanceGetField(3, s->appearance); }

int UiChSummaryHasLocation(const CUiChSummary* s) {
    return (s->location[0] | s->location[1] | s->location[2] | s->location[3]) ? 1 : 0;
}
