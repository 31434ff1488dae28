// Placeholder of what the Game frame uses of subsystems not built yet: the
// game constants' mission table, the mission client's in-game travel and
// last-instance record, the friend and guild clients, the game
// view with its skill-icon cache, camera and store flag, the agent views'
// map reset, the map-music key, and the screens of later Parts (load
// screen, game view, character creation, store, account screens). Each does
// the least the Game frame needs; the ones tests look at keep their last
// call or a counter, nothing more.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Frame/Frame.h"

struct GcCharacterSummary;
struct MsCliTravelRequest;

// ---------------------------------------------------------------- mission table
// The mission table (MissionDef, ConstMissionGet) is the game constants'
// placeholder's, in Client/State/PlaceholderCharSvc.h.

// ---------------------------------------------------------------- mission client
// The least mission client has no observer mode, no locked state, no
// in-game travel message and keeps no last-instance record: an in-game
// travel leaves the instance and goes through the login layer (and is kept
// as the last call), the reconnect never starts.
// (MsCliTestStateFlag1 is the character services' placeholder's.)
void MsCliGameTravelToKey(const MsCliTravelRequest* request, uint32_t force);
void MsCliGameTravelToMap(uint32_t map, int32_t region, uint32_t district, int32_t language, uint32_t force);
void MsCliGameTravelKind2(uint32_t force);
int  MsCliIsLastInstance(const uint8_t characterId[16]);
int  MsCliReconnectInstance();

struct GameWorldGameTravel {
    uint32_t calls;  // in-game travels asked for so far
    uint32_t kind, map, force;
};
const GameWorldGameTravel& GameWorldLastGameTravel();
// A test's answer for MsCliIsLastInstance (0 again with 0).
void GameWorldSetLastInstance(int answer);

// ---------------------------------------------------------------- social clients
void     FriendApiInit();
void     FriendApiShutdown();
void     FriendApiSetMyStatus(uint32_t status);
uint32_t FriendApiGetMyStatus();
void     GuCliReset();

// ---------------------------------------------------------------- login calls
// The login-layer calls the Game frame makes; tests put their own in place
// (null puts the login layer's own back).
struct GameWorldLoginCalls {
    void (*logout)();
    void (*sendSummary)(const char16_t* name, const uint8_t key[16], uint32_t size, const uint8_t* data);
    void (*getStoredPrefs)(Array<uint8_t>* out);
    void (*findCharacter)(const char16_t* name, GcCharacterSummary* out);
};
const GameWorldLoginCalls& GameWorldLogin();
void GameWorldSetLogin(const GameWorldLoginCalls* calls);

// ---------------------------------------------------------------- game view services
void     GmCtlSkImageAcquire();
void     GmCtlSkImageRelease();
void     GmCtlSkImageReset();
void     GmCtlSkImagePreload(uint32_t count, const uint32_t* icons);
void     StoreSetActive(bool active);
bool     StoreIsActive();
void     GmCamPlace(const float position[2], float third);
// A skill's description, concise (1) or full (0): the text a test gave it,
// else the skill's name.
const uint16_t* GmSkillGetDescription(uint32_t skill, uint32_t concise);  // an encoded text
void            GmSkillPlaceholderSetDescription(uint32_t skill, uint32_t concise, uint32_t textId);
void     SndSetMapMusicKey(uint32_t mapId);
// The map's extents for the agent world, the release of the agent views of
// a map being left, the frame system's model cache and the one frame drawn
// off screen after a map load to warm the caches.
void     GameWorldSetMapExtents(const float extents[4]);
void     GameWorldReleaseMapViews();
void     GameWorldReleaseFrameModels();
void     GameWorldWarmCaches();

// ---------------------------------------------------------------- screens
// The load screen's record.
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

uint32_t GmViewProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t StoreProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
