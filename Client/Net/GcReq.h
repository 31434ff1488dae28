// The kinds of login transaction and the receive entry points that fill
// them from the login server's replies.
#pragma once
#include <cstdint>
#include "Net/Msg/MsgDesc.h"

// The handler of a login-channel message that goes to the transactions.
MsgHandler GcReqHandlerFor(uint32_t code);
void GcReqLoginStatus(uint32_t status);  // the server hello's login status
void GcReqAccount(const void* record);   // login message 17
void GcReqChatFilterDone();
void GcReqBasketPrices(const void* record);  // login message 31 with equal lists
// The portal login: the transaction that sends the game token (message 56).
void GcReqStartLogin(const uint8_t userId[16], const uint8_t token[16], uint32_t noCharacterRequested,
                     const char16_t* character);
// The checkout's clear text taken from the card field: its last two
// characters, never a part of one.
void GcReqCardTail(const char16_t* card, char16_t out[32]);
// The expiry as sent: "1/29" becomes "01/29".
void GcReqExpiry(const char16_t* expiry, char16_t out[8]);
