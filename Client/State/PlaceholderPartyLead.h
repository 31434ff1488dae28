// Placeholder of the party client's queue state and start request that the
// mission status pane and the formation pane use, until the party feed
// carries the party state's queue bit and pending request: neither is set
// unless a test says so, and a start request is counted. UI thread only.
#pragma once
#include <cstdint>

// Party state bit 0x40 and whether a party request is pending (neither
// unless a test says so).
int      PyCliTestFlag40();
int      PyCliHasPendingRequest();
void     PyCliPlaceholderSetStatus(int flag40, int pendingRequest);
// Asks the server to start the party's mission. No party link carries it
// yet: the request is counted; while one is pending another is refused
// with notification 0x10000116 {42}. The pending request ends with
// PyCliPlaceholderStartAnswered.
void     PyCliRequestStart();
uint32_t PyCliPlaceholderStartRequests();
void     PyCliPlaceholderStartAnswered();
