// The login server's message catalogue. Field words:
//   U32, U16, U8    the low 4, 2 or 1 bytes of a value (type 4)
//   B(n)            n bytes (type 5);  B9(n): n bytes (type 9)
//   T(n)            a text of at most n UTF-16 characters (type 7)
//   CB(n)           a count and up to n bytes (types 11 and 6)
//   CL(n)           a count and up to n 32-bit values (type 11 with shift 2, 6)
//   G(n)            the following fields repeat up to n times (type 12)
#include "Client/Net/GcMsg.h"
#include "Net/Msg/MsgChannel.h"
#include "Base/rtl/Assert.h"

namespace {

constexpr uint32_t U32 = MsgField(MSG_FIELD_SMALL, 4);
constexpr uint32_t U16 = MsgField(MSG_FIELD_SMALL, 2);
constexpr uint32_t U8 = MsgField(MSG_FIELD_SMALL, 1);
// The variable part that follows a MSG_FIELD_COUNT field; CB and CL place it there, and it has no
// size of its own.
constexpr uint32_t VAR = MsgField(MSG_FIELD_VAR, 0);
constexpr uint32_t B(uint32_t n) { return MsgField(MSG_FIELD_FIXED, n); }
constexpr uint32_t B9(uint32_t n) { return MsgField(MSG_FIELD_FIXEDB, n); }
// The last argument is a shift, as in CL: 1 for two-byte characters, so n counts characters and
// not bytes.
constexpr uint32_t T(uint32_t n) { return MsgField(MSG_FIELD_STRING, n, 1); }
constexpr uint32_t G(uint32_t n) { return MsgField(MSG_FIELD_GROUP, n); }
// CB and CL are macros because each yields two descriptor words, which a constexpr function
// returning one value could not put into an initialiser list.
#define CB(n) MsgField(MSG_FIELD_COUNT, n), VAR
#define CL(n) MsgField(MSG_FIELD_COUNT, n, 2), VAR

#define U32x3 U32, U32, U32
#define U32x4 U32, U32, U32, U32
#define U32x5 U32x4, U32
#define U32x6 U32x4, U32, U32
// Twenty bytes, the length of the SHA-1 results that GcPasswordDigest and GcLoginProof produce.
#define DIGEST B9(20)
// Shared by kS40 and kR5, so a change here alters the message in both directions.
#define POSTAL T(28), T(28), T(32), T(32), T(12), T(28), T(28)
// The common body of kR16 and kR18, which differ only in their code.
#define STORED U32, U32, B(16), T(20), T(20), T(256)

// ------------------------------------------------ channel 3, client to server
const uint32_t kS0[] = {0, U32};
const uint32_t kS1[] = {1, T(32), T(32)};
const uint32_t kS2[] = {2, U32, B(16)};
// Four words for three fields: the code 15, the count, the variable part and the 16 bytes.
const uint32_t kS15[] = {15, CB(92), B(16)};
const uint32_t kS3[] = {3, U32, T(64), DIGEST};
const uint32_t kS4[] = {4, U32, U32, DIGEST, T(64), T(20), T(20)};
const uint32_t kS18[] = {18, U32, U32, DIGEST, T(64), T(104), T(20), T(20)};
const uint32_t kS56[] = {56, U32, B(16), B(16), T(20), T(20)};
const uint32_t kS5[] = {5, U32, U32, DIGEST, DIGEST, T(64)};
const uint32_t kS23[] = {23, U32};
const uint32_t kS24[] = {24, U32, T(64)};
const uint32_t kS25[] = {25, U32, U32, DIGEST, DIGEST};
const uint32_t kS33[] = {33, U32, U32};
const uint32_t kS32[] = {32, U32, CB(512)};
const uint32_t kS6[] = {6, U32, U32};
const uint32_t kS38[] = {38, U8};
const uint32_t kS40[] = {40, U32, POSTAL};
const uint32_t kS34[] = {34, U32};
const uint32_t kS21[] = {21, U32};
const uint32_t kS7[] = {7, U32, T(20)};
const uint32_t kS8[] = {8, U32, T(20)};
const uint32_t kS9[] = {9, U32, T(20), CB(64)};
const uint32_t kS10[] = {10, U32, T(20)};
const uint32_t kS42[] = {42, U32, T(20), T(20)};
const uint32_t kS55[] = {55, U32, T(20), T(20)};
const uint32_t kS49[] = {49, U32};
const uint32_t kS11[] = {11, U32x4};
const uint32_t kS37[] = {37, U32x5, B(16)};
const uint32_t kS41[] = {41, U32x6};
const uint32_t kS12[] = {12, U32, U32, T(20)};
const uint32_t kS26[] = {26, U32, U32, T(20), T(20)};
const uint32_t kS27[] = {27, U32, T(20), T(20)};
const uint32_t kS46[] = {46};
const uint32_t kS13[] = {13, U32};
const uint32_t kS14[] = {14, U32};
const uint32_t kS17[] = {17, T(256)};
const uint32_t kS22[] = {22, U32};
const uint32_t kS35[] = {35, U32};
const uint32_t kS16[] = {16, U32};
const uint32_t kS20[] = {20, U32, U32, T(64), T(64), T(256)};
const uint32_t kS29[] = {29, U32, U32};
const uint32_t kS31[] = {31, U32x6, T(64), T(16), T(256), T(32), T(28), T(28), T(32), T(32),
                         T(28), T(4), T(32), T(4), T(28), T(12), T(20), T(64)};
const uint32_t kS36[] = {36, U32, T(64), T(16)};
const uint32_t kS39[] = {39, U32};
const uint32_t kS48[] = {48, U32};
const uint32_t kS52[] = {52, U32x3};
const uint32_t kS44[] = {44, U32x6, T(32), T(64), T(64), T(28), T(4), T(4), T(12), T(8), T(32), T(28),
                         T(64), T(64), T(10), T(6), CL(128), CL(128)};
const uint32_t kS43[] = {43, U32, CL(128), CL(128)};
const uint32_t kS51[] = {51, U32x4, T(18)};
// The fields of kS44 with 256 fixed bytes put in after the six values and without the T(6). A
// change to one of the two does not reach the other.
const uint32_t kS54[] = {54, U32x6, B(256), T(32), T(64), T(64), T(28), T(4), T(4), T(12), T(8), T(32),
                         T(28), T(64), T(64), T(10), CL(128), CL(128)};
const uint32_t kS45[] = {45, U32};
const uint32_t kS53[] = {53, U32};
const uint32_t kS50[] = {50, U32, T(10)};

// ------------------------------------------------ channel 3, server to client
const uint32_t kR0[] = {0, U32};
const uint32_t kR1[] = {1, U32x4};
const uint32_t kR3[] = {3, U32, U32};
const uint32_t kR4[] = {4, U32, T(2048)};
// The last two fields come after the variable part, so where they start in a received message
// depends on the count before them.
const uint32_t kR17[] = {17, U32, U32, U32, B(8), B(8), B(16), B(16), U32, CB(200), U8, U32};
const uint32_t kR20[] = {20, U32, U32};
const uint32_t kR22[] = {22, U32, CB(2048)};
const uint32_t kR5[] = {5, U32, POSTAL};
const uint32_t kR14[] = {14, U32, U32, CB(32)};
const uint32_t kR24[] = {24, U32, B(8), B(8), CB(200)};
const uint32_t kR7[] = {7, U32, B(16), U32, T(20), CB(64)};
const uint32_t kR10[] = {10, U32, U32, T(20)};
const uint32_t kR11[] = {11, U32, T(20), T(20)};
const uint32_t kR32[] = {32, U32, U16, U8, U8, T(20)};
const uint32_t kR33[] = {33, U32, U16, U8, U8, T(20)};
// The group covers the fields after it, here a pair of single bytes up to 11 times. A field
// appended at the end would become part of the repeated group.
const uint32_t kR26[] = {26, U32, G(11), U8, U8};
const uint32_t kR9[] = {9, U32, U32, U32, B(24), U32};
const uint32_t kR12[] = {12, U32, T(20), T(256)};
const uint32_t kR13[] = {13, U32, U32, T(256), T(256)};
const uint32_t kR16[] = {16, STORED};
const uint32_t kR19[] = {19, U32};
const uint32_t kR18[] = {18, STORED};
const uint32_t kR8[] = {8, U32, U32, B(24), U32};
const uint32_t kR27[] = {27, U32x4};
const uint32_t kR23[] = {23, CB(4096)};
const uint32_t kR2[] = {2, U32, U32};
const uint32_t kR28[] = {28, U32, U32};
const uint32_t kR29[] = {29, U32x3};
const uint32_t kR35[] = {35, U32, U32, B(16), B(16), B(16), T(16)};
const uint32_t kR30[] = {30, U32x6, U32x3};
const uint32_t kR36[] = {36, U32x3, T(4), T(20), T(16)};
const uint32_t kR31[] = {31, U32, CL(16), CL(16)};
const uint32_t kR38[] = {38, U32, U32};
const uint32_t kR34[] = {34, U32, B(12)};

// ------------------------------------------------ channel 0
const uint32_t kGS9[] = {9};
// Code 11 appears in both directions with different meanings: sent, it carries the frame answer;
// received, it is the error that ends the connection. The send and receive tables are therefore
// kept apart.
const uint32_t kGS11[] = {11, U32};
const uint32_t kGR11[] = {11, U32};
// Read by OnResult as serial, then status. The handlers in GcGame.cpp take fields in descriptor
// order, so the two must be changed together.
const uint32_t kGR10[] = {10, U32, U32};
// The text limits match the two 256-unit buffers in OnTexts.
const uint32_t kGR14[] = {14, U32, U32, T(256), T(256)};
// A bare query, which OnFrameQuery answers with message 11.
const uint32_t kGR12[] = {12};
const uint32_t kGR13[] = {13, U32};

// The word count includes the code and both words of a CB or CL. It takes sizeof of the array, so
// d must be an array and not a pointer.
#define E(d) {d, uint32_t(sizeof(d) / sizeof(d[0]))}

// The entries are not sorted by code, so nothing may index this table with one; GcMsgFind searches
// it.
const MsgSendEntry kLoginSend[] = {
    E(kS0),  E(kS1),  E(kS2),  E(kS15), E(kS3),  E(kS4),  E(kS18), E(kS56), E(kS5),  E(kS23), E(kS24),
    E(kS25), E(kS33), E(kS32), E(kS6),  E(kS38), E(kS40), E(kS34), E(kS21), E(kS7),  E(kS8),  E(kS9),
    E(kS10), E(kS42), E(kS55), E(kS49), E(kS11), E(kS37), E(kS41), E(kS12), E(kS26), E(kS27), E(kS46),
    E(kS13), E(kS14), E(kS17), E(kS22), E(kS35), E(kS16), E(kS20), E(kS29), E(kS31), E(kS36), E(kS39),
    E(kS48), E(kS52), E(kS44), E(kS43), E(kS51), E(kS54), E(kS45), E(kS53), E(kS50),
};
const MsgSendEntry kLoginRecv[] = {
    E(kR0),  E(kR1),  E(kR3),  E(kR4),  E(kR17), E(kR20), E(kR22), E(kR5),  E(kR14), E(kR24), E(kR7),  E(kR10),
    E(kR11), E(kR32), E(kR33), E(kR26), E(kR9),  E(kR12), E(kR13), E(kR16), E(kR19), E(kR18), E(kR8),  E(kR27),
    E(kR23), E(kR2),  E(kR28), E(kR29), E(kR35), E(kR30), E(kR36), E(kR31), E(kR38), E(kR34),
};
const MsgSendEntry kGameSend[] = {E(kGS9), E(kGS11)};
const MsgSendEntry kGameRecv[] = {E(kGR11), E(kGR10), E(kGR14), E(kGR12), E(kGR13)};

// The counts are public constants that size arrays elsewhere, as in GcGameUnregister, and the
// table getters return them. Adding a message means raising its count too, or the build stops
// here.
static_assert(sizeof(kLoginSend) / sizeof(kLoginSend[0]) == GC_MSG_LOGIN_SEND_COUNT);
static_assert(sizeof(kLoginRecv) / sizeof(kLoginRecv[0]) == GC_MSG_LOGIN_RECV_COUNT);
static_assert(sizeof(kGameSend) / sizeof(kGameSend[0]) == GC_MSG_GAME_SEND_COUNT);
static_assert(sizeof(kGameRecv) / sizeof(kGameRecv[0]) == GC_MSG_GAME_RECV_COUNT);

// Joins each receive descriptor with the handler that handlerFor names for its code, the first
// word of the descriptor, then registers both tables in one call. Side 0 is the client and side 1
// the peer.
void Register(uint32_t channel, uint32_t side, GcMsgTable send, GcMsgTable recv, GcMsgHandlerFor handlerFor) {
    MsgRecvEntry entries[64];
    // The longest table passed as recv is the login send table, 53 entries, when the peer side
    // registers it.
    ASSERT(recv.count <= 64);
    for (uint32_t i = 0; i < recv.count; ++i) {
        const MsgSendEntry& e = recv.entries[i];
        entries[i] = {e.desc, e.words, handlerFor(channel, e.desc[0])};
    }
    MsgChannelRegister(channel, side, send.entries, send.count, entries, recv.count);
}

}  // namespace

