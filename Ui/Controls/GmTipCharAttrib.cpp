/*
 * Builds the text of an attribute tooltip from the character client's state and shows it in a
 * child text frame. Creation copies agent, attribute and style into a heap record whose pointer
 * sits in the frame's user data. Creation and the two broadcasts all lead to Rebuild, which
 * composes the whole text afresh through GmTipCharAttribText, so no line is patched in place. The
 * size query measures the child, and destruction frees the record.
 */
#include "Ui/Controls/GmTipCharAttrib.h"

#include <algorithm>

#include "Base/rtl/Assert.h"
#include "Client/State/CharCliAttrib.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Client/State/PlaceholderChNames.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlTip.h"
#include "Ui/Controls/UiTip.h"

namespace {

constexpr uint32_t kTextBreak = 2;
constexpr uint32_t kTextRankFull = 707, kTextRankOther = 708;
constexpr uint32_t kTextLower = 709, kTextLowerHere = 710;
constexpr uint32_t kTextRaise = 711, kTextRaiseShort = 712;

struct CTipCharAttrib {
    FrameId  frame;
    uint32_t agent, attribute, style;
};

// Null before creation stores the record and after destruction clears it, so the broadcast
// handlers test the result.
CTipCharAttrib* Of(const FrameMsgRecord* rec) { return reinterpret_cast<CTipCharAttrib*>(*rec->userData); }

// The text built so far, then a piece after it.
const uint16_t* Then(const uint16_t* text, const uint16_t* piece) { return text ? TextConcat(text, piece) : piece; }
// Two line breaks once something is there.
const uint16_t* Separate(const uint16_t* text) {
    // Null stays null, so the first block gets no leading breaks: Then returns its piece alone.
    return text ? TextConcatId(TextConcatId(text, kTextBreak), kTextBreak) : nullptr;
}

// Does nothing without child 0, so creation has to make the text frame before calling this.
void Rebuild(const CTipCharAttrib* t) {
    if (const FrameId text = FrameGetChild(t->frame, 0))
        CtlTextMlSetText(text, GmTipCharAttribText(t->style, t->agent, t->attribute));
}

}  // namespace

const uint16_t* GmTipCharAttribText(uint32_t style, uint32_t agent, uint32_t attribute) {
    ASSERT(attribute < CHARCLI_ATTRIB_COUNT);
    const uint32_t            name = ConstAttribGetNameId(attribute);
    // A character the client holds no attributes of (its set removed while
    // the tooltip shows, say) has no entry: only the name and description
    // can be told.
    const CharCliAttribEntry* e =
        CharCliGet()->attribs->Find(agent) ? CharCliAttribGet(agent, attribute) : nullptr;
    // Stays null until a block is written, which is also how the end of the function knows to fall
    // back.
    const uint16_t*           text = nullptr;
    if (e && (style & GM_TIP_ATTRIB_RANK)) {
        // A negative effective rank shows as 0. Rank 9 with effective rank 12 takes kTextRankOther
        // with 9 and 12; effective rank 9 takes kTextRankFull.
        const int32_t current = std::max(e->effectiveRank, 0);
        text = Then(Separate(text), TextEncodeIdArgs(current == e->rank ? kTextRankFull : kTextRankOther,
                                                     TEXT_PARAM_NUM1, uint32_t(std::max(e->rank, 0)),
                                                     TEXT_PARAM_NUM2, uint32_t(current), TEXT_PARAM_SEG1,
                                                     TextEncodeId(name), TEXT_PARAM_END));
    }
    if (e && (style & GM_TIP_ATTRIB_LOWER)) {
        // Rank 5 passes 5 and 4. At rank 0 the clamp passes 0 and 0, where a plain -1 would wrap
        // to a huge unsigned number.
        text = Then(Separate(text),
                    TextEncodeIdArgs(kTextLower, TEXT_PARAM_NUM1, uint32_t(std::max(e->refund, 0)), TEXT_PARAM_NUM2,
                                     uint32_t(std::max(e->rank, 0)), TEXT_PARAM_NUM3,
                                     uint32_t(std::max(e->rank - 1, 0)), TEXT_PARAM_SEG1, TextEncodeId(name),
                                     TEXT_PARAM_END));
        // Joined directly to the lowering text, without the breaks of Separate, since it belongs
        // to the same block.
        if (MsCliGetInstanceType() != 0 && !MsCliTestStateFlag1()) text = TextConcatId(text, kTextLowerHere);
    }
    // An attribute at the top rank (raise cost -1) has no raising line: its
    // cost is no number to show.
    if (e && (style & GM_TIP_ATTRIB_RAISE) && e->raiseCost >= 0) {
        text = Then(Separate(text),
                    TextEncodeIdArgs(kTextRaise, TEXT_PARAM_NUM1, uint32_t(e->raiseCost), TEXT_PARAM_NUM2,
                                     uint32_t(std::max(e->rank, 0)), TEXT_PARAM_NUM3, uint32_t(std::max(e->rank, 0) + 1),
                                     TEXT_PARAM_SEG1, TextEncodeId(name), TEXT_PARAM_END));
        const int32_t free = CharCliAttribGetFreePoints(agent);
        // The test takes the points as they are, the shortage clamps them at 0: cost 10 with 4
        // free is 6 short, with -3 free it is 10 short.
        if (free < e->raiseCost)
            text = TextConcatIdArgs(text, kTextRaiseShort, TEXT_PARAM_SEG1, TextEncodeId(name), TEXT_PARAM_NUM1,
                                    uint32_t(e->raiseCost - std::max(free, 0)), TEXT_PARAM_END);
    }
    // Text is still null when no style bit is set, when the entry is missing, or when raising
    // alone was asked for and its cost is negative.
    if (!text)
        text = TextConcatId(TextConcatId(TextEncodeId(name), kTextBreak), ConstAttribGetDescId(attribute));
    return text;
}

