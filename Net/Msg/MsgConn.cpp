// Message connections: key agreement, cipher, send buffer, flush lists and
// the send-rate limiter. Every call on a connection comes from the thread
// that owns it (the main event context in the client); nothing here locks.
#include "Net/Msg/MsgConn.h"
#include "Net/Msg/MsgChannel.h"
#include "Net/Msg/MsgDeploy.h"
#include "Base/Crypt/BigNum.h"
#include "Base/Crypt/GcRandom.h"
#include "Base/Exe/ExeSocket.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/List.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"

#include <cstring>
#include <limits>
#include <mutex>
#include <new>

// Runs one client connection from key exchange to encrypted traffic. Creation acquires the
// channel, derives a shared secret and sends the public value; input is then read as plain control
// messages until the server's key message starts both ciphers, after which it is decrypted and
// passed to the decoder. Outgoing messages are encoded into a plain buffer and encrypted only when
// it is flushed, by hand, when full or by a flush list. Both directions use a running cipher
// state, so bytes have to pass through it once and in order. The key exchange parameters are one
// block for the whole process, behind their own mutex.
struct MsgConn {
    SocketRecord* socket;
    uint32_t      channelId;
    // The reference taken in MsgConnCreate, given back in MsgConnDestroy.
    MsgChannel*   channel;
    // Linked only while the connection waits in its flush list.
    ListLink      flushLink;
    MsgFlushList* flushList;
    MsgDecoder    decoder;
    // Cleared when a control message or a decoded message is refused or a handler stops, and not
    // set again; MsgConnFeed then returns 0 at once.
    uint32_t      receiving;
    uint32_t      state;
    MsgOwnerProc  owner;
    // Holds the seed for the private exponent first, then the low 160 bits of the shared secret,
    // and is wiped once the ciphers are set up.
    uint8_t       key[MSG_KEY_SIZE];
    MsgCipher     recvCipher;
    MsgCipher     sendCipher;
    // Plain bytes; MsgConnFlush encrypts them.
    uint8_t       sendBuf[MSG_SEND_BUFFER_SIZE];
    uint32_t      sendFill;
    MsgRateLimit  rate;
    MsgRawOutput  rawOutput;
    void*         rawUser;
    // A control message cut between two pieces of input waits here.
    uint8_t       ctrl[256];
    uint32_t      ctrlFill;
    // Size of the buffer behind the structure, needed again to wipe the whole allocation.
    uint32_t      unpackedSize;
    // Kept after creation because a connection without a socket sends it only once
    // MsgConnSetRawOutput is called.
    uint8_t       publicValue[MSG_PUBLIC_MAX];
    uint32_t      publicLength;
    // The unpacked receive buffer follows.
};

struct MsgFlushList {
    TList<MsgConn, &MsgConn::flushLink> conns;
    uint32_t lastRun;
    // Only MsgFlushListDue uses the delay; MsgFlushListRun does its work whenever it is called.
    uint32_t delay;
};

// ---------------------------------------------------------------- parameters

namespace {

std::mutex s_paramLock;
uint8_t    s_params[MSG_DH_PARAMS_SIZE];
bool       s_paramsSet;

// The caller holds s_paramLock. A block set earlier is left as it is.
void LoadDefaultParams() {
    if (!s_paramsSet) {
        MsgDeployDefaultDhParams(s_params);
        s_paramsSet = true;
    }
}

}  // namespace

const void* MsgGetDhParams(uint32_t* size) {
    std::lock_guard<std::mutex> hold(s_paramLock);
    LoadDefaultParams();
    if (size) *size = MSG_DH_PARAMS_SIZE;
    // The pointer leads to the shared block itself, so a later MsgSetDhParams changes what it
    // shows.
    return s_params;
}

void MsgSetDhParams(uint32_t size, const void* block) {
    std::lock_guard<std::mutex> hold(s_paramLock);
    // A null block brings the default back, and size is then ignored.
    if (!block) {
        MsgDeployDefaultDhParams(s_params);
    } else {
        ASSERT(size == MSG_DH_PARAMS_SIZE);
        std::memcpy(s_params, block, MSG_DH_PARAMS_SIZE);
    }
    s_paramsSet = true;
}

