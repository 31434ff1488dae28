// The e-mail validation dialog: shown during a login whose account address
// has not been validated yet. It offers changing the address, sending the
// validation mail again (it asks the login layer itself, with the
// network-wait dialog up), going on without validating, or cancelling.
// UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// Children.
enum ActDlgValidationChild : uint32_t {
    ACT_DLG_VALIDATION_TITLE = 0,
    ACT_DLG_VALIDATION_CHANGE = 1,
    ACT_DLG_VALIDATION_RESEND = 2,
    ACT_DLG_VALIDATION_GO_ON = 3,
    ACT_DLG_VALIDATION_CANCEL = 4,
    ACT_DLG_VALIDATION_ERROR = 5,
    ACT_DLG_VALIDATION_WAIT = 6,
};

// Notifications to the owner.
enum ActDlgValidationNotify : uint32_t {
    ACT_DLG_VALIDATION_CHANGE_ADDRESS = 6,
    ACT_DLG_VALIDATION_CANCELLED = 7,
    ACT_DLG_VALIDATION_WITHOUT = 8,  // go on without validating
    ACT_DLG_VALIDATION_MAIL_SENT = 9,
};

// Creation parameter: const ActDlgLoginSuccess* whose validation state is 2 or 3.
uint32_t ActDlgValidationProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
