// The kinds of login transaction: each is told by its request, the replies
// that fill it and the message it posts. One record type serves every kind;
// what differs is switched on the kind in the operations below.
#include "Client/Net/GcReq.h"
#include "Client/Net/GcApi.h"
#include "Client/Net/GcAppMsg.h"
#include "Client/Net/GcAuth.h"
#include "Client/Net/GcConn.h"
#include "Client/Net/GcCred.h"
#include "Client/Net/GcGame.h"
#include "Client/Net/GcRec.h"
#include "Client/Net/GcTrans.h"
#include "Base/Crypt/HvnEncrypt.h"
#include "Base/Os/OsTime.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Str.h"

#include <cstddef>
#include <initializer_list>
#include <cstring>
#include <new>

namespace {

// The record of one request, from New to Destroy. Its message words may be pointers into its own
// text, bytes, digest, email and payload buffers, so it must not be copied or moved once words
// were added. New takes zeroed memory for it, and several rules lean on that: an empty previous
// means nothing was cleared, and accountSeen starts false.
struct GcReq {
    GcTransaction base;  // first
    uint32_t kind;
    uint32_t postCode;
    uint32_t payloadSize;
    uint8_t* payload;
    // The outgoing message: words[0] is the message code, words[1] the serial, then one word for
    // each argument, either the value itself or the address of its data.
    MsgWord  words[40];
    uint32_t wordCount;
    char16_t text[1200];
    uint32_t textUsed;
    uint8_t* blob;       // preferences upload
    uint32_t blobSize;
    uint8_t  digest[20];
    uint8_t  digest2[20];
    char16_t email[64];
    char16_t email2[64];
    // Two lists of at most 128 u32 fill the first 1024 bytes, one at offset 0 and one at 512; the
    // checkout block starts at 1024. Other kinds use the front of the buffer for a 16-byte key or
    // for the login's id and token.
    uint8_t  bytes[1024 + 256 + 32];  // lists, the checkout block, ids and tokens
    uint32_t args[8];
    uint8_t  addr[24];
    uint32_t features[50];
    uint32_t featureCount;
    uint32_t statusAtStart;
    char16_t previous[20];  // the current character a play or delete cleared when sent
    bool     accountSeen;  // the account reply (message 17) has filled the payload
    uint32_t masksSerial;  // the account cache's masks serial at that reply
};

// The cast holds because base is the first member of GcReq; putting a field before it would break
// each operation that receives a GcTransaction.
GcReq* AsReq(GcTransaction* t) { return reinterpret_cast<GcReq*>(t); }

template <class T> T* Payload(GcReq* r) {
    // The payload's size was chosen in New by the request's kind, so asking for a larger result
    // type than that kind was given trips the assert instead of reaching past the allocation.
    ASSERT(r->payloadSize >= sizeof(T));
    return reinterpret_cast<T*>(r->payload);
}

void W(GcReq* r, MsgWord w) {
    ASSERT(r->wordCount < 40);
    r->words[r->wordCount++] = w;
}

// The pointer is read when the message is sent, which may be well after the request was built, so
// it has to lead to memory that lives as long as the request.
void P(GcReq* r, const void* p) { W(r, reinterpret_cast<MsgWord>(p)); }

// A text argument of `units` units (cut by whole characters) kept in the
// request.
const char16_t* T(GcReq* r, const char16_t* s, uint32_t units) {
    // Each text takes its full room however short it is, so the space used depends on the kind
    // alone. The largest user here, the store purchase, takes 680 of the 1200 units.
    ASSERT(r->textUsed + units <= sizeof r->text / 2);
    char16_t* at = r->text + r->textUsed;
    GcTextCopy(at, units, s);
    r->textUsed += units;
    P(r, at);
    return at;
}

// Changes the 26 ASCII capitals alone, by adding 32 (u'A' 65 becomes u'a' 97); accented and other
// letters stay as they are, whatever the locale.
void LowerAz(char16_t* s) {
    for (; *s; ++s)
        if (*s >= u'A' && *s <= u'Z') *s = char16_t(*s + 32);
}

// explicit_bzero is used because a plain memset just before the memory is freed may be dropped by
// the optimizer.
void Wipe(GcReq* r) {
    explicit_bzero(r->digest, sizeof r->digest);
    explicit_bzero(r->digest2, sizeof r->digest2);
    explicit_bzero(r->bytes, sizeof r->bytes);
    explicit_bzero(r->text, sizeof r->text);
}

// The base part is destroyed with free 0 because the record is released here, after the payload
// and blob it owns. With free 0 from the caller this stops after the base part, and the buffers
// stay allocated.
void Destroy(GcTransaction* t, int free) {
    GcReq* r = AsReq(t);
    GcTransBaseDestroy(t, 0);
    if (!free) return;
    Wipe(r);
    MemFree(r->payload);
    MemFree(r->blob);
    MemFree(r);
}

// Begins the connection a kind needs. Login and account creation reconnect to the login server, a
// game connect opens the game connection, and the rest leave it to the base.
int Start(GcTransaction* t) {
    GcReq* r = AsReq(t);
    switch (r->kind) {
    case GC_KIND_CREATE_ACCOUNT:
    case GC_KIND_LOGIN: GcAuthReconnect(0); return 1;
    case GC_KIND_GAME_CONNECT: {
        // While another game connection is pending nothing is started and 0 is returned, so the
        // pings are not cleared and no second connect is issued.
        if (GcGameIsPending()) return 0;
        GcAccountClearPings();
        GcCache* c = GcApiCache();
        // The block's 64 bytes are: byte 1 the value 5, bytes 2 and 3 the value 12, five u32 from
        // 4, the account id at 24, the character id at 40, and the last two arguments at 56 and
        // 60. The ids are read from the cache now, not when the request was made.
        uint8_t pre[64] = {};
        pre[1] = 5;
        const uint16_t twelve = 12;
        const uint32_t head[] = {GetBuildId(), 1, r->args[0], r->args[1], r->args[2]};
        std::memcpy(pre + 2, &twelve, 2);
        std::memcpy(pre + 4, head, sizeof head);
        std::memcpy(pre + 24, c->accountId, 16);
        std::memcpy(pre + 40, c->characterId, 16);
        std::memcpy(pre + 56, &r->args[3], 4);
        std::memcpy(pre + 60, &r->args[4], 4);
        GcGameConnect(t->serial, r->addr, sizeof pre, pre);
        return 1;
    }
    default: return GcTransBaseStart(t);
    }
}

// Writes the serial over the placeholder New left in words[1], so it must run on a request that
// was given a message code; one made with ~0u has no words to send.
void SendWords(GcReq* r) {
    r->words[1] = r->base.serial;
    GcAuthSend(r->words, r->wordCount);
}

// Sends the request once its link is ready. Kinds that clear account or character state here also
// gain GC_TYPE_AUTH_STATE here, so a request that was never sent does not get the bit from this
// function.
void Send(GcTransaction* t) {
    GcReq* r = AsReq(t);
    GcCache* c = GcApiCache();
    switch (r->kind) {
    case GC_KIND_CREATE_ACCOUNT:
        SendWords(r);
        GcApiClearAccountData();
        t->type |= GC_TYPE_AUTH_STATE;
        break;
    case GC_KIND_LOGIN: {
        auto* p = Payload<GcAccountData>(r);
        // The email and second name go into the result before GcApiClearAccountData runs, so the
        // result does not depend on what that call leaves in the cache.
        GcTextCopy(p->email, 64, c->portalEmail);
        GcTextCopy(p->secondName, 20, c->secondName);
        SendWords(r);
        GcApiClearAccountData();
        t->type |= GC_TYPE_AUTH_STATE;
        break;
    }
    // This kind, the password change, the upload and the map entry have no word list; their
    // arguments sit in the request's fields and go through senders of their own.
    case GC_KIND_CHANGE_EMAIL: GcAuthSendChangeEmail(t->serial, r->digest, r->digest2, r->email, r->email2); break;
    case GC_KIND_CHANGE_PASSWORD: GcAuthSendChangePassword(t->serial, r->digest, r->digest2); break;
    case GC_KIND_UPLOAD_PREFS: GcAuthSendUpload(t->serial, r->blobSize, r->blob); break;
    case GC_KIND_ENTER_MAP:
        GcAuthSendEnterMap(t->serial, r->args[0], r->args[1], r->args[2], int32_t(r->args[3]), r->bytes, r->args[4]);
        break;
    // Nothing is left to send: Start already handed the whole block to GcGameConnect.
    case GC_KIND_GAME_CONNECT: break;
    case GC_KIND_DELETE_CHAR:
        // words[2] is the name's address, the first argument GcDeleteCharacter adds after the code
        // and serial. Deleting the current character clears it now and keeps its name in previous,
        // so Complete can put it back on failure; deleting another one leaves previous empty.
        if (StrCompareN(reinterpret_cast<const char16_t*>(r->words[2]), GcAccountCurrentCharacter(), 20) == 0) {
            GcTextCopy(r->previous, 20, GcAccountCurrentCharacter());
            GcAccountSetCurrentCharacter(u"");
            t->type |= GC_TYPE_AUTH_STATE;
        }
        SendWords(r);
        break;
    case GC_KIND_PLAY_CHAR:
        // The current character is cleared for as long as the play is undecided. Complete then
        // sets either the name played or the one saved here.
        GcTextCopy(r->previous, 20, GcAccountCurrentCharacter());
        GcAccountSetCurrentCharacter(u"");
        t->type |= GC_TYPE_AUTH_STATE;
        SendWords(r);
        break;
    default: SendWords(r); break;
    }
}

void SortFeatures(GcReq* r) { GcAccountSetFeatures(r->features, r->featureCount); }

// Moves a successful login's result from the payload to the account cache. A failed login leaves
// those cache fields alone, and a cancelled one also drops the login server connection.
void CompleteLogin(GcReq* r, uint32_t result) {
    GcCache* c = GcApiCache();
    auto* p = Payload<GcAccountData>(r);
    if (result == GC_RESULT_CANCELLED) GcConnCancelKind(GC_KIND_AUTH);
    if (result != 0) return;
    c->territory = p->territory;
    c->districtRegion = p->territory;
    std::memcpy(c->accountId, p->accountId, 16);
    std::memcpy(c->characterId, p->characterId, 16);
    c->paidRenames = p->paidRenames;
    // GcReqAccount stored the serial when it read the account reply, so an equal serial means the
    // payload's masks are still the latest. If no account reply came, the payload's masks are zero
    // and its feature list empty, and those are what is set.
    if (!r->accountSeen || GcAccountMasksSerial() == r->masksSerial) {
        GcAccountSetMasks(p->contentMask, p->featureMask, p->accountType);
        SortFeatures(r);
    } else {
        // An access update (message 24) came after the account reply: its
        // masks and feature list are the newer ones and stay; the account
        // type is the login's.
        p->contentMask = GcGetContentMask(0);
        p->featureMask = GcGetFeatureMask(0);
        // The payload was just given the cache's masks, so this call changes the account type
        // alone, and the login message that Complete posts afterwards agrees with the cache.
        GcAccountSetMasks(p->contentMask, p->featureMask, p->accountType);
    }
    GcTextCopy(c->email, 64, p->email);
    GcAccountSetCurrentCharacter(p->character);
    GcTextCopy(c->secondName, 20, p->secondName);
    // args[0] is set when the login named no character. The first character in the list, filled by
    // message 7 during the login, then becomes the current one. This has to follow the line that
    // sets the payload's character, which would otherwise overwrite the choice.
    if (r->args[0] && GcAccountCharacterCount()) {
        GcCharacterSummary s;
        GcGetCharacter(0, &s);
        GcAccountSetCurrentCharacter(s.name);
    }
    uint32_t serial;
    // When the link status is 0, a bare two-word message goes out directly, with no transaction of
    // its own waiting for a reply.
    if (r->args[0] && GcAuthLinkStatus(&serial) == 0) {
        const MsgWord w[] = {14, 1};
        GcAuthSend(w, 2);
    }
}

// Ends a request of whatever kind: brings the cache up to date for the kind and result, then posts
// the payload to the application.
void Complete(GcTransaction* t, uint32_t result) {
    GcReq* r = AsReq(t);
    GcCache* c = GcApiCache();
    // The first four bytes of each payload are its result word. Reply bodies that write by offset
    // therefore begin at 4, and kinds with a 4-byte payload report nothing but the result.
    std::memcpy(r->payload, &result, 4);
    switch (r->kind) {
    case GC_KIND_CREATE_ACCOUNT:
        if (result == GC_RESULT_CANCELLED) GcConnCancelKind(GC_KIND_AUTH);
        break;
    case GC_KIND_LOGIN: CompleteLogin(r, result); break;
    case GC_KIND_CHANGE_EMAIL:
        // The test uses the account status saved when the change was requested, not the present
        // one, which message 20 may have altered since.
        if (result == 0 && (r->statusAtStart == 2 || r->statusAtStart == 3)) GcTextCopy(c->email, 64, r->email2);
        break;
    case GC_KIND_UPLOAD_PREFS: c->prefsStatus = int32_t(result); break;
    case GC_KIND_DELETE_CHAR:
        // payload + 4 is the name that follows the result word. The entry is marked as deleted,
        // not taken out of the list. On failure an empty previous means Send cleared nothing, so
        // the current character is left as it is.
        if (result == 0) GcAccountAddCharacter(reinterpret_cast<const char16_t*>(r->payload + 4))->state = GC_CHARACTER_DELETED;
        else if (r->previous[0]) GcAccountSetCurrentCharacter(r->previous);  // nothing was deleted
        break;
    case GC_KIND_ENTER_MAP:
        if (result == 0) c->districtRegion = Payload<GcEnterMapResult>(r)->region;
        // The bit is added whatever the result, after the region was taken over on success.
        t->type |= GC_TYPE_AUTH_STATE;
        break;
    // previous is filled in Send. A play that ends while still in state NEW or LINK has cleared
    // nothing, and restoring its empty previous would blank the current character.
    case GC_KIND_PLAY_CHAR:
        if (result == 0) {
            auto* p = Payload<GcPlayResult>(r);
            std::memcpy(c->characterId, p->characterId, 16);
            GcAccountSetCurrentCharacter(p->name);
        } else if (t->state != GC_TRANS_STATE_NEW && t->state != GC_TRANS_STATE_LINK) {
            // The play did not happen: the character before it stays current.
            GcAccountSetCurrentCharacter(r->previous);
        }
        break;
    case GC_KIND_CREATE_CHAR:
        if (result == 0) {
            auto* p = Payload<GcCreateCharacterResult>(r);
            GcCharacterSummary* s = GcAccountAddCharacter(p->name);
            // The key is not part of the result record; GcCreateCharacter kept it in bytes for
            // this step. All 64 data bytes are copied, and those past dataSize are the zeros the
            // payload was allocated with.
            std::memcpy(s->key, r->bytes, 16);
            s->dataSize = p->dataSize;
            std::memcpy(s->data, p->data, 64);
        }
        break;
    case GC_KIND_RENAME:
        if (result == 0) {
            auto* p = Payload<GcRenameResult>(r);
            // The entry is fetched under the old name and then renamed in place, so its key and
            // data carry over while value is reset.
            GcCharacterSummary* s = GcAccountAddCharacter(p->oldName);
            GcTextCopy(s->name, 20, p->newName);
            s->value = 0;
        }
        break;
    default: break;
    }
    // Posted after the cache was updated, so code that handles the message and reads the cache
    // finds the new state.
    GcAppPost(r->postCode, r->payload, r->payloadSize);
}

// Takes the text of message 4. For a friend request an empty text is ignored, so the account name
// filled in by the request stays; account creation accepts an empty one. The other kinds pass the
// text to the base.
void OnString(GcTransaction* t, const char16_t* text) {
    GcReq* r = AsReq(t);
    if (r->kind == GC_KIND_CREATE_ACCOUNT) GcTextCopy(Payload<GcCreateAccountResult>(r)->email, 64, text);
    else if (r->kind == GC_KIND_FRIEND && text[0]) GcTextCopy(Payload<GcFriendResult>(r)->accountName, 20, text);
    else GcTransBaseOnString(t, text);
}

// Copies the server address and its territory (a map entry's region) into
// a result record that carries them.
template <class Result>
void FillAddress(GcReq* r, const uint8_t addr[24], int32_t territory, int32_t Result::*where) {
    // The member pointer is needed because the number has a different name in each result: region
    // in GcEnterMapResult, territory in the other three.
    auto* p = Payload<Result>(r);
    std::memcpy(p->serverAddr, addr, 24);
    p->*where = territory;
}

// Stores what message 8 brings for the four kinds whose result has an address; OnAddress8 sets the
// result itself after this returns.
void OnAddress(GcTransaction* t, const uint8_t addr[24], int32_t territory) {
    GcReq* r = AsReq(t);
    switch (r->kind) {
    case GC_KIND_CREATE_ACCOUNT:
        return FillAddress(r, addr, territory, &GcCreateAccountResult::territory);
    case GC_KIND_LOGIN: return FillAddress(r, addr, territory, &GcAccountData::territory);
    case GC_KIND_PLAY_CHAR: return FillAddress(r, addr, territory, &GcPlayResult::territory);
    case GC_KIND_ENTER_MAP: return FillAddress(r, addr, territory, &GcEnterMapResult::region);
    default: GcTransBaseOnAddress(t, addr, territory);
    }
}

const GcTransOps kOps = {Destroy, Start, Send, Complete, OnString, OnAddress};

// Builds a request with its own zeroed payload and a fresh serial, not yet queued. The caller adds
// the arguments in message order and hands it to Run. A code of ~0u means that the request has no
// word list.
GcReq* New(uint32_t kind, uint32_t code, uint32_t postCode, uint32_t payloadSize) {
    auto* r = new (MEM_ALLOCZ(sizeof(GcReq))) GcReq;
    ListLinkInit(&r->base.queueLink);
    r->base.ops = &kOps;
    r->base.type = GC_TYPE_BASE | kind;
    // The shared bit lets a new map request cancel these three kinds together, whichever of them
    // is in progress.
    if (kind == GC_KIND_DISTRICTS || kind == GC_KIND_ENTER_MAP || kind == GC_KIND_GAME_CONNECT)
        r->base.type |= GC_TYPE_MAP_ENTRY;
    // A game connect waits on the game link, and every other kind on the login server link.
    r->base.link = kind == GC_KIND_GAME_CONNECT ? GC_KIND_GAME : GC_KIND_AUTH;
    r->base.serial = GcTransNextSerial();
    r->kind = kind;
    r->postCode = postCode;
    r->payloadSize = payloadSize;
    r->payload = static_cast<uint8_t*>(MEM_ALLOCZ(payloadSize));
    if (code != ~0u) {
        W(r, code);
        W(r, 0);  // the serial, set when sent
    }
    return r;
}

// Pumping right after queueing starts the request without waiting for the next regular pump. It
// can also carry a request that already has a result to its end, so callers make this their last
// use of r.
void Run(GcReq* r) {
    GcTransEnqueue(&r->base);
    GcPumpTransactions();
}

// The transaction a reply names, when it is of one of the kinds given and
// (unless `anyState`) waiting for its reply.
GcReq* Waiting(uint32_t serial, std::initializer_list<uint32_t> kinds, bool anyState = false) {
    GcTransaction* t = GcFindTransaction(serial);
    if (!t || (!anyState && t->state != GC_TRANS_STATE_REPLY)) return nullptr;
    GcReq* r = AsReq(t);
    // An empty list accepts a request of whatever kind; message 10 is registered that way.
    if (kinds.size() == 0) return r;
    for (uint32_t k : kinds)
        if (r->kind == k) return r;
    return nullptr;
}

// Marks the request as answered and leaves the rest to the transaction pump. From then on Waiting
// refuses further replies with this serial, except for the messages registered with AnyState.
void Answer(GcReq* r, uint32_t result) {
    r->base.state = GC_TRANS_STATE_ANSWERED;
    r->base.result = result;
}

// ------------------------------------------------------------ replies
// A reply to one transaction: its first word is the transaction's serial.
// The body reads the rest of the record into a transaction of one of
// `Kinds` (of any kind when none is given) that waits for its reply, or, with
// `AnyState`, in whatever state it is; a reply naming no such transaction is
// dropped.
using ReplyBody = void (*)(GcReq* r, GcRec& m);

// Turns a body into a plain handler function. The serial is read first, so the body starts at the
// record's second field. A dropped reply still returns 1, as a handled one does.
template <ReplyBody Body, bool AnyState, uint32_t... Kinds>
int ReplyTo(const void* rec, void*) {
    GcRec m(rec);
    if (GcReq* r = Waiting(m.U32(), {Kinds...}, AnyState)) Body(r, m);
    return 1;
}

// Passes the text on without answering, so the transaction keeps waiting for the reply that ends
// it. The 4096-byte copy goes on the heap and is lent to onString for the length of the call.
int OnString4(const void* rec, void*) {
    GcRec m(rec);
    GcTransaction* t = GcFindTransaction(m.U32());
    if (!t || t->state != GC_TRANS_STATE_REPLY) return 1;
    auto* text = static_cast<char16_t*>(MEM_ALLOC(2048 * 2));
    m.Text(text, 2048);
    t->ops->onString(t, text);
    MemFree(text);
    return 1;
}

// This reply ends its transaction: the address is stored first, then the result. The address is
// passed on even when the result is a failure.
int OnAddress8(const void* rec, void*) {
    GcRec m(rec);
    GcTransaction* t = GcFindTransaction(m.U32());
    const int32_t territory = int32_t(m.U32());
    const uint8_t* addr = m.Bytes(24);
    const uint32_t result = m.U32();
    if (!t || t->state != GC_TRANS_STATE_REPLY) return 1;
    t->ops->onAddress(t, addr, territory);
    Answer(AsReq(t), result);
    return 1;
}

// The status is stored and announced at once, while the login goes on waiting; its final message
// will carry the same value in accountStatus.
void OnStatus20(GcReq* r, GcRec& m) {
    const uint32_t v = m.U32();
    Payload<GcAccountData>(r)->accountStatus = v;
    GcApiCache()->accountStatus = v;
    GcAppPostU32(GC_APP_ACCOUNT_STATUS, v);
}

void OnPrefs22(GcReq*, GcRec& m) {
    uint32_t n;
    const uint8_t* data = m.Counted(2048, &n);
    GcApiSetStoredPrefs(n, data);
    // Status 0 means that the stored copy matches the server's, which lets GcUploadPrefs skip an
    // upload of identical bytes.
    GcApiCache()->prefsStatus = 0;
}

// The fields are read in record order with the sizes GcSendAccountAddress uses, 28, 28, 32, 32,
// 12, 28 and 28 units. A changed size would shift each field after it.
void OnPostal5(GcReq* r, GcRec& m) {
    auto* p = Payload<GcPostalResult>(r);
    m.Text(p->first, 28);
    m.Text(p->last, 28);
    m.Text(p->line1, 32);
    m.Text(p->line2, 32);
    m.Text(p->postal, 12);
    m.Text(p->city, 28);
    m.Text(p->country, 28);
    Answer(r, 0);
}

void OnDetails14(GcReq* r, GcRec& m) {
    auto* p = Payload<GcContentDetails>(r);
    p->value = m.U32();
    uint32_t n;
    const uint8_t* data = m.Counted(32, &n);
    // The count is in bytes and a pair takes four, two u16 each. The 32-byte room gives at most 8
    // pairs; a count of 10 gives 2, and the two bytes left over are ignored.
    p->pairs = n / 4;
    for (uint32_t i = 0; i < p->pairs; ++i) {
        uint16_t a, b;
        std::memcpy(&a, data + 4 * i, 2);
        std::memcpy(&b, data + 4 * i + 2, 2);
        p->pair[i][0] = a;
        p->pair[i][1] = b;
    }
    Answer(r, 0);
}

// The count is in bytes, so 12 gives three features. The 200-byte room gives at most 50, which is
// the room that `out` must have.
void ReadFeatures(GcRec& m, uint32_t* out, uint32_t* count) {
    uint32_t n;
    const uint8_t* data = m.Counted(200, &n);
    *count = n / 4;
    std::memcpy(out, data, *count * 4);
}

// An access update that belongs to no transaction; its first word is read just to step over it.
// The account type is not part of it, so the cached one is passed back in. If a login is under
// way, CompleteLogin sees the change through the masks serial.
int OnMasks24(const void* rec, void*) {
    GcRec m(rec);
    m.U32();
    uint64_t content, feature;
    std::memcpy(&content, m.Bytes(8), 8);
    std::memcpy(&feature, m.Bytes(8), 8);
    uint32_t features[50], count;
    ReadFeatures(m, features, &count);
    GcAccountSetMasks(content, feature, GcGetAccountType());
    GcAccountSetFeatures(features, count);
    GcAppPost(GC_APP_ACCESS_CHANGED, nullptr, 0);
    return 1;
}

// Each such reply puts one character straight into the account cache and leaves the login waiting,
// so the list is filled before CompleteLogin picks from it.
void OnCharacter7(GcReq*, GcRec& m) {
    const uint8_t* key = m.Bytes(16);
    const uint32_t value = m.U32();
    char16_t name[20];
    m.Text(name, 20);
    uint32_t n;
    const uint8_t* data = m.Counted(64, &n);
    GcCharacterSummary* s = GcAccountAddCharacter(name);
    std::memcpy(s->key, key, 16);
    s->value = value;
    s->dataSize = n;
    // The entry may already have held longer data, so all 64 bytes are cleared before the n new
    // ones are copied.
    std::memset(s->data, 0, 64);
    std::memcpy(s->data, data, n);
}

// Each entry is posted as a message of its own and the waiting request is not touched. The posted
// record's result is 0 and its name stays empty, as the reply carries just the list kind and
// account name.
void OnFriend10(GcReq*, GcRec& m) {
    GcFriendResult f{};
    f.listKind = m.U32();
    m.Text(f.accountName, 20);
    GcAppPost(GC_APP_FRIEND_ENTRY, &f, sizeof f);
}

int OnNames11(const void* rec, void*) {
    GcRec m(rec);
    GcTwoNames n{};
    n.value = m.U32();
    m.Text(n.name1, 20);
    m.Text(n.name2, 20);
    GcAppPost(GC_APP_TWO_NAMES, &n, sizeof n);
    return 1;
}

// Each number takes a full word in the record, however narrow it is, and is cut down here: 0x12345
// becomes 0x2345 in value16 and would become 0x45 in a byte field.
int OnNotice(const void* rec, uint32_t code) {
    GcRec m(rec);
    GcNameNotice n{};
    n.value32 = m.U32();
    n.value16 = m.U32() & 0xFFFF;
    n.byte1 = m.U32() & 0xFF;
    n.byte2 = m.U32() & 0xFF;
    m.Text(n.name, 20);
    GcAppPost(code, &n, sizeof n);
    return 1;
}
int OnNotice32(const void* rec, void*) { return OnNotice(rec, GC_APP_NOTICE_A); }
int OnNotice33(const void* rec, void*) { return OnNotice(rec, GC_APP_NOTICE_B); }

// Reads (index, count) pairs, at most 11 of them. An index of 11 or more has no slot but still
// adds to the total: the pairs (2, 5) and (12, 3) give count[2] = 5 and total = 8.
void OnDistricts26(GcReq* r, GcRec& m) {
    auto* p = Payload<GcDistrictCounts>(r);
    uint32_t n = m.U32();
    if (n > 11) n = 11;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t index = m.U32() & 0xFF;
        const uint32_t count = m.U32() & 0xFF;
        if (index < 11) p->count[index] = count;
        p->total += count;
    }
    Answer(r, 0);
}

