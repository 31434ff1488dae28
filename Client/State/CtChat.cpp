/*
 * Keeps what the chat window must remember while it does not exist, and the log of recent lines.
 * One state block holds the edit side (whisper partner, name candidates, input history, saved
 * lines), another the log ring, which takes lines only between CtChatLogOpen and CtChatLogClose;
 * both of these also clear the names. A dump copies the shown lines out of the ring, has each
 * decoded through the bound hooks, and writes the file from the callback that completes the last
 * one. Its result is posted as a chat line through CommCliPostText.
 */
#include "Client/State/CtChat.h"

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Time.h"
#include "Base/Os/OsPath.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Str.h"
#include "Client/State/CommCli.h"
#include "Client/State/CtChatFilter.h"
#include "Engine/Frame/Frame.h"

#include <string>
#include <vector>

namespace {
constexpr uint32_t kNeverLogged = 7;
constexpr uint32_t kNameMax = 20;
// An encoded line longer than this is cut (a line of chat is far shorter).
constexpr size_t kMaxWords = 4096;

// Passes the length explicitly because the name list contains zeros between its names, which a
// zero-terminated copy would stop at.
void CopyOut(Array<char16_t>* out, const std::u16string& s) { CtTextAssign(out, s.data(), uint32_t(s.size())); }

// ------------------------------------------------------------ chat edit
struct Saved {
    std::u16string text;
    uint32_t       hadFocus = 0;
};
struct Edit {
    uint32_t                    running = 0;
    std::u16string              recent;
    std::vector<std::u16string> social;
    std::u16string              names;  // names each ended by 0
    std::vector<std::u16string> history;  // oldest first
    size_t                      browse = 0;  // == history.size(): not browsing
    Saved                       message, name;
} s_edit;

// ------------------------------------------------------------ chat log
struct Line {
    uint32_t              channel;
    uint64_t              time;
    std::vector<uint16_t> text;  // with its final zero
};
struct Log {
    bool              open = false;
    uint32_t          live = 0;
    std::vector<Line> ring;   // at most CT_CHAT_LOG_RING
    uint32_t          oldest = 0;  // index of the oldest line once the ring is full
    uint32_t (*getFlag)(uint32_t) = nullptr;
} s_log;
}  // namespace

void     CtChatEditBegin() { s_edit.running = 1; }
void     CtChatEditEnd() { s_edit.running = 0; }
uint32_t CtChatEditIsRunning() { return s_edit.running; }

const char16_t* CtChatEditRecentName() { return s_edit.recent.empty() ? nullptr : s_edit.recent.c_str(); }
void            CtChatEditSetRecentName(const char16_t* name) {
    s_edit.recent = name ? std::u16string(name).substr(0, kNameMax) : std::u16string();
}

void CtChatEditGetNameList(Array<char16_t>* out) { CopyOut(out, s_edit.names); }

// Only stores the names; the candidate list stays as it was until CtChatEditRebuildNames runs.
// Null and empty entries are skipped, which matters because an empty name would read as the end of
// the list.
void CtChatEditSetSocialNames(const char16_t* const* names, uint32_t count) {
    s_edit.social.clear();
    for (uint32_t i = 0; i < count; ++i)
        if (names[i] && names[i][0]) s_edit.social.push_back(std::u16string(names[i]).substr(0, kNameMax));
}

void CtChatEditRebuildNames() {
    std::u16string list;
    for (const std::u16string& n : s_edit.social) {
        bool seen = false;
        // Steps from name to name: with "Ann" and "Bo" stored, at goes 0, 4, 7. The comparison
        // takes in the closing zero, so "Ann" does not match a stored "Anna".
        for (size_t at = 0; at < list.size(); at += std::char_traits<char16_t>::length(list.c_str() + at) + 1)
            if (list.compare(at, n.size() + 1, n.c_str(), n.size() + 1) == 0) seen = true;
        if (seen) continue;
        list += n;
        list.push_back(0);
    }
    if (list == s_edit.names) return;
    s_edit.names = std::move(list);
    // The added zero closes the list with an empty name, so a receiver can find the end without a
    // length. The copy is local and lives only through the broadcast.
    const std::u16string copy = s_edit.names + u'\0';
    FrameBroadcast(CT_UI_CHAT_NAMES, reinterpret_cast<uintptr_t>(copy.c_str()), 0);
}

