// Fuzz target of the frame system's input events (as an event record file
// replays them): the input is a sequence of events {u8 type, u8 size,
// payload} fed to FrameOnEvent over a small UI of windows, buttons with
// bindings, a modal dialog and an auto-close popup, whose handlers start
// drags, take the focus and destroy frames. Time events and screen sizes
// keep the sizes the event system gives them (4 and 8 bytes); every other
// event takes whatever bytes follow. After each event the tracking state
// must still name live frames only.
// Seeds in corpus/ are made by hand: a click, a drag and drop, keys with
// repeats and characters, input-method records (a text header claiming more
// than the event holds among them), a screen resize, and the fuzzer's find
// of a button pressed twice without a release, written again by hand
// ("double-press").
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Engine/Frame/FrSystem.h"
#include "Engine/Frame/Frame.h"

namespace {

// Behaviour bits in the frame's user data: 1 starts a drag on a press
// (2: pick up by click), 4 destroys the frame on a drop or a key.
uint32_t Proc(FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
    const uintptr_t b = r->frame && FrameIsValid(r->frame) ? FrameGetUserData(r->frame) : 0;
    switch (r->msg) {
    case FRAME_MSG_MOUSE_DOWN:
        if (b & 1) FrameBeginDrag(r->frame, 0, uint32_t(b >> 1) & 1, 7, "x", 2);
        else FrameSetFocus(r->frame);
        return 0;
    case FRAME_MSG_DROP_QUERY:
        *reinterpret_cast<int32_t*>(reinterpret_cast<FrameDragRecord*>(w)->result) = 1;
        return 0;
    case FRAME_MSG_DROPPED:
    case FRAME_MSG_KEY_DOWN:
        if (b & 4) FrameDestroy(r->frame);
        return 0;
    default: return FrameCallNext(r, w, l);
    }
}

FrameId Make(FrameId parent, uint32_t style, float x, float y, float w, float h, uintptr_t behaviour) {
    const FrameId f = FrameCreate(parent, style, 0, Proc, 0, nullptr);
    FrameSetRect(f, {x, y}, {w, h});
    FrameSetMouseMask(f, FRAME_MOUSE_DROP | FRAME_MOUSE_WHEEL | FRAME_MOUSE_RIGHT, 0);
    FrameSetUserData(f, behaviour);
    return f;
}

void Build() {
    FrameComputeScreen(1024, 768);
    const FrameId win = Make(0, FRAME_STYLE_CLIP_CHILDREN, 100, 100, 400, 300, 0);
    for (int i = 0; i < 4; ++i) {
        const FrameId b = Make(win, 0, 20 + i * 90, 20, 80, 40, uintptr_t(i + 3 * (i & 1)));
        FrameBindKey(b, uint32_t(36 + i), uint32_t(i) & 0x11);
    }
    Make(0, FRAME_STYLE_MODAL, 600, 400, 200, 150, 0);
    Make(win, FRAME_STYLE_AUTO_CLOSE | FRAME_STYLE_POPUP, 50, 50, 100, 100, 0);
    FrameCaptureKeys(win, 0x10);
    FrameRunLayout();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FrameRootCreate();
    Build();
    size_t at = 0;
    while (at + 2 <= size) {
        uint32_t type = data[at] % 40;
        uint32_t n = data[at + 1];
        at += 2;
        if (type == FRAME_EVT_FRAME) type = FRAME_EVT_TIME;  // the frame event needs a device
        if (type == FRAME_EVT_TIME) n = 4;
        if (type == FRAME_EVT_WINDOW_SIZED) n = 8;
        if (at + n > size) break;
        std::vector<uint8_t> payload(data + at, data + at + n);  // exact size: reads past it are seen
        at += n;
        if (type == FRAME_EVT_WINDOW_SIZED) {
            uint32_t wh[2];
            std::memcpy(wh, payload.data(), 8);
            wh[0] %= 4096;
            wh[1] %= 4096;
            std::memcpy(payload.data(), wh, 8);
        }
        FrameOnEvent(type, n, payload.empty() ? nullptr : payload.data());
        FrameRunLayout();
        const FrameId hover = FrameGetMouseFrame(), focus = FrameGetFocus();
        if ((hover && !FrameIsValid(hover)) || (focus && !FrameIsValid(focus))) std::abort();
    }
    FrameEndDrag();
    FrameRootDestroy();
    FrameReleaseDeadIds();
    FrameResetRouting();
    return 0;
}
