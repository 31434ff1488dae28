// The draw items of one draw batch: every draw record of the batch with the
// texture and program records in force for it and its fetched geometry,
// linked in drawing order. Within a run of equal group keys the items are
// reordered so that draws of the same vertex format follow each other (the
// first three formats met each keep one chain, all others share a fourth);
// groups keep the order of their records.
#pragma once
#include <cstdint>
#include <vector>

struct DxDevice;
struct DdiCmdDraw;
struct DdiCmdDrawBatch;
struct DdiCmdDrawTextures;
struct DdiCmdDrawProgram;
struct DxBufferAllocation;

struct DxDrawItem {
    const DdiCmdDraw*         draw;
    const DdiCmdDrawTextures* textures;  // in force for the draw, null when none
    const DdiCmdDrawProgram*  program;
    uint32_t                  preTransformed;
    DxBufferAllocation*       vertexAlloc;  // null: no geometry, the item is skipped
    DxBufferAllocation*       indexAlloc;   // null: not indexed
    uint32_t                  useShader;
    uint32_t                  vertexCount;
    int32_t                   next;         // next item in drawing order, -1 at the end
    uint32_t                  format;       // Direct3D vertex format of the vertices
};

// Builds the items of `batch` (its nested records follow it, up to its
// length). The list is shared by all devices and valid until the next build.
void DxDrawBuildItems(DxDevice* device, const DdiCmdDrawBatch* batch);
const std::vector<DxDrawItem>& DxDrawItems();
int32_t                        DxDrawFirstItem();  // -1 when there is none
