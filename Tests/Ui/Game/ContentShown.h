// What a frame's content shows: the layers of its content models whose
// parts the frame system hides, for tests of frames that must show their
// backing or border whether or not they hold the keyboard focus.
#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Frame/FrContent.h"
#include "Engine/Gr/GrModel.h"

namespace gmcontent {

struct Shown {
    uint32_t              models = 0;  // content models of the frame
    std::vector<uint32_t> hidden;      // the content layer of each model with a hidden part
};

inline Shown ContentShown(FrameId frame) {
    Shown s;
    for (uint32_t layer = 0; layer < FRAME_CONTENT_LAYERS; ++layer) {
        const int32_t n = FrameContentCollectLayer(frame, layer, nullptr, 0);
        if (n <= 0) continue;
        std::vector<HandleRecord*> held(static_cast<size_t>(n));
        FrameContentCollectLayer(frame, layer, held.data(), uint32_t(n));
        for (HandleRecord* m : held) {
            ++s.models;
            bool visible = true;
            for (const GrModelPart* part : GrModelFromHandle(m)->parts) visible &= part->visible != 0;
            if (!visible) s.hidden.push_back(layer);
        }
    }
    return s;
}

}  // namespace gmcontent
