/*
 * Uses the skills of the bar and answers what the interface asks about a skill: whether it is
 * available on this map, its rank, its type line and its description. GmSkBindControlServices
 * hands most of these functions to the skill controls as a table. The description functions all
 * end in GmSkBuildDescription, which joins the type text from GmSkGetTypeTextId, the body with its
 * three value ranges, and the attribute or title behind the skill. Fixed data comes from the skill
 * table and live data from the character client. Nothing is cached, so the concise preference, the
 * map and the ranks count as they are at the time of the call.
 */
#include "Ui/Game/Skills/GmSkHelpers.h"

#include <algorithm>

#include "Base/rtl/Array.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/RtlMath.h"
#include "Client/Const/ConstSkill.h"
#include "Client/Const/PlaceholderConstSealedDeck.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliAttrib.h"
#include "Client/State/CharCliDialog.h"
#include "Client/State/CharCliHero.h"
#include "Client/State/CharCliProfession.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/CharCliRequest.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Client/State/PlaceholderChNames.h"
#include "Client/State/PlaceholderGameInput.h"
#include "Engine/AgentView/AvFacade.h"
#include "Engine/AgentView/AvSelect.h"
#include "Engine/Controls/CtlServices.h"
#include "Shell/Text.h"
#include "Ui/Controls/GmCtlSkImage.h"
#include "Ui/Controls/GmCtlSkServices.h"
#include "Ui/Game/GmItemHelpers.h"
#include "Ui/Game/GmCoreAction.h"
#include "Ui/Game/Skills/GmTipSkill.h"

