// The chat client's edit module and log: the names and lines the chat
// window's entry remembers across its destruction (input history, saved
// lines, whisper partner, name candidates), and the log ring of the last
// 512 chat lines the chat log window loads when it is created. Main event
// context only; no lock.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"

// The chat lines the client modules broadcast (frame notifications
// 0x1000007E..0x10000081; wparam points to the record). Texts are encoded
// strings of the text system, names zero-terminated.
struct ChatLineRecord {        // 0x1000007E: a line of text
    uint32_t        channel;
    const uint16_t* text;
};
struct ChatSenderRecord {      // 0x1000007F and 0x10000080: a line a sender said
    uint32_t        channel;
    const uint16_t* text;
    const char16_t* sender;
    const char16_t* guildTag;  // 0x10000080 only; null or empty: none
};
struct ChatPlayerRecord {      // 0x10000081: a line of a player in the instance
    uint32_t        channel;
    const uint16_t* text;
    uint32_t        player;
};
enum : uint32_t {
    CT_UI_CHAT_TEXT   = 0x1000007E,
    CT_UI_CHAT_SENDER = 0x1000007F,
    CT_UI_CHAT_GUILD  = 0x10000080,
    CT_UI_CHAT_PLAYER = 0x10000081,
    // The name candidate list changed; wparam: the list (names each ended by 0).
    CT_UI_CHAT_NAMES = 0x1000007D,
    CT_CHAT_CHANNEL_COUNT = 15,   // channels 0..14
    CT_CHAT_LOG_RING      = 512,  // lines the log ring keeps
    CT_CHAT_HISTORY_KEPT  = 50,   // lines of the input history
    CT_CHAT_NO_HIDE_FLAG  = 93,   // CtChatLogChannelHideFlag of a channel without one
};

// ---------------------------------------------------------------- chat edit
// The game runs (the game view exists) between Begin and End.
void     CtChatEditBegin();
void     CtChatEditEnd();
uint32_t CtChatEditIsRunning();
// The most recent whisper partner, null when none; Set with null or an
// empty name forgets it.
const char16_t* CtChatEditRecentName();
void            CtChatEditSetRecentName(const char16_t* name);
// The name candidates (names each ended by 0) as a copy: the guild, friend
// and party names the name line completes from.
void CtChatEditGetNameList(Array<char16_t>* out);
// Rebuilds the candidate list from the guild, friend and party data and
// broadcasts CT_UI_CHAT_NAMES when it changed.
void CtChatEditRebuildNames();
// The names the rebuild takes from the social clients (a test seam until
// those clients exist; each name at most 20 characters).
void CtChatEditSetSocialNames(const char16_t* const* names, uint32_t count);
// Input history: Add keeps at most CT_CHAT_HISTORY_KEPT lines (a line equal
// to the newest is not added again; an empty or null line is a caller error)
// and resets the browse position. Previous / Next step from the browse
// position (Previous starts at the newest) and return the line there, null
// when there is none.
void            CtChatEditHistoryAdd(const char16_t* line);
const char16_t* CtChatEditHistoryPrevious();
const char16_t* CtChatEditHistoryNext();
void            CtChatEditHistoryReset();
// The message and name lines of the chat window, kept while it is destroyed
// and made again (the text and whether the line had the focus).
void CtChatEditSaveMessage(const char16_t* text, uint32_t hadFocus);
void CtChatEditSaveName(const char16_t* text, uint32_t hadFocus);
void CtChatEditGetSavedMessage(Array<char16_t>* out, uint32_t* hadFocus);
void CtChatEditGetSavedName(Array<char16_t>* out, uint32_t* hadFocus);
// Copies the leading words of text up to, not including, the first word that
// starts with "(" or "[" (the spaces before it dropped), cut to fit `capacity`
// characters with the terminator; returns the character that ended the copy
// (0 at the end of the text).
char16_t CtApiNextToken(char16_t* out, const char16_t* text, uint32_t capacity);

// ---------------------------------------------------------------- chat log
// Opens the log ring (empty) and clears the name lists; Close frees it.
void CtChatLogOpen();
void CtChatLogClose();
uint32_t CtChatLogIsOpen();
// Appends a line with the current time; nothing while the log is closed, for
// a null text or for channel 7.
void CtChatLogAppend(const uint16_t* text, uint32_t channel);
void CtChatLogAppendAt(const uint16_t* text, uint32_t channel, uint64_t fileTime);
// The live flag: set while the game view runs.
void     CtChatLogSetLive(uint32_t live);
uint32_t CtChatLogIsLive();
// Channel hide flags (preference flags): channel 0 -> 4, 1 and 11 -> 9,
// 3 -> 8, 6 -> 6, 9 -> 7, 12 -> 10, others CT_CHAT_NO_HIDE_FLAG. A channel
// above 14 is a caller error.
uint32_t CtChatLogChannelHideFlag(uint32_t channel);
// The hide flag's value, 0 for a channel without one (or above 14).
uint32_t CtChatLogIsChannelHidden(uint32_t channel);
// 0 only for channel 7.
uint32_t CtChatLogKeepsChannel(uint32_t channel);
// The stored lines in order of age: start with *iterator = 0; returns the
// next line's encoded text (zero-terminated) with its channel and time, null
// at the end. The ring must not change during an enumeration.
const uint16_t* CtChatLogEnumLines(uint32_t* iterator, uint32_t* channel, uint64_t* fileTime);
// Writes the stored lines of shown channels (decoded, two line breaks after
// each) to the next free numbered file "ChatDumps/Chat0000.txt" ..
// "Chat9999.txt" of the user's folder (UTF-16 text, U+FEFF first) and
// reports on channel 10: text 37650 with the file name, 37651 when no file
// could be made. The decoding runs through the text system: the file is
// written once every line is decoded. 0 (logged) while the hooks are
// unbound or a dump is already running, else 1.
struct CtChatLogDumpHooks {
    // Decodes an encoded text; calls back once with the words (null when the
    // text cannot be decoded).
    void (*decode)(const uint16_t* text, void (*done)(uintptr_t user, const char16_t* decoded), uintptr_t user);
    void (*userDir)(char16_t* out, uint32_t capacity);
    // The encoded text id with one literal argument.
    const uint16_t* (*encodeIdLiteral)(uint32_t id, const char16_t* literal);
};
void CtChatLogSetDumpHooks(const CtChatLogDumpHooks* hooks);
int  CtChatLogDump();
enum : uint32_t {
    CT_CHAT_DUMP_CHANNEL = 10,
    CT_CHAT_TEXT_DUMPED = 37650,
    CT_CHAT_TEXT_DUMP_FAILED = 37651,
};
// The preference flags the hide flags are read from, bound at start-up by
// the shell that keeps them (unbound: every flag reads 0).
void CtChatLogSetFlagQuery(uint32_t (*getFlag)(uint32_t index));
