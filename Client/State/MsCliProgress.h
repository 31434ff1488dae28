// The mission client's progress records: one per progress id the game
// server keeps for the current map (a named bar with an optional
// description, a value and a marker 0..1, and three appearance words). The
// HUD's mission progress widget reads them by id when the notifications
// below arrive. Main event context only; no lock.
#pragma once
#include <cstdint>

enum : uint32_t {
    MSCLI_UI_PROGRESS_ADDED   = 0x100000AB,  // {progress id}
    MSCLI_UI_PROGRESS_REMOVED = 0x100000AC,  // {progress id}
    MSCLI_UI_PROGRESS_CHANGED = 0x100000AD,  // {progress id}
};

// A progress record as the widgets read it. The texts are encoded and stay
// owned by the mission client until the record changes or goes.
struct MsCliProgressRecord {
    uint32_t        id;
    const uint16_t* name;         // never null for a stored record
    const uint16_t* description;  // null when none
    uint32_t        appearance;   // the bar's look
    float           second;       // a marker 0..1
    float           value;        // 0..1
    uint32_t        appearance6;
    uint32_t        appearance7;
};

// 1 and the record when the id has one; 0 and a zeroed record otherwise.
int MsCliProgressGet(uint32_t id, MsCliProgressRecord* out);

// The server's record of an id (the texts are copied): a new id is
// announced as added, a known one as changed. A record without a name is
// refused with a log line (0 returned), as is a text that is not a
// well-formed encoded string.
int  MsCliProgressSet(const MsCliProgressRecord& record);
// The id's record goes (announced as removed); an unknown id does nothing.
void MsCliProgressRemove(uint32_t id);
// Every record goes, without notifications (a new map, logout, tests).
void MsCliProgressReset();
