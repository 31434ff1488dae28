// Operations of the agent-view companions that later work builds (the
// character view's companions).
// Each does nothing here; each is removed by the code that builds it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class AgentView;

#include "Engine/AgentView/CharViewAppearance.h"
#include "Engine/AgentView/CharViewSound.h"
#include "Engine/AgentView/CharViewState.h"

// The character view's companions: the composite model (a plain box model
// on a graphics device, none without one), name colour, idle fidget and
// idle action, pose and lying state, party flag, queued actions, effects
// and timed events, sounds, colours and the overhead bar's shared
// resources.
class CharView;
namespace IAgentView { class CTrigger; }
void     CharViewBuildComposite(CharView* view);

// The character facade's calls into the appearance, link objects, state,
// sounds and selection of the character views. The profession answers from
// the view's copy; the team, quest marker and transformation store what the
// facade's queries and the match read; everything else does nothing.
struct HModelRec;
struct HandleRecord;
uint32_t CharViewGetProfession(CharView* view, uint32_t which);
void     CharViewMakePortrait(CharView* view, HModelRec** model, HModelRec** secondModel);
// Reads the nine component items of the composite, clears the equipment,
// applies the nine again, re-applies the appearance and plays the
// equipment-refresh sequence.
void     CharViewRebuildEquipment(CharView* view);
void     CharViewShowQuestMarker(CharView* view);
void     CharViewHideQuestMarker(CharView* view);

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
struct Vec3;
struct HModelRec;
void CharViewWeaponTrail(CharView* view, uint32_t trail, float seconds);
void CharViewRefreshComponents(CharView* view);
HModelRec* CharViewMainHandModel(CharView* view);
// The model file of a missile: the main-hand item's model when item is not
// 0, else the effect's model; an empty name when it is not known (here:
// always, recorded as "MissileFile <agent> <item> <effect>").
void CharViewMissileFile(CharView* view, uint32_t item, uint32_t effect, char16_t out[4]);
void AvLaterRecord(bool on);
std::vector<std::string>& AvLaterCalls();
