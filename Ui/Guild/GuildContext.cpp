/*
 * Holds the one heap-allocated guild window state and decides how a travel request reaches or
 * leaves the guild hall. The state has to be created before GuildWindowStateGet is called, while
 * reset and destroy accept its absence. Travel notes pass through GuildBroadcast, which hands them
 * to the function set by GuildSetBroadcast or, without one, to the frame system.
 */
#include "Ui/Guild/GuildContext.h"

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Client/State/GuCli.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Ui/Game/GmWindow.h"
#include "Ui/Guild/GuildWindow.h"

namespace {
GuildWindowState* s_state = nullptr;
GuildBroadcastFn  s_broadcast = nullptr;

constexpr uint32_t kHallMapType = 4;
constexpr uint32_t kClosedContinent = 1;

}  // namespace

void GuildBroadcast(uint32_t msg, const void* data) {
    if (s_broadcast) s_broadcast(msg, data);
    else FrameBroadcast(msg, reinterpret_cast<uintptr_t>(data), 0);
}

void GuildWindowStateCreate() {
    ASSERT(!s_state);
    s_state = new GuildWindowState{};
}
void GuildWindowStateReset() {
    if (s_state) *s_state = GuildWindowState{};
}
void GuildWindowStateDestroy() {
    delete s_state;
    s_state = nullptr;
}
GuildWindowState* GuildWindowStateGet() {
    ASSERT(s_state);
    return s_state;
}

int GuildWindowStateExists() { return s_state != nullptr; }

bool GuildMapAllowsHallTravel() {
    if (MsCliIsObserving()) {
        // The bound is tested before the lookup, so an id of MISSION_MAP_COUNT or more never
        // reaches ConstMissionGet. A map without a definition counts as open.
        const uint32_t base = MsCliGetBaseMapId();
        const MissionDef* def = base < MISSION_MAP_COUNT ? ConstMissionGet(base) : nullptr;
        return !def || def->continent != kClosedContinent;
    }
    return MsCliGetMapContinent() != kClosedContinent;
}

bool GuildIsInHallMap() { return MsCliGetMapType() == kHallMapType && !GuCliTestGuildFlag4(0); }

bool GuildTravelOrLeaveHall() {
    if (GuildIsInHallMap()) {
        GuildBroadcast(GUILD_NOTE_LEAVE_HALL, nullptr);
        return true;
    }
    // Leaving was settled above and needs no record; travelling there does, because the record is
    // the payload of the note.
    const uint8_t* hall = GuCliGetHallInfo();
    if (!hall) {
        LogMsgA(LOG_LEVEL_ERROR, "Guild window: no travel to the guild hall before its record arrived");
        return false;
    }
    GuildBroadcast(GUILD_NOTE_TRAVEL_HALL, hall);
    return true;
}

void GuildSetBroadcast(GuildBroadcastFn broadcast) { s_broadcast = broadcast; }

void GuildContextCreate() { GuildWindowStateCreate(); }

void GuildBindGameWindows(GuildErrorBoxFn errorBox) {
    GuildRequestSetErrorBox(errorBox);
    GmWindowBindProc(GUILD_WINDOW_KIND, GuildWindowProc);
}
