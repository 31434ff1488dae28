// Placeholders of the music streams, add-on and environment presets (see
// PlaceholderSndMusic.h, PlaceholderSndEnv.h); their own code replaces this
// file.
#include "Engine/Sound/PlaceholderSndEnv.h"
#include "Engine/Sound/PlaceholderSndMusic.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"

#include <string>

#include <cstring>

namespace {
struct MusicRecord {
    uint32_t       plays = 0;
    std::u16string last;
    uint32_t       words[3] = {};
    uint32_t       fade = 0;
    float          envTarget = 1.0f;
    uint32_t       envMs = 0;
};
MusicRecord& Record() {
    static MusicRecord r;
    return r;
}
}  // namespace

HMusic SndMusicPlay(const char16_t* fileName, const SndPlayDesc&) {
    MusicRecord& r = Record();
    ++r.plays;
    r.last = fileName;
    LogMsg(2, u"Sound: music '%s' not played: this build has no music streams", fileName);
    return nullptr;
}
int      SndMusicIsPlaying(HMusic) { return 0; }
void     SndMusicSetVolume(HMusic, float) {}
void     SndMusicStopAllFade(uint32_t ms) { Record().fade = ms; }
void     SndMusicSetAddonWords(uint32_t w3, uint32_t w4, uint32_t w5) {
    uint32_t* w = Record().words;
    w[0] = w3;
    w[1] = w4;
    w[2] = w5;
}
uint32_t        SndMusicPlaceholderPlays() { return Record().plays; }
const char16_t* SndMusicPlaceholderLastName() { return Record().last.c_str(); }
const uint32_t* SndMusicPlaceholderAddonWords() { return Record().words; }
uint32_t        SndMusicPlaceholderFade() { return Record().fade; }

void SndEnvRampLevel(float target, uint32_t ms) {
    Record().envTarget = target;
    Record().envMs = ms;
}
float SndEnvPlaceholderTarget() { return Record().envTarget; }

void     SndMusicStopAll() {}
void     SndMusicDestroyAll() {}
void     SndMusicUpdate() {}
void     SndMusicReapplyLevel() {}
uint32_t SndGetAddonMusicStatus() { return 0; }

void SndEnvFreePresets() {}
void SndEnvReset() {}
void SndEnvUpdate() {}
void SndEnvUpdateLevels() {}
void SndEnvUpdateSound(int32_t, const Vec3&, SndSoundEnvironment* out) { std::memset(out, 0, sizeof *out); }
