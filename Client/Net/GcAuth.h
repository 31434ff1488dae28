// The login link: the client's logged-in connection to the login server on
// channel 3. It runs a message connection on each login socket, introduces
// the client, keeps the connection alive, keeps the chat-filter file of the
// archive current, remembers the last address that accepted a connection and
// hands every received message to the login transactions.
#pragma once
#include <cstdint>
#include "Net/Msg/MsgDesc.h"

struct MsgConn;
struct SocketRecord;

enum : uint32_t {
    GC_AUTH_CHAT_FILTER_ID   = 10,      // archive entry of the chat-filter file
    GC_AUTH_CHAT_FILTER_MAX  = 0x8000,  // largest unpacked chat-filter file
    GC_AUTH_UPLOAD_CHUNK     = 512,
    GC_AUTH_KEEPALIVE_MS     = 120000,
    // A server that sends nothing for this long while the client waits for
    // it (the link opening, a reply awaited) is dropped.
    GC_AUTH_SILENCE_MS       = 30000,
    GC_AUTH_FLAG_OPENING     = 1,
    GC_AUTH_FLAG_SYSINFO     = 2,
    GC_AUTH_FLAG_LOGGED_IN   = 4,
    GC_AUTH_FLAG_FILE_REFUSED = 8,   // the file transfer in progress was refused
    GC_AUTH_FLAG_FEED_REFUSED = 16,  // the connection refused the server's data
};

// The command callback of login connections (kind 3).
int  GcAuthCommand(uint32_t event, SocketRecord* socket, uint32_t length, const void* data, uintptr_t* slot);
void GcAuthRegister();
void GcAuthUnregister();
void GcAuthReconnect(uint32_t generation);
// 0 with the current link's serial; -1 while a link is opening; otherwise
// the connection layer's status.
int32_t GcAuthLinkStatus(uint32_t* serial);
int     GcAuthIsLoggedIn();
void    GcAuthLogout(uint32_t value);
// Sends a word array on the current link; the count must be the message's
// descriptor length (code included).
void    GcAuthSend(const MsgWord* words, uint32_t count);
uint32_t GcAuthGetLanguage();
void     GcAuthSetLanguage(uint32_t language);
// The current link's server value (the first field of its hello).
uint32_t GcAuthServerValue();

// Send operations that are more than a word array.
// Preferences upload: message 33 {serial, size}, then messages 32 of at most
// 512 bytes (one empty chunk for a size of 0).
void GcAuthSendUpload(uint32_t serial, uint32_t size, const uint8_t* data);
// Messages 5 and 25: a fresh nonce and the login proof over it, the link's
// server value and the old digest.
void GcAuthSendChangeEmail(uint32_t serial, const uint8_t oldDigest[20], const uint8_t newDigest[20],
                           const char16_t* oldEmail, const char16_t* newEmail);
void GcAuthSendChangePassword(uint32_t serial, const uint8_t oldDigest[20], const uint8_t newDigest[20]);
// Message 37 when the map word has kind 2 in its low 5 bits (and is not
// negative), else message 41; 7 words either way.
void GcAuthSendEnterMap(uint32_t serial, uint32_t mapWord, uint32_t v2, uint32_t v3, int32_t region,
                        const uint8_t instanceKey[16], uint32_t further);
uint32_t GcAuthEnterMapCode(uint32_t mapWord);

// The silence limit (0: GC_AUTH_SILENCE_MS). The environment variable
// VELMORA_LOGIN_SILENCE_MS (1 to GC_AUTH_SILENCE_MS) sets it at
// registration, for tests of the whole client.
void     GcAuthSetSilenceLimitMs(uint32_t ms);
