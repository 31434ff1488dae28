// The game view's notifications about the controlled character and the
// player's heroes: the controlled agent's buffs reach the camera, its death
// and return turn the camera and darken the screen (with their sounds), a
// hero's behaviour change is told in the chat, and a hero that arrives
// reminds the player of its unspent attribute points. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    GM_VIEW_NOTE_BUFF_ADDED = 0x10000055u,     // {agent, const CharCliBuffTarget*}
    GM_VIEW_NOTE_BUFF_REMOVED = 0x10000057u,   // buff id
    GM_VIEW_NOTE_DIED = 0x1000008au,           // none
    GM_VIEW_NOTE_REVIVED = 0x1000008bu,        // none
    GM_VIEW_NOTE_HERO_BEHAVIOUR = 0x1000003au, // const CharCliHeroRecord*
    GM_VIEW_NOTE_HERO_ACTIVATED = 0x10000038u, // const CharCliHeroRecord*
    // The death and return sounds (archive files).
    GM_VIEW_SOUND_DIED = 265625,
    GM_VIEW_SOUND_REVIVED = 265626,
    // Chat texts of a hero's behaviour 0..2.
    GM_VIEW_TEXT_HERO_BEHAVIOUR_FIRST = 56359,
    // The reminders on a hero's arrival: unspent attribute points (count,
    // the key of the attributes window), and the one hero's own note on
    // maps of team colours.
    GM_VIEW_TEXT_HERO_POINTS = 56362,
    GM_VIEW_TEXT_HERO_NOTE = 82876,
    GM_VIEW_TEXT_HERO_NOTE_ARG = 82779,
    GM_VIEW_HERO_WITH_NOTE = 16,
    GM_VIEW_ACTION_ATTRIBUTES = 143,
    GM_VIEW_ACTION_INVENTORY = 139,
    // In an explorable area: a hero's empty skill bar, a hero without a weapon.
    GM_VIEW_TEXT_HERO_NO_SKILLS = 56560,
    GM_VIEW_TEXT_HERO_NO_WEAPON = 56561,
};
// The death's darkening: a black tint of this amount, faded in over 4 s.
constexpr float GM_VIEW_DEATH_TINT = 0.4f, GM_VIEW_DEATH_FADE_IN = 4.0f, GM_VIEW_DEATH_FADE_OUT = 1.0f;

void GmViewNotifyAgentsSubscribe(FrameId view, bool on);
// The reminders of each of the player's active heroes when the view is
// made: unspent attribute points, and in an explorable area an empty skill
// bar or no weapon, and the one hero's note.
void GmViewHeroReminders();
// True when the message was one of them.
bool GmViewNotifyAgentsMessage(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam, uint32_t* result);
