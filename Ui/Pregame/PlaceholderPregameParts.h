// Placeholder of what the pre-game frame uses of Parts built elsewhere: the
// model wind and clock, and the child that a later Part builds: the
// download status display, a frame with nothing on it. Character select
// is its own (UiCharSelect.h).
#pragma once
#include <cstdint>
#include <string>

#include "Base/rtl/RtlMath.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Ui/Pregame/UiCard.h"
#include "Ui/Pregame/UiCharSelect.h"
#include "Ui/Pregame/UiChModel.h"

// Scene models by file are the models placeholder's (ModelCreate); the
// model wind and clock are kept here.
void   ModelSetWind(const Vec3& wind);
Vec3   ModelGetWind();
void   ModelAdvanceClock(float seconds);
// The seconds the model clock was advanced by since the process started.
float  ModelGetClock();

uint32_t DnStatProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The load screen: a viewport frame that clears the screen black (colour
// and depth) where its picture would cover it, so that no earlier screen
// shows through the back buffer.
struct LdFrameRecord {
    uint32_t mapId;
    uint32_t snapshot;     // non-zero: show the map's snapshot
    uint32_t downloadSet;  // the download set the load screen tracks
};
// Created with a LdFrameRecord* (copied); message 70: the agent data
// arrived, the load screen goes.
uint32_t LdFrameProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The record a load screen was created with.
LdFrameRecord LdFrameGetRecord(FrameId frame);

// The store's active flag (the store window is the store core's).
void StoreSetActive(bool active);
bool StoreIsActive();

// The map-music key of a map (the music module's).
void SndSetMapMusicKey(uint32_t mapId);
