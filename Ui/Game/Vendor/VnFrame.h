// The vendor frame: the window of an NPC's services (registry rows 54
// "Vendor" and 55 "NPCInteract"), one tab page per service, each page the
// service window its vendor kind names in the service table; and the game
// view's answer to the character client's service records (0x100000b2),
// which opens it. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// The head of a service record (notification 0x100000b2); the words that
// follow depend on the kind. The record belongs to the broadcaster and is
// valid only while the notification is delivered, so a page reads what it
// needs while it is created.
struct VendorRecord {
    uint32_t kind;    // 0..16, the row of the service table
    uint32_t agent;   // the NPC that offers the service
    uint32_t value;   // kind-specific (the customisation price of kind 4)
    uint32_t newInteraction;  // 1 for the first service of a new interaction
};
static_assert(sizeof(VendorRecord) == 16);

enum : uint32_t {
    VN_NOTE_SERVICE = 0x100000B2u,  // VendorRecord
    VN_KIND_COUNT = 17,
    VN_KIND_NONE = 7,               // no service window
    VN_KIND_GUILD_FACTION = 6,      // opens in row 55
    VN_KIND_GUILD_REGISTER = 8,     // 8 and 9 use the big layout
    VN_KIND_GUILD_CAPE = 9,
    VN_KIND_LEARN_SKILL = 10,
    VN_MSG_ADD_SERVICE = 70,        // wParam const VendorRecord*
    VN_MSG_RESET = 70,              // to a page, no argument: back to idle
    VN_CHILD_PAGES = 0,
    VN_PAGES_STYLE = 0x2280,
    VN_TEXT_NO_NPC = 3,             // the title when the NPC is gone
    VN_TEXT_NONE = 100298,
};

// One row of the service table: the page procedure (null while the kind
// has no window here) and the tab title.
struct VnServiceRow {
    FrameProc proc;
    uint32_t  titleTextId;
};
const VnServiceRow& VnServiceTable(uint32_t kind);  // kinds above 16 are fatal
// Whether a record of this kind can become a page (kinds 0..16 with a window).
bool VnServiceHasWindow(uint32_t kind);

// The frame procedure of registry rows 54 and 55.
uint32_t VnFrameProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The page count of a vendor frame (0 for a frame that is none).
uint32_t VnFrameGetPageCount(FrameId frame);
// Sends every page the reset message.
void VnFrameResetPages(FrameId frame);

// The game view's answer to 0x100000b2: opens the window of the record's
// kind or adds the record's page to it. A record of a kind without a
// window is logged and refused.
void GmViewOpenVendor(FrameId view, const VendorRecord* record);
// Subscribes the view to the service records, and the view's share of its
// messages (true when the message was the vendor's).
void GmViewVendorSubscribe(FrameId view, bool on);
bool GmViewVendorMessage(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam, uint32_t* result);
