/*
 * Shows one character stat as a label and number in a child row, with a tooltip that explains it.
 * Creation stores the stat id in a record kept in the frame's user data, builds the row and
 * tooltip, shows the current value and then registers for the stat notice. When a notice names the
 * same stat, the value is read again from the character client; no copy of it is kept here. The
 * tooltip listens for the same notice by itself, since its text can depend on a second stat.
 */
#include "Ui/Controls/GmCharStat.h"

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Client/State/CharCliDialog.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlStat.h"
#include "Ui/Controls/UiTip.h"

namespace {

constexpr uint32_t kTextNone = 3;
constexpr uint32_t kRowStyle = 0x280;
// Stats 13 and 14: the points of a track so far and the points it takes.
constexpr uint32_t kStatTrack = 13, kStatTrackTotal = 14;

struct CCharStat {
    FrameId  frame;
    uint32_t stat;
};
// Null before creation and after destruction, so callers that can run at those times must test it.
CCharStat* Of(const FrameMsgRecord* rec) { return reinterpret_cast<CCharStat*>(*rec->userData); }

// The tooltip's text object: the stat's own text, told again when a stat it
// names changes.
class CCharStatTip final : public CUiTipProvider {
public:
    explicit CCharStatTip(uint32_t stat) : stat_(stat) {}
    const uint16_t* GetText() override { return GmCharStatTipText(stat_); }
    // Answers 1 when the text is out of date. Only the track's tip contains numbers, so a tip for
    // stat 9 never needs telling again, while the track's tip reacts to notices for both 13 and
    // 14.
    uint32_t OnMessage(const FrameMsgRecord* rec, uintptr_t wparam, uintptr_t) override {
        if (rec->msg != GM_CHAR_STAT_NOTE || stat_ != kStatTrack) return 0;
        return wparam == kStatTrack || wparam == kStatTrackTotal ? 1 : 0;
    }
    void GetBroadcasts(Array<uint32_t>* ids) override { ArrayAppend(ids, 1)[0] = GM_CHAR_STAT_NOTE; }

private:
    uint32_t stat_;
};

struct TipBlock {
    UiTipProviderFactory factory;
    uint32_t             stat;
};
// Casts the parameter back to the TipBlock given at creation, so TipBlock must keep its factory
// member first.
CUiTipProvider* MakeTip(const UiTipProviderParam* block) {
    return new CCharStatTip(reinterpret_cast<const TipBlock*>(block)->stat);
}

void ShowValue(const CCharStat* s) {
    // The cast through uint32_t keeps a negative value to 32 bits: -1 is sent as 0xFFFFFFFF
    // without its sign spreading into the upper half.
    if (const FrameId row = FrameGetChild(s->frame, GM_CHAR_STAT_CHILD_ROW))
        FrameSendMessage(row, UI_STAT_SET_NUMBER, uintptr_t(uint32_t(CharCliGetStat(s->stat))), 0);
}

}  // namespace

// Creation accepts ids 0 to 14, but only 9 and 13 have a label; the others show the fallback text
// and log an error.
uint32_t GmCharStatLabelText(uint32_t stat) {
    switch (stat) {
    case 9: return 768;
    case kStatTrack: return 772;
    default: LogMsgA(LOG_LEVEL_ERROR, "GmCharStat has no name for stat %u.", stat); return kTextNone;
    }
}

const uint16_t* GmCharStatTipText(uint32_t stat) {
    switch (stat) {
    case 9: return TextEncodeId(769);
    case kStatTrack: {
        // The points still wanted; a track the server reports past its total
        // wants none.
        const int32_t have = CharCliGetStat(kStatTrack), total = CharCliGetStat(kStatTrackTotal);
        // With 1200 of 5000 points this gives 3800, and with 5200 it gives 0. The subtraction is
        // done in 64 bits because a negative count could overflow 32.
        const uint32_t left = total > have ? uint32_t(int64_t(total) - have) : 0;
        return TextEncodeIdArgs(773, TEXT_PARAM_NUM1, left, TEXT_PARAM_NUM2, uint32_t(total > 0 ? total : 0),
                                TEXT_PARAM_END);
    }
    default: return TextEncodeId(kTextNone);
    }
}

uint32_t GmCharStatProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    if (!frame) return FrameCallNext(rec, wparam, lparam);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        ASSERT(wparam < GM_CHAR_STAT_COUNT);
        ASSERT(*rec->userData == 0);
        auto* s = new CCharStat{frame, uint32_t(wparam)};
        *rec->userData = reinterpret_cast<uintptr_t>(s);
        const FrameId row = FrameCreate(frame, kRowStyle, GM_CHAR_STAT_CHILD_ROW, UiCtlStatProc, 0, nullptr);
        FrameSendMessage(row, UI_STAT_SET_LABEL, reinterpret_cast<uintptr_t>(TextEncodeId(GmCharStatLabelText(s->stat))),
                         0);
        const TipBlock tip{MakeTip, s->stat};
        FrameSetTooltip(frame, 0, UiTipProviderProc, &tip, sizeof tip);
        // Notices only report changes, so the first value has to be fetched here.
        ShowValue(s);
        FrameRegisterBroadcast(frame, GM_CHAR_STAT_NOTE);
        break;
    }
    case FRAME_MSG_DESTROY:
        delete Of(rec);
        *rec->userData = 0;
        break;
    case FRAME_MSG_CLIENT_RECT: {
        const auto* info = reinterpret_cast<const FrameClientInfo*>(wparam);
        if (const FrameId row = FrameGetChild(frame, GM_CHAR_STAT_CHILD_ROW); row && info)
            FrameSetRect(row, {0, 0}, {info->width, info->height});
        break;
    }
    case FRAME_MSG_SIZE_QUERY: {
        auto* q = reinterpret_cast<FrameSizeQuery*>(wparam);
        if (const FrameId row = FrameGetChild(frame, GM_CHAR_STAT_CHILD_ROW)) {
            const FrameSize s = FrameMeasure(row, {q->availWidth, q->availHeight});
            q->answer[0] = s.width;
            q->answer[1] = s.height;
            // The row's measure is the whole answer, so the query stops here; without a row it
            // goes on to the next procedure.
            return 0;
        }
        break;
    }
    case GM_CHAR_STAT_NOTE:
        // A change of stat 14 doesn't touch a row showing 13; only its tooltip follows that one.
        if (const CCharStat* s = Of(rec); s && wparam == s->stat) ShowValue(s);
        break;
    default: break;
    }
    // Handling the message may have destroyed the frame, and then it must not be passed on.
    if (!FrameIsValid(frame)) return 0;
    return FrameCallNext(rec, wparam, lparam);
}
