// The chat log frame and its line frames: lines from the chat and character
// clients' notifications, loaded from the chat client's log ring when the
// log is made, shown 18.5 s and faded over 2.5 s while the chat window is
// collapsed; at most 512 line frames, the oldest reused for the newest.
#include "Ui/Game/Chat/GmChatLog.h"

#include "Base/Os/OsTime.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Time.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/CtChat.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/AgentView/AvFacade.h"
#include "Engine/AgentView/AvSelect.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrText.h"
#include "Shell/Pr.h"
#include "Shell/Text.h"
#include "Ui/Game/Chat/GmChat.h"

#include <ctime>
#include <string>

namespace {

// Both ids are 0 because they belong to different parents: the scroll view is child 0 of the log
// frame, and the markup text is child 0 of each line frame. Between them sits the frame list,
// which is the view's content and holds the lines, so the path down is log, view, list, line,
// markup.
constexpr uint32_t kViewChild = 0, kTextChild = 0;
constexpr uint32_t kViewStyle = 0x92080, kMarkupStyle = 0x8200;
constexpr uint32_t kMouseTake = 17, kMouseLeave = 40, kMouseAll = 0x3F;
constexpr float    kContentInset = 12;
// OnChatNotice tests for this channel before it calls AddLine. AddLine makes no such test, so
// lines that come from the ring or through GM_CHAT_LOG_MSG_ADD_LINE are taken whatever their
// channel.
constexpr uint32_t kNeverLogged = 7;
// Texts: the line kinds of the four notifications, the guild tag, the time
// stamp, the channel-13 mark.
constexpr uint32_t kTextLine = 1643, kTextObserved = 1644, kTextTagged = 2067, kTextPartyLine = 36304;
constexpr uint32_t kTextStamp = 100270, kTextChannel13 = 57736, kTextEmpty = 1, kTextLiteral = 8;
constexpr uint32_t kStampColour = 0xC8FFFFFF;
constexpr uint32_t kFlagTimeStamps = 86, kFlagHideFirst = 4, kFlagHideLast = 10;
constexpr uint32_t kChannelObserver = 11, kChannelParty = 1, kChannel13 = 13, kInitialChannel = 3;
// Inner codes of the line notifications the log hears through the list,
// and the code the log sends the chat window with a clicked name.
constexpr uint32_t kAskLabel = 46, kNameClicked = 47, kBecameEmpty = 48, kToChatWindow = 6;
// Markup text notifications and settings.
constexpr uint32_t kMarkupClick = 7, kMarkupPrepare = 8;
constexpr uint32_t kSpeakerLink = 1, kNameMax = 255, kTokenMax = 20;
constexpr uint32_t kMarkupTextFlags = 24, kMarkupLinkStyle = 24, kMarkupHover = 0xFFFF0000;
// Notifications the log listens to.
constexpr uint32_t kFilterModeChanged = 0x1000013C, kPrefFlagChanged = 0x1000013E;
constexpr uint32_t kLogNotices[] = {CT_UI_CHAT_TEXT,   CT_UI_CHAT_SENDER, CT_UI_CHAT_GUILD,
                                    CT_UI_CHAT_PLAYER, kFilterModeChanged, kPrefFlagChanged};

GmChatLog*     LogOf(FrameMsgRecord* rec) { return reinterpret_cast<GmChatLog*>(*rec->userData); }
GmChatLogLine* LineOf(FrameMsgRecord* rec) { return reinterpret_cast<GmChatLogLine*>(*rec->userData); }

FrameId View(FrameId log) { return FrameGetChild(log, kViewChild); }
FrameId List(FrameId log) {
    const FrameId v = View(log);
    return v ? CtlViewGetContent(v) : 0;
}

// Calls f for each item in list order; a null list is allowed and visits nothing. The item is
// cleared before each step so that a step that finds no further item ends the loop. The step
// starts from the id just visited, so f must not remove or move that item.
template <class F>
void ForEachItem(FrameId list, F f) {
    if (!list) return;
    FrameId  item = 0;
    uint32_t id = 0;
    CtlFrameListEnumItem(list, CTL_FRAMELIST_ENUM_FIRST, 0, &item, &id);
    while (item) {
        const uint32_t current = id;
        f(item, current);
        item = 0;
        CtlFrameListEnumItem(list, CTL_FRAMELIST_ENUM_NEXT, current, &item, &id);
    }
}

bool     HasText(FrameId item) { return FrameSendMessage(item, GM_CHAT_LINE_MSG_HAS_TEXT, 0, 0) != 0; }
bool     IsFaded(FrameId item) { return FrameSendMessage(item, GM_CHAT_LINE_MSG_GET_FADED, 0, 0) != 0; }
bool     Hidden(uint32_t channel) { return CtChatLogIsChannelHidden(channel) != 0; }
// The channel is kept twice: here in the item's user data, written by AddLine for the show and
// hide decisions, and in the line's own record, written by SetContent for colours and links. Code
// that gives an item a line of another channel has to update both.
uint32_t ItemChannel(FrameId item) { return uint32_t(FrameGetUserData(item)); }

void ScrollToEnd(FrameId log) {
    const FrameId v = View(log);
    if (!v) return;
    CtlViewScrollState s{};
    CtlViewGetVScroll(&s, v);
    CtlViewSetVScrollPos(v, s.maximum);
}

// ---------------------------------------------------------------- the log
void AddLine(FrameId log, GmChatLog* r, uint32_t channel, const uint16_t* text, uint64_t time, uint32_t restored) {
    // Ids are handed out in order, 0 up to GM_CHAT_LOG_LINES - 1, and after that the count stays
    // put and the first item is moved to the end for each new line. The list order is therefore a
    // rotation of the ids: after 515 lines in 512 frames it runs 3, 4 ... 511, 0, 1, 2.
    // RefreshContent depends on this.
    ASSERT(r->lineCount <= GM_CHAT_LOG_LINES);
    const FrameId list = List(log);
    if (!list || !text) return;
    FrameId  item = 0;
    uint32_t id = 0;
    if (r->lineCount < GM_CHAT_LOG_LINES) {
        id = r->lineCount++;
        item = CtlFrameListAddItem(list, 0, id, GmChatLogLineProc, 0);
        FrameSetMouseMask(item, 0, kMouseAll);
    } else {
        CtlFrameListEnumItem(list, CTL_FRAMELIST_ENUM_FIRST, 0, &item, &id);
        ASSERT(item != 0);
        if (r->expanded && FrameIsShown(item)) {
            // The oldest line leaves the top: scroll up by its height, so
            // that the lines in sight stay where they are.
            CtlViewScrollState s{};
            CtlViewGetVScroll(&s, View(log));
            // The height has to be read before the item moves, while its rectangle is still that
            // of the top line. It is rounded to the nearest unit, so 17.6 gives 18 and a position
            // of 100 becomes 82. Positions are unsigned, which is why a position of 10 is set to 0
            // and not lowered by 18.
            if (s.position < s.maximum - s.minimum + 1) {
                FrameRect rect{};
                CtlFrameListGetItemRect(list, id, &rect);
                const uint32_t up = uint32_t(rect.top - rect.bottom + 0.5f);
                CtlViewSetVScrollPos(View(log), s.position > up ? s.position - up : 0);
            }
        }
        CtlFrameListMoveItem(list, id, CTL_FRAMELIST_ENUM_LAST, 0);
    }
    // The item is shown before its content is sent, and the order matters. Setting the content can
    // find that the line is empty, and the line then notifies the log, which hides it again in
    // OnViewNotice. Showing it afterwards would bring the empty line back.
    FrameShow(item, !Hidden(channel));
    const GmChatLineContent content{text, channel, time};
    FrameSendMessage(item, GM_CHAT_LINE_MSG_CONTENT, reinterpret_cast<uintptr_t>(&content), 0);
    // A restored line starts out as if its time had already run out: flagged as faded and at
    // opacity 0. It comes into sight when SetExpanded opens the log and sets the opacity to 1.
    FrameSendMessage(item, GM_CHAT_LINE_MSG_SET_FADED, restored, 0);
    const float o = restored ? 0.f : 1.f;
    FrameFade(item, o, o, 0, 0);
    // While expanded, the position is left to the reader here; OnViewNotice follows the end if the
    // view was already there when the layout changed.
    if (!r->expanded) ScrollToEnd(log);
    FrameSetUserData(item, channel);
    // The timer id is the item's id, and FRAME_MSG_TIMER uses it to find the line again.
    FrameSetTimer(log, id, GM_CHAT_LOG_VISIBLE_SECONDS);
}

// Expanding shows old lines at full opacity but leaves their faded flags alone. Collapsing reads
// those flags, so a line whose time ran out is hidden at once, while one that is still within its
// time stays until its timer fires. In both states a line without text or on a hidden channel is
// not shown.
void SetExpanded(FrameId log, GmChatLog* r, uint32_t flag) {
    r->expanded = flag ? 1 : 0;
    const FrameId view = View(log), list = List(log);
    for (FrameId f : {view, list}) {
        if (!f) continue;
        if (r->expanded) FrameSetMouseMask(f, kMouseTake, kMouseLeave);
        else FrameSetMouseMask(f, 0, kMouseAll);
    }
    if (view) FrameSendMessage(view, CTL_VIEW_MSG_ENABLE_BARS, r->expanded, 0);
    ForEachItem(list, [&](FrameId item, uint32_t) {
        bool candidate = true;
        if (r->expanded) FrameFade(item, 1, 1, 0, 0);
        else candidate = !IsFaded(item);
        FrameShow(item, candidate && HasText(item) && !Hidden(ItemChannel(item)));
    });
}

void RerenderAll(FrameId log) {
    ForEachItem(List(log), [](FrameId item, uint32_t) { FrameSendMessage(item, GM_CHAT_LINE_MSG_RERENDER, 0, 0); });
}

// The last argument comes back as the cookie of FRAME_MSG_TEXT_DECODED and is the index into the
// record's labels. The same number is the template kind a line passes with kAskLabel, so 0 must
// remain the skill label and 1 the equipment label.
void DecodeLabels(FrameId log) {
    FrameDecodeText(log, TextEncodeId(GM_CHAT_LOG_TEXT_SKILL_LABEL), 0);
    FrameDecodeText(log, TextEncodeId(GM_CHAT_LOG_TEXT_EQUIP_LABEL), 1);
}

// Index 86 (time stamps): the ring's lines go to the items again, from the
// first item's child id on, so that each is rebuilt with or without a stamp.
void RefreshContent(FrameId log, GmChatLog* r) {
    const FrameId list = List(log);
    FrameId       first = 0;
    uint32_t      id = 0;
    if (!list || !r->lineCount) return;
    CtlFrameListEnumItem(list, CTL_FRAMELIST_ENUM_FIRST, 0, &first, &id);
    // The items hold the newest lines of the ring: skip the older ones.
    uint32_t total = 0, it = 0, channel = 0;
    uint64_t time = 0;
    while (CtChatLogEnumLines(&it, &channel, &time)) ++total;
    // With 600 lines in the ring and 512 items, the first 88 are passed over and the 89th goes to
    // the first item. When the ring holds no more lines than there are items, nothing is skipped.
    uint32_t skip = total > r->lineCount ? total - r->lineCount : 0;
    it = 0;
    uint32_t n = 0;
    while (const uint16_t* text = CtChatLogEnumLines(&it, &channel, &time)) {
        if (skip) {
            --skip;
            continue;
        }
        // Follows the id rotation that AddLine keeps up: with first id 3 and 512 items, n = 508
        // gives id 511 and n = 509 wraps to id 0. Before the log is full the first id is 0 and no
        // wrap occurs. Only the content is sent, so the items' faded flags and timers stay as they
        // were.
        const FrameId item = CtlFrameListGetItem(list, (id + n++) % GM_CHAT_LOG_LINES);
        if (!item) break;
        const GmChatLineContent content{text, channel, time};
        FrameSendMessage(item, GM_CHAT_LINE_MSG_CONTENT, reinterpret_cast<uintptr_t>(&content), 0);
    }
}

// Runs when one of the channel preference flags changes. The faded flags are neither read nor
// changed here, so a later SetExpanded still tells old lines from recent ones.
void ShowByChannel(FrameId log) {
    ForEachItem(List(log), [](FrameId item, uint32_t) {
        FrameFade(item, 1, 1, 0, 0);
        FrameShow(item, HasText(item) && !Hidden(ItemChannel(item)));
    });
}

// Turns each kind of notification into one encoded text and stamps it with the time of arrival,
// since the time is taken here and not from the record. A null record is ignored, as is a sender,
// guild or player line without text.
void OnChatNotice(FrameId log, GmChatLog* r, uint32_t msg, uintptr_t w) {
    if (!w) return;
    const uint64_t now = TimeGetFileTime();
    switch (msg) {
    case CT_UI_CHAT_TEXT: {
        const auto* c = reinterpret_cast<const ChatLineRecord*>(w);
        if (c->channel != kNeverLogged) AddLine(log, r, c->channel, c->text, now, 0);
        return;
    }
    case CT_UI_CHAT_SENDER:
    case CT_UI_CHAT_GUILD: {
        const auto* c = reinterpret_cast<const ChatSenderRecord*>(w);
        if (!c->text || c->channel == kNeverLogged) return;
        // A guild notification with a null or empty tag is shown like a plain sender line. The
        // strings made by GmChatSenderRun live until the end of this statement, so their c_str()
        // pointers are valid for the encoder call but must not be stored for later use.
        const TextWord* sender = msg == CT_UI_CHAT_GUILD && c->guildTag && c->guildTag[0]
                                     ? TextEncodeIdArgs(kTextTagged, TEXT_PARAM_STR1, GmChatSenderRun(c->sender).c_str(),
                                                        TEXT_PARAM_STR2, GmChatSenderRun(c->guildTag).c_str(),
                                                        TEXT_PARAM_END)
                                     : GmChatSenderSegment(c->sender);
        AddLine(log, r, c->channel,
                TextEncodeIdArgs(kTextLine, TEXT_PARAM_SEG1, sender, TEXT_PARAM_SEG2, c->text, TEXT_PARAM_END), now,
                0);
        return;
    }
    case CT_UI_CHAT_PLAYER: {
        const auto* c = reinterpret_cast<const ChatPlayerRecord*>(w);
        if (!c->text || c->channel == kNeverLogged) return;
        const TextWord* name = CharCliPlayerGetNameText(c->player);
        // The line is kept even if the player's name is not known: an empty literal segment takes
        // the place of the name, so the encoder still gets a segment for its first parameter.
        if (!name) {
            LogMsgA(LOG_LEVEL_NOTICE, "Chat log: a line of unknown player %u is shown without a name", c->player);
            name = GmChatSenderSegment(u"");
        }
        // The observer test comes first and needs both conditions. A line on channel 11 gets the
        // observed form while observing and the ordinary form otherwise; channel 1 gets the party
        // form in either case.
        const uint32_t id = c->channel == kChannelObserver && MsCliIsObserving() ? kTextObserved
                            : c->channel == kChannelParty                          ? kTextPartyLine
                                                                                   : kTextLine;
        AddLine(log, r, c->channel, TextEncodeIdArgs(id, TEXT_PARAM_SEG1, name, TEXT_PARAM_SEG2, c->text, TEXT_PARAM_END),
                now, 0);
        return;
    }
    default: return;
    }
}

// The order counts. The view must exist before the ring is read, because AddLine finds the list
// through it and returns without a list. The labels are requested after the lines are made, and
// their arrival renders the lines again. SetExpanded comes last and hides the restored lines,
// which are all flagged as faded.
void OnCreate(FrameMsgRecord* rec) {
    ASSERT(*rec->userData == 0);
    auto* r = new GmChatLog{rec->frame, 0, 0, {}};
    *rec->userData = reinterpret_cast<uintptr_t>(r);
    const FrameId log = rec->frame;
    FrameSetMouseMask(log, 0, kMouseAll);
    const CtlViewContent content{0, CtlFrameListProc, 0};
    const FrameId view = FrameCreate(log, kViewStyle, kViewChild, CtlViewProc, reinterpret_cast<uintptr_t>(&content),
                                     nullptr);
    FrameAddHandler(CtlViewGetContent(view), GmChatLogContentInsetProc, 0);
    uint32_t it = 0, channel = 0;
    uint64_t time = 0;
    while (const uint16_t* text = CtChatLogEnumLines(&it, &channel, &time)) AddLine(log, r, channel, text, time, 1);
    DecodeLabels(log);
    FrameRegisterBroadcast(log, FRAME_MSG_FONT_SET);
    for (uint32_t n : kLogNotices) FrameRegisterBroadcast(log, n);
    SetExpanded(log, r, 0);
}

uint32_t OnViewNotice(FrameMsgRecord* rec, GmChatLog* r, const FrameNotifyRecord* n) {
    if (n->code == CTL_VIEW_NOTIFY_LAYOUT) {
        // The content's size changed: a view scrolled to its end stays there.
        const auto* l = reinterpret_cast<const CtlViewLayoutNotice*>(n->wparam);
        const CtlViewScrollState& b = l->vBefore;
        // This looks at the state before the layout, because the new range would make a view that
        // was at its end look scrolled up. With a maximum of 500 and a page of 200, position 301
        // counts as the end and 300 does not. A view that had no range yet also counts as being at
        // its end, so the first overflow scrolls down.
        if (b.maximum == b.minimum || b.position + b.page >= b.maximum + 1) ScrollToEnd(rec->frame);
        return 0;
    }
    if (n->code != CTL_FRAMELIST_NOTIFY_ITEM || !n->wparam) return 0;
    // A line's own notification arrives wrapped in the list's item notification. The inner record
    // carries the line's code and arguments, and its frame is the line itself, which is what
    // kBecameEmpty hides.
    const auto* inner = reinterpret_cast<const FrameNotifyRecord*>(n->wparam);
    switch (inner->code) {
    case kAskLabel: {
        ASSERT(inner->wparam <= 1);
        auto* reply = reinterpret_cast<std::u16string*>(inner->lparam);
        ASSERT(reply != nullptr);
        *reply = r->labels[inner->wparam];
        return 1;
    }
    case kNameClicked: return FrameNotifyParent(rec->frame, kToChatWindow, inner->wparam, 0);
    case kBecameEmpty: FrameShow(inner->frame, false); return 0;
    default: return 0;
    }
}

// ---------------------------------------------------------------- a line
struct LabelAsk {
    FrameId        line;
    std::u16string label;
};
// The log writes the label into the LabelAsk while the notification runs, so the text is ready on
// return. If nothing answers, the result is an empty string, not null. The pointer holds until the
// next call clears the label; GmChatLineParseLinks appends each label before it asks for another.
const char16_t* AskLabel(uint32_t kind, void* user) {
    auto* a = static_cast<LabelAsk*>(user);
    a->label.clear();
    FrameNotifyParent(a->line, kAskLabel, kind, reinterpret_cast<uintptr_t>(&a->label));
    return a->label.c_str();
}

// Edits the decoded text in place before it is shown. Paragraphs have to come first: that step
// leaves a "<quote>" in front of the last paragraph, which the link step then finds and replaces
// with counted runs. In the reverse order the marker would be gone and the paragraph step would do
// nothing. It runs again on each new decode, so the filter mode and the labels are read afresh.
void Prepare(FrameMsgRecord* rec, GmChatLogLine* l, Array<char16_t>* text) {
    const uint32_t mode = PrGetChatFilterMode();
    GmChatLineQuoteParagraphs(text, l->channel, mode);
    LabelAsk ask{rec->frame, {}};
    const GmChatLineLinkEnv env{l->channel, GmChatTextColor(l->channel), mode, AskLabel, &ask};
    GmChatLineParseLinks(text, env, &l->links);
    if (!text->count || !text->data[0]) {
        l->empty = 1;
        FrameNotifyParent(rec->frame, kBecameEmpty, 0, 0);
    }
}

// The speaker's name is link 1; other ids are looked up among the template links that Prepare
// collected, and an unknown id does nothing. Without extra, the name goes to the chat window in a
// local buffer that is gone after this call, so the receiver has to copy what it keeps. With
// extra, the player's agent is targeted instead, and an invalid agent leaves focus and target
// unchanged.
void Click(FrameMsgRecord* rec, GmChatLogLine* l, uint32_t link, uintptr_t extra) {
    const FrameId markup = FrameGetChild(rec->frame, kTextChild);
    if (link == kSpeakerLink) {
        char16_t name[kNameMax + 1] = {};
        CtlSend71Pair(markup, kSpeakerLink, kNameMax + 1, name);
        if (!extra) {
            FrameNotifyParent(rec->frame, kNameClicked, reinterpret_cast<uintptr_t>(name), 0);
            return;
        }
        char16_t first[kTokenMax + 1];
        CtApiNextToken(first, name, kTokenMax + 1);
        const uint32_t agent = CharCliPlayerGetAgent(CharCliPlayerFindByName(first));
        if (!AvIsAgentValid(agent)) return;
        FrameSetFocus(0);
        AvSetTargetAgent(agent);
        return;
    }
    for (const GmChatLogLink& k : l->links) {
        if (k.id != link) continue;
        ASSERT(k.kind <= 1);
        // The strings are copied because a listener may cause this line to be prepared again,
        // which clears l->links and leaves k dangling. The copies keep the pointers in the click
        // record valid until the broadcast returns, and the return that follows keeps the loop
        // from going on over a changed vector.
        const std::u16string code = k.code, shown = k.name;
        const GmChatTemplateClick click{0, k.kind, code.c_str(), shown.c_str()};
        FrameBroadcast(GM_CHAT_UI_TEMPLATE_CLICK, reinterpret_cast<uintptr_t>(&click), 0);
        return;
    }
}

// The time of day of a file time in the user's format: hours and minutes,
// 12-hour with "am"/"pm" when the user's format asks for it.
std::u16string ClockText(uint64_t fileTime) {
    // A file time counts units of 100 ns from 1601, and 11644473600 is the number of seconds from
    // then to 1970. A value of 116444736600000000 gives 11644473660 seconds and so 60 in Unix
    // time.
    const int64_t unix = int64_t(fileTime / 10000000u) - 11644473600ll;
    const std::time_t t = std::time_t(unix);
    std::tm tm{};
    localtime_r(&t, &tm);
    char16_t out[16];
    if (OsGetTimeFormatFlags() & 1) {
        // Hours 0 and 12 both become 12: 0:05 is written "12:05 am" and 13:07 is written "1:07
        // pm".
        const int h = tm.tm_hour % 12 ? tm.tm_hour % 12 : 12;
        StrPrintf(out, 16, u"%u:%02u %s", uint32_t(h), uint32_t(tm.tm_min), tm.tm_hour < 12 ? u"am" : u"pm");
    } else {
        StrPrintf(out, 16, u"%02u:%02u", uint32_t(tm.tm_hour), uint32_t(tm.tm_min));
    }
    return out;
}

// The channel and the colours are set before the markup gets its text, since Prepare reads the
// channel when that text is decoded. The empty flag is cleared first and set again if the text is
// invalid or turns out empty after decoding.
void SetContent(FrameMsgRecord* rec, GmChatLogLine* l, const GmChatLineContent* c) {
    l->empty = 0;
    l->channel = c->channel;
    // The text came from a server: one the text system cannot read shows
    // nothing rather than reaching the encoder's checks.
    if (!c->text || !TextIsValid(c->text)) {
        LogMsgA(LOG_LEVEL_ERROR, "Chat log: a line of channel %u is not a valid encoded text; it is not shown",
                c->channel);
        l->empty = 1;
        // A reused frame still holds its former line, so the markup is emptied and not merely
        // hidden.
        if (const FrameId markup = FrameGetChild(rec->frame, kTextChild)) CtlTextMlSetText(markup, TextEncodeId(kTextEmpty));
        FrameNotifyParent(rec->frame, kBecameEmpty, 0, 0);
        return;
    }
    const TextWord* line;
    if (PrGetFlag(kFlagTimeStamps)) {
        // The stamp text takes its colour as a decimal string: 0xC8FFFFFF becomes "3372220415",
        // ten digits that fit the buffer with room for the terminator.
        char16_t colour[16];
        StrPrintf(colour, 16, u"%u", kStampColour);
        const std::u16string clock = ClockText(c->fileTime) + u" ";
        line = TextEncodeIdArgs(kTextStamp, TEXT_PARAM_STR1, colour, TEXT_PARAM_STR2, clock.c_str(), TEXT_PARAM_END);
    } else {
        line = TextEncodeId(kTextEmpty);
    }
    if (c->channel == kChannel13) line = TextConcatId(line, kTextChannel13);
    line = TextConcat(line, c->text);
    l->channel = c->channel;
    const FrameId markup = FrameGetChild(rec->frame, kTextChild);
    if (!markup) return;
    const uint32_t text = GmChatTextColor(c->channel), name = GmChatNameColor(c->channel);
    FrameSendMessage(markup, CTL_TEXTML_SET_TEXT_COLOUR, reinterpret_cast<uintptr_t>(&text), 0);
    FrameSendMessage(markup, CTL_TEXTML_SET_LINK_COLOUR, reinterpret_cast<uintptr_t>(&name), 0);
    CtlTextMlSetText(markup, line);
}

}  // namespace

