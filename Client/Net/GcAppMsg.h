// Application messages of the login layer: the codes it posts to its target
// context (event type 35, key 0 unless noted) and the records they carry.
// Codes 4-9 are the login layer's own socket events (Client/Net/GcConn.h);
// every other code is for the UI. Texts are UTF-16, zero-terminated within
// their field; integers little-endian.
#pragma once
#include <cstddef>
#include <cstdint>

struct EvtContext;

enum : uint32_t {
    GC_APP_AUTH_STATUS        = 10,   // u32 login status of the server hello
    GC_APP_CREATE_ACCOUNT     = 13,   // GcCreateAccountResult
    GC_APP_LOGIN              = 14,   // GcAccountData
    GC_APP_ACCOUNT_STATUS     = 15,   // u32
    GC_APP_CHANGE_EMAIL       = 16,   // 260
    GC_APP_VALIDATE           = 17,   // u32 result
    GC_APP_ACCOUNT_EMAIL      = 18,   // 132
    GC_APP_CHANGE_PASSWORD    = 19,   // 132
    GC_APP_ACCOUNT_REFRESH    = 20,   // none (posted by no part of the login layer; character select
                                      // refreshes the account state on it as on 26)
    GC_APP_PREFS_UPLOAD       = 21,   // u32 result
    GC_APP_POSTAL_STORE       = 23,   // u32 result
    GC_APP_POSTAL_FETCH       = 24,   // GcPostalResult
    GC_APP_CONTENT_DETAILS    = 25,   // GcContentDetails
    GC_APP_ACCESS_CHANGED     = 26,   // none
    GC_APP_DISTRICTS          = 27,   // GcDistrictCounts
    GC_APP_ENTER_MAP          = 29,   // GcEnterMapResult
    GC_APP_GAME_CONNECT       = 30,   // GcGameConnectResult
    GC_APP_GAME_LOST          = 31,   // u32 game-link error code
    GC_APP_DELETE_CHARACTER   = 33,   // GcNameResult
    GC_APP_PLAY_CHARACTER     = 35,   // GcPlayResult
    GC_APP_CREATE_CHARACTER   = 36,   // GcCreateCharacterResult
    GC_APP_RENAME             = 37,   // GcRenameResult
    GC_APP_FRIEND_ENTRY       = 38,   // GcFriendResult
    GC_APP_NOTICE_A           = 40,   // GcNameNotice (login message 32)
    GC_APP_NOTICE_B           = 41,   // GcNameNotice (login message 33)
    GC_APP_AUTH_CONNECTED     = 43,   // u32 GcIsAuthConnected
    GC_APP_TWO_NAMES          = 44,   // GcTwoNames
    GC_APP_NAMED_TEXT         = 45,   // GcNamedText, 46 + text bytes
    GC_APP_TWO_TEXTS          = 46,   // two values and two texts, packed (GcAppReadTwoTexts)
    GC_APP_STORED_NEW         = 48,   // 16-byte key
    GC_APP_STORED_COUNT       = 50,   // u32 number of stored messages
    GC_APP_CHAT_FILTER        = 51,   // none
    GC_APP_STORE_RESULT       = 55,   // u32 result [, u32 value]
    GC_APP_STORE_LIST         = 56,   // GcStoreList
    GC_APP_STORE_CHECKOUT     = 59,   // GcStorePayment
    GC_APP_STORE_BASKET       = 60,   // GcBasketResult
    GC_APP_STORE_CLOSE        = 62,   // u32 result
    GC_APP_PING               = 162,  // none
    GC_APP_PHONE_CONFIRM      = 190,  // GcPhoneConfirm
    GC_APP_LOGIN_CODE         = 191,  // u32 result
    GC_APP_OFFER              = 193,  // u32 result, u32 value
    GC_APP_PHONE_START        = 201,  // GcStorePayment
    GC_APP_PAID_RENAME        = 203,  // GcRenameResult
    GC_APP_PORTAL_STEP        = 205,  // u32 value of the portal notification
};

// Results of a login that the portal binding reports in GcAccountData.result.
enum : uint32_t {
    GC_LOGIN_PORTAL_42            = 242,  // the portal's error 42
    GC_LOGIN_PORTAL_UNKNOWN       = 243,  // unknown portal notification
    GC_LOGIN_NO_GAME_ACCOUNT      = 244,
    GC_LOGIN_TOO_MANY_ACCOUNTS    = 245,
    GC_LOGIN_PORTAL_NOT_LOADED    = 248,
    GC_LOGIN_NO_ACCOUNT_AND_ERROR = 249,
};

