/*
 * Keeps a character view's look in step with its state: weapons and stance, hand and sheath
 * models, hit classes, colours, transformation and name text. Weapon changes first record items,
 * types and stance on the view, then fill the composite's hand slots or hang separate models on
 * links, as the bits of charCopy.stateFlags decide. Two refresh functions redo those hand models,
 * held modes taking precedence over the sheathed state, and they run again after a transformation
 * is put on or taken off. Team and guild changes are written to the view's copy first, and the
 * colours are then worked out from that copy.
 */
#include "Engine/AgentView/CharViewAppearance.h"

#include <cmath>

#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/ItemCli.h"
#include "Client/State/MsCliTeam.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/AgentView/AnimSet.h"
#include "Engine/AgentView/AvSound.h"
#include "Engine/AgentView/CharViewState.h"
#include "Engine/AgentView/AvMapCtx.h"
#include "Engine/Controls/CtlTextMlQuote.h"
#include "Engine/AgentView/CharViewComposite.h"
#include "Engine/AgentView/CharViewSound.h"
#include "Engine/AgentView/CharView.h"
#include "Engine/AgentView/CharViewLink.h"
#include "Engine/Model/PlaceholderCps.h"
#include "Engine/Model/PlaceholderModels.h"

namespace {

constexpr uint32_t kEmpty = 46;
// Bits 16 to 30 of the state flags, exactly the bits HeldMode and HeldExtra split between them;
// any one of them set means a held mode overrides the plain or sheathed weapon.
constexpr uint32_t kHeldBits = 0x7FFF0000u;

bool ItemsReady() { return PropGetSlot(ITEMCLI_SLOT) != nullptr; }

// The item type of an item id: the type byte of its public record; none
// (46) for no item or one the item client does not know.
uint32_t TypeOf(uint32_t item) {
    if (item == 0 || !ItemsReady()) return kEmpty;
    const ItemClient::CItem* it = ItemCliFindItem(item);
    return it ? it->info.type : kEmpty;
}

uint32_t Flag598(uint32_t item) { return item && ItemsReady() ? ItemCliGetModifierFlag598(item) : 0; }
// The fallback 14 is also what CharViewStanceFor passes, where it cannot matter because this value
// affects the sound class and not the stance.
uint32_t Value587(uint32_t item) { return item && ItemsReady() ? ItemCliGetModifierValue587(item) : 14; }


// Restarts the default action only while action 2 or 3 is current, so a stance change does not cut
// off another action.
void PlayDefaultIfIdle(CharView* v) {
    if (v->currentAction == 2 || v->currentAction == 3) CharViewPlayAction(v, CharViewDefaultAction(v));
}

// The new stance is stored before the action is restarted, and setting the stance the view already
// has restarts nothing.
void SetStance(CharView* v, uint32_t stance) {
    const uint8_t old = v->stance;
    v->stance = uint8_t(stance);
    if (old != v->stance) PlayDefaultIfIdle(v);
}

// These four link kinds cover each one that the sheath table and the held modes attach to, so
// either refresh can start from bare links whichever of them ran last.
void RemoveHandModels(CharView* v) {
    for (uint32_t kind : {7u, 8u, 9u, 10u}) CharViewDetach(v, kind, 0);
}

// Flags of 0x01020000 give mode 2 here and extra 1 from HeldExtra.
uint32_t HeldMode(const CharView* v) { return (v->charCopy.stateFlags >> 16) & 0xFF; }
uint32_t HeldExtra(const CharView* v) { return (v->charCopy.stateFlags >> 24) & 0x7F; }

// The sheathed model of a main-hand type: {file, link kind}; file 0: kept in hand.
struct Sheath {
    uint32_t type, file, kind;
};
// A main-hand weapon of type 2 is shown as file 153621 on link kind 9. A type without a row, such
// as 28, stays in the hand even when sheathed.
constexpr Sheath kSheaths[] = {{2, 153621, 9},  {5, 153624, 8},  {15, 153627, 8},  {22, 153630, 9}, {26, 153633, 9},
                               {27, 153636, 9}, {32, 164529, 7}, {35, 265607, 8}, {36, 265608, 9}};

}  // namespace

