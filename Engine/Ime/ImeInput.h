// The input-method front end: the composition state, the input-language
// mode, the records that carry the input method's state to the edit box and
// the candidate and reading windows, and the operations the window, the
// message pump and the graphics back ends call. Behind it one of two
// clients serves the keyboard layout: the IMM32 client or the text-services
// client. Everything runs on the window's thread.
#pragma once
#include <cstdint>
#include <vector>

#include "Base/Os/OsInput.h"

// Input-language modes.
constexpr uint32_t IME_MODE_NONE = 0;
constexpr uint32_t IME_MODE_KOREAN = 1;
constexpr uint32_t IME_MODE_CHINESE_TRADITIONAL = 2;
constexpr uint32_t IME_MODE_CHINESE_SIMPLIFIED = 3;
constexpr uint32_t IME_MODE_JAPANESE = 4;

// Longest composition, result, reading or candidate string a record holds.
constexpr uint32_t IME_STRING_MAX = 255;
constexpr uint32_t IME_RUN_MAX = 256;
constexpr uint32_t IME_CANDIDATE_BLOCK = 5152;

struct ImeRun {
    uint32_t start;
    uint32_t end;
    uint32_t attribute;
};
static_assert(sizeof(ImeRun) == 12, "run layout");

// Composition attributes of a run.
constexpr uint32_t IME_ATTR_INPUT = 0;
constexpr uint32_t IME_ATTR_TARGET_CONVERTED = 1;
constexpr uint32_t IME_ATTR_CONVERTED = 2;
constexpr uint32_t IME_ATTR_TARGET_NOTCONVERTED = 3;
constexpr uint32_t IME_ATTR_INPUT_ERROR = 4;
constexpr uint32_t IME_ATTR_FIXED_CONVERTED = 5;
constexpr uint32_t IME_ATTR_OTHER = 6;

struct ImeComposition {
    uint32_t              reserved;
    uint32_t              start;
    uint32_t              end;
    uint32_t              cursor;
    uint32_t              composing;
    uint32_t              korean;
    uint32_t              runCount;
    std::vector<char16_t> text;  // the edit text, always ending in 0
    ImeRun                runs[IME_RUN_MAX];
};

// Header of the composition snapshot (input event kind 12).
struct ImeSnapshotHeader {
    uint32_t start;
    uint32_t end;
    uint32_t cursor;
    uint32_t composing;
    uint32_t korean;
    uint32_t runCount;
    uint32_t textBytes;
    uint32_t runsBytes;
};
static_assert(sizeof(ImeSnapshotHeader) == 32, "snapshot header layout");

// Header of a candidate page (input event kinds 5 and 4), in a block of
// IME_CANDIDATE_BLOCK bytes.
struct ImeCandidateHeader {
    uint32_t vertical;
    uint32_t total;
    uint32_t options;
    uint32_t selected;  // 0xFFFFFFFF: no selection shown
    uint32_t first;
    uint32_t pageSize;
    uint32_t count;
    uint32_t stringBytes;
};
static_assert(sizeof(ImeCandidateHeader) == 32, "candidate header layout");

// Header of a reading string (input event kind 9); n entries of
// {character, 0} follow.
struct ImeReadingHeader {
    uint32_t horizontal;
    uint32_t count;
    uint32_t errorIndex;  // 0xFFFFFFFF: none
    uint32_t bytes;
};
static_assert(sizeof(ImeReadingHeader) == 16, "reading header layout");

// Posted codes of the text-services client and the IMM32 reading record.
constexpr uint32_t IME_POST_READING = 0x8002;
constexpr uint32_t IME_POST_EVENT = 0x8004;
constexpr uint32_t IME_POST_COMPOSITION = 0x8005;
constexpr uint32_t IME_POST_CANDIDATES_OPEN = 0x8006;
constexpr uint32_t IME_POST_CANDIDATES_CHANGE = 0x8007;
constexpr uint32_t IME_POST_CANDIDATES_CLOSE = 0x8008;
constexpr uint32_t IME_POST_READING_STRING = 0x8009;
constexpr uint32_t IME_POST_READING_CLOSE = 0x800A;

