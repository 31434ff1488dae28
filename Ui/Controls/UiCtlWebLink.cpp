// The web link control (see UiCtlWebLink.h).
#include "Ui/Controls/UiCtlWebLink.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlTextBtn.h"
#include "Shell/Text.h"
#include "Shell/Url.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlTip.h"
#include "Ui/Controls/UiTip.h"

namespace {

constexpr uint32_t kPageBytes = 256, kAddressBytes = 256;
constexpr uint32_t kButtonStyle = 0x300, kButtonText = 3, kTipText = 8, kDefaultPage = 4;
constexpr uint32_t kEncyclopedia = 20;
// Exclusive upper limits for the subject numbers: quest 1439 is accepted, 1440 is refused.
constexpr uint32_t kQuests = 1440, kMaps = 877, kSkills = 3422, kProfessions = 11;

// Borrowed, not copied: the caller's record must outlive its use here. The record and each of its
// functions are tested before a call.
const UiCtlWebLinkServices* s_services = nullptr;

// The subject is held in kind_, value_, second_ and guildPage_, and the address is built from them
// whenever it is needed. Every change of subject must therefore end in SetTooltip, the one place
// where a derived text is stored outside this object.
class CUiCtlWebLink : public CUiFrame {
public:
    void OnCreate(uintptr_t) override {
        // The button has child id 0, by which the other methods find it. It has to exist before
        // SetTooltip, which does nothing without it.
        FrameCreate(frame, kButtonStyle, 0, CtlTextBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(kButtonText)),
                    nullptr);
        // Starts as a plain page link, so a click has a target before any subject message arrives.
        kind_ = 0, value_ = kDefaultPage;
        SetTooltip();
        FrameRegisterBroadcast(frame, FRAME_MSG_FONT_SET);
    }

    // A message handled here answers 0 and goes no further. The font broadcast returns false,
    // because it only prompts a new tooltip.
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t l, uint32_t* result) {
        switch (rec->msg) {
        // The first argument of Set is the kind, and it must match the cases in Address: 0 page, 1
        // quest, 2 guild, 3 map, 4 skill, 5 profession.
        case UI_WEB_LINK_SET_PAGE: Set(0, uint32_t(w), w >= URL_KIND_FIRST && w <= URL_KIND_LAST); break;
        case UI_WEB_LINK_SET_QUEST: Set(1, uint32_t(w), w < kQuests); break;
        case UI_WEB_LINK_SET_GUILD: SetGuild(reinterpret_cast<const char16_t*>(w)); break;
        // lParam 0 asks for the outpost page; 1 lets the map's type decide between explorable and
        // mission.
        case UI_WEB_LINK_SET_MAP: Set(3, uint32_t(w), w < kMaps && l <= 1, uint32_t(l)); break;
        case UI_WEB_LINK_SET_SKILL: Set(4, uint32_t(w), w < kSkills); break;
        case UI_WEB_LINK_SET_PROFESSION: Set(5, uint32_t(w), w < kProfessions); break;
        case UI_WEB_LINK_GET_TEXT: {
            auto* out = reinterpret_cast<Array<char16_t>*>(w);
            if (!out) break;
            const FrameId button = FrameGetChild(frame, 0);
            const uint32_t n = button ? CtlTextBtnGetTextLength(button) : 0;
            // Emptied first so that a reused array holds just this text. The extra element is for
            // the terminator, so without a button the result is one zero character.
            ArrayTruncate(out, 0);
            ArrayAppend(out, n + 1);
            if (button) CtlTextBtnGetText(button, out->data, n + 1);
            else out->data[0] = 0;
            break;
        }
        case UI_WEB_LINK_IS_LINK:
            if (w) *reinterpret_cast<uint32_t*>(w) = 1;
            break;
        case UI_WEB_LINK_SET_LABEL:
            if (const FrameId button = FrameGetChild(frame, 0))
                CtlTextBtnSetText(button, reinterpret_cast<const uint16_t*>(w));
            break;
        case FRAME_MSG_FONT_SET: SetTooltip(); return false;
        default: return false;
        }
        *result = 0;
        return true;
    }

    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (!n || n->childId != 0) return;
        if (n->code == CTL_TEXTBTN_CLICKED) {
            char address[kAddressBytes];
            Address(address, sizeof address);
            // A subject without an address makes the click do nothing.
            if (!address[0]) return;
            if (s_services && s_services->open) s_services->open(address);
            else LogMsgA(LOG_LEVEL_NOTICE, "Web link: no opener for %s", address);
        } else if (n->code == 8) {
            // The button's notification 8 is passed up under the code 7, with both parameters
            // unchanged.
            FrameNotifyParent(frame, 7, n->wparam, n->lparam);
        }
    }

    void OnRect(uintptr_t w) override {
        const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
        const FrameId button = FrameGetChild(frame, 0);
        if (!info || !button) return;
        FrameRect r{0, 0, info->width, info->height};
        FramePlace(button, 0xC4, &r, nullptr);
    }

    void OnQuerySize(uintptr_t w) override {
        const auto* q = reinterpret_cast<const FrameSizeQuery*>(w);
        const FrameId button = FrameGetChild(frame, 0);
        if (!q || !q->answer || !button) return;
        const FrameSize s = FrameMeasure(button, {q->availWidth, q->availHeight});
        // The control is exactly as large as its button, apart from 8 units of extra height in the
        // tall style; OnRect then gives the button the whole area.
        q->answer[0] = s.width;
        q->answer[1] = s.height + (FrameTestStyle(frame, UI_WEB_LINK_STYLE_TALL) ? 8.0f : 0.0f);
    }

    // The address a click opens now; empty when none can be made.
    void Address(char* out, uint32_t size) const {
        // Set first, so that a kind without a case, such as the initial one, leaves an empty
        // string.
        out[0] = 0;
        if (kind_ == 0) {
            UrlBuildLink(value_, size, out);
            return;
        }
        char page[kPageBytes];
        switch (kind_) {
        case 1: std::snprintf(page, sizeof page, "Game_link:Quest_%u", value_); break;
        // Fits without a check because SetGuild built the text in a buffer of the same kPageBytes,
        // terminator included.
        case 2: std::memcpy(page, guildPage_.c_str(), guildPage_.size() + 1); break;
        case 3: {
            // The map's record is read only when second_ is not 0, and Set has already limited
            // value_ to the map range. Map 5 with second_ 1 and type 2 gives
            // "Game_link:Explorable_5".
            const char* form = second_ == 0                             ? "Game_link:Outpost_%u"
                               : ConstMissionGet(value_)->mapType == 2 ? "Game_link:Explorable_%u"
                                                                       : "Game_link:Mission_%u";
            std::snprintf(page, sizeof page, form, value_);
            break;
        }
        case 4: std::snprintf(page, sizeof page, "Game_link:Skill_%u", value_); break;
        case 5: std::snprintf(page, sizeof page, "Game_link:Skills_for_profession_%u", value_); break;
        default: return;
        }
        UrlBuild(kEncyclopedia, page, size, out);
    }

    // The site the tooltip names: the address without "http://", cut at its
    // first "/" for the encyclopedia.
    void Site(char* out, uint32_t size) const {
        char address[kAddressBytes];
        Address(address, sizeof address);
        const char* s = std::strncmp(address, "http://", 7) == 0 ? address + 7 : address;
        // isWiki is asked about the address without its scheme. If it agrees, "host/wiki/Page" is
        // cut to "host"; with no service the full remainder is shown.
        std::string site(s);
        if (s_services && s_services->isWiki && s_services->isWiki(s))
            if (const size_t slash = site.find('/'); slash != std::string::npos) site.resize(slash);
        std::snprintf(out, size, "%s", site.c_str());
    }