namespace {

// Limits in the skill table: an attribute of 51 or more means the skill has none, and title track
// 48 means it belongs to no title.
constexpr uint32_t kNoAttribute = 51, kNoTitle = 48;
constexpr uint32_t kTextEmpty = 1, kTextUnknown = 3, kTextNumber = 4, kTextLiteral = 8, kTextRange = 859;

// The preferences through the controls' table: the shell binds it to the
// preference store, and the skill controls' tests to theirs.
bool Concise() { return CtlGetServices().prGetFlag(GM_SK_PREF_FLAG_CONCISE) != 0; }

// The character client asserts on target classes it does not know; the
// class comes from the skill table, so one it lacks accepts no agent.
bool Accepts(uint32_t targetKind, uint32_t agent) {
    if (!agent) return false;
    if (targetKind > 19 || targetKind == 17) {
        LogMsgA(LOG_LEVEL_ERROR, "Skill target kind %u is not one the character client knows; no agent is accepted",
                targetKind);
        return false;
    }
    return CharCliSkillTargetMatches(targetKind, agent) != 0;
}

bool Valid(uint32_t agent) { return agent && AvIsAgentValid(agent); }

// Text ids of one name, one more with flag 0x4.
uint32_t Plus4(uint32_t id, uint32_t flags) { return id + ((flags & 0x4) ? 1 : 0); }

// Looks the type up in the plain rows, then in the qualified ones, then in the two special cases.
// With flag 0x4, type 3 gives 957, while type 2 stays at 931 because its row has no second text. A
// type found nowhere is logged and gets the unknown text.
uint32_t TypeTextIdGeneral(uint32_t skill, uint32_t type, uint32_t flags) {
    struct Row {
        uint32_t type, id;
        bool     plus4;
    };
    static constexpr Row kRows[] = {
        {1, 34036, false},  {2, 931, false},    {3, 956, true},     {8, 940, true},    {9, 32224, true},
        {11, 32222, true},  {12, 952, true},    {13, 52243, false}, {15, 944, true},   {16, 942, true},
        {19, 923, true},    {20, 938, true},    {21, 958, true},    {23, 32219, false}, {24, 32220, true},
        {25, 954, true},    {27, 36382, true},  {28, 18450, true},  {29, 51773, false},
    };
    // Columns: none, 0x4, 0x8, 0x4 and 0x8, 0x2, 0x2 and 0x4.
    struct Qualified {
        uint32_t type, ids[6];
    };
    static constexpr Qualified kQualified[] = {
        {4, {948, 949, 64890, 71977, 64889 + 2, 64889}},
        {5, {946, 947, 64887, 71976, 64888, 64886}},
        {7, {936, 937, 82819, 82818, 64884 + 1, 64884}},
        {10, {960, 961, 71979, 71978, 64894 + 1, 64894}},
    };
    for (const Row& r : kRows)
        if (r.type == type) return r.plus4 ? Plus4(r.id, flags) : r.id;
    for (const Qualified& q : kQualified) {
        if (q.type != type) continue;
        const bool four = flags & 0x4;
        // Flag 0x2 is tested first and so wins over 0x8. For type 4, flags 0x8 and 0x4 give 71977,
        // while 0x2 alone gives 64891, whatever 0x8 says.
        if (flags & 0x2) return q.ids[four ? 5 : 4];
        if (flags & 0x8) return q.ids[four ? 3 : 2];
        return q.ids[four ? 1 : 0];
    }
    // These ids do not follow the one-more rule of Plus4: with 0x800000 the text for 0x4 is the
    // lower id of the pair, and the two ids of type 26 are far apart.
    if (type == 6) return (flags & 0x800000) ? ((flags & 0x4) ? 92312 : 92313) : Plus4(950, flags);
    if (type == 26) return (flags & 0x4) ? 39729 : 38863;
    LogMsgA(LOG_LEVEL_ERROR, "There is no string to describe skill %u's type.", skill);
    return kTextUnknown;
}

// Without a combo state the text depends on attackCompat alone; with one, just attackCompat 185
// and 8 have texts. Anything else is logged and gets the unknown text.
uint32_t TypeTextIdAttack(uint32_t skill, uint32_t attackCompat, uint32_t comboState, uint32_t flags) {
    if (comboState == 0) {
        switch (attackCompat) {
        case 1: return Plus4(913, flags);
        case 16: return Plus4(917, flags);
        case 32: return Plus4(36630, flags);
        case 70: return Plus4(40705, flags);
        case 128: return Plus4(921, flags);
        case 185: return Plus4(919, flags);
        case 255: return Plus4(911, flags);
        case 2:
            // Flag 0x8 matters for attackCompat 2 and flag 0x2 for 64; in the other cases of this
            // switch 0x4 alone changes the text.
            if (flags & 0x8) return (flags & 0x4) ? 71973 : 64883;
            return Plus4(915, flags);
        case 64:
            if (flags & 0x2) return (flags & 0x4) ? 71974 : 71975;
            return Plus4(36632, flags);
        default:
            LogMsgA(LOG_LEVEL_ERROR,
                    "There is no string to describe an attack skill with attackCompat flags of 0x%04x. (skill %u)",
                    attackCompat, skill);
            return kTextUnknown;
        }
    }
    // comboState is at least 1 from here on, so entry 0 of kByState is never used. attackCompat 8
    // with state 2 and flag 0x4 gives 930.
    if (attackCompat == 185 && comboState <= 3) return Plus4(919, flags);
    if (attackCompat == 8 && comboState <= 3) {
        static constexpr uint32_t kByState[4] = {0, 927, 929, 925};
        return Plus4(kByState[comboState], flags);
    }
    LogMsgA(LOG_LEVEL_ERROR,
            "There is no string to describe an attack skill that provides combo state %u and has attackCompat "
            "flags of 0x%04x. (skill %u)",
            comboState, attackCompat, skill);
    return kTextUnknown;
}

uint32_t TypeTextIdGlobal(uint32_t skill, uint32_t profession, uint32_t titleTrack, uint32_t flags) {
    // The title is tested before the profession, so a skill of track 40 gets its own text whatever
    // profession it has.
    if (titleTrack == 40) return Plus4(73526, flags);
    if (profession == 2) return Plus4(932, flags);
    if (profession == 8) return Plus4(934, flags);
    LogMsgA(LOG_LEVEL_ERROR,
            "There is no string to describe a global skill that is associated with profession %u and title %u. "
            "(skill %u)",
            profession, titleTrack, skill);
    return kTextUnknown;
}

// The rank a title track gives its skills: the current rank's value scaled
// so that the track's scale reaches rank 30, at most 15. The records come
// from the server: a missing rank record or a zero scale gives 0.
uint32_t TitleRank(uint32_t skill, uint32_t track) {
    uint32_t cursor = 0;
    // The enumeration ends with a negative index. A track it does not yield leaves the loop
    // without a match and gives rank 0.
    for (int32_t i; (i = CharCliTitleEnum(&cursor)) >= 0;) {
        if (uint32_t(i) != track) continue;
        const CharCliTitleTrackRecord* t = CharCliTitleTrack(track);
        const CharCliTitleRankRecord*  r = t ? CharCliTitleRank(t->words[2]) : nullptr;
        if (!r) {
            LogMsgA(LOG_LEVEL_ERROR, "Skill %u: title track %u names rank %u, which the server has not sent", skill,
                    track, t ? t->words[2] : 0);
            return 0;
        }
        if (r->track & 1) return 0;  // the rank record's flag word
        const uint32_t scale = t->words[4];
        if (!scale) {
            LogMsgA(LOG_LEVEL_ERROR, "Skill %u: title track %u has no rank scale", skill, track);
            return 0;
        }
        // The product is formed in 64 bits so that a large rank from the server cannot wrap before
        // the division. Rank 4 on a scale of 12 gives 10; rank 9 on the same scale gives 22, cut
        // to 15.
        return uint32_t(std::min<uint64_t>(uint64_t(r->rank) * 30 / scale, 15));
    }
    return 0;
}

}  // namespace

