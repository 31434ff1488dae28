// The records the views queue, from two pools labelled with the records'
// type names: actions of character and gadget views, and effects of
// character views.
#pragma once
#include <cstdint>

#include "Base/rtl/List.h"

namespace IAgentView {

struct ActionChar {
    uint32_t kind;
    uint32_t agentId;
    float    time;        // seconds of the view trigger clock at creation
    ListLink viewLink;    // the owning view's queue, or its actions in progress
    ListLink globalLink;  // all actions of all views, in creation order
    ListLink eventLink;   // the timed event the action waits for
    List     caused;      // the effects it causes, through EffectChar::causeLink
    uint32_t p[6];
    void (*callback)();   // kind 16: what runs once every older action is gone
};

struct EffectChar {
    uint32_t    kind;
    uint32_t    agentId;  // the owning view's agent
    ActionChar* cause;    // the action it waits for, or none
    ListLink    viewLink;   // the owning view's effects
    ListLink    causeLink;  // the cause's caused effects
    uint32_t    p[6];
};

}  // namespace IAgentView

// Link offsets of the records' lists.
uint32_t AvActionViewLinkOffset();
uint32_t AvActionGlobalLinkOffset();
uint32_t AvActionEventLinkOffset();
uint32_t AvEffectViewLinkOffset();
uint32_t AvEffectCauseLinkOffset();

// A new action with every link and the caused list empty; the creator
// fills kind, agent and time.
IAgentView::ActionChar* AvActionNew();
// Unlinks the caused effects (they lose their cause), the action's links,
// and returns it to its pool.
void AvActionFree(IAgentView::ActionChar* action);
IAgentView::EffectChar* AvEffectNew();
void AvEffectFree(IAgentView::EffectChar* effect);
// Records handed out and not freed (both pools).
uint32_t AvActionsLive();
uint32_t AvEffectsLive();
// Releases every block of both pools and resets the map context (at the
// views' shutdown, after all views are gone).
void AvPoolsRelease();