// The content's handler: inset queries get a left inset of 12.
uint32_t GmChatLogContentInsetProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg != FRAME_MSG_INSETS_QUERY) return FrameCallNext(rec, w, l);
    float* in = reinterpret_cast<float*>(w);
    in[0] = kContentInset;
    in[1] = in[2] = in[3] = 0;
    return 1;
}

uint32_t GmChatLogProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame || !rec->userData) return 0;  // the class-wide messages 4 to 6
    if (rec->msg == FRAME_MSG_CREATE) {
        OnCreate(rec);
        return 0;
    }
    GmChatLog* r = LogOf(rec);
    if (!r) return 0;
    switch (rec->msg) {
    case FRAME_MSG_DESTROY:
        delete r;
        *rec->userData = 0;
        return 0;
    case FRAME_MSG_NOTIFY: return OnViewNotice(rec, r, reinterpret_cast<const FrameNotifyRecord*>(w));
    case FRAME_MSG_TEXT_DECODED: {
        const auto* d = reinterpret_cast<const FrameDecodedTextRecord*>(w);
        ASSERT(d->cookie <= 1);
        // Lines decoded before this point were given an empty label. Rendering them all again
        // makes each one ask for its labels anew, which is how the new text reaches the links.
        r->labels[d->cookie] = d->text ? d->text : u"";
        RerenderAll(rec->frame);
        return 0;
    }
    case FRAME_MSG_TIMER: {
        const auto* t = reinterpret_cast<const FrameTimerInfo*>(w);
        const FrameId item = CtlFrameListGetItem(List(rec->frame), t->timerId);
        if (!item) return 0;
        // The flag is set even while the log is expanded, where the line stays in full sight. That
        // way a line whose time ran out in an open window disappears as soon as the window
        // collapses.
        FrameSendMessage(item, GM_CHAT_LINE_MSG_SET_FADED, 1, 0);
        if (!r->expanded) FrameFade(item, 1, 0, GM_CHAT_LOG_FADE_SECONDS, 0);
        return 0;
    }
    case FRAME_MSG_FONT_SET: DecodeLabels(rec->frame); return 0;
    case GM_CHAT_LOG_MSG_SET_EXPANDED: SetExpanded(rec->frame, r, uint32_t(w)); return 0;
    case GM_CHAT_LOG_MSG_ADD_LINE: {
        const auto* c = reinterpret_cast<const GmChatLineContent*>(w);
        AddLine(rec->frame, r, c->channel, c->text, c->fileTime, uint32_t(l));
        return 0;
    }
    case kFilterModeChanged: RerenderAll(rec->frame); return 0;
    case kPrefFlagChanged: {
        const uint32_t index = w ? *reinterpret_cast<const uint32_t*>(w) : 0;
        // A null argument reads as index 0, which matches neither case. The channel flags change
        // only which items are shown. The time stamp is part of the encoded text itself, so
        // decoding the same text again would not add or remove it and the content must be sent
        // anew.
        if (index >= kFlagHideFirst && index <= kFlagHideLast) ShowByChannel(rec->frame);
        else if (index == kFlagTimeStamps) RefreshContent(rec->frame, r);
        return 0;
    }
    case CT_UI_CHAT_TEXT:
    case CT_UI_CHAT_SENDER:
    case CT_UI_CHAT_GUILD:
    case CT_UI_CHAT_PLAYER: OnChatNotice(rec->frame, r, rec->msg, w); return 0;
    default: (void)l; return 0;
    }
}