// Replaces the map word, second value and address that the request had filled in or left empty.
// The third value, region and fifth value stay as EnterMap set them.
void OnMapEntry9(GcReq* r, GcRec& m) {
    auto* p = Payload<GcEnterMapResult>(r);
    p->mapWord = m.U32();
    p->value2 = m.U32();
    std::memcpy(p->serverAddr, m.Bytes(24), 24);
    p->value = m.U32();
    Answer(r, 0);
}

int OnNamedText12(const void* rec, void*) {
    GcRec m(rec);
    const uint32_t value = m.U32();
    char16_t name[20];
    m.Text(name, 20);
    auto* text = static_cast<char16_t*>(MEM_ALLOC(512));
    m.Text(text, 256);
    // Room for a 46-byte head, 257 text units and two more bytes. The message is posted with the
    // size the builder returns, not with the whole buffer.
    uint8_t out[46 + 2 * 257 + 2];
    const uint32_t size = GcAppBuildNamedText(value, name, text, out);
    MemFree(text);
    GcAppPost(GC_APP_NAMED_TEXT, out, size);
    return 1;
}

// With a null m the message is posted with two empty texts, which is how OnStoredEnd19 reports a
// bare number.
void PostTwoTexts(uint32_t v1, uint32_t v2, GcRec* m) {
    char16_t text1[256] = {}, text2[256] = {};
    if (m) {
        m->Text(text1, 256);
        m->Text(text2, 256);
    }
    GcAppPostTwoTexts(v1, v2, text1, text2);
}

