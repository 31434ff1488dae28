// A character's look: its composite, the held weapons and the stance they
// give, the held-item modes and sheathed weapons of its state flags, the
// transformation into another form and back, the map-type marker, and the
// name, name colour and hit location class that other parts show or use.
#pragma once
#include <cstdint>

class CharView;

struct CvStance {
    uint8_t stance, soundClass;
};
// The stance and weapon sound class of a main-hand item type (46: empty),
// before the off-hand rule; `flag598` and `value587` are the item's two
// modifiers.
CvStance CharViewStanceOf(uint32_t mainType, uint32_t flag598, uint32_t value587);
// The stance of both hands' item types.
uint32_t CharViewStanceFor(uint32_t mainType, uint32_t offType, uint32_t flag598);

void     CharViewSetWeapons(CharView* v, uint32_t mainItem, uint32_t offItem);
void     CharViewEquip(CharView* v, uint32_t slot, uint32_t item);
void     CharViewHideWeapon(CharView* v, uint32_t hand);
void     CharViewRefreshHeldModes(CharView* v);
void     CharViewRefreshSheathed(CharView* v);
void     CharViewSetComponent(CharView* v, uint32_t slot, uint32_t item);
void     CharViewApplyMapMarker(CharView* v);
// The class mask of a body part's item (or the model's flags).
uint32_t CharViewHitClass(CharView* v, uint32_t part);
// The mapping of item class or model flags to a hit location class.
uint32_t CharViewHitClassOfFlags(uint32_t flags);
// The name colour; `teamTable` takes the team colour table in place of the
// party colour table on team maps.
uint32_t CharViewNameColour(CharView* v);
uint32_t CharViewNameColourOf(CharView* v, int teamTable);
// What is shown as the character's name: the text id that lays it out (0
// the name alone; 2067, 2068 and 32577 name and guild tag; 2027 a dead
// non-player's name), the player's own name and the guild tag (null when
// none; a non-player's name is its encoded text of the character client).
struct CvNameText {
    uint32_t        textId;
    const char16_t* name;
    const char16_t* tag;
};
CvNameText CharViewNameText(CharView* v);
// The name and tag for a markup control: both are outside text (players
// choose them), so each goes in quoted and nothing in it opens a tag.
template <class T> struct Array;
void       CharViewNameMarkup(CharView* v, Array<char16_t>* out);
// Team, guild and glow colours (once the model has been drawn).
void     CharViewApplyColours(CharView* v);
void     CharViewSetGlow(CharView* v, uint32_t glow);
void     CharViewSetTeam(CharView* v, uint32_t team);
void     CharViewSetGuild(CharView* v, uint32_t guild);
// Into the form of another character definition and back.
void     CharViewTransform(CharView* v, uint32_t characterId);
void     CharViewUntransform(CharView* v);
// A composite scale outside (0.05, 20) comes from character data: it is
// clamped into the range and logged.
float    CharViewClampScale(CharView* v, float scale);
