/*
 * Holds two status flags set by hand and a start request that stays pending until it is marked
 * answered; the flags and the request do not influence each other.
 */
#include "Client/State/PlaceholderPartyLead.h"

#include "Engine/Frame/Frame.h"

namespace {
struct Status {
    int      flag40 = 0, pendingRequest = 0;
    uint32_t startRequests = 0;
    bool     startPending = false;
} g_status;
constexpr uint32_t kNoteRefused = 0x10000116u;
constexpr uint32_t kStartPending = 42;
}  // namespace

int  PyCliTestFlag40() { return g_status.flag40; }
int  PyCliHasPendingRequest() { return g_status.pendingRequest; }
void PyCliPlaceholderSetStatus(int flag40, int pendingRequest) {
    g_status.flag40 = flag40 ? 1 : 0;
    g_status.pendingRequest = pendingRequest ? 1 : 0;
}

void PyCliRequestStart() {
    // Two calls in a row leave the count at 1 and broadcast one refusal; after the answer, a third
    // call raises the count to 2.
    if (g_status.startPending) {
        const uint32_t code[1] = {kStartPending};
        FrameBroadcast(kNoteRefused, reinterpret_cast<uintptr_t>(code), sizeof code);
        return;
    }
    g_status.startPending = true;
    ++g_status.startRequests;
}
uint32_t PyCliPlaceholderStartRequests() { return g_status.startRequests; }
void     PyCliPlaceholderStartAnswered() { g_status.startPending = false; }
