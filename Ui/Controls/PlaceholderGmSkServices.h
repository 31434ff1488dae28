// Placeholders of the services the skill icon reads from subsystems that are
// not built yet, one section per subsystem; each section goes when its
// subsystem lands. Every one answers the least the icon needs and keeps what
// a test sets, bounded by the skill and agent counts.
#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Frame/Frame.h"

struct HandleRecord;

// ---- game constants: the skill definition bytes the icon reads beyond
// ConstSkillGet's (kind byte 48, condition word at 20, weapon bits at 36).
struct GmSkPlaceholderSkillBytes {
    uint8_t  kind = 0;
    uint32_t conditions = 0;
    uint32_t weapons = 0;
};
const GmSkPlaceholderSkillBytes* GmSkPlaceholderSkillGet(uint32_t skill);
void                             GmSkPlaceholderSkillSet(uint32_t skill, const GmSkPlaceholderSkillBytes& bytes);
void                             GmSkPlaceholderSkillReset();

// ---- agent views' selection: target and hover. Tests describe an agent
// (whether it is valid, its relation, status and state) here too, for the
// icon's target source (GmSkPlaceholderTargetSource).
struct GmSkPlaceholderAgent {
    uint32_t relation = 0, status = 0, stateFlags = 0;
};
struct GmSkTargetSource;
const GmSkTargetSource* GmSkPlaceholderTargetSource();
void AvPlaceholderSetTargetOrHover(uint32_t agent);
void AvPlaceholderSetAgent(uint32_t agent, const GmSkPlaceholderAgent& view);
void AvPlaceholderResetAgents();

// ---- inventory windows: an agent's equipment record (its address is all
// the icon compares).
const void* GmItemGetAgentEquipment(uint32_t agent);

// ---- client controls: the drop menus of the skill lists.
// The drop-menu button: message 70 adds an item (const UiCtlDropMenuItem*),
// 73 answers its face frame (FrameId* out), 74 empties the items, 75 sets
// the face's icon id. A click opens it: the items go, the parent hears
// code 6 and fills it, and one frame per item is made with the item's
// procedure (child id = its position). UiCtlDropMenuPlaceholderPick closes
// it and tells the parent code 7 with the value.
struct UiCtlDropMenuItem {
    uint32_t        value;
    FrameProc       proc;
    uint32_t        icon;
    const uint16_t* text;
};
uint32_t UiCtlDropMenuButtonProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
void     UiCtlDropMenuPlaceholderOpen(FrameId menu);
void     UiCtlDropMenuPlaceholderPick(FrameId menu, uint32_t value);
bool     UiCtlDropMenuPlaceholderIsOpen(FrameId menu);
// The values of the items, in order, and the face's icon id.
std::vector<uint32_t> UiCtlDropMenuPlaceholderValues(FrameId menu);
uint32_t              UiCtlDropMenuPlaceholderIcon(FrameId menu);
// A menu caption: the engine's text control.
uint32_t UiCtlDropMenuEntryProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The drop menus' item chrome answering a style query (nothing of its own here).
void     UiCtlDropMenuSetChrome(FrameClassInfo* info);