// Pairs a main-hand type with its stance and weapon sound class. Type 6 picks stance 3 or 6 by its
// flag, types 22 and 26 take their sound class from value587, and an unlisted type, including 46
// for no item, gives {0, 0}.
CvStance CharViewStanceOf(uint32_t mainType, uint32_t flag598, uint32_t value587) {
    switch (mainType) {
    case 2: return {2, 2};
    case 5: return {4, 1};
    case 6: return {uint8_t(flag598 ? 3 : 6), 0};
    case 15: return {3, 3};
    case 22: return {7, uint8_t(AvSoundHitClassOfItem(value587))};
    case 26: return {8, uint8_t(AvSoundHitClassOfItem(value587))};
    case 27: return {2, 7};
    case 28:
    case 42: return {5, 0};
    case 32: return {9, 4};
    case 35: return {10, 5};
    case 36: return {11, 6};
    default: return {0, 0};
    }
}

uint32_t CharViewStanceFor(uint32_t mainType, uint32_t offType, uint32_t flag598) {
    uint32_t stance = CharViewStanceOf(mainType, flag598, 14).stance;
    // An off-hand of type 24 forces stance 1 unless the main hand is 22 or 36: main type 2 drops
    // from stance 2 to 1, while main type 22 keeps 7.
    if (offType == 24 && mainType != 22 && mainType != 36) stance = 1;
    return stance;
}

// Records both hands and what follows from them, but leaves the composite slots and links alone;
// callers must update those afterwards. The types are stored first because the stance and sound
// class are derived from them.
void CharViewSetWeapons(CharView* v, uint32_t mainItem, uint32_t offItem) {
    v->mainHandItem = uint16_t(mainItem);
    v->offHandItem = uint16_t(offItem);
    v->mainHandType = uint8_t(TypeOf(mainItem));
    v->offHandType = uint8_t(TypeOf(offItem));
    const CvStance s = CharViewStanceOf(v->mainHandType, Flag598(mainItem), Value587(mainItem));
    v->weaponSoundClass = s.soundClass;
    SetStance(v, CharViewStanceFor(v->mainHandType, v->offHandType, Flag598(mainItem)));
}

void CharViewSetComponent(CharView* v, uint32_t slot, uint32_t item) {
    // Only a composite player has slots of its own; a definition's composite
    // (the transformation form among them) shows what its definition gives.
    if (slot < 9 && v->compositePlayer) CpsSetComponent(v->compositePlayer, slot, item, 0);
}

// Item 0 empties the slot. A non-zero item the item client cannot find is logged and dropped,
// leaving the view as it was.
void CharViewEquip(CharView* v, uint32_t slot, uint32_t item) {
    if (item != 0 && (!ItemsReady() || !ItemCliFindItem(item))) {
        LogMsgA(LOG_LEVEL_ERROR, "(AgentId=%d) equipped unreported item #%d", int(v->agentId), int(item));
        return;
    }
    if (slot <= 1) {
        if (slot == 0)
            CharViewSetWeapons(v, item, v->offHandItem);
        else
            CharViewSetWeapons(v, v->mainHandItem, item);
        // The refresh decides itself what slots 0 and 1 show, so returning here keeps the plain
        // component call below from putting the real weapon back over a held or sheathed model.
        if (v->charCopy.stateFlags & kHeldBits) {
            CharViewRefreshHeldModes(v);
            return;
        }
        if (slot == 0 && (v->charCopy.stateFlags & 0x8000)) {
            CharViewRefreshSheathed(v);
            return;
        }
    }
    CharViewSetComponent(v, slot, item);
}

void CharViewHideWeapon(CharView* v, uint32_t hand) {
    if (hand == 0 && v->mainHandItem)
        CharViewSetWeapons(v, 0, v->offHandItem);
    else if (hand == 1 && v->offHandItem)
        CharViewSetWeapons(v, v->mainHandItem, 0);
    if (hand <= 1 && (v->charCopy.stateFlags & kHeldBits)) {
        CharViewRefreshHeldModes(v);
        // The slot is cleared here as well because the refresh returns early once both hands are
        // empty, without touching the components.
        CharViewSetComponent(v, hand, 0);
    } else if (hand == 0 && (v->charCopy.stateFlags & 0x8000)) {
        CharViewRefreshSheathed(v);
        // With no main-hand item the sheathed refresh stops after removing the links, so the hand
        // slot has to be emptied here.
        if (!v->mainHandItem) CharViewSetComponent(v, 0, 0);
    } else {
        CharViewSetComponent(v, hand, 0);
    }
}