private:
    // The caller works out `valid`, since each kind has its own range. A refused value changes
    // nothing, so the previous link and tooltip still belong together.
    void Set(uint32_t kind, uint32_t value, bool valid, uint32_t second = 0) {
        if (!valid) {
            LogMsgA(LOG_LEVEL_ERROR, "Web link: subject %u (%u) of kind %u is out of range; the link is kept", value,
                    second, kind);
            return;
        }
        kind_ = kind, value_ = value, second_ = second;
        // Only kind 2 uses the guild page, so any other subject drops it.
        guildPage_.clear();
        SetTooltip();
    }
    void SetGuild(const char16_t* name) {
        // The page is built in a local buffer, and the members change only after it succeeds; a
        // bad name leaves the old link whole.
        char page[kPageBytes];
        if (!name || !UiCtlWebLinkGuildPage(name, page, sizeof page)) {
            LogMsgA(LOG_LEVEL_ERROR, "Web link: a guild name that is empty or too long for its page; the link is kept");
            return;
        }
        kind_ = 2, value_ = 0, second_ = 0;
        guildPage_ = page;
        SetTooltip();
    }
    void SetTooltip() {
        const FrameId button = FrameGetChild(frame, 0);
        if (!button) return;
        char site[kAddressBytes];
        Site(site, sizeof site);
        // Widens byte by byte, which relies on the address being plain ASCII.
        std::u16string wide(site, site + std::strlen(site));
        UiTipSetText(button, UI_TIP_STYLE_WIDE,
                     TextEncodeIdArgs(kTipText, TEXT_PARAM_STR1, wide.c_str(), TEXT_PARAM_END));
    }

    // The kind stays "none" only until OnCreate picks the default page.
    uint32_t    kind_ = UI_WEB_LINK_KIND_NONE, value_ = 0, second_ = 0;
    std::string guildPage_;
};

// Asks the frame for its object through a private message that UiCtlWebLinkProc answers. The
// pointer starts null, so a frame that leaves the message unanswered yields null.
CUiCtlWebLink* Get(FrameId frame) {
    CUiCtlWebLink* c = nullptr;
    FrameSendMessage(frame, FRAME_MSG_FIRST_USER + 30, reinterpret_cast<uintptr_t>(&c), 0);
    return c;
}

}  // namespace

void UiCtlWebLinkSetServices(const UiCtlWebLinkServices* services) { s_services = services; }

