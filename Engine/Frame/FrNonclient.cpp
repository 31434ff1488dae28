// Nonclient move, resize and close, and the title texts.
#include "Engine/Frame/FrNonclient.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrInternal.h"
#include "Engine/Frame/FrCursor.h"

using namespace IFrame;

namespace {

// State of one press-and-drag on the current nonclient frame. The handlers below read and write
// this single copy, so only one frame can have active or hovered parts at a time.
struct NcState {
    FrameId  frame = 0;     // the current nonclient frame
    uint32_t active = 0, hover = 0;
    float    pressX = 0, pressY = 0;   // window fractions
    // The frame's box as it was at the press, with top measured downwards. It is not updated
    // during a drag: each step adds the whole distance from the press to it, so rounding and size
    // limits do not build up.
    float    x = 0, top = 0, width = 0, height = 0;
    bool     started = false;
    // The start value matches no entry of kCursor, so the first SelectCursor always sets a cursor.
    uint32_t lastCursor = 0xFFFFFFFFu;
};
NcState g_nc;

// Title entries: the encoded text and, once decoded, the decoded text.
struct TextBuffer {
    std::vector<uint16_t> encoded;   // with its terminating zero
    std::u16string        decoded;
    bool                  hasDecoded = false;
    // Cleared as soon as the answer arrives or the request is cancelled.
    uintptr_t             request = 0;  // pending decode serial, 0 = none
};
struct TitleEntry {
    TextBuffer hotkey, title;
};
// An entry appears when a text is first set and goes when the frame is destroyed. References into
// a std::map survive insertions of other keys.
std::map<FrameId, TitleEntry> g_titles;
// Pending decodes by serial: {frame, 0 title / 1 hotkey}.
std::map<uintptr_t, std::pair<FrameId, int>> g_pending;
// Incremented before use, so the first serial is 1 and 0 stays free to mean no request.
uintptr_t g_serial = 0;

const uint32_t kCursor[13] = {0, 0, 0, 0, 5, 4, 5, 4, 3, 2, 3, 2, 0};

// A plain range test, so it relies on the edge and corner codes lying together from top-left to
// left.
bool IsResize(uint32_t c) { return c >= FRAME_PART_TOP_LEFT && c <= FRAME_PART_LEFT; }

void SelectCursor(uint32_t part) {
    const uint32_t c = FrameNonclientPartCursor(part);
    if (c == g_nc.lastCursor) return;
    g_nc.lastCursor = c;
    FrameCursorSetSystemIndex(c);
}

// Stores the new parts and tells the frame, but only when one of them differs; a double click
// alone sends nothing. The changed mask holds the old and new code of each part that differs:
// active going from 0 to 9 with hover unchanged gives bits 0 and 9, 0x201.
void SetParts(uint32_t active, uint32_t hover, uint32_t doubleClick) {
    if (active == g_nc.active && hover == g_nc.hover) return;
    uint32_t changed = 0;
    // Shifting a 32-bit value by 32 or more is undefined, so larger codes add no bit.
    auto bit = [](uint32_t c) { return c < 32 ? 1u << c : 0u; };
    if (active != g_nc.active) changed |= bit(active) | bit(g_nc.active);
    if (hover != g_nc.hover) changed |= bit(hover) | bit(g_nc.hover);
    // Stored before the dispatch, so a handler that calls FrameGetNonclientParts already reads the
    // new values.
    g_nc.active = active;
    g_nc.hover = hover;
    if (!FrameIsValid(g_nc.frame)) return;
    FrameNonclientPartsRecord rec{doubleClick, changed, active, hover};
    FrameDispatch(g_nc.frame, FRAME_MSG_NONCLIENT_PARTS, reinterpret_cast<uintptr_t>(&rec), 0);
}

CMouseEvent Event(const void* event) {
    CMouseEvent e;
    std::memcpy(&e, event, sizeof e);
    return e;
}

// A pointer outside the window counts as being on its edge, and NaN or infinity as 0.
float Clamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

// Delta in UI units, dy positive upwards; false until the threshold passes.
bool Delta(const CMouseEvent& e, float* dx, float* dy) {
    const FrameSize s = FrameGetScreenSize();
    *dx = (Clamp01(e.x) - g_nc.pressX) * s.width;
    *dy = (Clamp01(e.y) - g_nc.pressY) * s.height;
    // The drag starts beyond 4 units: (3, 2) gives 13 and waits, (4, 1) gives 17 and starts. Once
    // started, every delta passes, so the frame can be dragged back to where it began.
    return g_nc.started || *dx * *dx + *dy * *dy > 16.0f;
}

void PlaceTopLeft(FrameId f, float x, float top, float w, float h) {
    FrameSetPlacement(f, FramePlacement{FRAME_ANCHOR_LEFT | FRAME_ANCHOR_TOP, x, top + h, x + w, top});
}

void Move(FrameId f, const CMouseEvent& e) {
    float dx, dy;
    if (!Delta(e, &dx, &dy)) return;
    if (!g_nc.started) {
        // Set before the handlers run, so the begin message goes out once per drag.
        g_nc.started = true;
        FrStateChange(FrameFromId(f), FRAME_STATE_MOVING, 0, 0);
        FrameDispatch(f, FRAME_MSG_MOVE_BEGIN, 0, 0);
        // The begin handlers may have destroyed the frame.
        if (!FrameIsValid(f)) return;
    }
    PlaceTopLeft(f, g_nc.x + dx, g_nc.top - dy, g_nc.width, g_nc.height);
}

void Resize(FrameId f, const CMouseEvent& e) {
    float dx, dy;
    if (!Delta(e, &dx, &dy)) return;
    if (!g_nc.started) {
        g_nc.started = true;
        FrStateChange(FrameFromId(f), FRAME_STATE_RESIZING, 0, 0);
        FrameDispatch(f, FRAME_MSG_RESIZE_BEGIN, 0, 0);
        if (!FrameIsValid(f)) return;
    }
    const uint32_t a = g_nc.active;
    const bool left = a == FRAME_PART_TOP_LEFT || a == FRAME_PART_BOTTOM_LEFT || a == FRAME_PART_LEFT;
    const bool right = a == FRAME_PART_TOP_RIGHT || a == FRAME_PART_BOTTOM_RIGHT || a == FRAME_PART_RIGHT;
    const bool top = a == FRAME_PART_TOP_LEFT || a == FRAME_PART_TOP_RIGHT || a == FRAME_PART_TOP;
    const bool bottom = a == FRAME_PART_BOTTOM_RIGHT || a == FRAME_PART_BOTTOM_LEFT || a == FRAME_PART_BOTTOM;
    float w = g_nc.width, h = g_nc.height;
    if (left) w = std::max(10.0f, g_nc.width - dx);
    if (right) w = std::max(10.0f, g_nc.width + dx);
    if (top) h = std::max(10.0f, g_nc.height + dy);
    if (bottom) h = std::max(10.0f, g_nc.height - dy);
    // A minimum of 0 means none is set; the form's minimum then stands in, separately for each
    // axis.
    FrameSize mn = FrameGetMinSize(f);
    const FrameSize formMin = FrameFormGetMinSize(f);
    if (mn.width == 0) mn.width = formMin.width;
    if (mn.height == 0) mn.height = formMin.height;
    const FrameSize mx = FrameGetMaxSize(f);
    if (mn.width != 0) w = std::max(w, mn.width);
    if (mn.height != 0) h = std::max(h, mn.height);
    // The maximum is applied last and wins a conflict: a minimum of 200 with a maximum of 150
    // gives 150.
    if (mx.width != 0) w = std::min(w, mx.width);
    if (mx.height != 0) h = std::min(h, mx.height);
    float x = g_nc.x, t = g_nc.top;
    // Uses the limited width, so the right edge stays put. With width 100, dx 30 and a minimum of
    // 80, w is 80 and x moves by 20, not 30. The top edge below works the same way against the
    // bottom.
    if (left) x = g_nc.x - (w - g_nc.width);
    if (top) t = g_nc.top + (g_nc.height - h);
    PlaceTopLeft(f, x, t, w, h);
}

void Leave() {
    // Must come before the frame is cleared, since SetParts sends its message to g_nc.frame.
    if (g_nc.frame) SetParts(0, 0, 0);
    g_nc.frame = 0;
    g_nc.active = g_nc.hover = 0;
    g_nc.started = false;
}

// --- titles
TextBuffer& Buffer(TitleEntry& e, int which) { return which ? e.hotkey : e.title; }

void OnDecoded(uintptr_t user, const char16_t* text) {
    auto it = g_pending.find(user);
    // A cancelled or replaced request is no longer in the map, so its late answer is dropped here.
    if (it == g_pending.end()) return;
    const FrameId frame = it->second.first;
    const int which = it->second.second;
    g_pending.erase(it);
    auto t = g_titles.find(frame);
    if (t == g_titles.end()) return;
    TextBuffer& b = Buffer(t->second, which);
    b.request = 0;
    // A null answer counts as a finished decode with empty text.
    b.decoded = text ? text : u"";
    b.hasDecoded = true;
    // One bit for each content layer, so all of them are repainted.
    if (FrameIsValid(frame)) FrameInvalidateLayers(frame, (1u << FRAME_CONTENT_LAYERS) - 1);
}

void Cancel(TextBuffer& b) {
    if (!b.request) return;
    const FrameTextServices& s = FrameGetTextServices();
    if (s.cancel) s.cancel(OnDecoded, b.request);
    g_pending.erase(b.request);
    b.request = 0;
}

// Drops the previous request and text, then starts a new decode. Until the answer arrives GetText
// returns an empty string, not the old text.
void* Decode(FrameId frame, int which) {
    TextBuffer& b = Buffer(g_titles[frame], which);
    Cancel(b);
    b.decoded.clear();
    b.hasDecoded = false;
    const FrameTextServices& s = FrameGetTextServices();
    if (!s.decode) return nullptr;
    const uintptr_t serial = ++g_serial;
    b.request = serial;
    // Must be recorded before the call, because OnDecoded finds the frame through this entry even
    // when it runs inside decode.
    g_pending[serial] = {frame, which};
    // The decode may complete at once; the buffer is looked up again then.
    return s.decode(b.encoded.data(), OnDecoded, serial);
}

void* SetText(FrameId frame, const uint16_t* encoded, int which) {
    // Called for its checks on the id, before g_titles[frame] would create an entry for it.
    FrameFromId(frame);
    ASSERT(encoded != nullptr);
    TextBuffer& b = Buffer(g_titles[frame], which);
    size_t n = 0;
    while (encoded[n]) ++n;
    b.encoded.assign(encoded, encoded + n + 1);
    return Decode(frame, which);
}

// Never returns null. The pointer leads into the stored string, so it holds only until the text is
// decoded again or the frame is destroyed.
const char16_t* GetText(FrameId frame, int which) {
    auto it = g_titles.find(frame);
    if (it == g_titles.end()) return u"";
    const TextBuffer& b = Buffer(it->second, which);
    return b.hasDecoded ? b.decoded.c_str() : u"";
}

}  // namespace

