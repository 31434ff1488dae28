// The chat window's tables (pages, channels, prefixes, keys, colours), the
// composition of a sent line and the call-key query. The window itself is in
// GmChatWindow.cpp.
#include "Ui/Game/Chat/GmChat.h"

#include <iterator>

#include "Base/rtl/Assert.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Ui/Game/GmWalk.h"

namespace {

constexpr ChatChannel kPageChannel[GM_CHAT_PAGE_COUNT] = {3, 0, 9, 11, 12, 14};
constexpr uint32_t    kPageKey[GM_CHAT_PAGE_COUNT] = {49, 53, 50, 51, 52, 3};

struct ChannelColours {
    uint32_t text, name;
};
constexpr ChannelColours kColours[CHAT_CHANNEL_COUNT] = {
    {0xFFE0E0E0, 0xFFFFC060}, {0xFFE0E0E0, 0xFF60A0FF}, {0xFFC0D0FF, 0xFFC0D0FF}, {0xFFFFFFFF, 0xFFFFFF80},
    {0xFFB0B0B0, 0xFFCCCCCC}, {0xFF50FFDF, 0xFF50FFDF}, {0xFFFFFFFF, 0xFFFFFFFF}, {0xFFCCCCCC, 0xFFCCCCCC},
    {0xFF50FFDF, 0xFFCCCCCC}, {0xFFE0E0E0, 0xFF00FF60}, {0xFF80FF80, 0xFF80FF80}, {0xFFE0E0E0, 0xFF80C0FF},
    {0xFFFFC4C0, 0xFFFFC0C4}, {0xFFFF9020, 0xFFFF9020}, {0xFFE0E0E0, 0xFF80C0FF},
};
constexpr uint32_t kOtherColour = 0xFFCCCCCC;

// A typed text that starts with one of these is sent as typed.
constexpr char16_t kTypedPrefixes[] = u"!#$%/@\"";

bool StartsWithPrefix(const char16_t* text) {
    for (const char16_t* p = kTypedPrefixes; *p; ++p)
        if (text[0] == *p) return true;
    return false;
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

}  // namespace

ChatChannel GmChatPageChannel(uint32_t page) {
    return page < GM_CHAT_PAGE_COUNT ? kPageChannel[page] : CHAT_CHANNEL_NONE;
}

char16_t GmChatChannelPrefix(ChatChannel channel) {
    switch (channel) {
    case 0: return u'%';
    case 3: return u'!';
    case 9: return u'@';
    case 11: return u'#';
    case 12: return u'$';
    case 14: return u'"';
    default: return 0;
    }
}

uint32_t GmChatPageKey(uint32_t page) { return page < GM_CHAT_PAGE_COUNT ? kPageKey[page] : GM_CHAT_KEY_NONE; }

uint32_t GmChatKeyPage(uint32_t key) {
    for (uint32_t page = 0; page < GM_CHAT_PAGE_COUNT; ++page)
        if (kPageKey[page] == key) return page;
    return GM_CHAT_PAGE_NONE;
}

uint32_t GmChatTextColor(uint32_t channel) { return channel < CHAT_CHANNEL_COUNT ? kColours[channel].text : kOtherColour; }
uint32_t GmChatNameColor(uint32_t channel) { return channel < CHAT_CHANNEL_COUNT ? kColours[channel].name : kOtherColour; }

bool GmChatIsCallKeyDown() { return !MsCliIsObserving() && GmWalkIsActionKeyDown(GM_CHAT_CALL_ACTION); }

uint32_t GmChatComposeLine(uint32_t page, const char16_t* text, const char16_t* name, char16_t* out,
                           uint32_t capacity) {
    ASSERT(text && out && capacity > 0);
    uint32_t n = 0;
    // Appends one unit; false once the buffer (less its terminator) is full.
    auto put = [&](char16_t c) {
        if (n + 1 >= capacity) return false;
        out[n++] = c;
        return true;
    };
    auto putText = [&](const char16_t* s) {
        for (; s && *s; ++s) {
            // A pair goes in whole or not at all.
            if (IsHighSurrogate(*s) && n + 2 >= capacity) return false;
            if (!put(*s)) return false;
        }
        return true;
    };
    if (!StartsWithPrefix(text)) {
        const char16_t prefix = GmChatChannelPrefix(GmChatPageChannel(page));
        ASSERT(prefix != 0);  // a page without channel composes nothing
        put(prefix);
        if (page == GM_CHAT_PAGE_WHISPER && putText(name)) put(u',');
    }
    putText(text);
    out[n] = 0;
    return n;
}