GcMsgTable GcMsgLoginSend() { return {kLoginSend, GC_MSG_LOGIN_SEND_COUNT}; }
GcMsgTable GcMsgLoginRecv() { return {kLoginRecv, GC_MSG_LOGIN_RECV_COUNT}; }
GcMsgTable GcMsgGameSend() { return {kGameSend, GC_MSG_GAME_SEND_COUNT}; }
GcMsgTable GcMsgGameRecv() { return {kGameRecv, GC_MSG_GAME_RECV_COUNT}; }

// One handlerFor serves both channels and must look at the channel as well as the code: 10 to 14,
// for example, are receive codes on both.
void GcMsgRegister(GcMsgHandlerFor handlerFor) {
    Register(GC_CHANNEL_LOGIN, 0, GcMsgLoginSend(), GcMsgLoginRecv(), handlerFor);
    Register(GC_CHANNEL_GAME, 0, GcMsgGameSend(), GcMsgGameRecv(), handlerFor);
}

void GcMsgUnregister() {
    MsgChannelUnregister(GC_CHANNEL_LOGIN, 0);
    MsgChannelUnregister(GC_CHANNEL_GAME, 0);
}

// The same tables with send and receive exchanged, so handlerFor is asked here for the codes the
// client sends: 53 on the login channel and 2 on the game channel.
void GcMsgRegisterPeer(GcMsgHandlerFor handlerFor) {
    Register(GC_CHANNEL_LOGIN, 1, GcMsgLoginRecv(), GcMsgLoginSend(), handlerFor);
    Register(GC_CHANNEL_GAME, 1, GcMsgGameRecv(), GcMsgGameSend(), handlerFor);
}