struct GcCreateAccountResult {  // code 13
    uint32_t result;
    uint32_t zero;
    uint64_t contentMask;
    uint64_t featureMask;
    char16_t email[64];
    uint8_t  serverAddr[24];
    int32_t  territory;
    uint32_t zero2;
};
static_assert(sizeof(GcCreateAccountResult) == 184);
static_assert(offsetof(GcCreateAccountResult, serverAddr) == 152);

struct GcAccountData {  // code 14
    uint32_t result;
    char16_t email[64];
    char16_t character[20];
    char16_t secondName[20];
    uint8_t  serverAddr[24];
    int32_t  territory;
    uint16_t portalError[4];
    uint32_t accountStatus;
    uint32_t value17;
    uint32_t accountType;
    uint8_t  accountId[16];
    uint8_t  characterId[16];
    uint32_t zero;
    uint64_t contentMask;
    uint64_t featureMask;
    uint32_t byte17;
    uint32_t paidRenames;
    uint32_t end1;
    uint32_t end2;
    uint32_t has34;
    uint8_t  data34[12];
};
static_assert(sizeof(GcAccountData) == 344);
static_assert(offsetof(GcAccountData, character) == 132 && offsetof(GcAccountData, serverAddr) == 212);
static_assert(offsetof(GcAccountData, portalError) == 240 && offsetof(GcAccountData, accountId) == 260);
static_assert(offsetof(GcAccountData, contentMask) == 296 && offsetof(GcAccountData, data34) == 332);

struct GcCharacterSummary {
    uint32_t state;       // 0 listed; GC_CHARACTER_DELETED after a delete succeeded
    uint32_t dataSize;    // at most 64
    uint8_t  key[16];
    char16_t name[20];
    uint8_t  data[64];
    uint32_t value;       // of login message 7; 0 after a rename
};
enum : uint32_t { GC_CHARACTER_DELETED = 3600 };
static_assert(sizeof(GcCharacterSummary) == 132 && offsetof(GcCharacterSummary, data) == 64);

struct GcStoredMessage {
    uint8_t  key[16];
    uint32_t value;
    char16_t name1[20];
    char16_t name2[20];
    uint32_t unused;
    uint64_t time;        // file time from the packed day-and-minute value
    char16_t text[256];
};
static_assert(sizeof(GcStoredMessage) == 624 && offsetof(GcStoredMessage, time) == 104);

struct GcResultEmail {  // codes 18, 19
    uint32_t result;
    char16_t email[64];
};
static_assert(sizeof(GcResultEmail) == 132);

struct GcChangeEmailResult {  // code 16
    uint32_t result;
    char16_t oldEmail[64];
    char16_t newEmail[64];
};
static_assert(sizeof(GcChangeEmailResult) == 260);

struct GcPostalResult {  // code 24
    uint32_t result;
    char16_t first[28], last[28], line1[32], line2[32], postal[12], city[28], country[28];
};
static_assert(sizeof(GcPostalResult) == 380 && offsetof(GcPostalResult, country) == 324);

struct GcContentDetails {  // code 25
    uint32_t result;
    uint32_t value;
    uint32_t pairs;  // at most 8
    uint32_t pair[8][2];
};
static_assert(sizeof(GcContentDetails) == 76);

struct GcDistrictCounts {  // code 27
    uint32_t result;
    uint32_t request[3];
    uint32_t total;
    uint32_t count[11];
};
static_assert(sizeof(GcDistrictCounts) == 64);

struct GcEnterMapResult {  // code 29
    uint32_t result;
    uint32_t mapWord;
    uint32_t value2, value3;
    int32_t  region;
    uint32_t value5;
    uint8_t  characterId[16];
    uint8_t  instanceKey[16];
    uint8_t  serverAddr[24];
    uint32_t value;
};
static_assert(sizeof(GcEnterMapResult) == 84 && offsetof(GcEnterMapResult, serverAddr) == 56);

struct GcGameConnectResult {  // code 30
    uint32_t result;
    uint32_t mapWord;
    uint32_t value2;
    uint8_t  serverAddr[24];
    uint32_t value4, value5, value6;
};
static_assert(sizeof(GcGameConnectResult) == 48);

struct GcNameResult {  // code 33
    uint32_t result;
    char16_t name[20];
};
static_assert(sizeof(GcNameResult) == 44);

struct GcPlayResult {  // code 35
    uint32_t result;
    char16_t name[20];
    uint8_t  characterId[16];
    uint8_t  serverAddr[24];
    int32_t  territory;
};
static_assert(sizeof(GcPlayResult) == 88 && offsetof(GcPlayResult, territory) == 84);

struct GcCreateCharacterResult {  // code 36
    uint32_t result;
    uint32_t dataSize;
    char16_t name[20];
    uint8_t  data[64];
};
static_assert(sizeof(GcCreateCharacterResult) == 112);

