#include "Ui/Pregame/ActEdit.h"

#include <algorithm>
#include <iterator>
#include <cstring>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Client/Net/GcAccount.h"
#include "Client/Net/GcApi.h"
#include "Client/Net/GcAppMsg.h"
#include "Client/State/PlaceholderChNames.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrForm.h"
#include "Shell/Text.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiInterfaceState.h"
#include "Ui/Pregame/ActChildren.h"
#include "Ui/Pregame/ActFrLogin.h"
#include "Ui/Pregame/CharCreateTextButton.h"
#include "Ui/Pregame/DlgNetCancel.h"
#include "Ui/Pregame/GmName.h"
#include "Ui/Pregame/PlaceholderActContent.h"
#include "Ui/Pregame/UiCharSelect.h"
#include "Ui/Pregame/UiError.h"
#include "Ui/Pregame/UiServices.h"

namespace {

constexpr uint32_t kTextStyleCaption = 8;
constexpr uint32_t kTextResetSent = 341, kTextBadAddress = 1276;
constexpr uint32_t kTextCounted = 120, kTextOnlyExtras = 125, kTextNoExtras = 124;
constexpr uint32_t kResultReset = 84;  // the reset is done on the website
constexpr uint32_t kWebPageText = 97913, kWebPageStyle = 0x24000;
constexpr uint32_t kWebMsgEnabled = 71, kWebMsgClicked = 70;
constexpr uint32_t kClientButtonStyle = 0x40000, kListStyle = 0x20000, kBackStyle = 0x2000;
constexpr float    kCloseFadeSeconds = 0.25f;
constexpr uint32_t kFadeThenDestroy = 1;
constexpr uint32_t kEmailChars = 64;
// The content mask's high-word bit of accounts that own no campaign row.
constexpr uint64_t kContentHighBit = uint64_t(0x40000000u) << 32;

void OpenUrl(uint32_t id) { UiOpenUrlById(id); }

const ActEditGc kLoginLayer = {GcRequestPasswordReset, GcCancelRequest,   GcGetEmail,
                               GcGetTerritory,         GcGetAccountType,  GcGetContentMask,
                               GcGetFeatureMask,       GcGetAccountFeature, OpenUrl};
const ActEditGc* g_gc = &kLoginLayer;

// ------------------------------------------------------------ the tables
// Table 1: the campaigns (the major list).
const ActContentRow kTable1[] = {
    {0, 0, 0x1, 0, 0, 1, 91, 0},
    {0, 0, 0x2, 0, 0, 2, 92, 0},
    {0, 0, 0x4, 0, 0, 3, 51763, 0},
    {0, 0, 0, 0x20000, 0, 4, 57877, 0},
    {0, 0, kContentHighBit, 0, 0, 0, 86, 0},
};

uint32_t Bit(int32_t state) { return 1u << state; }
uint32_t Range(int32_t first, int32_t last) {
    uint32_t m = 0;
    for (int32_t s = first; s <= last; ++s) m |= Bit(s);
    return m;
}

// ------------------------------------------------------------ the child table
using ChildRow = ActChildRow;

const uint32_t kAll = 0xFFFFFFu;
const uint32_t kTypeStates = Bit(15) | Range(17, 21);

const ChildRow kChildren[] = {
    {ACT_EDIT_BOTTOM_BAR, kAll, -1, false, false, ActFrLoginBottomBarProc, 0, 0, u"BottomBar"},
    {ACT_EDIT_NEXT, Bit(14) | kTypeStates, 1, false, true, UiTextButtonProc, 0, 28, u"BtnNext"},
    {ACT_EDIT_BACK, kAll, 1, false, false, UiTextButtonProc, kBackStyle, 27, u"BtnBack"},
    {ACT_EDIT_RESET, Bit(13), 1, false, true, UiTextButtonProc, 0, 31, u"BtnReset"},
    {ACT_EDIT_TITLE, kAll, 1, false, false, CtlTextProc, 0, 0, u"TopBarText"},
    {ACT_EDIT_PASSWORD_RESET, Bit(13) | Bit(14), 0, true, false, ActEditWebProc, 0, 0, u"PasswordReset", true},
    {ACT_EDIT_TYPE_EXPLAIN, kTypeStates, -1, false, false, CtlTextProc, 0, 136, u"TypeExplainText", true},
    {ACT_EDIT_TYPE_ACCOUNT_NAME, Bit(15) | Bit(17), 0, false, false, UiCtlBtnProc, kClientButtonStyle, 137,
     u"TypeAccountNameBtn"},
    {ACT_EDIT_TYPE_PASSWORD, kTypeStates, 0, false, false, UiCtlBtnProc, kClientButtonStyle, 140, u"TypePasswordBtn"},
    {ACT_EDIT_TYPE_ADDRESS, kTypeStates, 0, false, false, UiCtlBtnProc, kClientButtonStyle, 138, u"TypeAddressBtn"},
    {ACT_EDIT_BORDER, Range(15, 21), 0, false, false, CtlDefProc, 0, 0, u"Border"},
    {ACT_EDIT_HALVORN_EXPLAIN, kTypeStates, 1, false, false, CtlTextMlProc, 0, 41047, u"HalvornExplain"},
    {ACT_EDIT_CONTENT, Bit(16) | Bit(23), 0, false, false, ActEdContentProc, 0, 0, u"Content", true},
};

uint32_t TitleText(int32_t state) {
    switch (state) {
    case 13: case 14: return 339;
    case 15: case 17: return 149;
    case 16: return 47370;
    case 18: return 151;
    case 19: return 150;
    case 20: return 152;
    case 21: return 153;
    case 23: return 154;
    default: return 0;
    }
}

const char16_t* FormName(int32_t state) {
    if (state == 15 || state == 17) return u"ActEdit-TypeDefault";
    if (state >= 18 && state <= 20) return u"ActEdit-TypeHarlundCoin";
    if (state == 21) return u"ActEdit-TypeHalvorn";
    return u"ActEdit-Base";
}

int32_t InitialState(uint32_t type) {
    switch (type) {
    case 4: case 13: return 19;
    case 8: return 21;
    case 9: return 18;
    case 10: case 12: return ACT_EDIT_STATE_CONTENT_BILLING;
    default: return ACT_EDIT_STATE_TYPE_DEFAULT;
    }
}

int32_t ContentNext(uint32_t type) {
    switch (type) {
    case 4: case 13: return 6;
    case 9: return 7;
    case 10: case 12: return 4;
    default: return -1;
    }
}

struct State {
    FrameId         frame;
    CInterfaceState graph{ACT_EDIT_STATES};
    uint32_t        waitKind = ~0u;  // the request a wait child stands for
    bool            closing = false;
};

bool FocusInside(FrameId frame) {
    for (FrameId f = FrameGetFocus(); f; f = FrameGetParent(f))
        if (f == frame) return true;
    return false;
}

void Rebuild(State* s) {
    const FrameId frame = s->frame;
    const int32_t state = s->graph.Current();
    const bool    hasNext = s->graph.GetNext() >= 0;
    const FrameId focus = ActShowStateChildren(frame, kChildren, std::size(kChildren), state, hasNext);
    if (const FrameId title = FrameGetChild(frame, ACT_EDIT_TITLE))
        if (const uint32_t text = TitleText(state)) CtlTextSetText(title, TextEncodeId(text));
    FrameApplyForm(frame, FormName(state));
    if (focus && !FocusInside(focus)) FrameSetFocus(focus);
}

bool IsPage(uint32_t id) { return id != ACT_EDIT_BOTTOM_BAR && id != ACT_EDIT_TITLE; }

void HidePages(State* s) {
    for (const ChildRow& c : kChildren)
        if (IsPage(c.id))
            if (const FrameId child = FrameGetChild(s->frame, c.id)) FrameShow(child, false);
}

FrameId Wait(State* s) {
    return s->waitKind == ~0u ? 0 : FrameGetChild(s->frame, ACT_EDIT_WAIT_FIRST + s->waitKind);
}

void StartWait(State* s, uint32_t kind) {
    HidePages(s);
    FrameRegisterBroadcast(s->frame, FRAME_MSG_APP_MESSAGE);
    s->waitKind = kind;
    DlgNetCancel(s->frame, 0, ACT_EDIT_WAIT_FIRST + kind);
}

void EndWait(State* s) {
    if (const FrameId wait = Wait(s)) FrameDestroy(wait);
    s->waitKind = ~0u;
    FrameUnregisterBroadcast(s->frame, FRAME_MSG_APP_MESSAGE);
    if (!FrameGetChild(s->frame, ACT_EDIT_ERROR)) Rebuild(s);
}

void Close(State* s) {
    if (s->closing) return;
    s->closing = true;
    FrameFade(s->frame, 1.0f, 0.0f, kCloseFadeSeconds, kFadeThenDestroy);
    FrameNotifyParent(s->frame, ACT_EDIT_CLOSED, 0, 0);
}

// The next state the reset page leads on to, so that its button shows.
void KeepResetNext(State* s) {
    if (s->graph.Current() == ACT_EDIT_STATE_RESET && s->graph.GetNext() < 0)
        s->graph.SetNext(ACT_EDIT_STATE_RESET_WEB);
}

void Next(State* s) {
    const int32_t next = s->graph.GetNext();
    if (next >= 2 && next <= 11) {
        g_gc->openUrlById(ACT_EDIT_LINK_WEBSITE);
        return;
    }
    if (next < 0) return;
    s->graph.Forward();
    Rebuild(s);
}

// The reset mail goes to the account's own address, lower-cased, and only
// once the address check accepts it.
void RequestReset(State* s) {
    if (Wait(s)) return;
    char16_t email[kEmailChars] = {};
    g_gc->getEmail(email, kEmailChars);
    email[kEmailChars - 1] = 0;
    char16_t checked[kEmailChars] = {};
    if (GmNameCheckEmail(checked, email, kEmailChars, 0) != 0) {
        LogMsgA(LOG_LEVEL_ERROR, "ActEdit: the account address does not pass the address check; no reset is asked");
        HidePages(s);
        UiErrorCreateBox(s->frame, ACT_EDIT_ERROR,
                         TextEncodeIdArgs(kTextBadAddress, TEXT_PARAM_STR1, email, TEXT_PARAM_END), 0, 0);
        return;
    }
    StartWait(s, ACT_EDIT_REQUEST_RESET);
    g_gc->requestPasswordReset(checked);
}

void OnResetResult(State* s, const FrameAppMsgRecord* m) {
    if (s->waitKind != ACT_EDIT_REQUEST_RESET) return;
    GcResultEmail r{};
    if (m->data) std::memcpy(&r, m->data, std::min<uint32_t>(m->size, sizeof r));
    r.email[kEmailChars - 1] = 0;
    if (m->size < 4) {
        LogMsgA(LOG_LEVEL_ERROR, "ActEdit: reset result of %u bytes has no result code", m->size);
        r.result = 0xFFFFFFFFu;
    }
    if (r.result != 0 && r.result != 1 && r.result != kResultReset)
        UiErrorShow(s->frame, ACT_EDIT_ERROR, GC_APP_ACCOUNT_EMAIL, m->data, m->size);
    EndWait(s);
    if (r.result == 0) {
        UiErrorCreateBox(s->frame, ACT_EDIT_NOTICE,
                         TextEncodeIdArgs(kTextResetSent, TEXT_PARAM_STR1, r.email, TEXT_PARAM_END), 1, 0);
    } else if (r.result == kResultReset) {
        s->graph.Replace(ACT_EDIT_STATE_RESET_WEB);
        s->graph.SetNext(10);
        Rebuild(s);
        Next(s);
    }
}

void ChooseType(State* s, uint32_t button) {
    const int32_t state = s->graph.Current();
    int32_t       next = -1;
    if (button == ACT_EDIT_TYPE_ACCOUNT_NAME) {
        next = state == 17 ? 5 : 11;
    } else if (button == ACT_EDIT_TYPE_PASSWORD) {
        next = state == 16 ? 4 : state == 18 ? 7 : state == 19 ? 6 : state == 20 ? 9 : 3;
    } else {
        next = state == 16 ? 4 : state == 18 ? 7 : state == 19 ? 6 : state == 20 ? 8 : state == 21 ? 10 : 2;
    }
    s->graph.SetNext(next);
    Rebuild(s);
}

void OnChild(State* s, const FrameNotifyRecord* n) {
    CInterfaceState& g = s->graph;
    if (s->waitKind != ~0u && n->childId == ACT_EDIT_WAIT_FIRST + s->waitKind) {
        if (n->code == DLG_MSG_RESULT_BUTTON2) g_gc->cancelRequest(s->waitKind);
        return;
    }
    switch (n->childId) {
    case ACT_EDIT_NEXT:
        if (n->code == 6) Next(s);
        break;
    case ACT_EDIT_BACK:
        if (n->code != 6) break;
        if (g.GetPrevious() >= 0) {
            g.Back();
            Rebuild(s);
        } else {
            Close(s);
        }
        break;
    case ACT_EDIT_RESET:
        if (n->code == 6) RequestReset(s);
        break;
    case ACT_EDIT_TYPE_ACCOUNT_NAME:
    case ACT_EDIT_TYPE_PASSWORD:
    case ACT_EDIT_TYPE_ADDRESS:
        if (n->code == 6) ChooseType(s, n->childId);
        break;
    case ACT_EDIT_HALVORN_EXPLAIN:
        if (n->code == 7 && n->wparam == 1) g_gc->openUrlById(ACT_EDIT_LINK_EXPLAIN);
        break;
    case ACT_EDIT_PASSWORD_RESET:
        if (n->code != kWebMsgEnabled && n->code != kWebMsgClicked) break;
        if (g.Current() == ACT_EDIT_STATE_RESET_WEB) {
            g.Replace(ACT_EDIT_STATE_RESET);
            KeepResetNext(s);
            Rebuild(s);
        } else if (g.Current() == ACT_EDIT_STATE_RESET && g.GetNext() < 0) {
            KeepResetNext(s);
            Rebuild(s);
        }
        break;
    case ACT_EDIT_CONTENT:
        if (n->code == 6) FrameNotifyParent(s->frame, ACT_EDIT_STORE, 0, 0);
        break;
    case ACT_EDIT_ERROR:
        if (n->code != UI_ERROR_DISMISSED) break;
        if (FrameIsValid(n->frame)) FrameDestroy(n->frame);
        g.SetNext(-1);
        KeepResetNext(s);  // the reset page keeps its button for another try
        Rebuild(s);
        break;
    case ACT_EDIT_NOTICE:
        if (n->code != UI_ERROR_DISMISSED) break;
        if (FrameIsValid(n->frame)) FrameDestroy(n->frame);
        Close(s);
        break;
    default: break;
    }
}

void Start(State* s, uint32_t style) {
    CInterfaceState& g = s->graph;
    const uint32_t   type = g_gc->getAccountType();
    if (style & ACT_EDIT_STYLE_PASSWORD_RESET) {
        g.SetCurrent(ACT_EDIT_STATE_RESET);
        KeepResetNext(s);
    } else if (style & ACT_EDIT_STYLE_CONTENT) {
        g.SetCurrent(ACT_EDIT_STATE_CONTENT);
        g.SetNext(ContentNext(type));
    } else {
        g.SetCurrent(InitialState(type));
    }
    Rebuild(s);
}

// ------------------------------------------------------------ content page
struct LinesOut {
    FrameId  lists[2];
    uint32_t counts[2];
};

void AddLine(uint32_t list, const ActContentLine& line, void* user) {
    auto* o = static_cast<LinesOut*>(user);
    const FrameId l = o->lists[list];
    if (!l) return;
    CtlFrameListAddItem(l, 0, o->counts[list]++, ActEditLineProc, reinterpret_cast<uintptr_t>(&line));
}

FrameId ListOf(FrameId view) { return view ? CtlViewGetContent(view) : 0; }

void FillContent(FrameId page) {
    const FrameId texts[] = {
        FrameCreate(page, 0, ACT_ED_CONTENT_TEXT_MAJOR, CtlTextProc, reinterpret_cast<uintptr_t>(TextEncodeId(126)),
                    u"TextMajor"),
        FrameCreate(page, 0, ACT_ED_CONTENT_TEXT_MINOR, CtlTextProc, reinterpret_cast<uintptr_t>(TextEncodeId(127)),
                    u"TextMinor"),
    };
    for (FrameId t : texts)
        if (t) FrameSetTextStyle(t, kTextStyleCaption);
    const CtlViewContent content{0, CtlFrameListProc, 0};
    const FrameId major = FrameCreate(page, kListStyle, ACT_ED_CONTENT_LIST_MAJOR, CtlViewProc,
                                      reinterpret_cast<uintptr_t>(&content), u"ListMajor");
    const FrameId minor = FrameCreate(page, kListStyle, ACT_ED_CONTENT_LIST_MINOR, CtlViewProc,
                                      reinterpret_cast<uintptr_t>(&content), u"ListMinor");
    const uint32_t type = g_gc->getAccountType();
    const bool     billing = type == 10 || type == 12;
    const FrameId  link = billing ? FrameCreate(page, 0, ACT_ED_CONTENT_CHINA_BILLING, CtlTextMlProc, 0, u"ChinaBilling")
                                  : FrameCreate(page, 0, ACT_ED_CONTENT_TEXT_STORE, CtlTextMlProc, 0, u"TextStore");
    if (link) CtlTextMlSetText(link, TextEncodeId(billing ? 59769 : 53716));
    const ActAccount account{g_gc->getTerritory(), type, g_gc->getContentMask(1), g_gc->getFeatureMask(1)};
    LinesOut out{{ListOf(major), ListOf(minor)}, {0, 0}};
    ActContentLinesFor(account, g_gc->getAccountFeature, AddLine, &out);
    FrameApplyForm(page, u"ActEdContent");
}

struct Collect {
    void (*add)(uint32_t, const ActContentLine&, void*);
    void*    user;
    uint32_t list, count;
};

void CollectRow(const ActContentRow& row, bool alternative, void* user) {
    auto* c = static_cast<Collect*>(user);
    const ActContentLine line{alternative ? row.altTextId : row.textId, row.chapter, 0, 0};
    c->add(c->list, line, c->user);
    ++c->count;
}

// The major list leaves out the row that stands only for the high-word bit.
struct MajorFilter {
    Collect* c;
};
void CollectMajor(const ActContentRow& row, bool alternative, void* user) {
    auto* f = static_cast<MajorFilter*>(user);
    if (row.content == kContentHighBit && !row.feature && !row.alternative) return;
    CollectRow(row, alternative, f->c);
}

}  // namespace

