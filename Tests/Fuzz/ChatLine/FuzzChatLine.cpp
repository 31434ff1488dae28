// Fuzz target of the chat log's line rebuild over server texts: the first
// byte is the line's channel (0..15), the second the filter mode (0..3), the
// rest the decoded text as UTF-16 (little-endian). Whatever it holds, a text
// without the sender's mark is left alone; otherwise the literal runs hide
// every character of the sender's text (a second pass finds nothing more to
// rebuild), link ids count up from 2, and no link record has a kind other
// than a skill or an equipment template.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Client/State/CtChatFilter.h"
#include "Ui/Game/Chat/GmChatLog.h"

namespace {
const char16_t* Label(uint32_t kind, void*) { return kind == 0 ? u"[S]" : u"<E>"; }

// The filter grows and shrinks words and hits the words of the markup.
void BindFilter() {
    static bool done = [] {
        const std::u16string p =
            u"\uFEFF[Words]\r\nbad=terrible\r\nworse=w\r\nquote=\r\na=<a=9>\r\nc=]\r\n[Strict]\r\np=<p>\r\n";
        CtChatFilterSetText(p.data(), uint32_t(p.size()));
        return true;
    }();
    (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 8192) return 0;
    BindFilter();
    const uint32_t channel = data[0] & 15, mode = data[1] & 3;
    std::u16string in;
    for (size_t i = 2; i + 1 < size; i += 2) {
        const char16_t c = char16_t(data[i] | data[i + 1] << 8);
        if (!c) break;
        in.push_back(c);
    }
    Array<char16_t> a;
    CtTextAssign(&a, in.data(), uint32_t(in.size()));
    GmChatLineQuoteParagraphs(&a, channel, mode);
    std::vector<GmChatLogLink> links;
    const GmChatLineLinkEnv env{channel, 0xFF00FF00u, mode, Label, nullptr};
    GmChatLineParseLinks(&a, env, &links);
    if (!a.count || a.data[a.count - 1] != 0) abort();
    const std::u16string out(a.data);
    ArrayDestroy(&a);
    if (in.find(u"<quote>") == std::u16string::npos) {
        if (out != in || !links.empty()) abort();  // not the sender's text: untouched
        return 0;
    }
    uint32_t id = GM_CHAT_LOG_LINK_FIRST;
    for (const GmChatLogLink& l : links) {
        if (l.id != id++ || l.kind > 1 || l.code.empty() || l.name.size() > in.size() * 8) abort();
    }
    // The runs hide every character of the sender's text: a second pass
    // finds no sender's mark left outside them and changes nothing.
    Array<char16_t> again;
    CtTextAssign(&again, out.data(), uint32_t(out.size()));
    std::vector<GmChatLogLink> none;
    GmChatLineParseLinks(&again, env, &none);
    if (std::u16string(again.data) != out || !none.empty()) abort();
    ArrayDestroy(&again);
    return 0;
}