// ---------------------------------------------------------------- cipher

namespace {
// n must be 1 to 31; a shift by 32 is undefined.
inline uint32_t Rotl(uint32_t v, uint32_t n) { return (v << n) | (v >> (32 - n)); }
}

// Five rounds in the style of SHA-1, with the choice function in even rounds and parity in odd
// ones. The input words are then combined with the result, by addition and subtraction in turn.
// Both ends must compute this alike or their keystreams differ.
void MsgCipherPremix(const uint8_t key[MSG_KEY_SIZE], uint8_t out[MSG_KEY_SIZE]) {
    uint32_t w[5];
    std::memcpy(w, key, 20);
    uint32_t a = w[0], b = w[1], c = w[2], d = w[3], e = w[4];
    for (uint32_t r = 0; r < 5; ++r) {
        const uint32_t f = (r & 1) ? (b ^ c ^ d) : ((b & c) | (~b & d));
        const uint32_t t = Rotl(a, 5) + f + e + kMsgPremixConstants[r];
        e = d;
        d = c;
        c = Rotl(b, 30);
        b = a;
        a = t;
    }
    const uint32_t m[5] = {w[0] + a, w[1] - b, w[2] + c, w[3] - d, w[4] + e};
    std::memcpy(out, m, 20);
}

// A short key is padded with zeros to MSG_KEY_SIZE before mixing; RC4 is keyed with the mixed
// bytes, not with the key itself.
void MsgCipherInit(MsgCipher* cipher, uint32_t keyLength, const uint8_t* key) {
    ASSERT(keyLength <= MSG_KEY_SIZE);
    uint8_t k[MSG_KEY_SIZE] = {};
    for (uint32_t n = 0; n < keyLength; ++n) k[n] ^= key[n];
    uint8_t mixed[MSG_KEY_SIZE];
    MsgCipherPremix(k, mixed);
    CptRc4Init(cipher, mixed, MSG_KEY_SIZE);
    std::memset(k, 0, sizeof k);
    std::memset(mixed, 0, sizeof mixed);
}

// RC4 combines the data with a keystream by XOR, so the same call encrypts and decrypts. The state
// moves on with each byte: how data is cut into calls does not matter, but its order does.
void MsgCipherApply(MsgCipher* cipher, uint32_t length, const void* input, void* output) {
    CptRc4Transform(cipher, static_cast<uint8_t*>(output), static_cast<const uint8_t*>(input), length);
}

// ---------------------------------------------------------------- rate limit

namespace {
void RateDropOld(MsgRateLimit* limit, uint32_t now) {
    // Times are stored oldest first, so the loop stops at the first one still inside the window.
    // Unsigned subtraction survives the clock's wrap: now = 5 and a time of 0xFFFFFFF0 give an age
    // of 21.
    while (limit->count && now - limit->times[limit->first] >= limit->window) {
        limit->first = (limit->first + 1) % MSG_RATE_RING;
        --limit->count;
    }
}
}  // namespace

void MsgRateLimitRecord(MsgRateLimit* limit, uint32_t now) {
    // A window of 0 means no limit.
    if (!limit->window) return;
    RateDropOld(limit, now);
    if (limit->count == MSG_RATE_RING) {  // full buffers never wait: forget the oldest
        limit->first = (limit->first + 1) % MSG_RATE_RING;
        --limit->count;
    }
    limit->times[(limit->first + limit->count) % MSG_RATE_RING] = now;
    ++limit->count;
}

// With a window of 1000 and a maximum of 3, flushes at 100, 200 and 300 block at 900; at 1100 the
// first has aged out and the answer is 0 again.
int MsgRateLimitAtMax(MsgRateLimit* limit, uint32_t now) {
    if (!limit->window) return 0;
    RateDropOld(limit, now);
    return limit->count >= limit->maximum;
}