// ------------------------------------------------------------ tables and walk
const ActContentRow* ActContentTable(uint32_t table, uint32_t* count) {
    switch (table) {
    case 1:
        *count = uint32_t(std::size(kTable1));
        return kTable1;
    case 0:
    case 3: return PlaceholderActContentTable(table, count);
    default:
        *count = 0;
        return nullptr;
    }
}

const ActFeature* ActFeatureGet(uint32_t id) {
    if (id == 0 || id > ACT_FEATURE_LAST) return nullptr;
    return PlaceholderActFeature(id);
}

bool ActContentRowMatches(const ActContentRow& row, const ActAccount& a) {
    if (row.territoryMask & ~0x7Fu) return false;  // no such territory
    if (row.territoryMask) {
        if (a.territory < 0 || a.territory > 6 || !(row.territoryMask & (1u << a.territory))) return false;
    }
    if (row.typeMask) {
        if (a.type > 31 || !(row.typeMask & (1u << a.type))) return false;
    }
    if (row.content && !(row.content & a.content)) return false;
    if (row.feature && !(row.feature & a.feature)) return false;
    return true;
}

uint32_t ActContentTableWalk(uint32_t table, const ActAccount& account, ActContentVisit visit, void* user) {
    uint32_t count = 0;
    const ActContentRow* rows = ActContentTable(table, &count);
    uint32_t visited = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const ActContentRow& row = rows[i];
        if (!ActContentRowMatches(row, account)) continue;
        visit(row, (row.alternative & account.feature) != 0 && row.altTextId != 0, user);
        ++visited;
    }
    return visited;
}

