// What the controls take from the shell above the engine: text decoding and
// encoding, and the preference values. The shell binds the table at start-up
// (Shell/ControlBinding.cpp); until then, and after CtlSetServices(nullptr),
// every entry is a stand-in that does nothing: a decode never completes, an
// encode gives null, a preference or flag reads 0 and a write is dropped, the
// input context is dropped. Later
// controls add their entries at the end of the table; a binding that leaves
// an entry null gets the stand-in for it.
#pragma once
#include <cstdint>

// Decode completion: (user value, decoded text, valid only during the call).
using CtlTextDoneProc = void (*)(uintptr_t user, const char16_t* text);

struct CtlServices {
    // Texts: an encoded text (zero-terminated 16-bit words) is decoded later on
    // the UI thread; cancel drops every pending decode of (done, user). An
    // encoded text of a text id with its arguments lives until the shell's
    // next scratch-buffer release.
    void* (*textDecodeAsync)(const uint16_t* encoded, CtlTextDoneProc done, uintptr_t user);
    void  (*textCancelDecode)(CtlTextDoneProc done, uintptr_t user);
    const uint16_t* (*textEncodeIdArgs)(uint32_t id, ...);
    // Preferences: the numbered values of the preference store.
    uint32_t (*prGetValue)(uint32_t index);
    void     (*prSetValue)(uint32_t index, uint32_t value);
    // Preference flags (a change is broadcast as 0x1000013E {index, value}).
    uint32_t (*prGetFlag)(uint32_t index);
    // The event layer's text-input context: the input-method state value and
    // the mode (5 while an edit box has the input method on, 0 after).
    void (*evtSetImeContext)(uint32_t state, uint32_t mode);
};

// Copies the table (null restores the stand-ins).
void CtlSetServices(const CtlServices* services);
// The bound table; every entry is callable.
const CtlServices& CtlGetServices();
