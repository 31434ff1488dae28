// The login layer's side of the mission client's hook table
// (MsCliSetLoginHooks): its map requests, the game link and the
// application messages that answer them.
#pragma once

struct MsCliLoginHooks;
const MsCliLoginHooks* GcMissionHooks();
