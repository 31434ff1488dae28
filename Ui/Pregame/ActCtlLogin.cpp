#include "Ui/Pregame/ActCtlLogin.h"

#include <string.h>

#include <algorithm>
#include <cstring>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Str.h"
#include "Client/Net/GcApi.h"
#include "Client/Net/GcPortal.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Controls/CtlPage.h"
#include "Engine/Frame/FrText.h"
#include "Shell/Pr.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlPage.h"
#include "Ui/Pregame/GmName.h"
#include "Ui/Pregame/UiServices.h"

namespace {

constexpr uint32_t kTextAccount = 171, kTextPassword = 172, kTextRemember = 89051, kTextSecurityTitle = 89049,
                   kTextSecurityDesc = 89050, kTextTab = 89218, kTextLiteral = 8;
constexpr uint32_t kLinkSecurity = 15;
constexpr uint32_t kAccountChars = 64, kSecurityChars = 20;
// The password box takes one character more than a password may have, so
// that an entry over the limit is seen (and refused) rather than cut.
constexpr uint32_t kPasswordBoxChars = ACT_CTL_LOGIN_PASSWORD_MAX + 1;
constexpr uint32_t kLabelStyle = 0x20000, kLabelTextStyle = 8;
constexpr uint32_t kRememberStyle = 0x8000, kPasswordStyle = 0x1000000, kSecurityStyle = 0x92E000;
constexpr uint32_t kAccountStyleBit = 0x400000;
constexpr uint32_t kSuffixStyle = 0x20100, kSuffixColour = 0x60FFFFFF;  // (255, 255, 255, 96)
constexpr uint32_t kPageControlStyle = 0x22300;
constexpr uint32_t kPageId = 0;  // the page within the page control
constexpr uint32_t kDomainNone = 3;
constexpr uint32_t kEmailCharMode = 4;

void PortalLogin(const char16_t* e, const char16_t* p, const char16_t* c, const char16_t* s) {
    GcPortalLogin(e, p, c, s);
}
const ActLoginGc kLoginLayer = {
    PortalLogin, GcPortalSecondaryAuth, GcLogout, GcCancelRequest, GcSetPasswordLength,
    GcChangeEmail, GcResendValidationMail, GcGetEmail, GcGetAuthStatus,
};
const ActLoginGc* g_gc = &kLoginLayer;

// ---------------------------------------------------------------- edit boxes

uint32_t EditLength(FrameId edit) {
    uintptr_t n = 0;
    if (edit) FrameSendMessage(edit, CTL_EDIT_GET_LENGTH, 0, reinterpret_cast<uintptr_t>(&n));
    return uint32_t(n);
}

void EditText(FrameId edit, char16_t* out, uint32_t capacity) {
    out[0] = 0;
    if (edit) FrameSendMessage(edit, CTL_EDIT_GET_TEXT, capacity, reinterpret_cast<uintptr_t>(out));
    out[capacity - 1] = 0;
}

void SetEditText(FrameId edit, const char16_t* text) {
    if (edit) FrameSendMessage(edit, CTL_EDIT_SET_TEXT, reinterpret_cast<uintptr_t>(text ? text : u""), 0);
}

FrameId CreateEdit(FrameId page, uint32_t id, uint32_t style, FrameProc proc, uint32_t chars, const char16_t* name) {
    const FrameId edit = FrameCreate(page, style, id, proc, 0, name);
    FrameSendMessage(edit, CTL_EDIT_SET_MAXLENGTH, chars + 1, 0);
    return edit;
}

FrameId CreateLabel(FrameId page, uint32_t id, FrameProc proc, uint32_t textId, uint32_t textStyle,
                    const char16_t* name) {
    if (proc == CtlTextMlProc) {
        const FrameId t = FrameCreate(page, kLabelStyle, id, proc, 0, name);
        CtlTextMlSetText(t, TextEncodeId(textId));
        return t;
    }
    const FrameId t = FrameCreate(page, kLabelStyle, id, proc, reinterpret_cast<uintptr_t>(TextEncodeId(textId)), name);
    FrameSendMessage(t, CTL_TEXT_SET_STYLE, textStyle, 0);
    return t;
}

// ---------------------------------------------------------------- account box

struct AccountBox {
    uint32_t domainKind = kDomainNone;
    uint32_t shownKind = 0;  // the suffix kind the suffix child shows, 0 none
};

AccountBox* AccountOf(FrameMsgRecord* rec) { return reinterpret_cast<AccountBox*>(*rec->userData); }

int32_t LoginRegion() {
    int32_t region = -1;
    g_gc->getAuthStatus(&region);
    return region;
}

// Shows, changes or removes the suffix child for the box's text.
void RefreshSuffix(FrameId edit, AccountBox* box, bool force) {
    char16_t typed[kAccountChars + 1];
    EditText(edit, typed, kAccountChars + 1);
    bool at = false;
    for (const char16_t* c = typed; *c; ++c) at |= *c == u'@';
    const uint32_t k = at ? 0 : ActCtlLoginSuffixKind(box->domainKind, TextGetLanguage(), LoginRegion());
    FrameId suffix = FrameGetChild(edit, ACT_CTL_LOGIN_SUFFIX_CHILD);
    if (!k) {
        if (suffix) FrameDestroy(suffix);
        box->shownKind = 0;
        return;
    }
    if (suffix && k == box->shownKind && !force) return;
    if (!suffix) {
        suffix = FrameCreate(edit, kSuffixStyle, ACT_CTL_LOGIN_SUFFIX_CHILD, CtlTextProc, 0, nullptr);
        FrameSendMessage(suffix, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&kSuffixColour), 0);
    }
    box->shownKind = k;
    CtlTextSetText(suffix, TextEncodeIdArgs(kTextLiteral, TEXT_PARAM_STR1, ActCtlLoginSuffix(k), TEXT_PARAM_END));
}

