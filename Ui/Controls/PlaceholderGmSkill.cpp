/*
 * Supplies skill texts, times and ranks from the constant skill table and the character client,
 * and logs skill tooltips while recording is on. The text functions return encoded text built from
 * ids and parameters. Descriptions come either from the numbered texts chosen by a preference flag
 * or from a table that GmSkillPlaceholderSetDescription fills.
 */
#include "Ui/Controls/PlaceholderGmSkill.h"

#include "Base/rtl/Assert.h"
#include "Base/rtl/RtlMath.h"
#include "Client/State/CharCliAttrib.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Client/State/PlaceholderChNames.h"
#include "Engine/Controls/CtlServices.h"
#include "Shell/Text.h"

#include <set>
#include <unordered_map>
#include "Client/Const/ConstSkill.h"

namespace {
bool s_record = false;
std::set<uint32_t>& Unavailable() {
    static std::set<uint32_t> s;
    return s;
}
std::vector<GmTipSkillData>& Tips() {
    static std::vector<GmTipSkillData> v;
    return v;
}
}  // namespace

const uint16_t* GmSkFormatSeconds(float seconds) {
    ASSERT(seconds >= 0);
    // Works in quarter seconds: 2.5 gives 10, shown as 10 / 4 = 2 and the fraction at index 10 % 4
    // - 1 = 1, a half.
    uint32_t quarters = MathRoundToUnsigned(seconds * 4);
    // A short but real time must not read as none: 0.1 rounds to 0 quarters and is shown as one
    // quarter.
    if (seconds > 0 && quarters == 0) quarters = 1;
    // Below one second the whole number is left out: 0.75 shows the three-quarter sign without a
    // 0.
    const TextWord* text = quarters < 4 ? TextEncodeId(1) : TextEncodeIdArgs(4, TEXT_PARAM_NUM1, quarters / 4, 0);
    static const char16_t kFractions[3][2] = {{u'\u00BC', 0}, {u'\u00BD', 0}, {u'\u00BE', 0}};
    if (quarters % 4) text = TextConcatIdArgs(text, 8, TEXT_PARAM_STR1, kFractions[quarters % 4 - 1], 0);
    return text;
}

uint32_t GmTipSkillProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (rec->frame && rec->msg == FRAME_MSG_CREATE && s_record && wparam) {
        // Keeps the newest 64, dropping the oldest.
        if (Tips().size() == 64) Tips().erase(Tips().begin());
        Tips().push_back(*reinterpret_cast<const GmTipSkillData*>(wparam));
    }
    return FrameCallNext(rec, wparam, lparam);
}

void PlaceholderGmSkillRecord(bool on) {
    s_record = on;
    Tips().clear();
}
const std::vector<GmTipSkillData>& PlaceholderGmSkillTips() { return Tips(); }

const uint16_t* GmSkAttributeNameText(uint32_t skill) {
    const uint32_t attribute = ConstSkillGet(skill)->attribute;
    // Attributes run from 0 to 50; a skill with a higher value has no name to look up and gets
    // text 1.
    return attribute <= 50 ? TextEncodeId(ConstAttribGetNameId(attribute)) : TextEncodeId(1);
}

const uint16_t* GmSkTypeNameText(uint32_t skill) {
    const uint32_t type = ConstSkillGet(skill)->type;
    ASSERT(type < 100);
    // Type 7 gives text 900507; the assertion keeps the id within 900500 to 900599.
    return TextEncodeId(900500 + type);
}

const uint16_t* GmSkDescriptionText(uint32_t skill) {
    // Preference flag 50 moves the id by 2, here and in GmSkDescriptionAtRank.
    const uint32_t id = CtlGetServices().prGetFlag(50) ? 900702 : 900700;
    return TextEncodeIdArgs(id, TEXT_PARAM_NUM1, skill, TEXT_PARAM_END);
}

const uint16_t* GmSkDescriptionAtRank(uint32_t skill, uint32_t rank) {
    const uint32_t id = CtlGetServices().prGetFlag(50) ? 900703 : 900701;
    return TextEncodeIdArgs(id, TEXT_PARAM_NUM1, skill, TEXT_PARAM_NUM2, rank, TEXT_PARAM_END);
}

float GmSkGetActivationTime(uint32_t skill) { return ConstSkillGet(skill)->activationTime; }

uint32_t GmSkGetAttributeRank(uint32_t skill, uint32_t agent) {
    const uint32_t attribute = ConstSkillGet(skill)->attribute;
    // The order matters: the set must exist before Find, and the agent be found in it before its
    // entry is read.
    if (attribute > 50 || !CharCliGet()->attribs || !CharCliGet()->attribs->Find(agent)) return 0;
    // This is the rank field, not effectiveRank; a negative one counts as 0.
    const int32_t rank = CharCliAttribGet(agent, attribute)->rank;
    return rank > 0 ? uint32_t(rank) : 0;
}

uint32_t GmSkIsAvailable(uint32_t skill) { return skill && Unavailable().count(skill) ? 0 : 1; }

void UiCtlSizeAccept(FrameSizeQuery* query) {
    // Takes all the space on offer.
    query->answer[0] = query->availWidth;
    query->answer[1] = query->availHeight;
}

namespace {
std::unordered_map<uint64_t, uint32_t> s_descriptions;  // skill << 1 | concise -> text id
}  // namespace

const uint16_t* GmSkillGetDescription(uint32_t skill, uint32_t concise) {
    // Widened before the shift so that no high bit is lost. Skill 5 has key 10, or 11 when
    // concise; any nonzero `concise` counts as 1.
    const auto it = s_descriptions.find(uint64_t(skill) << 1 | (concise ? 1 : 0));
    // Without a description set, the skill's name stands in.
    return TextEncodeId(it != s_descriptions.end() ? it->second : ConstSkillGet(skill)->nameText);
}
void GmSkillPlaceholderSetDescription(uint32_t skill, uint32_t concise, uint32_t textId) {
    // Builds the key just as GmSkillGetDescription does; a second call for the same pair replaces
    // the text.
    s_descriptions[uint64_t(skill) << 1 | (concise ? 1 : 0)] = textId;
}
