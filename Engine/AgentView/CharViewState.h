// The character view's state switches: the state flag word turned into
// presentation, the lying state, the death played at the next update,
// poses, knock-down, the hit flash, the fade of the whole character and the
// party-member flag.
#pragma once
#include <cstdint>

class CharView;

// The handler of the state flag effects: each changed bit's presentation,
// then the copy takes the word and the shown bits are broadcast.
void CharViewApplyStateFlags(CharView* v, uint32_t flags);
// The set form's immediate part: the dead flag and the lying state.
void CharViewSetDeadNow(CharView* v, int dead);
// The model lies on the ground while the character is dead.
void CharViewSetLying(CharView* v);
// The death a dying character plays at the start of its next update.
void CharViewPlayPendingDeath(CharView* v);
// The pose shown when the view is made with the pose bit set.
void CharViewShowPose(CharView* v);
void CharViewSetHitFlash(CharView* v, int on);
// Fades the whole character to `target` (0..1) over the time; 0 when the
// target is refused (not a number).
int  CharViewFade(CharView* v, float target, uint32_t durationMs);
void CharViewAdvanceFade(CharView* v, float elapsed);
void CharViewKnockDown(CharView* v, float seconds);
// The get-up event: the rise of `riseSeconds` when the character is still down.
void CharViewGetUp(CharView* v, float riseSeconds);
// 1 when the character shows as a member of the own party.
int  CharViewRefreshPartyFlag(CharView* v);
