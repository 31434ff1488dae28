/*
 * Keeps chat lines in memory while the log is open. Opening, closing or setting a non-zero live
 * flag empties the list; that flag does not stop later appends, which depend on the open flag, the
 * text and the channel.
 */
#include "Client/State/PlaceholderChatLog.h"

#include <cstddef>
#include <utility>

namespace {
constexpr uint32_t kNeverLogged = 7;
// An encoded line longer than this is cut (a line of chat is far shorter).
constexpr size_t kMaxWords = 4096;

bool                       s_open = false;
uint32_t                   s_live = 0;
uint32_t                   s_rebuilds = 0;
std::vector<CtChatLogLine> s_lines;
}  // namespace

void CtChatLogOpen() {
    s_open = true;
    s_lines.clear();
}

void CtChatLogClose() {
    s_open = false;
    s_lines.clear();
}

void CtChatLogAppend(const uint16_t* text, uint32_t channel) {
    if (!s_open || !text || channel == kNeverLogged) return;
    CtChatLogLine line{channel, {}};
    for (size_t i = 0; i < kMaxWords && text[i]; ++i) line.text.push_back(text[i]);
    line.text.push_back(0);
    if (s_lines.size() == CT_CHAT_LOG_KEPT) s_lines.erase(s_lines.begin());
    s_lines.push_back(std::move(line));
}

void CtChatLogSetLive(uint32_t live) {
    s_live = live;
    if (live) s_lines.clear();
}

void CtChatEditRebuildNames() { ++s_rebuilds; }

bool CtChatLogIsOpen() { return s_open; }
uint32_t CtChatLogIsLive() { return s_live; }
const std::vector<CtChatLogLine>& CtChatLogLines() { return s_lines; }
uint32_t CtChatEditRebuildCount() { return s_rebuilds; }
