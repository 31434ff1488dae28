// The reward point display and the free unlock summary (see VnRewardPoints.h).
#include "Ui/Game/Vendor/VnRewardPoints.h"

#include <vector>

#include "Base/rtl/AssertAt.h"
#include "Client/State/AcctCli.h"
#include "Client/State/CharCliDialog.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiAcctFeature.h"
#include "Ui/Controls/UiCtlInstance.h"

namespace {

// Shows what an unlock costs or what the player can spend, and lists the free unlocks that remain.
// Both controls own a single text child, rebuild its text from client state when a message or a
// broadcast reports a change, and pass size questions on to it. They share VnUnlockKindCategory,
// which picks the category that pays for a kind, so the price display and the highlighted phrase
// follow the same choice. Each registers for its broadcast on creation and unregisters on
// destruction.
constexpr const char* kSource = "VnRewardPoints";

enum : uint32_t {
    kNoteStat = 0x10000066u,  // wParam the stat index
    kTextStyle = 0x380,
    kMarkupStyle = 0x300,
    kTextLiteral = 8,
};
constexpr char16_t kQuoteOpen[] = u"<c=@Quest>";
constexpr char16_t kQuoteClose[] = u"</c>";

// A negative stat counts as 0; cast directly, it would turn into a huge balance and make
// everything look affordable.
uint32_t RewardPoints() {
    const int32_t s = CharCliGetStat(VN_STAT_REWARD_POINTS);
    return s < 0 ? 0u : uint32_t(s);
}

// The range test comes first, so an index past the last category is never looked up and simply has
// no free unlock.
bool HasFree(uint32_t category) {
    return category < ACCT_FEATURE_CATEGORY_COUNT && AcctFeatureGetFreeCount(category) != 0;
}

void FillWithChild(FrameId frame, uintptr_t w) {
    const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
    if (const FrameId c = FrameGetChild(frame, 0); c && info) FrameSetRect(c, {0, 0}, {info->width, info->height});
}

// Without a child or a query record the answer is left untouched.
void MeasureChild(FrameId frame, uintptr_t w) {
    auto* q = reinterpret_cast<FrameSizeQuery*>(w);
    const FrameId c = FrameGetChild(frame, 0);
    if (!q || !c) return;
    const FrameSize s = FrameMeasure(c, {q->availWidth, q->availHeight});
    q->answer[0] = s.width, q->answer[1] = s.height;
}

// Gives the answer twice, through the optional pointer and as the message result, so a sender may
// use either.
uint32_t Answer(uintptr_t out, uint32_t value, uint32_t* result) {
    if (out) *reinterpret_cast<uint32_t*>(out) = value;
    *result = value;
    return value;
}

class CVnRewardPoints : public CUiFrame {
public:
    // The balance in balance mode, otherwise the price of the considered unlock.
    uint32_t value = 0;
    uint32_t kind = VN_UNLOCK_KIND_NONE;

    bool Balance() const { return FrameTestStyle(frame, VN_POINTS_STYLE_BALANCE) != 0; }
    bool Coloured() const { return FrameTestStyle(frame, VN_POINTS_STYLE_COLOUR) != 0; }

    // Whether the unlock can be paid, and whether a free unlock pays it.
    bool CanAfford(bool* free) const {
        *free = false;
        // No kind means nothing to pay for, so the answer is false even at price 0.
        if (kind == VN_UNLOCK_KIND_NONE) return false;
        // A free unlock wins whatever the price and the balance are; the assignment inside the
        // return is intended.
        if (HasFree(VnUnlockKindCategory(kind))) return *free = true;
        return RewardPoints() >= value;
    }

