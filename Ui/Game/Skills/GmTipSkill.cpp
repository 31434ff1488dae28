/*
 * Builds two tooltips out of child frames and sizes them to their contents. The skill tooltip
 * copies its creation block, makes a stat row for each figure the skill has, then a name and a
 * description; broadcasts about attributes, titles and the concise preference later rewrite only
 * the description. The size answer and the layout rely on the same measurements, so a change to
 * the spacing in one has to be made in the other. Vertical positions count upwards from the bottom
 * edge. The upkeep tooltip keeps no state: its three lines are fixed when it is created and are
 * stacked from the top down.
 */
#include "Ui/Game/Skills/GmTipSkill.h"

#include <algorithm>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Client/Const/Const.h"
#include "Client/Const/ConstSkill.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliAttrib.h"
#include "Engine/AgentView/AvFacade.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Shell/Text.h"
#include "Ui/Controls/GmCtlSkStat.h"
#include "Ui/Controls/UiCtlTip.h"
#include "Ui/Game/Skills/GmSkHelpers.h"

namespace {

constexpr uint32_t kControlStyle = 0x300;
constexpr uint32_t kNameColour = 0xFFFFEAB8u, kDescriptionColour = 0xFFF0F0F0u;
constexpr float    kMinStatWidth = 35, kStatRaise = 4, kGap = 5, kNarrow = 200;
// The stat rows, in the order they are laid out from the right edge.
constexpr uint32_t kStatOrder[] = {6, 5, 1, 3, 9, 4, 7};
constexpr uint32_t kHeroToggleAction = 208;
constexpr uint32_t kNoteAttribute = 0x10000030, kNoteTitle = 0x10000065, kNotePrefFlag = 0x1000013E;

// Holds its own copy of the creation block, because later broadcasts need the skill, agent and
// mode again. It is allocated on create and deleted on destroy.
struct TipSkill {
    FrameId        frame;
    GmTipSkillData data;
};
TipSkill* Of(const FrameMsgRecord* rec) { return reinterpret_cast<TipSkill*>(*rec->userData); }

// The energy a skill's cost code stands for; a code past the table (from the
// skill table) costs nothing.
uint32_t EnergyCost(uint32_t skill, const SkillDef* d) {
    if (d->energyCostCode < CONST_SKILL_ENERGY_COST_CODES) return ConstSkillGetEnergyCost(d->energyCostCode);
    LogMsgA(LOG_LEVEL_ERROR, "Skill %u: energy cost code %u is past the cost table", skill, d->energyCostCode);
    return 0;
}

// Decides once, at creation, which rows exist. The kind is also the row's child id, so the later
// passes simply skip kinds that have no child. Kind 3 tests the looked-up cost and not the code,
// so a code that stands for 0 energy gets no row. Kind 6 is left out for both a zero recharge and
// the special "none" value.
bool WantsRow(uint32_t skill, const SkillDef* d, uint32_t kind) {
    switch (kind) {
    case 1: return d->adrenaline != 0;
    case 3: return EnergyCost(skill, d) != 0;
    case 4: return d->byte54 != 0;
    case 9: return d->byte52 != 0 && (d->flags & 0x1);
    case 6: return d->recharge != 0 && d->recharge != CONST_SKILL_RECHARGE_NONE;
    case 5: return d->activationTime != 0;
    case 7: return d->values[2][0] == 0x20000;
    default: return false;
    }
}

// Makes a text child that takes no part in mouse handling. The colour is sent as the address of
// the parameter, which is valid only until this function returns.
FrameId MakeText(FrameId parent, uint32_t childId, uint32_t colour) {
    const FrameId t = FrameCreate(parent, kControlStyle, childId, CtlTextMlProc, 0, nullptr);
    FrameSetMouseMask(t, 0, 0xFFFFFFFFu);
    FrameSendMessage(t, CTL_TEXTML_SET_TEXT_COLOUR, reinterpret_cast<uintptr_t>(&colour), 0);
    return t;
}

// Rebuilds the whole description from the stored block. Range mode asks for the text without a
// rank, rank mode uses the rank given in the block, and any other mode looks up the agent's
// present rank, which is why only that mode has to follow rank changes.
void Refresh(const TipSkill* t) {
    const GmTipSkillData& d = t->data;
    const uint16_t* text = d.mode == GM_TIP_SKILL_MODE_RANGE ? GmSkGetDescription(d.skill)
                           : d.mode == GM_TIP_SKILL_MODE_RANK
                               ? GmSkGetDescriptionAtRank(d.skill, d.rank)
                               : GmSkGetDescriptionAtRank(d.skill, GmSkGetAttributeRank(d.skill, d.agent));
    // The enabled hint wins if both bits are set; with neither, the description stays as it is.
    const uint32_t hint = (d.hintFlags & GM_TIP_SKILL_HINT_HERO_ENABLED)    ? 54515
                          : (d.hintFlags & GM_TIP_SKILL_HINT_HERO_DISABLED) ? 56680
                                                                            : 0;
    if (hint) {
        uint32_t iterator = 0, slot = 0;
        const uint32_t key = FrameFindKeyTableEntry(kHeroToggleAction, &iterator, &slot) ? slot : kHeroToggleAction;
        text = TextConcatIdArgs(TextConcatId(text, 7), hint, TEXT_PARAM_SEG1, ConstKeyGetName(key), TEXT_PARAM_END);
    }
    if (const FrameId desc = FrameGetChild(t->frame, GM_TIP_SKILL_CHILD_DESCRIPTION)) CtlTextMlSetText(desc, text);
}

// The stat rows' widths (each at least 35) and the tallest row.
void MeasureStats(FrameId frame, float* width, float* tallest) {
    *width = 0, *tallest = 0;
    for (uint32_t kind : kStatOrder)
        if (const FrameId row = FrameGetChild(frame, kind)) {
            // The huge box lets the row report its natural size without being limited. Rows 20 and
            // 50 wide add up to 35 + 50 = 85. The minimum must match the one in Layout, or the
            // name would be given the wrong remaining width.
            const FrameSize s = FrameMeasure(row, {1e6f, 1e6f});
            *width += std::max(s.width, kMinStatWidth);
            *tallest = std::max(*tallest, s.height);
        }
}

// The height of the top row: the name beside the stat rows, which stand 4
// units above it.
float TopRow(float nameHeight, float tallest) { return std::max(nameHeight, std::max(tallest - kStatRaise, 0.0f)); }

// Places the stat rows from the right edge inwards, the name in the width left over, and the
// description below both. In a width of 200, rows of 35 and 50 start at 165 and 115, and the name
// gets 115.
void Layout(FrameId frame, float w, float h) {
    const FrameId name = FrameGetChild(frame, GM_TIP_SKILL_CHILD_NAME);
    const FrameId desc = FrameGetChild(frame, GM_TIP_SKILL_CHILD_DESCRIPTION);
    float statsWidth = 0, tallest = 0;
    MeasureStats(frame, &statsWidth, &tallest);
    float right = w;
    for (uint32_t kind : kStatOrder)
        if (const FrameId row = FrameGetChild(frame, kind)) {
            const FrameSize s = FrameMeasure(row, {1e6f, 1e6f});
            const float width = std::max(s.width, kMinStatWidth);
            right -= width;
            // The row's top edge lies 4 above the client height: with h 100 and a row 20 high, it
            // spans 84 to 104.
            FrameSetRect(row, {right, h + kStatRaise - s.height}, {width, s.height});
        }
    float nameHeight = 0;
    if (name) {
        // Clamped because the rows may be wider than the window.
        const float width = std::max(w - statsWidth, 0.0f);
        nameHeight = FrameMeasure(name, {width, h}).height;
        FrameSetRect(name, {0, h - nameHeight}, {width, nameHeight});
    }
    if (desc) {
        // With h 100, a name 18 high and a tallest row of 24, the top row takes max(18, 20) = 20
        // and the description gets 100 - 20 - 5 = 75.
        const float height = std::max(h - TopRow(nameHeight, tallest) - kGap, 0.0f);
        FrameSetRect(desc, {0, 0}, {w, height});
    }
}

// Computes the size that Layout later divides up. The 2 extra units leave the name slightly more
// than its measured width once the stat rows are taken off.
void AnswerSize(FrameId frame, FrameSizeQuery* q) {
    const FrameId name = FrameGetChild(frame, GM_TIP_SKILL_CHILD_NAME);
    const FrameId desc = FrameGetChild(frame, GM_TIP_SKILL_CHILD_DESCRIPTION);
    float statsWidth = 0, tallest = 0;
    MeasureStats(frame, &statsWidth, &tallest);
    const FrameSize nameSize = name ? FrameMeasure(name, {q->availWidth, q->availHeight}) : FrameSize{0, 0};
    float width = nameSize.width + statsWidth + 2;
    // A short name must not squeeze the description into a thin column. A name of 80 with rows of
    // 70 gives 152; if the description measures 190 within the 200 limit, the width becomes 190.
    if (width < kNarrow && desc) width = std::max(width, FrameMeasure(desc, {kNarrow, q->availHeight}).width);
    // Measured only now, since the wrapped height depends on the final width.
    const float descHeight = desc ? FrameMeasure(desc, {width, q->availHeight}).height : 0;
    q->answer[0] = width;
    q->answer[1] = TopRow(nameSize.height, tallest) + descHeight + kGap;
}

}  // namespace

