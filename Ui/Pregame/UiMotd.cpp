/*
 * Shows the announcement panel and fills it with entries that fold open and shut. Each fill
 * gathers entries from three sources in a fixed order: the message file filtered by language and
 * region, a yearly calendar, and the two current weekly events. The region comes from a
 * replaceable status function; while it is unknown the panel stays faded out and waits for an
 * application message before it fills again. Every row copies its entry, then measures itself,
 * toggles and opens links without the panel. The gathering functions use no frames, so they can
 * run without the panel.
 */
#include "Ui/Pregame/UiMotd.h"

#include <ctime>
#include <memory>

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Profile.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Time.h"
#include "Client/Const/Const.h"
#include "Client/Net/GcApi.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrForm.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Pregame/UiServices.h"

namespace {

constexpr uint32_t kTextAnnounce = 33250, kTextLiteral = 8, kToggleSound = 175330;
// Header and body start at kIndent, which clears the 16 wide toggle by 4. Both are laid out and
// measured at kItemWidth.
constexpr float    kFade = 0.25f, kItemWidth = 310, kIndent = 20, kGap = 10, kToggle = 16;
constexpr uint32_t kAppRegionKnown = 10;
// The bordered frame behind the panel and the non-client insets it leaves.
constexpr uint32_t kBorderImage = 192406;
constexpr int32_t  kBorderStageOp = 7;
constexpr float    kInset = 16;
// The markup text's user messages for its text colour and text flags.
constexpr uint32_t kMarkupColour = 77, kMarkupFlags = 79, kItemTextFlags = 272;

// Shared by all panels and never null: UiMotdSetStatusSource puts the default back when it is
// given null.
UiMotdStatusSource s_status = GcGetAuthStatus;

struct Flag {
    const char16_t* token;
    uint32_t        bit;
};
// The low 16 bits are languages and the high 16 regions, in the numbering UiMotdMask shifts by.
// LangCHT is 0x40, language 6; LocEurope is 0x40000, region 2. A changed bit must still match
// those numbers.
constexpr Flag kFlags[] = {
    {u"LangEnglish", 0x1},      {u"LangKorean", 0x2},     {u"LangFrench", 0x4},    {u"LangGerman", 0x8},
    {u"LangItalian", 0x10},     {u"LangSpanish", 0x20},   {u"LangCHT", 0x40},      {u"LangCHS", 0x80},
    {u"LangJPN", 0x100},        {u"LangPolish", 0x200},   {u"LangRussian", 0x400}, {u"LocAmerica", 0x10000},
    {u"LocKorea", 0x20000},     {u"LocEurope", 0x40000},  {u"LocCHT", 0x80000},    {u"LocJPN", 0x100000},
    {u"LocCHS", 0x200000},      {u"LocCHN", 0x400000},
};

// Folds A to Z only, which is enough for the tokens and address prefixes compared here.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

// `a` is a piece of n characters without a terminator, `b` a terminated string. Both must end
// together: "LangE" does not match "LangEnglish", and an empty piece matches only an empty string.
bool SameNoCase(const char16_t* a, size_t n, const char16_t* b) {
    for (size_t i = 0; i < n; ++i, ++b)
        if (!*b || Lower(a[i]) != Lower(*b)) return false;
    return *b == 0;
}

// One row of the seasonal calendar: start and end as month, day and hour of
// the current year (the end's year one later when `nextYear`).
struct CalendarRow {
    uint8_t  m0, d0, h0, m1, d1, h1;
    bool     nextYear;
    uint32_t header, body;
};
// Periods are built from the current year, so one that crosses New Year needs two rows. The
// December row covers up to 31 December; from January its start lies in the coming December, and
// the row from 1 January with the same texts takes over. Other periods may overlap: on 16 April
// the rows from 3 and from 15 April both apply.
constexpr CalendarRow kCalendar[] = {
    {1, 24, 20, 2, 7, 20, false, 99835, 99836},   {6, 20, 19, 7, 4, 19, false, 99845, 99846},
    {10, 11, 19, 11, 2, 20, false, 99855, 99856}, {12, 12, 20, 1, 2, 20, true, 99859, 99860},
    {1, 1, 0, 1, 2, 20, false, 99859, 99860},     {3, 7, 19, 3, 21, 19, false, 99837, 99838},
    {4, 1, 7, 4, 2, 7, false, 99839, 99840},      {4, 3, 19, 4, 17, 19, false, 99841, 99842},
    {4, 15, 19, 5, 6, 19, false, 99843, 99844},   {7, 17, 19, 7, 31, 19, false, 99847, 99848},
    {8, 18, 19, 9, 1, 19, false, 99849, 99850},   {9, 6, 19, 9, 20, 19, false, 99851, 99852},
    {10, 1, 7, 11, 1, 8, false, 99853, 99854},    {11, 14, 20, 11, 28, 20, false, 99857, 99858},
};

// Links the number of a weekly event to its header and body texts.
struct Weekly {
    uint32_t event, header, body;
};
constexpr Weekly kWeeklyA[] = {
    {24, 100075, 100076},  {12, 100069, 100070},  {25, 100073, 100074},  {23, 100081, 100082}, {128, 100085, 100086},
    {129, 100079, 100080}, {130, 100071, 100072}, {131, 100077, 100078}, {132, 100083, 100084},
};
// Kept apart from the first table because each is searched with its own event number.
constexpr Weekly kWeeklyB[] = {
    {28, 100057, 100058}, {9, 100065, 100066}, {14, 100063, 100064},
    {92, 100067, 100068}, {6, 100059, 100060}, {30, 100061, 100062},
};

constexpr int64_t kUnix2001 = 978307200;  // 2001-01-01 00:00 UTC in Unix seconds

// tm counts years from 1900 and months from 0. timegm reads the fields as UTC, so the player's
// time zone does not move the periods. Midnight on 2 January 2001 gives 86400.
int64_t Seconds2001(int year, int month, int day, int hour) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    return int64_t(timegm(&t)) - kUnix2001;
}

