/*
 * Small stateless helpers for the UI. The link functions all end in one broadcast carrying a
 * narrow address, and the screen query uses a broadcast to collect an answer. Both pass pointers
 * to the caller's or their own stack memory, so a receiver must copy what it wants to keep.
 */
#include "Ui/Pregame/UiServices.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Sound/Snd.h"
#include "Shell/Url.h"
#include "Client/Const/ConstSkill.h"

void UiOpenUrlById(uint32_t linkId) {
    ASSERT(linkId >= URL_KIND_FIRST && linkId <= URL_KIND_LAST);
    char address[URL_LINK_BUFFER];
    UrlBuildLink(linkId, sizeof address, address);
    UiOpenUrl(address);
}

void UiOpenUrl(const char* address) {
    ASSERT(address != nullptr && *address != 0);
    FrameBroadcast(UI_MSG_OPEN_URL, reinterpret_cast<uintptr_t>(address), 0);
}

uint32_t UiOpenUrlW(const char16_t* address) {
    ASSERT(address != nullptr && *address != 0);
    // The size includes the terminator: 1023 bytes of text give 1024 and pass, one byte more is
    // refused before the conversion.
    const uint32_t size = StrUtf8Size(address, 0xFFFFFFFFu);
    if (size > UI_URL_MAX_UTF8) {
        LogMsgA(LOG_LEVEL_ERROR, "Ui: web address of %u bytes refused (at most %u)", size - 1,
                UI_URL_MAX_UTF8 - 1);
        return 0;
    }
    char utf8[UI_URL_MAX_UTF8];
    StrToUtf8(utf8, sizeof utf8, address);
    UiOpenUrl(utf8);
    return 1;
}

uint32_t UiUrlIsWiki(const char* address) {
    ASSERT(address != nullptr);
    return std::strstr(address, "wiki.") ? 1 : 0;
}

uint32_t UiQueryScreen() {
    uint32_t reply = UI_SCREEN_NONE;
    FrameBroadcast(UI_MSG_QUERY_SCREEN, reinterpret_cast<uintptr_t>(&reply), 0);
    return reply;
}

void UiSay(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    // Text beyond 511 characters is cut off, never written past the buffer.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fprintf(stderr, "Vy: %s\n", line);
}