uint32_t GmTipSkillProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: UiCtlTipSetChrome(reinterpret_cast<FrameClassInfo*>(wparam)); break;
    case FRAME_MSG_CREATE: {
        // The block is required and must name a skill, because the skill's definition is read
        // below without a further test.
        const auto* p = reinterpret_cast<const GmTipSkillData*>(wparam);
        ASSERT(p != nullptr && p->skill != 0);
        ASSERT(*rec->userData == 0);
        auto* t = new TipSkill{frame, *p};
        *rec->userData = reinterpret_cast<uintptr_t>(t);
        const SkillDef* d = ConstSkillGet(p->skill);
        // These must be the same kinds as in kStatOrder; a kind missing there would get a row that
        // is neither measured nor placed.
        for (uint32_t kind : {1u, 3u, 4u, 9u, 6u, 5u, 7u})
            if (WantsRow(p->skill, d, kind)) {
                // The parameter block is a local of this loop pass, so its address is good only
                // during the creation call.
                const GmCtlSkStatParams stat{p->skill, kind};
                const FrameId row =
                    FrameCreate(frame, kControlStyle, kind, GmCtlSkStatProc, reinterpret_cast<uintptr_t>(&stat), nullptr);
                FrameSetMouseMask(row, 0, 0xFFFFFFFFu);
            }
        CtlTextMlSetText(MakeText(frame, GM_TIP_SKILL_CHILD_NAME, kNameColour), TextEncodeId(d->nameText));
        MakeText(frame, GM_TIP_SKILL_CHILD_DESCRIPTION, kDescriptionColour);
        // Must follow the creation of the description child, as Refresh does nothing when it finds
        // none.
        Refresh(t);
        if (p->mode == GM_TIP_SKILL_MODE_AGENT_RANK) {
            FrameRegisterBroadcast(frame, kNoteAttribute);
            FrameRegisterBroadcast(frame, kNoteTitle);
        }
        // Registered in every mode, because the concise preference is not tied to a rank.
        FrameRegisterBroadcast(frame, kNotePrefFlag);
        break;
    }
    case FRAME_MSG_DESTROY:
        delete Of(rec);
        *rec->userData = 0;
        break;
    case FRAME_MSG_CLIENT_RECT:
        if (const auto* info = reinterpret_cast<const FrameClientInfo*>(wparam); info && frame)
            Layout(frame, info->width, info->height);
        break;
    case FRAME_MSG_SIZE_QUERY:
        if (frame) AnswerSize(frame, reinterpret_cast<FrameSizeQuery*>(wparam));
        break;
    case kNoteAttribute: {
        struct Note {
            uint32_t                  agent;
            const CharCliAttribEntry* entry;
        };
        const TipSkill* t = frame ? Of(rec) : nullptr;
        const auto*     n = reinterpret_cast<const Note*>(wparam);
        // The entry is tested before it is read. Only a change to this agent in the attribute of
        // this skill leads to a new text.
        if (t && n && n->agent == t->data.agent && n->entry &&
            n->entry->attribute == ConstSkillGet(t->data.skill)->attribute)
            Refresh(t);
        break;
    }
    case kNoteTitle:
        // Here wparam is the title track itself, whereas the preference note below passes a
        // pointer to words whose first is the flag.
        if (const TipSkill* t = frame ? Of(rec) : nullptr; t && wparam == ConstSkillGet(t->data.skill)->titleTrack)
            Refresh(t);
        break;
    case kNotePrefFlag:
        if (const TipSkill* t = frame ? Of(rec) : nullptr;
            t && wparam && reinterpret_cast<const uint32_t*>(wparam)[0] == GM_SK_PREF_FLAG_CONCISE)
            Refresh(t);
        break;
    default: break;
    }
    if (frame && !FrameIsValid(frame)) return 0;
    return FrameCallNext(rec, wparam, lparam);
}

