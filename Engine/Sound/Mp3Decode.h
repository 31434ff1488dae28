// The frame decoder of the MPEG audio Layer III decoder: the decoder state,
// the shared tables and the transforms. Callers use Mp3Api.h; the tests and
// the benchmark reach the pieces here (the float output of a frame, the
// transform forms, the Huffman code tables).
#pragma once
#include <cstdint>

constexpr uint32_t MP3_RESERVOIR      = 8192;  // main-data reservoir bytes
constexpr uint32_t MP3_RESERVOIR_FILL = 8188;  // fill level that triggers moving the upper half down
constexpr uint32_t MP3_RESERVOIR_PAD  = 64;    // zeroed bytes past the end that bounded over-reads may touch

struct Mp3Header {
    uint8_t mpeg25;        // 1 for MPEG 2.5 (the sync word's last bit was 0)
    uint8_t version;       // 1 for MPEG-1
    uint8_t layer;         // the raw field: 1 is Layer III
    uint8_t protection;    // 0: a CRC follows the header
    uint8_t bitrateIndex;
    uint8_t rateIndex;
    uint8_t padding;
    uint8_t privateBit;
    uint8_t mode;          // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
    uint8_t modeExt;       // joint stereo: bit 1 middle/side, bit 0 intensity
    uint8_t copyright;
    uint8_t original;
    uint8_t emphasis;
};

struct Mp3Granule {
    uint16_t part23Length;
    uint16_t bigValues;
    uint16_t globalGain;
    uint16_t scalefacCompress;
    uint8_t  windowSwitching;
    uint8_t  blockType;
    uint8_t  mixedBlock;
    uint8_t  tableSelect[3];
    uint8_t  subblockGain[3];
    uint8_t  region0Count;
    uint8_t  region1Count;
    uint8_t  preflag;
    uint8_t  scalefacScale;
    uint8_t  count1Table;
};

// One stream's decoder state. Mp3Open zeroes it; it holds everything a
// frame needs, so decoding never allocates.
struct Mp3State {
    const uint8_t* src;
    uint32_t       size;
    uint32_t       pos;          // read position: the end of the current frame's side information
    uint32_t       syncPos;      // where the next frame search starts
    uint32_t       frameStart;   // offset of the current frame's header

    Mp3Header hdr;               // the current frame
    Mp3Header lock;              // the first valid frame's reference
    uint8_t   locked;
    uint8_t   lockedChannels;
    uint8_t   pending;           // a frame header and side information are read and wait to be decoded

    uint32_t channels, granules, sampleRate, bitrate;
    uint32_t frameLength, headerLength, sideLength, mainLength;
    uint32_t freeLength;         // free format: frame length without padding, found from the next sync word

    uint32_t   mainDataBegin;
    uint8_t    scfsi[2][4];
    Mp3Granule gr[2][2];         // [granule][channel]

    alignas(16) uint8_t reservoir[MP3_RESERVOIR + MP3_RESERVOIR_PAD];
    uint32_t resFill;

    alignas(16) float overlap[2][18][32];   // IMDCT overlap per channel: time slot by subband
    alignas(16) float synth[2][1024];       // synthesis history per channel
    uint32_t synthOffset[2];

    // Per granule work.
    uint8_t          scalefac[2][40];       // long: 22 bands; short: 13 bands x 3 windows; mixed: 8 long then short from band 3
    int32_t          lines[2][576];
    uint32_t         nonzero[2];            // lines at or past this index are zero
    alignas(16) float xr[2][576];
    alignas(16) float subband[2][18][32];   // time slot by subband, the synthesis input

    // The current frame's output: float samples (full scale 1.0) per channel and
    // the interleaved 16-bit PCM.
    alignas(16) float pcmFloat[2][1152];
    alignas(16) int16_t pcm[2304];
    uint32_t pcmSamples;                    // samples per channel in pcmFloat
    uint32_t pcmBytes;                      // bytes in pcm
};

// Transform forms: the plain floating-point form, the SSE2 form and the
// AVX2 form, which give the same output to the bit. Mp3Init chooses once
// from the processor (Mp3BestForm); tests force each one the processor has.
enum Mp3Form : int { MP3_FORM_PLAIN = 0, MP3_FORM_SSE2 = 1, MP3_FORM_AVX2 = 2 };
void    Mp3ForceForm(Mp3Form form);
Mp3Form Mp3CurrentForm();
Mp3Form Mp3BestForm();

// The transforms of one form.
struct Mp3Transforms {
    // 36-point IMDCT of `subbands` neighbouring subbands (a multiple of 4;
    // 18 lines each) with the block type's window, overlap-added: writes 18
    // time samples of subband l to out[t * 32 + l] and keeps the next
    // overlap in overlap[t * 32 + l].
    void (*imdct36)(const float* in, float* overlap, const float* window, float* out, int subbands);
    // The polyphase synthesis of 18 time slots of 32 subband samples (in[t *
    // 32 + l]): each slot's matrixing into 64 values of the history at the
    // offset, moved back by 64 first, and the window over the history: 32
    // output samples per slot into pcm.
    void (*synthesis)(const float* in, float* history, uint32_t* offset, float* pcm);
};
const Mp3Transforms& Mp3GetTransforms(Mp3Form form);

// A Huffman code table as the standard lists it: codes and their lengths,
// indexed x * dim + y (count1 tables: v * 8 + w * 4 + x * 2 + y).
struct Mp3HuffSource {
    const uint16_t* codes;
    const uint8_t*  lengths;
    uint8_t         dim;      // values per axis (count1 tables: 16 entries, dim 0)
};
// Source tables by table number 0..15 and 32, 33 (16 and 24 carry the
// linbits variants 17..23 and 25..31); tables 0, 4 and 14 are empty.
const Mp3HuffSource* Mp3GetHuffSource(int table);

// Decodes the current frame (header and side information read) into
// st->pcmFloat and st->pcm. Returns 0 when the frame's main data reach before
// the reservoir (no PCM), else 1.
int Mp3DecodeFrame(Mp3State* st);

// Builds the tables; called by Mp3Init.
void Mp3BuildTables();