// For entries shown by text id. The strings are fillers: EntryText reads them only when the id is
// MOTD_TEXT_LITERAL.
UiMotdEntry Ids(uint32_t header, uint32_t body) {
    UiMotdEntry e;
    e.header = e.body = u"...";
    e.headerId = header;
    e.bodyId = body;
    return e;
}

// Entries from the message file carry their own wording and go through the literal text; the
// others are looked up by id.
const TextWord* EntryText(uint32_t id, const std::u16string& literal) {
    if (id == MOTD_TEXT_LITERAL) return TextEncodeIdArgs(kTextLiteral, TEXT_PARAM_STR1, literal.c_str(), TEXT_PARAM_END);
    return TextEncodeId(id);
}

// ---------------------------------------------------------------- entry
class CUiMotdItem : public CCtlDialog {
public:
    // The creation parameter points into a vector that dies when the panel's Fill returns, so the
    // row needs its own copy.
    void Init(uintptr_t creation) {
        ASSERT(creation != 0);
        entry_ = *reinterpret_cast<const UiMotdEntry*>(creation);
    }
    void OnCreate(Ui::CCtlLayout*) override {
        const FrameId toggle = FrameCreate(frame, 0, MOTD_ITEM_TOGGLE, UiCtlBtnExpandProc, 0, nullptr);
        const FrameId header = FrameCreate(frame, 0x300, MOTD_ITEM_HEADER, CtlTextMlProc, 0, nullptr);
        Style(header);
        CtlTextMlSetText(header, EntryText(entry_.headerId, entry_.header));
        const FrameId body = FrameCreate(frame, 0x301, MOTD_ITEM_BODY, CtlTextMlProc, 0, nullptr);
        Style(body);
        CtlTextMlSetText(body, EntryText(entry_.bodyId, entry_.body));
        // A folded body still exists but is disabled. This and the toggle's check mark both mirror
        // entry_.expanded and have to change with it.
        FrameEnable(body, entry_.expanded);
        FrameSendMessage(toggle, CTL_BTN_SET_CHECKED, entry_.expanded ? 1 : 0, 0);
    }
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t*) {
        if (rec->msg != FRAME_MSG_NOTIFY) return false;
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        // The toggle and the header both fold the entry, the header even on code 7. From the body,
        // code 7 opens a link, whose number is in wparam.
        if ((n->childId == MOTD_ITEM_TOGGLE && n->code == 5) ||
            (n->childId == MOTD_ITEM_HEADER && (n->code == 5 || n->code == 7)) ||
            (n->childId == MOTD_ITEM_TOGGLE && n->code == FRAME_NOTIFY_FIRST_USER))
            Toggle();
        else if (n->childId == MOTD_ITEM_BODY && n->code == 7)
            OpenLink(uint32_t(n->wparam));
        return false;
    }
    void Place(const FrameClientInfo* info) {
        // Without an area there is nothing to place yet.
        if (info->width == 0 || info->height == 0) return;
        // Measured again at each placement, because the heights depend on the wrapped text and the
        // font.
        const FrameSize header = Measure(MOTD_ITEM_HEADER), body = Measure(MOTD_ITEM_BODY);
        const float top = info->height;
        if (const FrameId h = FrameGetChild(frame, MOTD_ITEM_HEADER))
            FrameSetRect(h, {kIndent, top - header.height}, {kItemWidth, header.height});
        if (const FrameId t = FrameGetChild(frame, MOTD_ITEM_TOGGLE))
            FrameSetRect(t, {0, top - kToggle}, {kToggle, kToggle});
        // A folded body keeps its old rectangle.
        if (const FrameId b = FrameGetChild(frame, MOTD_ITEM_BODY); b && entry_.expanded)
            FrameSetRect(b, {kIndent, top - header.height - kGap - body.height}, {kItemWidth, body.height});
    }
    // Has to agree with Place. A header of 20 and a body of 60 ask for 20 + 20 + 60 + 10 = 110;
    // Place then puts the body at 110 - 20 - 10 - 60 = 20, which leaves 20 free below it. Folded,
    // the same entry asks for 40.
    void QuerySize(const FrameSizeQuery* q) {
        const FrameSize header = Measure(MOTD_ITEM_HEADER);
        q->answer[0] = header.width;
        q->answer[1] = header.height + 20;
        if (entry_.expanded) q->answer[1] += Measure(MOTD_ITEM_BODY).height + kGap;
    }
    bool Expanded() const { return entry_.expanded; }

