// The two pages that collect a new account's details: the e-mail and
// password page and the postal address page. Each checks its fields on every
// change, marks each rule met or not with a check icon, and tells its parent
// whether it is complete (6) or not (7); the parent reads the values with
// user message 70. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum ActCrEmailChild : uint32_t {
    ACT_CR_EMAIL_EXPLAIN = 0, ACT_CR_EMAIL_POLICY = 1, ACT_CR_EMAIL_TEXT = 2, ACT_CR_EMAIL_EDIT = 3,
    ACT_CR_EMAIL_VERIFY_TEXT = 4, ACT_CR_EMAIL_VERIFY_EDIT = 5, ACT_CR_PASSWORD_TEXT = 6, ACT_CR_PASSWORD_EDIT = 7,
    ACT_CR_PASSWORD_VERIFY_TEXT = 8, ACT_CR_PASSWORD_VERIFY_EDIT = 9, ACT_CR_EMAIL_BORDER = 10,
    ACT_CR_EMAIL_ICON_FIRST = 11,  // 11..14: one icon per rule
    ACT_CR_EMAIL_RULE_FIRST = 16,  // 16..19: one text per rule
};

enum ActCrAddressChild : uint32_t {
    ACT_CR_ADDR_FIRST_EDIT = 1, ACT_CR_ADDR_LAST_EDIT = 3, ACT_CR_ADDR_EXPLAIN = 4, ACT_CR_ADDR_LINE1_EDIT = 6,
    ACT_CR_ADDR_LINE2_EDIT = 8, ACT_CR_ADDR_CITY_EDIT = 10, ACT_CR_ADDR_POSTAL_EDIT = 12,
    ACT_CR_ADDR_COUNTRY = 14, ACT_CR_ADDR_BORDER = 15, ACT_CR_ADDR_ICON = 16, ACT_CR_ADDR_RULE = 18,
};

enum : uint32_t {
    ACT_CR_MSG_GET = 70,  // e-mail page: lParam ActCrEmailValues*; address page: lParam ActCrAddressRecord*
    ACT_CR_MSG_SET = 71,  // address page: lParam const ActCrAddressRecord*
    ACT_CR_COMPLETE = 6,
    ACT_CR_INCOMPLETE = 7,
};

// The icon cells of a rule met and not met.
constexpr uint32_t ACT_CR_CELL_MET = 1, ACT_CR_CELL_UNMET = 3;
// The archive image of the check icons (a 64 x 64 sheet of 32 x 32 cells).
constexpr uint32_t ACT_CR_ICON_IMAGE = 157942;

constexpr uint32_t ACT_CR_EMAIL_CHARS = 64;
// One password limit for creation, change and login: a longer password is
// refused, never cut (the login road could never send what was created).
constexpr uint32_t ACT_CR_PASSWORD_MAX = 100;

struct ActCrEmailValues {
    char16_t email[ACT_CR_EMAIL_CHARS];
    char16_t password[ACT_CR_PASSWORD_MAX + 1];
};

struct ActCrAddressRecord {
    uint32_t lead;
    char16_t first[28], last[28], line1[32], line2[32], postal[12], city[28], country[28];
};

uint32_t ActCrEmailProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t ActCrAddressProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The e-mail page's four rules, bit n set when rule n + 1 holds.
uint32_t ActCrEmailRules(const char16_t* email, const char16_t* emailAgain, const char16_t* password,
                         const char16_t* passwordAgain);

// The country list's order: nonzero when the entry (code A, name A) belongs
// after (code B, name B). "__" first, then CA FR DE IT ES GB US, then by name
// without case.
int ActCrCountryAfter(const char16_t* nameA, const char16_t* codeA, const char16_t* nameB, const char16_t* codeB);
