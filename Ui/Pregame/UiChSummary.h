// The decoded character summary: how a character looks and where it is,
// read from the record of the account's character list and kept up to date
// for the character in play. The byte layout is the mission client's
// (Client/State/MsCliSummary.h).
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"

enum : uint32_t {
    UI_CH_SUMMARY_NEW_LOCATION = 0x6E657762,  // the bytes b, w, e, n
    UI_CH_SUMMARY_NO_MAP       = 877,
};

struct UiChSummaryItem {
    uint32_t first, second, third;
};

struct CUiChSummary {
    uint32_t               appearance = 0;
    uint32_t               campaign = 1;
    uint32_t               location[4] = {};
    Array<UiChSummaryItem> items{21};
    uint32_t               level = 0;
    uint32_t               mapId = UI_CH_SUMMARY_NO_MAP;
    uint32_t               locationCode = UI_CH_SUMMARY_NEW_LOCATION;
    uint32_t               pvp = 0;
    uint32_t               secondary = 0;
    uint32_t               flag = 0;
};

// Appearance 0, campaign 1, no location block, the map id given, a new
// location code and flag 0; the items stay.
void UiChSummaryReset(CUiChSummary* s, uint32_t mapId);

// 1 on success. Eight bytes carry only the appearance word, one zero byte
// none; anything else is a full record. On failure the summary is reset to
// map 0 and 0 is returned. `upgraded` (may be null) tells whether the
// record was of an older version carried forward.
int UiChSummaryDecode(CUiChSummary* s, uint32_t length, const uint8_t* data, int* upgraded);

// Appends the version-6 record; at most five items (caller error beyond).
void UiChSummaryEncode(const CUiChSummary* s, Array<uint8_t>* out);

// Stores new values and returns 1, or returns 0 when nothing differs. The
// location (map, code, block) counts only when `takeLocation` is set, and
// is not stored for a map whose mission flags keep it from being a stored
// location. A PvP-only character's campaign 1 becomes 0.
int UiChSummaryUpdate(CUiChSummary* s, uint32_t pvp, uint32_t takeLocation, uint32_t mapId, uint32_t locationCode,
                      const uint32_t block[4], uint32_t appearance, uint32_t campaign, uint32_t itemCount,
                      const uint32_t* first, const uint32_t* second, const uint32_t* third, uint32_t secondary,
                      uint32_t level, uint32_t flag);

// 1 with item `index`'s values, or 0 with all three 0 beyond the list.
int UiChSummaryGetItem(const CUiChSummary* s, uint32_t index, uint32_t* first, uint32_t* second, uint32_t* third);
// The primary profession (appearance field 3).
uint32_t UiChSummaryGetPrimary(const CUiChSummary* s);
// Whether any word of the location block is non-zero.
int UiChSummaryHasLocation(const CUiChSummary* s);