// Rebuilds what both hands show from the held bits: old link models go first, then each hand gets
// either a mode model on a link or its real item in the slot.
void CharViewRefreshHeldModes(CharView* v) {
    RemoveHandModels(v);
    const uint32_t m = HeldMode(v), n = HeldExtra(v);
    // Mode 5 is the exception that shows its model with empty hands; otherwise there is nothing to
    // show and slots and stance stay as they are.
    if (!v->mainHandItem && !v->offHandItem && m != 5) return;
    if (v->mainHandType == 6 || !(v->charCopy.stateFlags & kHeldBits)) {
        CharViewSetComponent(v, 0, v->mainHandItem);
        CharViewSetComponent(v, 1, v->offHandItem);
        // Setting the same weapons again recomputes the stance, which undoes one that an earlier
        // mode had forced.
        CharViewSetWeapons(v, v->mainHandItem, v->offHandItem);
        return;
    }
    struct Mode {
        uint32_t stance, mainFile, offFile, offKind;
    } mode{0xFFFFFFFFu, 0, 0, 0};
    switch (m) {
    case 1: mode = {11, 369360, 0, 0}; break;
    case 2: mode = {1, 369359, 369356, 10}; break;
    case 3:
        // With another main-hand type, mode 3 leaves the defaults, so the real weapon stays and
        // the stance is not changed.
        if (v->mainHandType == 2 || v->mainHandType == 27) mode = {1, 14392, 0, 0};
        break;
    case 4: mode = {9, 14392, 158394, 8}; break;
    case 5: mode = {2, 14392, 0, 0}; break;
    default: break;
    }
    // The extra is applied after the mode and replaces its off-hand model. Mode 2 with extra 1
    // keeps stance 1 and main file 369359, but the off hand shows 175885 on link 8 instead of
    // 369356 on link 10.
    if (n == 1) {
        mode.offFile = 175885;
        mode.offKind = 8;
    } else if (n == 2 && v->mainHandType == 2) {
        mode.offFile = 230701;
        mode.offKind = 8;
        mode.stance = 9;
    }
    // The slot is emptied before the model is attached, since otherwise the real weapon and the
    // mode's model would both be shown.
    if (mode.mainFile) {
        CharViewSetComponent(v, 0, 0);
        CharViewAttach(v, 9, 0, mode.mainFile, 1.0f, CV_ATTACH_NO_WAIT);
    } else {
        CharViewSetComponent(v, 0, v->mainHandItem);
    }
    if (mode.offFile) {
        CharViewSetComponent(v, 1, 0);
        CharViewAttach(v, mode.offKind, 0, mode.offFile, 1.0f, CV_ATTACH_NO_WAIT);
    } else {
        CharViewSetComponent(v, 1, v->offHandItem);
    }
    // All ones marks a mode that sets no stance. A forced stance changes only the stance; the
    // weapon sound class still follows the real weapon.
    if (mode.stance != 0xFFFFFFFFu) SetStance(v, mode.stance);
}

void CharViewRefreshSheathed(CharView* v) {
    // Held modes own the hand links, so leaving before the removal below keeps their models in
    // place and lets callers run both refreshes in a row.
    if (v->charCopy.stateFlags & kHeldBits) return;
    RemoveHandModels(v);
    if (!v->mainHandItem) return;
    const Sheath* sheath = nullptr;
    for (const Sheath& s : kSheaths)
        if (s.type == v->mainHandType) sheath = &s;
    // With bit 0x8000 clear, or no row for the type, the weapon goes back into the hand slot.
    if (v->mainHandType == 6 || !(v->charCopy.stateFlags & 0x8000) || !sheath) {
        CharViewSetComponent(v, 0, v->mainHandItem);
        return;
    }
    CharViewSetComponent(v, 0, 0);
    CharViewAttach(v, sheath->kind, 0, sheath->file, 1.0f, CV_ATTACH_NO_WAIT);
}

void CharViewApplyMapMarker(CharView* v) {
    const uint32_t region = AvMapGetRegion();
    if (v->playerNumber != 0 && (region == 3 || region == 19)) CharViewAttach(v, 2, 0, 14930, 1.0f, CV_ATTACH_UNIQUE | CV_ATTACH_NO_WAIT);
}

// Translates flags bit by bit and joins the results: 0x18 matches the rows for 0x10 and 0x8 and
// gives 0x20 | 0x40 = 0x60. Flags that match no row give 8.
uint32_t CharViewHitClassOfFlags(uint32_t flags) {
    static const uint32_t kMap[][2] = {{0x1, 0x1},     {0x10, 0x20},  {0x8, 0x40},    {0x80, 0x80},   {0x400, 0x4},
                                       {0x800, 0x2},   {0x100, 0x100}, {0x2000, 0x10}, {0x4000, 0x200}};
    uint32_t out = 0;
    for (const auto& m : kMap)
        if (flags & m[0]) out |= m[1];
    if (!(flags & 0x4000) && out == 0) out = 8;
    return out;
}

