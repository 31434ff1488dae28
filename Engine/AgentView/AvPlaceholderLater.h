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

// While a test records (AvLaterRecord), each call of a companion left here
// adds one line: its name without "CharView" or "Av", the agent, then its
// arguments.
void AvLaterRecord(bool on);
std::vector<std::string>& AvLaterCalls();