// Module state, for the clients and for tests.
struct ImeState {
    uint32_t        textServices;      // 1 while the text-services client serves input
    uint32_t        tsfAvailable;      // result of the text-services start-up
    uint32_t        enabled;
    uint32_t        layout;
    uint32_t        mode;
    uint32_t        vertical;
    uint32_t        codePage;
    uint8_t         leadBytes[256];
    uint32_t        pageOptions;
    uint32_t        window;
    uint32_t        windowContext;     // the window's own context, held while detached
    uint32_t        gameContext;       // the game's own context
    uint32_t        ownUi;
    int32_t         compRect[4];
    ImeComposition* comp;
};
const ImeState* ImeGetState();

uint32_t ImeModeFromLayout(uint32_t layout);
uint32_t ImeUpdateLayout(uint32_t layout);

// Lifecycle, called by the graphics back ends' device window.
void ImeInit();
void ImeAttachWindow(uint32_t window);
void ImeShutdown();
void ImeSetOwnUi(uint32_t flag);

// The back ends' input-method commands 0 to 6.
void ImeDisable();
void ImeEnable();
void ImeCancelCandidates(uint32_t index);
void ImeSelectCandidate(uint32_t index, uint32_t candidate);
void ImeSelectCandidatePage(uint32_t index, uint32_t candidate);
void ImeCancelComposition();
void ImeCompleteComposition();
// Carries out command 0 to 6 (anything else is a caller error).
void ImeDeviceCommand(uint32_t request, uint32_t first, uint32_t second);

// The edit control's side, through the OS input layer.
void     ImeSetDocumentText(const char16_t* text, uint32_t count);
void     ImeSetSelection(uint32_t activeEnd, uint32_t start, uint32_t end);
uint32_t ImeSetCompositionRect(int32_t left, int32_t top, int32_t right, int32_t bottom);

// The window procedure's hook, the pump and focus.
uint32_t ImeMessage(uint32_t window, uint32_t message, uint32_t wParam, uint32_t lParam);
uint32_t ImePeekMessage(OsInputMsg* msg);
uint32_t ImeGetMessage(OsInputMsg* msg, uint32_t* eaten);
void     ImeSetFocus(uint32_t window);
void     ImeKillFocus(uint32_t window);
void     ImeSendPageDown();
void     ImeSendPageUp();

// Conversions of queued messages into input events; 1 when `out` was filled.
uint32_t ImeConvertEvent(const OsInputMsg* msg, OsInputRecord* out);
uint32_t ImeConvertMessage(const OsInputMsg* msg, OsInputRecord* out);

// Composition record operations.
void     ImeCompReplaceResult(const char16_t* text, uint32_t count);
void     ImeCompReplaceComposition(const char16_t* text, uint32_t count, uint32_t cursor,
                                   uint32_t korean);
void     ImeCompSetRuns(uint32_t count, const ImeRun* runs);
void     ImeCompEnd();
// A heap block (MemFree) of the composition snapshot, or null with no record.
void*    ImeCompSnapshot();

// Heap blocks (MemFree) of a candidate page and a reading string.
void* ImeMakeCandidatePage(uint32_t vertical, uint32_t total, uint32_t options, uint32_t selected,
                           uint32_t first, uint32_t pageSize, const char16_t* const* strings,
                           const uint32_t* lengths, uint32_t count);
void* ImeMakeReading(uint32_t horizontal, const char16_t* chars, uint32_t count,
                     uint32_t errorIndex);

// Input events of the records above.
void ImeStatusEvent(OsInputRecord* out, uint32_t source, uint32_t status, uint32_t mode);

// Hands the front end to the OS input layer: its module table and the hooks
// the back ends' device window calls.
void ImeInstall();
