// The account creation frame: the postal address page and then the e-mail
// and password page, stepped through with a page graph; it sends the create
// request, then the address, and closes with a notice (telling its parent 6
// and logging out). UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum ActCreateChild : uint32_t {
    ACT_CREATE_ADDRESS = 0,
    ACT_CREATE_BOTTOM_BAR = 1,
    ACT_CREATE_EMAIL = 5,
    ACT_CREATE_CONTINUE = 6,
    ACT_CREATE_CREATE = 8,
    ACT_CREATE_NEXT = 11,
    ACT_CREATE_BACK = 13,
    ACT_CREATE_TITLE = 14,
    ACT_CREATE_WAIT = 16,
    ACT_CREATE_ERROR = 18,
    ACT_CREATE_NOTICE = 19,
};

// Frame style: a complete address page stays in the address state.
constexpr uint32_t ACT_CREATE_STYLE_ADDRESS_ONLY = 0x1000;
constexpr uint32_t ACT_CREATE_CLOSED = 6;
// The page graph's states.
constexpr int32_t ACT_CREATE_STATE_ADDRESS = 0, ACT_CREATE_STATE_ADDRESS_INCOMPLETE = 3,
                  ACT_CREATE_STATE_EMAIL = 4, ACT_CREATE_STATE_EMAIL_AFTER_ADDRESS = 5, ACT_CREATE_STATE_READY = 10;

// The login-layer calls the frame makes (tests replace them).
struct ActCreateGc {
    void (*createAccount)(const char16_t* email, const char16_t* password);
    void (*sendAccountAddress)(const char16_t* first, const char16_t* last, const char16_t* line1,
                               const char16_t* line2, const char16_t* postal, const char16_t* city,
                               const char16_t* country);
    void (*cancelRequest)(uint32_t kind);
    void (*logout)();
};
// Null restores the login layer's.
void ActCreateGcSet(const ActCreateGc* gc);

uint32_t ActCreateProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