void ActContentLinesFor(const ActAccount& account, uint32_t (*featureValue)(uint32_t id),
                        void (*add)(uint32_t list, const ActContentLine& line, void* user), void* user) {
    Collect     major{add, user, 0, 0};
    MajorFilter filter{&major};
    ActContentTableWalk(1, account, CollectMajor, &filter);
    Collect minor{add, user, 1, 0};
    ActContentTableWalk(0, account, CollectRow, &minor);
    const uint32_t beforeExtras = minor.count;
    ActContentTableWalk(3, account, CollectRow, &minor);
    const bool extras = minor.count > beforeExtras;
    for (uint32_t id = 1; id <= ACT_FEATURE_LAST; ++id) {
        const uint32_t value = featureValue(id);
        const ActFeature* f = ActFeatureGet(id);
        if (!value || !f || !f->textId) continue;
        const ActContentLine line =
            f->counted ? ActContentLine{kTextCounted, 0, value, f->textId} : ActContentLine{f->textId, 0, 0, 0};
        add(1, line, user);
        ++minor.count;
    }
    if (extras && major.count == 0) {
        add(0, ActContentLine{kTextOnlyExtras, 0, 0, 0}, user);
        ++major.count;
    }
    if (major.count == 0 && !(account.content & kContentHighBit)) {
        const uint32_t text = UiCharSelectAccountRestrictionText(account.type, featureValue(68), featureValue(70));
        add(0, ActContentLine{text, 0, 0, 0}, user);
    }
    if (minor.count == 0) add(1, ActContentLine{kTextNoExtras, 0, 0, 0}, user);
}

