// The login layer's public face: start-up and shutdown, the account cache
// the login server fills, and the operations of the account, character,
// map, friend and store screens. Every operation that starts a transaction
// returns at once; its result arrives as an application message.
#pragma once
#include <cstdint>
#include "Client/Net/GcAccount.h"

template <class T> struct Array;
struct MsgConn;

// Session and state.
uint32_t GcInit(uint32_t serverPort);
void     GcShutdown();
void     GcSetAuthServer(const char16_t* address);
void     GcAttachConnection(MsgConn* conn);
void     GcFlushSends();
// Cancels the requests of a kind; a play or a delete the server has already
// is not taken back (the protocol cannot), and its result comes as usual.
void     GcCancelRequest(uint32_t kind);
void     GcLogout();
int      GcIsAuthConnected();
int      GcGetAuthStatus(int32_t* out);
int      GcGetAuthLinkError();
void     GcGetMachineId(uint8_t out[16]);
void     GcGetEmail(char16_t* out, uint32_t chars);
int      GcGetChatFilterStatus();
void     GcSetServerLanguage(uint32_t language);
int      GcSetOnlineStatus(uint32_t status);
void     GcSendCommText(const char16_t* text);
int      GcSendLoginChoice(uint32_t value);
int      GcGetStoredMessage(const uint8_t key[16], GcStoredMessage* out);
void     GcSetLegacyLoginValue(uint32_t value);

// Account.
void GcCreateAccount(const char16_t* email, const char16_t* password);
void GcChangeEmail(const char16_t* newEmail, const char16_t* password);
void GcRequestValidation();
void GcSubmitEmail(const char16_t* email);
// The account management screen's name for it: asks for a password-reset mail.
inline void GcRequestPasswordReset(const char16_t* email) { GcSubmitEmail(email); }
void GcChangePassword(const char16_t* oldPassword, const char16_t* newPassword);
void GcSendAccountAddress(const char16_t* first, const char16_t* last, const char16_t* line1,
                          const char16_t* line2, const char16_t* postal, const char16_t* city,
                          const char16_t* country);
void GcRequestAccountAddress();
void GcRequestContentDetails();
int  GcUploadPrefs(uint32_t size, const uint8_t* data);
void GcGetStoredPrefs(Array<uint8_t>* out);

// Characters.
void     GcDeleteCharacter(const char16_t* name);
void     GcPlayCharacter(const char16_t* name);
void     GcRenameCharacter(const char16_t* oldName, const char16_t* newName);
void     GcPaidRenameCharacter(const char16_t* oldName, const char16_t* newName);
void     GcCreateCharacter(const char16_t* name, const uint8_t key[16], uint32_t size, const uint8_t* data);
uint32_t GcGetRenamesUsed();
void     GcAddRenameUsed();
void     GcQuerySelectOffer();
// The names the character select screens use for the two above.
inline void GcIncRenamesUsed() { GcAddRenameUsed(); }
inline void GcQueryOffer() { GcQuerySelectOffer(); }

// Account getters.
int32_t  GcGetTerritory();
int32_t  GcGetDistrictRegion();
void     GcSetDistrictRegion(int32_t region);  // -3 leaves it unchanged
void     GcGetCurrentCharacterId(uint8_t out[16]);

// Performance.
void GcSetServerCpuLoad(float load);
void GcGetServerCpuLoad(float* out);

// Maps and game servers.
void GcQueryDistrictCounts(uint32_t first, uint32_t second, uint32_t third);
void GcRequestMapEntry();
void GcRequestMapTransfer(uint32_t mapWord, uint32_t second, uint32_t third, int32_t region,
                          const char16_t* character, const uint8_t characterId[16],
                          const uint8_t instanceKey[16], uint32_t further);
void GcConnectGameServer(uint32_t mapWord, uint32_t second, const uint8_t addr[24], uint32_t fourth,
                         uint32_t fifth, uint32_t sixth);

// Friends.
void GcAddFriend(const char16_t* name, uint32_t listKind);
void GcAddFriendAccount(const char16_t* name, const char16_t* accountName, uint32_t listKind);

// Store.
void GcStoreRequest(uint32_t value);
void GcStoreListItems();
void GcStoreListItemsAlt();
void GcStoreSubmitText(const char16_t* text64, const char16_t* text16);
void GcStorePurchase(const uint32_t values[5], const char16_t* const texts[16]);
// texts: the fourteen form texts in the order of the checkout form; texts[0]
// is the 32-char card field, texts[13] the 6-char field, texts[7] the expiry.
void GcStoreCheckout(uint32_t count, const uint32_t* first, const uint32_t* second, const uint32_t values[5],
                     const char16_t* const texts[14]);
void GcStorePhoneStart(uint32_t v1, uint32_t v2, uint32_t v3, const char16_t* text18);
void GcStorePhoneConfirm(uint32_t v1, uint32_t v2);
void GcStoreBasket(uint32_t count, const uint32_t* first, const uint32_t* second);
void GcStoreClose();
void GcSendLoginCode(const char16_t* code);

// The names the login screens use for the operations above. The matrix-card
// answer is the 10-character login code (result: GC_APP_LOGIN_CODE); the
// validation mail is requested again by the validation request (result:
// GC_APP_VALIDATE); the accepted EULA version goes out as the one-byte answer
// of a login-frame dialog (no result); the typed password's length only
// stays in the account cache.
inline void GcSendMatrixCardAnswer(const char16_t* answer) { GcSendLoginCode(answer); }
inline void GcResendValidationMail() { GcRequestValidation(); }
inline void GcAcceptEula(uint32_t version) { GcSendLoginChoice(version); }
inline void GcSetPasswordLength(uint32_t length) { GcSetLegacyLoginValue(length); }

// ----------------------------------------------------------------- cache
// What the transactions and the link read and write of the account cache.
struct GcCache {
    char16_t email[64];
    char16_t secondName[20];
    char16_t portalEmail[64];
    char16_t requestedCharacter[20];
    uint32_t noCharacterRequested;
    char16_t portalAccount[64];
    uint8_t  accountId[16];
    uint8_t  characterId[16];
    int32_t  territory;
    int32_t  districtRegion;
    uint32_t paidRenames;
    uint32_t accountStatus;
    uint32_t value17;
    int32_t  prefsStatus;
    int32_t  loginStatus;
    int32_t  helloSeen;
    int32_t  chatFilterStatus;
    float    serverCpuLoad;
    uint32_t legacyLoginValue;
};
GcCache* GcApiCache();
// The start of a login or account creation, and logout: the feature list,
// the stored messages, the preferences status, the current character and
// its id and message 17's second value are cleared.
void GcApiClearAccountData();
void GcApiSetStoredPrefs(uint32_t size, const uint8_t* data);
// The most stored-message records the list keeps.
enum : uint32_t { GC_STORED_MESSAGE_MAX = 500 };
// Appends a record; 0 when the list is full (the record is refused).
int  GcApiAddStoredMessage(const GcStoredMessage& m);
uint32_t GcApiStoredMessageCount();
void GcApiResetForTest();