uint32_t GmTipCharAttribProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY:
        UiCtlTipSetChrome(reinterpret_cast<FrameClassInfo*>(wparam));
        return 0;
    case FRAME_MSG_CREATE: {
        const auto* p = reinterpret_cast<const GmTipCharAttribParams*>(wparam);
        ASSERT(p != nullptr);
        ASSERT(p->attribute < CHARCLI_ATTRIB_COUNT);
        // The slot must be empty, as the new record's pointer overwrites it.
        ASSERT(*rec->userData == 0);
        auto* t = new CTipCharAttrib{frame, p->agent, p->attribute, rec->style};
        *rec->userData = reinterpret_cast<uintptr_t>(t);
        const FrameId text = FrameCreate(frame, UI_TIP_TEXT_STYLE, 0, CtlTextMlProc, 0, nullptr);
        FrameSetMouseMask(text, 0, 0xFFFFFFFFu);
        Rebuild(t);
        FrameRegisterBroadcast(frame, GM_TIP_ATTRIB_NOTE_FREE_POINTS);
        FrameRegisterBroadcast(frame, GM_TIP_ATTRIB_NOTE_ENTRY);
        break;
    }
    case FRAME_MSG_DESTROY:
        delete Of(rec);
        *rec->userData = 0;
        break;
    case FRAME_MSG_SIZE_QUERY: {
        auto*         q = reinterpret_cast<FrameSizeQuery*>(wparam);
        const FrameId text = frame ? FrameGetChild(frame, 0) : 0;
        if (!text) break;
        // The width is capped before measuring so that long text wraps: 1000 available gives 400,
        // 300 available stays 300.
        const FrameSize s = FrameMeasure(text, {std::min(GM_TIP_ATTRIB_WIDTH, q->availWidth), q->availHeight});
        q->answer[0] = s.width;
        q->answer[1] = s.height;
        return 0;
    }
    case GM_TIP_ATTRIB_NOTE_FREE_POINTS: {
        const CTipCharAttrib* t = frame ? Of(rec) : nullptr;
        const auto*           note = reinterpret_cast<const uint32_t*>(wparam);
        // Only the agent is taken from the note; Rebuild reads the points from the client again.
        if (t && note && note[0] == t->agent) Rebuild(t);
        break;
    }
    case GM_TIP_ATTRIB_NOTE_ENTRY: {
        struct Note {
            uint32_t                  agent;
            const CharCliAttribEntry* entry;
        };
        const CTipCharAttrib* t = frame ? Of(rec) : nullptr;
        const auto*           note = reinterpret_cast<const Note*>(wparam);
        // The entry in the note serves as a filter only; the text comes from a new lookup by agent
        // and attribute.
        if (t && note && note->agent == t->agent && note->entry && note->entry->attribute == t->attribute) Rebuild(t);
        break;
    }
    default: break;
    }
    // The frame may be gone after the handling above, and then the message must not travel further
    // down the chain.
    if (frame && !FrameIsValid(frame)) return 0;
    return FrameCallNext(rec, wparam, lparam);
}