int OnTwoTexts13(const void* rec, void*) {
    GcRec m(rec);
    const uint32_t v1 = m.U32();
    const uint32_t v2 = m.U32();
    PostTwoTexts(v1, v2, &m);
    return 1;
}

// Messages 16 and 18 share this layout, so a change to the order of reads affects both. The time
// comes as one day-and-minute word and is converted here.
void StoredMessage(const void* rec, GcStoredMessage* s) {
    GcRec m(rec);
    std::memset(s, 0, sizeof *s);
    s->value = m.U32();
    s->time = OsDayMinuteToFileTime(m.U32());
    std::memcpy(s->key, m.Bytes(16), 16);
    m.Text(s->name1, 20);
    m.Text(s->name2, 20);
    m.Text(s->text, 256);
}

int OnStored16(const void* rec, void*) {
    GcStoredMessage s;
    StoredMessage(rec, &s);
    GcApiAddStoredMessage(s);
    return 1;
}

int OnStored18(const void* rec, void*) {
    GcStoredMessage s;
    StoredMessage(rec, &s);
    // Message 16 adds its entry silently. This one announces it, by key alone, and just when
    // GcApiAddStoredMessage returns nonzero.
    if (GcApiAddStoredMessage(s)) GcAppPost(GC_APP_STORED_NEW, s.key, 16);
    return 1;
}