void CtChatEditHistoryAdd(const char16_t* line) {
    ASSERT(line && line[0]);
    std::vector<std::u16string>& h = s_edit.history;
    // Only the newest line is compared, so an older duplicate is kept twice. Browsing is reset
    // even when nothing is added.
    if (h.empty() || h.back() != line) {
        if (h.size() == CT_CHAT_HISTORY_KEPT) h.erase(h.begin());
        h.emplace_back(line);
    }
    s_edit.browse = h.size();
}

const char16_t* CtChatEditHistoryPrevious() {
    // With three lines, browse goes from 3 to 2, 1 and 0, returning the newest first; a further
    // call returns null and stays at the oldest.
    if (s_edit.browse == 0) return nullptr;
    return s_edit.history[--s_edit.browse].c_str();
}

const char16_t* CtChatEditHistoryNext() {
    // Stepping past the newest line ends browsing: with three lines and browse at 2 this sets 3
    // and returns null, while from 0 it moves to 1 and returns that line.
    if (s_edit.browse + 1 >= s_edit.history.size()) {
        s_edit.browse = s_edit.history.size();
        return nullptr;
    }
    return s_edit.history[++s_edit.browse].c_str();
}

void CtChatEditHistoryReset() { s_edit.browse = s_edit.history.size(); }

void CtChatEditSaveMessage(const char16_t* text, uint32_t hadFocus) { s_edit.message = {text ? text : u"", hadFocus}; }
void CtChatEditSaveName(const char16_t* text, uint32_t hadFocus) { s_edit.name = {text ? text : u"", hadFocus}; }
void CtChatEditGetSavedMessage(Array<char16_t>* out, uint32_t* hadFocus) {
    CopyOut(out, s_edit.message.text);
    if (hadFocus) *hadFocus = s_edit.message.hadFocus;
}
void CtChatEditGetSavedName(Array<char16_t>* out, uint32_t* hadFocus) {
    CopyOut(out, s_edit.name.text);
    if (hadFocus) *hadFocus = s_edit.name.hadFocus;
}

char16_t CtApiNextToken(char16_t* out, const char16_t* text, uint32_t capacity) {
    ASSERT(out && capacity > 0);
    uint32_t n = 0, kept = 0;  // kept: the length up to the last word's end
    const char16_t* p = text ? text : u"";
    bool            wordStart = true;
    char16_t        end = 0;
    for (; *p; ++p) {
        const char16_t c = *p;
        // A bracket counts only at the start of a word: "Hello (x" yields "Hello" and returns "(",
        // while "a(b" is copied whole and returns 0.
        if (wordStart && c != u' ' && (c == u'(' || c == u'[')) {
            end = c;
            break;
        }
        wordStart = c == u' ';
        // When out is full the scan still goes on, so the ending bracket is reported even if the
        // words before it were cut.
        if (n + 1 < capacity) out[n++] = c;
        if (c != u' ') kept = n;
    }
    out[kept] = 0;
    return end;
}

// ------------------------------------------------------------ chat log
void CtChatLogOpen() {
    s_log.open = true;
    s_log.ring.clear();
    s_log.oldest = 0;
    s_edit.social.clear();
    s_edit.names.clear();
    CtChatFilterReload();
}

void CtChatLogClose() {
    s_log.open = false;
    s_log.ring.clear();
    // Clearing alone would keep the vector's capacity, so this asks for the memory back as well.
    s_log.ring.shrink_to_fit();
    s_log.oldest = 0;
    s_edit.social.clear();
    s_edit.names.clear();
}