// ---------------------------------------------------------------- connection

namespace {

// MsgConnCreate allocates this buffer together with the structure, directly behind it.
uint8_t* Unpacked(MsgConn* c) { return reinterpret_cast<uint8_t*>(c + 1); }

void RawSend(MsgConn* c, const void* data, uint32_t length) {
    // The raw output takes precedence over the socket; with neither, the bytes are dropped.
    if (c->rawOutput) c->rawOutput(c->rawUser, data, length);
    else if (c->socket) ExeSocketSend(c->socket, data, length);
}

// Lets the encoder write into the send buffer through the callback in MsgOut.
void WriteThunk(void* user, const void* data, uint32_t length) {
    MsgConnWrite(static_cast<MsgConn*>(user), length, data);
}

// Checks the block and runs the client's half of the exchange: the public
// value (length in *publicLength) and the low 160 bits of the secret in key.
bool KeyAgreement(MsgConn* c, uint32_t paramSize, const void* params, uint8_t publicValue[MSG_PUBLIC_MAX],
                  uint32_t* publicLength) {
    MsgDhParams block;
    if (paramSize != MSG_DH_PARAMS_SIZE || !params) {
        LogMsgA(LOG_LEVEL_ERROR, "MsgConn: key-agreement parameters of %u bytes refused (want %u)", paramSize,
                uint32_t(MSG_DH_PARAMS_SIZE));
        return false;
    }
    // Copied into a local structure, so the caller's block needs no alignment.
    std::memcpy(&block, params, sizeof block);
    if (block.version != MSG_DH_PARAMS_VERSION) {
        LogMsgA(LOG_LEVEL_ERROR, "MsgConn: key-agreement parameters of version %u refused (want %u)", block.version,
                uint32_t(MSG_DH_PARAMS_VERSION));
        return false;
    }
    BigNumScratch<20> prime, gen, server, seed;
    BigNumSetBytes(&prime, 64, block.prime);
    BigNumSetU32(&gen, block.generator);
    BigNumSetBytes(&server, 64, block.serverPublic);
    BigNumScratch<20> two;
    BigNumSetU32(&two, 2);
    // A modulus that is even or small, or a generator outside 2 .. p - 1,
    // would give a key from a tiny set.
    if (prime.count < 2 || !(prime.words[0] & 1) || BigNumCompare(&gen, &two) < 0 ||
        BigNumCompare(&gen, &prime) >= 0) {
        LogMsgA(LOG_LEVEL_ERROR, "MsgConn: key-agreement parameters refused (bad modulus or values)");
        return false;
    }
    // So would a server public value of 0, 1, p - 1 or p and above.
    if (!BigNumIsKeyAgreementValue(&server, &prime)) {
        LogMsgA(LOG_LEVEL_ERROR, "MsgConn: key agreement refused: the server's public value is outside 2 .. p - 2");
        return false;
    }
    // The caller must have filled c->key by now, as it seeds the private exponent.
    BigNumSetBytes(&seed, MSG_KEY_SIZE, c->key);
    BigNumScratch<20> x, secret, pub;
    BigNumRandomBits(&x, 512, &seed);
    // An exponent of 0 would make both the public value and the secret 1, whatever the parameters.
    if (!x.count) {
        LogMsgA(LOG_LEVEL_ERROR, "MsgConn: key material gives no private exponent; connection refused");
        return false;
    }
    // The server reaches the same secret by raising our public value to its own exponent.
    BigNumModExp(&secret, &server, &x, &prime);
    BigNumModExp(&pub, &gen, &x, &prime);
    // Removes the seed and leaves zeros behind a secret shorter than MSG_KEY_SIZE.
    std::memset(c->key, 0, MSG_KEY_SIZE);
    uint32_t size = 0;
    const uint8_t* s = BigNumGetBytes(&secret, &size);
    std::memcpy(c->key, s, size < MSG_KEY_SIZE ? size : MSG_KEY_SIZE);
    const uint8_t* p = BigNumGetBytes(&pub, &size);
    ASSERT(size <= MSG_PUBLIC_MAX);
    std::memcpy(publicValue, p, size);
    *publicLength = size;
    // The private exponent and the secret do not outlive the exchange.
    std::memset(x.words, 0, x.capacity * 4);
    std::memset(secret.words, 0, secret.capacity * 4);
    std::memset(seed.words, 0, seed.capacity * 4);
    return true;
}

// The volatile writes keep the compiler from dropping stores to memory that is about to be freed
// or go out of scope.
void Wipe(void* p, size_t n) {
    volatile uint8_t* b = static_cast<volatile uint8_t*>(p);
    while (n--) *b++ = 0;
}

}  // namespace