void ActEditGcSet(const ActEditGc* gc) { g_gc = gc ? gc : &kLoginLayer; }

uint32_t ActEditLineProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (rec->msg == FRAME_MSG_CLASS_QUERY) {
        auto* info = reinterpret_cast<FrameClassInfo*>(wparam);
        if (info && info->baseProc && !*info->baseProc) *info->baseProc = CtlTextProc;
        return FrameCallNext(rec, wparam, lparam);
    }
    if (!rec->frame) return FrameCallNext(rec, wparam, lparam);
    auto* line = reinterpret_cast<ActContentLine*>(*rec->userData);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        ASSERT(wparam != 0 && line == nullptr);
        line = new ActContentLine(*reinterpret_cast<const ActContentLine*>(wparam));
        *rec->userData = reinterpret_cast<uintptr_t>(line);
        // The text control beneath shows the encoded line.
        const TextWord* text =
            line->count ? TextEncodeIdArgs(line->textId, TEXT_PARAM_NUM1, line->count, TEXT_PARAM_SEG1,
                                           TextEncodeId(line->argTextId), TEXT_PARAM_END)
            : line->chapter ? TextEncodeIdArgs(line->textId, TEXT_PARAM_SEG1,
                                               TextEncodeId(ConstChapterGetNameId(line->chapter)), TEXT_PARAM_END)
                            : TextEncodeId(line->textId);
        return FrameCallNext(rec, reinterpret_cast<uintptr_t>(text), lparam);
    }
    case FRAME_MSG_DESTROY: {
        const uint32_t r = FrameCallNext(rec, wparam, lparam);
        delete line;
        *rec->userData = 0;
        return r;
    }
    case ACT_EDIT_LINE_MSG_GET:
        if (line && lparam) *reinterpret_cast<ActContentLine*>(lparam) = *line;
        return 1;
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