// Marks every character an account address cannot hold.
void MarkRefused(FrameId edit) {
    char16_t typed[kAccountChars + 1];
    EditText(edit, typed, kAccountChars + 1);
    uint32_t marks[kAccountChars] = {};
    uint32_t n = 0;
    for (; n < kAccountChars && typed[n]; ++n) {
        char16_t c = typed[n];
        if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
        marks[n] = GmNameIsEmailChar(c, kEmailCharMode) ? 0 : 1;
    }
    const CtlEditAttributes a{n, marks};
    FrameSendMessage(edit, CTL_EDIT_SET_ATTRIBUTES, reinterpret_cast<uintptr_t>(&a), 0);
}

void PlaceSuffix(FrameId edit) {
    const FrameId suffix = FrameGetChild(edit, ACT_CTL_LOGIN_SUFFIX_CHILD);
    if (!suffix) return;
    char16_t typed[kAccountChars + 1];
    EditText(edit, typed, kAccountChars + 1);
    const uint32_t n = StrLen(typed);
    const FrameRect all{0, 0, 10000, 10000};
    const float width = n ? FrameMeasureText(edit, typed, n, all, 0, -1, 0, nullptr).width : 0.0f;
    const FrameSize own = FrameMeasure(suffix, {10000, 10000});
    FrameSetRect(suffix, {width + 4, 0}, own);
}

// ---------------------------------------------------------------- page

FrameId Child(FrameId page, uint32_t id) { return FrameGetChild(page, id); }

bool Usable(FrameId f) { return f && FrameIsShown(f); }

void ReportCompleteness(FrameId page) { FrameNotifyParent(page, 6, ActCtlLoginIsComplete(page), 0); }

// Clears the password box; the edit box wipes what it held.
void ClearPassword(FrameId page) { SetEditText(Child(page, ACT_CTL_LOGIN_EDIT_PASSWORD), u""); }

void FocusCredentials(FrameId page) {
    const FrameId account = Child(page, ACT_CTL_LOGIN_EDIT_ACCOUNT);
    if (account && FrameIsShown(account) && EditLength(account) == 0) FrameSetFocus(account);
    else if (const FrameId password = Child(page, ACT_CTL_LOGIN_EDIT_PASSWORD)) FrameSetFocus(password);
}