uint32_t CtChatLogIsOpen() { return s_log.open; }

void CtChatLogAppend(const uint16_t* text, uint32_t channel) { CtChatLogAppendAt(text, channel, TimeGetFileTime()); }

void CtChatLogAppendAt(const uint16_t* text, uint32_t channel, uint64_t fileTime) {
    if (!s_log.open || !text || !CtChatLogKeepsChannel(channel)) return;
    Line line{channel, fileTime, {}};
    size_t n = 0;
    while (n < kMaxWords && text[n]) ++n;
    if (text[n]) LogMsgA(LOG_LEVEL_NOTICE, "Chat log: a line of more than %u words is cut", uint32_t(kMaxWords));
    line.text.assign(text, text + n);
    line.text.push_back(0);
    if (s_log.ring.size() < CT_CHAT_LOG_RING) {
        s_log.ring.push_back(std::move(line));
    } else {
        s_log.ring[s_log.oldest] = std::move(line);
        s_log.oldest = (s_log.oldest + 1) % CT_CHAT_LOG_RING;
    }
}

void     CtChatLogSetLive(uint32_t live) { s_log.live = live; }
uint32_t CtChatLogIsLive() { return s_log.live; }

// Channels 1 and 11 share a flag, so they are hidden and shown together.
uint32_t CtChatLogChannelHideFlag(uint32_t channel) {
    ASSERT(channel < CT_CHAT_CHANNEL_COUNT);
    switch (channel) {
    case 0: return 4;
    case 1:
    case 11: return 9;
    case 3: return 8;
    case 6: return 6;
    case 9: return 7;
    case 12: return 10;
    default: return CT_CHAT_NO_HIDE_FLAG;
    }
}

uint32_t CtChatLogIsChannelHidden(uint32_t channel) {
    // Checked before the flag lookup, which asserts on a channel out of range. Without a bound
    // flag query every channel counts as shown.
    if (channel >= CT_CHAT_CHANNEL_COUNT) return 0;
    const uint32_t flag = CtChatLogChannelHideFlag(channel);
    if (flag == CT_CHAT_NO_HIDE_FLAG || !s_log.getFlag) return 0;
    return s_log.getFlag(flag);
}

uint32_t CtChatLogKeepsChannel(uint32_t channel) { return channel != kNeverLogged; }

const uint16_t* CtChatLogEnumLines(uint32_t* iterator, uint32_t* channel, uint64_t* fileTime) {
    ASSERT(iterator);
    // This test also keeps an empty ring from reaching the modulo by its size below.
    if (*iterator >= s_log.ring.size()) return nullptr;
    // In a full ring with oldest at 3, iterator 0 reads slot 3 and iterator 509 wraps to slot 0.
    // While the ring is still filling, oldest is 0 and the slots are already in order.
    const Line& l = s_log.ring[(s_log.oldest + *iterator) % s_log.ring.size()];
    ++*iterator;
    if (channel) *channel = l.channel;
    if (fileTime) *fileTime = l.time;
    return l.text.data();
}

void CtChatLogSetFlagQuery(uint32_t (*getFlag)(uint32_t index)) { s_log.getFlag = getFlag; }