int OnStoredEnd19(const void* rec, void*) {
    GcRec m(rec);
    const uint32_t v = m.U32();
    // A nonzero word is passed on as a number with empty texts. With zero, the count is posted
    // unless no message is stored.
    if (v) PostTwoTexts(v, 0, nullptr);
    else if (GcApiStoredMessageCount()) GcAppPostU32(GC_APP_STORED_COUNT, GcApiStoredMessageCount());
    return 1;
}

void OnLoginEnd27(GcReq* r, GcRec& m) {
    auto* p = Payload<GcAccountData>(r);
    p->end1 = m.U32();
    p->end2 = m.U32();
    // The result is the record's last word, so end1 and end2 have to be read before it. Answering
    // here is what lets the login complete.
    Answer(r, m.U32());
}

// Fills the word after the result and leaves the request waiting. For the purchase and text kinds,
// whose payload is 8 bytes, that is all there is besides the result.
void OnStoreValue28(GcReq* r, GcRec& m) {
    const uint32_t v = m.U32();
    std::memcpy(r->payload + 4, &v, 4);
}

void OnStoreEnd29(GcReq* r, GcRec& m) {
    auto* p = Payload<GcStoreList>(r);
    p->value1 = m.U32();
    p->value2 = m.U32();
    Answer(r, 0);
}

