// Fuzz target of the message decoder over a catalogue that uses every field
// type. The first input byte chooses how the rest is cut into pieces; the
// decoder must resume across every cut. Each decoded record is encoded again;
// the encodings, one after the other, are never longer than the input, and
// they decode and encode once more to exactly the same bytes (a string with
// a zero unit inside is cut at it in the record, so the first encoding may
// be shorter than the input; after that nothing changes).
// Seeds in corpus/: one message of each descriptor, a group of none, limits
// exceeded (string, count, group), an unknown code, two messages in a row,
// and the inputs libFuzzer's merge kept after fuzzing runs (found-*).
#include <cstdint>
#include <cstring>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Net/Msg/MsgChannel.h"
#include "Net/Msg/MsgDesc.h"

namespace {

constexpr uint32_t kChannel = 0xF0;  // bit 7: 4096-byte fields

// The catalogue: the record size a sender uses (N group elements) for each.
const uint32_t kD1[] = {1, MsgField(MSG_FIELD_U32, 0), MsgField(MSG_FIELD_U32B, 0)};
const uint32_t kD2[] = {2, MsgField(MSG_FIELD_BYTES8, 0), MsgField(MSG_FIELD_BYTES12, 0)};
const uint32_t kD3[] = {3, MsgField(MSG_FIELD_SMALL, 1), MsgField(MSG_FIELD_SMALLB, 3), MsgField(MSG_FIELD_SMALL, 4)};
const uint32_t kD4[] = {4, MsgField(MSG_FIELD_FIXED, 5), MsgField(MSG_FIELD_FIXEDB, 1)};
const uint32_t kD5[] = {5, MsgField(MSG_FIELD_COUNT, 6, 1), MsgField(MSG_FIELD_VAR, 0), MsgField(MSG_FIELD_COUNT, 3),
                        MsgField(MSG_FIELD_VARB, 0)};
const uint32_t kD6[] = {6, MsgField(MSG_FIELD_STRING, 8, 1), MsgField(MSG_FIELD_U32, 0)};
const uint32_t kD7[] = {7, MsgField(MSG_FIELD_U32, 0), MsgField(MSG_FIELD_GROUP, 3), MsgField(MSG_FIELD_SMALL, 2),
                        MsgField(MSG_FIELD_STRING, 4, 1), MsgField(MSG_FIELD_COUNT, 2), MsgField(MSG_FIELD_VAR, 0)};
const uint32_t kD8[] = {8};
const uint32_t kD9[] = {9, MsgField(MSG_FIELD_GROUP, 2), MsgField(MSG_FIELD_U32, 0)};

struct Entry {
    const uint32_t* desc;
    uint32_t        words;
    uint32_t        senderSize;
};
const Entry kEntries[] = {
    {kD1, 3, 12},
    {kD2, 3, 24},
    {kD3, 4, 16},
    {kD4, 3, 10},
    {kD5, 5, 4 + 4 + 12 + 4 + 3},
    {kD6, 3, 4 + 16 + 4},
    {kD7, 7, 4 + 4 + 4 + 3 * (4 + 8 + 4 + 2)},
    {kD8, 1, 4},
    {kD9, 3, 4 + 4 + 2 * 4},
};

MsgChannel* g_channel;
std::vector<uint8_t>* g_reencoded;

void Append(void* user, const void* data, uint32_t n) {
    auto* v = static_cast<std::vector<uint8_t>*>(user);
    v->insert(v->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + n);
}

int Handler(const void* record, void*) {
    uint32_t code;
    std::memcpy(&code, record, 4);
    const Entry& e = kEntries[code - 1];
    const MsgOut out{g_reencoded, Append};
    MsgEncodeRecord(MsgChannelSendEntry(g_channel, code), e.senderSize, record, &out);
    return 1;
}

void Setup() {
    if (g_channel) return;
    MsgSendEntry send[9];
    MsgRecvEntry recv[9];
    for (int i = 0; i < 9; ++i) {
        send[i] = {kEntries[i].desc, kEntries[i].words};
        recv[i] = {kEntries[i].desc, kEntries[i].words, Handler};
    }
    MsgChannelRegister(kChannel, 0, send, 9, recv, 9);
    g_channel = MsgChannelAcquire(kChannel, 0, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup();
    if (size < 1) return 0;
    const uint32_t cut = data[0] % 7 + 1;  // piece lengths cycle through 1 .. cut
    ++data;
    --size;
    uint32_t largest = 0;
    MsgChannelRelease(MsgChannelAcquire(kChannel, 0, &largest));
    std::vector<uint8_t> buffer(largest);
    MsgDecoder d;
    MsgDecoderInit(&d, g_channel, buffer.data(), largest);
    std::vector<uint8_t> reencoded;
    g_reencoded = &reencoded;
    size_t at = 0;
    uint32_t piece = 1, why = 0;
    int ok = 1;
    while (at < size && ok) {
        const size_t n = piece < size - at ? piece : size - at;
        std::vector<uint8_t> copy(data + at, data + at + n);  // exact size: reads past it are caught
        d.reader.cursor = copy.data();
        d.reader.end = copy.data() + copy.size();
        ok = MsgDecoderRun(&d, nullptr, &why);
        at += n;
        piece = piece % cut + 1;
    }
    ASSERT(reencoded.size() <= size);
    std::vector<uint8_t> again;
    g_reencoded = &again;
    MsgDecoderInit(&d, g_channel, buffer.data(), largest);
    d.reader.cursor = reencoded.data();
    d.reader.end = reencoded.data() + reencoded.size();
    ASSERT(MsgDecoderRun(&d, nullptr, &why) == 1);
    ASSERT(d.entry == nullptr);
    ASSERT(again == reencoded);
    return 0;
}