uint32_t ActEdContentProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (rec->msg == FRAME_MSG_CLASS_QUERY) {
        auto* info = reinterpret_cast<FrameClassInfo*>(wparam);
        if (info && info->baseProc && !*info->baseProc) *info->baseProc = CtlDefProc;
        return FrameCallNext(rec, wparam, lparam);
    }
    if (!rec->frame) return FrameCallNext(rec, wparam, lparam);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        const uint32_t r = FrameCallNext(rec, wparam, lparam);
        if (FrameIsValid(rec->frame)) FillContent(rec->frame);
        return r;
    }
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(wparam);
        if (n->code == 7 && n->childId == ACT_ED_CONTENT_TEXT_STORE) FrameNotifyParent(rec->frame, 6, 0, 0);
        if (n->code == 7 && n->childId == ACT_ED_CONTENT_CHINA_BILLING) g_gc->openUrlById(ACT_EDIT_LINK_BILLING);
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

uint32_t ActEditWebProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (rec->msg == FRAME_MSG_CLASS_QUERY) {
        auto* info = reinterpret_cast<FrameClassInfo*>(wparam);
        if (info && info->baseProc && !*info->baseProc) *info->baseProc = CtlDefProc;
        return FrameCallNext(rec, wparam, lparam);
    }
    const FrameId frame = rec->frame;
    if (!frame) return FrameCallNext(rec, wparam, lparam);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        const uint32_t r = FrameCallNext(rec, wparam, lparam);
        if (!FrameIsValid(frame)) return r;
        const FrameId text = FrameCreate(frame, kWebPageStyle, 0, CtlTextMlProc, 0, u"WebText");
        if (text) {
            CtlTextMlSetText(text, TextEncodeId(kWebPageText));
            FrameSetTextStyle(text, kTextStyleCaption);
        }
        FrameApplyForm(frame, u"ActEditWeb");
        FrameNotifyParent(frame, kWebMsgEnabled, 0, 0);
        return r;
    }
    case FRAME_MSG_ENABLED:
        if (wparam) FrameNotifyParent(frame, kWebMsgEnabled, 0, 0);
        break;
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(wparam);
        if (n->childId == 0 && n->code == 6) FrameNotifyParent(frame, kWebMsgClicked, 0, 0);
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

