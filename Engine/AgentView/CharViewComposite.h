// A character's composite: built from its appearance word and visible
// equipment (players and heroes) or from its definition, rebuilt when the
// equipment changes, copied for the portraits; its slots, the hit location
// class of a body part, the quest marker over a non-player character and
// the model files of the missiles it throws.
#pragma once
#include <cstdint>

class CharView;
struct HModelRec;
struct HandleRecord;
using HModel = HModelRec*;

// Drops every link object at once and builds the composite and the model
// anew (creation and appearance changes).
void     CharViewBuildComposite(CharView* view);
// The view's composite player goes (the view goes).
void     CharViewReleaseComposite(CharView* view);
// The copy's primary (0) or secondary (1) profession; a primary of 0 is the
// character record's when that record's flags have any of 0x2030.
uint32_t CharViewGetProfession(CharView* view, uint32_t which);
// A copy of the character's look for the dialogue and doll windows: the
// model (a reference of the caller's) and, for a player, its composite
// player (closed by the caller with HandleClose); both null without a look.
void     CharViewMakePortrait(CharView* view, HModel* model, HandleRecord** composite);
// Reads the nine component items of the composite, clears the equipment,
// applies the nine again, re-applies the appearance and plays the
// equipment-refresh sequence.
void     CharViewRebuildEquipment(CharView* view);
// The composite's refresh of the character's components (action kind 15).
void     CharViewRefreshComponents(CharView* view);
// The model of the main-hand component, null when the composite has none.
HModel   CharViewMainHandModel(CharView* view);
// The quest marker of a non-player character: the marker record's model for
// the character's record flags (0x40, 0x80), as link object kind 3.
void     CharViewShowQuestMarker(CharView* view, uint32_t marker);
void     CharViewHideQuestMarker(CharView* view);
// The model file of a missile: the main-hand item's model when item is not
// 0, else the effect's model; an empty name when there is none.
void     CharViewMissileFile(CharView* view, uint32_t item, uint32_t effect, char16_t out[4]);
