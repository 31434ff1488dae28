// Animation playback of the character views: an action becomes a sequence
// of the character's model at the speed asked for, the view's animation
// state bits follow the action, idle, movement, fidgets and the combat
// stance are chosen when nothing in particular is asked for, and the
// view's timed events (on the agent-view clock) are created, cancelled and
// handled here.
#pragma once
#include <cstdint>
#include <limits>

class CharView;
namespace IAgentView { class CTrigger; struct ActionChar; }

// Timed event kinds of the character views.
enum : uint32_t {
    CV_EVENT_COMBAT_END = 1,
    CV_EVENT_HAND_MISSILE = 2,
    CV_EVENT_SEQUENCE_END = 3,
    CV_EVENT_SWING_START = 4,
    CV_EVENT_ACTIVATION_START = 5,
    CV_EVENT_HIT = 6,
    CV_EVENT_MISSILE_RELEASE = 7,
    CV_EVENT_IMPACT = 8,
    CV_EVENT_FIDGET = 9,
    CV_EVENT_FOOTSTEP = 10,
    CV_EVENT_HIT_FLASH_END = 13,
    CV_EVENT_MISSILE_ARRIVAL = 14,
    CV_EVENT_PICK_UP = 16,
    CV_EVENT_WEAPON_SOUND = 18,
    CV_EVENT_GET_UP = 19,
    CV_EVENT_LINK_FADE = 21,
    CV_EVENT_KIND_COUNT = 22,
};

struct CvEventKind {
    uint32_t key;        // sequence event key whose time some callers use as the delay; 22 none
    uint32_t stateBits;  // animation state bits while an event of the kind is pending
    uint8_t  fireOnFlush;
};
extern const CvEventKind g_cvEventKinds[CV_EVENT_KIND_COUNT];

constexpr float CV_NATURAL_SPEED = std::numeric_limits<float>::infinity();

// Plays a resolved sequence as the action; the wanted duration is
// CV_NATURAL_SPEED for the sequence's own speed.
void CharViewPlay(CharView* v, int32_t action, uint32_t sequenceId, int32_t sequenceIndex, float wantedDuration);
// Resolves the action in the current set and stance and plays it at its own speed.
void CharViewPlayAction(CharView* v, int32_t action);
// Changes the sequence without changing `currentAction`.
void CharViewSetSequence(CharView* v, uint32_t sequenceId, int32_t sequenceIndex, float wantedDuration);
int32_t CharViewMovementAction(CharView* v);
int32_t CharViewIdleAction(CharView* v);
int32_t CharViewDefaultAction(CharView* v);
// The current animation set: the transformation's while transformed.
struct AnimSet;
AnimSet* CharViewCurrentSet(const CharView* v);

IAgentView::CTrigger* CharViewAddEvent(CharView* v, float delay, uint32_t kind, uint32_t param1, uint32_t param2);
// At the time of the kind's event key in the playing sequence (over
// `timeScale`; 0 when the sequence lacks it); none for kinds without a key.
IAgentView::CTrigger* CharViewAddEventAtKey(CharView* v, uint32_t kind);
void CharViewCancelEvents(CharView* v, uint32_t kind);
void CharViewCancelFirstEvent(CharView* v, uint32_t kind);
IAgentView::CTrigger* CharViewFindEvent(CharView* v, uint32_t kind);
IAgentView::CTrigger* CharViewFindEventParam(CharView* v, uint32_t kind, uint32_t param1);
// The event's attached actions (through ActionChar::eventLink); made on first use.
struct List;
List* CharViewEventActions(IAgentView::CTrigger* event);
uint32_t CharViewPendingEvents(const CharView* v);

// The sequence restart and event rescheduling the next Animate does.
void CharViewRestartSequence(CharView* v);
void CharViewHandleTimedEvent(CharView* v, IAgentView::CTrigger* event);

void CharViewEnterCombat(CharView* v);
void CharViewLeaveCombat(CharView* v);
void CharViewScheduleFidget(CharView* v);
void CharViewPlayIdle(CharView* v);
void CharViewFlinch(CharView* v, int strong);
// Scripted sequences: 768 when a stronger action plays, -1 when the model
// lacks the sequence, else its index.
int32_t CharViewPlayScripted(CharView* v, uint32_t sequenceId, int looping, uint32_t variant);
void    CharViewStopScripted(CharView* v);
void    CharViewDeformerPlay(CharView* v, uint32_t sequenceId, int flag);
void    CharViewDeformerStop(CharView* v, uint32_t sequenceId);
void    CharViewDeformerSetWeight(CharView* v, uint32_t sequenceId, float fraction);
