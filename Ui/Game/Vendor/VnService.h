// What every service page of the vendor frame shares: closing the frame,
// the pending request and its done and failed notices with the error box,
// the error texts by failure code, the preference flags of the bags shown
// to vendors, and the cost line of a purchase in points and gold. UI thread
// only.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Frame/Frame.h"
#include "Shell/Text.h"

enum : uint32_t {
    VN_NOTE_REQUEST_FAILED = 0x100000B3u,  // {vendor kind, error code}
    VN_NOTE_REQUEST_DONE   = 0x100000B8u,  // {vendor kind}
    VN_NOTIFY_CLOSE        = 6,            // a page asks the vendor frame to close
    VN_TEXT_EXIT           = 967,
    VN_STAT_POINTS         = 13,           // the points a purchase may cost
    VN_TEXT_POINTS         = 2507,         // {number points}
    VN_TEXT_SEPARATOR      = 9,
    VN_PREF_NO_FLAG        = 93,
    VN_ICON_BUTTON_SIZE    = 32,
};

// The sound files of the vendor pages' completed requests.
enum : uint32_t {
    VN_SOUND_BUY_DONE = 144759,
    VN_SOUND_CRAFT_DONE = 144760,
    VN_SOUND_SELL_DONE = 144761,
    VN_SOUND_CUSTOMIZE_DONE = 144762,
};

// The carried gold; 0 before the player's inventory has arrived (an NPC
// may offer its services first).
int32_t VnCarriedGold();

// Plays one of the sounds above.
void VnPlaySound(uint32_t fileId);

// A page asks its parent (the vendor frame's page control) to close the
// whole vendor frame: notification code 6.
void VnNotifyClose(FrameId page);

// The text of a failed request of a vendor kind.
uint32_t VnErrorTextId(uint32_t kind, uint32_t code);
// The preference flag that remembers whether a carried bag is shown in the
// vendor windows (VN_PREF_NO_FLAG for every other bag).
uint32_t VnBagPrefFlag(uint32_t bag);

// The error box of the pages: the pre-game screens' standard error box
// {parent, child id, encoded text, 0, 0}, which a library above the game
// view binds at start-up. Unbound, the failure is only logged.
using VnErrorBoxProc = FrameId (*)(FrameId parent, uint32_t childId, const TextWord* text, uint32_t modal,
                                   uint32_t extra);
void VnBindErrorBox(VnErrorBoxProc proc);
// Destroys the page's earlier error box at childId and shows the text of
// (kind, code) in a new one.
void VnShowError(FrameId page, uint32_t childId, uint32_t kind, uint32_t code);

// A page's one pending request and the notices that end it. Done and
// Failed answer true when the notice is the page's own (its kind, a
// request pending) and clear the mark.
struct VnRequest {
    uint32_t kind = 0;
    bool     pending = false;
    bool Done(const uint32_t* words) {
        if (!words || words[0] != kind || !pending) return false;
        pending = false;
        return true;
    }
    bool Failed(const uint32_t* words) { return Done(words); }
};
// Subscribes a page to (or unsubscribes it from) the done and failed notices.
void VnSubscribeRequests(FrameId page, bool on);

// The warning colour pair around a part of a composed text.
void VnTextWarningOpen(Array<TextWord>* text);
void VnTextWarningClose(Array<TextWord>* text);
// Appends the points part of a cost (nothing and true for 0 points):
// text 2507 {points}, in the warning colour when the character's stat 13 is
// below it and `warn` is set, then the separator text. True when affordable.
bool VnTextAppendPoints(Array<TextWord>* text, uint32_t points, uint32_t separatorTextId, bool warn);
// Appends the gold part: the formatted gold, in the warning colour when the
// carried gold is below it and `warn` is set. True when affordable.
bool VnTextAppendGold(Array<TextWord>* text, uint32_t gold, bool warn);
// Points then gold; true when both are affordable.
bool VnTextAppendCost(Array<TextWord>* text, uint32_t gold, uint32_t points, bool warn);

// The size answer (frame message 52) of the vendor icon buttons: 32 by 32.
void VnIconButtonSize(uintptr_t sizeQuery);