uint32_t GmChatLogLineProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame || !rec->userData) return 0;  // the class-wide messages 4 to 6
    if (rec->msg == FRAME_MSG_CREATE) {
        ASSERT(*rec->userData == 0);
        auto* line = new GmChatLogLine{rec->frame, nullptr, kInitialChannel, 0, 0, {}};
        *rec->userData = reinterpret_cast<uintptr_t>(line);
        const FrameId markup = FrameCreate(rec->frame, kMarkupStyle, kTextChild, CtlTextMlProc, 0, nullptr);
        FrameSetMouseMask(markup, 0, kMouseAll);
        FrameSendMessage(markup, CTL_TEXTML_SET_FILTER, 1, 0);
        FrameSendMessage(markup, CTL_TEXTML_SET_TEXT_FLAGS, kMarkupTextFlags, 0);
        FrameSendMessage(markup, CTL_TEXTML_SET_LINK_STYLE, kMarkupLinkStyle, 0);
        const uint32_t hover = kMarkupHover;
        FrameSendMessage(markup, CTL_TEXTML_SET_LINK_HOVER, reinterpret_cast<uintptr_t>(&hover), 0);
        FrameRegisterBroadcast(rec->frame, FRAME_MSG_FONT_SET);
        return 0;
    }
    GmChatLogLine* line = LineOf(rec);
    if (!line) return FrameCallNext(rec, w, l);
    const FrameId markup = FrameGetChild(rec->frame, kTextChild);
    switch (rec->msg) {
    case FRAME_MSG_DESTROY:
        delete line;
        *rec->userData = 0;
        return 0;
    case FRAME_MSG_INSETS_QUERY: {
        float* in = reinterpret_cast<float*>(w);
        in[0] = in[2] = in[3] = 0;
        // Index 1 is the bottom inset, as index 0 is the left one in GmChatLogContentInsetProc.
        in[1] = float(GmChatLineBottomInset(TextGetLanguage()));
        return 1;
    }
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (n->childId != kTextChild) return 0;
        if (n->code == kMarkupPrepare) Prepare(rec, line, reinterpret_cast<Array<char16_t>*>(n->lparam));
        else if (n->code == kMarkupClick) Click(rec, line, uint32_t(n->wparam), n->lparam);
        return 0;
    }
    case FRAME_MSG_CLIENT_RECT: {
        const auto* c = reinterpret_cast<const FrameClientInfo*>(w);
        if (markup) FrameSetRect(markup, {0, 0}, {c->width, c->height});
        return 0;
    }
    case FRAME_MSG_SIZE_QUERY: {
        const auto* q = reinterpret_cast<const FrameSizeQuery*>(w);
        if (!markup) return 0;
        // A line is as large as its markup in the room offered, so wrapped text makes the item
        // taller.
        const FrameSize s = FrameMeasure(markup, {q->availWidth, q->availHeight});
        q->answer[0] = s.width;
        q->answer[1] = s.height;
        return 1;
    }
    case FRAME_MSG_FONT_SET:
        FrameInvalidateLayout(rec->frame);
        FrameInvalidate(rec->frame);
        return 0;
    case GM_CHAT_LINE_MSG_RERENDER:
        if (markup) FrameSendMessage(markup, CTL_TEXTML_REDECODE, 0, 0);
        return 0;
    case GM_CHAT_LINE_MSG_GET_FADED: return line->faded;
    case GM_CHAT_LINE_MSG_SET_FADED: line->faded = uint32_t(w) ? 1 : 0; return 0;
    case GM_CHAT_LINE_MSG_CONTENT: SetContent(rec, line, reinterpret_cast<const GmChatLineContent*>(w)); return 0;
    case GM_CHAT_LINE_MSG_HAS_TEXT: return line->empty ? 0 : 1;
    default: return FrameCallNext(rec, w, l);
    }
}