// Uses the skill in a slot (0 to 7) of the controlled character and picks its target: the current
// target if the skill accepts it, else the character itself, else the selection candidate. An
// empty slot returns 0 without a request.
uint32_t GmSkUseSkill(uint32_t agent, uint32_t slot) {
    ASSERT(slot <= 7);
    ASSERT(agent == CharCliGetControlledAgent());
    if (!agent) return 0;  // no controlled character, no bar
    uint32_t skill = 0, copy = 0;
    CharCliSkillbarGet(agent, slot, &skill, &copy);
    if (!skill) return 0;
    const uint32_t call = GmCoreActionCallKeyDown() ? 1 : 0;
    const uint32_t kind = ConstSkillGet(skill)->targetKind;
    // Target kind 0 needs no agent, so the current target is not even looked at.
    if (!kind) return uint32_t(CharCliSkillUseSlot(agent, slot, 0, call));
    const uint32_t target = AvGetTargetAgent();
    if (Valid(target) && Accepts(kind, target)) return uint32_t(CharCliSkillUseSlot(agent, slot, target, call));
    // Comes after the current target and before the candidate, so a skill that can go on oneself
    // never changes the selection.
    if (Accepts(kind, agent)) return uint32_t(CharCliSkillUseSlot(agent, slot, agent, call));
    const uint32_t second = AvSelectGetCandidate();
    if (Valid(second) && Accepts(kind, second)) {
        const uint32_t result = uint32_t(CharCliSkillUseSlot(agent, slot, second, call));
        // The candidate becomes the target once the use has been requested. This is the one path
        // that changes the player's target.
        AvSetTargetAgent(second);
        return result;
    }
    // No agent was accepted, yet the use is still passed on with the current target, or 0 if that
    // is not valid, and the caller gets the character client's result.
    return uint32_t(CharCliSkillUseSlot(agent, slot, Valid(target) ? target : 0, call));
}

