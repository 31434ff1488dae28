// Clipboard text for the edit controls, forwarded to the OS clipboard.
#include "Base/rtl/CharClass.h"
#include "Base/Os/OsClipboard.h"

uint32_t ClipboardGetText(Array<char16_t>* text) {
    return OsClipboardGetText(0xFFFFFFFFu, text);
}

int ClipboardSetText(const char16_t* text) {
    return OsClipboardSetText(text);
}
