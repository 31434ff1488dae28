// The live controllers of one widget class, each bound to its frame, for
// the class's queries by frame id; and subscribing a frame to a list of
// broadcasts at once. UI thread only.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Engine/Frame/Frame.h"

template <class T>
class GmLive {
public:
    static std::vector<T*>& All() {
        static std::vector<T*> all;
        return all;
    }
    // The controller of a frame, null for none.
    static T* Find(FrameId frame) {
        for (T* t : All())
            if (t->frame == frame) return t;
        return nullptr;
    }
    static T* Add(T* t) {
        All().push_back(t);
        return t;
    }
    // Forgets the controller and deletes it.
    static void Remove(T* t) {
        std::vector<T*>& all = All();
        all.erase(std::find(all.begin(), all.end(), t));
        delete t;
    }
};

template <size_t N>
void GmSubscribe(FrameId frame, const uint32_t (&msgs)[N], bool on) {
    for (uint32_t m : msgs) {
        if (on) FrameRegisterBroadcast(frame, m);
        else FrameUnregisterBroadcast(frame, m);
    }
}
