/*
 * Shows one character's summary as a stack of text lines and answers other code's questions about
 * that character. Creation and the set-name message both end in SetName, which looks the name up
 * in the account list, decodes its summary, fills the lines and stores the values that Handle
 * later returns. SetName also enables or disables lines, and the layout and size callbacks skip
 * disabled ones, so the enabled state decides what takes up room. The children must exist before
 * the first SetName, because text sent to a missing child is dropped silently.
 */
#include "Ui/Pregame/UiChInfo.h"

#include <algorithm>
#include <cstring>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Client/Net/GcAccount.h"
#include "Client/State/CharCliQuery.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Client/State/PlaceholderChNames.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Ui/Pregame/UiChSummary.h"

namespace {

constexpr uint32_t kNameUnits = 20;
// Bits of flags_. The PvP bit is bit 0, so masking with it already gives 0 or 1.
constexpr uint32_t kFlagPvp = 0x01, kFlagValid = 0x02, kFlagBit14 = 0x04;
constexpr uint32_t kTextName = 8, kTextPvp = 457, kTextOther = 456, kTextLevel = 458, kTextLocation = 455;
constexpr uint32_t kTextOutpost = 511, kTextNoInfo = 460, kTextSuffixSet = 10, kTextSuffixClear = 11;
constexpr uint32_t kTextNoProfession = 3, kTextTwoProfessions = 767;
// Both limits are inclusive. UI_CH_INFO_NO_PROFESSION (11) lies just above the first and so counts
// as no profession.
constexpr uint32_t kMaxProfession = 10, kMaxCampaign = 5;
constexpr uint32_t kAppearanceSex = 6;
constexpr uint32_t kStyleChild = 0x300, kNameTextStyle = 8;
constexpr uint32_t kPlaceStack = 0x114, kTrimLeft = 0x4, kTrimTop = 0x10;
constexpr float kIndent = 15, kMinWidth = 256, kMinHeight = 140;
// Creation and stacking order of the children.
constexpr uint32_t kOrder[] = {UI_CH_INFO_NAME,  UI_CH_INFO_PROFESSIONS, UI_CH_INFO_KIND,   UI_CH_INFO_CAMPAIGN,
                               UI_CH_INFO_LEVEL, UI_CH_INFO_LOCATION,    UI_CH_INFO_NO_INFO};
// The lines that need a decoded summary. The name is absent because it shows either way, and the
// no-information line because it is switched opposite to these.
constexpr uint32_t kDetailLines[] = {UI_CH_INFO_CAMPAIGN, UI_CH_INFO_LEVEL, UI_CH_INFO_LOCATION, UI_CH_INFO_PROFESSIONS,
                                     UI_CH_INFO_KIND};

uint32_t NameId(uint32_t profession, bool shortNames) {
    return shortNames ? ConstCharGetProfessionShortNameId(profession) : ConstCharGetProfessionNameId(profession);
}

class CUiChInfo : public CUiFrame {
public:
    // Answers come from the fields the last SetName stored, with no new lookup. Returning false
    // means the message was not handled here.
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
        switch (rec->msg) {
        // An unknown campaign goes out as 0xFFFFFFFF, so the asker must convert back to a signed
        // value to see -1.
        case UI_CH_INFO_MSG_CAMPAIGN: *result = uint32_t(campaign_); return true;
        case UI_CH_INFO_MSG_PVP: *result = flags_ & kFlagPvp; return true;
        case UI_CH_INFO_MSG_PRIMARY: *result = primary_; return true;
        case UI_CH_INFO_MSG_SECONDARY: *result = secondary_; return true;
        case UI_CH_INFO_MSG_VALID: *result = (flags_ & kFlagValid) ? 1 : 0; return true;
        case UI_CH_INFO_MSG_SET_NAME:
            SetName(reinterpret_cast<const char16_t*>(w));
            *result = 0;
            return true;
        default: return false;
        }
    }
    void OnCreate(uintptr_t w) override {
        ASSERT(w != 0);
        for (uint32_t id : kOrder) {
            const FrameId c = FrameCreate(frame, id == UI_CH_INFO_NO_INFO ? 0 : kStyleChild, id, CtlTextProc, 0, nullptr);
            if (id == UI_CH_INFO_NAME) FrameSetTextStyle(c, kNameTextStyle);
        }
        SetName(reinterpret_cast<const char16_t*>(w));
    }
    // Must walk the same lines with the same indent and gaps as OnQuerySize, or the measured size
    // will not fit what is placed.
    void OnRect(uintptr_t w) override {
        const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
        // With no area there is nothing to divide, so the children keep their previous placement.
        if (info->width == 0 || info->height == 0) return;
        FrameRect r{info->left, info->bottom, info->right, info->top};
        FrameRectTrim(kTrimLeft, &r, kIndent);
        const float half = FrameGetFontHeight(frame) / 2;
        // One rectangle runs through the whole loop, so the order of kOrder is the order on
        // screen.
        for (uint32_t id : kOrder) {
            const FrameId c = FrameGetChild(frame, id);
            if (!c || !FrameIsEnabled(c)) continue;
            FrameRectTrim(kTrimTop, &r, half);
            FramePlace(c, kPlaceStack, &r, nullptr);
        }
    }
    void OnQuerySize(uintptr_t w) override {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        FrameRect r{0, 0, q->availWidth, q->availHeight};
        FrameRectTrim(kTrimLeft, &r, kIndent);
        FrameSize extent{0, 0};
        const float half = FrameGetFontHeight(frame) / 2;
        for (uint32_t id : kOrder) {
            const FrameId c = FrameGetChild(frame, id);
            if (!c || !FrameIsEnabled(c)) continue;
            FrameRectTrimAccum(kTrimTop, &r, half, &extent);
            FramePlaceMeasure(c, kPlaceStack, &r, nullptr, &extent);
        }
        // One more gap below the last line, matching the one above each line.
        FrameRectTrimAccum(kTrimTop, &r, half, &extent);
        // The indent was trimmed without being added to the extent, so it is added here: a
        // measured width of 300 asks for 315, while 200 gives 215 and is raised to 256.
        q->answer[0] = std::max(extent.width + kIndent, kMinWidth);
        q->answer[1] = std::max(extent.height, kMinHeight);
    }

private:
    void Set(uint32_t id, const TextWord* text) {
        if (const FrameId c = FrameGetChild(frame, id)) CtlTextSetText(c, text);
    }
    void Enable(uint32_t id, bool on) {
        if (const FrameId c = FrameGetChild(frame, id)) FrameEnable(c, on);
    }

