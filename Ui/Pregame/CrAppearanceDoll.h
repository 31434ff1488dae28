// The preview doll (child 4 of the creation screen, active in the
// appearance, body and name states) and its download indicator. The doll
// has no picture of its own: it drives the character in the pre-game scene
// behind the screen, sending it the appearance word and, piece by piece,
// the equipment the server gave the character, each piece only once every
// file it needs is in the data archive. Until then the piece stays off and
// the indicator shows an icon for it. While a doll exists the texture
// module's per-frame work limit is lifted; the last doll to go restores it,
// whichever way it goes.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

class CrContext;

// Scene messages (the pre-game frame's).
enum : uint32_t { CR_SCENE_MSG_APPEARANCE = 74, CR_SCENE_MSG_EQUIPMENT = 75, CR_SCENE_MSG_SHOW = 76 };
// Indicator messages: a download for an equipment slot started, ended.
enum : uint32_t { CR_DOWNLOAD_MSG_START = 70, CR_DOWNLOAD_MSG_DONE = 71 };
constexpr uint32_t CR_DOLL_DOWNLOAD_CHILD   = 0;
constexpr uint32_t CR_DOWNLOAD_TEXT         = 684;
constexpr uint32_t CR_DOWNLOAD_ICONS        = 122641;
constexpr uint32_t CR_DOWNLOAD_NO_CELL      = 0xFFFFFFFFu;
constexpr uint32_t CR_DOWNLOAD_FLAGS        = 16;   // urgent
constexpr float    CR_DOWNLOAD_FADE_SECONDS = 0.5f;
constexpr float    CR_DOWNLOAD_ICON_SIZE    = 24, CR_DOWNLOAD_ICON_PITCH = 28, CR_DOWNLOAD_ICON_GAP = 4;
constexpr uint32_t CR_EQUIP_SLOTS           = 9;
constexpr uint32_t CR_EQUIP_HEAD            = 4;
constexpr uint32_t CR_DOLL_BODY_STATE       = 4;  // weapons and the helm show
// Item info flag: the item's files are named by its composite manifest.
constexpr uint32_t CR_ITEM_INFO_MANIFEST    = 0x4;
// The creation screen's query: non-zero bit 0x2 while it waits for the
// enter-game result.
constexpr uint32_t CR_QUERY_WAITING         = 0x10000167;

// Whether an archive file is in the archive; the first call for an id asks
// the downloader for it.
bool CrFileReady(uint32_t fileId);
// Whether every file an item needs is in the archive.
bool CrItemFilesReady(uint32_t item);
// The number of file ids asked for so far (emptied when the last doll
// procedure is released).
uint32_t CrDollRequestedFileCount();

uint32_t CrDollProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t CrDownloadProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
FrameId  CrAppearanceDollCreate(FrameId parent, uint32_t childId, CrContext* context);
// Applies one creation slot to the scene (nothing while its dye request
// runs).
void     CrDollApplySlot(FrameId doll, uint32_t slot);

// What a test reads: the doll's equipment slots waiting for files, and the
// indicator's icons {equipment slot, x now, target x} in order.
uint32_t CrDollPendingSlots(FrameId doll);
struct CrDownloadIcon {
    uint32_t equipSlot;
    float    fromX, toX, fraction;
};
uint32_t CrDownloadIcons(FrameId indicator, CrDownloadIcon* out, uint32_t max);