private:
    // Traditional Chinese text in its own style and pure white; the others
    // in style 7, a light grey.
    static void Style(FrameId text) {
        const bool cht = TextGetLanguage() == 6;
        FrameSetTextStyle(text, cht ? 1 : 7);
        const uint32_t colour = cht ? 0xFFFFFFFFu : 0xFFF0F0F0u;  // ARGB
        // The address of a local is passed, so the control has to read the colour during the call.
        FrameSendMessage(text, kMarkupColour, reinterpret_cast<uintptr_t>(&colour), 0);
        FrameSendMessage(text, kMarkupFlags, kItemTextFlags, 0);
    }
    // Width is fixed, so the height that comes back is that of the wrapped text. A missing child
    // counts as 0 x 0 and drops out of the sums.
    FrameSize Measure(uint32_t id) const {
        const FrameId c = FrameGetChild(frame, id);
        return c ? FrameMeasure(c, {kItemWidth, 0}) : FrameSize{0, 0};
    }
    void Toggle() {
        char16_t sound[4];
        FileNameFromId(kToggleSound, sound);
        if (HSound s = UiSoundPlay(sound, 0)) HandleClose(s);  // the sound plays on without our handle
        // The state flips first, since all that follows reads it. The check mark is set here
        // because a click on the header folds the entry as well. The layout is invalidated because
        // QuerySize now gives another height.
        entry_.expanded = !entry_.expanded;
        if (const FrameId b = FrameGetChild(frame, MOTD_ITEM_BODY)) FrameEnable(b, entry_.expanded);
        if (const FrameId t = FrameGetChild(frame, MOTD_ITEM_TOGGLE))
            FrameSendMessage(t, CTL_BTN_SET_CHECKED, entry_.expanded ? 1 : 0, 0);
        FrameInvalidateLayout(frame);
        FrameInvalidate(frame);
    }
    void OpenLink(uint32_t link) {
        // One unit more than a target may hold: a longer one shows up as
        // filling the buffer and is refused rather than cut.
        char16_t target[MOTD_LINK_MAX + 2] = {};
        CtlSend71Pair(FrameGetChild(frame, MOTD_ITEM_BODY), link, MOTD_LINK_MAX + 2, target);
        // The buffer starts zeroed, so a link that yields no text is an empty target and is
        // refused too.
        if (!UiMotdLinkAllowed(target)) {
            LogMsgA(LOG_LEVEL_ERROR, "MotD: link %u refused (only http and https addresses of at most %u characters)",
                    link, MOTD_LINK_MAX);
            return;
        }
        UiOpenUrlW(target);
    }

    UiMotdEntry entry_;
};

