// Placeholder for the sound system's smoothed voice headroom, which the
// category budgets scale by. The sound system's per-frame update computes
// it once it exists; until then it holds whatever was last set (1.0 at
// start).
#pragma once

float SndGetVoiceHeadroom();
void  PlaceholderSndSetVoiceHeadroom(float headroom);
