// The input-method platform table over the platform's stand-in: its
// messages reach the game window's procedure as the window system's would.
#include "Base/Os/OsInput.h"
#include "Engine/Ime/ImePlatform.h"
#include "Platform/Ime/PlatIme.h"

namespace {

uint32_t CodePage(uint32_t language) {
    switch (language & 0x3FF) {
        case 0x11: return 932;
        case 0x12: return 949;
        case 0x04: return (language >> 10) == 2 ? 936u : 950u;
        default: return 1252;
    }
}

uint32_t LeadByte(uint32_t codePage, uint32_t byte) {
    if (codePage == 932) return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    if (codePage == 936 || codePage == 949 || codePage == 950) return byte >= 0x81 && byte <= 0xFE;
    return 0;
}

// Only the single-byte range maps here; other characters of the double-byte
// code pages have no table in the stand-in.
char16_t AnsiToWide(uint32_t, const uint8_t* bytes, uint32_t count) {
    return count == 1 && bytes[0] < 0x80 ? char16_t(bytes[0]) : u'\xFFFD';
}

// The input method's messages are sent: the client reads the IME's strings
// while they are the ones the message announces.
void Deliver(uint32_t window, uint32_t message, uint32_t wParam, uint32_t lParam) {
    OsInputSendMessage(window, message, wParam, lParam);
}

const ImePlatform kStandIn = {
    PlatImeGetLayout,
    CodePage,
    LeadByte,
    PlatImeKeyDown,
    [] { return 0u; },
    PlatImeGetContext,
    PlatImeReleaseContext,
    PlatImeAssociateContext,
    PlatImeCreateContext,
    PlatImeDestroyContext,
    PlatImeNotify,
    nullptr,
    nullptr,
    PlatImeGetOpenStatus,
    PlatImeGetConversionStatus,
    PlatImeGetCompositionString,
    PlatImeGetCandidateList,
    PlatImeGetImeFileName,
    PlatImeGetVirtualKey,
    PlatImeDisableTextFrameService,
    PlatImeHideToolbar,
    PlatImeRestoreToolbar,
    PlatImeLockContext,
    PlatImeUnlockContext,
    PlatImeBlockSize,
    PlatImeLockBlock,
    PlatImeUnlockBlock,
    PlatImeGetFileVersionInfoSize,
    PlatImeGetFileVersion,
    PlatImeHasReadingExport,
    PlatImeGetReadingString,
    PlatImeShowReadingWindow,
    PlatImeGetKeyState,
    PlatImeGetWindowStyle,
    PlatImeReadUserValue,
    [] { return 0u; },
    AnsiToWide,
    // No text-services framework exists on this system, and it is of the
    // NT family (no ANSI forms).
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

void ImeUseStandIn() {
    PlatImeSetSink(Deliver);
    ImeSetPlatform(&kStandIn);
}