    // Rebuilds the whole panel state for a name of at most 20 units; anything longer is cut. Both
    // outcomes set every stored field and the enabled state of the lines, so nothing from the
    // previous character remains in the answers.
    void SetName(const char16_t* name) {
        ASSERT(name != nullptr);
        uint32_t n = 0;
        while (n < kNameUnits && name[n]) ++n;
        // The zero fill matters beyond tidiness: the comparison below covers the full array, so
        // the units after a short name must be zero.
        std::memset(name_, 0, sizeof name_);
        std::memcpy(name_, name, n * sizeof(char16_t));

        // The account list comes from the login server and may have changed
        // under the screen (a rename answered in between): a name it no
        // longer lists shows as a character without information.
        GcCharacterSummary found{};
        GcFindCharacter(name_, &found);
        const bool listed = std::memcmp(found.name, name_, sizeof name_) == 0;
        if (!listed) LogMsgA(LOG_LEVEL_NOTICE, "Ui: the info panel's character is not in the account list");
        CUiChSummary s;
        int upgraded = 0;
        // The order of tests counts: the size is checked against the buffer before the decoder
        // reads it, and s is used further down only when all of them pass.
        const bool valid = listed && found.dataSize <= sizeof found.data &&
                           UiChSummaryDecode(&s, found.dataSize, found.data, &upgraded) && !upgraded;

        // The suffix follows one appearance field, which is read only from a valid summary;
        // without one the clear variant is used.
        const uint32_t suffix =
            valid && CharCliAppearanceGetField(kAppearanceSex, s.appearance) ? kTextSuffixSet : kTextSuffixClear;
        // Set before the validity branch, so the name shows in both cases.
        Set(UI_CH_INFO_NAME, TextEncodeIdArgs(kTextName, TEXT_PARAM_STR1, name_, TEXT_PARAM_END));
        if (!valid) {
            campaign_ = -1;
            primary_ = secondary_ = UI_CH_INFO_NO_PROFESSION;
            flags_ = 0;
            Set(UI_CH_INFO_NO_INFO, TextConcatId(TextEncodeId(kTextNoInfo), suffix));
            for (uint32_t id : kDetailLines) Enable(id, false);
            Enable(UI_CH_INFO_NO_INFO, true);
            return;
        }
        campaign_ = int32_t(s.campaign);
        primary_ = UiChSummaryGetPrimary(&s);
        secondary_ = s.secondary;
        const bool pvp = s.pvp != 0;
        // A valid PvP character with s.flag clear gives 0x02 | 0x01 = 3.
        flags_ = kFlagValid | (pvp ? kFlagPvp : 0) | (s.flag ? kFlagBit14 : 0);
        // Has to precede the PvP case below, which disables the campaign line again; this call
        // also brings back lines hidden by an earlier invalid name.
        for (uint32_t id : kDetailLines) Enable(id, true);
        Enable(UI_CH_INFO_NO_INFO, false);

        Set(UI_CH_INFO_KIND, TextConcatId(TextEncodeId(pvp ? kTextPvp : kTextOther), suffix));
        if (pvp) Enable(UI_CH_INFO_CAMPAIGN, false);
        else if (s.campaign >= 1 && s.campaign <= kMaxCampaign)
            Set(UI_CH_INFO_CAMPAIGN, TextConcatId(TextEncodeId(ConstChapterGetNameId(s.campaign)), suffix));
        Set(UI_CH_INFO_LEVEL,
            TextConcatId(TextEncodeIdArgs(kTextLevel, TEXT_PARAM_NUM1, s.level, TEXT_PARAM_END), suffix));
        Set(UI_CH_INFO_PROFESSIONS, TextConcatId(UiChProfessionText(primary_, secondary_, false), suffix));
        // The map id is the summary's: one the mission table does not hold
        // (877, "no map", and above) names no place.
        uint32_t place = 0;
        // A summary with its own location takes the outpost text and its map id is not consulted.
        // Otherwise the id is range-checked before it indexes the mission table.
        if (UiChSummaryHasLocation(&s)) place = kTextOutpost;
        else if (s.mapId != 0 && s.mapId < MISSION_MAP_COUNT) place = ConstMissionGet(s.mapId)->nameTextId;
        if (place)
            Set(UI_CH_INFO_LOCATION,
                TextEncodeIdArgs(kTextLocation, TEXT_PARAM_SEG1, TextEncodeId(place), TEXT_PARAM_END));
    }

