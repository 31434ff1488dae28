// The render operation: models into sorted render queues, the queues into
// draw batches (command 21 with nested program, texture and draw records)
// whose lights fit the device's 32 light slots.
#pragma once
#include <cstdint>

#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/grint.h"

enum : uint32_t {
    GR_RENDER_KEEP_DEPTHS = 1,   // do not recompute the depth tables
    GR_RENDER_ONLY_16 = 2,       // draw only the parts of sort order 16
};

void GrDeviceRender(HGrDevice device, uint32_t count, const HGrModel* models, uint32_t flags);

// Comparator kind of a sort order 1..16 (1 near groups, 2 back to front, 3 by ids).
uint32_t GrRenderSortKind(uint32_t sortOrder);
// The comparators: >= 1 when a comes after b.
int32_t GrRenderCompareNearGroups(const GrModelPart* a, const GrModelPart* b);
int32_t GrRenderCompareBackToFront(const GrModelPart* a, const GrModelPart* b);
int32_t GrRenderCompareByIds(const GrModelPart* a, const GrModelPart* b);
// Sorts parts by the comparator of a kind; parts that compare equal keep
// their order, so a frame draws the same whatever the sort met before.
void GrRenderSort(GrModelPart** parts, uint32_t count, uint32_t kind);

// The queues and depth tables, for inspection.
const GrRenderQueueArray* GrRenderQueues();
float GrRenderProgramDepth(uint32_t programId);
float GrRenderTextureSetDepth(uint32_t textureSetId);
// Time spent sorting since the last call (nanoseconds), for the benchmarks.
uint64_t GrRenderTakeSortTime();