MsgConn* MsgConnCreate(SocketRecord* socket, uint32_t channelId, MsgOwnerProc owner, uint32_t paramSize,
                       const void* params, uint32_t keySize, const void* key) {
    uint32_t largest = 0;
    MsgChannel* channel = MsgChannelAcquire(channelId, 0, &largest);
    // Null means either an unregistered channel or a failed key agreement.
    if (!channel) return nullptr;
    // A channel without receive entries reports 0; the buffer still gets room for one 32-bit word.
    if (largest < 4) largest = 4;
    auto* c = new (MEM_ALLOCZ(uint32_t(sizeof(MsgConn) + largest))) MsgConn;
    c->socket = socket;
    c->channelId = channelId;
    c->channel = channel;
    c->receiving = 1;
    c->state = MSG_CONN_KEY_PENDING;
    c->owner = owner;
    c->unpackedSize = largest;
    MsgDecoderInit(&c->decoder, channel, Unpacked(c), largest);
    if (keySize) {
        // A key longer than MSG_KEY_SIZE is cut; without a key the random pool supplies the bytes.
        std::memcpy(c->key, key, keySize < MSG_KEY_SIZE ? keySize : MSG_KEY_SIZE);
    } else {
        GcRandomPoolMix(MSG_KEY_SIZE, c->key);
    }
    if (!KeyAgreement(c, paramSize, params, c->publicValue, &c->publicLength)) {
        // Gives back the channel and the memory but does not close the socket, which stays with
        // the caller.
        MsgConnDestroy(c, 0, 0);
        return nullptr;
    }
    if (socket) {
        uint8_t msg[2 + MSG_PUBLIC_MAX];
        msg[0] = 0;
        // The length byte counts the two header bytes as well, so a public value of 64 bytes gives
        // 66.
        msg[1] = uint8_t(c->publicLength + 2);
        std::memcpy(msg + 2, c->publicValue, c->publicLength);
        ExeSocketSend(socket, msg, c->publicLength + 2);
    }
    return c;
}

void MsgConnSetRawOutput(MsgConn* conn, MsgRawOutput output, void* user) {
    conn->rawOutput = output;
    conn->rawUser = user;
    // With a socket, MsgConnCreate has already sent this message.
    if (output && conn->state == MSG_CONN_KEY_PENDING && !conn->socket) {
        // A connection without a socket hands its control message 0 over now.
        const uint32_t length = conn->publicLength;
        uint8_t msg[2 + MSG_PUBLIC_MAX];
        msg[0] = 0;
        msg[1] = uint8_t(length + 2);
        std::memcpy(msg + 2, conn->publicValue, length);
        output(user, msg, length + 2);
    }
}

void MsgConnDestroy(MsgConn* conn, uint32_t closeSocket, uint32_t listIndex) {
    ASSERT(conn != nullptr);
    ASSERT(listIndex == 0);
    // Unlinked first, or the list would keep a pointer to freed memory. Bytes still in the send
    // buffer are dropped, not flushed.
    if (conn->flushList && ListLinkIsLinked(&conn->flushLink)) conn->flushList->conns.Unlink(conn);
    if (closeSocket && conn->socket) ExeSocketClose(conn->socket);
    MsgChannelRelease(conn->channel);
    // Computed before the wipe, which clears unpackedSize too.
    const uint32_t size = uint32_t(sizeof(MsgConn) + conn->unpackedSize);
    conn->~MsgConn();
    Wipe(conn, size);  // keys, cipher states and decoded messages
    MemFree(conn);
}