void OnStoreRow35(GcReq* r, GcRec& m) {
    const uint32_t id = m.U32();
    const uint8_t* v1 = m.Bytes(16);
    const uint8_t* v2 = m.Bytes(16);
    const uint8_t* v3 = m.Bytes(16);
    char16_t text[16];
    m.Text(text, 16);
    if (!GcStoreListAddRow(Payload<GcStoreList>(r), id, v1, v2, v3, text)) {
        LogMsg(LOG_LEVEL_ERROR, u"Login server store list refused: more than 128 rows");
        r->base.result = GC_RESULT_TOO_MANY_ROWS;
    }
}

void OnPayment30(GcReq* r, GcRec& m) {
    // A basket's payload is a GcBasketResult seen here through GcStorePayment, so the fields
    // written below must lie at the same offsets in both; value2 is skipped for it.
    auto* p = reinterpret_cast<GcStorePayment*>(r->payload);
    uint32_t v[8];
    for (uint32_t& x : v) x = m.U32();
    p->value1 = v[0];
    if (r->kind != GC_KIND_STORE_BASKET) p->value2 = v[1];
    p->value3 = v[2];
    p->value4 = v[3];
    p->value5 = v[4];
    float f;
    // The sixth word holds the bits of a float and its sign is turned: 0x40200000 is 2.5 and is
    // stored as -2.5.
    std::memcpy(&f, &v[5], 4);
    p->value6 = -f;
    p->value7 = v[6];
    p->value8 = v[7];
}

void OnPhone36(GcReq* r, GcRec& m) {
    auto* p = Payload<GcPhoneConfirm>(r);
    p->value1 = m.U32();
    p->value2 = m.U32();
    m.Text(p->text4, 4);
    m.Text(p->text20, 20);
    m.Text(p->text16, 16);
}

void OnOffer38(GcReq* r, GcRec& m) {
    const uint32_t v = m.U32();
    std::memcpy(r->payload + 4, &v, 4);
}

void OnData34(GcReq* r, GcRec& m) {
    auto* p = Payload<GcAccountData>(r);
    // The flag tells twelve zero bytes that were received from data that never came.
    p->has34 = 1;
    std::memcpy(p->data34, m.Bytes(12), 12);
}

// Message 2 needs no action, but it must have a handler, since GcReqHandlerFor asserts on a code
// without one.
int OnAccepted(const void*, void*) { return 1; }

}  // namespace

// Binds each login message to its reader. Where ReplyTo is used, `true` (messages 9 and 26)
// accepts the reply in whatever state the request is, and the listed kinds are the requests that
// may receive it. Messages 4 and 8 check the state themselves; the remaining ones apply to no
// request.
MsgHandler GcReqHandlerFor(uint32_t code) {
    switch (code) {
    case 2: return OnAccepted;
    case 4: return OnString4;
    case 5: return ReplyTo<OnPostal5, false, GC_KIND_POSTAL_FETCH>;
    case 7: return ReplyTo<OnCharacter7, false, GC_KIND_LOGIN>;
    case 8: return OnAddress8;
    case 9: return ReplyTo<OnMapEntry9, true, GC_KIND_ENTER_MAP>;
    case 10: return ReplyTo<OnFriend10, false>;
    case 11: return OnNames11;
    case 12: return OnNamedText12;
    case 13: return OnTwoTexts13;
    case 14: return ReplyTo<OnDetails14, false, GC_KIND_CONTENT_DETAILS>;
    case 16: return OnStored16;
    case 18: return OnStored18;
    case 19: return OnStoredEnd19;
    case 20: return ReplyTo<OnStatus20, false, GC_KIND_LOGIN>;
    case 22: return ReplyTo<OnPrefs22, false, GC_KIND_LOGIN>;
    case 24: return OnMasks24;
    case 26: return ReplyTo<OnDistricts26, true, GC_KIND_DISTRICTS>;
    case 27: return ReplyTo<OnLoginEnd27, false, GC_KIND_LOGIN>;
    case 28: return ReplyTo<OnStoreValue28, false, GC_KIND_STORE_PURCHASE, GC_KIND_STORE_TEXTS, GC_KIND_STORE_CHECKOUT>;
    case 29: return ReplyTo<OnStoreEnd29, false, GC_KIND_STORE_LIST>;
    case 30: return ReplyTo<OnPayment30, false, GC_KIND_STORE_CHECKOUT, GC_KIND_PHONE_START, GC_KIND_STORE_BASKET>;
    case 32: return OnNotice32;
    case 33: return OnNotice33;
    case 34: return ReplyTo<OnData34, false, GC_KIND_LOGIN>;
    case 35: return ReplyTo<OnStoreRow35, false, GC_KIND_STORE_LIST>;
    case 36: return ReplyTo<OnPhone36, false, GC_KIND_PHONE_CONFIRM>;
    case 38: return ReplyTo<OnOffer38, false, GC_KIND_SELECT_OFFER>;
    default: ASSERT(!"login message without a handler"); return nullptr;
    }
}

void GcReqLoginStatus(uint32_t status) {
    GcCache* c = GcApiCache();
    c->loginStatus = int32_t(status);
    c->helloSeen = 0;
    GcAppPostU32(GC_APP_AUTH_STATUS, status);
}

void GcReqChatFilterDone() {
    GcApiCache()->chatFilterStatus = 0;
    GcAppPost(GC_APP_CHAT_FILTER, nullptr, 0);
}

// Reads the whole account record first, because its layout is the same for the three kinds, then
// keeps what the kind needs: the masks for a new account, the character id for a play, everything
// for a login. It does not answer the request.
void GcReqAccount(const void* record) {
    GcRec m(record);
    GcReq* r = Waiting(m.U32(), {GC_KIND_LOGIN, GC_KIND_CREATE_ACCOUNT, GC_KIND_PLAY_CHAR});
    if (!r) return;
    const int32_t territory = int32_t(m.U32());
    const uint32_t value = m.U32();
    uint64_t content, feature;
    std::memcpy(&content, m.Bytes(8), 8);
    std::memcpy(&feature, m.Bytes(8), 8);
    const uint8_t* accountId = m.Bytes(16);
    const uint8_t* characterId = m.Bytes(16);
    const uint32_t type = m.U32();
    uint32_t features[50], count;
    ReadFeatures(m, features, &count);
    const uint32_t byte = m.U32() & 0xFF;
    const uint32_t renames = m.U32();
    if (r->kind == GC_KIND_CREATE_ACCOUNT) {
        auto* p = Payload<GcCreateAccountResult>(r);
        p->contentMask = content;
        p->featureMask = feature;
    } else if (r->kind == GC_KIND_PLAY_CHAR) {
        std::memcpy(Payload<GcPlayResult>(r)->characterId, characterId, 16);
    } else {
        auto* p = Payload<GcAccountData>(r);
        p->territory = territory;
        p->value17 = value;
        GcApiCache()->value17 = value;
        p->contentMask = content;
        p->featureMask = feature;
        std::memcpy(p->accountId, accountId, 16);
        std::memcpy(p->characterId, characterId, 16);
        p->accountType = type;
        p->byte17 = byte;
        p->paidRenames = renames;
        // Features are held in the request and reach the cache in CompleteLogin, so a login that
        // fails later leaves the cached list alone.
        std::memcpy(r->features, features, count * 4);
        r->featureCount = count;
        r->accountSeen = true;
        // Remembered so that CompleteLogin can tell whether an access update changed the masks
        // between this reply and the login's end.
        r->masksSerial = GcAccountMasksSerial();
    }
}

void GcReqBasketPrices(const void* record) {
    GcRec m(record);
    GcReq* r = Waiting(m.U32(), {GC_KIND_STORE_BASKET});
    if (!r) return;
    auto* p = Payload<GcBasketResult>(r);
    // Two lists of at most 16 u32 each; their counts are of elements.
    uint32_t n = m.U32();
    const uint8_t* first = m.Bytes(64);
    uint32_t n2 = m.U32();
    const uint8_t* second = m.Bytes(64);
    // 16 elements of four bytes are the 64 bytes a list occupies, so both counts are limited
    // before the copies. length comes from the first list alone.
    if (n > 16) n = 16;
    if (n2 > 16) n2 = 16;
    p->length = n;
    std::memcpy(p->first, first, n * 4);
    std::memcpy(p->second, second, n2 * 4);
}