// Returns 1 if the skill may be used on the current map. The tests run from the most specific to
// the general: bans of the map, maps open to all skills, sealed decks, then the chapters the
// player has. Skill 0, an empty slot, counts as available.
uint32_t GmSkIsSkillAvailable(uint32_t skill) {
    if (!skill) return 1;
    const SkillDef* def = ConstSkillGet(skill);
    const uint32_t map = MsCliGetMapId();
    // Keeps a map id outside the mission table from being looked up; the bans are then skipped and
    // the later tests decide.
    if (map < MISSION_MAP_COUNT) {
        const MissionDef* m = ConstMissionGet(map);
        if ((def->flags & (0x80000 | 0x2000000)) && (m->flags & 0x40000)) return 0;
        if ((def->flags & 0x4) && m->mapType == 1 && m->word13 != 20) return 0;
    }
    if (ConstSealedDeckIsAllSkillsMap(map)) return 1;
    const uint32_t seed = CtlGetServices().prGetValue(GM_SK_PREF_VALUE_SEALED_SEED);
    // Without a seed there is no deck to ask, so a sealed map then falls through to the chapter
    // test.
    if (ConstSealedDeckIsSealedMap(map) && seed) {
        if (def->altSkill != CONST_SKILL_NONE && (def->flags & 0x400000)) {
            skill = def->altSkill;
            // The record must change along with the id, because the profession and flag 0x4 used
            // below have to be those of the alternative skill.
            def = ConstSkillGet(skill);
        }
        const uint32_t onePerBar = (def->flags & 0x4) ? 1 : 0;
        if (onePerBar && def->profession != CharCliCharacterGetPrimaryProfession(CharCliGetControlledAgent())) return 0;
        // The deck is asked under the skill's own profession and then under profession 0; either
        // answer is enough.
        return ConstSealedDeckContains(skill, seed, def->profession, onePerBar) ||
                       ConstSealedDeckContains(skill, seed, 0, onePerBar)
                   ? 1
                   : 0;
    }
    if (def->campaign == 0) return 1;
    // The whole "or" is the condition here: the state flag or a PvP character selects the PvP
    // mask, otherwise the normal one applies.
    const uint32_t mask =
        MsCliTestStateFlag1() || CharCliIsPvpCharacter() ? MsCliGetPvpChapterMask() : MsCliGetChapterMask();
    // Campaigns of 32 and more are refused before the shift, which would be undefined for them.
    // With mask 0x8, campaign 3 is available and campaign 2 is not.
    return def->campaign < 32 && (mask >> def->campaign & 1) ? 1 : 0;
}

uint32_t GmSkGetAttributeRank(uint32_t skill, uint32_t agent) {
    const SkillDef* def = ConstSkillGet(skill);
    if (def->titleTrack == kNoTitle) {
        // The agent's attribute record is looked for before CharCliAttribGet is called, so an
        // agent without one gets 0.
        if (def->attribute >= kNoAttribute || !CharCliGet()->attribs || !CharCliGet()->attribs->Find(agent)) return 0;
        const int32_t rank = CharCliAttribGet(agent, def->attribute)->rank;
        return rank > 0 ? uint32_t(rank) : 0;
    }
    // TitleRank takes no agent: it reads the titles the server sent to this client. Heroes
    // therefore get 0, and any other agent must be the controlled character.
    if (CharCliHeroFindByAgent(agent)) return 0;
    ASSERT(agent == CharCliGetControlledAgent());
    return TitleRank(skill, def->titleTrack);
}

float GmSkGetActivationTime(uint32_t skill) { return ConstSkillGet(skill)->activationTime; }

const uint16_t* GmSkGetAttributeText(uint32_t skill) {
    const uint32_t attribute = ConstSkillGet(skill)->attribute;
    return TextEncodeId(attribute < kNoAttribute ? ConstAttribGetNameId(attribute) : kTextEmpty);
}

