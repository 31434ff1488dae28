/*
 * Keeps one mutable table of sound calls that callers reach by reference and can reset.
 */
#include "Client/State/CharCliSound.h"

namespace {

CharCliSoundCalls Defaults() { return {SndPlayAt, SndStop}; }

CharCliSoundCalls g_calls = Defaults();

}  // namespace

CharCliSoundCalls& CharCliSound() { return g_calls; }

void CharCliSoundRestoreDefaults() { g_calls = Defaults(); }
