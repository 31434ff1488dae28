// A record file of the event system drives a small UI: the events are
// written with the event system's recorder, saved, read back and checked
// with its playback parser, and delivered to the frame system in record
// order. Clicks, focus changes, typing, a key binding, a drag and drop and
// the wheel must produce the expected frame messages.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "Shell/Evt.h"
#include "Shell/EvtRec.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"

using namespace frtest;

namespace {

using Log = std::vector<std::string>;

struct Recorder {
    EvtRecWriter w;
    Recorder() { EvtRecInit(&w); }
    ~Recorder() { EvtRecClose(&w); }
    void Put(uint32_t type, const void* p, uint32_t size) { ASSERT_EQ(EvtRecWrite(&w, type, size, p, 1), 1u); }
    void Tick() {
        const uint32_t ms = 16;
        Put(EVT_TIME, &ms, 4);
        Put(EVT_FRAME, &ms, 4);
    }
    void Mouse(uint32_t type, uint32_t button, float x, float y, uint32_t mask) {
        const MouseEvt e{button, 0, x / 1024.0f, y / 768.0f, mask, 0};
        Put(type, &e, sizeof e);
    }
    void Key(uint32_t type, uint32_t code) {
        const uint32_t k[3] = {code, 0, 0};
        Put(type, k, 12);
    }
};

class FrReplay : public CycleTest {};

TEST_F(FrReplay, ARecordedSessionDrivesTheUi) {
    // The UI: a window with an edit box, a button that starts a drag when
    // pressed, and a list that takes drops and the wheel.
    const FrameId win = Box("win", 0, 100, 100, 400, 300);
    const FrameId edit = Box("edit", win, 10, 10, 100, 20);
    const FrameId button = Box("button", win, 150, 10, 80, 40);
    const FrameId list = Box("list", win, 10, 100, 200, 150);
    FrameSetMouseMask(list, FRAME_MOUSE_DROP | FRAME_MOUSE_WHEEL, 0);
    FrameBindKey(win, 36, 0);  // F5
    On(edit, FRAME_MSG_MOUSE_DOWN, [edit](FrameMsgRecord*, uintptr_t, uintptr_t) -> uint32_t {
        FrameSetFocus(edit);
        return 0;
    });
    On(button, FRAME_MSG_MOUSE_DOWN, [button](FrameMsgRecord*, uintptr_t, uintptr_t) -> uint32_t {
        FrameBeginDrag(button, 0, 0, 5, nullptr, 0);
        return 0;
    });
    On(list, FRAME_MSG_DROP_QUERY, [](FrameMsgRecord*, uintptr_t w, uintptr_t) -> uint32_t {
        *reinterpret_cast<int32_t*>(reinterpret_cast<FrameDragRecord*>(w)->result) = 1;
        return 0;
    });

    // The session, as the recorder writes it.
    Recorder r;
    const uint32_t size[2] = {1024, 768};
    r.Put(EVT_WINDOW_SIZED, size, 8);
    r.Tick();
    r.Mouse(EVT_MOUSE_MOVE, 5, 160, 120, 0);  // over the edit box
    r.Mouse(EVT_MOUSE_DOWN, 0, 160, 120, 1);
    r.Mouse(EVT_MOUSE_UP, 0, 160, 120, 0);
    r.Key(EVT_KEY_DOWN, 65);
    const uint32_t ch[3] = {u'a', 0, 0};
    r.Put(EVT_CHAR, ch, 12);
    r.Key(EVT_KEY_UP, 65);
    r.Key(EVT_KEY_DOWN, 36);  // F5: the window's binding beats the focus
    r.Key(EVT_KEY_UP, 36);
    r.Tick();
    r.Mouse(EVT_MOUSE_MOVE, 5, 290, 130, 0);  // over the button
    r.Mouse(EVT_MOUSE_DOWN, 0, 290, 130, 1);
    r.Mouse(EVT_MOUSE_MOVE, 5, 210, 275, 1);  // dragged onto the list
    r.Mouse(EVT_MOUSE_UP, 0, 210, 275, 0);
    r.Tick();
    r.Mouse(EVT_MOUSE_WHEEL, 120, 210, 275, 0);
    r.Tick();
    char name[64];
    std::snprintf(name, sizeof name, "/tmp/frreplay-%d.rec", int(getpid()));
    const std::u16string path(name, name + std::strlen(name));
    ASSERT_EQ(EvtRecSave(&r.w, path.c_str()), 1u);

    std::ifstream in(name, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(name);
    const uint8_t* cur = bytes.data();
    const uint8_t* end = cur + bytes.size();
    uint32_t build = 0;
    ASSERT_EQ(EvtRecCheckHeader(&cur, end, &build), 1u);
    TakeLog();
    uint32_t events = 0;
    for (;;) {
        uint32_t type, sz, input;
        const void* p = EvtRecParse(&cur, end, &type, &sz, &input);
        if (!p) break;
        ASSERT_EQ(EvtRecPayloadValid(type, sz, p), 1u);
        FrameOnEvent(type, sz, p);
        ++events;
    }
    EXPECT_EQ(events, 22u);
    EXPECT_EQ(Only(TakeLog(), {3, 30, 31, 32, 34, 35, 36, 37, 38, 39, 40, 44, 45}),
              (Log{"edit 35", "edit 34", "edit 31", "edit 44",             // click: hover, press, focus
                   "edit 30", "edit 3", "edit 32",                          // typing into the focus
                   "win 30", "win 32",                                      // the binding
                   "edit 35", "button 35", "button 34", "button 37",        // the drag starts
                   "list 39", "list 40", "button 37",                       // ... over the list
                   "list 40", "list 38", "button 36", "list 39", "button 44",  // the drop
                   "list 45"}));                                            // the wheel
    EXPECT_EQ(FrameGetFocus(), edit);
    EXPECT_FALSE(FrameIsDragging());
}

}  // namespace
