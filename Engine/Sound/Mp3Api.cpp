// The decoder's operations: frame search with the stream's locked
// reference, side information, the free-format frame length, and the frame
// loop of Mp3Read.
#include <atomic>
#include <cstring>
#include <mutex>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Engine/Sound/Mp3Api.h"
#include "Engine/Sound/SndDevice.h"

namespace {

std::once_flag gInitOnce;
std::atomic<bool> gInitDone{false};

constexpr uint32_t kSearchLimit   = 4096;  // bytes a frame search may advance
constexpr uint32_t kFreeSearchMax = 8192;  // bytes searched for the next header of a free-format frame

const uint32_t kBitrates[2][15] = {
    {0, 8000, 16000, 24000, 32000, 40000, 48000, 56000, 64000, 80000, 96000, 112000, 128000, 144000, 160000},
    {0, 32000, 40000, 48000, 56000, 64000, 80000, 96000, 112000, 128000, 160000, 192000, 224000, 256000, 320000},
};
const uint32_t kRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

bool ParseHeader(const uint8_t* p, Mp3Header* h) {
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
    h->mpeg25       = !((p[1] >> 4) & 1);
    h->version      = (p[1] >> 3) & 1;
    h->layer        = (p[1] >> 1) & 3;
    h->protection   = p[1] & 1;
    h->bitrateIndex = p[2] >> 4;
    h->rateIndex    = (p[2] >> 2) & 3;
    h->padding      = (p[2] >> 1) & 1;
    h->privateBit   = p[2] & 1;
    h->mode         = p[3] >> 6;
    h->modeExt      = (p[3] >> 4) & 3;
    h->copyright    = (p[3] >> 3) & 1;
    h->original     = (p[3] >> 2) & 1;
    h->emphasis     = p[3] & 3;
    return h->bitrateIndex != 15 && h->rateIndex != 3 && h->layer == 1;
}

bool MatchesLock(const Mp3State* st, const Mp3Header& h) {
    return !st->locked || (h.version == st->lock.version && h.mpeg25 == st->lock.mpeg25 && h.rateIndex == st->lock.rateIndex);
}

uint32_t SampleRate(const Mp3Header& h) {
    return kRates[h.version ? 0 : (h.mpeg25 ? 2 : 1)][h.rateIndex];
}

// The next header of the same free-format stream after the one at `at`:
// same version, layer, protection, rate, mode and bitrate index 0.
uint32_t FindFreeFormatNext(const Mp3State* st, uint32_t at, uint32_t minLength) {
    const uint8_t* p = st->src;
    for (uint32_t q = at + minLength; q + 4 <= st->size && q - at <= kFreeSearchMax; ++q)
        if (p[q] == 0xFF && p[q + 1] == p[at + 1] && (p[q + 2] & 0xFC) == (p[at + 2] & 0xFC) &&
            (p[q + 3] >> 6) == (p[at + 3] >> 6))
            return q - at;
    return 0;
}

// Fills the derived frame fields of the header at `at`; false when the
// frame cannot be decoded (it reaches past the data, or a free-format
// length cannot be found).
bool FrameLayout(Mp3State* st, uint32_t at) {
    const Mp3Header& h = st->hdr;
    st->channels     = h.mode == 3 ? 1 : 2;
    st->granules     = h.version ? 2 : 1;
    st->sampleRate   = SampleRate(h);
    st->bitrate      = kBitrates[h.version][h.bitrateIndex];
    st->headerLength = h.protection ? 4 : 6;
    st->sideLength   = h.version ? (st->channels == 1 ? 17 : 32) : (st->channels == 1 ? 9 : 17);
    if (at + st->headerLength + st->sideLength > st->size) return false;
    if (h.bitrateIndex) {
        st->frameLength = st->bitrate * (h.version ? 144 : 72) / st->sampleRate;
    } else {
        // Free format: every frame has the same length (plus padding), found
        // once from the distance to the next header.
        if (!st->freeLength) {
            const uint32_t d = FindFreeFormatNext(st, at, st->headerLength + st->sideLength);
            if (!d || d <= h.padding) {
                LogMsgA(LOG_LEVEL_ERROR, "Mp3: free-format stream without a second frame header within %u bytes; refused",
                            kFreeSearchMax);
                return false;
            }
            st->freeLength = d - h.padding;
        }
        st->frameLength = st->freeLength;
    }
    const int32_t main = (int32_t)(st->frameLength + h.padding) - (int32_t)st->sideLength - (int32_t)st->headerLength;
    st->mainLength = main > 0 ? (uint32_t)main : 0;
    if (st->mainLength > MP3_RESERVOIR_FILL - 4096) {
        LogMsgA(LOG_LEVEL_ERROR, "Mp3: frame of %u main-data bytes exceeds the reservoir; refused", st->mainLength);
        return false;
    }
    return true;
}

struct SideBits {
    uint8_t  buf[48];
    uint32_t pos;
    uint32_t Get(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i, ++pos) v = v << 1 | ((buf[pos >> 3] >> (7 - (pos & 7))) & 1);
        return v;
    }
};

