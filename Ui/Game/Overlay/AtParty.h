// Party tags: over another player's agent, the number the player's linked
// record gives with the party icon, or, for a count of 0 or 1, the player's
// professions. The game view creates the frame (child GM_VIEW_OVERLAY_PARTY
// + agent id, style 0x100, layer -7) with the record below. UI thread only.
#pragma once
#include <cstdint>

#include "Base/rtl/Handle.h"
#include "Ui/Game/Overlay/AtAvoid.h"

// The creation record the game view gives.
struct AtPartyRecord {
    uint32_t player;
    uint32_t count;
    uint32_t colour;  // ARGB: white for a count of 1, else cyan
};
constexpr uint32_t AT_PARTY_COLOUR_ONE = 0xFFFFFFFFu;
constexpr uint32_t AT_PARTY_COLOUR_MANY = 0xFF00FFFFu;
constexpr uint32_t AT_PARTY_ICON_FILE = 9125;
constexpr uint32_t AT_PARTY_COUNT_TEXT = 4;  // text id of the count
enum : uint32_t { AT_PARTY_CHILD_COUNT = 4, AT_PARTY_CHILD_LABEL = 5, AT_PARTY_CHILD_ICON = 6 };

class AtParty : public AtAvoid {
public:
    uint32_t colour = 0;  // the record's colour (the label reads it by address)
};

uint32_t  AtPartyFrameProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
void      AtPartyCreate(AtParty* o, const AtPartyRecord* rec);
void      AtPartyOnRect(AtParty* o, FrameSize size);
FrameSize AtPartyMeasure(AtParty* o, FrameSize available);

// The party-tag image list (16 x 16 cells from archive file 9125): made by
// AtInit, closed by AtShutdown; null between.
void   AtPartyImageListCreate();
void   AtPartyImageListClose();
Handle AtPartyImageList();