uint32_t FrameNonclientPartCursor(uint32_t part) { return part < 13 ? kCursor[part] : 0; }

void FrameGetNonclientParts(FrameId frame, uint32_t* active, uint32_t* hover) {
    // Frame 0 is never current, even while g_nc.frame is 0.
    const bool current = frame && frame == g_nc.frame;
    if (active) *active = current ? g_nc.active : 0;
    if (hover) *hover = current ? g_nc.hover : 0;
}

void FrameNonclientSetPointer(FrameId frame) {
    if (frame == g_nc.frame) return;
    Leave();
    g_nc.frame = frame;
}

void FrameNonclientPress(FrameId frame, const void* event, uint32_t hitCode) {
    FrameNonclientSetPointer(frame);
    const CMouseEvent e = Event(event);
    // Other buttons, or a left press with a different mask, leave the parts and the drag as they
    // are.
    if (e.button != FRAME_BUTTON_LEFT || e.mask != 1u) return;
    g_nc.pressX = Clamp01(e.x);
    g_nc.pressY = Clamp01(e.y);
    g_nc.started = false;
    if (IsResize(hitCode) || hitCode == FRAME_PART_CAPTION) {
        const FramePoint p = FrameGetPosTopDown(frame);
        const FrameRect r = FrameGetOuterRect(frame);
        g_nc.x = p.x;
        g_nc.top = p.y;
        g_nc.width = r.right - r.left;
        g_nc.height = r.top - r.bottom;
        if (IsResize(hitCode)) {
            FramePlacement pl;
            FrameGetPlacement(frame, &pl);
            // A zero extent in the placement is carried into the drag as 0 instead of the measured
            // size when the dragged edge does not alter that axis.
            if ((hitCode == FRAME_PART_TOP || hitCode == FRAME_PART_BOTTOM) && pl.left == pl.right) g_nc.width = 0;
            if ((hitCode == FRAME_PART_RIGHT || hitCode == FRAME_PART_LEFT) && pl.top == pl.bottom) g_nc.height = 0;
        }
    } else if (hitCode != FRAME_PART_CLOSE) {
        return;
    }
    SelectCursor(hitCode);
    SetParts(hitCode, hitCode, e.doubleClick);
}