// A password entry over the limit: the box is emptied (nothing of it is
// kept or sent) and shows the limit.
void RefuseLongPassword(FrameId page) {
    const FrameId password = Child(page, ACT_CTL_LOGIN_EDIT_PASSWORD);
    SetEditText(password, u"");
    static_assert(ACT_CTL_LOGIN_PASSWORD_MAX == 100, "the limit's text names it");
    const char16_t* limit = u"The password can have at most 100 characters.";
    FrameSendMessage(password, CTL_EDIT_SET_HINT,
                     reinterpret_cast<uintptr_t>(TextEncodeIdArgs(kTextLiteral, TEXT_PARAM_STR1, limit, TEXT_PARAM_END)),
                     0);
}

void Fill(FrameId page, ActDlgLoginCredentials* out) {
    ASSERT(out != nullptr);
    ActDlgLoginCredentialsWipe(out);
    if (const FrameId account = Child(page, ACT_CTL_LOGIN_EDIT_ACCOUNT))
        FrameSendMessage(account, ACT_CTL_LOGIN_ACCOUNT_GET, kAccountChars, reinterpret_cast<uintptr_t>(out->account));
    out->account[kAccountChars - 1] = 0;
    const FrameId password = Child(page, ACT_CTL_LOGIN_EDIT_PASSWORD);
    // A password over the limit never leaves the page, not even cut.
    if (EditLength(password) > ACT_CTL_LOGIN_PASSWORD_MAX) RefuseLongPassword(page);
    const uint32_t length = EditLength(password);
    g_gc->setPasswordLength(length);
    if (password && length) EditText(password, out->password, ACT_CTL_LOGIN_PASSWORD_MAX + 1);
    if (const FrameId security = Child(page, ACT_CTL_LOGIN_EDIT_SECURITY))
        EditText(security, out->securityName, kSecurityChars);
}

// Tab order: account, password, security, account, skipping hidden boxes.
void FocusNext(FrameId page, uint32_t from) {
    static const uint32_t order[] = {ACT_CTL_LOGIN_EDIT_ACCOUNT, ACT_CTL_LOGIN_EDIT_PASSWORD,
                                     ACT_CTL_LOGIN_EDIT_SECURITY};
    uint32_t at = 0;
    while (at < 3 && order[at] != from) ++at;
    for (uint32_t step = 1; step <= 3; ++step) {
        const FrameId next = Child(page, order[(at + step) % 3]);
        if (Usable(next)) {
            FrameSetFocus(next);
            return;
        }
    }
}

void ShowBoxes(FrameId page, uint32_t style, bool shown) {
    if (!shown) return;
    if (!(style & ACT_CTL_LOGIN_NO_ACCOUNT)) FrameShow(Child(page, ACT_CTL_LOGIN_EDIT_ACCOUNT), true);
    FrameShow(Child(page, ACT_CTL_LOGIN_EDIT_PASSWORD), true);
    if (!(style & ACT_CTL_LOGIN_NO_SECURITY)) FrameShow(Child(page, ACT_CTL_LOGIN_EDIT_SECURITY), true);
    FocusCredentials(page);
}

void CreatePage(FrameId page, uint32_t style, const ActDlgLoginDefaults* defaults) {
    CreateLabel(page, ACT_CTL_LOGIN_TXT_ACCOUNT, CtlTextProc, kTextAccount, kLabelTextStyle, u"TxtAccount");
    const FrameId account = CreateEdit(page, ACT_CTL_LOGIN_EDIT_ACCOUNT, 0, ActCtlLoginAccountEditProc, kAccountChars,
                                       u"EditAccount");
    if (defaults && defaults->email) SetEditText(account, defaults->email);
    if (style & ACT_CTL_LOGIN_NO_ACCOUNT) FrameShow(account, false);
    if (!(style & ACT_CTL_LOGIN_NO_REMEMBER)) {
        const FrameId remember = FrameCreate(page, kRememberStyle, ACT_CTL_LOGIN_BTN_REMEMBER, UiCtlBtnProc,
                                             reinterpret_cast<uintptr_t>(TextEncodeId(kTextRemember)), u"BtnRemember");
        FrameSendMessage(remember, CTL_BTN_SET_CHECKED, PrGetFlag(ACT_LOGIN_PREF_REMEMBER) ? 1 : 0, 0);
    }
    CreateLabel(page, ACT_CTL_LOGIN_TXT_PASSWORD, CtlTextProc, kTextPassword, kLabelTextStyle, u"TxtPassword");
    CreateEdit(page, ACT_CTL_LOGIN_EDIT_PASSWORD, kPasswordStyle, CtlEditProc, kPasswordBoxChars, u"EditPassword");
    CreateLabel(page, ACT_CTL_LOGIN_TXT_SECURITY_TITLE, CtlTextProc, kTextSecurityTitle, kLabelTextStyle,
                u"TxtSecurityTitle");
    CreateLabel(page, ACT_CTL_LOGIN_TXT_SECURITY_DESC, CtlTextMlProc, kTextSecurityDesc, 0, u"TxtSecurityDesc");
    const FrameId security =
        CreateEdit(page, ACT_CTL_LOGIN_EDIT_SECURITY, kSecurityStyle, CtlEditProc, kSecurityChars, u"EditSecurity");
    if (defaults && defaults->securityName) SetEditText(security, defaults->securityName);
    if (style & ACT_CTL_LOGIN_NO_SECURITY) FrameShow(security, false);
}

