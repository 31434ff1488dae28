// The two standard tooltip procedures the frame system's tooltip mechanism
// instantiates (FrameSetTooltip): a tooltip that shows a fixed encoded text,
// and one whose text comes from a provider object that can rebuild it on
// messages and broadcasts. Child 0 of each is a markup text control that
// the pointer passes through. UI thread only.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Frame/Frame.h"

// Style flags given to FrameSetTooltip that choose the width limit:
// 200 units, 600 units, else 400.
constexpr uint32_t UI_TIP_STYLE_NARROW = 0x1000;
constexpr uint32_t UI_TIP_STYLE_WIDE = 0x2000;
constexpr float UI_TIP_WIDTH_NARROW = 200, UI_TIP_WIDTH_NORMAL = 400, UI_TIP_WIDTH_WIDE = 600;
// Style of child 0, the markup text.
constexpr uint32_t UI_TIP_TEXT_STYLE = 0x280;

// The text source of a provider tooltip.
class CUiTipProvider {
public:
    CUiTipProvider() = default;
    CUiTipProvider(const CUiTipProvider&) = delete;
    CUiTipProvider& operator=(const CUiTipProvider&) = delete;
    virtual ~CUiTipProvider() = default;
    // The encoded text to show; stays owned by the provider.
    virtual const uint16_t* GetText() = 0;
    // Any message of the tooltip frame other than 4, 9, 11 and 52 (its own
    // user messages and the broadcasts it listens to included); non-zero
    // when the text must be built again.
    virtual uint32_t OnMessage(const FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) = 0;
    // Appends the broadcast ids whose arrival may change the text.
    virtual void GetBroadcasts(Array<uint32_t>* ids) = 0;
};

// The parameter block of UiTipProviderProc: the factory first, then the
// creator's own words. FrameSetTooltip copies the block; the factory gets
// the copy and returns a new provider (deleted with the tooltip frame).
struct UiTipProviderParam;
using UiTipProviderFactory = CUiTipProvider* (*)(const UiTipProviderParam* block);
struct UiTipProviderParam {
    UiTipProviderFactory factory;
    // the creator's data follows
};

// The parameter block is the encoded text (its size the text's byte length
// with the terminator).
uint32_t UiTipTextProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t UiTipProviderProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// Gives a frame a text tooltip of the encoded text.
void UiTipSetText(FrameId frame, uint32_t style, const uint16_t* encoded);

// The width limit of a tooltip frame of that style.
float UiTipWidthLimit(uint32_t style);