uint32_t MsgConnGetState(const MsgConn* conn) { return conn->state; }
int      MsgConnIsReceiving(const MsgConn* conn) { return int(conn->receiving); }
uint32_t MsgConnPending(const MsgConn* conn) { return conn->sendFill; }

namespace {

// One control message from the front of the input. Returns the bytes it
// used (> 0), 0 when the message is not complete yet (all bytes kept), or -1
// for a refused message.
int ControlStep(MsgConn* c, const uint8_t* bytes, uint32_t length, void* owner, int* ownerResult) {
    // Gather at least the header, then the whole message.
    uint32_t used = 0;
    while (c->ctrlFill < 2 && used < length) c->ctrl[c->ctrlFill++] = bytes[used++];
    // The bytes gathered so far stay in ctrl, and the next call goes on from there.
    if (c->ctrlFill < 2) return 0;
    const uint32_t type = c->ctrl[0], total = c->ctrl[1];
    // Type 0 is the client's own message, so it is refused as input. The length is one byte, at
    // most 255, so a message always fits ctrl.
    if (total < 2 || type > 2 || type == 0) {
        LogMsgA(LOG_LEVEL_ERROR, "MsgConn: control message of type %u and length %u refused", type, total);
        return -1;
    }
    // Type 1 is the header and 20 key bytes, 22 in all; type 2 needs at least the header and a
    // 4-byte status.
    if ((type == 1 && total != 22) || (type == 2 && total < 6)) {
        LogMsgA(LOG_LEVEL_ERROR, "MsgConn: control message of type %u with length %u refused", type, total);
        return -1;
    }
    while (c->ctrlFill < total && used < length) c->ctrl[c->ctrlFill++] = bytes[used++];
    if (c->ctrlFill < total) return 0;
    // Emptied before the message is acted on, so that the next one starts at the front.
    c->ctrlFill = 0;
    if (type == 1) {
        uint8_t k[MSG_KEY_SIZE];
        // The cipher key is the server's 20 bytes XORed with the shared secret.
        for (uint32_t n = 0; n < MSG_KEY_SIZE; ++n) k[n] = uint8_t(c->ctrl[2 + n] ^ c->key[n]);
        MsgCipherInit(&c->recvCipher, MSG_KEY_SIZE, k);
        // The server starts both directions from the same cipher state.
        std::memcpy(&c->sendCipher, &c->recvCipher, sizeof c->sendCipher);
        Wipe(k, sizeof k);
        Wipe(c->key, sizeof c->key);
        // Set before the owner is called, so the owner can already send from its callback;
        // MsgConnSend drops messages in other states.
        c->state = MSG_CONN_ESTABLISHED;
        *ownerResult = c->owner ? c->owner(owner, 0) : 1;
    } else {
        uint32_t code;
        // The status sits at offset 2, which need not be aligned for a 32-bit read.
        std::memcpy(&code, c->ctrl + 2, 4);
        LogMsgA(LOG_LEVEL_ERROR, "MsgConn: the server refused the connection (status %u)", code);
        // The owner only learns the status; its result does not matter, as the connection is
        // refused either way.
        if (c->owner) c->owner(owner, code);
        return -1;
    }
    // Counts only bytes taken from this input: with 10 bytes of a 22-byte message kept from
    // before, a piece of 30 uses 12, and the other 18 are already encrypted data.
    return int(used);
}

}  // namespace

int MsgDecode(MsgConn* conn, void* owner) {
    uint32_t why = 0;
    if (MsgDecoderRun(&conn->decoder, owner, &why)) return 1;
    // A handler that stops the connection is no decoding error, so it is not logged.
    if (why != MSG_DECODE_HANDLER_STOP)
        LogMsgA(LOG_LEVEL_ERROR, "MsgConn: channel %u message %u refused: %s", conn->channelId, conn->decoder.lastCode,
                MsgDecodeReason(why));
    return 0;
}

