// Guild requests and their results. The guild window keeps the requests it
// has sent and not yet seen answered, each under a request id it chose (from
// 1, never reused while the list lives); the guild client answers each with
// 0x100000DC {request id, result code}. A result of 0 posts the request's
// success line on chat channel 10; any other opens an error box whose text
// depends on the request type and the result code. UI thread only.
#pragma once
#include <cstdint>

#include "Client/State/GuCli.h"
#include "Engine/Frame/Frame.h"
#include "Shell/Text.h"

// The request types (the guild client's request numbers).
using GuildRequestType = GuCliRequest;

constexpr uint32_t GUILD_SUBJECT_UNITS = 32;
constexpr uint32_t GUILD_CHAT_CHANNEL = 10;
constexpr uint32_t GUILD_SOUND_JOINED = 134892;  // archive file of the joined sound

// One pending request.
struct GuildRequest {
    uint32_t type;
    uint32_t id;
    char16_t subject[GUILD_SUBJECT_UNITS];  // terminated; a longer name is cut to 31 units
};

// The one pending-request list while a guild window exists.
void GuildRequestListCreate();
void GuildRequestListDestroy();
int  GuildRequestListExists();

// Starts a request: appends it, hands (argument, id) to the guild client,
// and returns the id while the request waits for its result, or 0 when it
// was answered already (refused locally, or sent nothing). `subject` may be
// null (no subject).
uint32_t GuildRequestBegin(uint32_t type, uintptr_t argument, const char16_t* subject);
// The result notification's payload {request id, result code}: reports and
// removes the pending request of that id; an id not pending changes nothing.
void GuildRequestComplete(const uint32_t* payload);
// The pending request of an id, null when none.
// An id of the window's sequence for a request the list does not track
// (the message of the day, whose pane follows its own result); 0 without a
// list.
uint32_t GuildRequestReserveId();
const GuildRequest* GuildRequestFind(uint32_t id);
uint32_t            GuildRequestPendingCount();

void GuildRequestReportSuccess(const GuildRequest& request);
void GuildRequestReportError(const GuildRequest& request, uint32_t result);

// The operation name text of a type (0: no text).
uint32_t GuildRequestOpNameId(uint32_t type);
// The success text of a type, and the error text of a type and result as
// the tables give it (0 when they list none).
uint32_t GuildRequestSuccessTextId(uint32_t type);
uint32_t GuildRequestErrorTextId(uint32_t type, uint32_t result);

// Where error boxes open (the pre-game layer's standard error box, bound at
// start-up: (parent, child id, encoded text, modal, extra)); unbound, the
// error is logged only.
using GuildErrorBoxFn = FrameId (*)(FrameId parent, uint32_t childId, const TextWord* text, uint32_t modal,
                                    uint32_t extra);
void GuildRequestSetErrorBox(GuildErrorBoxFn box);
// Opens the bound error box under `parent` as its child `childId` (logged
// only when none is bound; 0 then).
FrameId GuildOpenErrorBox(FrameId parent, uint32_t childId, const TextWord* text);
// Test seam: where the joined sound plays (UiSoundPlay unless a test takes
// it; null restores it).
using GuildSoundFn = void (*)(const char16_t* fileName);
void GuildRequestSetSound(GuildSoundFn sound);
