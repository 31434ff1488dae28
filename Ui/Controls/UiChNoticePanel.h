// The character selection screen's notice panel: a picture with a title, an
// optional second line and a button, chosen by the account code and by the
// flags word the screen sends with message 70. Children: 0 the button, 1 the
// title, 2 the second text. The panel tells its parent 6 when clicked or
// when its button is. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Controls/CtlInstance.h"

constexpr uint32_t UI_CH_NOTICE_SET_FLAGS = 70;  // wParam: the flags word
constexpr uint32_t UI_CH_NOTICE_CLICKED = 6;

class UiChNoticePanel : public CCtlDialog {
public:
    void Init(uintptr_t creation);
    bool Handle(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam, uint32_t* result);
    void SetFlags(uint32_t flags);
    void Place(const FrameClientInfo* info);
    void AnswerSize(const FrameSizeQuery* query) const;

    uint32_t code = 100;
    uint32_t flags = 0xFFFFFFFFu;
};

uint32_t UiChNoticePanelProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The title and second text ids for a flags word (0: unchanged).
void     UiChNoticeTexts(uint32_t flags, uint64_t featureMask, uint32_t* title, uint32_t* second);