uint32_t CharViewHitClass(CharView* v, uint32_t part) {
    // A player's parts answer the item class flags of their slots; any other
    // character (and a part beyond the nine slots) its model's flags.
    if (v->compositePlayer && part < 9) return CharViewHitClassOfFlags(CpsGetItemClassFlags(v->compositePlayer, part));
    // A character without a model counts as having no flags and so answers class 8.
    return CharViewHitClassOfFlags(v->model ? ModelGetFlags(v->model) : 0);
}

float CharViewClampScale(CharView* v, float scale) {
    if (scale > 0.05f && scale < 20.0f) return scale;
    // NaN fails both comparisons above and is sent to the lower end. The replacements lie strictly
    // inside the open range, so a clamped scale passes unchanged if checked again: 0 becomes
    // 0.0501 and 25 becomes 19.99.
    const float clamped = std::isnan(scale) || scale <= 0.05f ? 0.0501f : 19.99f;
    LogMsgA(LOG_LEVEL_ERROR, "Agent views: model scale %g of agent %u clamped to %g", double(scale), v->agentId,
            double(clamped));
    return clamped;
}

// ---------------------------------------------------------------- colours

namespace {

bool TeamMap() { return (AvMapGetFlags() & 0x40000) != 0; }

// A team index counts from 1 to 7; anything else from the server is none.
uint32_t TeamOf(const CharView* v) {
    const uint32_t t = v->charCopy.teamIndex;
    return t >= 1 && t <= 7 ? t : 0;
}

// Takes three quarters of each colour channel, rounded down, and keeps alpha: 0xFFFF8000 becomes
// 0xFFBF6000.
uint32_t Darker(uint32_t argb) {
    uint32_t out = argb & 0xFF000000u;
    for (int shift : {0, 8, 16}) out |= (((argb >> shift) & 0xFF) * 3 / 4) << shift;
    return out;
}

// The second word of the player's linked record, when the character client
// knows both.
bool LinkedWord(uint32_t player, uint32_t* out) {
    if (!PropGetSlot(CHARCLI_SLOT)) return false;
    CharCliContext* c = CharCliGet();
    const CharCliPlayerRecord* p = c->players.Find(player);
    // The linked player must be known too before the linked data is read; on failure the output is
    // left unwritten.
    if (!p || !c->players.Find(p->linkedPlayer)) return false;
    *out = CharCliPlayerGetLinkedData(player)->value;
    return true;
}

// Splits the colour into red, green and blue from 0 to 1. The alpha byte is ignored and 1.0 is
// sent in its place.
void SetColour(CharView* v, uint32_t argb) {
    if (!v->model) return;
    const float c[4] = {float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f,
                        float(argb & 0xFF) / 255.0f, 1.0f};
    ModelSetMaterialVector(v->model, 0, c);
}

}  // namespace

// Non-players, and players outside instance type 0, get a colour from death, team and relation.
// Players in instance type 0 are coloured by who they are, and death plays no part. A non-zero
// teamTable picks the team colour table instead of the party one.
uint32_t CharViewNameColourOf(CharView* v, int teamTable) {
    const bool dead = (v->viewFlags & CVF_DEAD) != 0;
    const uint32_t base = dead ? 0xFFA0A0A0u : v->relation == 3 ? 0xFFFF0000u : v->relation == 6 ? 0xFFA0FF00u : 0xFF00FF00u;
    const bool town = AvMapGetInstanceType() == 0;
    if (v->playerNumber == 0 || !town) {
        if (AvMapGetInstanceType() == 1 && TeamMap()) {
            if (const uint32_t t = TeamOf(v)) {
                const uint32_t c = teamTable ? ConstColorGetTeamColor(t) : ConstColorGetPartyColor(t);
                return dead ? Darker(c) : c;
            }
            // Without a valid team of its own, a character with relation 3 is grey rather than red
            // when several teams exist, even while alive.
            if (MsCliGetTeamCount() > 1 && v->relation == 3) return 0xFFA0A0A0u;
        }
        return base;
    }
    if (v->viewFlags & CVF_LOCAL_PLAYER) return 0xFF40FF40u;
    uint32_t word = 0;
    // A linked word of 0 or 1 gives the lighter blue; a larger word, or a record that is not
    // known, falls through to the plain one.
    if (LinkedWord(v->playerNumber, &word) && word < 2) return 0xFF9BBEFFu;
    return 0xFF6060FFu;
}