const uint16_t* GmSkGetTypeText(uint32_t skill) { return TextEncodeId(GmSkGetTypeTextId(skill, 1)); }

// plain leaves out the qualifiers 0x2, 0x4 and 0x8. Otherwise 0x4 stays, while 0x2 and 0x8 need
// the concise preference: flags 0xE become 0 with plain, 0x4 without the preference and 0xE with
// it. Other bits, such as 0x800000, pass through.
uint32_t GmSkGetTypeTextId(uint32_t skill, uint32_t plain) {
    const SkillDef* def = ConstSkillGet(skill);
    // The empty id is also a signal: GmSkBuildDescription tests for it and leaves out the type
    // part.
    if (def->type == 17 || def->type == 18) return kTextEmpty;
    if (def->type == 29 && MsCliIsChapter5Map()) return kTextEmpty;
    uint32_t flags = def->flags;
    if (plain) flags &= ~uint32_t(0x2 | 0x4 | 0x8);
    if (!Concise()) flags &= ~uint32_t(0x2 | 0x8);
    switch (def->type) {
    case 14: return TypeTextIdAttack(skill, def->attackCompat, def->comboState, flags);
    case 22: return TypeTextIdGlobal(skill, def->profession, def->titleTrack, flags);
    default: return TypeTextIdGeneral(skill, def->type, flags);
    }
}

const uint16_t* GmSkGetDescription(uint32_t skill) { return GmSkGetDescriptionRange(skill, Concise() ? 1 : 0); }

const uint16_t* GmSkGetDescriptionRange(uint32_t skill, uint32_t concise) {
    // Title skills run up to 15, the cap that TitleRank applies; the others show their range up to
    // rank 12.
    const uint32_t high = ConstSkillGet(skill)->titleTrack != kNoTitle ? 15 : 12;
    return GmSkBuildDescription(skill, 0, high, concise);
}

// Equal ends make GmSkAppendValueRange write one number instead of a range.
const uint16_t* GmSkGetDescriptionAtRank(uint32_t skill, uint32_t rank) {
    return GmSkBuildDescription(skill, rank, rank, Concise() ? 1 : 0);
}

// Appends to the caller's array and returns its data, so the pointer is good until the array
// changes or goes away.
const uint16_t* GmSkAppendValueRange(Array<uint16_t>* out, int32_t value0, int32_t value15, uint32_t lowRank,
                                     uint32_t highRank) {
    ArrayReserve(out, 64);
    const int32_t low = ConstSkillScaleByRank(lowRank, value0, value15);
    const int32_t high = ConstSkillScaleByRank(highRank, value0, value15);
    // Compares the unscaled ends, so a value that grows with rank keeps its colour even when a
    // single rank is shown. Equal ends give a plain number.
    const bool varies = value0 != value15;
    if (varies) TextAppendToArrayArgs(out, kTextLiteral, TEXT_PARAM_STR1, u"<c=#8fff8f>", TEXT_PARAM_END);
    if (low == high) TextAppendToArrayArgs(out, kTextNumber, TEXT_PARAM_NUM1, uint32_t(high), TEXT_PARAM_END);
    else
        TextAppendToArrayArgs(out, kTextRange, TEXT_PARAM_NUM1, uint32_t(low), TEXT_PARAM_NUM2, uint32_t(high),
                              TEXT_PARAM_END);
    if (varies) TextAppendToArrayArgs(out, kTextLiteral, TEXT_PARAM_STR1, u"</c>", TEXT_PARAM_END);
    return out->data;
}