// Queues the login with an id, a token, the character's name and the cached second name, in that
// order. All are copied into the request, so the caller's buffers may go once this returns. The
// email is added to the result when the message is sent.
void GcReqStartLogin(const uint8_t userId[16], const uint8_t token[16], uint32_t noCharacterRequested,
                     const char16_t* character) {
    GcReq* r = New(GC_KIND_LOGIN, 56, GC_APP_LOGIN, sizeof(GcAccountData));
    std::memcpy(r->bytes, userId, 16);
    std::memcpy(r->bytes + 16, token, 16);
    P(r, r->bytes);
    P(r, r->bytes + 16);
    const char16_t* name = T(r, character, 20);
    T(r, GcApiCache()->secondName, 20);
    GcTextCopy(Payload<GcAccountData>(r)->character, 20, name);
    r->args[0] = noCharacterRequested;
    Run(r);
}

// Gives the last two units of the card text: "ABCDEF" gives "EF", and a text of two units or fewer
// comes back whole. If the cut would split a surrogate pair, three units are returned. The local
// copy is wiped afterwards.
void GcReqCardTail(const char16_t* card, char16_t out[32]) {
    char16_t field[33];
    GcTextCopy(field, 33, card);
    uint32_t n = StrLen(field);
    uint32_t at = n > 2 ? n - 2 : 0;
    // Never start on the low half of a pair.
    if (at && field[at] >= 0xDC00 && field[at] < 0xE000) --at;
    GcTextCopy(out, 32, field + at);
    explicit_bzero(field, sizeof field);
}

// Pads a one-digit month: "1/27" becomes "01/27", while "11/27" is copied as it is. The output
// holds seven characters and a terminator, so "1/2027" still fits as "01/2027" and anything longer
// is cut.
void GcReqExpiry(const char16_t* expiry, char16_t out[8]) {
    char16_t in[8];
    GcTextCopy(in, 8, expiry);
    if (in[0] && in[1] == u'/') {
        char16_t padded[9] = {u'0'};
        std::memcpy(padded + 1, in, 7 * 2);
        padded[8] = 0;
        GcTextCopy(out, 8, padded);
    } else {
        GcTextCopy(out, 8, in);
    }
}

// ------------------------------------------------------------ operations
namespace {
// False when the password is over the limit: the request then ends with
// GC_RESULT_PASSWORD_TOO_LONG without being sent.
bool Digest(GcReq* r, const char16_t* email, const char16_t* password, char16_t lowered[64], uint8_t out[20]) {
    // The digest is made over the lowered email, so the case in which an address is typed does not
    // matter. The lowered form stays with the caller, who also sends it or reports it.
    GcTextCopy(lowered, 64, email);
    LowerAz(lowered);
    if (GcPasswordDigest(lowered, password, out)) return true;
    LogMsgA(LOG_LEVEL_ERROR, "GcApi: a password over %u characters is refused, not sent", GC_PASSWORD_MAX);
    r->base.result = GC_RESULT_PASSWORD_TOO_LONG;
    return false;
}
}  // namespace

void GcCreateAccount(const char16_t* email, const char16_t* password) {
    // Every transaction, of whatever type, is cancelled before the new one is made; doing it after
    // the queueing would cancel this one as well.
    GcCancelTransactions(0xFFFFFFFFu);
    GcReq* r = New(GC_KIND_CREATE_ACCOUNT, 3, GC_APP_CREATE_ACCOUNT, sizeof(GcCreateAccountResult));
    Digest(r, email, password, r->email, r->digest);
    P(r, r->email);
    P(r, r->digest);
    GcTextCopy(Payload<GcCreateAccountResult>(r)->email, 64, r->email);
    Run(r);
}

void GcChangeEmail(const char16_t* newEmail, const char16_t* password) {
    GcReq* r = New(GC_KIND_CHANGE_EMAIL, ~0u, GC_APP_CHANGE_EMAIL, sizeof(GcChangeEmailResult));
    // The digest depends on the email, so the same password is digested once with the old address
    // and once with the new. If the first digest is refused the second is not tried, and newEmail
    // is reported empty.
    if (Digest(r, GcApiCache()->email, password, r->email, r->digest))
        Digest(r, newEmail, password, r->email2, r->digest2);
    auto* p = Payload<GcChangeEmailResult>(r);
    GcTextCopy(p->oldEmail, 64, r->email);
    GcTextCopy(p->newEmail, 64, r->email2);
    r->statusAtStart = GcApiCache()->accountStatus;
    Run(r);
}

void GcRequestValidation() { Run(New(GC_KIND_VALIDATE, 23, GC_APP_VALIDATE, 4)); }

void GcSubmitEmail(const char16_t* email) {
    GcReq* r = New(GC_KIND_ACCOUNT_EMAIL, 24, GC_APP_ACCOUNT_EMAIL, sizeof(GcResultEmail));
    GcTextCopy(Payload<GcResultEmail>(r)->email, 64, T(r, email, 64));
    Run(r);
}

void GcChangePassword(const char16_t* oldPassword, const char16_t* newPassword) {
    GcReq* r = New(GC_KIND_CHANGE_PASSWORD, ~0u, GC_APP_CHANGE_PASSWORD, sizeof(GcResultEmail));
    // Both digests are made with the cached email; the second is skipped when the first already
    // gave the request its result.
    if (Digest(r, GcApiCache()->email, oldPassword, r->email, r->digest))
        Digest(r, GcApiCache()->email, newPassword, r->email, r->digest2);
    GcTextCopy(Payload<GcResultEmail>(r)->email, 64, GcApiCache()->email);
    Run(r);
}

void GcSendAccountAddress(const char16_t* first, const char16_t* last, const char16_t* line1,
                          const char16_t* line2, const char16_t* postal, const char16_t* city,
                          const char16_t* country) {
    GcReq* r = New(GC_KIND_POSTAL_STORE, 40, GC_APP_POSTAL_STORE, 4);
    T(r, first, 28);
    T(r, last, 28);
    T(r, line1, 32);
    T(r, line2, 32);
    T(r, postal, 12);
    T(r, city, 28);
    T(r, country, 28);
    Run(r);
}

void GcRequestAccountAddress() { Run(New(GC_KIND_POSTAL_FETCH, 34, GC_APP_POSTAL_FETCH, sizeof(GcPostalResult))); }
void GcRequestContentDetails() {
    Run(New(GC_KIND_CONTENT_DETAILS, 21, GC_APP_CONTENT_DETAILS, sizeof(GcContentDetails)));
}

// Returns 0 when the status is -1, without queueing anything. Returns 1 when the upload was
// queued, or when it is not needed because the last transfer succeeded and the bytes are the same.
// After a failed upload the status is not 0, so even identical bytes are sent again.
int GcUploadPrefs(uint32_t size, const uint8_t* data) {
    GcCache* c = GcApiCache();
    if (c->prefsStatus == -1) return 0;
    Array<uint8_t> stored(256);
    GcGetStoredPrefs(&stored);
    if (c->prefsStatus == 0 && stored.count == size && (!size || std::memcmp(stored.data, data, size) == 0))
        return 1;
    ASSERT(size <= 2048);
    GcReq* r = New(GC_KIND_UPLOAD_PREFS, ~0u, GC_APP_PREFS_UPLOAD, 4);
    // At least one byte is allocated, so an empty upload still has a buffer; blobSize keeps the
    // true size of 0.
    r->blob = static_cast<uint8_t*>(MEM_ALLOC(size ? size : 1));
    if (size) std::memcpy(r->blob, data, size);
    r->blobSize = size;
    // The stored copy is replaced before the server has answered; Complete then records in
    // prefsStatus whether the upload worked.
    GcApiSetStoredPrefs(size, data);
    Run(r);
    return 1;
}

