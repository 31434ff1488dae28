// Login transactions: every request the client makes of the login server,
// and the start of the game-server connection, waits for its link, sends its
// request, collects the server's replies into its own fields and posts one
// application message with its result. They run one after another, in the
// order in which they were created.
#pragma once
#include <cstdint>
#include "Base/rtl/List.h"

enum : uint32_t {
    GC_TRANS_STATE_NEW      = 0,
    GC_TRANS_STATE_ANSWERED = 1,
    GC_TRANS_STATE_LINK     = 2,
    GC_TRANS_STATE_REPLY    = 3,

    GC_RESULT_OK        = 0,
    GC_RESULT_CANCELLED = 1,
    GC_RESULT_LINK_LOST = 7,
    GC_RESULT_TOO_MANY_ROWS = 10,
    GC_RESULT_AUTH_STATE = 14,

    GC_TYPE_BASE      = 0x80000000u,
    GC_TYPE_MAP_ENTRY = 0x40000000u,  // district counts, enter map, game connect
    GC_TYPE_GAME_STOP = 0x20000000u,  // in a cancel mask: also stop the game link
    GC_TYPE_AUTH_STATE = 0x10000000u, // set at run time: post the connected state after it

    GC_KIND_CREATE_ACCOUNT  = 0x00,
    GC_KIND_LOGIN           = 0x01,
    GC_KIND_CHANGE_EMAIL    = 0x02,
    GC_KIND_VALIDATE        = 0x03,
    GC_KIND_ACCOUNT_EMAIL   = 0x04,
    GC_KIND_CHANGE_PASSWORD = 0x05,
    GC_KIND_UPLOAD_PREFS    = 0x07,
    GC_KIND_POSTAL_STORE    = 0x09,
    GC_KIND_POSTAL_FETCH    = 0x0A,
    GC_KIND_CONTENT_DETAILS = 0x0B,
    GC_KIND_DELETE_CHAR     = 0x0C,
    GC_KIND_DISTRICTS       = 0x0E,
    GC_KIND_ENTER_MAP       = 0x0F,
    GC_KIND_GAME_CONNECT    = 0x10,
    GC_KIND_PLAY_CHAR       = 0x11,
    GC_KIND_CREATE_CHAR     = 0x12,
    GC_KIND_RENAME          = 0x13,
    GC_KIND_FRIEND          = 0x16,
    GC_KIND_STORE_VALUE     = 0x1C,
    GC_KIND_STORE_LIST      = 0x1D,
    GC_KIND_STORE_PURCHASE  = 0x1E,
    GC_KIND_STORE_TEXTS     = 0x1F,
    GC_KIND_STORE_CHECKOUT  = 0x20,
    GC_KIND_PHONE_START     = 0x21,
    GC_KIND_PHONE_CONFIRM   = 0x22,
    GC_KIND_STORE_BASKET    = 0x23,
    GC_KIND_STORE_CLOSE     = 0x24,
    GC_KIND_SELECT_OFFER    = 0x25,
    GC_KIND_LOGIN_CODE      = 0x26,
};

struct GcTransaction;

// The operations of a transaction, in slot order.
struct GcTransOps {
    void (*destroy)(GcTransaction* t, int free);
    int  (*start)(GcTransaction* t);
    void (*send)(GcTransaction* t);
    void (*complete)(GcTransaction* t, uint32_t result);
    void (*onString)(GcTransaction* t, const char16_t* text);
    void (*onAddress)(GcTransaction* t, const uint8_t addr[24], int32_t territory);
};

struct GcTransaction {
    ListLink          queueLink;  // first: the queue's link offset is 0
    const GcTransOps* ops;
    uint32_t          type;
    uint32_t          link;       // 3 login server, 0 game server
    uint32_t          state;
    uint32_t          result;
    uint32_t          linkSerial;
    uint32_t          serial;
};

// The next serial number: never 0.
uint32_t GcTransNextSerial();
// Appends a transaction built by the caller (state 0, serial set).
void     GcTransEnqueue(GcTransaction* t);
void     GcPumpTransactions();
void     GcRunTransaction(GcTransaction* t);
// Whether a transaction of `type` is matched by a cancel mask.
int      GcTransMatchesMask(uint32_t type, uint32_t mask);
void     GcCancelTransactions(uint32_t mask);
// Cancels only the matching transactions that have not sent their request;
// those waiting for their reply go on. Returns how many go on.
uint32_t GcCancelUnsentTransactions(uint32_t mask);
GcTransaction* GcFindTransaction(uint32_t serial);
// Whether a transaction on that link has sent its request and waits for
// the reply.
int      GcTransAwaitingReply(uint32_t link);
int      GcCompleteTransaction(uint32_t serial, uint32_t result);
void     GcPostAuthState();
// Destroys every queued transaction without completing it (shutdown).
void     GcTransDestroyAll();
uint32_t GcTransCount();
void     GcTransResetForTest();
// The base Start: link 3 through the login connection kept alive.
int      GcTransBaseStart(GcTransaction* t);
void     GcTransBaseDestroy(GcTransaction* t, int free);
void     GcTransBaseOnString(GcTransaction* t, const char16_t* text);
void     GcTransBaseOnAddress(GcTransaction* t, const uint8_t addr[24], int32_t territory);