void ReadSideInfo(Mp3State* st, uint32_t at) {
    SideBits b = {};
    std::memcpy(b.buf, st->src + at, st->sideLength);
    const bool     v1 = st->hdr.version;
    const uint32_t nch = st->channels;
    st->mainDataBegin = b.Get(v1 ? 9 : 8);
    b.Get(v1 ? (nch == 1 ? 5 : 3) : (nch == 1 ? 1 : 2));
    std::memset(st->scfsi, 0, sizeof st->scfsi);
    if (v1)
        for (uint32_t ch = 0; ch < nch; ++ch)
            for (int i = 0; i < 4; ++i) st->scfsi[ch][i] = (uint8_t)b.Get(1);
    std::memset(st->gr, 0, sizeof st->gr);
    for (uint32_t gr = 0; gr < st->granules; ++gr)
        for (uint32_t ch = 0; ch < nch; ++ch) {
            Mp3Granule& g = st->gr[gr][ch];
            g.part23Length     = (uint16_t)b.Get(12);
            g.bigValues        = (uint16_t)b.Get(9);
            g.globalGain       = (uint16_t)b.Get(8);
            g.scalefacCompress = (uint16_t)b.Get(v1 ? 4 : 9);
            g.windowSwitching  = (uint8_t)b.Get(1);
            if (g.windowSwitching) {
                g.blockType  = (uint8_t)b.Get(2);
                g.mixedBlock = (uint8_t)b.Get(1);
                for (int i = 0; i < 2; ++i) g.tableSelect[i] = (uint8_t)b.Get(5);
                for (int i = 0; i < 3; ++i) g.subblockGain[i] = (uint8_t)b.Get(3);
                if (g.blockType == 0) g.windowSwitching = 0;  // not a legal combination: a long block
                g.region0Count = g.blockType == 2 && !g.mixedBlock ? 8 : 7;
                g.region1Count = 36;
            } else {
                for (int i = 0; i < 3; ++i) g.tableSelect[i] = (uint8_t)b.Get(5);
                g.region0Count = (uint8_t)b.Get(4);
                g.region1Count = (uint8_t)b.Get(3);
            }
            if (g.blockType != 2) g.mixedBlock = 0;
            g.preflag       = v1 ? (uint8_t)b.Get(1) : 0;
            g.scalefacScale = (uint8_t)b.Get(1);
            g.count1Table   = (uint8_t)b.Get(1);
        }
}

// True when a frame ending at `next` ends where another Layer III header
// starts, where the data end (or only a few stray bytes are left), or where
// a tag after the last frame starts. Header-like bytes inside damaged data
// rarely have a header at the distance they give, so this keeps them from
// being decoded as a frame; and a frame cut short by the end of the data is
// not decoded.
bool EndsAtAFrameBoundary(const Mp3State* st, uint32_t next) {
    if (next > st->size) return false;
    if (st->size - next < 4) return true;
    const uint8_t* q = st->src + next;
    Mp3Header h;
    return ParseHeader(q, &h) || !std::memcmp(q, "TAG", 3) || !std::memcmp(q, "ID3", 3);
}

