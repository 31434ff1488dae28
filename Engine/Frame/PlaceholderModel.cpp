// Placeholder of the graphics engine's model operations (see the header).
#include "Engine/Frame/PlaceholderModel.h"

#include <map>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Handle.h"

namespace {
std::map<const void*, FrameModelTrace> g_trace;
uint32_t g_drawn;
FrameModelTrace& Of(HandleRecord* m) {
    ASSERT(m != nullptr);
    const void* object = m->object;
    auto it = g_trace.find(object);
    // First use of an object adds its entry; -1 tells "never set" from a given 0. Map nodes do not
    // move, so the returned reference survives later insertions.
    if (it == g_trace.end()) it = g_trace.emplace(object, FrameModelTrace{-1, -1, 0}).first;
    return it->second;
}
}  // namespace

void FrameModelSetAlpha(HandleRecord* model, uint8_t alpha) { Of(model).alpha = alpha; }
void FrameModelSetVisible(HandleRecord* model, bool visible) { Of(model).visible = visible ? 1 : 0; }
void FrameModelApplyTransform(HandleRecord* model, FrameId frame, bool) {
    ASSERT(frame != 0);
    ++Of(model).transforms;
}
void FrameModelDraw(uint32_t count, HandleRecord* const* models) {
    ASSERT(count == 0 || models);
    // Counts handles without reading them: the same model in two calls of 3 and 2 adds 5 in all.
    g_drawn += count;
}
FrameModelTrace FrameModelGetTrace(const void* object) {
    auto it = g_trace.find(object);
    // Unlike Of, this adds no entry, so asking about an untouched object leaves the map unchanged.
    return it == g_trace.end() ? FrameModelTrace{-1, -1, 0} : it->second;
}
uint32_t FrameModelDrawnCount() { return g_drawn; }
void FrameModelResetTrace() {
    g_trace.clear();
    g_drawn = 0;
}