bool UiCtlWebLinkGuildPage(const char16_t* name, char* out, uint32_t size) {
    if (!name || !name[0]) return false;
    std::u16string underscored(name);
    // Must come before the encoding, which would otherwise be given the spaces themselves.
    for (char16_t& c : underscored)
        if (c == u' ') c = u'_';
    std::vector<char> utf8(StrUtf8Size(underscored.c_str(), 0xFFFFFFFFu) + 1);
    StrToUtf8(utf8.data(), uint32_t(utf8.size()), underscored.c_str());
    std::vector<char> encoded(UrlEncodedSize(utf8.data()));
    UrlEncode(encoded.data(), utf8.data(), uint32_t(encoded.size()));
    // 6 is the length of "Guild:" and 1 the terminator: an encoded name of 8 bytes needs 15, and a
    // 256-byte page holds at most 249.
    const size_t need = 6 + std::strlen(encoded.data()) + 1;
    if (need > size) return false;  // never cut: a cut name is another guild's page
    std::snprintf(out, size, "Guild:%s", encoded.data());
    return true;
}

uint32_t UiCtlWebLinkProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    // Answered only once the frame has an object in its user data; wParam must point to the
    // pointer to fill.
    if (rec->msg == FRAME_MSG_FIRST_USER + 30 && rec->userData && *rec->userData) {
        *reinterpret_cast<CUiCtlWebLink**>(wparam) = UiCtlInstance<CUiCtlWebLink>::Get(rec);
        return 1;
    }
    return UiCtlInstance<CUiCtlWebLink>::Proc(rec, wparam, lparam);
}

// `out` needs room for at least one byte, as it is emptied before the object is looked up; a frame
// without one leaves it empty.
void UiCtlWebLinkGetAddress(FrameId frame, char* out, uint32_t size) {
    out[0] = 0;
    if (const CUiCtlWebLink* c = Get(frame)) c->Address(out, size);
}
void UiCtlWebLinkGetSite(FrameId frame, char* out, uint32_t size) {
    out[0] = 0;
    if (const CUiCtlWebLink* c = Get(frame)) c->Site(out, size);
}

// ---------------------------------------------------------------- link button

uint32_t UiCtlLinkButtonProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    // Tooltip chrome around one button, child 0. Measuring and user messages go inward to the
    // button; its notifications come outward to the parent.
    const FrameId frame = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: *reinterpret_cast<FrameClassInfo*>(w)->baseProc = UiCtlTipProc; break;
    case FRAME_MSG_CREATE: {
        // The handlers below finish their own creation before the child is added.
        const uint32_t r = FrameCallNext(rec, w, l);
        // Keeps the frame's style bits above the low twelve and replaces those twelve: 0x4123
        // becomes 0x4280.
        const uint32_t style = (FrameTestStyle(frame, 0xFFFFFFFFu) & ~0xFFFu) | 0x280;
        // The creation parameter is handed to the button, so callers pass what UiCtlBtnProc
        // expects.
        const FrameId button = FrameCreate(frame, style, 0, UiCtlBtnProc, w, nullptr);
        FrameSetHandlerFlags(button, UiCtlBtnProc, 1, 1);
        return r;
    }
    case FRAME_MSG_VISIBILITY: {
        const bool shown = w != 0;
        // The button follows its frame in both visibility and mouse mask, so neither keeps taking
        // the mouse while hidden.
        if (const FrameId button = FrameGetChild(frame, 0)) {
            FrameShow(button, shown);
            FrameSetMouseMask(button, shown ? 17 : 0, shown ? 0 : 0xFFFFFFFFu);
        }
        FrameSetMouseMask(frame, shown ? 17 : 0, shown ? 0 : 0xFFFFFFFFu);
        break;
    }
    case FRAME_MSG_INSETS_QUERY: {
        // The chrome has to answer first, as this only trims its numbers: the tooltip's {7, 9, 7,
        // 9} becomes {5, 7, 5, 7}.
        const uint32_t r = FrameCallNext(rec, w, l);
        if (auto* in = reinterpret_cast<float*>(w))
            for (int i = 0; i < 4; ++i) in[i] -= 2;
        return r;
    }
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        // Codes up to 5 stop here; higher ones are sent on from this frame, so the parent need not
        // know of the inner button.
        if (n && n->code > 5) FrameNotifyParent(frame, n->code, n->wparam, n->lparam);
        return 0;
    }
    case FRAME_MSG_SIZE_QUERY: {
        const auto* q = reinterpret_cast<const FrameSizeQuery*>(w);
        const FrameId button = FrameGetChild(frame, 0);
        if (q && q->answer && button) {
            const FrameSize s = FrameMeasure(button, {q->availWidth, q->availHeight});
            q->answer[0] = s.width, q->answer[1] = s.height;
        }
        return 0;
    }
    default:
        // The button's result is returned directly. Without a button the message falls through to
        // the next handler.
        if (rec->msg >= FRAME_MSG_FIRST_USER) {
            if (const FrameId button = FrameGetChild(frame, 0)) return FrameSendMessage(button, rec->msg, w, l);
        }
        break;
    }
    return FrameCallNext(rec, w, l);
}
