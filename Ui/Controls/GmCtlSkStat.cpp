/*
 * Shows one statistic of a skill through an icon child and a text child. Skill and type are fixed
 * at creation, when the value text is computed once; the tooltip computes its text anew on
 * request, through the same GmCtlSkStatValueText. All controls share one image list, which is
 * created by the first-use message and closed by the last-frame message, both of which arrive
 * without a frame.
 */
#include "Ui/Controls/GmCtlSkStat.h"

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/RtlMath.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlImageList.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrImgList.h"
#include "Shell/Text.h"
#include "Ui/Controls/GmCtlSkServices.h"
#include "Ui/Controls/UiTip.h"
#include "Client/Const/ConstSkill.h"

namespace {

// Both tables are indexed by stat type; type 3, for example, has cell 1 and label 907. A missing
// entry would silently become 0. The sheet has 8 columns and 2 rows, 16 cells, so the highest cell
// used, 10, lies inside it.
constexpr uint32_t kIconCells[GM_SK_STAT_TYPES]  = {8, 4, 5, 1, 7, 2, 3, 0, 6, 10};
constexpr uint32_t kLabelTexts[GM_SK_STAT_TYPES] = {3, 905, 906, 907, 73188, 910, 908, 909, 3, 3};
constexpr uint32_t kTextNone = 3, kTextNumber = 4, kTextCount = 5, kTextNested = 858;
constexpr uint32_t kIconStyle = 0x300, kValueStyle = 0x88300, kValueTextStyle = 1;
constexpr uint32_t kPlaceFlags = 0x8A, kTrimSide = 0x10;
constexpr float    kGap = 4;

// The one image list of every stat icon, between the class's first use and
// its last frame.
HFrameImageList g_icons = nullptr;

const uint16_t* Number(uint32_t value) { return TextEncodeIdArgs(kTextNumber, TEXT_PARAM_NUM1, value, TEXT_PARAM_END); }
const uint16_t* Nested(const uint16_t* text) {
    return TextEncodeIdArgs(kTextNested, TEXT_PARAM_SEG1, text, TEXT_PARAM_END);
}

// The tooltip's text object: the label of the stat with its value.
class CSkillStatTip final : public CUiTipProvider {
public:
    CSkillStatTip(uint32_t skill, uint32_t type) : skill_(skill), type_(type) {}
    // Built on each request because the result is a scratch text, which is not to be kept.
    const uint16_t* GetText() override { return GmCtlSkStatTipText(skill_, type_); }
    uint32_t OnMessage(const FrameMsgRecord*, uintptr_t, uintptr_t) override { return 0; }
    void GetBroadcasts(Array<uint32_t>*) override {}

private:
    uint32_t skill_, type_;
};

// The tooltip's creation block. MakeTip casts the generic parameter back to this type, so it may
// serve as factory only for blocks laid out like this one.
struct TipBlock {
    UiTipProviderFactory factory;
    uint32_t             skill, type;
};
CUiTipProvider* MakeTip(const UiTipProviderParam* block) {
    const auto* b = reinterpret_cast<const TipBlock*>(block);
    return new CSkillStatTip(b->skill, b->type);
}

CSkillStat* Of(const FrameMsgRecord* rec) { return reinterpret_cast<CSkillStat*>(*rec->userData); }

// The parameters are copied into the object, so the caller's block is not needed afterwards.
void Create(FrameMsgRecord* rec, const GmCtlSkStatParams* params) {
    ASSERT(params != nullptr);
    ASSERT(*rec->userData == 0);
    auto* s = new CSkillStat{rec->frame, params->skill, params->type};
    *rec->userData = reinterpret_cast<uintptr_t>(s);
    const FrameId icon = FrameCreate(s->frame, kIconStyle, GM_SK_STAT_CHILD_ICON, CtlImageListProc, 0, nullptr);
    // Without an image list the icon child is still created, but no cell is set on it.
    if (g_icons) {
        const CtlImageListCell cell{g_icons, GmCtlSkStatIconCell(s->type)};
        FrameSendMessage(icon, CTL_IMAGELIST_MSG_SET, reinterpret_cast<uintptr_t>(&cell), 0);
    }
    const FrameId value = FrameCreate(s->frame, kValueStyle, GM_SK_STAT_CHILD_VALUE, CtlTextProc,
                                      reinterpret_cast<uintptr_t>(GmCtlSkStatValueText(s->skill, s->type)), nullptr);
    FrameSetTextStyle(value, kValueTextStyle);
    const TipBlock tip{MakeTip, s->skill, s->type};
    FrameSetTooltip(s->frame, 0, UiTipProviderProc, &tip, sizeof tip);
}

// One rectangle runs through all three calls, so their order matters: the icon is placed first,
// then the gap is trimmed, and the value gets what is left.
void Place(const CSkillStat* s, const FrameClientInfo* info) {
    FrameRect r{0, 0, info->width, info->height};
    FramePlace(FrameGetChild(s->frame, GM_SK_STAT_CHILD_ICON), kPlaceFlags, &r, nullptr);
    FrameRectTrim(kTrimSide, &r, kGap);
    FramePlace(FrameGetChild(s->frame, GM_SK_STAT_CHILD_VALUE), kPlaceFlags, &r, nullptr);
}

void Measure(const CSkillStat* s, const FrameSizeQuery* query) {
    const FrameSize icon  = FrameMeasure(FrameGetChild(s->frame, GM_SK_STAT_CHILD_ICON), {0, 0});
    const FrameSize value = FrameMeasure(FrameGetChild(s->frame, GM_SK_STAT_CHILD_VALUE), {0, 0});
    query->answer[0] = icon.width + value.width;
    // The taller child decides: an icon 16 high beside a text 12 high gives 16.
    query->answer[1] = icon.height > value.height ? icon.height : value.height;
}

}  // namespace

