// Performance counters, their frame snapshots, and performance graphs.
#pragma once
#include <cstdint>

#include "Engine/Gr/grint.h"

enum : uint32_t { GR_PERF_COUNTERS = 18, GR_PERF_FRAMES = 4, GR_PERF_MAX_VALUE_LABELS = 32 };

// The counter block: the engine's own modules add to their counters directly.
extern uint32_t GrPerfCounters[GR_PERF_COUNTERS];

// Adds to one of the back ends' counters (2, 6, 7, 14, 15, 16, 17); the new total.
uint32_t GrPerfAddCounter(uint32_t index, uint32_t value);
// kind 0 per-frame average, 1 so far this frame, 2 last frame, 3 over the
// snapshot list (about a second), 4 total at the last frame end.
uint32_t GrPerfGetStat(uint32_t index, uint32_t kind);
void     GrPerfFrameEnd();
uint32_t GrPerfSnapshotCount();
// Back to the start: counters zero, one zero snapshot at the current time.
void     GrPerfReset();

class GrPerfGraph : public GrIdObject {
public:
    GrPerfGraph(const char16_t* name, uint32_t seriesCount, const char16_t* const* seriesLabels,
                const uint32_t* seriesColors, const float range[2], uint32_t valueLabelCount,
                const char16_t* const* valueLabels);
    ~GrPerfGraph() override;

    char16_t*  name;
    char16_t** seriesLabels;
    uint32_t*  seriesColors;
    uint32_t   seriesCount;
    float      range[2];
    char16_t** valueLabels;
    uint32_t   valueLabelCount;
    int32_t    selected = -1;
    float*     samples;
};

HGrPerfGraph GrPerfGraphCreate(const char16_t* name, uint32_t seriesCount, const char16_t* const* seriesLabels,
                               const uint32_t* seriesColors, const float range[2], uint32_t valueLabelCount,
                               const char16_t* const* valueLabels);
// The graph without a handle, holding one reference for the caller.
GrPerfGraph* GrPerfGraphCreateInternal(const char16_t* name, uint32_t seriesCount,
                                       const char16_t* const* seriesLabels, const uint32_t* seriesColors,
                                       const float range[2], uint32_t valueLabelCount,
                                       const char16_t* const* valueLabels);
void GrPerfGraphAddSample(HGrPerfGraph graph, const float* values);
void GrPerfGraphAddSampleTo(GrPerfGraph* graph, const float* values);

void DdiPerfGraphGetData(uint32_t graph, const char16_t** name, uint32_t* seriesCount,
                         const char16_t* const** seriesLabels, const uint32_t** seriesColors, float* range,
                         uint32_t* valueLabelCount, const char16_t* const** valueLabels, int32_t* selected);
// Stores the selected value; a value for an id that names no graph (a panel
// the back end still shows for a graph just destroyed) is dropped.
void DdiPerfGraphSetValue(uint32_t graph, int32_t value);
