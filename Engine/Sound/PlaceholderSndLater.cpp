// Placeholders of the script interpreter, music streams, add-on and
// environment presets (see PlaceholderSndScript.h, PlaceholderSndMusic.h,
// PlaceholderSndEnv.h); their own code replaces this file.
#include "Engine/Sound/PlaceholderSndEnv.h"
#include "Engine/Sound/PlaceholderSndMusic.h"
#include "Engine/Sound/PlaceholderSndScript.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"

#include <cstring>

void SndScriptSeed(uint32_t) {}

HSndScriptCode SndScriptLoad(const void*, uint32_t, const char16_t* name) {
    uint32_t id = FileIdFromName(name);
    if (id) LogMsgA(2, "Sound: script file %#08x not played: this build has no script interpreter", id);
    else LogMsg(2, u"Sound: script file '%s' not played: this build has no script interpreter", name);
    return nullptr;
}

HSndScript SndScriptCreateContext(HSndScriptCode, const Vec3&, float, uint32_t) { return nullptr; }
uint32_t   SndScriptRun(HSndScript) { return 0; }
void       SndScriptRestart(HSndScript) {}
void       SndScriptStop(HSndScript, uint32_t) {}
void       SndScriptSetParam(HSndScript, uint32_t, uint32_t) {}
void       SndScriptSetPosition(HSndScript, const Vec3&) {}
void       SndScriptSetVolume(HSndScript, float) {}
float      SndScriptGetLevel(HSndScript) { return 0.0f; }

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
