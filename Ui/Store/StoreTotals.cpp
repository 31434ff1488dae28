/*
 * Checks a payment result, then shows its five amounts as rows of label and price text. Message
 * STORE_TOTALS_MSG_SET carries the result in; it is validated as a whole before any child changes,
 * so a refused one leaves the panel as it was. The row table joins three separate orders: label
 * children, amount children and amounts in the result. Setting values, placing the rows and
 * answering the size query all walk that table, so they agree on the order from top to bottom.
 */
#include "Ui/Store/StoreTotals.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Base/rtl/Log.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Shell/Text.h"
#include "Ui/Store/StoreHelpers.h"

namespace {
constexpr uint32_t kAmountStyle = 0x300, kLabelStyle = 0x8300;
// The labels of children 5..9.
constexpr uint32_t kLabelTexts[5] = {34893, 34885, 34880, 34883, 34881};
// The rows from the top: label child, amount child, and the result's amount
// (0..4 for words 4..8) each shows.
struct Row {
    uint32_t label, amount, word;
};
// Child ids don't follow screen order. The top row pairs label child 7, whose text is
// kLabelTexts[2] (34880), with amount child 2, and shows amounts[0], which comes from value4.
constexpr Row kRows[5] = {{7, 2, 0}, {6, 1, 1}, {5, 0, 2}, {8, 3, 3}, {9, 4, 4}};

// Reinterprets the bits rather than converting the number: 0x3F800000 gives 1.0f, not 1065353216.
float Word(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The huge height leaves only the width as a limit. A missing child measures as zero.
FrameSize Measure(FrameId f, float width) { return f ? FrameMeasure(f, {std::max(1.0f, width), 1e6f}) : FrameSize{0, 0}; }
}  // namespace

bool StoreResultAmounts(const GcStorePayment& r, uint32_t* currency, float amounts[5]) {
    // The login layer keeps the message's values 1, 3, 2 at words 1 to 3, so
    // word 2, the currency, is value3.
    if (r.value3 > 3) {
        // The currency later indexes the price slots of an amount record, so it must be in range
        // before it leaves here.
        LogMsgA(LOG_LEVEL_ERROR, "Store: a result names currency %u; there are four (0..3); refused", r.value3);
        return false;
    }
    const float a[5] = {Word(r.value4), Word(r.value5), r.value6, Word(r.value7), Word(r.value8)};
    for (uint32_t i = 0; i < 5; ++i)
        if (!std::isfinite(a[i])) {
            LogMsgA(LOG_LEVEL_ERROR, "Store: amount %u of a result is not a finite number; refused", i + 1);
            return false;
        }
    *currency = r.value3;
    // The outputs are written only after every check has passed; on false the caller's variables
    // are untouched.
    std::copy(a, a + 5, amounts);
    return true;
}

void CStoreTotalsPanel::OnCreate(uintptr_t) {
    for (uint32_t i = 0; i < 5; ++i) FrameCreate(frame, kAmountStyle, STORE_TOTALS_AMOUNTS + i, StorePriceTextProc, 0, nullptr);
    for (uint32_t i = 0; i < 5; ++i)
        if (const FrameId l = FrameCreate(frame, kLabelStyle, STORE_TOTALS_LABELS + i, CtlTextProc, 0, nullptr))
            CtlTextSetText(l, TextEncodeId(kLabelTexts[i]));
}

bool CStoreTotalsPanel::SetAmounts(const GcStorePayment& result) {
    uint32_t currency = 0;
    float    a[5];
    if (!StoreResultAmounts(result, &currency, a)) return false;
    StoreAmountRecord record{};
    record.slot = currency;
    // The first and last rows always show; the three between are enabled,
    // and show their amount, only when it is above 0.
    for (const Row& row : kRows) {
        const bool optional = row.word >= 1 && row.word <= 3, shown = !optional || a[row.word] > 0;
        // One record serves all rows, with just the currency's slot rewritten before each send. If
        // value6 is 0 or negative, amount child 0 is sent 0 and is disabled along with label 5.
        record.price[currency] = shown ? a[row.word] : 0.0f;
        const FrameId amount = FrameGetChild(frame, row.amount);
        if (amount) FrameSendMessage(amount, STORE_PRICE_TEXT_MSG_SET_AMOUNT, reinterpret_cast<uintptr_t>(&record), 0);
        if (!optional) continue;
        // Set both ways, so a later result with a positive amount brings the row back.
        if (amount) FrameEnable(amount, shown);
        if (const FrameId label = FrameGetChild(frame, row.label)) FrameEnable(label, shown);
    }
    return true;
}

void CStoreTotalsPanel::OnRect(uintptr_t w) {
    const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
    if (!info) return;
    const float g = FrameGetFontHeight(frame) / 2;
    float       widest = 0;
    for (uint32_t i = 0; i < 5; ++i) widest = std::max(widest, Measure(FrameGetChild(frame, STORE_TOTALS_AMOUNTS + i), info->width).width);
    // All amounts share the widest one's column at the right edge. With width 300, widest 80 and g
    // 6, labels get 214 and amounts start at 220.
    const float labelWidth = std::max(1.0f, info->width - widest - g);
    // Vertical positions grow upwards, so the first row starts at the full height and each next
    // one lies lower.
    float       top = info->height;
    for (const Row& row : kRows) {
        const FrameId label = FrameGetChild(frame, row.label), amount = FrameGetChild(frame, row.amount);
        const float   hl = Measure(label, labelWidth).height, ha = Measure(amount, widest).height;
        if (label) FrameSetRect(label, {0, top - hl}, {labelWidth, std::max(1.0f, hl)});
        if (amount) FrameSetRect(amount, {info->width - widest, top - ha}, {std::max(1.0f, widest), std::max(1.0f, ha)});
        top -= std::max(hl, ha) + g;
    }
}

void CStoreTotalsPanel::OnQuerySize(uintptr_t w) {
    const auto* q = reinterpret_cast<const FrameSizeQuery*>(w);
    if (!q || !q->answer) return;
    const float g = FrameGetFontHeight(frame) / 2;
    // Five rows of height 12 with g 6 ask for 6 + 5 * 18 = 96.
    float       width = 0, height = g;
    for (const Row& row : kRows) {
        const FrameSize l = FrameGetPreferredSize(FrameGetChild(frame, row.label));
        const FrameSize a = FrameGetPreferredSize(FrameGetChild(frame, row.amount));
        width = std::max(width, l.width + a.width);
        height += std::max(l.height, a.height) + g;
    }
    q->answer[0] = width + 3 * g;
    q->answer[1] = height;
}

bool CStoreTotalsPanel::Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
    // A null pointer or refused result still counts as handled; only the 0 in the result tells the
    // sender.
    if (rec->msg != STORE_TOTALS_MSG_SET) return false;
    *result = w && SetAmounts(*reinterpret_cast<const GcStorePayment*>(w)) ? 1 : 0;
    return true;
}

uint32_t StoreTotalsPanelProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CStoreTotalsPanel>::Proc(rec, wparam, lparam);
}