const uint16_t* GmSkBuildDescription(uint32_t skill, uint32_t lowRank, uint32_t highRank, uint32_t concise) {
    const SkillDef* def = ConstSkillGet(skill);
    // These arrays own the three value texts until the function returns, so the body that refers
    // to them has to be encoded within it.
    Array<uint16_t> ranges[3];
    for (uint32_t i = 0; i < 3; ++i) GmSkAppendValueRange(&ranges[i], def->values[i][0], def->values[i][1], lowRank, highRank);
    const uint16_t* governing;
    if (def->titleTrack == kNoTitle) {
        // Skills of type 8 name no attribute here even when their record has one.
        governing = def->attribute >= kNoAttribute || def->type == 8
                        ? TextEncodeId(kTextEmpty)
                        : TextEncodeIdArgs(878, TEXT_PARAM_SEG1, TextEncodeId(ConstAttribGetNameId(def->attribute)),
                                           TEXT_PARAM_END);
    } else {
        governing = TextEncodeIdArgs(97702, TEXT_PARAM_SEG1, TextEncodeId(ConstTitleGetNameId(def->titleTrack)),
                                     TEXT_PARAM_END);
    }
    const uint16_t* body = TextEncodeIdArgs(concise ? def->conciseText : def->descriptionText, TEXT_PARAM_SEG1,
                                            ranges[0].data, TEXT_PARAM_SEG2, ranges[1].data, TEXT_PARAM_SEG3,
                                            ranges[2].data, TEXT_PARAM_END);
    const uint32_t type = GmSkGetTypeTextId(skill, 0);
    if (type == kTextEmpty) return TextEncodeIdArgs(877, TEXT_PARAM_SEG1, body, TEXT_PARAM_SEG2, governing, TEXT_PARAM_END);
    return TextEncodeIdArgs(876, TEXT_PARAM_SEG1, TextEncodeId(type), TEXT_PARAM_SEG2, body, TEXT_PARAM_SEG3, governing,
                            TEXT_PARAM_END);
}

const uint16_t* GmSkFormatSeconds(float seconds) {
    ASSERT(seconds >= 0);
    // Works in quarter seconds: 2.5 becomes 10, shown as 2 and a half sign, and 1.9 rounds to 8,
    // shown as 2.
    uint32_t quarters = MathRoundToUnsigned(seconds * 4);
    // A short but real time must not look like none: 0.1 rounds to 0 quarters and is raised to 1,
    // whereas exactly 0 gives the empty text.
    if (seconds > 0 && quarters == 0) quarters = 1;
    // Below one second the whole part is left empty, so 0.75 shows the fraction alone with no
    // leading 0.
    const uint16_t* text =
        quarters < 4 ? TextEncodeId(kTextEmpty) : TextEncodeIdArgs(kTextNumber, TEXT_PARAM_NUM1, quarters / 4, TEXT_PARAM_END);
    static const char16_t kFractions[3][2] = {{u'\u00BC', 0}, {u'\u00BD', 0}, {u'\u00BE', 0}};
    // The remainder is 1 to 3 here, which gives index 0 to 2; whole seconds skip the fraction.
    if (quarters % 4) text = TextConcatIdArgs(text, kTextLiteral, TEXT_PARAM_STR1, kFractions[quarters % 4 - 1], TEXT_PARAM_END);
    return text;
}

// Takes concise from the caller, unlike GmSkGetDescription, which reads the preference.
const uint16_t* GmSkillGetDescription(uint32_t skill, uint32_t concise) { return GmSkGetDescriptionRange(skill, concise); }

void GmSkBindControlServices() {
    // Static because the controls are handed its address. The entries go by position, and several
    // neighbours share one signature, such as the attribute, type and description texts, so the
    // compiler would not notice if two of them were swapped.
    static const GmCtlSkServices kServices{
        GmSkFormatSeconds,      GmSkGetAttributeText,  GmSkGetTypeText,        GmSkGetDescription,
        GmSkGetDescriptionAtRank, GmSkGetActivationTime, GmSkGetAttributeRank, GmSkIsSkillAvailable,
        GmTipSkillProc,
    };
    GmCtlSkSetServices(&kServices);
    GmCtlSkImageSetEquipmentQuery(GmItemGetAgentEquipment);
}