// Returns 1 while the connection wants more input and 0 when it should stop. One piece may hold
// the end of the key exchange and the first encrypted messages; the first loop takes the former
// and leaves the rest to the second.
int MsgConnFeed(MsgConn* conn, const void* bytes, uint32_t length, void* owner) {
    if (PropIsInteractive()) MsgPerfAdd(MSG_PERF_RECV, length + 52);
    if (!conn->receiving) return 0;
    const auto* in = static_cast<const uint8_t*>(bytes);
    while (conn->state != MSG_CONN_ESTABLISHED) {
        if (!length) return 1;
        int ownerResult = 1;
        const int step = ControlStep(conn, in, length, owner, &ownerResult);
        if (step < 0) {
            conn->receiving = 0;  // a refused key agreement does not resume
            return 0;
        }
        if (step == 0) return 1;  // the rest of the message comes with the next piece
        in += step;
        length -= uint32_t(step);
        if (!ownerResult) return 0;
    }
    // Decrypt into a stack temporary, one chunk at a time.
    uint8_t plain[2048];
    while (length) {
        // A piece of 5000 bytes is decoded as 2048, 2048 and 904. Messages may cross these cuts,
        // because the decoder lives in the connection and not in this call.
        const uint32_t n = length < sizeof plain ? length : uint32_t(sizeof plain);
        MsgCipherApply(&conn->recvCipher, n, in, plain);
        conn->decoder.reader.cursor = plain;
        conn->decoder.reader.end = plain + n;
        if (!MsgDecode(conn, owner)) {
            conn->receiving = 0;
            return 0;
        }
        in += n;
        length -= n;
    }
    // The reader must not keep pointing into plain, which ends with this call.
    conn->decoder.reader.cursor = conn->decoder.reader.end = nullptr;
    return 1;
}

void MsgConnFlush(MsgConn* conn) {
    if (!conn->sendFill) return;
    if (conn->rate.window) MsgRateLimitRecord(&conn->rate, TimeGetMs());  // no clock read without a limit
    ASSERT(conn->state == MSG_CONN_ESTABLISHED);
    uint8_t cipher[MSG_SEND_BUFFER_SIZE];
    const uint32_t n = conn->sendFill;
    // Encrypting moves the send cipher on, so the buffer has to go out exactly once and in this
    // order.
    MsgCipherApply(&conn->sendCipher, n, conn->sendBuf, cipher);
    RawSend(conn, cipher, n);
    conn->sendFill = 0;
    if (PropIsInteractive()) MsgPerfAdd(MSG_PERF_SENT, n + 52);
}

void MsgConnWrite(MsgConn* conn, uint32_t length, const void* bytes) {
    const auto* in = static_cast<const uint8_t*>(bytes);
    while (length) {
        // Never 0, since a full buffer is flushed before the loop comes round.
        uint32_t room = MSG_SEND_BUFFER_SIZE - conn->sendFill;
        const uint32_t n = length < room ? length : room;
        std::memcpy(conn->sendBuf + conn->sendFill, in, n);
        conn->sendFill += n;
        in += n;
        length -= n;
        // A full buffer goes out at once, even when the rate limit is reached; the limit only
        // holds back MsgFlushListRun.
        if (conn->sendFill == MSG_SEND_BUFFER_SIZE) MsgConnFlush(conn);
    }
}

namespace {
void QueueFlush(MsgConn* conn) {
    // Without a flush list the bytes wait until the buffer fills or MsgConnFlush is called.
    if (conn->flushList) conn->flushList->conns.PushBack(conn);  // unlinks first
}
}  // namespace