// Types from 10 up fall back to cell 0 here and to text 3 in the label lookup, so neither table is
// read past its end.
uint32_t GmCtlSkStatIconCell(uint32_t type) { return type < GM_SK_STAT_TYPES ? kIconCells[type] : 0; }
uint32_t GmCtlSkStatLabelText(uint32_t type) { return type < GM_SK_STAT_TYPES ? kLabelTexts[type] : kTextNone; }

// Types 2 and 7 show the fixed numbers 5 and 1 whatever the skill. Types 0, 8 and those from 10 up
// have no value and give text 3.
const uint16_t* GmCtlSkStatValueText(uint32_t skill, uint32_t type) {
    // Skill ids come from the game server: one beyond the skill table has no values.
    if (skill > CONST_SKILL_MAX_ID) return TextEncodeId(kTextNone);
    const SkillDef* def = ConstSkillGet(skill);
    switch (type) {
    case 1: {
        // Adrenaline in strikes: 25 units a strike, rounded up in single precision.
        const float strikes = float(def->adrenaline) * 0.04f;
        return Number(MathCeilToUnsigned(strikes));
    }
    case 2: return Nested(Number(5));
    case 3: return Number(ConstSkillGetEnergyCost(def->energyCostCode));
    case 4: return Nested(Number(def->byte54));
    // Negative times are shown as 0. The text comes from the bound services, so it is empty while
    // none are bound.
    case 5: return GmCtlSkGetServices().formatSeconds(def->activationTime > 0 ? def->activationTime : 0.0f);
    case 6: return Number(def->recharge);
    case 7: return TextEncodeIdArgs(kTextCount, TEXT_PARAM_NUM1, 1u, TEXT_PARAM_END);
    case 9: return Number(def->byte52);
    default: return TextEncodeId(kTextNone);
    }
}

const uint16_t* GmCtlSkStatTipText(uint32_t skill, uint32_t type) {
    return TextEncodeIdArgs(GmCtlSkStatLabelText(type), TEXT_PARAM_SEG1, GmCtlSkStatValueText(skill, type),
                            TEXT_PARAM_END);
}

uint32_t GmCtlSkStatProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    switch (rec->msg) {
    case FRAME_MSG_PROC_FIRST_USE:
        // Only the message without a frame concerns the shared list; the assertion holds because
        // the last-frame case resets the pointer.
        if (!rec->frame) {
            ASSERT(g_icons == nullptr);
            char16_t name[4];
            FileNameFromId(GM_SK_STAT_ICON_FILE, name);
            g_icons = FrameImageListCreateNamed(19, 7, 18, 16, 16, 128, 32, name, 11);
        }
        break;
    case FRAME_MSG_LAST_FRAME_GONE:
        if (!rec->frame && g_icons) {
            HandleClose(g_icons);
            g_icons = nullptr;
        }
        break;
    case FRAME_MSG_CREATE: Create(rec, reinterpret_cast<const GmCtlSkStatParams*>(wparam)); break;
    case FRAME_MSG_DESTROY:
        delete Of(rec);
        *rec->userData = 0;
        break;
    case FRAME_MSG_CLIENT_RECT:
        if (const CSkillStat* s = Of(rec)) Place(s, reinterpret_cast<const FrameClientInfo*>(wparam));
        break;
    case FRAME_MSG_SIZE_QUERY: {
        // The next handler runs first, so that Measure's answer replaces its own. It may also have
        // destroyed the frame, hence the validity check before userData is read.
        const uint32_t result = FrameCallNext(rec, wparam, lparam);
        if (FrameIsValid(rec->frame))
            if (const CSkillStat* s = Of(rec)) Measure(s, reinterpret_cast<const FrameSizeQuery*>(wparam));
        return result;
    }
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}
