// The multi-line edit box (an edit box with style 0x80000): the text wrapped
// into lines inside the box, a vertical scroll bar docked at the right, a
// window of visible lines, and line and page navigation. Everything else is
// the edit box's. UI thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Controls/CtlEdit.h"

class CtlEditMultiState : public CtlEditState {
public:
    CtlEditMultiState(FrameId frame, uint32_t style);
    ~CtlEditMultiState() override = default;

    void HitTest(FramePoint point) override;
    void SetText(const char16_t* text) override;
    void Draw(const FrameContentRecord* content) override;
    void OnCreated() override;
    void OnKey(const FrameKeyRecord* key) override;
    void OnWheel(const FrameMouseRecord* mouse) override;
    void OnChildNotify(const FrameNotifyRecord* note) override;
    void OnRect(const FrameClientInfo* info) override;

    // One wrapped line: its first character, the characters shown and the
    // characters it takes from the text (its break included), its height.
    struct Line {
        uint32_t start, drawn, consumed;
        float    height;
    };
    // Lays the text out into lines for the current area and settles the
    // visible window and the scroll bar.
    void Layout();
    uint32_t LineOf(uint32_t index) const;
    // Lines from `first` that fit in the area height (at least one).
    uint32_t FitFrom(uint32_t first) const;
    uint32_t NearestIn(uint32_t line, float x);
    float    XIn(uint32_t line, uint32_t index);
    // Makes `first` the first visible line; whether it changed.
    bool ShowFrom(uint32_t first);
    // After a caret move: a caret outside the window brings it into view.
    void FollowCaret();

    FrameRect area{0, 0, 0, 0};        // text area inside the content
    float     contentWidth = 0, contentHeight = 0;
    std::vector<Line> lines;
    uint32_t  firstLine = 0, visibleLines = 0, maxFirstLine = 0;
    uint32_t  windowStart = 0;         // character index of the window's first line
    int32_t   pendingFirst = -1;       // from the scroll bar
    float     desiredX = 0;
    bool      desiredFlag = false;
    uint32_t  laidCount = 1;           // text count at the last layout
    std::u16string laid;               // the display text the lines were laid out for
    float     laidWidth = -1;
};

CtlEditState* CtlEditMultiCreate(FrameId frame, uint32_t style);