// ---------------------------------------------------------------- panel
// The children's placement comes from the form "Motd".
class CUiMotd : public CCtlDialog {
public:
    void OnCreate(Ui::CCtlLayout*) override {
        const FrameId title = FrameCreate(frame, 0, MOTD_ANNOUNCE, CtlTextProc, 0, u"Announce");
        CtlTextSetText(title, TextEncodeId(kTextAnnounce));
        FrameSetTextStyle(title, 8);
        const CtlViewContent content{0, CtlFrameListProc, 0};
        FrameCreate(frame, 0x20000, MOTD_LIST, CtlViewProc, reinterpret_cast<uintptr_t>(&content), u"List");
        // Starts invisible; Fill fades the panel in once it has entries.
        FrameSetAlpha(frame, 0);
        // A new font changes the height of every row, so the list is built again when this
        // arrives.
        FrameRegisterBroadcast(frame, FRAME_MSG_FONT_SET);
        // Needs the view created above, as the rows go into its list.
        Fill();
        FrameApplyForm(frame, u"Motd");
    }
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t*) {
        switch (rec->msg) {
        // Rebuilding also resets the folding: only the first entry is open afterwards.
        case FRAME_MSG_FONT_SET: Fill(); break;
        case FRAME_MSG_INSETS_QUERY: {
            // The four insets are written to the array behind wparam. They keep the children clear
            // of the border drawn in the paint message.
            float* in = reinterpret_cast<float*>(w);
            in[0] = in[1] = in[2] = in[3] = kInset;
            return true;
        }
        case FRAME_MSG_PAINT: {
            const auto* c = reinterpret_cast<const FrameContentRecord*>(w);
            // The border belongs to layer 0 and is drawn over the outer rectangle, which includes
            // the insets.
            if (!(c->layers & 1u)) break;
            char16_t name[4];
            FileNameFromId(kBorderImage, name);
            FrameAddBorderImageThirds(frame, {c->outer[0], c->outer[1], c->outer[2], c->outer[3]}, name, {128, 128},
                                      kBorderStageOp, 0, 0, nullptr);
            break;
        }
        case FRAME_MSG_APP_MESSAGE: {
            const auto* m = reinterpret_cast<const FrameAppMsgRecord*>(w);
            // The flag and the registration are cleared before Fill, because Fill sets both again
            // if the region is still unknown. The other way round, that new wait would be lost.
            if (waiting_ && m->code == kAppRegionKnown) {
                waiting_ = false;
                FrameUnregisterBroadcast(frame, FRAME_MSG_APP_MESSAGE);
                Fill();
            }
            break;
        }
        default: break;
        }
        return false;
    }