void GcDeleteCharacter(const char16_t* name) {
    GcReq* r = New(GC_KIND_DELETE_CHAR, 7, GC_APP_DELETE_CHARACTER, sizeof(GcNameResult));
    // The name must stay the first argument added, since Send reads it back from words[2] to
    // compare it with the current character.
    GcTextCopy(Payload<GcNameResult>(r)->name, 20, T(r, name, 20));
    Run(r);
}

void GcPlayCharacter(const char16_t* name) {
    GcReq* r = New(GC_KIND_PLAY_CHAR, 10, GC_APP_PLAY_CHARACTER, sizeof(GcPlayResult));
    GcTextCopy(Payload<GcPlayResult>(r)->name, 20, T(r, name, 20));
    Run(r);
}

namespace {
// Serves the ordinary and the paid rename, which differ in message code and posted message but
// complete alike. The old name has to be added before the new one, as that is their order in the
// message.
void Rename(uint32_t code, uint32_t post, const char16_t* oldName, const char16_t* newName) {
    GcReq* r = New(GC_KIND_RENAME, code, post, sizeof(GcRenameResult));
    auto* p = Payload<GcRenameResult>(r);
    GcTextCopy(p->oldName, 20, T(r, oldName, 20));
    GcTextCopy(p->newName, 20, T(r, newName, 20));
    Run(r);
}
}  // namespace

void GcRenameCharacter(const char16_t* o, const char16_t* n) { Rename(42, GC_APP_RENAME, o, n); }
void GcPaidRenameCharacter(const char16_t* o, const char16_t* n) { Rename(55, GC_APP_PAID_RENAME, o, n); }

void GcCreateCharacter(const char16_t* name, const uint8_t key[16], uint32_t size, const uint8_t* data) {
    ASSERT(size <= 64);
    GcReq* r = New(GC_KIND_CREATE_CHAR, 9, GC_APP_CREATE_CHARACTER, sizeof(GcCreateCharacterResult));
    auto* p = Payload<GcCreateCharacterResult>(r);
    GcTextCopy(p->name, 20, T(r, name, 20));
    p->dataSize = size;
    if (size) std::memcpy(p->data, data, size);
    // The key is not an argument of the message; it waits here until Complete stores it with the
    // new character.
    std::memcpy(r->bytes, key, 16);
    W(r, size);
    // The word points at the payload's own copy of the data, which lives as long as the request,
    // and not at the caller's buffer.
    P(r, p->data);
    Run(r);
}

void GcQuerySelectOffer() { Run(New(GC_KIND_SELECT_OFFER, 53, GC_APP_OFFER, 8)); }

void GcQueryDistrictCounts(uint32_t first, uint32_t second, uint32_t third) {
    GcReq* r = New(GC_KIND_DISTRICTS, 11, GC_APP_DISTRICTS, sizeof(GcDistrictCounts));
    // The message takes the second and third values in swapped order, while the result keeps the
    // caller's: a call with 1, 2, 3 sends 1, 3, 2 and reports 1, 2, 3.
    W(r, first);
    W(r, third);
    W(r, second);
    auto* p = Payload<GcDistrictCounts>(r);
    p->request[0] = first;
    p->request[1] = second;
    p->request[2] = third;
    Run(r);
}

namespace {
// Keeps the arguments twice: in args for Send and in the payload for the application, which gets
// them back even if the entry fails. A negative region survives the trip through the unsigned args
// because Send casts it back. A null instanceKey leaves the sixteen bytes zero.
void EnterMap(uint32_t mapWord, uint32_t second, uint32_t third, int32_t region, const uint8_t instanceKey[16],
              uint32_t further) {
    GcReq* r = New(GC_KIND_ENTER_MAP, ~0u, GC_APP_ENTER_MAP, sizeof(GcEnterMapResult));
    r->args[0] = mapWord;
    r->args[1] = second;
    r->args[2] = third;
    r->args[3] = uint32_t(region);
    r->args[4] = further;
    if (instanceKey) std::memcpy(r->bytes, instanceKey, 16);
    auto* p = Payload<GcEnterMapResult>(r);
    p->mapWord = mapWord;
    p->value2 = second;
    p->value3 = third;
    p->region = region;
    p->value5 = further;
    std::memcpy(p->characterId, GcApiCache()->characterId, 16);
    std::memcpy(p->instanceKey, r->bytes, 16);
    Run(r);
}
}  // namespace

void GcRequestMapEntry() {
    // Cancelling must come before EnterMap, whose new request carries the same type bit and would
    // be cancelled too.
    GcCancelTransactions(GC_TYPE_MAP_ENTRY);
    EnterMap(11, 0, 0, GcGetDistrictRegion(), nullptr, 0);
}

void GcRequestMapTransfer(uint32_t mapWord, uint32_t second, uint32_t third, int32_t region,
                          const char16_t* character, const uint8_t characterId[16],
                          const uint8_t instanceKey[16], uint32_t further) {
    // A region of -3 stands for the current district region.
    if (region == -3) region = GcGetDistrictRegion();
    GcCancelTransactions(GC_TYPE_MAP_ENTRY);
    // The character and its id go into the cache first, because EnterMap copies the id from there
    // into the result.
    GcAccountSetCurrentCharacter(character);
    std::memcpy(GcApiCache()->characterId, characterId, 16);
    EnterMap(mapWord, second, third, region, instanceKey, further);
}

// Replaces whatever map entry or game connection is in progress, then queues the connect. The
// values in args end up in the block that Start builds: the first three after the build id, the
// last two at its end.
void GcConnectGameServer(uint32_t mapWord, uint32_t second, const uint8_t addr[24], uint32_t fourth,
                         uint32_t fifth, uint32_t sixth) {
    GcCancelTransactions(GC_TYPE_MAP_ENTRY | GC_TYPE_GAME_STOP);
    GcReq* r = New(GC_KIND_GAME_CONNECT, ~0u, GC_APP_GAME_CONNECT, sizeof(GcGameConnectResult));
    r->args[0] = mapWord;
    r->args[1] = second;
    r->args[2] = fourth;
    r->args[3] = fifth;
    r->args[4] = sixth;
    std::memcpy(r->addr, addr, 24);
    auto* p = Payload<GcGameConnectResult>(r);
    p->mapWord = mapWord;
    p->value2 = second;
    std::memcpy(p->serverAddr, addr, 24);
    p->value4 = fourth;
    p->value5 = fifth;
    p->value6 = sixth;
    Run(r);
}

void GcAddFriend(const char16_t* name, uint32_t listKind) {
    GcReq* r = New(GC_KIND_FRIEND, 12, GC_APP_FRIEND_ENTRY, sizeof(GcFriendResult));
    W(r, listKind);
    const char16_t* n = T(r, name, 20);
    auto* p = Payload<GcFriendResult>(r);
    p->listKind = listKind;
    GcTextCopy(p->name, 20, n);
    // The account name starts as the name given; OnString replaces it when the server sends one
    // that is not empty.
    GcTextCopy(p->accountName, 20, n);
    Run(r);
}

void GcAddFriendAccount(const char16_t* name, const char16_t* accountName, uint32_t listKind) {
    GcReq* r = New(GC_KIND_FRIEND, 26, GC_APP_FRIEND_ENTRY, sizeof(GcFriendResult));
    W(r, listKind);
    auto* p = Payload<GcFriendResult>(r);
    p->listKind = listKind;
    GcTextCopy(p->name, 20, T(r, name, 20));
    GcTextCopy(p->accountName, 20, T(r, accountName, 20));
    Run(r);
}

void GcStoreRequest(uint32_t value) {
    GcReq* r = New(GC_KIND_STORE_VALUE, 29, GC_APP_STORE_RESULT, 4);
    W(r, value);
    Run(r);
}

void GcStoreListItems() { Run(New(GC_KIND_STORE_LIST, 39, GC_APP_STORE_LIST, sizeof(GcStoreList))); }
// Differs from GcStoreListItems in the message code alone; replies and posted message are the
// same.
void GcStoreListItemsAlt() { Run(New(GC_KIND_STORE_LIST, 48, GC_APP_STORE_LIST, sizeof(GcStoreList))); }

