// The rebuild of a chat line's decoded text before it is shown: paragraph
// pieces and the sender's text become literal runs, template links become
// links. Every piece of the sender's text is filtered before it is measured,
// and the filter never sees the markup around it, so that the run lengths
// stay exact and no sender character is read as markup.
#include "Ui/Game/Chat/GmChatLog.h"

#include "Base/rtl/Str.h"
#include "Client/State/AcctCliTemplateCodec.h"
#include "Client/State/CtChatFilter.h"

#include <string>
#include <string_view>

namespace {

using View = std::u16string_view;

constexpr View kQuote = u"<quote>";
constexpr View kQuoteValue = u"<quote=";
constexpr View kParagraph = u"<p>";
constexpr uint32_t kTrustChannel3 = 3, kTrustChannel12 = 12, kParagraphChannel = 11;

View Whole(const Array<char16_t>* text) {
    uint32_t n = 0;
    while (n < text->count && text->data[n]) ++n;
    return View(text->data, n);
}

// The position of the "<quote>" that starts the sender's text: the first one
// outside every "<quote=n>" literal run before it; npos when none.
size_t SenderStart(View t) {
    for (size_t i = 0; i < t.size();) {
        if (t.compare(i, kQuote.size(), kQuote) == 0) return i;
        if (t.compare(i, kQuoteValue.size(), kQuoteValue) == 0) {
            size_t   k = i + kQuoteValue.size();
            uint64_t n = 0;
            while (k < t.size() && t[k] >= u'0' && t[k] <= u'9' && n <= t.size()) n = n * 10 + (t[k++] - u'0');
            if (k < t.size() && t[k] == u'>' && k > i + kQuoteValue.size()) {
                i = k + 1 + size_t(n < t.size() ? n : t.size());
                continue;
            }
        }
        ++i;
    }
    return View::npos;
}

// The sender's piece, chat-filtered.
std::u16string Filtered(View piece, uint32_t mode) {
    Array<char16_t> a;
    CtTextAssign(&a, piece.data(), uint32_t(piece.size()));
    CtFilterText(&a, mode);
    std::u16string out(Whole(&a));
    ArrayDestroy(&a);
    return out;
}

void AppendRun(std::u16string* out, View literal) {
    if (literal.empty()) return;
    char16_t tag[24];
    StrPrintf(tag, 24, u"<quote=%u>", uint32_t(literal.size()));
    *out += tag;
    *out += literal;
}

void Replace(Array<char16_t>* text, const std::u16string& s) { CtTextAssign(text, s.data(), uint32_t(s.size())); }

// A template link "[name;code]" at t[open]: the positions of ";" and "]",
// or false when none starts there.
bool LinkAt(View t, size_t open, size_t* semi, size_t* close) {
    const size_t s = t.find(u';', open + 1);
    if (s == View::npos || s == open + 1) return false;
    const size_t c = t.find(u']', s + 1);
    if (c == View::npos || c == s + 1) return false;
    // The name ends at its ";": a "]" or "[" before it means the bracket
    // closed or opened again without a code.
    if (t.substr(open + 1, s - open - 1).find_first_of(u"[]") != View::npos) return false;
    if (t.substr(s + 1, c - s - 1).find(u'[') != View::npos) return false;
    *semi = s;
    *close = c;
    return true;
}

}  // namespace

void GmChatLineQuoteParagraphs(Array<char16_t>* text, uint32_t channel, uint32_t filterMode) {
    const View   t = Whole(text);
    const size_t at = SenderStart(t);
    if (at == View::npos || channel != kParagraphChannel) return;
    std::u16string out(t.substr(0, at));
    View sender = t.substr(at + kQuote.size());
    for (size_t p; (p = sender.find(kParagraph)) != View::npos; sender.remove_prefix(p + kParagraph.size()))
        AppendRun(&out, Filtered(sender.substr(0, p), filterMode));
    out += kQuote;
    out += sender;
    Replace(text, out);
}

void GmChatLineParseLinks(Array<char16_t>* text, const GmChatLineLinkEnv& env, std::vector<GmChatLogLink>* links) {
    links->clear();
    const View   t = Whole(text);
    const size_t at = SenderStart(t);
    if (at == View::npos) return;
    std::u16string out(t.substr(0, at));
    const View     sender = t.substr(at + kQuote.size());
    size_t         done = 0;  // the sender's text before this is written
    if (env.channel != kTrustChannel3 && env.channel != kTrustChannel12) {
        uint32_t id = GM_CHAT_LOG_LINK_FIRST;
        for (size_t open = sender.find(u'['); open != View::npos; open = sender.find(u'[', open + 1)) {
            size_t semi, close;
            if (!LinkAt(sender, open, &semi, &close)) continue;
            const std::u16string code(sender.substr(semi + 1, close - semi - 1));
            const uint32_t       kind = AcctTemplateCodeKind(code.c_str());
            if (kind > ACCT_TEMPLATE_EQUIPMENT) break;  // the rest stays plain text
            const std::u16string name = Filtered(sender.substr(open + 1, semi - open - 1), env.filterMode);
            const char16_t*      label = env.label ? env.label(kind, env.user) : nullptr;
            AppendRun(&out, Filtered(sender.substr(done, open - done), env.filterMode));
            char16_t tag[64];
            StrPrintf(tag, 64, u"<a=%u color=@Quest>[", id);
            out += tag;
            out += label ? label : u"";
            StrPrintf(tag, 64, u"</a><a=%u color=%u><quote=%u>", id, env.textColour, uint32_t(name.size()));
            out += tag;
            out += name;
            StrPrintf(tag, 64, u"</a><a=%u color=@Quest>]</a>", id);
            out += tag;
            links->push_back({id, code, name, kind});
            ++id;
            done = close + 1;
            open = close;
        }
    }
    AppendRun(&out, Filtered(sender.substr(done), env.filterMode));
    Replace(text, out);
}
