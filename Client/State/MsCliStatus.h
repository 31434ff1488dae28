// The status notifications of the mission and party clients that the
// mission status pane shows as its lines: their codes and records (texts
// encoded, valid during the broadcast only).
#pragma once
#include <cstdint>

enum : uint32_t {
    MSCLI_UI_CLOCK_LINE       = 0x10000091,  // MsCliClockLine
    MSCLI_UI_CLOCK_LINE_GONE  = 0x10000090,  // none
    MSCLI_UI_PARTY_WAITING    = 0x10000115,  // {first word non-zero: show the waiting line}
    MSCLI_UI_PARTY_LINE       = 0x1000012A,  // MsCliPartyLine
    MSCLI_UI_PARTY_CHANGED    = 0x1000012D,  // {first word 0: the party line goes}
    MSCLI_UI_MISSION_LINE     = 0x1000013A,  // MsCliMissionLine
    MSCLI_UI_LINE_BUTTON_QUERY = 0x10000185, // {out word}: non-zero hides the third button
    MSCLI_UI_LINE_BUTTON_PRESSED = 0x10000186,  // {line id}
    MSCLI_UI_LINE_BUTTON_SHOWN = 0x10000187,  // {0 shown, else hidden}
    MSCLI_UI_LINE_ACCEPT      = 0x100001A1,  // {line id}
};

// The server's party line: an empty text removes it; flags non-zero add
// the start button; seconds non-zero count down.
struct MsCliPartyLine {
    const uint16_t* text;
    uint32_t        flags;
    uint32_t        seconds;
};
// The mission line: flag 0x1 tinted with the accept button, 0x2 the start
// button, 0x4 the third button; the id goes out with the buttons.
struct MsCliMissionLine {
    const uint16_t* text;
    uint32_t        flags;
    uint32_t        id;
    uint32_t        seconds;
};
// The clock line: boxed when the first word is non-zero, without the clock
// when the second is.
struct MsCliClockLine {
    uint32_t        boxed;
    uint32_t        noClock;
    const uint16_t* text;
};