namespace {

constexpr uint32_t kUpkeepNameColour = 0xFFFFFF80u, kWhite = 0xFFFFFFFFu;
constexpr uint32_t kCharacterViewType = 219, kTextSomeone = 704, kTextUpkeepHint = 1114;
constexpr uint32_t kUpkeepChildren = 3;

// Counterpart of MakeText for plain text. The text is set straight away because these lines never
// change afterwards.
FrameId MakeLine(FrameId parent, uint32_t childId, uint32_t colour, const uint16_t* text) {
    const FrameId t = FrameCreate(parent, kControlStyle, childId, CtlTextProc, 0, nullptr);
    FrameSetMouseMask(t, 0, 0xFFFFFFFFu);
    FrameSendMessage(t, CTL_TEXT_SET_STYLE, 0, 0);
    FrameSendMessage(t, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&colour), 0);
    FrameSendMessage(t, CTL_TEXT_SET_ENCODED, reinterpret_cast<uintptr_t>(text), 0);
    return t;
}

}  // namespace

// Uses the child ids 0 to 2 both as identity and as top-to-bottom order, so a further line needs
// kUpkeepChildren raised to be measured and placed.
uint32_t GmUpkeepTipProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: {
        auto* info = reinterpret_cast<FrameClassInfo*>(wparam);
        UiCtlTipSetChrome(info);
        *info->style |= 0x20;
        break;
    }
    case FRAME_MSG_CREATE: {
        const auto* p = reinterpret_cast<const GmUpkeepTipData*>(wparam);
        ASSERT(p != nullptr);
        MakeLine(frame, 0, kUpkeepNameColour, TextEncodeId(ConstSkillGet(p->skill)->nameText));
        // The name is asked for only if the target's view type is the character one. Any other
        // target, or a character whose name comes back null, is shown with the general "someone"
        // text.
        const uint16_t* target = AvGetAgentViewType(p->target) == kCharacterViewType
                                     ? CharCliCharacterGetName(p->target)
                                     : nullptr;
        MakeLine(frame, 1, kWhite, target ? target : TextEncodeId(kTextSomeone));
        MakeLine(frame, 2, kWhite, TextEncodeId(kTextUpkeepHint));
        FrameSetMouseMask(frame, 0, 0xFFFFFFFFu);
        break;
    }
    case FRAME_MSG_CLIENT_RECT:
        if (const auto* info = reinterpret_cast<const FrameClientInfo*>(wparam); info && frame) {
            // Each line's height is taken off before it is placed, as positions are bottom edges:
            // three lines of 16 in a height of 48 land at 32, 16 and 0.
            float top = info->height;
            for (uint32_t i = 0; i < kUpkeepChildren; ++i)
                if (const FrameId line = FrameGetChild(frame, i)) {
                    const FrameSize s = FrameMeasure(line, {info->width, info->height});
                    top -= s.height;
                    FrameSetRect(line, {0, top}, {s.width, s.height});
                }
        }
        break;
    case FRAME_MSG_SIZE_QUERY:
        if (frame) {
            auto* q = reinterpret_cast<FrameSizeQuery*>(wparam);
            float width = 0, height = 0;
            for (uint32_t i = 0; i < kUpkeepChildren; ++i)
                if (const FrameId line = FrameGetChild(frame, i)) {
                    const FrameSize s = FrameMeasure(line, {q->availWidth, q->availHeight});
                    width = std::max(width, s.width);
                    height += s.height;
                }
            q->answer[0] = width;
            q->answer[1] = height;
            return 0;
        }
        break;
    default: break;
    }
    if (frame && !FrameIsValid(frame)) return 0;
    return FrameCallNext(rec, wparam, lparam);
}
