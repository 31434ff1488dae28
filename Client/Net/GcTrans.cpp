// The transaction queue and its state machine. Main event context only: the
// queue takes no lock.
#include "Client/Net/GcTrans.h"
#include "Client/Net/GcApi.h"
#include "Client/Net/GcAppMsg.h"
#include "Client/Net/GcAuth.h"
#include "Client/Net/GcAuthFiles.h"
#include "Client/Net/GcConn.h"
#include "Client/Net/GcGame.h"
#include "Base/Exe/ExeAddr.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"

#include <cstring>

namespace {

List     s_queue(0);
uint32_t s_serial;

// The link's state: 0 with its serial when usable, -1 while being set up,
// any other value its error.
int32_t LinkState(const GcTransaction* t, uint32_t* serial) {
    if (t->link == GC_KIND_AUTH) return GcAuthLinkStatus(serial);
    *serial = 0;
    return int32_t(GcGameErrorCode());
}

}  // namespace

uint32_t GcTransNextSerial() {
    if (++s_serial == 0) s_serial = 1;
    return s_serial;
}

void GcTransEnqueue(GcTransaction* t) {
    ASSERT(t && t->ops && t->serial);
    ListInsert(&s_queue, t, LIST_BEFORE, nullptr);
}

int GcTransBaseStart(GcTransaction* t) {
    ASSERT(t->link == GC_KIND_AUTH);
    uint8_t good[24];
    GcAuthLoadGoodAddress(good);
    SockAddr a;
    std::memcpy(&a, good, sizeof a);
    GcConnStartAuth(1, &a);
    return 1;
}

void GcTransBaseDestroy(GcTransaction* t, int free) {
    if (ListLinkIsLinked(&t->queueLink)) ListUnlink(&s_queue, t);
    if (free) MemFree(t);
}

void GcTransBaseOnString(GcTransaction* t, const char16_t* text) {
    LogMsg(LOG_LEVEL_NOTICE, u"GcApi: %#x received '%s'", t->type, text);
}

void GcTransBaseOnAddress(GcTransaction* t, const uint8_t addr[24], int32_t territory) {
    SockAddr a;
    std::memcpy(&a, addr, sizeof a);
    char16_t text[64];
    ExeAddrFormat(&a, text, 64, 1);
    LogMsg(LOG_LEVEL_NOTICE, u"GcApi: %#x received address %s and territory %i", t->type, text, territory);
}

void GcRunTransaction(GcTransaction* t) {
    while (t->result == 0) {
        if (t->state == GC_TRANS_STATE_ANSWERED) break;
        if (t->state == GC_TRANS_STATE_NEW) {
            if (!t->ops->start(t)) return;
            t->state = GC_TRANS_STATE_LINK;
        }
        uint32_t serial = 0;
        const int32_t s = LinkState(t, &serial);
        if (t->state == GC_TRANS_STATE_LINK) {
            if (s == -1) return;
            if (s != 0) {
                t->result = uint32_t(s);
                break;
            }
            t->linkSerial = serial;
            t->state = GC_TRANS_STATE_REPLY;
            t->ops->send(t);
            continue;
        }
        // Waiting for the reply: a link that is lost, being set up again or
        // replaced by another connection ends the request as lost.
        if (s != 0 || serial != t->linkSerial) t->result = GC_RESULT_LINK_LOST;
        else return;
    }
    const uint32_t result = t->result;
    t->ops->complete(t, result);
    if (result == GC_RESULT_AUTH_STATE || (t->type & GC_TYPE_AUTH_STATE)) GcPostAuthState();
    t->ops->destroy(t, 1);
}

void GcPumpTransactions() {
    // A transaction that finished has left the queue; the next one runs at once.
    while (auto* t = static_cast<GcTransaction*>(ListHead(&s_queue))) {
        GcRunTransaction(t);
        if (ListHead(&s_queue) == t) break;
    }
}

// A mask with any of bits 16-31 names categories and matches the types
// that share one of them; a mask without names one kind by its low 16 bits.
// (A category mask never also matches by its low bits: the map-entry mask
// 0x40000000 leaves a queued account creation, kind 0, alone.)
int GcTransMatchesMask(uint32_t type, uint32_t mask) {
    if (mask & 0xFFFF0000u) return (type & mask & 0xFFFF0000u) != 0;
    return (type & 0xFFFF) == (mask & 0xFFFF);
}

void GcCancelTransactions(uint32_t mask) {
    for (auto* t = static_cast<GcTransaction*>(ListHead(&s_queue)); t;
         t = static_cast<GcTransaction*>(ListNext(&s_queue, t)))
        if (GcTransMatchesMask(t->type, mask) && t->result == 0) t->result = GC_RESULT_CANCELLED;
    if (mask & GC_TYPE_GAME_STOP) GcGameLinkTick();
}

uint32_t GcCancelUnsentTransactions(uint32_t mask) {
    uint32_t kept = 0;
    for (auto* t = static_cast<GcTransaction*>(ListHead(&s_queue)); t;
         t = static_cast<GcTransaction*>(ListNext(&s_queue, t))) {
        if (!GcTransMatchesMask(t->type, mask) || t->result != 0) continue;
        if (t->state == GC_TRANS_STATE_REPLY) ++kept;
        else t->result = GC_RESULT_CANCELLED;
    }
    return kept;
}

GcTransaction* GcFindTransaction(uint32_t serial) {
    for (auto* t = static_cast<GcTransaction*>(ListHead(&s_queue)); t;
         t = static_cast<GcTransaction*>(ListNext(&s_queue, t)))
        if (t->serial == serial) return t;
    return nullptr;
}

int GcTransAwaitingReply(uint32_t link) {
    for (auto* t = static_cast<GcTransaction*>(ListHead(&s_queue)); t;
         t = static_cast<GcTransaction*>(ListNext(&s_queue, t)))
        if (t->link == link && t->state == GC_TRANS_STATE_REPLY && t->result == 0) return 1;
    return 0;
}

int GcCompleteTransaction(uint32_t serial, uint32_t result) {
    GcTransaction* t = GcFindTransaction(serial);
    if (!t || t->state != GC_TRANS_STATE_REPLY) return 0;
    t->state = GC_TRANS_STATE_ANSWERED;
    t->result = result;
    return result == 0;
}

void GcPostAuthState() { GcAppPostU32(GC_APP_AUTH_CONNECTED, uint32_t(GcIsAuthConnected())); }

void GcTransDestroyAll() {
    while (auto* t = static_cast<GcTransaction*>(ListHead(&s_queue))) t->ops->destroy(t, 1);
}

uint32_t GcTransCount() { return ListCount(&s_queue); }

void GcTransResetForTest() {
    GcTransDestroyAll();
    s_serial = 0;
}