uint32_t CharViewNameColour(CharView* v) { return CharViewNameColourOf(v, 0); }

void CharViewApplyColours(CharView* v) {
    if (!(v->flags & AVF_DRAWN) || !v->model) return;
    const bool counts = TeamMap();
    const uint32_t t = counts ? TeamOf(v) : 0;
    // With the team colour suppressed and no team colour that counts, no
    // colour is applied at all.
    const bool apply = !((v->viewFlags & CVF_TEAM_COLOUR_OFF) && !counts);
    if (v->compositePlayer) {
        // Players wear their colours on their composites' emblems.
        CpsPlayerRebuild(v->compositePlayer);
        // The guild's tabard wins and carries the team index along; without one the team emblem is
        // used. With neither, the composite stays as the rebuild left it.
        const GuildTabard* tabard = apply && v->charCopy.guildIndex ? GuildCliGetTabard(v->charCopy.guildIndex) : nullptr;
        if (tabard)
            CpsPlayerApplyEmblem(v->compositePlayer, tabard, t);
        else if (t)
            CpsPlayerApplyTeamEmblem(v->compositePlayer, t);
        return;
    }
    if (t) {
        // The flag remembers that variant 10 is on, so repeated calls enable it once while the
        // colour below is set each time.
        if (!(v->viewFlags & CVF_TEAM_VARIANT)) {
            v->viewFlags |= CVF_TEAM_VARIANT;
            ModelEnableVariant(v->model, 10);
        }
        SetColour(v, ConstColorGetPartyColor(t));
    } else if ((v->viewFlags & CVF_TEAM_VARIANT) && !(v->viewFlags & CVF_GLOW)) {
        ModelDisableVariant(v->model, 10);
        v->viewFlags &= ~CVF_TEAM_VARIANT;
    }
}

void CharViewSetGlow(CharView* v, uint32_t glow) {
    v->viewFlags |= CVF_TEAM_VARIANT | CVF_GLOW;
    if (!v->model) return;
    ModelEnableVariant(v->model, 10);
    const ConstGlowDef* g = ConstGlowGet(glow);
    // Bytes 4, 5 and 6 of the glow definition serve as red, green and blue: 0x10, 0x20, 0x30 make
    // 0xFF102030.
    SetColour(v, 0xFF000000u | uint32_t(g->bytes[4]) << 16 | uint32_t(g->bytes[5]) << 8 | g->bytes[6]);
}

void CharViewSetTeam(CharView* v, uint32_t team) {
    v->charCopy.teamIndex = uint8_t(team);
    // The character's own data, when present, gets the same value so that it and the view's copy
    // agree.
    if (v->charData) v->charData->teamIndex = uint8_t(team);
    CharViewApplyColours(v);
}

void CharViewSetGuild(CharView* v, uint32_t guild) {
    v->charCopy.guildIndex = uint16_t(guild);
    if (v->charData) v->charData->guildIndex = uint16_t(guild);
    CharViewApplyColours(v);
}

// ---------------------------------------------------------------- transformation

namespace {
// Plays the given action if the current set resolves it for the view's stance, and the idle action
// otherwise. A negative action asks for idle directly, as CharViewUntransform does.
void PlayIdleOrAction(CharView* v, int32_t action) {
    AnimSet* set = CharViewCurrentSet(v);
    uint32_t id = 0;
    int32_t index = -1;
    if (action >= 0 && set && AnimSetResolve(set, v->stance, uint32_t(action), &id, &index))
        CharViewPlay(v, action, id, index, CV_NATURAL_SPEED);
    else
        CharViewPlayAction(v, CharViewIdleAction(v));
}
}  // namespace