void FrameNonclientMove(FrameId frame, const void* event, uint32_t hitCode) {
    FrameNonclientSetPointer(frame);
    const CMouseEvent e = Event(event);
    const uint32_t a = g_nc.active;
    if (IsResize(a)) {
        Resize(frame, e);
        SetParts(a, hitCode, e.doubleClick);
    } else if (a == FRAME_PART_CAPTION) {
        Move(frame, e);
        SetParts(a, hitCode, e.doubleClick);
    } else if (a == FRAME_PART_CLOSE) {
        // Active stays on the close part while hover follows the pointer, so a handler can tell
        // when the pointer has left it.
        SetParts(FRAME_PART_CLOSE, hitCode, e.doubleClick);
    } else {
        SelectCursor(hitCode);
        SetParts(0, hitCode, e.doubleClick);
    }
}

void FrameNonclientRelease(FrameId frame, const void* event, uint32_t hitCode) {
    FrameNonclientSetPointer(frame);
    const CMouseEvent e = Event(event);
    const uint32_t a = g_nc.active;
    if (IsResize(a)) {
        // A press that never passed the threshold sent no begin message, so it gets no end message
        // either.
        if (g_nc.started) {
            FrStateChange(FrameFromId(frame), 0, FRAME_STATE_RESIZING, 0);
            FrameDispatch(frame, FRAME_MSG_RESIZE_END, 0, 0);
        }
    } else if (a == FRAME_PART_CAPTION) {
        if (g_nc.started) {
            FrStateChange(FrameFromId(frame), 0, FRAME_STATE_MOVING, 0);
            FrameDispatch(frame, FRAME_MSG_MOVE_END, 0, 0);
        }
    } else if (a == FRAME_PART_CLOSE && hitCode == FRAME_PART_CLOSE) {
        // Closing needs both press and release on the close part. A nonzero result returns at
        // once, without touching the frame again.
        if (FrameClose(frame)) return;
    }
    g_nc.started = false;
    if (!FrameIsValid(frame)) return;
    SelectCursor(hitCode);
    SetParts(0, hitCode, e.doubleClick);
}

