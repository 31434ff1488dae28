// Recorded input for the frame system's scene tests.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "Shell/Evt.h"
#include "Shell/EvtRec.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"

namespace frtest {

// A session of input written with the event system's recorder, saved, read
// back with its playback parser and delivered in record order. Points are
// in UI units of the screen at recording time.
class Session {
public:
    Session() { EvtRecInit(&w_); }
    ~Session() { EvtRecClose(&w_); }
    void Tick() {
        const uint32_t ms = 16;
        Put(EVT_TIME, &ms, 4);
        Put(EVT_FRAME, &ms, 4);
    }
    // Press at the first point, move through the others, release at the last.
    void Drag(std::initializer_list<FramePoint> path) {
        const FramePoint* p = path.begin();
        Mouse(EVT_MOUSE_MOVE, 5, *p, 0);
        Mouse(EVT_MOUSE_DOWN, 0, *p, 1);
        for (++p; p != path.end(); ++p) {
            Mouse(EVT_MOUSE_MOVE, 5, *p, 1);
            Tick();
        }
        Mouse(EVT_MOUSE_UP, 0, *(path.end() - 1), 0);
        Tick();
    }
    void MoveTo(FramePoint p) {
        Mouse(EVT_MOUSE_MOVE, 5, p, 0);
        Tick();
    }
    void Click(FramePoint p) {
        Mouse(EVT_MOUSE_MOVE, 5, p, 0);
        Mouse(EVT_MOUSE_DOWN, 0, p, 1);
        Mouse(EVT_MOUSE_UP, 0, p, 0);
        Tick();
    }
    // Each character as a keyboard gives it: its key pressed (the key code
    // of a letter is its capital), the character, the key released.
    void Type(const std::u16string& text) {
        for (char16_t c : text) {
            const uint32_t key = c >= u'a' && c <= u'z' ? uint32_t(c - u'a' + u'A') : uint32_t(c);
            const uint32_t down[3] = {key, 0, 0}, ch[3] = {uint32_t(c), 0, 0}, up[3] = {key, 0, 0};
            Put(EVT_KEY_DOWN, down, 12);
            Put(EVT_CHAR, ch, 12);
            Put(EVT_KEY_UP, up, 12);
        }
        Tick();
    }
    // Saves, reads back and delivers; the number of events delivered.
    uint32_t Play() {
        char name[64];
        std::snprintf(name, sizeof name, "/tmp/frsession-%d.rec", int(getpid()));
        const std::u16string path(name, name + std::strlen(name));
        EXPECT_EQ(EvtRecSave(&w_, path.c_str()), 1u);
        std::ifstream in(name, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::remove(name);
        const uint8_t* cur = bytes.data();
        const uint8_t* end = cur + bytes.size();
        uint32_t build = 0, events = 0;
        EXPECT_EQ(EvtRecCheckHeader(&cur, end, &build), 1u);
        for (;;) {
            uint32_t type, size, input;
            const void* p = EvtRecParse(&cur, end, &type, &size, &input);
            if (!p) break;
            EXPECT_EQ(EvtRecPayloadValid(type, size, p), 1u);
            FrameOnEvent(type, size, p);
            ++events;
        }
        return events;
    }

private:
    void Put(uint32_t type, const void* p, uint32_t size) { ASSERT_EQ(EvtRecWrite(&w_, type, size, p, 1), 1u); }
    void Mouse(uint32_t type, uint32_t button, FramePoint at, uint32_t mask) {
        const FrameSize s = FrameGetScreenSize();
        const MouseEvt e{button, 0, at.x / s.width, at.y / s.height, mask, 0};
        Put(type, &e, sizeof e);
    }
    EvtRecWriter w_;
};

}  // namespace frtest