void GcStoreSubmitText(const char16_t* text64, const char16_t* text16) {
    GcReq* r = New(GC_KIND_STORE_TEXTS, 36, GC_APP_STORE_RESULT, 8);
    T(r, text64, 64);
    T(r, text16, 16);
    Run(r);
}

void GcStorePurchase(const uint32_t values[5], const char16_t* const texts[16]) {
    // The room of each text in units, in message order. With the code, serial and five values the
    // message comes to 23 words of the 40 available.
    static const uint16_t kUnits[16] = {64, 16, 256, 32, 28, 28, 32, 32, 28, 4, 32, 4, 28, 12, 20, 64};
    GcReq* r = New(GC_KIND_STORE_PURCHASE, 31, GC_APP_STORE_RESULT, 8);
    for (int i = 0; i < 5; ++i) W(r, values[i]);
    for (int i = 0; i < 16; ++i) T(r, texts[i], kUnits[i]);
    Run(r);
}

// The first two texts travel in the encrypted block alone, apart from the tail of the first; the
// other twelve follow as plain fields. With both lists the message has 25 words.
void GcStoreCheckout(uint32_t count, const uint32_t* first, const uint32_t* second, const uint32_t values[5],
                     const char16_t* const texts[14]) {
    static const uint8_t kUnits[12] = {64, 64, 28, 4, 4, 12, 8, 32, 28, 64, 64, 10};
    // 128 entries of four bytes are 512 bytes, exactly the half of the list area that each list
    // gets.
    ASSERT(count <= 128);
    GcReq* r = New(GC_KIND_STORE_CHECKOUT, 54, GC_APP_STORE_CHECKOUT, sizeof(GcStorePayment));
    for (int i = 0; i < 5; ++i) W(r, values[i]);
    // The card field holds 32 characters and the other one 6, terminators aside.
    char16_t card[33], six[7];
    GcTextCopy(card, 33, texts[0]);
    GcTextCopy(six, 7, texts[1]);
    uint8_t* block = r->bytes + 1024;
    HvnEncryptLogin(kHvnBlockSize, block, card, six);
    P(r, block);
    char16_t tail[32];
    GcReqCardTail(card, tail);
    T(r, tail, 32);
    // The plain copies are wiped as soon as the block and tail are made; the request's own buffers
    // are wiped in Destroy.
    explicit_bzero(card, sizeof card);
    explicit_bzero(six, sizeof six);
    for (int i = 0; i < 12; ++i) {
        // Room 8 occurs once in the table, at index 6, and so marks texts[8] as the expiry field,
        // which is padded before it is added.
        if (kUnits[i] == 8) {
            char16_t expiry[8];
            GcReqExpiry(texts[2 + i], expiry);
            T(r, expiry, 8);
        } else {
            T(r, texts[2 + i], kUnits[i]);
        }
    }
    if (count) {
        std::memcpy(r->bytes, first, count * 4);
        std::memcpy(r->bytes + 512, second, count * 4);
    }
    // The count is sent before each list, so the same number appears twice in the message.
    W(r, count);
    P(r, r->bytes);
    W(r, count);
    P(r, r->bytes + 512);
    Run(r);
}

void GcStorePhoneStart(uint32_t v1, uint32_t v2, uint32_t v3, const char16_t* text18) {
    GcReq* r = New(GC_KIND_PHONE_START, 51, GC_APP_PHONE_START, sizeof(GcStorePayment));
    W(r, v1);
    W(r, v2);
    W(r, v3);
    T(r, text18, 18);
    Run(r);
}

void GcStorePhoneConfirm(uint32_t v1, uint32_t v2) {
    GcReq* r = New(GC_KIND_PHONE_CONFIRM, 52, GC_APP_PHONE_CONFIRM, sizeof(GcPhoneConfirm));
    W(r, v1);
    W(r, v2);
    Run(r);
}

void GcStoreBasket(uint32_t count, const uint32_t* first, const uint32_t* second) {
    // The lists are laid out as in the checkout, at offsets 0 and 512, hence the same limit of
    // 128.
    ASSERT(count <= 128);
    GcReq* r = New(GC_KIND_STORE_BASKET, 43, GC_APP_STORE_BASKET, sizeof(GcBasketResult));
    if (count) {
        std::memcpy(r->bytes, first, count * 4);
        std::memcpy(r->bytes + 512, second, count * 4);
    }
    W(r, count);
    P(r, r->bytes);
    W(r, count);
    P(r, r->bytes + 512);
    Run(r);
}

void GcStoreClose() { Run(New(GC_KIND_STORE_CLOSE, 45, GC_APP_STORE_CLOSE, 4)); }

void GcSendLoginCode(const char16_t* code) {
    GcReq* r = New(GC_KIND_LOGIN_CODE, 50, GC_APP_LOGIN_CODE, 4);
    // Ten units with the terminator, so a code of more than nine characters is cut.
    T(r, code, 10);
    Run(r);
}

// Queues one request of each kind in the table as if it had been sent and were waiting for its
// reply, without pumping. Serials run from 1 in table order, so account creation is 1 and login 2,
// and the return value is the highest serial, 20.
uint32_t GcReqQueueEveryKindForTest() {
    struct Kind { uint32_t kind, post, size; } kinds[] = {
        {GC_KIND_CREATE_ACCOUNT, GC_APP_CREATE_ACCOUNT, sizeof(GcCreateAccountResult)},
        {GC_KIND_LOGIN, GC_APP_LOGIN, sizeof(GcAccountData)},
        {GC_KIND_CHANGE_EMAIL, GC_APP_CHANGE_EMAIL, sizeof(GcChangeEmailResult)},
        {GC_KIND_POSTAL_FETCH, GC_APP_POSTAL_FETCH, sizeof(GcPostalResult)},
        {GC_KIND_CONTENT_DETAILS, GC_APP_CONTENT_DETAILS, sizeof(GcContentDetails)},
        {GC_KIND_DELETE_CHAR, GC_APP_DELETE_CHARACTER, sizeof(GcNameResult)},
        {GC_KIND_DISTRICTS, GC_APP_DISTRICTS, sizeof(GcDistrictCounts)},
        {GC_KIND_ENTER_MAP, GC_APP_ENTER_MAP, sizeof(GcEnterMapResult)},
        {GC_KIND_PLAY_CHAR, GC_APP_PLAY_CHARACTER, sizeof(GcPlayResult)},
        {GC_KIND_CREATE_CHAR, GC_APP_CREATE_CHARACTER, sizeof(GcCreateCharacterResult)},
        {GC_KIND_RENAME, GC_APP_RENAME, sizeof(GcRenameResult)},
        {GC_KIND_FRIEND, GC_APP_FRIEND_ENTRY, sizeof(GcFriendResult)},
        {GC_KIND_STORE_LIST, GC_APP_STORE_LIST, sizeof(GcStoreList)},
        {GC_KIND_STORE_PURCHASE, GC_APP_STORE_RESULT, 8},
        {GC_KIND_STORE_TEXTS, GC_APP_STORE_RESULT, 8},
        {GC_KIND_STORE_CHECKOUT, GC_APP_STORE_CHECKOUT, sizeof(GcStorePayment)},
        {GC_KIND_PHONE_START, GC_APP_PHONE_START, sizeof(GcStorePayment)},
        {GC_KIND_PHONE_CONFIRM, GC_APP_PHONE_CONFIRM, sizeof(GcPhoneConfirm)},
        {GC_KIND_STORE_BASKET, GC_APP_STORE_BASKET, sizeof(GcBasketResult)},
        {GC_KIND_SELECT_OFFER, GC_APP_OFFER, 8},
    };
    uint32_t n = 0;
    for (const Kind& k : kinds) {
        GcReq* r = New(k.kind, ~0u, k.post, k.size);
        r->base.serial = ++n;
        r->base.state = GC_TRANS_STATE_REPLY;
        GcTransEnqueue(&r->base);
    }
    return n;
}