void* FrameSetTitle(FrameId frame, const uint16_t* encoded) { return SetText(frame, encoded, 0); }
const char16_t* FrameGetTitle(FrameId frame) { return GetText(frame, 0); }
void* FrameSetTitleHotkey(FrameId frame, const uint16_t* encoded) { return SetText(frame, encoded, 1); }
const char16_t* FrameGetTitleHotkey(FrameId frame) { return GetText(frame, 1); }

void FrameNonclientRedecodeTitles() {
    std::vector<FrameId> frames;
    // Ids are gathered first because a decode may complete at once and run other code while the
    // map is being walked. The stored size includes the terminating zero, so 1 means an empty
    // text.
    for (auto& [frame, entry] : g_titles)
        if (entry.title.encoded.size() > 1) frames.push_back(frame);
    for (FrameId f : frames) Decode(f, 0);
}

void FrameNonclientReset() {
    g_nc = NcState{};
}

void IFrame::FrNonclientOnDestroy(CFrame* f) {
    const FrameId id = f->messages.id;
    if (id == g_nc.frame) g_nc = NcState{};  // the mouse routing normally let go of it first
    auto it = g_titles.find(id);
    if (it == g_titles.end()) return;
    // Cancelling needs the request serials held in the entry, so both come before the erase; they
    // also remove the pending records that name this frame.
    Cancel(it->second.title);
    Cancel(it->second.hotkey);
    g_titles.erase(it);
}