void GcMsgUnregisterPeer() {
    MsgChannelUnregister(GC_CHANNEL_LOGIN, 1);
    MsgChannelUnregister(GC_CHANNEL_GAME, 1);
}

// Compares the first word of each descriptor in turn. The pointer returned points into the table's
// own entries, so the caller does not free it.
const MsgSendEntry* GcMsgFind(GcMsgTable table, uint32_t code) {
    for (uint32_t i = 0; i < table.count; ++i)
        if (table.entries[i].desc[0] == code) return &table.entries[i];
    return nullptr;
}

void GcMsgRegisterChannel(uint32_t channel, GcMsgHandlerFor handlerFor) {
    // The branch below treats whatever is not the login channel as the game channel, so other
    // numbers must be stopped here.
    ASSERT(channel == GC_CHANNEL_LOGIN || channel == GC_CHANNEL_GAME);
    if (channel == GC_CHANNEL_LOGIN) Register(GC_CHANNEL_LOGIN, 0, GcMsgLoginSend(), GcMsgLoginRecv(), handlerFor);
    else Register(GC_CHANNEL_GAME, 0, GcMsgGameSend(), GcMsgGameRecv(), handlerFor);
}

void GcMsgUnregisterChannel(uint32_t channel) { MsgChannelUnregister(channel, 0); }
