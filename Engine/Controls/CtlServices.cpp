// The controls' table of shell services and its stand-ins.
#include "Engine/Controls/CtlServices.h"

namespace {

// Match the table's signatures, so an entry can be called before any binding; callers must cope
// with a null result.
void*           NoDecode(const uint16_t*, CtlTextDoneProc, uintptr_t) { return nullptr; }
void            NoCancel(CtlTextDoneProc, uintptr_t) {}
const uint16_t* NoEncode(uint32_t, ...) { return nullptr; }
uint32_t        NoGet(uint32_t) { return 0; }
void            NoSet(uint32_t, uint32_t) {}
void            NoImeContext(uint32_t, uint32_t) {}

// Filled by position: NoGet stands in for both prGetValue and prGetFlag.
constexpr CtlServices kStandIns{NoDecode, NoCancel, NoEncode, NoGet, NoSet, NoGet, NoImeContext};

CtlServices g_services = kStandIns;

template <class T>
T Or(T bound, T standIn) {
    return bound ? bound : standIn;
}

}  // namespace

void CtlSetServices(const CtlServices* s) {
    if (!s) {
        g_services = kStandIns;
        return;
    }
    g_services.textDecodeAsync = Or(s->textDecodeAsync, kStandIns.textDecodeAsync);
    g_services.textCancelDecode = Or(s->textCancelDecode, kStandIns.textCancelDecode);
    g_services.textEncodeIdArgs = Or(s->textEncodeIdArgs, kStandIns.textEncodeIdArgs);
    g_services.prGetValue = Or(s->prGetValue, kStandIns.prGetValue);
    g_services.prSetValue = Or(s->prSetValue, kStandIns.prSetValue);
    g_services.prGetFlag = Or(s->prGetFlag, kStandIns.prGetFlag);
    g_services.evtSetImeContext = Or(s->evtSetImeContext, kStandIns.evtSetImeContext);
}

// Refers to the live table, so a later CtlSetServices shows through it.
const CtlServices& CtlGetServices() { return g_services; }
