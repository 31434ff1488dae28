// Placeholder of the input-method module: no input method is ever active, so
// nothing is consumed and no composition exists. The private messages that
// carry prepared input-method records are still turned into their records,
// so the hand-off to the event system works end to end.
#include "Shell/PlaceholderIme.h"

#include <cstring>

#include "Base/rtl/Mem.h"

uint32_t ImeFilterMessage(const OsInputMsg*) { return 0; }

uint32_t ImeTranslateMessage(const OsInputMsg* msg, OsInputRecord* record) {
    uint32_t kind;
    switch (msg->message) {
        case 0x8004:
            if (!msg->extra) return 0;
            memcpy(record, reinterpret_cast<const void*>(msg->extra), sizeof *record);
            MemFree(reinterpret_cast<void*>(msg->extra));
            return 1;
        case 0x8005: kind = OS_INPUT_IME_G; break;
        case 0x8006: kind = OS_INPUT_IME_B; break;
        case 0x8007: kind = OS_INPUT_IME_A; break;
        case 0x8009: kind = OS_INPUT_IME_D; break;
        case 0x8008:
        case 0x800A:
            record->kind = msg->message == 0x8008 ? OS_INPUT_IME_C : OS_INPUT_IME_E;
            record->a = record->b = 0;
            return 1;
        case WM_IME_NOTIFY:
        case WM_INPUTLANGCHANGE:
            record->kind = OS_INPUT_IME_STATE;  // closed, no conversion mode
            record->a = record->b = 0;
            return 1;
        default: return 0;  // no composition, so nothing else to report
    }
    if (!msg->extra) return 0;
    record->kind = kind;
    record->c = msg->extra;
    return 1;
}

uint32_t ImePeekMessage(OsInputMsg* msg) { return OsInputPeekThreadMessage(msg); }

uint32_t ImeGetMessage(OsInputMsg* msg, uint32_t* eaten) {
    *eaten = 0;
    return OsInputGetThreadMessage(msg);
}

void ImeOnSetFocus(uint32_t) {}
void ImeOnKillFocus(uint32_t) {}
void ImeSetText(const char16_t*, uint32_t) {}
void ImeSetSelection(uint32_t, uint32_t, uint32_t) {}
uint32_t ImeSetEditRect(int32_t, int32_t, int32_t, int32_t) { return 0; }
void ImeSendPageDown() {}
void ImeSendPageUp() {}

void ImeAttach() {
    static const OsImeModule kModule = {
        ImeFilterMessage, ImeTranslateMessage, ImePeekMessage, ImeGetMessage, ImeOnSetFocus,
        ImeOnKillFocus,   ImeSetText,          ImeSetSelection, ImeSetEditRect,
        ImeSendPageDown,  ImeSendPageUp,
    };
    OsInputSetImeModule(&kModule);
}