void CharViewTransform(CharView* v, uint32_t characterId) {
    v->transformId = characterId;
    CharViewDetachAllBut(v, 1, CV_LINK_ALL);
    // Putting a form on over another one gives up the earlier form's set and composite. The
    // pointers are nulled at once because the function may return before new ones are stored.
    AnimSetRelease(v->transformAnimSet);
    v->transformAnimSet = nullptr;
    ModelClose(v->transformComposite);
    v->transformComposite = nullptr;
    CharViewSetHitFlash(v, 0);
    float scale = 1.0f;
    HModel m = CpsCreateForCharacter(v->agentId, characterId, v->position, &scale);
    // If the form cannot be built, transformId still holds the requested character while no form
    // composite or set exists.
    if (!m) return;
    v->transformComposite = m;
    AgentViewSetModel(v, m);
    v->transformAnimSet = AnimSetAcquire(m, 0);
    AgentViewSetScale(v, CharViewClampScale(v, scale), 1);
    // The form holds what the character holds, in its own slots 0 and 1;
    // the character's own composite keeps its hands as they are.
    CpsSetCharacterComponent(m, 0, v->mainHandItem, 0);
    CpsSetCharacterComponent(m, 1, v->offHandItem, 0);
    PlayIdleOrAction(v, 15);
    // The links were cleared above, so the hand models are rebuilt. Without held bits the first
    // call puts the weapon in the hand and the second may move it to its sheath; with them the
    // second does nothing.
    CharViewRefreshHeldModes(v);
    CharViewRefreshSheathed(v);
}

void CharViewUntransform(CharView* v) {
    CharViewDetachAllBut(v, 1, CV_LINK_ALL);
    AnimSetRelease(v->transformAnimSet);
    v->transformAnimSet = nullptr;
    ModelClose(v->transformComposite);
    v->transformComposite = nullptr;
    if (v->composite) {
        AgentViewSetModel(v, v->composite);
        // The form brought its own scale, so the scale is read back from the character's own
        // composite, which was kept throughout the transformation.
        AgentViewSetScale(v, CharViewClampScale(v, ModelGetScale(v->composite)), 1);
    } else {
        // A character whose own composite was never built (no graphics
        // device) shows nothing of its own until it is.
        if (v->model) AgentViewDetachModel(v);
    }
    CharViewApplyMapMarker(v);
    v->transformId = 0;
    PlayIdleOrAction(v, -1);
    CharViewRefreshHeldModes(v);
    CharViewRefreshSheathed(v);
}

// ---------------------------------------------------------------- names

CvNameText CharViewNameText(CharView* v) {
    CvNameText out{0, nullptr, nullptr};
    const bool player = v->playerNumber != 0;
    // A non-player gets at most text 2027 when dead, with neither name nor tag.
    if (!player) {
        if (v->viewFlags & CVF_DEAD) out.textId = 2027;
        return out;
    }
    // Player numbers come from the server: one the client cannot hold has no name.
    if (PropGetSlot(CHARCLI_SLOT) && v->playerNumber <= CHARCLI_MAX_PLAYER) out.name = CharCliPlayerGetName(v->playerNumber);
    const uint32_t guild = v->charCopy.guildIndex;
    const char16_t* tag = guild ? GuCliGetGuildTag(guild) : nullptr;
    const bool own = (v->viewFlags & CVF_LOCAL_PLAYER) != 0;
    // Only the local player's own tag can be hidden this way; the name already found is still
    // returned.
    if (!tag || (own && PropGetSlot(CHARCLI_SLOT) && CharCliIsOwnTagHidden())) return out;
    out.tag = tag;
    // Texts 2068 and 32577 are chosen only in instance type 0: the first for the viewer's own
    // guild, the second for a flagged guild whose alliance role is above 1. Other tagged players
    // get 2067.
    if (AvMapGetInstanceType() != 0)
        out.textId = 2067;
    else if (guild == GuCliGetMyGuildId())
        out.textId = 2068;
    else if (GuCliGetGuildFlag(guild) && GuCliGetAllianceRole(guild) > 1)
        out.textId = 32577;
    else
        out.textId = 2067;
    return out;
}

// Appends the name and then the tag in brackets, as in Name [Tag]; the text id is not used. Both
// strings go through the quoting call, while the brackets are added as they are.
void CharViewNameMarkup(CharView* v, Array<char16_t>* out) {
    const CvNameText t = CharViewNameText(v);
    if (t.name) CtlTextMlAppendQuoted(out, t.name);
    if (t.tag) {
        static const char16_t kOpen[] = u" [", kClose[] = u"]";
        auto literal = [&](const char16_t* s) {
            // The closing zero is removed before appending and put back afterwards; left in place,
            // it would end the string ahead of the new text.
            if (out->count && out->data[out->count - 1] == 0) ArrayTruncate(out, out->count - 1);
            for (; *s; ++s) ArrayAdd(out, *s);
            ArrayAdd(out, char16_t(0));
        };
        literal(kOpen);
        CtlTextMlAppendQuoted(out, t.tag);
        literal(kClose);
    }
}