    void OnCreate(uintptr_t) override {
        FrameCreate(frame, kTextStyle, VN_POINTS_CHILD_TEXT, CtlTextProc, 0, nullptr);
        // Read before SetText, which prints this field.
        if (Balance()) value = RewardPoints();
        SetText();
        SetColour();
        FrameRegisterBroadcast(frame, kNoteStat);
    }
    void OnDestroy() override { FrameUnregisterBroadcast(frame, kNoteStat); }
    void OnRect(uintptr_t w) override { FillWithChild(frame, w); }
    void OnQuerySize(uintptr_t w) override { MeasureChild(frame, w); }

    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
        switch (rec->msg) {
        case VN_POINTS_MSG_CAN_AFFORD: {
            // The balance display has no price to judge, so it leaves this message and the two
            // setters unhandled. Its kind therefore stays at none.
            if (Balance()) return false;
            bool free;
            Answer(w, CanAfford(&free), result);
            return true;
        }
        case VN_POINTS_MSG_SET_PRICE:
        case VN_POINTS_MSG_SET_KIND: {
            if (Balance()) return false;
            // Both setters share one path and differ only in the field they write. A kind must be
            // one of 0 to 4, as the redraw passes it to VnUnlockKindCategory, which asserts on
            // others.
            uint32_t& field = rec->msg == VN_POINTS_MSG_SET_PRICE ? value : kind;
            if (field != uint32_t(w)) {
                field = uint32_t(w);
                SetText();
                SetColour();
            }
            *result = 0;
            return true;
        }
        case kNoteStat:
            // The broadcast carries the index of the stat, and other stats are ignored.
            if (w == VN_STAT_REWARD_POINTS) {
                if (Balance()) {
                    value = RewardPoints();
                    SetText();
                }
                // In price mode the number stays, but a new balance can change whether it is
                // affordable. With a price of 500 and no free unlock, going from 400 to 500 points
                // ends the red.
                SetColour();
            }
            *result = 0;
            return true;
        default: return false;
        }
    }

private:
    void SetText() {
        const FrameId text = FrameGetChild(frame, VN_POINTS_CHILD_TEXT);
        if (!text) return;
        const bool skill = kind == VN_UNLOCK_KIND_SKILL || kind == VN_UNLOCK_KIND_ELITE;
        bool free = false;
        // Balance mode has to be tested first: its kind is none, so the next branch would blank
        // the text.
        if (Balance()) {
            CtlTextSetText(text, TextEncodeIdArgs(VN_POINTS_TEXT_BALANCE, TEXT_PARAM_NUM1, value, TEXT_PARAM_END));
        } else if (kind == VN_UNLOCK_KIND_NONE) {
            // The comma drops the returned affordability and tests only whether a free unlock
            // pays. An unlock covered by points alone goes on to the price text.
            CtlTextSetText(text, TextEncodeId(VN_TEXT_EMPTY));
        } else if (CanAfford(&free), free) {
            const TextWord* name = TextEncodeId(AcctFeatureGetNameId(VnUnlockKindCategory(kind)));
            CtlTextSetText(text, TextEncodeIdArgs(skill ? VN_POINTS_TEXT_FREE_SKILL : VN_POINTS_TEXT_FREE_UPGRADE,
                                                  TEXT_PARAM_NUM1, 1u, TEXT_PARAM_SEG1, name, TEXT_PARAM_END));
        } else {
            CtlTextSetText(text, TextEncodeIdArgs(skill ? VN_POINTS_TEXT_SKILL : VN_POINTS_TEXT_UPGRADE,
                                                  TEXT_PARAM_NUM1, value, TEXT_PARAM_END));
        }
    }
    void SetColour() {
        if (!Coloured()) return;
        const FrameId text = FrameGetChild(frame, VN_POINTS_CHILD_TEXT);
        if (!text) return;
        bool free;
        // A balance is red only at exactly 0, a price whenever CanAfford says no.
        const bool red = Balance() ? RewardPoints() == 0 : !CanAfford(&free);
        const uint32_t colour = red ? VN_POINTS_RED : VN_POINTS_NORMAL;
        FrameSendMessage(text, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&colour), 0);
    }
};

class CVnAccountFeaturesSummary : public CUiFrame {
public:
    uint32_t kind = VN_UNLOCK_KIND_NONE;

    void OnCreate(uintptr_t) override {
        ASSERT_AT(FrameTestStyle(frame, VN_POINTS_STYLE_COLOUR), kSource, __LINE__);
        FrameCreate(frame, kMarkupStyle, 0, CtlTextMlProc, 0, nullptr);
        // Runs after the child is created, because Rebuild returns early without one.
        Rebuild();
        FrameRegisterBroadcast(frame, ACCTCLI_NOTE_FEATURE);
    }
    void OnDestroy() override { FrameUnregisterBroadcast(frame, ACCTCLI_NOTE_FEATURE); }
    void OnRect(uintptr_t w) override { FillWithChild(frame, w); }
    void OnQuerySize(uintptr_t w) override { MeasureChild(frame, w); }

    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
        switch (rec->msg) {
        case VN_SUMMARY_MSG_IS_EMPTY: {
            bool any = false;
            for (uint32_t c = 0; c < ACCT_FEATURE_CATEGORY_COUNT; ++c) any = any || HasFree(c);
            // The answer is inverted: 1 means that no category has a free unlock.
            Answer(w, !any, result);
            return true;
        }
        case VN_SUMMARY_MSG_SET_KIND:
            if (kind != uint32_t(w)) {
                kind = uint32_t(w);
                Rebuild();
            }
            *result = 0;
            return true;
        // The free counts may have changed, and with them both the phrases and the category that
        // pays, so the whole line is built again.
        case ACCTCLI_NOTE_FEATURE:
            Rebuild();
            *result = 0;
            return true;
        default: return false;
        }
    }

