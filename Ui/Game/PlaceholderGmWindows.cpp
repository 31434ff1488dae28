// Placeholders of the game windows that later work builds (see
// PlaceholderGmWindows.h).
#include "Ui/Game/PlaceholderGmWindows.h"

#include "Engine/Frame/FrNonclient.h"
#include "Shell/Text.h"
#include "Ui/Game/GmWindow.h"
#include "Ui/Game/GmStartMenuBase.h"

#include <cstddef>

namespace {

constexpr size_t kKeptMessages = 256;
bool g_recording = false;
std::vector<GmPlaceholderWindowMessage> g_messages;

// A window of a registry row without a title shows the name of the row's
// start-menu slot, so that the player can tell it from the others.
void SetSlotTitle(FrameId window) {
    const uint32_t child = FrameGetChildId(window);
    // Only ids inside the registry's range may be turned into a row number below; a placeholder
    // created under another id gets no slot title.
    if (child < GmWindowChildId(0) || child >= GmWindowChildId(GM_WINDOW_COUNT)) return;
    const GmWindowDef& row = GmWindowGetDef(child - GM_WINDOW_CHILD_BASE);
    // A row with a title text of its own is left alone, and one without a start-menu slot has no
    // name to borrow.
    if (row.titleTextId != GM_WINDOW_NO_TITLE || row.startMenuSlot == GM_WINDOW_NO_SLOT) return;
    FrameSetTitle(window, TextEncodeId(GmStartMenuSlotTextId(row.startMenuSlot)));
}

// Each window keeps its creation parameter as the frame's user data; the
// size query answers the fixed placeholder size.
uint32_t PlaceholderWindow(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_CREATE:
        // GmPlaceholderWindowParameter reads this value back. It is stored as a bare number, so if
        // it was an address, what it points to is not kept.
        FrameSetUserData(rec->frame, w);
        SetSlotTitle(rec->frame);
        break;
    case FRAME_MSG_SIZE_QUERY: {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        // The answer does not depend on the room offered in the query.
        q->answer[0] = GM_PLACEHOLDER_WINDOW_WIDTH;
        q->answer[1] = GM_PLACEHOLDER_WINDOW_HEIGHT;
        return 0;
    }
    default:
        // Only the range from the first user message up to, but not including, FRAME_MSG_UI_NOTIFY
        // is kept. Recorded messages are still handed on to the next handler.
        if (g_recording && rec->msg >= FRAME_MSG_FIRST_USER && rec->msg < FRAME_MSG_UI_NOTIFY) {
            // The list stays at 256 entries: the 257th message pushes out the first, and the order
            // remains oldest first.
            if (g_messages.size() == kKeptMessages) g_messages.erase(g_messages.begin());
            g_messages.push_back({FrameGetChildId(rec->frame), rec->msg, w});
        }
        break;
    }
    return FrameCallNext(rec, w, l);
}

}  // namespace

// This and the procedures below share one body and one message list. A recorded message therefore
// tells its window only by the child id, not by the procedure.
uint32_t AttribFrameProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return PlaceholderWindow(rec, w, l); }
uint32_t AtnWindowProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return PlaceholderWindow(rec, w, l); }
uint32_t FeatBoardProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return PlaceholderWindow(rec, w, l); }
uint32_t GmFriendsListProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return PlaceholderWindow(rec, w, l); }
uint32_t GmHairStyleProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return PlaceholderWindow(rec, w, l); }
uint32_t GmHelpGuideProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return PlaceholderWindow(rec, w, l); }
uint32_t GmMercenaryRosterProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return PlaceholderWindow(rec, w, l); }
uint32_t ObGameSelectProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return PlaceholderWindow(rec, w, l); }
uint32_t PtBattleGuideProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return PlaceholderWindow(rec, w, l); }
uint32_t PtMinionRosterProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return PlaceholderWindow(rec, w, l); }
uint32_t PtSearchProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return PlaceholderWindow(rec, w, l); }
uint32_t PvpItemListProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return PlaceholderWindow(rec, w, l); }
uint32_t ScoreChartProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return PlaceholderWindow(rec, w, l); }
uint32_t GmSelectMissionProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return PlaceholderWindow(rec, w, l); }
uint32_t TemplatesCodeProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return PlaceholderWindow(rec, w, l); }
uint32_t TemplatesLoadProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return PlaceholderWindow(rec, w, l); }
uint32_t TemplatesManageProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return PlaceholderWindow(rec, w, l); }
uint32_t TemplatesSaveProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return PlaceholderWindow(rec, w, l); }
uint32_t GmVoteProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return PlaceholderWindow(rec, w, l); }

uintptr_t GmPlaceholderWindowParameter(FrameId window) {
    // The frame is checked before its user data is read, so a window that has been closed gives 0.
    return FrameIsValid(window) ? FrameGetUserData(window) : 0;
}

void GmPlaceholderWindowRecord(bool on) {
    g_recording = on;
    // Switching off clears too, so a test must read the messages before it stops recording.
    g_messages.clear();
}

// The reference is to the live list: messages that arrive later change it, and references to its
// elements may go stale.
const std::vector<GmPlaceholderWindowMessage>& GmPlaceholderWindowMessages() { return g_messages; }

uint32_t GmPlaceholderUnboundProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return PlaceholderWindow(rec, w, l); }
