// Placeholder of the decode thread (see PlaceholderSndDecode.h).
#include "Engine/Sound/PlaceholderSndDecode.h"
#include "Engine/Sound/Snd.h"
#include "Engine/Sound/SndDevice.h"
#include "Engine/Sound/SndInternal.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kTaskKey = HandleKey("sdec");

// What one decode leaves behind its handle. The voice stays null when nothing was decoded;
// otherwise the task owns a reference, which the destructor drops.
struct Task : HandleObject {
    SndDeviceSound* voice = nullptr;
    uint32_t        bytes = 0;
    SndWaveFormat   format{};
    ~Task() override {
        if (voice) SndGetDevice()->ReleaseSound(voice);
    }
};

// A voice on its way to silence. The entry owns one reference, given up when the fade ends or
// SndThreadStop clears the list.
struct Fade {
    SndDeviceSound* voice;
    uint32_t        ms;
    uint32_t        start;
    int32_t         startLevel;
};

std::vector<Fade>& Fades() {
    static std::vector<Fade> f;
    return f;
}

// The top byte is widened to unsigned first, since shifting a value of 128 or more by 24 would
// overflow int.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// The format and the PCM bytes of a 16-bit PCM WAV file; false for anything
// else or a file whose chunks reach past its end.
bool ParseWav(const uint8_t* d, uint32_t size, SndWaveFormat* format, const uint8_t** pcm, uint32_t* bytes) {
    if (size < 12 || std::memcmp(d, "RIFF", 4) || std::memcmp(d + 8, "WAVE", 4)) return false;
    bool haveFormat = false;
    *pcm = nullptr;
    // The subtraction cannot wrap: the loop breaks as soon as a step carries the offset past the
    // size.
    for (uint32_t at = 12; size - at >= 8;) {
        uint32_t len = Le32(d + at + 4);
        const uint8_t* body = d + at + 8;
        // Compared with what remains, because adding a huge length to the offset could wrap and
        // pass.
        if (len > size - at - 8) return false;
        if (!std::memcmp(d + at, "fmt ", 4) && len >= 16) {
            format->formatTag = Le16(body);
            format->channels = Le16(body + 2);
            format->samplesPerSec = Le32(body + 4);
            format->avgBytesPerSec = Le32(body + 8);
            format->blockAlign = Le16(body + 12);
            format->bitsPerSample = Le16(body + 14);
            format->extraSize = 0;
            haveFormat = true;
        } else if (!std::memcmp(d + at, "data", 4)) {
            *pcm = body;
            *bytes = len;
        }
        // Chunks are padded to even length: a 5-byte body at offset 12 puts the next header at 26.
        // A last odd chunk without its pad byte lands one past the end and stops the loop.
        at += 8 + len + (len & 1);
        if (at > size) break;
    }
    if (!haveFormat || !*pcm) return false;
    const SndWaveFormat& f = *format;
    if (f.formatTag != 1 || f.bitsPerSample != 16 || (f.channels != 1 && f.channels != 2) || !f.samplesPerSec ||
        f.samplesPerSec > 192000 || f.blockAlign != f.channels * 2 || f.avgBytesPerSec != f.samplesPerSec * f.blockAlign)
        return false;
    *bytes -= *bytes % f.blockAlign;
    return true;
}

}  // namespace

int SndThreadStart() { return 1; }

void SndThreadStop() {
    for (const Fade& f : Fades()) SndGetDevice()->ReleaseSound(f.voice);
    Fades().clear();
}

void SndThreadPrune() {
    std::vector<Fade>& fades = Fades();
    const uint32_t now = SndGetFrameTime();
    for (size_t i = 0; i < fades.size();) {
        Fade& f = fades[i];
        // With ms 200 and 50 ms elapsed the gain is 0.75; a zero length ends the fade on its first
        // step.
        float a = f.ms ? 1.0f - float(now - f.start) / float(f.ms) : 0.0f;
        a = std::max(a, 0.0f);
        SndGetDevice()->SetSoundVolume(f.voice, SndLinearToLevel(a) + f.startLevel);
        if (a > 0.0f) {
            ++i;
            continue;
        }
        SndGetDevice()->ReleaseSound(f.voice);
        // The index stays put, as the next entry moves into this slot.
        fades.erase(fades.begin() + long(i));
    }
}

int SndDecodeShouldStream(const void*, uint32_t, uint32_t) { return 0; }

HDecodeTask SndDecodeStart(HFile, const void* data, uint32_t size, uint32_t flags, const char16_t* name) {
    auto* task = new Task;
    const uint8_t* pcm = nullptr;
    uint32_t bytes = 0;
    if (SndDecodeParseWav(data, size, &task->format, &pcm, &bytes) && bytes) {
        task->voice = SndGetDevice()->CreateSound(flags, &task->format, bytes, pcm);
        task->bytes = task->voice ? bytes : 0;
    } else {
        uint32_t id = FileIdFromName(name);
        if (id) LogMsgA(2, "Sound: file %#08x is not 16-bit PCM WAV data, which is all this build decodes", id);
        else LogMsg(2, u"Sound: '%s' is not 16-bit PCM WAV data, which is all this build decodes", name);
    }
    // A failed decode gets a task too, so the caller learns of it from SndDecodePoll as a null
    // voice with 0 bytes.
    return HandleCreate(task, "HDecodeTask", kTaskKey);
}

void SndDecodeFadeOut(SndDeviceSound* voice, uint32_t ms, int32_t startLevel) {
    ASSERT(voice);
    // The fade's own reference lets the caller drop its one while the voice is still sounding.
    SndGetDevice()->AddRefSound(voice);
    Fades().push_back({voice, ms, SndGetFrameTime(), startLevel});
}

int SndDecodePoll(HDecodeTask* handle, SndDeviceSound** voice, uint32_t* bytes, SndWaveFormat* format) {
    ASSERT(handle && *handle);
    Task* task = HandleGetAs<Task>(*handle, kTaskKey);
    *voice = task->voice;
    // The caller's reference must be taken before the handle is closed, since destroying the task
    // releases the task's own.
    if (*voice) SndGetDevice()->AddRefSound(*voice);
    *bytes = task->bytes;
    *format = task->format;
    HandleClose(*handle);
    *handle = nullptr;
    return 1;
}

uint32_t SndDecodeFadeCount() { return uint32_t(Fades().size()); }

// On failure the format may already hold the rejected header's values, so the outputs count only
// when 1 is returned.
int SndDecodeParseWav(const void* data, uint32_t size, SndWaveFormat* format, const uint8_t** pcm, uint32_t* bytes) {
    *bytes = 0;
    return data && ParseWav(static_cast<const uint8_t*>(data), size, format, pcm, bytes) ? 1 : 0;
}
