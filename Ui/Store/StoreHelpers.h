// Small pieces every store page uses: amounts in the store's currency as
// encoded text, the input filter of the store's edit boxes, the product
// codes the login layer knows the items by, and the store's click sound.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"
#include "Shell/Text.h"

// Given to the price text by pointer: the four prices of currency slots 0..3,
// the slot to show and a second (former) amount, 0 = none.
struct StoreAmountRecord {
    float    price[4];
    uint32_t slot;
    float    second;
};
static_assert(sizeof(StoreAmountRecord) == 24);

// "%.2f" of the amount inside the currency's text (slot 2 with a decimal
// comma in text 34889, slot 3 in 34891, any other slot in 33142).
const TextWord* StoreFormatAmount(uint32_t slot, float amount);
// The number alone, as StoreFormatAmount puts it into its text.
void StoreAmountNumber(uint32_t slot, float amount, char16_t out[128]);
// Slot 0 shows the slot 2 and 3 prices side by side; another slot its own
// price, beside the former amount when that is above 0 (text 78936).
const TextWord* StoreAmountText(const StoreAmountRecord& record);

// Pushed on an edit box (FrameAddHandler): drops the characters "<" and ">"
// so that the box never sees them; every other message passes on.
uint32_t StoreEditFilterProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// False for the characters the store's edit boxes refuse.
bool StoreEditFilterTest(char16_t c);

// Product code of a store item index (31 for any index past the table).
uint32_t StoreItemProductCode(uint32_t item);
constexpr uint32_t STORE_PRODUCT_CODE_MAX = 77;

// The store's click (archive sound 175330).
void StorePlayClick();

// The price text: a markup text control that shows StoreAmountText of an
// amount record, the creation parameter's (a StoreAmountRecord*, or none)
// and then that of each message STORE_PRICE_TEXT_MSG_SET_AMOUNT.
constexpr uint32_t STORE_PRICE_TEXT_MSG_SET_AMOUNT = 78;  // wParam: const StoreAmountRecord*
uint32_t StorePriceTextProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The fly-in image that carries an item's picture to the cart button: its
// creation parameter, nine words.
struct StoreFlyInRecord {
    uint32_t fileId;
    float    startX, startY;
    float    startWidth, startHeight;
    float    endX, endY;
    float    endWidth, endHeight;  // the end is a square of side endHeight; endWidth is not read
};
static_assert(sizeof(StoreFlyInRecord) == 36);
// A popup (frame style 0x20) that glides and swings from the start to the
// end rectangle in about a quarter of a second, then fades out and goes.
uint32_t StoreFlyImageProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// Where the image stands after progress t (0..1) of its flight.
void StoreFlyImagePlace(const StoreFlyInRecord& r, float t, FramePoint* pos, FrameSize* size);
