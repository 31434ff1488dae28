/*
 * Plays a sound file, adding play flag 0x20 when `single` is nonzero.
 */
#include "Ui/Controls/UiSound.h"

#include "Engine/Sound/Snd.h"

HSound UiSoundPlay(const char16_t* fileName, uint32_t single) {
    return SndPlay(fileName, single ? UI_SOUND_FLAGS_SINGLE : UI_SOUND_FLAGS);
}