void MsgConnSend(MsgConn* conn, uint32_t size, const void* record) {
    ASSERT(conn != nullptr && record != nullptr && size >= 4);
    // A message sent before the key exchange is done is dropped, not kept for later.
    if (conn->state != MSG_CONN_ESTABLISHED) return;
    uint32_t code;
    // Each record starts with its 32-bit message code.
    std::memcpy(&code, record, 4);
    const MsgSendEntry* entry = MsgChannelSendEntry(conn->channel, code);
    const MsgOut out{conn, WriteThunk};
    // The encoder writes straight into the send buffer, so a long message may be flushed in parts
    // before it is complete.
    MsgEncodeRecord(entry, size, record, &out);
    QueueFlush(conn);
}

void MsgConnSendWords(MsgConn* conn, const MsgWord* words, uint32_t count) {
    ASSERT(conn != nullptr && words != nullptr && count >= 1);
    if (conn->state != MSG_CONN_ESTABLISHED) return;
    // The first word is the message code, as in a record.
    const MsgSendEntry* entry = MsgChannelSendEntry(conn->channel, uint32_t(words[0]));
    const MsgOut out{conn, WriteThunk};
    MsgEncodeWords(entry, words, count, &out);
    QueueFlush(conn);
}

void MsgConnSetFlushList(MsgConn* conn, MsgFlushList* list) {
    // Leaves the old list before changing over. Bytes already buffered do not queue the connection
    // on the new list; its next send does.
    if (conn->flushList && ListLinkIsLinked(&conn->flushLink)) conn->flushList->conns.Unlink(conn);
    conn->flushList = list;
}

void MsgConnSetRateLimit(MsgConn* conn, uint32_t windowMs, uint32_t maximum) {
    ASSERT(windowMs != 0);
    // The ring cannot remember more than MSG_RATE_RING flushes, so a higher maximum could never be
    // reached.
    ASSERT(maximum >= 1 && maximum <= MSG_RATE_RING);
    // Flushes recorded under an earlier limit are forgotten.
    conn->rate = MsgRateLimit{};
    conn->rate.window = windowMs;
    conn->rate.maximum = maximum;
}

void MsgConnSetNagle(MsgConn* conn, uint32_t enable) {
    if (conn->socket) ExeSocketSetNagle(conn->socket, enable);
}

// ---------------------------------------------------------------- flush lists

MsgFlushList* MsgFlushListCreate(uint32_t delayMs) {
    auto* l = new (MEM_ALLOCZ(sizeof(MsgFlushList))) MsgFlushList;
    l->delay = delayMs;
    l->lastRun = TimeGetMs();
    return l;
}

void MsgFlushListDestroy(MsgFlushList* list) {
    while (MsgConn* c = list->conns.Head()) {
        list->conns.Unlink(c);
        c->flushList = nullptr;
    }
    list->~MsgFlushList();
    MemFree(list);
}

double MsgFlushListDue(MsgFlushList* list) {
    if (list->conns.Empty()) return std::numeric_limits<double>::infinity();
    // The signed result goes negative when the run is late: a delay of 50, a last run at 1000 and
    // a clock of 1070 give -20 ms, returned as -0.02 seconds.
    const int32_t ms = int32_t(list->delay + list->lastRun - TimeGetMs());
    return ms / 1000.0;
}

void MsgFlushListRun(MsgFlushList* list) {
    const uint32_t now = TimeGetMs();
    list->lastRun = now;
    MsgConn* c = list->conns.Head();
    while (c) {
        // Fetched first, because c may be unlinked below.
        MsgConn* next = list->conns.Next(c);
        // The buffer was already emptied, by filling up or by a direct flush, so nothing is left
        // to send.
        if (!c->sendFill) {
            // A connection at its rate limit matches neither branch and stays linked for the next
            // run.
            list->conns.Unlink(c);
        } else if (!MsgRateLimitAtMax(&c->rate, now)) {
            list->conns.Unlink(c);
            MsgConnFlush(c);
        }
        c = next;
    }
}

// Counts the connections waiting in the list, not all those assigned to it.
uint32_t MsgFlushListCount(MsgFlushList* list) { return ListCount(&list->conns); }
