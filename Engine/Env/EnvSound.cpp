// The environment's sound calls: the sound system unless a test replaced them.
#include "Engine/Env/EnvSound.h"

#include "Base/rtl/Handle.h"
#include "Engine/Sound/Snd.h"

namespace {
void CloseSound(HandleRecord* sound) {
    if (sound) HandleClose(sound);
}
const EnvSoundCalls kDefaults = {SndPlay, SndStop, SndSetVolume, CloseSound};
EnvSoundCalls gCalls = kDefaults;
}  // namespace

EnvSoundCalls& EnvSound() { return gCalls; }
void EnvSoundRestoreDefaults() { gCalls = kDefaults; }
