// The account management screen: a page wizard over a page graph of 24
// states that shows what the account owns (its campaigns and features) and
// leads to the places where its details are changed (the account website)
// and to a password-reset mail. Entry style 0 starts on the type choice of
// the account's type, 0x2000 on the password reset, 0x4000 on the content
// overview. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum ActEditChild : uint32_t {
    ACT_EDIT_BOTTOM_BAR = 3,
    ACT_EDIT_NEXT = 10,
    ACT_EDIT_BACK = 11,
    ACT_EDIT_RESET = 12,
    ACT_EDIT_TITLE = 13,
    ACT_EDIT_PASSWORD_RESET = 16,
    ACT_EDIT_TYPE_EXPLAIN = 17,
    ACT_EDIT_TYPE_ACCOUNT_NAME = 18,
    ACT_EDIT_TYPE_PASSWORD = 20,
    ACT_EDIT_TYPE_ADDRESS = 21,
    ACT_EDIT_BORDER = 22,
    ACT_EDIT_HALVORN_EXPLAIN = 23,
    ACT_EDIT_CONTENT = 24,
    ACT_EDIT_ERROR = 28,
    ACT_EDIT_NOTICE = 29,
    ACT_EDIT_WAIT_FIRST = 30,  // 30 + n: the wait of request kind n
};

// The content page's children.
enum ActEdContentChild : uint32_t {
    ACT_ED_CONTENT_TEXT_MAJOR = 0,
    ACT_ED_CONTENT_LIST_MAJOR = 1,
    ACT_ED_CONTENT_TEXT_MINOR = 2,
    ACT_ED_CONTENT_LIST_MINOR = 3,
    ACT_ED_CONTENT_TEXT_STORE = 5,
    ACT_ED_CONTENT_CHINA_BILLING = 6,
};

// Entry styles.
constexpr uint32_t ACT_EDIT_STYLE_PASSWORD_RESET = 0x2000, ACT_EDIT_STYLE_CONTENT = 0x4000;
// Notifications to the parent.
constexpr uint32_t ACT_EDIT_CLOSED = 6, ACT_EDIT_STORE = 7;
// The page graph's states the screen names.
constexpr int32_t ACT_EDIT_STATE_RESET = 13, ACT_EDIT_STATE_RESET_WEB = 14, ACT_EDIT_STATE_TYPE_DEFAULT = 15,
                  ACT_EDIT_STATE_CONTENT_BILLING = 16, ACT_EDIT_STATE_CONTENT = 23;
constexpr uint32_t ACT_EDIT_STATES = 24;
// The web links the screen opens: the account website, the billing page and
// the link of the explanation of the third account kind.
constexpr uint32_t ACT_EDIT_LINK_WEBSITE = 17, ACT_EDIT_LINK_BILLING = 31, ACT_EDIT_LINK_EXPLAIN = 34;
// The login layer's request kind of the password-reset mail.
constexpr uint32_t ACT_EDIT_REQUEST_RESET = 4;

// ---------------------------------------------------------------- content
// One row of a content table. Masks of 0 set no condition; a territory mask
// has bit 1 << territory (territories 0..6), a type mask bit 1 << account type.
struct ActContentRow {
    uint32_t territoryMask, typeMask;
    uint64_t content, feature, alternative;
    uint32_t chapter, textId, altTextId;
};
// The rows of content table 0..3 (tables 0, 1 and 3 are filled).
const ActContentRow* ActContentTable(uint32_t table, uint32_t* count);

// What the walk reads of an account.
struct ActAccount {
    int32_t  territory;
    uint32_t type;
    uint64_t content, feature;
};
// Whether a row applies to the account. A row whose territory mask names a
// territory above 6 applies to nobody (it cannot name one of ours), and an
// account outside territories 0..6 or types 0..31 meets only rows that set
// no condition on them.
bool ActContentRowMatches(const ActContentRow& row, const ActAccount& account);
// Calls visit for every row of the table that applies to the account, in
// table order, with whether the alternative text is the one to use (the
// account's features share a bit with the row's alternative mask). Returns
// the number of rows visited.
using ActContentVisit = void (*)(const ActContentRow& row, bool alternative, void* user);
uint32_t ActContentTableWalk(uint32_t table, const ActAccount& account, ActContentVisit visit, void* user);

// One entry of the account-feature list.
struct ActFeature {
    uint32_t id, textId, counted;
};
// The entry of feature id 1..134; null for 0 and for ids above 134.
const ActFeature* ActFeatureGet(uint32_t id);
constexpr uint32_t ACT_FEATURE_LAST = 134;

// One line of the content lists: textId with, when chapter is not 0, the
// chapter's name text as argument; a counted feature line is text 120 with
// the count and the feature's text (argTextId) as arguments.
struct ActContentLine {
    uint32_t textId, chapter, count, argTextId;
};
enum : uint32_t { ACT_EDIT_LINE_MSG_GET = 70 };  // to a list line: lParam ActContentLine*

// The lines of both lists for an account; featureValue gives the value of
// an account feature (0 = not held).
void ActContentLinesFor(const ActAccount& account, uint32_t (*featureValue)(uint32_t id),
                        void (*add)(uint32_t list, const ActContentLine& line, void* user), void* user);

// ---------------------------------------------------------------- services
// The login-layer and UI calls the screen makes (tests replace them).
struct ActEditGc {
    void (*requestPasswordReset)(const char16_t* email);
    void (*cancelRequest)(uint32_t kind);
    void (*getEmail)(char16_t* out, uint32_t chars);
    int32_t (*getTerritory)();
    uint32_t (*getAccountType)();
    uint64_t (*getContentMask)(uint32_t effective);
    uint64_t (*getFeatureMask)(uint32_t effective);
    uint32_t (*getAccountFeature)(uint32_t id);
    void (*openUrlById)(uint32_t linkId);
};
// Null restores the login layer's.
void ActEditGcSet(const ActEditGc* gc);

uint32_t ActEditProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t ActEdContentProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t ActEditWebProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t ActEditLineProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