private:
    // Collects one phrase for each category with free unlocks, joins them into a nested text and
    // wraps that in the line's text.
    void Rebuild() {
        const uint32_t highlighted = VnUnlockKindCategory(kind);
        std::vector<const TextWord*> phrases;
        // Counts down, so the highest category comes first in the line. The test sits before the
        // decrement's use, which lets the unsigned index reach 0 and still end the loop.
        for (uint32_t c = ACCT_FEATURE_CATEGORY_COUNT; c-- > 0;) {
            const uint32_t count = AcctFeatureGetFreeCount(c);
            if (!count) continue;
            const TextWord* p = TextEncodeIdArgs(VN_SUMMARY_TEXT_PHRASE, TEXT_PARAM_NUM1, count, TEXT_PARAM_SEG1,
                                                 TextEncodeId(AcctFeatureGetNameId(c)), TEXT_PARAM_END);
            if (c == highlighted) {
                // The tags are added as separate literal texts around the encoded phrase, since
                // the phrase is encoded text and not a plain string.
                p = TextConcat(TextEncodeIdArgs(kTextLiteral, TEXT_PARAM_STR1, kQuoteOpen, TEXT_PARAM_END), p);
                p = TextConcat(p, TextEncodeIdArgs(kTextLiteral, TEXT_PARAM_STR1, kQuoteClose, TEXT_PARAM_END));
            }
            phrases.push_back(p);
        }
        const FrameId text = FrameGetChild(frame, 0);
        if (!text) return;
        if (phrases.empty()) {
            CtlTextMlSetText(text, TextEncodeId(VN_TEXT_EMPTY));
            return;
        }
        const size_t n = phrases.size();
        // A single phrase is used as it is.
        const TextWord* joined = phrases[0];
        if (n == 2) {
            joined = TextEncodeIdArgs(VN_SUMMARY_TEXT_TWO, TEXT_PARAM_SEG1, phrases[0], TEXT_PARAM_SEG2, phrases[1],
                                      TEXT_PARAM_END);
        } else if (n > 2) {
            // Built from the end, because each outer text takes the rest as its second argument.
            // For four phrases 2 and 3 are joined first, then 1 is put before them, then 0.
            joined = TextEncodeIdArgs(VN_SUMMARY_TEXT_LAST_TWO, TEXT_PARAM_SEG1, phrases[n - 2], TEXT_PARAM_SEG2,
                                      phrases[n - 1], TEXT_PARAM_END);
            for (size_t i = n - 2; i-- > 0;)
                joined = TextEncodeIdArgs(VN_SUMMARY_TEXT_MORE, TEXT_PARAM_SEG1, phrases[i], TEXT_PARAM_SEG2, joined,
                                          TEXT_PARAM_END);
        }
        CtlTextMlSetText(text, TextEncodeIdArgs(VN_SUMMARY_TEXT_LINE, TEXT_PARAM_SEG1, joined, TEXT_PARAM_END));
    }
};

}  // namespace

// The fallback to category 1 does not check that it has a free unlock left; callers that need to
// know ask HasFree about the result.
uint32_t VnUnlockKindCategory(uint32_t kind) {
    switch (kind) {
    case VN_UNLOCK_KIND_ARMOR: return HasFree(0) ? 0 : 1;
    case VN_UNLOCK_KIND_UPGRADE: return HasFree(2) ? 2 : 1;
    case VN_UNLOCK_KIND_SKILL: return 3;
    case VN_UNLOCK_KIND_ELITE: return 4;
    case VN_UNLOCK_KIND_NONE: return VN_UNLOCK_NO_CATEGORY;
    default: ASSERT_AT(false, kSource, __LINE__); return VN_UNLOCK_NO_CATEGORY;
    }
}

uint32_t VnRewardPointsProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    return UiCtlInstance<CVnRewardPoints>::Proc(rec, w, l);
}

uint32_t VnAccountFeaturesSummaryProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    return UiCtlInstance<CVnAccountFeaturesSummary>::Proc(rec, w, l);
}
