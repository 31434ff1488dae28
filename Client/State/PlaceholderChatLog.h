// Placeholder of the chat client's log and the chat entry's name lists: the
// root frame opens the log while a character is in play and appends every
// chat line to it. The real log writes a ring to disk and the entry
// completes names from the guild, friend and party lists; this one keeps the
// last lines in memory (bounded) and counts the name-list rebuilds, for the
// callers' checks.
#pragma once
#include <cstdint>
#include <vector>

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

void CtChatLogOpen();
void CtChatLogClose();
// Channel 7 is never logged; nothing is logged while the log is closed.
void CtChatLogAppend(const uint16_t* text, uint32_t channel);
// A non-zero flag also frees the entries queued so far.
void CtChatLogSetLive(uint32_t live);
void CtChatEditRebuildNames();

struct CtChatLogLine {
    uint32_t              channel;
    std::vector<uint16_t> text;  // with its final zero
};
bool                              CtChatLogIsOpen();
uint32_t                          CtChatLogIsLive();
const std::vector<CtChatLogLine>& CtChatLogLines();  // the newest CT_CHAT_LOG_KEPT at most
uint32_t                          CtChatEditRebuildCount();
constexpr uint32_t CT_CHAT_LOG_KEPT = 64;