private:
    // Fades out first and back in only at the end, so the panel stays out of sight while it waits
    // for the region or has no entries.
    void Fill() {
        FrameFade(frame, 1, 0, kFade, 0);
        int32_t region = -1;
        // -1 means the region is not known yet. waiting_ keeps a second Fill, after a font change
        // for instance, from registering twice.
        if (s_status(&region) == -1) {
            if (!waiting_) {
                waiting_ = true;
                FrameRegisterBroadcast(frame, FRAME_MSG_APP_MESSAGE);
            }
            return;
        }
        const uint32_t mask = UiMotdMask(TextGetLanguage(), region);
        const FrameId view = FrameGetChild(frame, MOTD_LIST);
        const CtlViewContent content{0, CtlFrameListProc, 0};
        // The view gets its content anew, and the list is fetched only after that, so the rows go
        // into the new list and do not join the old ones.
        CtlViewSetContent(view, content);
        const FrameId list = CtlViewGetContent(view);
        std::vector<UiMotdEntry> entries;
        HProfile profile = ProfileCreate();
        char16_t name[4];
        FileNameFromId(MOTD_FILE_ID, name);
        // A missing or unreadable file costs only its own entries. Those read hold copies of their
        // strings, so the profile can be closed before they are shown.
        if (ProfileLoad(profile, name)) UiMotdFileEntries(profile, mask, &entries);
        HandleClose(profile);
        UiMotdCalendarEntries(TimeGetSeconds2001(), &entries);
        UiMotdWeeklyEntries(ConstWeeklyEventA(), ConstWeeklyEventB(), &entries);
        // Order of gathering is order of display, and the first entry starts open. The vector no
        // longer grows here, so the pointers handed to the rows stay valid while each row copies
        // its entry.
        for (uint32_t i = 0; i < entries.size(); ++i) {
            entries[i].expanded = i == 0;
            CtlFrameListAddItem(list, 0, i, UiMotdItemProc, reinterpret_cast<uintptr_t>(&entries[i]));
        }
        if (!entries.empty()) FrameFade(frame, 0, 1, kFade, 0);
    }

    // True exactly while the panel is registered for application messages.
    bool waiting_ = false;
};

// Passes the message to the template's object and then offers placement and size queries to types
// that have such methods, decided at compile time. CUiMotdItem declares both; CUiMotd declares
// neither.
template <class T>
uint32_t WithPlacement(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const uint32_t result = CtlInstance<T>::Proc(rec, wparam, lparam);
    // The object may not exist yet, or may have gone during the call above.
    if (!rec->frame || !FrameIsValid(rec->frame) || !rec->userData || !*rec->userData) return result;
    if constexpr (requires(T* t, const FrameClientInfo* i) { t->Place(i); })
        if (rec->msg == FRAME_MSG_CLIENT_RECT) CtlInstance<T>::Get(rec)->Place(reinterpret_cast<const FrameClientInfo*>(wparam));
    if constexpr (requires(T* t, const FrameSizeQuery* q) { t->QuerySize(q); })
        if (rec->msg == FRAME_MSG_SIZE_QUERY) CtlInstance<T>::Get(rec)->QuerySize(reinterpret_cast<const FrameSizeQuery*>(wparam));
    return result;
}

}  // namespace

// Tokens are separated by spaces or tabs, in any letter case. "LangFrench LocEurope" gives 0x4 |
// 0x40000 = 0x40004; null or blank text gives 0 and succeeds. The first unknown token ends the
// parse with the earlier bits still set, so go by the return value.
bool UiMotdParseFlags(const char16_t* tokens, uint32_t* bits, std::u16string* unknown) {
    *bits = 0;
    const char16_t* p = tokens ? tokens : u"";
    for (;;) {
        while (*p == u' ' || *p == u'\t') ++p;
        if (!*p) return true;
        const char16_t* start = p;
        while (*p && *p != u' ' && *p != u'\t') ++p;
        const size_t n = size_t(p - start);
        bool found = false;
        for (const Flag& f : kFlags)
            if (SameNoCase(start, n, f.token)) {
                *bits |= f.bit;
                found = true;
                break;
            }
        if (!found) {
            if (unknown) unknown->assign(start, n);
            return false;
        }
    }
}

// Language 2 in region 2 gives 0x4 | 0x40000 = 0x40004. A negative region counts as 0. The bounds
// keep the shifts inside 32 bits; a number beyond them adds no bit.
uint32_t UiMotdMask(uint32_t language, int32_t region) {
    if (region < 0) region = 0;
    return (language < 32 ? 1u << language : 0) | (region < 16 ? 0x10000u << region : 0);
}

