// Placeholder of the pre-game screens' side of the character-select notice
// panel until the character selection screen's notices are built: the
// account code (100, none chosen, until the code table exists), the
// creation of the panel's children as that screen makes them (the button
// with text 60 on the client button skin, the title and second texts with
// style 0x4300), no picture, and the fixed size of the flag-4 panel.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

constexpr uint32_t UI_CH_NOTICE_TEXT_BUTTON = 60;
constexpr float    UI_CH_NOTICE_FIXED_WIDTH = 512.0f;
constexpr float    UI_CH_NOTICE_FIXED_HEIGHT = 256.0f;

uint32_t UiChNoticeCode();
// Creates the children; the account code goes into *code.
void     UiChNoticePanelInit(FrameId panel, uint32_t* code);
void     UiChNoticePanelPaint(FrameId panel, uintptr_t content);