uint32_t ActEditProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    if (rec->msg == FRAME_MSG_CLASS_QUERY) {
        auto* info = reinterpret_cast<FrameClassInfo*>(wparam);
        if (info && info->baseProc && !*info->baseProc) *info->baseProc = CtlDefProc;
        return FrameCallNext(rec, wparam, lparam);
    }
    if (!frame) return FrameCallNext(rec, wparam, lparam);
    auto* s = reinterpret_cast<State*>(*rec->userData);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        ASSERT(s == nullptr);
        s = new State{frame};
        *rec->userData = reinterpret_cast<uintptr_t>(s);
        const uint32_t r = FrameCallNext(rec, wparam, lparam);
        if (!FrameIsValid(frame)) return r;
        FrameRegisterBroadcast(frame, FRAME_MSG_FONT_SET);
        Start(s, rec->style);
        return r;
    }
    case FRAME_MSG_DESTROY: {
        const uint32_t r = FrameCallNext(rec, wparam, lparam);
        delete s;
        *rec->userData = 0;
        return r;
    }
    default: break;
    }
    if (!s) return FrameCallNext(rec, wparam, lparam);
    switch (rec->msg) {
    case FRAME_MSG_NOTIFY: OnChild(s, reinterpret_cast<const FrameNotifyRecord*>(wparam)); return 0;
    case FRAME_MSG_FONT_SET:
        if (!Wait(s)) Rebuild(s);
        break;
    case FRAME_MSG_APP_MESSAGE: {
        const auto* m = reinterpret_cast<const FrameAppMsgRecord*>(wparam);
        if (m->code == GC_APP_ACCOUNT_EMAIL) OnResetResult(s, m);
        break;
    }
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}