// The encoder's information frame ("Xing", "Info" or "VBRI" where the audio
// would start) carries the stream's length and table of contents, and no
// audio.
bool IsInfoFrame(const Mp3State* st, uint32_t at) {
    const uint32_t side = at + st->headerLength + st->sideLength, vbri = at + 4 + 32;
    auto tagAt = [&](uint32_t q, const char* tag) { return q + 4 <= st->size && !std::memcmp(st->src + q, tag, 4); };
    return tagAt(side, "Xing") || tagAt(side, "Info") || tagAt(vbri, "VBRI");
}

// Finds the next frame from st->syncPos and reads its side information.
bool FindFrame(Mp3State* st) {
    st->pending = 0;
    const uint32_t start = st->syncPos;
    for (uint32_t p = start; p + 4 <= st->size; ++p) {
        if (p - start > kSearchLimit) return false;
        Mp3Header h;
        if (!ParseHeader(st->src + p, &h) || !MatchesLock(st, h)) continue;
        st->hdr = h;
        const uint32_t freeBefore = st->freeLength;
        if (!FrameLayout(st, p) || !EndsAtAFrameBoundary(st, p + st->frameLength + h.padding)) {
            st->freeLength = freeBefore;  // a false header does not set the free-format length
            continue;
        }
        // Bytes passed over between frames may have held a frame whose main
        // data the next frames use: they are not in the reservoir, so frames
        // that reach back are skipped rather than decoded from other data.
        if (st->locked && p != start) st->resFill = 0;
        if (!st->locked) {
            st->lock           = h;
            st->locked         = 1;
            st->lockedChannels = (uint8_t)st->channels;
        }
        ReadSideInfo(st, p + st->headerLength);
        st->frameStart = p;
        st->pos        = p + st->headerLength + st->sideLength;
        st->syncPos    = p + st->frameLength + h.padding;
        st->pending    = 1;
        return true;
    }
    return false;
}

}  // namespace

int Mp3Init() {
    std::call_once(gInitOnce, [] {
        Mp3BuildTables();
        Mp3ForceForm(Mp3BestForm());
        gInitDone = true;
    });
    return 1;
}

int Mp3Open(Mp3State* st, const void* data, uint32_t size, SndWaveFormat* format) {
    ASSERT(gInitDone);
    ASSERT(st);
    std::memset(st, 0, sizeof *st);
    st->src  = static_cast<const uint8_t*>(data);
    st->size = data ? size : 0;
    if (!FindFrame(st)) return 0;
    // The information frame gives the format but is not played: a looping
    // stream restarts without a frame of silence.
    if (IsInfoFrame(st, st->frameStart) && !FindFrame(st)) return 0;
    if (format) {
        format->formatTag      = 1;
        format->channels       = st->lockedChannels;
        format->samplesPerSec  = st->sampleRate;
        format->bitsPerSample  = 16;
        format->blockAlign     = (uint16_t)(st->lockedChannels * 2);
        format->avgBytesPerSec = st->lockedChannels * 2u * st->sampleRate;
        format->extraSize      = 0;
    }
    return 1;
}

int Mp3Read(Mp3State* st, uint8_t** out, uint32_t* freeBytes) {
    ASSERT(gInitDone);
    ASSERT(st && out && freeBytes);
    if (!st->pending) return MP3_READ_END;
    const uint32_t need = st->granules * 576u * st->lockedChannels * 2u;
    if (*freeBytes < need) return MP3_READ_NO_ROOM;
    const int decoded = Mp3DecodeFrame(st);
    FindFrame(st);
    if (!decoded) return MP3_READ_SKIPPED;
    std::memcpy(*out, st->pcm, st->pcmBytes);
    *out += st->pcmBytes;
    *freeBytes -= st->pcmBytes;
    return MP3_READ_PCM;
}

uint32_t Mp3GetFrameBytes(uint32_t sampleRate, uint32_t channels, uint32_t bytesPerSample) {
    ASSERT(channels == 1 || channels == 2);
    ASSERT(bytesPerSample == 2);
    return (sampleRate < 32000 ? 576u : 1152u) * channels * bytesPerSample;
}