// ------------------------------------------------------------ dump
namespace {
struct Dump {
    const CtChatLogDumpHooks*   hooks = nullptr;
    bool                        running = false;
    // Lines still to be decoded; the callback that brings it to 0 writes the file.
    uint32_t                    waiting = 0;
    std::vector<std::u16string> lines;
    // Copies of the encoded lines: the ring may change while they decode.
    std::vector<std::vector<uint16_t>> encoded;
} s_dump;

void Report(uint32_t id, const char16_t* name) {
    const uint16_t* text = s_dump.hooks->encodeIdLiteral(id, name ? name : u"");
    if (text) CommCliPostText(CT_CHAT_DUMP_CHANNEL, text);
}

// Runs once per dump, after the last decode or at once when no line is shown. Clearing encoded
// also ends the loop in CtChatLogDump when the callbacks come during it.
void WriteDump() {
    s_dump.running = false;
    s_dump.encoded.clear();
    char16_t dir[512];
    s_dump.hooks->userDir(dir, 512);
    std::u16string folder = std::u16string(dir) + u"/ChatDumps";
    PathCreateDirectory(folder.c_str(), PATH_CREATE_PARENTS);
    std::u16string path, name;
    // Takes the lowest free number: with Chat0000.txt and Chat0001.txt present, the name is
    // Chat0002.txt. If all 10000 are taken the path stays empty and the dump is reported as
    // failed, with error 0 in the log.
    for (uint32_t n = 0; n < 10000 && path.empty(); ++n) {
        char16_t file[16];
        StrPrintf(file, 16, u"Chat%04u.txt", n);
        const std::u16string candidate = folder + u"/" + file;
        if (!OsFileExists(candidate.c_str())) path = candidate, name = file;
    }
    uint32_t error = 0;
    HFile f = path.empty() ? nullptr : FileOpen(path.c_str(), FILE_FLAG_WRITE | FILE_FLAG_SAFE, &error);
    if (!f) {
        LogMsgA(LOG_LEVEL_ERROR, "Chat log: no dump file could be made (error %u)", error);
        s_dump.lines.clear();
        return Report(CT_CHAT_TEXT_DUMP_FAILED, nullptr);
    }
    std::u16string all(1, u'\uFEFF');
    for (const std::u16string& l : s_dump.lines) all += l + u"\r\n\r\n";
    s_dump.lines.clear();
    FileWrite(f, all.data(), uint32_t(all.size() * sizeof(char16_t)));
    HandleClose(f);
    Report(CT_CHAT_TEXT_DUMPED, name.c_str());
}

// The index is the line's slot, so decodes may finish in any order and the file still runs from
// oldest to newest. A line that cannot be decoded becomes empty but is counted, otherwise the dump
// would never finish.
void OnDecoded(uintptr_t index, const char16_t* decoded) {
    if (!s_dump.running || index >= s_dump.lines.size()) return;
    s_dump.lines[index] = decoded ? decoded : u"";
    if (--s_dump.waiting == 0) WriteDump();
}
}  // namespace

// Keeps the pointer, not a copy, so the hooks must stay alive while they are bound.
void CtChatLogSetDumpHooks(const CtChatLogDumpHooks* hooks) { s_dump.hooks = hooks; }

int CtChatLogDump() {
    if (!s_dump.hooks || !s_dump.hooks->decode || !s_dump.hooks->userDir || !s_dump.hooks->encodeIdLiteral) {
        LogMsgA(LOG_LEVEL_ERROR, "Chat log: no dump without the text system");
        return 0;
    }
    if (s_dump.running) {
        LogMsgA(LOG_LEVEL_ERROR, "Chat log: a dump is already being written");
        return 0;
    }
    std::vector<std::vector<uint16_t>>& shown = s_dump.encoded;
    shown.clear();
    uint32_t it = 0, channel = 0;
    while (const uint16_t* t = CtChatLogEnumLines(&it, &channel, nullptr)) {
        if (CtChatLogIsChannelHidden(channel)) continue;
        const uint16_t* e = t;
        while (*e) ++e;
        // The final zero is copied too, because decode gets only a pointer and no length.
        shown.emplace_back(t, e + 1);
    }
    // Must be set before the first decode, since OnDecoded ignores callbacks while no dump runs.
    s_dump.running = true;
    s_dump.lines.assign(shown.size(), std::u16string());
    s_dump.waiting = uint32_t(shown.size());
    // With no line to decode no callback would come, so the file is written here, holding only the
    // byte order mark.
    if (shown.empty()) {
        WriteDump();
        return 1;
    }
    // The callbacks may come at once: the count is set before the first.
    for (size_t i = 0; i < shown.size() && s_dump.running; ++i) s_dump.hooks->decode(shown[i].data(), OnDecoded, i);
    return 1;
}
