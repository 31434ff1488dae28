// Helpers of the MPEG audio decoder tests: generated test signals written
// as WAV files, encoding with the lame encoder, decoding with the mpg123
// and ffmpeg command-line decoders, and decoding with ours, all in a
// scratch folder of the test.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mp3test {

struct Signal {
    const char* kind;   // "sine", "chirp", "noise", "silence", "square", "mix"
    uint32_t    rate = 44100;
    uint32_t    channels = 2;
    double      seconds = 1.0;
    double      freq = 440.0, freq2 = 8000.0, amp = 0.5;
    uint32_t    seed = 1;
};

// Interleaved 16-bit samples of the signal. Stereo: the right channel is the
// left a quarter period later (noise: another draw; chirp: reversed sweep).
std::vector<int16_t> MakeSignal(const Signal& s);
void                 WriteWav(const std::string& path, const std::vector<int16_t>& pcm, uint32_t rate, uint32_t channels);

std::vector<uint8_t> ReadFile(const std::string& path);
void                 WriteFile(const std::string& path, const std::vector<uint8_t>& data);
// Runs a shell command; returns its exit status.
int                  Run(const std::string& command);
// A fresh scratch folder below the temporary folder, removed with the object.
struct Scratch {
    explicit Scratch(const std::string& name);
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    std::string dir;
};

// lame's output for `wav` with `options` (always "-t": no Info frame, so the
// stream holds only audio frames). Empty on failure.
std::vector<uint8_t> Encode(const std::string& dir, const std::string& name, const std::string& wav, const std::string& options);

std::vector<int16_t> DecodeMpg123(const std::string& dir, const std::vector<uint8_t>& mp3);
std::vector<float>   DecodeMpg123Float(const std::string& dir, const std::vector<uint8_t>& mp3);
std::vector<int16_t> DecodeFfmpeg(const std::string& dir, const std::vector<uint8_t>& mp3);

struct Ours {
    bool                 opened = false;
    uint32_t             channels = 0, rate = 0;
    std::vector<int16_t> pcm;       // interleaved
    std::vector<float>   pcmFloat;  // interleaved, full scale 1.0
    int                  skipped = 0, frames = 0;
};
Ours DecodeOurs(const std::vector<uint8_t>& mp3);

struct Diff {
    size_t compared = 0;
    size_t over1 = 0;        // samples differing by more than 1
    int    maxDiff = 0;
};
// Compares the common length; `lengthDelta` gets the difference in lengths.
Diff Compare(const std::vector<int16_t>& a, const std::vector<int16_t>& b);

}  // namespace mp3test

namespace mp3test {

// The frames of a constant-bitrate stream without free format, found by
// walking the headers from byte 0 (independent of the decoder's search).
struct FrameSpan {
    size_t offset, length;
};
std::vector<FrameSpan> SplitFrames(const std::vector<uint8_t>& mp3);
std::vector<uint8_t>   Slice(const std::vector<uint8_t>& mp3, const std::vector<FrameSpan>& frames, size_t from, size_t to);

// A signal encoded by lame in a scratch folder; empty on failure.
std::vector<uint8_t> MakeStream(const std::string& dir, const std::string& name, const Signal& s, const std::string& options);

}  // namespace mp3test
