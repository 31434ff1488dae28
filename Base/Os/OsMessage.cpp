// Message boxes: see OsMessage.h.
#include "Base/Os/OsMessage.h"

#include "Base/rtl/Log.h"

#include <atomic>
#include <cstdio>

namespace {
std::atomic<OsMessageHandler> s_handler{nullptr};
}

OsMessageHandler OsMessageSetHandler(OsMessageHandler handler) { return s_handler.exchange(handler); }

void OsMessageBoxA(uintptr_t owner, const char* text, const char* caption, uint32_t flags) {
    text = text ? text : "";
    caption = caption ? caption : "";
    LogMsgA(LOG_LEVEL_ERROR, "%s: %s", caption, text);
    if (OsMessageHandler handler = s_handler.load())
        if (handler(owner, text, caption, flags))
            return;
    std::fprintf(stderr, "%s: %s\n", caption, text);
}