void UiMotdFileEntries(Handle profile, uint32_t mask, std::vector<UiMotdEntry>* out) {
    Handle sections = ProfileSectionEnumOpen(profile);
    while (const char16_t* section = ProfileSectionEnumNext(sections)) {
        // This section holds no announcement.
        if (SameNoCase(section, std::char_traits<char16_t>::length(section), u"ChatFilter")) continue;
        uint32_t exact = 0, partial = 0;
        std::u16string unknown;
        // A bad token drops only its own section. The second list is not parsed when the first
        // fails, so `unknown` names the token that is logged.
        if (!UiMotdParseFlags(ProfileGetString(profile, section, u"exact", u"", 0), &exact, &unknown) ||
            !UiMotdParseFlags(ProfileGetString(profile, section, u"partial", u"", 0), &partial, &unknown)) {
            char token[256];
            StrToUtf8(token, sizeof token, unknown.c_str());
            LogMsgA(LOG_LEVEL_ERROR, "Unknown flag token '%s' in MotD file", token);
            continue;
        }
        // `exact` needs all its bits in the mask, `partial` at least one; an empty list sets no
        // condition. With mask 0x40004, "LangFrench LangGerman" (0xC) passes as partial through
        // bit 0x4 but fails as exact, since 0x8 is absent.
        if ((exact & mask) != exact || (partial && !(partial & mask))) continue;
        // The text ids keep the defaults of UiMotdEntry; only the strings are filled in.
        UiMotdEntry e;
        e.header = ProfileGetString(profile, section, u"header", u"", 0);
        e.body = ProfileGetString(profile, section, u"text", u"", 0);
        out->push_back(std::move(e));
    }
    HandleClose(sections);
}

// The year is taken in UTC, like the bounds it is compared with. Entries come in table order, not
// by date.
void UiMotdCalendarEntries(uint64_t seconds, std::vector<UiMotdEntry>* out) {
    const std::time_t unix = std::time_t(int64_t(seconds) + kUnix2001);
    std::tm parts{};
    gmtime_r(&unix, &parts);
    const int year = parts.tm_year + 1900;
    const int64_t now = int64_t(seconds);
    for (const CalendarRow& r : kCalendar) {
        const int64_t start = Seconds2001(year, r.m0, r.d0, r.h0);
        const int64_t end = Seconds2001(year + (r.nextYear ? 1 : 0), r.m1, r.d1, r.h1);
        // Both bounds are exclusive, so a period is over at the very second it ends.
        if (start < now && now < end) out->push_back(Ids(r.header, r.body));
    }
}

// A number that is not in its table adds nothing. The entry from the first table comes before that
// from the second.
void UiMotdWeeklyEntries(uint32_t eventA, uint32_t eventB, std::vector<UiMotdEntry>* out) {
    for (const Weekly& w : kWeeklyA)
        if (w.event == eventA) out->push_back(Ids(w.header, w.body));
    for (const Weekly& w : kWeeklyB)
        if (w.event == eventB) out->push_back(Ids(w.header, w.body));
}

// Lets through only web addresses of 1 to MOTD_LINK_MAX characters. The target must be terminated.
bool UiMotdLinkAllowed(const char16_t* target) {
    const size_t n = std::char_traits<char16_t>::length(target);
    if (n == 0 || n > MOTD_LINK_MAX) return false;
    auto starts = [&](const char16_t* prefix) {
        size_t i = 0;
        for (; prefix[i]; ++i)
            if (i >= n || Lower(target[i]) != prefix[i]) return false;
        return n > i;
    };
    return starts(u"http://") || starts(u"https://");
}

void UiMotdSetStatusSource(UiMotdStatusSource source) { s_status = source ? source : GcGetAuthStatus; }

uint32_t UiMotdProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return WithPlacement<CUiMotd>(rec, wparam, lparam);
}

uint32_t UiMotdItemProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return WithPlacement<CUiMotdItem>(rec, wparam, lparam);
}
