// Operations of the agent-view companions that later work builds (the
// character view's companions).
// Each does nothing here; each is removed by the code that builds it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class AgentView;

#include "Engine/AgentView/CharViewAppearance.h"
#include "Engine/AgentView/CharViewComposite.h"
#include "Engine/AgentView/CharViewSound.h"
#include "Engine/AgentView/CharViewState.h"

// The global action list: 1 while any character view has a queued action
// (never here), and the kind-16 action that calls a callback in its turn.
int  CharViewsAnyActionQueued();
void CharViewQueueIdleCallback(void (*callback)());

// What the action and effect queues and the playback ask of the character
// view's companions: link objects and effects shown at the character,
// the weapon trail and projectiles, equipment, the state changes, the
// agent sounds and the combat music, the selection. While a test records
// (AvLaterRecord), each call adds one line: its name without "CharView"
// or "Av", the agent, then its arguments.
class CharView;
void CharViewWeaponTrail(CharView* view, uint32_t trail, float seconds);
void AvLaterRecord(bool on);
std::vector<std::string>& AvLaterCalls();