    char16_t name_[kNameUnits] = {};
    // The initial values equal those of the invalid case, so a question asked before the first
    // fill reports nothing known.
    int32_t  campaign_ = -1;
    uint32_t flags_ = 0;
    uint32_t primary_ = UI_CH_INFO_NO_PROFESSION, secondary_ = UI_CH_INFO_NO_PROFESSION;
};

}  // namespace

// Out-of-range ids are folded into none: (3, 11) gives the name of 3 alone and (11, 0) gives text
// 3. A valid secondary selects the two-name form even when the primary is 0, so (0, 5) joins the
// names of 0 and 5.
const TextWord* UiChProfessionText(uint32_t primary, uint32_t secondary, bool shortNames) {
    const uint32_t a = primary > kMaxProfession ? 0 : primary;
    if (secondary == 0 || secondary > kMaxProfession) {
        if (a == 0) return TextEncodeId(kTextNoProfession);
        return TextEncodeId(NameId(a, shortNames));
    }
    return TextEncodeIdArgs(kTextTwoProfessions, TEXT_PARAM_SEG1, TextEncodeId(NameId(a, shortNames)), TEXT_PARAM_SEG2,
                            TextEncodeId(NameId(secondary, shortNames)), TEXT_PARAM_END);
}

void UiChInfoSetName(FrameId panel, const char16_t* name) {
    FrameSendMessage(panel, UI_CH_INFO_MSG_SET_NAME, reinterpret_cast<uintptr_t>(name), 0);
}

uint32_t UiChInfoProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CUiChInfo>::Proc(rec, wparam, lparam);
}
