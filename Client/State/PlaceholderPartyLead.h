// Placeholder of the party client's leadership queries the radar's hero
// flag buttons and the mission status pane use, until the party client exists (the party window's issue
// builds it and deletes this file): the player leads no party and the own
// party has no henchmen and no heroes unless a test says otherwise. UI
// thread only.
#pragma once
#include <cstdint>

// 1 when the player leads the own party.
int      PyCliIsLeader();
// Henchmen and heroes of a party (the own party's id from PyCliGetMyPartyId;
// any other party has none).
uint32_t PyCliGetHenchmanCount(uint32_t party);
uint32_t PyCliGetHeroCount(uint32_t party);
// Test seam: leadership and the own party's henchmen and heroes; all back
// to none with (0, 0, 0).
void     PyCliPlaceholderSetLead(int leader, uint32_t henchmen, uint32_t heroes);

// Party state bit 0x40 and whether a party request is pending (neither
// unless a test says so).
int      PyCliTestFlag40();
int      PyCliHasPendingRequest();
void     PyCliPlaceholderSetStatus(int flag40, int pendingRequest);
// Asks the server to start the party's mission. No party link exists yet:
// the request is counted; while one is pending another is refused with
// notification 0x10000116 {42}. The pending request ends with
// PyCliPlaceholderStartAnswered.
void     PyCliRequestStart();
uint32_t PyCliPlaceholderStartRequests();
void     PyCliPlaceholderStartAnswered();
