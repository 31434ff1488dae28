// The chat log: child 4 ("Log") of the chat window, a scrolling list of at
// most 512 line frames, each a markup text with a time stamp, coloured by
// channel, with clickable speaker names and build-template links. New lines
// stay 18.5 s and fade over 2.5 s while the window is collapsed; expanded,
// every stored line of a shown channel is there to scroll and click.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Base/rtl/Array.h"
#include "Engine/Frame/Frame.h"

enum : uint32_t {
    GM_CHAT_LOG_LINES        = 512,  // line frames at most; the 513th reuses the oldest
    GM_CHAT_LOG_LINK_FIRST   = 2,    // first template link id of a line (1 is the speaker)
    GM_CHAT_LOG_TEXT_SKILL_LABEL = 75648,
    GM_CHAT_LOG_TEXT_EQUIP_LABEL = 75647,
    // Messages of the log frame.
    GM_CHAT_LOG_MSG_SET_EXPANDED = 70,  // wparam 0 or 1
    GM_CHAT_LOG_MSG_ADD_LINE     = 71,  // wparam: const GmChatLineContent*, lparam: restored
    // Messages of a line frame.
    GM_CHAT_LINE_MSG_RERENDER  = 70,
    GM_CHAT_LINE_MSG_GET_FADED = 71,
    GM_CHAT_LINE_MSG_SET_FADED = 72,
    GM_CHAT_LINE_MSG_CONTENT   = 73,  // wparam: const GmChatLineContent*
    GM_CHAT_LINE_MSG_HAS_TEXT  = 74,
    // Broadcast when a template link is clicked; wparam: const GmChatTemplateClick*.
    GM_CHAT_UI_TEMPLATE_CLICK = 0x100001B8,
};
constexpr float GM_CHAT_LOG_VISIBLE_SECONDS = 18.5f;
constexpr float GM_CHAT_LOG_FADE_SECONDS    = 2.5f;

// A build-template link of a line.
struct GmChatLogLink {
    uint32_t       id;    // link id in the line's markup, from 2 upwards
    std::u16string code;  // the template code text
    std::u16string name;  // the template's name as the sender wrote it (after filtering)
    uint32_t       kind;  // 0 skill template, 1 equipment template
};

// The log record, owned by the log frame (messages 9 to 11).
struct GmChatLog {
    FrameId        frame;
    uint32_t       lineCount;  // line frames created so far, at most 512
    uint32_t       expanded;
    std::u16string labels[2];  // decoded texts 75648 (skill links) and 75647 (equipment links)
};

// The record of one line frame.
struct GmChatLogLine {
    FrameId                    frame;
    void*                      layout;   // the control layout of the line's controller
    uint32_t                   channel;  // 3 at creation, then the line's channel
    uint32_t                   faded;
    uint32_t                   empty;    // filtering left the line without text
    std::vector<GmChatLogLink> links;
};

// Message 73 of a line frame.
struct GmChatLineContent {
    const uint16_t* text;      // encoded
    uint32_t        channel;
    uint64_t        fileTime;  // 100-ns units since 1601
};

// Broadcast 0x100001B8 {0, kind, code, name}.
struct GmChatTemplateClick {
    uint32_t        zero;
    uint32_t        kind;
    const char16_t* code;
    const char16_t* name;
};

uint32_t GmChatLogProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmChatLogLineProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The handler the log pushes on its list: a left inset of 12.
uint32_t GmChatLogContentInsetProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// A line's bottom inset in a text language: 6 for languages 1, 6, 7 and 8,
// else 2.
uint32_t GmChatLineBottomInset(uint32_t language);

// Adds a line to the log frame (restored: loaded from the log ring, shown
// faded from the start).
void GmChatLogAddLine(FrameId log, uint32_t channel, const uint16_t* text, uint64_t fileTime, uint32_t restored);
// Expands (the chat window's mode 1) or collapses the log.
void GmChatLogSetExpanded(FrameId log, uint32_t flag);

// The encoded text of a sender's name (or guild tag) as a line's text puts
// it before the sender's words: a literal run of its own (at most
// GM_CHAT_SENDER_MAX units), so that a name from outside never reads as
// markup nor as the mark where the sender's words begin.
constexpr uint32_t GM_CHAT_SENDER_MAX = 64;
const uint16_t* GmChatSenderSegment(const char16_t* name);
// The same run as plain text, for a text argument that takes a literal.
std::u16string GmChatSenderRun(const char16_t* name);

// ---------------------------------------------------------------- line rebuild
// The decoded text of a line (a zero-terminated string held in the array)
// is rewritten before it is shown. The sender's text begins after the first
// "<quote>" that is not inside a "<quote=n>" literal run; everything before
// it is the client's own markup. Every piece of the sender's text is
// chat-filtered first and only then measured and written as a "<quote=n>"
// literal run, so that no sender character is ever read as markup.
//
// Channel 11 lines: each paragraph tag "<p>" in the sender's text is
// removed, each piece before one becomes a literal run of its own, and the
// remaining text follows the "<quote>" again.
void GmChatLineQuoteParagraphs(Array<char16_t>* text, uint32_t channel, uint32_t filterMode);

// What the link parse asks of its line: the label of a template kind (0 or
// 1; an empty string while it is not decoded yet).
struct GmChatLineLinkEnv {
    uint32_t        channel;
    uint32_t        textColour;  // ARGB of the link's name part (the channel's text colour)
    uint32_t        filterMode;
    const char16_t* (*label)(uint32_t kind, void* user);
    void*           user;
};
// Rewrites the sender's text: template links "[name;code]" (outside
// channels 3 and 12) become three links of one id each (from 2 upwards) and
// a record in `links` (cleared first); the rest becomes literal runs. A code
// that is neither a skill nor an equipment template ends the scan; the rest
// stays plain text. A text without "<quote>" is left as it is.
void GmChatLineParseLinks(Array<char16_t>* text, const GmChatLineLinkEnv& env, std::vector<GmChatLogLink>* links);
