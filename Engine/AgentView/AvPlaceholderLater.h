// Operations of the agent-view companions that later work builds (the
// manager's fixed orders and the character view's companions).
// Each does nothing here; each is removed by the code that builds it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class AgentView;

// The view-side subsystems the manager starts, advances and stops in its
// fixed orders: pending ghosts, combat music, map flags, shadows,
// footprints, ghosts, streaks, the item and gadget views' lists, the
// character views and mannequins.
void AvFootprintInit();
void AvShadowInit();
// Item views: their label condition depends on the focus agent.
void AvItemViewsRefreshLabels();
void AvShadowUpdate(float elapsed);
void AvStreakShutdown();
void AvItemListsShutdown();
void AvGadgetReleasesShutdown();
void AvShadowShutdown();
void AvFootprintShutdown();

#include "Engine/AgentView/CharViewAppearance.h"
#include "Engine/AgentView/CharViewComposite.h"
#include "Engine/AgentView/CharViewSound.h"
#include "Engine/AgentView/CharViewState.h"

// The character view's companions: its shadow.
class CharView;
namespace IAgentView { class CTrigger; }
void     CharViewReleaseShadow(CharView* view);

// The cinematic's companions: the shadow detail level, the scripted
// animations and the held items of the character views.
uint32_t AvShadowGetQuality();
void     AvShadowSetQuality(uint32_t level);

// The scene building's companions: shadows around the focus agent,
// footprints, ghosts, projectiles, streaks, the overhead bars' phase and
// the mannequins.
template <class T> struct Array;
struct HandleRecord;
void AvShadowAssign(uint32_t focusAgent);
void AvFootprintDraw(Array<HandleRecord*>* sceneList);
void AvStreakDraw(Array<HandleRecord*>* sceneList);
// A streak of a kind following a model for a while (recorded as
// "StreakStart 0 <kind> <seconds> <flags>").
struct HModelRec;
void AvStreakStart(HModelRec* model, uint32_t kind, float seconds, uint32_t flags);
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
void CharViewShadowFade(CharView* view, float seconds);
void CharViewWeaponTrail(CharView* view, uint32_t trail, float seconds);
void AvItemReleasePickUps(uint32_t agent);
// Item views: an item a character carried goes back to its own view.
void AvItemViewDropCarried(uint32_t itemAgent);
// Footprints: a print of a kind at the ground point (x, y, plane) under the foot.
struct Vec2;
void AvFootprintStamp(const Vec3& ground, const Vec3& foot, const Vec2& facing, float scale, uint32_t kind);
void AvLaterRecord(bool on);
std::vector<std::string>& AvLaterCalls();
