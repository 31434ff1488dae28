// The mission client's coder of the character summary record: the versioned
// little-endian byte record every character of the account list carries,
// and its flat form of 28 words that the screens build from and read.
//
// Record, version 6, 37 + 5 n bytes for n <= 5 items:
//   +0 u16 version, +2 u16 map id, +4 u32 location code, +8 u32 appearance,
//   +12 four u32 location block, +28 u32 packed (bits 0-3 campaign, 4-8
//   level, 9 PvP-only, 10-13 secondary profession, 14 flag; 15-31 unread),
//   +32 u8 item count, +33 four unused bytes, then per item u16, u16, u8.
#pragma once
#include <cstdint>

template <class T> struct Array;

enum : uint32_t {
    MSCLI_SUMMARY_VERSION   = 6,
    MSCLI_SUMMARY_HEAD      = 37,
    MSCLI_SUMMARY_ITEM      = 5,
    MSCLI_SUMMARY_MAX_ITEMS = 5,
    MSCLI_SUMMARY_WORDS     = 28,
    MSCLI_SUMMARY_MAX_BYTES = MSCLI_SUMMARY_HEAD + MSCLI_SUMMARY_ITEM * MSCLI_SUMMARY_MAX_ITEMS,
};

// Word positions of the flat form.
enum : uint32_t {
    MSCLI_SW_APPEARANCE    = 0,
    MSCLI_SW_CAMPAIGN      = 1,
    MSCLI_SW_LOCATION      = 2,  // four words
    MSCLI_SW_ITEM_COUNT    = 6,
    MSCLI_SW_ITEM_FIRST    = 7,  // five words each
    MSCLI_SW_ITEM_SECOND   = 12,
    MSCLI_SW_ITEM_THIRD    = 17,
    MSCLI_SW_LEVEL         = 22,
    MSCLI_SW_MAP           = 23,
    MSCLI_SW_LOCATION_CODE = 24,
    MSCLI_SW_PVP           = 25,
    MSCLI_SW_SECONDARY     = 26,
    MSCLI_SW_FLAG          = 27,
};

// Appends the version-6 record of the flat form. Each value is cut to the
// width of its field; an item count above 5 is a caller error.
void MsCliEncodeSummaryData(const uint32_t flat[MSCLI_SUMMARY_WORDS], Array<uint8_t>* out);

// Reads a record into the flat form: 1 on success. A record of an older
// version is first carried forward one version at a time; `upgraded` (may
// be null) is cleared first and raised by a step that changed the record.
// A record that is too short, of a later version, of an older version no
// step carries forward, or with more than five items is refused with a log
// line and 0; the flat form is then left unspecified.
int MsCliDecodeSummaryData(uint32_t length, const uint8_t* data, uint32_t flat[MSCLI_SUMMARY_WORDS],
                           int* upgraded);
