// Clipboard text, kept within the process until the window layer provides
// the desktop's clipboard.
#include "Base/Os/OsClipboard.h"
#include "Base/Os/OsLock.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Str.h"

namespace {

OsLock s_lock = OS_LOCK_STATIC_INIT;
char16_t* s_text;  // owned copy, or null when the clipboard is empty

struct ClipboardExit {
    ~ClipboardExit() {
        MemFree(s_text);
        s_text = nullptr;
    }
} s_exit;

}  // namespace

uint32_t OsClipboardGetText(uint32_t n, Array<char16_t>* array) {
    ASSERT_AT(array->count == 0, "OsClipboard", 0);
    {
        OsLockHold hold(&s_lock);
        if (s_text && n > 1) {
            uint32_t len = StrLen(s_text);
            if (len > n - 1)
                len = n - 1;
            char16_t* dst = ArrayAppend(array, len);
            MemCopy(dst, s_text, len * 2);
        }
    }
    ArrayAdd(array, char16_t(0));
    return array->count;
}

int OsClipboardSetText(const char16_t* text) {
    char16_t* copy = text ? StrClone(text) : nullptr;
    OsLockHold hold(&s_lock);
    MemFree(s_text);
    s_text = copy;
    return 1;
}