// Children from the top, each at its own height, across the page.
void LayOutPage(FrameId page, const FrameClientInfo* info) {
    float top = info->height;
    for (uint32_t id = ACT_CTL_LOGIN_TXT_ACCOUNT; id <= ACT_CTL_LOGIN_EDIT_SECURITY; ++id) {
        const FrameId c = Child(page, id);
        if (!c || !FrameIsShown(c)) continue;
        const bool edit = id == ACT_CTL_LOGIN_EDIT_ACCOUNT || id == ACT_CTL_LOGIN_EDIT_PASSWORD ||
                          id == ACT_CTL_LOGIN_EDIT_SECURITY;
        const float h = edit ? 24.0f : FrameMeasure(c, {info->width, info->height}).height;
        top -= h;
        FrameSetRect(c, {0, top}, {info->width, h});
        top -= 4;
    }
}

void OnPageNotify(FrameId page, uint32_t style, const FrameNotifyRecord* n) {
    // The rows stack by the labels' measured heights: a label whose text
    // arrives after the page was laid out (a decode is late on a busy
    // machine) has changed its height.
    const bool label = n->childId == ACT_CTL_LOGIN_TXT_ACCOUNT || n->childId == ACT_CTL_LOGIN_TXT_PASSWORD ||
                       n->childId == ACT_CTL_LOGIN_TXT_SECURITY_TITLE || n->childId == ACT_CTL_LOGIN_TXT_SECURITY_DESC;
    if (label && (n->code == CTL_TEXT_NOTIFY_DECODED || n->code == CTL_TEXTML_NOTIFY_DECODED)) {
        FrameInvalidateLayout(page);
        return;
    }
    switch (n->childId) {
    case ACT_CTL_LOGIN_EDIT_PASSWORD:
        if (n->code == CTL_EDIT_CHANGED && EditLength(n->frame) > ACT_CTL_LOGIN_PASSWORD_MAX) RefuseLongPassword(page);
        [[fallthrough]];
    case ACT_CTL_LOGIN_EDIT_ACCOUNT:
    case ACT_CTL_LOGIN_EDIT_SECURITY:
        if (n->code == CTL_EDIT_CHANGED) ReportCompleteness(page);
        else if (n->code == CTL_EDIT_TAB) FocusNext(page, n->childId);
        break;
    case ACT_CTL_LOGIN_BTN_REMEMBER:
        if (n->code == 7) PrSetFlag(ACT_LOGIN_PREF_REMEMBER, 1);
        else if (n->code == 8) PrSetFlag(ACT_LOGIN_PREF_REMEMBER, 0);
        break;
    case ACT_CTL_LOGIN_TXT_SECURITY_DESC:
        if (n->code == 7 && n->wparam == 1) UiOpenUrlById(kLinkSecurity);
        break;
    default: break;
    }
    (void)style;
}

// ---------------------------------------------------------------- host

}  // namespace

void ActDlgLoginCredentialsWipe(ActDlgLoginCredentials* credentials) {
    explicit_bzero(credentials, sizeof *credentials);
}

const char16_t* ActCtlLoginSuffix(uint32_t kind) {
    switch (kind) {
    case 1: return u"@kr.halvorn.example";
    case 3: return u"@tw.halvorn.example";
    case 4: return u"@jp.halvorn.example";
    case 5: return u"@cn.halvorn.example";
    case 6: return u"@cn2.halvorn.example";
    default: return nullptr;
    }
}