// Puts the name into a counted literal run, so that characters such as "<" in it are not read as
// markup: "Ada" becomes "<quote=3>Ada". The count is in UTF-16 units and must be taken after the
// cut to GM_CHAT_SENDER_MAX, or the run would reach into the text behind the name. A null or empty
// name gives an empty string without a tag.
std::u16string GmChatSenderRun(const char16_t* name) {
    std::u16string n(name ? name : u"");
    if (n.size() > GM_CHAT_SENDER_MAX) n.resize(GM_CHAT_SENDER_MAX);
    if (n.empty()) return n;
    char16_t tag[24];
    StrPrintf(tag, 24, u"<quote=%u>", uint32_t(n.size()));
    return tag + n;
}

const uint16_t* GmChatSenderSegment(const char16_t* name) {
    return TextEncodeIdArgs(kTextLiteral, TEXT_PARAM_STR1, GmChatSenderRun(name).c_str(), TEXT_PARAM_END);
}

uint32_t GmChatLineBottomInset(uint32_t language) {
    return language == 1 || language == 6 || language == 7 || language == 8 ? 6 : 2;
}

void GmChatLogAddLine(FrameId log, uint32_t channel, const uint16_t* text, uint64_t fileTime, uint32_t restored) {
    // The record is the log procedure's: reach it through a message.
    const GmChatLineContent c{text, channel, fileTime};
    FrameSendMessage(log, GM_CHAT_LOG_MSG_ADD_LINE, reinterpret_cast<uintptr_t>(&c), restored);
}

// Goes through a message for the same reason as GmChatLogAddLine; any flag other than 0 expands.
void GmChatLogSetExpanded(FrameId log, uint32_t flag) { FrameSendMessage(log, GM_CHAT_LOG_MSG_SET_EXPANDED, flag, 0); }