struct GcRenameResult {  // codes 37, 203
    uint32_t result;
    char16_t newName[20];
    char16_t oldName[20];
};
static_assert(sizeof(GcRenameResult) == 84);

struct GcFriendResult {  // code 38
    uint32_t result;
    uint32_t listKind;
    char16_t name[20];
    char16_t accountName[20];
};
static_assert(sizeof(GcFriendResult) == 88);

struct GcNameNotice {  // codes 40, 41
    char16_t name[20];
    uint32_t value32;
    uint32_t byte1;
    uint32_t byte2;
    uint32_t value16;
};
static_assert(sizeof(GcNameNotice) == 56);

struct GcTwoNames {  // code 44
    char16_t name1[20];
    char16_t name2[20];
    uint32_t value;
};
static_assert(sizeof(GcTwoNames) == 84);

struct GcTwoTexts {  // code 46, as GcAppReadTwoTexts returns it
    uint32_t value1;
    uint32_t value2;
    char16_t text1[512];
    char16_t text2[512];
};
static_assert(sizeof(GcTwoTexts) == 2056);

struct GcStorePayment {  // codes 59, 201; the head of 60
    uint32_t result;
    uint32_t value1, value3, value2;
    uint32_t value4, value5;
    float    value6;  // negated
    uint32_t value7, value8;
};
static_assert(sizeof(GcStorePayment) == 36);

struct GcBasketResult {  // code 60
    GcStorePayment state;
    uint32_t       length;
    uint32_t       second[16];
    uint32_t       first[16];
};
static_assert(sizeof(GcBasketResult) == 168 && offsetof(GcBasketResult, first) == 104);

struct GcStoreList {  // code 56
    uint32_t result;
    uint32_t value1, value2;
    uint32_t rows;
    uint32_t id[128];
    uint32_t column[3][4][128];  // word w of row r of value v: column[v][w][r]
    uint8_t  gap[128];
    char16_t lastText[16];
    uint8_t  rest[10768 - 6832];
};
static_assert(sizeof(GcStoreList) == 10768 && offsetof(GcStoreList, column) == 528);
static_assert(offsetof(GcStoreList, lastText) == 6800);

struct GcPhoneConfirm {  // code 190
    uint32_t result;
    uint32_t value1, value2;
    char16_t text4[4];
    char16_t text20[20];
    char16_t text16[16];
};
static_assert(sizeof(GcPhoneConfirm) == 92 && offsetof(GcPhoneConfirm, text16) == 60);

// The target context (the one current at GcInit); null stops posting.
void GcAppSetTarget(EvtContext* context);
// Posts `code` with `key` and `size` bytes; 0 when refused (no target, or the
// context is closing; the layer does not retry).
uint32_t GcAppPost(uint32_t code, const void* data, uint32_t size, uint32_t key = 0);
uint32_t GcAppPostU32(uint32_t code, uint32_t value);

// Code 45: u32 value, text 20 name, then the text with its terminator and one
// more zero unit. Writes into `out` (room for 46 + 2 * 257 bytes + 2) and
// returns the payload size, 46 + 2 * length + 2.
uint32_t GcAppBuildNamedText(uint32_t value, const char16_t* name, const char16_t* text, uint8_t* out);

// Code 46 travels packed, so that a message carrying two short texts queues
// a few bytes rather than the whole record: u32 first value, u32 second
// value, then each text (at most 511 characters here; the login messages
// carry at most 255) with its terminator. GcAppBuildTwoTexts writes that
// form into `out` (room for GC_APP_TWO_TEXTS_MAX bytes) and returns its
// size; GcAppReadTwoTexts turns a received payload back into the 2056-byte
// GcTwoTexts record, 0 when the payload is not such a form.
enum : uint32_t { GC_APP_TWO_TEXTS_MAX = 8 + 2 * 512 * 2 };
uint32_t GcAppBuildTwoTexts(uint32_t value1, uint32_t value2, const char16_t* text1, const char16_t* text2,
                            uint8_t* out);
int      GcAppReadTwoTexts(const void* payload, uint32_t size, GcTwoTexts* out);
// Posts code 46 in its packed form.
uint32_t GcAppPostTwoTexts(uint32_t value1, uint32_t value2, const char16_t* text1, const char16_t* text2);

// One row of a store list: its id and three 16-byte values into the table's
// columns; 0 when the table already holds 128 rows.
int GcStoreListAddRow(GcStoreList* list, uint32_t id, const uint8_t v1[16], const uint8_t v2[16],
                      const uint8_t v3[16], const char16_t* text);

// Copies a text of at most `units - 1` characters and its terminator into a
// field of `units` characters, never cutting a surrogate pair.
void GcTextCopy(char16_t* dest, uint32_t units, const char16_t* src);
