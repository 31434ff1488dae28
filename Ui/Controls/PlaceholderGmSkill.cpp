#include "Ui/Controls/PlaceholderGmSkill.h"

#include "Base/rtl/Assert.h"
#include "Base/rtl/RtlMath.h"
#include "Shell/Text.h"

namespace {
bool s_record = false;
std::vector<GmTipSkillData>& Tips() {
    static std::vector<GmTipSkillData> v;
    return v;
}
}  // namespace

const uint16_t* GmSkFormatSeconds(float seconds) {
    ASSERT(seconds >= 0);
    uint32_t quarters = MathRoundToUnsigned(seconds * 4);
    if (seconds > 0 && quarters == 0) quarters = 1;
    const TextWord* text = quarters < 4 ? TextEncodeId(1) : TextEncodeIdArgs(4, TEXT_PARAM_NUM1, quarters / 4, 0);
    static const char16_t kFractions[3][2] = {{u'\u00BC', 0}, {u'\u00BD', 0}, {u'\u00BE', 0}};
    if (quarters % 4) text = TextConcatIdArgs(text, 8, TEXT_PARAM_STR1, kFractions[quarters % 4 - 1], 0);
    return text;
}

uint32_t GmTipSkillProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (rec->frame && rec->msg == FRAME_MSG_CREATE && s_record && wparam) {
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
