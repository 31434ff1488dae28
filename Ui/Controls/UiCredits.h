// The credits frame: the credits of one chapter as a list of category rows,
// one per record of the credits table. The dialog form (style 0x1000) holds
// the list in a scrolling view with a drop list of chapters 1 to 5; the roll
// form carries the list alone through the frame at 16 units a second and
// ends itself once it has passed. The opener names the chapter with user
// message 70. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Controls/CtlInstance.h"

constexpr uint32_t CREDITS_STYLE_DIALOG = 0x1000;
constexpr uint32_t CREDITS_SHOW_CHAPTER = 70;  // wParam: the chapter
constexpr float    CREDITS_ROLL_SPEED = 0.016f;  // units a millisecond

class CCredits : public CCtlDialog {
public:
    CCredits() = default;
    void OnCreate(Ui::CCtlLayout*) override {}

    void Init(uintptr_t creation);
    void ShowChapter(uint32_t chapter);
    void ShowChapterItem(uint32_t index);
    void OnShowChapter(uint32_t chapter) { ShowChapter(chapter); }
    void OnUpdate(uintptr_t step);
    // The frame procedure's messages beyond the template's.
    bool Handle(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam, uint32_t* result);

    uint32_t lastUpdate = 0;
    float    position = 0.0f;
    float    endPosition = 0.0f;
};

uint32_t CreditsProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The controller of a credits frame (null for another frame).
CCredits* CreditsGet(FrameId frame);