uint32_t ActCtlLoginSuffixKind(uint32_t domainKind, uint32_t language, int32_t region) {
    if (domainKind == 2) return 6;
    if (domainKind == 1) return 5;
    if (language == 1) return 1;
    if (language == 6) return 3;
    if (language == 8) return 4;
    if (region == 1 || region == 3 || region == 4) return uint32_t(region);
    return 0;
}

uint32_t ActCtlLoginIsComplete(FrameId page) {
    return EditLength(Child(page, ACT_CTL_LOGIN_EDIT_ACCOUNT)) && EditLength(Child(page, ACT_CTL_LOGIN_EDIT_PASSWORD))
               ? 1
               : 0;
}

FrameId ActCtlLoginHostPage(FrameId host) {
    const FrameId pages = FrameGetChild(host, 0);
    return pages ? FrameGetChild(pages, kPageId) : 0;
}

uint32_t ActCtlLoginAccountEditProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    if (rec->msg == FRAME_MSG_CLASS_QUERY) {
        auto* info = reinterpret_cast<FrameClassInfo*>(wparam);
        *info->style |= kAccountStyleBit;
        *info->baseProc = CtlEditProc;
        return 0;
    }
    if (!frame) return FrameCallNext(rec, wparam, lparam);
    AccountBox* box = AccountOf(rec);
    switch (rec->msg) {
    case FRAME_MSG_CREATE:
        ASSERT(box == nullptr);
        *rec->userData = reinterpret_cast<uintptr_t>(new AccountBox);
        break;
    case FRAME_MSG_DESTROY: {
        const uint32_t r = FrameCallNext(rec, wparam, lparam);
        delete box;
        *rec->userData = 0;
        return r;
    }
    case ACT_CTL_LOGIN_ACCOUNT_GET: {
        auto* out = reinterpret_cast<char16_t*>(lparam);
        const uint32_t capacity = uint32_t(wparam);
        ASSERT(out && capacity);
        EditText(frame, out, capacity);
        if (box && box->shownKind) {
            const char16_t* s = ActCtlLoginSuffix(box->shownKind);
            uint32_t at = StrLen(out);
            for (; *s && at + 1 < capacity; ++s) out[at++] = *s;
            out[at] = 0;
        }
        return 0;
    }
    case ACT_CTL_LOGIN_ACCOUNT_SET_KIND:
        ASSERT(wparam <= 2);
        if (box) box->domainKind = uint32_t(wparam);
        if (box) RefreshSuffix(frame, box, true);
        return 0;
    case CTL_EDIT_SET_TEXT: {
        const uint32_t r = FrameCallNext(rec, wparam, lparam);
        if (FrameIsValid(frame) && box) {
            RefreshSuffix(frame, box, false);
            FrameInvalidateLayout(frame);
        }
        return r;
    }
    case FRAME_MSG_FONT_SET:
        if (box) RefreshSuffix(frame, box, true);
        break;
    case FRAME_MSG_CLIENT_RECT: {
        const uint32_t r = FrameCallNext(rec, wparam, lparam);
        if (FrameIsValid(frame)) PlaceSuffix(frame);
        return r;
    }
    case FRAME_MSG_NOTIFY_LEAVING: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(wparam);
        if (n && n->frame == frame && n->code == CTL_EDIT_CHANGED && box) {
            MarkRefused(frame);
            RefreshSuffix(frame, box, false);
            FrameInvalidateLayout(frame);
        }
        break;
    }
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

uint32_t ActCtlLoginProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    if (!frame) return FrameCallNext(rec, wparam, lparam);
    const uint32_t style = rec->style;
    switch (rec->msg) {
    case FRAME_MSG_CREATE:
        CreatePage(frame, style, reinterpret_cast<const ActDlgLoginDefaults*>(wparam));
        break;
    case FRAME_MSG_VISIBILITY: ShowBoxes(frame, style, wparam != 0); break;
    case FRAME_MSG_CLIENT_RECT: LayOutPage(frame, reinterpret_cast<const FrameClientInfo*>(wparam)); return 0;
    case FRAME_MSG_NOTIFY:
        OnPageNotify(frame, style, reinterpret_cast<const FrameNotifyRecord*>(wparam));
        return 0;
    case ACT_CTL_LOGIN_FILL: Fill(frame, reinterpret_cast<ActDlgLoginCredentials*>(wparam)); return 0;
    case ACT_CTL_LOGIN_CLEAR_ALL:
        ClearPassword(frame);
        SetEditText(Child(frame, ACT_CTL_LOGIN_EDIT_ACCOUNT), u"");
        if (const FrameId account = Child(frame, ACT_CTL_LOGIN_EDIT_ACCOUNT)) FrameSetFocus(account);
        ReportCompleteness(frame);
        return 0;
    case ACT_CTL_LOGIN_CLEAR_PASSWORD:
        ClearPassword(frame);
        ReportCompleteness(frame);
        return 0;
    case ACT_CTL_LOGIN_IS_COMPLETE:
        ASSERT(lparam != 0);
        *reinterpret_cast<uint32_t*>(lparam) = ActCtlLoginIsComplete(frame);
        return 0;
    case ACT_CTL_LOGIN_FOCUS_ACCOUNT:
        if (const FrameId account = Child(frame, ACT_CTL_LOGIN_EDIT_ACCOUNT)) FrameSetFocus(account);
        return 0;
    case ACT_CTL_LOGIN_FOCUS: FocusCredentials(frame); return 0;
    case ACT_CTL_LOGIN_SET_DOMAIN:
        if (const FrameId account = Child(frame, ACT_CTL_LOGIN_EDIT_ACCOUNT))
            FrameSendMessage(account, ACT_CTL_LOGIN_ACCOUNT_SET_KIND, wparam, 0);
        return 0;
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

uint32_t ActCtlLoginHostProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    if (!frame) return FrameCallNext(rec, wparam, lparam);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        const FrameId pages = FrameCreate(frame, kPageControlStyle, 0, UiCtlPageSkinProc,
                                          reinterpret_cast<uintptr_t>(TextEncodeId(kTextTab)), nullptr);
        CtlPageAddPage(pages, 0, rec->style & ACT_CTL_LOGIN_PAGE_STYLES, kPageId, ActCtlLoginProc, wparam);
        break;
    }
    case FRAME_MSG_CLIENT_RECT:
        if (const FrameId pages = FrameGetChild(frame, 0)) {
            const auto* info = reinterpret_cast<const FrameClientInfo*>(wparam);
            FrameSetRect(pages, {0, 0}, {info->width, info->height});
        }
        return 0;
    case FRAME_MSG_SIZE_QUERY:
        if (const FrameId pages = FrameGetChild(frame, 0)) {
            auto* q = reinterpret_cast<FrameSizeQuery*>(wparam);
            const FrameSize s = FrameMeasure(pages, {q->availWidth, q->availHeight});
            q->answer[0] = s.width, q->answer[1] = s.height;
        }
        return 0;
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(wparam);
        if (n->childId != 0) break;
        if (n->code == 6) {
            // Another page was chosen: its password goes, its completeness is told.
            if (const FrameId page = FrameGetChild(n->frame, uint32_t(n->wparam))) {
                FrameSendMessage(page, ACT_CTL_LOGIN_CLEAR_PASSWORD, 0, 0);
                uint32_t complete = 0;
                FrameSendMessage(page, ACT_CTL_LOGIN_IS_COMPLETE, 0, reinterpret_cast<uintptr_t>(&complete));
                FrameNotifyParent(frame, 6, complete, 0);
            }
            return 0;
        }
        if (n->code == 7 && n->wparam) {
            const auto* notice = reinterpret_cast<const CtlPageNotice*>(n->wparam);
            if (notice->code > 5) FrameNotifyParent(frame, notice->code, notice->value, 0);
            return 0;
        }
        break;
    }
    default:
        if (rec->msg >= ACT_CTL_LOGIN_FILL && rec->msg <= ACT_CTL_LOGIN_SET_DOMAIN) {
            const FrameId page = ActCtlLoginHostPage(frame);
            return page ? FrameSendMessage(page, rec->msg, wparam, lparam) : 0;
        }
        break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

const ActLoginGc& ActLoginGcGet() { return *g_gc; }

void ActLoginGcSet(const ActLoginGc* gc) { g_gc = gc ? gc : &kLoginLayer; }
